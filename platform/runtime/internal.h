// What the files of platform/runtime share and nothing above the layer sees: the run-time's one
// state record (options, the window stack, the value stack, the running array displays) and the
// drawing helpers every screen statement uses.
#pragma once

#include "platform/runtime/runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::detail {

// One cell of a window's own picture: the PC's cell, character and attribute.
using pc::Cell;

// One window of the run-time: where it stands, its lines and its own cells (border included),
// kept so that the window can be repainted whenever what lay over it goes away.
struct WindowRecord {
    int id = 0;              // the handle's id; 0 for the whole screen
    int row = 1, col = 1;    // 1-based screen position of the inner top-left
    int rows = 0, cols = 0;  // inner size
    bool border = false;     // a single-line box just outside the inner area
    int attribute = 0;       // the window's attribute word
    int message_line = 0;    // line settings (plain or kLastLine + k)
    int prompt_line = 0;
    int comment_line = 0;
    int form_line = 0;
    std::shared_ptr<const Form> form;  // the compiled form it was opened with (shared
                                       // with the run's form cache)
    std::vector<Cell> cells;           // outer area, row by row (border rows in it)

    int outer_top() const { return row - (border ? 1 : 0); }  // 1-based screen rows/cols
    int outer_left() const { return col - (border ? 1 : 0); }
    int outer_rows() const { return rows + (border ? 2 : 0); }
    int outer_cols() const { return cols + (border ? 2 : 0); }
    // A 0-based line of the inner area that a line setting names (clamped to the window).
    int line_of(int setting) const;
};

// What identifies one version of a host file: a form read from it is kept while these stay
// the same.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;  // which file
    std::int64_t size_bytes = 0;
    std::int64_t modified_ns = 0;  // its content changed (ns since 1970)
    std::int64_t changed_ns = 0;   // its content or its entry changed
    bool operator==(const FileStamp&) const = default;
};

// A form file as read once in this run, with what it was read from.
struct CachedForm {
    std::string host_path;                 // the file the form's DOS path resolved to
    FileStamp stamp;                       // that file when it was read
    int screen_rows = 0, screen_cols = 0;  // the largest screen then
    std::shared_ptr<const Form> form;      // what was read
};

// The run-time's whole state; StartProgram resets it.
struct State {
    std::vector<std::string> args;  // argv[1..]
    bool screen_mode = false;       // full-screen mode entered
    std::string help_file = "";     // DOS path of the help file
    int help_key = key::kF1;
    int insert_key = key::kF2;
    int accept_key = key::kF10;
    int message_line = kLastLine;  // the current options
    int prompt_line = kLastLine + 1;
    int comment_line = kLastLine + 1;
    int form_line = 2;
    int next_window_id = 1;
    int pending_array_count = 0;                 // SetArrayCount
    std::vector<WindowRecord> windows;           // bottom (the screen) to top (the current one)
    std::vector<Value> stack;                    // the value stack
    std::vector<ArrayDisplay::State*> displays;  // running array displays, innermost last
    std::vector<CachedForm> forms;               // the form files read so far, by host path
    std::string detail;                          // what the last failure was about (a file)
    int detail_code = 0;                         // the code that failure gave
};
State& state();
void reset_state();
// Records what a failure with `code` was about; StopOnError prints it with that code.
void note_failure(int code, std::string text);

// --- the machine and the screen ---
pc::Machine& machine();
int screen_rows();
int screen_cols();
// Enters full-screen mode when it is not entered (clears and repaints every window).
void ensure_screen();
WindowRecord& current_window();
WindowRecord* find_window(int id);
// Writes text into a window's inner area at a 0-based row and column, cut at the right edge,
// and through to video memory where no window above covers it.
void put_text(WindowRecord& w, int row0, int col0, std::string_view text, pc::Byte attr);
// Writes `count` blanks in `attr` the same way.
void put_blanks(WindowRecord& w, int row0, int col0, int count, pc::Byte attr);
// Clears a 0-based inner line of a window in its own attribute.
void clear_line(WindowRecord& w, int row0);
pc::Byte own_attribute(const WindowRecord& w);
pc::Byte attribute_for(const WindowRecord& w, int attribute_word);
// Repaints a rectangle of the screen (0-based, outer cells) bottom-up from the windows' cells.
void repaint(int top0, int left0, int rows, int cols);
void repaint_all();
// Places the hardware cursor at a 0-based inner position of a window.
void cursor_to(const WindowRecord& w, int row0, int col0);
// Reads one key from the machine (presenting the screen first) as a run-time key code.
int read_key();
int key_code(pc::Key k);
// Whether a key code is a character that typed text takes: every CP437 character from 32 up
// but 127 (é is 82h, α E0h), none of the control characters or extended keys.
bool printable(int key);

// --- forms ---
// Reads a form file (the DOS path plus ".frm") or takes it from the run's form cache when the
// file has not changed since; nullptr and kFormOpen or kFormBad with a message on failure.
std::shared_ptr<const Form> load_form(std::string_view dos_path, std::string& message,
                                      std::int32_t& rc);

// --- line editing (the criteria entry and the prompt) ---
// A line of typed text while it is edited: characters go in at the cursor while there is room;
// Backspace and Del delete, Left, Right, Home and End move.
struct LineEdit {
    std::string text;           // CP437 characters
    std::size_t pos = 0;        // the cursor: how many characters stand before it
    std::size_t max_chars = 0;  // the most the line takes
    // Applies an editing key; false for any other key, which is left to the caller.
    bool apply(int key);
};
// The key loop of a line: `show` draws the line and places the cursor, then a key is read. A
// key that `ends` names (the caller's own keys, such as an ON KEY list or the accept key) ends
// the loop first; editing keys edit the line; any other key ends the loop too. Returns the key
// that ended it.
int edit_line(LineEdit& line, const std::function<void(const LineEdit&)>& show,
              const std::function<bool(int)>& ends);

// --- values ---
// The text a value takes in a field of `width`: CHAR left-aligned, numbers right-aligned.
std::string field_text(const Value& v, int width);
// Shows the message of a code on the current window's message line (no stop).
void warn(int code);

// --- query by example ---
// The condition one criteria field gives for its column; empty when nothing was typed.
std::string criteria_condition(std::string_view column, std::string_view typed);
// Empty when what was typed can stand as the condition of a field of `type`, else the notice
// that says why not: on a number or date field every value must be a number or a date in the
// DBDATE form, and patterns are for character fields only.
std::string criteria_field_error(sql::Type type, std::string_view typed);
// The criteria text of all fields: the conditions joined with " and ", " 1=1" when none.
std::string criteria_text(const std::vector<std::string>& columns,
                          const std::vector<std::string>& typed);

}  // namespace rt::detail
