// Screen set-up, the display switch and the page on the screen: the viewer's colours from
// DBCOLOR, the window library started on the whole screen, the second display mode of QV_VGA,
// and the composed page drawn from a scroll position with the ruler and the page counter.
//
// QV_VGA is "mode,rows,columns", the mode in hexadecimal. A value that does not have that form
// (fewer than 7 or more than 15 characters, fewer than three fields, a field longer than 8
// characters, a mode that is not hexadecimal, rows or columns that are not numbers from 1 to
// 255 or whose screen does not fit the 32 KiB of text video memory) names no second display,
// and neither does one whose mode the machine lacks or whose rows and columns are not that
// mode's: F2 then shows the "not configured" box instead of switching to a screen the library
// would draw outside the video memory or out of step with the display.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/ascii/ascii.h"
#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::int16_t bg_color = 0;
std::int16_t fg_color = 7;
pc::Byte window_attr = 0x0E;
pc::Byte frame_attr = 0x0A;
pc::Byte dialog_frame_attr = 0x0B;
pc::Byte msg_text_attr = 0x0E;
pc::Byte msg_frame_attr = 0x04;

std::int16_t start_mode = 3;
std::int16_t std_mode = 3, std_rows = 25, std_cols = 80;
std::int16_t alt_mode = 3, alt_rows = 25, alt_cols = 80;
std::int16_t std_active = 1;

namespace {

// clang-format off
constexpr int kCounterColumn   = 68;  // the page counter on the last row
constexpr int kStandardColumns = 80;  // columns the counter's row is drawn for
// clang-format on

// clang-format off
// The viewer's colour names and their numbers, compared in this order.
struct ColourName {
    std::string_view name;    // as DBCOLOR gives it, upper-cased
    std::int16_t     number;  // PC colour number
};
constexpr ColourName kColours[] = {
    {"BLACK",   0},
    {"BLUE",    1},
    {"GREEN",   2},
    {"CYAN",    3},
    {"RED",     4},
    {"MAGENTA", 5},
    {"BROWN",   6},
    {"WHITE",   7},
    {"GRAY",    8},
};
// clang-format on

// clang-format off
constexpr std::size_t kQvVgaMinChars   = 7;      // "3,25,80"
constexpr std::size_t kQvVgaMaxChars   = 15;     // what the variable may hold
constexpr std::size_t kFieldMaxChars   = 8;      // each of its three fields
constexpr int         kVideoMemoryBytes = 0x8000; // text video memory of one mode
constexpr std::uint32_t kBiosRowsLess1 = 0x484;  // 0040:0084, rows of the mode less one
// clang-format on

// An environment variable's value; unset counts as empty.
std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    const char u = ascii::upper(c);
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// The second display that a QV_VGA value (upper-cased) names, when it names one.
struct SecondDisplay {
    std::int16_t mode, rows, cols;
};
bool ReadSecondDisplay(const std::string& value, SecondDisplay& out) {
    if (value.size() < kQvVgaMinChars || value.size() > kQvVgaMaxChars) return false;
    std::string fields[3];
    SplitFields(value, ',', 3, fields);
    for (const std::string& f : fields)
        if (f.empty() || f.size() > kFieldMaxChars) return false;
    for (const char c : fields[0])
        if (HexDigit(c) < 0) return false;
    const std::int32_t rows = DecimalValue(fields[1]);
    const std::int32_t cols = DecimalValue(fields[2]);
    if (rows < 1 || rows > 255 || cols < 1 || cols > 255) return false;
    if (rows * cols * 2 > kVideoMemoryBytes) return false;
    out = {HexToInt(fields[0]), static_cast<std::int16_t>(rows), static_cast<std::int16_t>(cols)};
    return true;
}

// Whether the machine shows the second display as QV_VGA names it: its mode is set and read
// back with its columns (BIOS service 0Fh) and rows (the BIOS data byte of the rows less one),
// then the start mode is set again. A BIOS that lacks the mode leaves the mode it had.
bool MachineShows(const SecondDisplay& second) {
    SetVideoMode(static_cast<std::uint16_t>(second.mode));
    pc::Machine& m = pc::machine();
    const pc::ModeInfo shown = m.bios_get_mode();
    const int rows = *m.memory(kBiosRowsLess1) + 1;
    SetVideoMode(static_cast<std::uint16_t>(std_mode));
    return shown.mode == second.mode && shown.cols == second.cols && rows == second.rows;
}

}  // namespace

pc::Byte Attribute(int background, int foreground) {
    return static_cast<pc::Byte>((background * 16 + foreground) & 0xFF);
}

std::int16_t BackgroundFromEnvironment() {
    return ColorNumber(ascii::upper(Environment("DBCOLOR")));
}

