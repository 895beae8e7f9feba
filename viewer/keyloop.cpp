// The viewer's key loop, the key line on the last row and the help screen.
//
// Keys arrive one code at a time: a plain key as its character, an extended key as 0 and then
// its scan code. The two tables below are every key the viewer answers; any other key does
// nothing (no redraw, so a typed page step survives it). Ctrl-C reaches the loop as the key 3
// (the terminal is in raw mode) and ends the view like Esc.
#include <algorithm>
#include <array>
#include <cstdint>

#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int32_t cur_page = 1;
std::int32_t page_step = 0;
std::int16_t left_col = 0;
std::int16_t top_line = 0;
std::int16_t ruler_on = 0;
std::int16_t has_notes = 0;

namespace {

namespace scan = pc::scan;

// clang-format off
constexpr int      kScrollStep   = 15;    // Tab, Shift-Tab, + and -
constexpr pc::Byte kNoteMark     = 14;    // a note symbol in code page 437
constexpr pc::Byte kArrowUp      = 24;    // the arrows of "Pg" in code page 437
constexpr pc::Byte kArrowDown    = 25;
constexpr int      kHelpReadChars = 80;   // one read of a help line, its line end included
constexpr int      kHelpFirstRow = 5;
constexpr int      kRuleHyphens  = 79;   // the rule under the help's heading
// clang-format on

// What a key does.
enum class Action {
    Exit,
    Help,
    Switch,
    Print,
    Notes,
    Search,
    Ruler,
    PrintLine,
    Home,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown,
    PageLeft,
    PageRight,
    PageUp,
    PageDown,
    NextPage,
    PreviousPage,
    LastPage,
    FirstPage,
};

struct KeyAction {
    pc::Byte code;  // the character, or the scan code of an extended key
    Action action;
};

// clang-format off
// Plain keys (the digits are handled apart: they build the page step).
constexpr std::array kPlainKeys{
    KeyAction{27,  Action::Exit},          // Esc
    KeyAction{3,   Action::Exit},          // Ctrl-C
    KeyAction{'e', Action::Exit},
    KeyAction{'E', Action::Exit},
    KeyAction{9,   Action::PageRight},     // Tab: left_col + 15
    KeyAction{'+', Action::PageDown},      // top_line + 15
    KeyAction{'-', Action::PageUp},        // top_line - 15
};

// Extended keys: 0, then the scan code.
constexpr std::array kExtendedKeys{
    KeyAction{scan::kF1,       Action::Help},
    KeyAction{scan::kF2,       Action::Switch},
    KeyAction{scan::kF3,       Action::Exit},
    KeyAction{scan::kF4,       Action::Print},
    KeyAction{scan::kF5,       Action::Notes},
    KeyAction{scan::kF6,       Action::Search},
    KeyAction{scan::kF7,       Action::Ruler},
    KeyAction{scan::kShiftTab, Action::PageLeft},     // left_col - 15
    KeyAction{scan::kAltP,     Action::PrintLine},
    KeyAction{scan::kAltX,     Action::Exit},
    KeyAction{scan::kHome,     Action::Home},
    KeyAction{scan::kUp,       Action::ScrollUp},
    KeyAction{scan::kPgUp,     Action::PreviousPage},
    KeyAction{scan::kLeft,     Action::ScrollLeft},
    KeyAction{scan::kRight,    Action::ScrollRight},
    KeyAction{scan::kDown,     Action::ScrollDown},
    KeyAction{scan::kPgDn,     Action::NextPage},
    KeyAction{scan::kCtrlPgDn, Action::LastPage},
    KeyAction{scan::kCtrlPgUp, Action::FirstPage},
};
// clang-format on

// The action of a key code in a table, if the table has it.
template <std::size_t N>
const KeyAction* find_key(const std::array<KeyAction, N>& table, pc::Byte code) {
    const auto it = std::find_if(table.begin(), table.end(),
                                 [code](const KeyAction& k) { return k.code == code; });
    return it == table.end() ? nullptr : &*it;
}

// Draws the composed page again at the scroll position (which also forgets a typed step).
void redraw() { DisplayPage(left_col, top_line); }

// Moves to cur_page: reads it through the page index, composes and shows it. False when the
// read failed (its box has been shown and the view ends).
bool move() {
    ReadPageAt(cur_page);
    if (abort_flag != 0) return false;
    ComposePage();
    redraw();
    return true;
}

// A scroll position moved by a step; the position is not limited.
std::int16_t moved(std::int16_t position, int step) {
    return static_cast<std::int16_t>(position + step);
}

// The page a typed step leads to, capped at the last (first) page; the sum is taken in 64 bits,
// so that no step, however large, overflows the page number.
std::int32_t StepForward(std::int32_t page, std::int32_t step) {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{page} + step, std::int64_t{page_count}));
}
std::int32_t StepBack(std::int32_t page, std::int32_t step) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{page} - step, 1));
}

