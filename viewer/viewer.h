// The page viewer: finds a document's optical disk, reads its page file (through the local cache
// on a multi-user installation), lays each page on the application's form overlay and lets the
// user page, scroll, search, print and annotate it; and the search of one document for the
// hit-list text search. Its two entries, ODView and HitTextSearch, are declared with the other
// calls between the subsystems in globals/crossings.h; all data comes and goes through the shared
// globals of globals/qvglobal.h and the viewer globals below.
//
// The viewer is written as plain procedures over global state. Every step that can fail shows its
// box (MessageWindow) and sets the abort flag; the callers test the flag after each such step and
// unwind to ODView or HitTextSearch, which return to the application side: a failure ends the
// view, never the program. Positions are (column, row) from 1, relative to the current window of
// the window library.
//
// Divisions of this header (one source file each):
//   1. Entry, start-up and the abort protocol    (view.cpp)
//   2. Screen set-up, switch and page display    (display.cpp)
//   3. Page-file paths and the disk's drive      (locate.cpp)
//   4. Opening the page file, the cache copy     (pagefile.cpp)
//   5. Page reading                              (pages.cpp)
//   6. The page index                            (pages.cpp)
//   7. Overlay and composition                   (overlay.cpp)
//   8. The key loop, the key line and help       (keyloop.cpp)
//   9. Text search in a document                 (search.cpp)
//  10. The printer set-up string                 (prnset.cpp)
//  11. The print menu and the printer picker     (printmenu.cpp)
//  12. Printing pages, lines and notes           (print.cpp)
//  13. Notes                                     (notes.cpp)
//  14. The search of one document for the hit list (hitsearch.cpp)
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "globals/crossings.h"
#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/sql/sql.h"

// ---------------------------------------------------------------------------------------------
// Texts of fixed width
// ---------------------------------------------------------------------------------------------

inline constexpr int kLineChars = 160;  // characters a page, overlay or composed line holds
inline constexpr int kPageLines = 80;   // lines of a page buffer, the overlay, the composed page

// One line: up to 160 characters and a terminating NUL; a NUL ends its text.
using TextLine = std::array<char, kLineChars + 1>;
using TextPage = std::array<TextLine, kPageLines>;

// printf formatting into a text, for the texts that carry a value (a page number, a path, a
// name): the rest of such a text stands whole in its format, and every text without a value is
// written whole, so that a search of the code for a text on the screen finds where it is made.
[[gnu::format(printf, 1, 2)]] std::string Sprintf(const char* format, ...);

// ---------------------------------------------------------------------------------------------
// 1. Entry, start-up and the abort protocol
// ---------------------------------------------------------------------------------------------

extern std::int16_t abort_flag;  // 1: a step failed or the user left; every later step is skipped
extern std::int16_t hard_error;  // code of the last critical device error (0: none since cleared)
extern std::string msg_text;     // first line of a message box, formatted by the failing step
extern std::string msg_exit;     // second line of the boxes of failures that end the view
extern std::string msg_prompt;   // second line formatted on the spot (missing disk, printer)

// ODView (globals/crossings.h): one complete view of the current document; its start-up steps
// stand in view.cpp.

// The critical-error handler: records the error code in hard_error and makes the failing DOS
// request return an error instead of prompting the user.
pc::CriticalAction HardErrorHandler(const pc::CriticalError& error);
// The two-line box with a bell: waits for one key, removes the box and returns the key code
// (0 for an extended key, read whole). A line wider than the screen allows is broken at a
// blank onto the box's next row, so that every line shows whole.
std::int16_t MessageWindow(std::string_view first, std::string_view second, pc::Byte border_attr,
                           pc::Byte text_attr);
// abort_flag = 1 when the flag is not 0, else 0.
void SetAbort(std::int16_t flag);
// A fault inside the viewer (an exception's text): the failure box "<what> --> <routine>" and
// the abort flag. A box that cannot be shown is passed over; the flag is set all the same.
void ReportFault(std::string_view what, std::string_view routine);
// Busy wait until the clock, read in whole seconds, has advanced by at least `seconds`.
void WaitSeconds(std::int32_t seconds);
// Removes trailing blanks (the blank character only).
void TrimRight(std::string& text);

