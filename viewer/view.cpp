// The viewer's entry and what every step of the viewer shares: the start-up in its fixed order,
// the abort flag, the message box, the critical-error handler and three small routines.
//
// However a view ends (a step that failed, Esc, the last key of the loop, or a C++ exception
// from deep inside a step), ODView closes the page file, closes whatever window a step left
// open, and gives the screen back in the video mode it found with a normal cursor, so that the
// application side's windows can repaint over it. An exception is a fault of the viewer, not a
// choice of the user's: its text is shown in the failure box before the view ends, so that the
// user can report it.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/ascii/ascii.h"
#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t abort_flag = 0;
std::int16_t hard_error = 0;
std::string msg_text;
std::string msg_exit;
std::string msg_prompt;

std::string Sprintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

namespace {

// clang-format off
constexpr int kBoxMargins = 3;  // a box's line is at most the screen's width less these cells:
                                // the border and the blank before the line
// clang-format on

// A line of a message box in pieces of at most `width` characters: broken at the last blank
// that lets the piece fit (the blanks at the break dropped), or cut hard inside a word longer
// than the box. A line that fits stays whole, blanks and all.
std::vector<std::string_view> BoxPieces(std::string_view line, std::size_t width) {
    std::vector<std::string_view> pieces;
    while (line.size() > width) {
        std::size_t cut = line.rfind(' ', width);
        std::size_t next = cut + 1;
        while (cut != std::string_view::npos && cut > 0 && line[cut - 1] == ' ') --cut;
        if (cut == std::string_view::npos || cut == 0) cut = next = width;
        pieces.push_back(line.substr(0, cut));
        line.remove_prefix(next);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    pieces.push_back(line);
    return pieces;
}

// What ODView puts back however the view ended: the page file closed, no window of the
// viewer's left on the window library's stack, the start video mode and the normal cursor.
void EndView() {
    if (page_file) {
        page_file->close();
        page_file.reset();
    }
    while (screen_state.window_depth > 0) CloseWindow();
    SetVideoMode(static_cast<std::uint16_t>(start_mode));
    SetCursorType(1);
}

// Calls EndView when the view is left, also by an exception that passes through.
struct ViewEnd {
    ViewEnd() = default;
    ViewEnd(const ViewEnd&) = delete;
    ViewEnd& operator=(const ViewEnd&) = delete;
    ~ViewEnd() { EndView(); }
};

// The view itself: start-up, the page index, the first page and the key loop.
void RunView() {
    InitView();
    if (abort_flag == 0) IndexPages();
    if (abort_flag == 0) {
        ComposePage();
        DisplayPage(left_col, top_line);
        ViewLoop();
    }
}

}  // namespace

int ODView(int /*nargs*/) {
    const ViewEnd view_end;
    try {
        RunView();
    } catch (const pc::KeysExhausted&) {
        throw;  // a test's key script ran out: the test sees it, and the screen is handed back
    } catch (const std::exception& fault) {
        // A failure inside the viewer ends the view, never the program.
        ReportFault(fault.what(), "Func(ODView)");
    }
    return 0;
}

void ReportFault(std::string_view what, std::string_view routine) {
    SetAbort(1);
    try {
        msg_text = std::string(what) + " --> " + std::string(routine);
        MessageWindow(msg_text, msg_exit, msg_frame_attr, msg_text_attr);
    } catch (const pc::KeysExhausted&) {
        throw;
    } catch (const std::exception&) {
        // The box itself failed (the window library is what broke): the view ends without it.
    }
}

void InitView() {
    page_count = total_pages;
    std_active = 1;
    print_line = 0;
    abort_flag = 0;
    ruler_on = 0;
    hard_error = 0;
    last_search.clear();

    msg_exit = "Contact the System Administrator.  Press any key to exit the program . . . ";

    // Stays installed until the program ends, for the application side too.
    pc::machine().set_critical_error_handler(HardErrorHandler);

    SetupScreen();
    if (abort_flag != 0) return;
    ReadPrnSet();
    if (abort_flag != 0) return;
    ConvertPrnCodes();
    print_overlay = 1;
    to_file = 0;
    out_device = "PRN";
    BuildPaths();
    FindODDisk();
    if (abort_flag != 0) return;
    OpenODFile();
    if (abort_flag != 0) return;
    OpenFrmFile();
    if (abort_flag != 0) return;
    ReadForm();
    if (abort_flag != 0) return;

    // The count is taken as it comes back; when the select fails the document shows no notes.
    std::int16_t notes = 0;
    const sql::Char<8> note_key(note_file);
    if (sql::select_into(" select count ( * ) from note_head where note_head . od_label = ? and"
                         " note_head . od_file = ? and note_head . od_doc_offset = ?",
                         {sql::Value(od_label), sql::Value(note_key), sql::Value(od_doc_offset)},
                         {notes}) != 0) {
        notes = 0;
    }
    has_notes = notes > 0 ? 1 : 0;

    cur_page = 1;
    left_col = 0;
    top_line = 0;
}

pc::CriticalAction HardErrorHandler(const pc::CriticalError& error) {
    hard_error = static_cast<std::int16_t>(error.error_code);
    return pc::CriticalAction::Fail;
}

std::int16_t MessageWindow(std::string_view first, std::string_view second, pc::Byte border_attr,
                           pc::Byte text_attr) {
    // The box's rows: the first line's pieces, then the second's; a line that fits is one piece.
    const auto width =
        static_cast<std::size_t>(std::max(screen_state.screen_cols - kBoxMargins, 1));
    std::vector<std::string_view> rows = BoxPieces(first, width);
    const std::vector<std::string_view> second_rows = BoxPieces(second, width);
    rows.insert(rows.end(), second_rows.begin(), second_rows.end());
    std::size_t longest = 0;
    for (const std::string_view row : rows) longest = std::max(longest, row.size());
    const int d = static_cast<int>(longest);
    const int height = static_cast<int>(rows.size()) + 2;

    OpenWindow(static_cast<std::int16_t>((screen_state.screen_cols - d - 6) / 2),
               static_cast<std::int16_t>(screen_state.screen_rows / 2 - 3),
               static_cast<std::int16_t>(d + 4), static_cast<std::int16_t>(height), kSingleBorder,
               "", border_attr, text_attr);
    for (std::size_t i = 0; i < rows.size(); ++i)
        WinPrintAt(static_cast<std::int16_t>((d - static_cast<int>(rows[i].size()) + 4) / 2),
                   static_cast<std::int16_t>(i + 2), rows[i]);
    RingBell();
    // The key is read whole: an extended key answers 0, and its scan code goes with it rather
    // than reaching the caller's loop as a key of its own.
    pc::Byte ch = 0;
    pc::Byte scan = 0;
    GetKey(ch, scan);
    CloseWindow();
    screen_state.cur_attr = screen_state.normal_attr;
    return ch;
}

void SetAbort(std::int16_t flag) { abort_flag = flag != 0 ? 1 : 0; }

void WaitSeconds(std::int32_t seconds) {
    pc::Machine& m = pc::machine();
    const std::int64_t start = m.time_seconds();
    while (m.time_seconds() - start < seconds) {
    }
}

void TrimRight(std::string& text) { ascii::trim_right(text); }