// Acts on one key; false when the view ends.
bool act(Action action) {
    switch (action) {
        case Action::Exit: return false;
        case Action::Help: HelpDisplay(); break;
        case Action::Switch: SwitchDisplay(); break;
        case Action::Print:
            PrintMenu();
            if (abort_flag != 0) return false;  // a printout met a page it could not read
            break;
        case Action::Notes: NotesMenu(); break;
        case Action::Search:
            SearchText();  // draws the screen itself
            return abort_flag == 0;
        case Action::Ruler: ruler_on = ruler_on != 0 ? 0 : 1; break;
        case Action::PrintLine:
            print_line = 1;
            PrintDocument();
            break;
        case Action::Home: left_col = top_line = 0; break;
        case Action::ScrollLeft: left_col = moved(left_col, -1); break;
        case Action::ScrollRight: left_col = moved(left_col, 1); break;
        case Action::ScrollUp: top_line = moved(top_line, -1); break;
        case Action::ScrollDown: top_line = moved(top_line, 1); break;
        case Action::PageLeft: left_col = moved(left_col, -kScrollStep); break;
        case Action::PageRight: left_col = moved(left_col, kScrollStep); break;
        case Action::PageUp: top_line = moved(top_line, -kScrollStep); break;
        case Action::PageDown: top_line = moved(top_line, kScrollStep); break;
        case Action::NextPage:
            if (cur_page >= page_count) {
                MessageWindow(" YOU HAVE REACHED THE LAST PAGE! ",
                              "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
                break;
            }
            cur_page = page_step > 0 ? StepForward(cur_page, page_step) : cur_page + 1;
            return move();
        case Action::PreviousPage:
            if (cur_page <= 1) {
                MessageWindow(" YOU HAVE REACHED THE FIRST PAGE!",
                              "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
                break;
            }
            cur_page = page_step > 0 ? StepBack(cur_page, page_step) : cur_page - 1;
            return move();
        case Action::LastPage:
            if (cur_page >= page_count) return true;  // nothing at all: the step is kept
            cur_page = page_count;
            return move();
        case Action::FirstPage:
            if (cur_page <= 1) return true;
            cur_page = 1;
            return move();
    }
    redraw();
    return true;
}

}  // namespace

void ViewLoop() {
    pc::Machine& machine = pc::machine();
    bool view_done = false;
    while (!view_done) {
        ShowKeyLine();
        const pc::Byte key = machine.dos_read_key();
        const KeyAction* found = nullptr;
        if (key == 0) {
            found = find_key(kExtendedKeys, machine.dos_read_key());
        } else if (key >= '0' && key <= '9') {
            // A number too long for 32 bits stays at the largest step: it still means "as far
            // as the document goes".
            page_step = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{page_step} * 10 + (key - '0'), INT32_MAX));
            continue;
        } else {
            found = find_key(kPlainKeys, key);
        }
        if (found == nullptr) continue;  // not a key of the viewer
        view_done = !act(found->action);
    }
}

void ShowKeyLine() {
    const char mark = static_cast<char>(has_notes != 0 ? kNoteMark : ' ');
    screen_state.cur_attr = static_cast<pc::Byte>(bg_color * 16 + 14);
    std::string line = std::string("F1=Help F2=Switch Esc=Exit F4=Print F5=Note") + mark +
                       " F6=Search F7=Ruler Pg ";
    line += static_cast<char>(kArrowUp);
    line += static_cast<char>(kArrowDown);
    WinPrintAt(1, screen_state.screen_rows, line);
    screen_state.cur_attr = screen_state.normal_attr;
    GotoXY(1, 1);
}

void HelpDisplay() {
    int error = 0;
    std::unique_ptr<pc::File> help = pc::machine().open(
        "\\QV\\FRM\\OD_VIEW.HLP", pc::OpenMode::Read, pc::Translation::Text, error);
    if (!help) {
        MessageWindow("\\QV\\FRM\\OD_VIEW.HLP could not be opened --> Func(HelpDisplay)",
                      "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
        return;
    }
    const std::int16_t rows = screen_state.screen_rows;
    SetCursorType(0);
    ClearWindow();
    screen_state.cur_attr = screen_state.normal_attr;
    WinPrintAt(1, 1, "HELP:  Screen ");
    screen_state.cur_attr = screen_state.reverse_attr;
    WinPrint(" Resume ");
    screen_state.cur_attr = screen_state.normal_attr;
    WinPrintAt(1, 2, "Ends this Help session.");
    WinPrintAt(1, 4, std::string(kRuleHyphens, '-'));
    std::optional<std::string> line = help->get_line(kHelpReadChars);
    for (std::int16_t row = kHelpFirstRow; !help->at_end() && line && row <= rows; ++row) {
        std::int16_t x = 1;
        std::int16_t y = row;
        WinWrite(x, y, std::string_view(*line).substr(0, line->size() - 1));
        line = help->get_line(kHelpReadChars);
    }
    screen_state.cur_attr = screen_state.reverse_attr;
    WinPrintAt(1, static_cast<std::int16_t>(rows - 1),
               " You have reached the end of this help text. Press ENTER to continue.  ");
    // Any key resumes; an extended key is taken whole, so that its scan code is not read by
    // the key loop as a key of its own.
    pc::Byte ch = 0;
    pc::Byte scan_code = 0;
    GetKey(ch, scan_code);
    screen_state.cur_attr = screen_state.normal_attr;
}