// ---------------------------------------------------------------------------------------------
// 2. Screen set-up, the display switch and the page on the screen
// ---------------------------------------------------------------------------------------------

extern std::int16_t bg_color;       // ColorNumber(DBCOLOR): background of every attribute
extern std::int16_t fg_color;       // 7: foreground of normal text
extern pc::Byte window_attr;        // text of the viewer's own windows (yellow)
extern pc::Byte frame_attr;         // border of the loading, mount, print and notes windows
extern pc::Byte dialog_frame_attr;  // border of the print menu's dialogs (light cyan)
extern pc::Byte msg_text_attr;      // text of every message box (yellow)
extern pc::Byte msg_frame_attr;     // border of every message box (red)

extern std::int16_t start_mode;                    // video mode found when the view started
extern std::int16_t std_mode, std_rows, std_cols;  // the start display
extern std::int16_t alt_mode, alt_rows, alt_cols;  // the second display, from QV_VGA
extern std::int16_t std_active;                    // 1 while the start display is in force

// background x 16 + foreground, taken in 8 bits (GRAY sets the top bit).
pc::Byte Attribute(int background, int foreground);
// The background colour that DBCOLOR names, upper-cased (unset counts as empty: black).
std::int16_t BackgroundFromEnvironment();
// Colours, the window library on the whole screen, the two displays; clears the screen.
void SetupScreen();
// F2: toggles between the start display and the second one (the caller redraws).
void SwitchDisplay();
// A decimal number as the C library's atoi reads it (leading white space, an optional sign,
// digits up to the first other character; no digit gives 0), kept within 32 bits.
std::int32_t DecimalValue(std::string_view text);
// Draws the composed page from a scroll position, with the ruler and the page counter.
void DisplayPage(std::int16_t left, std::int16_t top);
// The page counter on the last row, and the rest of a wide display's last row blank.
void ShowPageCounter();

// ---------------------------------------------------------------------------------------------
// 3. Page-file paths and the disk's drive
// ---------------------------------------------------------------------------------------------

extern std::string note_file;     // key od_file of the document's notes, at most 8 characters
extern std::string form_path;     // full path of the form overlay file
extern std::string drive_spec;    // drive of the disk: the letter and a colon
extern std::string volume_label;  // label of the disk found, 11 characters

// od_path without trailing blanks and with ".ODT"; note_file; form_path from QV_D.
void BuildPaths();
// The jukebox drive, or the drive C: to Z: whose volume label is od_label; asks for the disk
// until it is found or the user presses Esc (abort_flag).
void FindODDisk();

// ---------------------------------------------------------------------------------------------
// 4. Opening the page file, the cache copy
// ---------------------------------------------------------------------------------------------

extern std::unique_ptr<pc::File> page_file;  // the open page file (binary), or null
extern std::string cache_path;               // QV_CACHE upper-cased, at most 64 characters

// Completes od_path with the drive (and the jukebox's label directory), copies the file into the
// cache on a multi-user installation, and opens it as page_file.
void OpenODFile();

// ---------------------------------------------------------------------------------------------
// 5. Page reading
// ---------------------------------------------------------------------------------------------

// One page of the page file.
struct PageRecord {
    std::int16_t line_count;  // lines stored for the page, the form-feed line included
    TextPage page_lines;      // the lines as read, each with its line end; the rest empty
    std::int16_t eof_flag;    // 1 when the last read reached the end of the page file
};
extern PageRecord PageBuffer;

// Reads the next page of page_file into PageBuffer (blank runs expanded when compress is "Y" or
// "y"); returns line_count. A page of 80 lines or more, a read that fails, or a file that ends
// before the pages its index found: the box, page_file closed, abort_flag.
std::int16_t ReadPage();
// Skips to the document's first page, and past its header when it carries the application code.
void GotoDocStart();

