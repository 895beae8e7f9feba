// The window library: text-mode windows drawn straight into video memory for the page viewer.
//
// Windows stack up to 20 deep above the screen (window 0). The top window is live on the display;
// every covered window keeps a saved image of its area, so that closing the top window repaints
// exactly what lay beneath it. Every cell reaches the display memory through VideoCopy, which
// avoids CGA snow when the adapter needs it. Positions are (x, y) = (column, row) from 1: windows
// are placed in screen coordinates, and every output and cursor operation takes positions relative
// to the current window's inner area.
//
// The library reaches the PC only through the bound machine (pc::machine()).
//
// Divisions of this header:
//   1. The library's records: screen_state, window_table, offscreen_save
//   2. Screen state and video start-up           (screen.cpp)
//   3. The window stack                          (stack.cpp)
//   4. Text output, scrolling and cursor         (output.cpp)
//   5. Off-screen drawing                        (offscreen.cpp)
//   6. Line editor, keyboard and field strings   (editor.cpp)
//   7. For tests: allocation failures
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

// ---------------------------------------------------------------------------------------------
// 1. The library's records
// ---------------------------------------------------------------------------------------------

inline constexpr int kMaxWindows = 20;  // windows that may be open above the screen

// The screen and the current window. One global instance, read and partly written by the viewer.
struct ScreenState {
    pc::Byte* display_buffer;      // where cells are written: video memory, a shadow buffer, or a
                                   // whole-screen buffer while repainting or drawing off-screen
    std::int16_t screen_rows;      // rows of the screen; 25 after start-up
    std::int16_t screen_cols;      // columns of the screen; 80 after start-up
    std::int16_t win_top;          // current window's inner area, screen coordinates: top row
    std::int16_t win_bottom;       //   bottom row
    std::int16_t win_left;         //   left column
    std::int16_t win_right;        //   right column
    std::uint16_t display_mode;    // BIOS video mode in force
    std::uint16_t display_page;    // BIOS display page for the cursor services
    std::uint16_t snow_check;      // 1: VideoCopy waits for the retrace and blanks the display
    pc::Byte cur_attr;             // attribute of the text that the output operations write
    pc::Byte reverse_attr;         // highlight attribute, for the callers
    pc::Byte normal_attr;          // normal attribute; window 0 takes it at set-up
    std::uint16_t caps_highlight;  // 1: capitals A to Z get the intensity bit added
    std::uint16_t cur_window;      // id of the current (top) window; 0 is the screen
    std::uint16_t window_depth;    // windows open above the screen, 0 to 20
    std::uint16_t window_stack[kMaxWindows + 1];  // open ids bottom up, then the free ids in order
    std::uint16_t track_cursor;  // 1: cursor operations program the hardware cursor
};

// One window. The table holds 21, indexed by window id; id 0 is the whole screen.
struct WindowRecord {
    std::uint16_t bordered;      // 1: a one-cell border surrounds the inner area
    std::int16_t cursor_x;       // remembered cursor column, window coordinates (may lie outside)
    std::int16_t cursor_y;       // remembered cursor row
    pc::Byte text_attr;          // attribute of the blanks written by clearing and scrolling
    std::uint16_t cursor_start;  // remembered cursor shape: first scan line
    std::uint16_t cursor_end;    //   last scan line
    std::int16_t win_top;        // inner area, screen coordinates: top row
    std::int16_t win_bottom;     //   bottom row
    std::int16_t win_left;       //   left column
    std::int16_t win_right;      //   right column
    pc::Byte* saved_image;       // cells of the saved area row after row while the window is
                                 // covered; nullptr otherwise. Owned by the library.
};

// Off-screen drawing in progress (VirtualScreen).
struct OffscreenSave {
    pc::Byte* saved_display;     // display_buffer when drawing began; nullptr: not drawing
    std::uint16_t saved_track;   // track_cursor when drawing began
    std::uint16_t saved_snow;    // snow_check when drawing began
    pc::Byte* offscreen_buffer;  // the whole-screen buffer drawn into; nullptr when it could
                                 // not be allocated. Owned by the library.
};

extern ScreenState screen_state;
extern WindowRecord window_table[kMaxWindows + 1];
extern OffscreenSave offscreen_save;