void SetupScreen() {
    bg_color = BackgroundFromEnvironment();
    fg_color = 7;
    window_attr = Attribute(bg_color, 14);
    frame_attr = Attribute(bg_color, 10);
    dialog_frame_attr = Attribute(bg_color, 11);
    msg_text_attr = Attribute(bg_color, 14);
    msg_frame_attr = Attribute(bg_color, 4);

    InitVideo();
    start_mode = std_mode = static_cast<std::int16_t>(screen_state.display_mode);
    std_rows = screen_state.screen_rows;
    std_cols = screen_state.screen_cols;
    if (screen_state.display_mode == 3) {
        screen_state.normal_attr = Attribute(bg_color, fg_color);
        screen_state.reverse_attr = Attribute(fg_color, bg_color);
    }

    const SecondDisplay start{std_mode, std_rows, std_cols};
    SecondDisplay second = start;  // a QV_VGA that names none, or a display the machine lacks
    if (ReadSecondDisplay(ascii::upper(Environment("QV_VGA")), second) && second.mode != std_mode &&
        !MachineShows(second))
        second = start;
    alt_mode = second.mode;
    alt_rows = second.rows;
    alt_cols = second.cols;

    GetShadowBuffer();
    InitWindowTable();
    LoadWindowBounds();
    SetCursorType(0);
    ClearWindow();
}

void SwitchDisplay() {
    if (alt_mode == std_mode) {
        MessageWindow("132 Column Display is not Configured.  Contact System Administrator.",
                      "Press any key to continue . . . ", msg_frame_attr, msg_text_attr);
        return;
    }
    if (std_active == 0) {
        screen_state.display_mode = static_cast<std::uint16_t>(std_mode);
        screen_state.screen_rows = std_rows;
        screen_state.screen_cols = std_cols;
        std_active = 1;
    } else {
        screen_state.display_mode = static_cast<std::uint16_t>(alt_mode);
        screen_state.screen_rows = alt_rows;
        screen_state.screen_cols = alt_cols;
        std_active = 0;
    }
    WindowRecord& w = window_table[screen_state.cur_window];
    screen_state.win_right = w.win_right = screen_state.screen_cols;
    screen_state.win_bottom = w.win_bottom = screen_state.screen_rows;
    SetVideoMode(screen_state.display_mode);
    SetCursorType(0);
}

std::int16_t ColorNumber(std::string_view name) {
    for (const ColourName& c : kColours)
        if (c.name == name) return c.number;
    return 0;
}

void SplitFields(std::string_view text, char separator, int n, std::string* fields) {
    if (n < 1) return;
    for (int k = 0; k < n; ++k) fields[k].clear();
    int current = 0;
    for (const char c : text) {
        if (c == separator) {
            if (++current == n) return;
            continue;
        }
        fields[current] += c;
    }
}

std::int16_t HexToInt(std::string_view text) {
    return static_cast<std::int16_t>(HexToLong(text) & 0xFFFF);
}

std::int32_t HexToLong(std::string_view text) {
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    for (std::size_t i = text.size(); i-- > 0;) {
        const int digit = HexDigit(text[i]);
        // Another character counts as the digit 0 and keeps its place.
        value += static_cast<std::uint32_t>(digit < 0 ? 0 : digit) * weight;
        weight *= 16;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t DecimalValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

void ShowPageCounter() {
    const std::int16_t rows = screen_state.screen_rows;
    const std::int16_t cols = screen_state.screen_cols;
    std::int16_t x = kCounterColumn;
    std::int16_t y = rows;
    WinWrite(x, y,
             Sprintf("%6.6ld:%6.6ld", static_cast<long>(cur_page), static_cast<long>(page_count)));
    if (cols > kStandardColumns)
        BlankField(kStandardColumns + 1, rows, static_cast<std::int16_t>(cols - kStandardColumns),
                   screen_state.normal_attr);
}

void DisplayPage(std::int16_t left, std::int16_t top) {
    const int width = static_cast<int>(std::strlen(screen_page[0].data()));
    const int rows = screen_state.screen_rows;
    const int cols = screen_state.screen_cols;
    VirtualScreen(1);
    std::string line(static_cast<std::size_t>(std::max(cols, 0)), ' ');
    for (int r = 0; r < rows; ++r) {
        const int at_row = top + r;
        const bool on_page = at_row >= 0 && at_row < form_line_count;
        for (int c = 0; c < cols; ++c) {
            const int at_col = left + c;
            line[static_cast<std::size_t>(c)] = on_page && at_col >= 0 && at_col < width - 1
                                                    ? screen_page[static_cast<std::size_t>(at_row)]
                                                                 [static_cast<std::size_t>(at_col)]
                                                    : ' ';
        }
        screen_state.cur_attr = ruler_on != 0 && r == rows / 2 - 1 ? screen_state.reverse_attr
                                                                   : screen_state.normal_attr;
        std::int16_t x = 1;
        auto y = static_cast<std::int16_t>(r + 1);
        WinWrite(x, y, line);
    }
    screen_state.cur_attr = screen_state.normal_attr;
    ShowPageCounter();
    GotoXY(1, 1);
    VirtualScreen(0);
    page_step = 0;
}