// ---------------------------------------------------------------------------------------------
// 6. The page index
// ---------------------------------------------------------------------------------------------

inline constexpr int kMaxPages = 1700;  // pages a document shows at most

extern std::array<std::int32_t, kMaxPages> page_index;  // file position of page k + 1
extern std::int32_t page_count;                         // pages of the document

// Records where each page begins (Esc stops it), and leaves page 1 in PageBuffer.
void IndexPages();
// Sets the page file to the start of page `page` (from 1) through the index and reads it from
// the file itself, so that a page move notices a disk taken out since the last read.
void ReadPageAt(std::int32_t page);
// The same for a scan that reads page after page (the search): what the page reader has read
// ahead serves, and a failing disk shows at the next read of the file.
void ReadNextPageAt(std::int32_t page);

// ---------------------------------------------------------------------------------------------
// 7. Overlay and composition
// ---------------------------------------------------------------------------------------------

extern std::unique_ptr<pc::File> form_file;  // the overlay file while ReadForm runs
extern TextPage form_lines;                  // the overlay's lines as read, with their line ends
extern std::int16_t form_line_count;         // overlay lines, 1 to 80
extern TextPage screen_page;                 // the composed page

// Opens form_path as form_file; when it cannot: the failure box, page_file closed, abort_flag.
void OpenFrmFile();
// Reads form_file into form_lines and form_line_count and closes it; a line over 160
// characters or a count outside 1 to 80: the failure box, both files closed, abort_flag.
void ReadForm();
// Lays the printable characters of PageBuffer onto a copy of the overlay.
void ComposePage();

// ---------------------------------------------------------------------------------------------
// 8. The key loop, the key line and help
// ---------------------------------------------------------------------------------------------

extern std::int32_t cur_page;   // page shown, 1 to page_count
extern std::int32_t page_step;  // number typed before PgUp or PgDn; cleared by every redraw
extern std::int16_t left_col;   // first composed column shown
extern std::int16_t top_line;   // first composed row shown
extern std::int16_t ruler_on;   // F7: the middle row in reverse video
extern std::int16_t has_notes;  // the document has notes: the key line shows the note mark

// The key loop: pages, scrolls, searches, prints and annotates until an exit key, or until a
// page read sets abort_flag.
void ViewLoop();
// The key line on the last row, with the note mark when the document has notes.
void ShowKeyLine();

// ---------------------------------------------------------------------------------------------
// 9. Text search in a document
// ---------------------------------------------------------------------------------------------

extern std::string last_search;  // the text searched last, as typed (at most 74 characters)
extern std::int16_t hit_line;    // line of page_lines a repeated search goes on after (-1: none)
extern std::int32_t hit_page;    // the page shown when the last search ended

// F6: asks for a text and looks for it in the document (on after the last hit when the same
// text is asked for again); the hit's page with its row highlighted, or the not-found notice.
void SearchText();
// Draws the composed page from row `top` and column 0 with the row of page line `hit`
// highlighted, no ruler, the last row left to the caller.
void DisplayHit(std::int16_t top, std::int16_t hit);

// ---------------------------------------------------------------------------------------------
// 10. The printer set-up string
// ---------------------------------------------------------------------------------------------

extern sql::Char<20> printer_name;  // the printer whose set-up string is in force
extern sql::Char<70> setup_string;  // its set-up string: token form, then the bytes to send up
                                    // to the first NUL (NULs after them)

// The default printer's name from \QV\FRM\PRN_CODE.SET and its print_def string.
void ReadPrnSet();
// The plain conversion (EIEIO.DAT present) or the full one, in place.
void ConvertPrnCodes();

// ---------------------------------------------------------------------------------------------
// 11. The print menu and the printer picker
// ---------------------------------------------------------------------------------------------