// ---------------------------------------------------------------------------------------------
// 2. Screen state and video start-up
// ---------------------------------------------------------------------------------------------
// A set-up is InitVideo; then the caller may replace normal_attr and reverse_attr; then
// GetShadowBuffer, InitWindowTable, LoadWindowBounds. A set-up releases every image that windows
// of an earlier stack still hold and ends any off-screen drawing left unfinished.

// Reads the video mode (0 and 1 become 2 and 3) and fills screen_state.
void InitVideo();
// Makes window 0 the whole screen with the hardware cursor's position and shape, and resets
// window_stack to 0..20.
void InitWindowTable();
// Asks a multitasker for the program's shadow buffer and writes there from now on.
void GetShadowBuffer();
// 1 when an EGA or later video BIOS answers, else 0.
std::uint16_t HasEgaBios();
// Copies the current window's bounds from window_table into screen_state.
void LoadWindowBounds();
// The one copy through which every cell reaches or leaves the display memory; avoids CGA snow
// when snow_check is 1.
void VideoCopy(const pc::Byte* source, pc::Byte* destination, std::uint16_t bytes);
// BIOS set mode (clears the screen); display_mode becomes the mode.
void SetVideoMode(std::uint16_t mode);
// BIOS get mode: the current mode and the active display page.
void GetVideoMode(std::uint16_t& mode, std::uint16_t& page);

// ---------------------------------------------------------------------------------------------
// 3. The window stack
// ---------------------------------------------------------------------------------------------
// A border string is six characters: top-left, top-right, bottom-left and bottom-right corners,
// horizontal line, vertical line. An empty string or a NUL first character means no border.

inline constexpr std::string_view kSingleBorder = "\xDA\xBF\xC0\xD9\xC4\xB3";  // code page 437

// Opens a window whose inner area starts at screen column x, row y; moves or narrows it to fit
// the screen. Returns its id, or -1 when 20 windows are already open (nothing changes then).
int OpenWindow(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
               std::string_view border, std::string_view title, pc::Byte border_attr,
               pc::Byte text_attr);
// Closes the top window and repaints what it covered; nothing when only the screen is open.
void CloseWindow();
// Saves the current window's area (border included) into its image.
void SaveWindow();
// Repaints the stack from the images after a window left it.
void RedrawScreen();
// Paints an open window's image onto its area.
void RestoreWindow(int id);
// The window's position in window_stack (0 to window_depth), or -1 when it is not open.
int FindWindowLevel(int id);
// Draws a box whose top-left corner is (x, y) around an inner area of width x height cells,
// with the title in the top row when it fits, in the current window.
void DrawBox(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
             std::string_view border, std::string_view title, pc::Byte attr);
// Takes a window out of the stack wherever it stands.
void RemoveWindow(int id);
// Brings an open window to the top.
void RaiseWindow(int id);
// OpenWindow centred on the screen.
int OpenCenteredWindow(std::int16_t width, std::int16_t height, std::string_view border,
                       std::string_view title, pc::Byte border_attr, pc::Byte text_attr);

// ---------------------------------------------------------------------------------------------
// 4. Text output, scrolling and cursor
// ---------------------------------------------------------------------------------------------
// Cursor types: 0 hidden, 1 normal (underline), 2 block.

// Writes the text at (x, y) in cur_attr, wrapping at the right edge and scrolling at the
// bottom; x and y come back as the position after the text.
void WinWrite(std::int16_t& x, std::int16_t& y, std::string_view text);
// WinWrite, then the cursor to the position after the text.
void WinPrintAt(std::int16_t x, std::int16_t y, std::string_view text);
// Writes at the cursor and moves it after the text.
void WinPrint(std::string_view text);
// n blanks at (x, y) in the attribute; cur_attr and the cursor unchanged.
void BlankField(std::int16_t x, std::int16_t y, std::int16_t n, pc::Byte attr);
// Blanks from (x, y) to the right edge in the window's text_attr; nothing when outside.
void ClearEol(std::int16_t x, std::int16_t y);
// Blanks the whole window in its text_attr and puts the cursor at (1, 1).
void ClearWindow();
// Moves the window's rows up (down) n rows and blanks the freed rows.
void ScrollUp(std::int16_t n);
void ScrollDown(std::int16_t n);
// Remembers (x, y) as the window's cursor and places the hardware cursor there.
void GotoXY(std::int16_t x, std::int16_t y);
// The hardware cursor's position in window coordinates (not limited to the window).
void WhereXY(std::int16_t& x, std::int16_t& y);
// The character and attribute under the hardware cursor, read from the screen.
void ReadCell(pc::Byte& ch, pc::Byte& attr);
// The hardware cursor's start and end scan lines.
void GetCursorShape(std::uint16_t& start, std::uint16_t& end);
// Sets the cursor shape of a type (0 hidden, 1 normal, 2 block) for display_mode.
void SetCursorType(std::uint16_t type);
// Programs the cursor shape and remembers it for the current window.
void SetCursorShape(std::uint16_t start, std::uint16_t end);
// Gives the current window's remembered cursor position and shape back to the hardware.
void RestoreCursor();