extern std::int16_t print_overlay;  // 1: printed pages are the composed pages
extern std::string out_device;      // "PRN" or the output file's name (at most 8 characters)
extern std::int16_t to_file;        // 1: output goes to the file out_device
extern std::int16_t append_mode;    // 1: printouts to a file append to it
extern std::int32_t print_from;     // first page of the print range
extern std::int32_t print_to;       // last page of the print range
extern std::int16_t print_line;     // 1 while a line print runs

extern std::array<sql::Char<20>, 6> picker_names;   // rows shown (0 to 4) and the one fetched (5)
extern std::array<sql::Char<70>, 6> picker_setups;  // their set-up strings, entry by entry
extern std::int16_t picker_total;                   // print_def rows, counted when the picker opens
extern std::int16_t picker_shown;                   // rows shown, at most 5
extern std::int16_t picker_row;                     // the cursor's row among those shown, from 1
extern std::int16_t picker_pos;  // the cursor's row in the cursor's result, from 1

// F4: one run of the print menu, until it closes.
void PrintMenu();
// The item texts and the four current settings, in the print menu's window.
void DrawPrintMenu();
// Blanks the message place (1, 8) of the current window in window_attr.
void ClearListMsg();
// "No more records in that direction" at (1, 8) of the current window, in bright white.
void NoMoreRecords();

// A window of the print menu, its dialogs, the printouts or the notes: opened by the
// constructor, closed by close() or when the object goes. These windows nest like brackets, so
// the one closed is always the top one.
class DialogWindow {
public:
    DialogWindow(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                 std::string_view border, std::string_view title, pc::Byte border_attr,
                 pc::Byte text_attr);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    void close();

private:
    bool open_ = false;  // opened and not closed yet
};
// On a display larger than 80 x 25, switches to the other display and redraws the page there,
// as the print menu and the notes window do before they open; true when it switched.
bool SwitchLargeDisplay();
// Makes a cursor of a window's own the one its routines use while the window runs: the slot
// names the cursor for that time and nothing afterwards.
class CursorInUse {
public:
    CursorInUse(sql::Cursor*& slot, sql::Cursor& cursor) : slot_(slot) { slot_ = &cursor; }
    ~CursorInUse() { slot_ = nullptr; }
    CursorInUse(const CursorInUse&) = delete;
    CursorInUse& operator=(const CursorInUse&) = delete;

private:
    sql::Cursor*& slot_;  // where the routines find the cursor
};
// bg_color x 16 + 15: the bright white of the messages of the picker and the notes window.
pc::Byte BrightWhite();
// One key read whole: its character, or 0 and the scan code of an extended key.
pc::Key ReadWholeKey();
// The Esc test of long work: a key waiting is read whole (so that an extended key's scan code
// never passes for Esc) and forgotten; true when it was Esc.
bool EscPressed();

// ---------------------------------------------------------------------------------------------
// 12. Printing pages, lines and notes
// ---------------------------------------------------------------------------------------------

// The line print when print_line is 1, else the pages print_from to print_to.
void PrintDocument();
// The document's notes, newest first; then DrawPrintMenu.
void PrintNotes();

// ---------------------------------------------------------------------------------------------
// 13. Notes
// ---------------------------------------------------------------------------------------------

extern std::int32_t note_seq;     // the document's note_head.note_seq; 0 when it has none
extern std::int32_t note_author;  // user_id of the note just fetched

// F5: one run of the notes window, until it closes.
void NotesMenu();
// The document's note_head.note_seq, 0 when it has none (sqlca tells whether the lookup found
// the row or failed).
std::int32_t FindNoteHead();
// Declares the cursor over the notes of note_seq, oldest first, and opens it.
void OpenNotesCursor(sql::Cursor& cursor);
// The names of a note's author: blank when users_def has no row for it.
void AuthorNames(std::int32_t author, sql::Char<15>& first_name, sql::Char<25>& last_name);

// ---------------------------------------------------------------------------------------------
// 14. The search of one document for the hit list
// ---------------------------------------------------------------------------------------------

// HitTextSearch (globals/crossings.h): text_found 1 when the document holds search_text, 27 when
// its search was stopped. Its steps stand in hitsearch.cpp.