// ---------------------------------------------------------------------------------------------
// 5. Off-screen drawing
// ---------------------------------------------------------------------------------------------

// 1 begins drawing into a whole-screen copy in memory; 0 shows the finished picture in one copy.
// Begins do not nest; any other value does nothing.
void VirtualScreen(std::uint16_t on);

// ---------------------------------------------------------------------------------------------
// 6. Line editor, keyboard and field strings
// ---------------------------------------------------------------------------------------------

// Exit keys of EditLine.
// clang-format off
inline constexpr pc::Byte kExitEsc   = 27;
inline constexpr pc::Byte kExitEnter = 13;
inline constexpr pc::Byte kExitUp    = 72;
inline constexpr pc::Byte kExitPgUp  = 73;
inline constexpr pc::Byte kExitDown  = 80;
inline constexpr pc::Byte kExitPgDn  = 81;
// clang-format on

// Edits the text in a field of maxlen cells that begins at the cursor, pos characters of it
// before the starting cursor, in the attribute. Returns the exit key (27, 13, 72, 73, 80, 81);
// the text holds the edited text after every exit key.
pc::Byte EditLine(std::string& text, std::int16_t maxlen, std::int16_t pos, pc::Byte attr);
// The same on a NUL-terminated character array; the field is never longer than the array holds.
template <std::size_t N>
pc::Byte EditLine(char (&text)[N], std::int16_t maxlen, std::int16_t pos, pc::Byte attr);

// One key without echo: the character, and for an extended key (character 0) the scan code;
// for a plain key the scan code is not written.
void GetKey(pc::Byte& ch, pc::Byte& scan);
// The bell: the character BEL (07h) written at once to standard output.
void RingBell();

// Moves the first (last) n characters of the source into the destination.
void CutHead(std::string& destination, std::string& source, int n);
void CutTail(std::string& destination, std::string& source, int n);
// n characters of the source from position start (from 0) into the destination.
void SubString(std::string_view source, std::string& destination, std::int16_t start,
               std::int16_t n);
// n copies of the character.
void FillChars(std::string& buffer, char ch, std::int16_t n);
// Remove leading, trailing, or both leading and trailing blanks.
void TrimLeftField(std::string& text);
void TrimRightField(std::string& text);
void TrimField(std::string& text);
void TrimLeftField(char* text);
void TrimRightField(char* text);
void TrimField(char* text);

template <std::size_t N>
pc::Byte EditLine(char (&text)[N], std::int16_t maxlen, std::int16_t pos, pc::Byte attr) {
    static_assert(N >= 1);
    const std::size_t length = std::string_view(text, N).find('\0');
    std::string edited(text, length == std::string_view::npos ? N - 1 : length);
    const auto limit = static_cast<std::int16_t>(N - 1 < 255 ? N - 1 : 255);
    const pc::Byte key = EditLine(edited, maxlen < limit ? maxlen : limit, pos, attr);
    edited.copy(text, N - 1);
    text[edited.size() < N - 1 ? edited.size() : N - 1] = '\0';
    return key;
}

// ---------------------------------------------------------------------------------------------
// 7. For tests: allocation failures
// ---------------------------------------------------------------------------------------------

namespace winlib_test {

// What the library allocates.
enum class Allocation { WindowImage, RepaintBuffer, OffscreenBuffer };

// Decides whether an allocation succeeds; an empty hook (the default) lets every one succeed.
using AllocationHook = std::function<bool(Allocation kind, std::size_t bytes)>;
void set_allocation_hook(AllocationHook hook);

}  // namespace winlib_test
