// Text output, scrolling and cursor: writing text into the current window (clipped, wrapped at
// the right edge, scrolled at the bottom), blanking parts of it, scrolling it, and placing and
// shaping the hardware cursor, which each window also remembers.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "winlib/internal.h"

namespace {

using winlib_detail::window_height;
using winlib_detail::window_width;

// A window number beyond the table falls back to entry 0. Callers get a reference, so cursor
// changes made through it are what the window remembers.
WindowRecord& current_window() {
    const int id = screen_state.cur_window <= kMaxWindows ? screen_state.cur_window : 0;
    return window_table[id];
}

// Cursor shapes by type: scan lines start and end, for the colour modes and for mode 7.
struct CursorLines {
    std::uint16_t start, end;
};
// Indexed by the type given to SetCursorType, whose upper limit of 2 must match the length of both
// tables.
constexpr CursorLines kCursorColour[3] = {{16, 0}, {6, 7}, {0, 7}};  // hidden, normal, block
constexpr CursorLines kCursorMono[3] = {{16, 0}, {11, 12}, {0, 14}};

// One window row of W blanks in the window's text attribute.
std::vector<pc::Byte> blank_row(int width) {
    // A cell takes two bytes, character then attribute; a negative width yields an empty row.
    std::vector<pc::Byte> row(static_cast<std::size_t>(std::max(width, 0)) * 2);
    for (std::size_t i = 0; i < row.size(); i += 2) {
        row[i] = ' ';
        row[i + 1] = current_window().text_attr;
    }
    return row;
}

// Copies window row `from` onto window row `to` (both from 1), one VideoCopy.
void copy_window_row(int from, int to) {
    const ScreenState& s = screen_state;
    const int from_row = s.win_top + from - 1, to_row = s.win_top + to - 1;
    // The row is skipped as a whole if either end lies off the screen, as VideoCopy gets bare
    // pointers and cannot clip.
    if (from_row < 1 || from_row > s.screen_rows || to_row < 1 || to_row > s.screen_rows) return;
    const int left = std::max<int>(s.win_left, 1);
    const int right = std::min<int>(s.win_right, s.screen_cols);
    if (right < left || s.display_buffer == nullptr) return;
    const long cols = s.screen_cols;
    // With 80 columns, win_top 6 and window columns 11 to 20, copying row 2 to row 1 reads from
    // byte (6 * 80 + 10) * 2 = 980, writes to byte 820 and moves 20 bytes.
    VideoCopy(s.display_buffer + ((from_row - 1) * cols + (left - 1)) * 2,
              s.display_buffer + ((to_row - 1) * cols + (left - 1)) * 2,
              static_cast<std::uint16_t>((right - left + 1) * 2));
}

void fill_window_rows(int first, int last, int width) {
    const std::vector<pc::Byte> blanks = blank_row(width);
    // ScrollUp by more than the window's height passes a first row below 1; starting at 1 keeps
    // the blanks from landing above the window.
    for (int i = std::max(first, 1); i <= last; ++i)
        winlib_detail::put_cells(screen_state.win_top + i - 1, screen_state.win_left, blanks.data(),
                                 width);
}

// Limits instead of wrapping: 300 becomes 255, where a bare cast would give 44, and -1 becomes 0.
pc::Byte clamp_byte(int value) { return static_cast<pc::Byte>(std::clamp(value, 0, 255)); }

}  // namespace

// Takes the start in x and y and returns in them the place where the next text goes on. It does
// not move the hardware cursor to that place itself; WinPrintAt does so with GotoXY.
void WinWrite(std::int16_t& x, std::int16_t& y, std::string_view text) {
    ScreenState& s = screen_state;
    text = text.substr(0, text.find('\0'));  // a text ends at its NUL
    const int W = window_width(), H = window_height();
    // A start below the window scrolls by one row, however far below it lies, and writes on the
    // bottom row.
    if (y > H) {
        y = static_cast<std::int16_t>(H);
        ScrollUp(1);
    }
    if (x > W) x = static_cast<std::int16_t>(W);
    // std::clamp needs a lower bound no greater than the upper one; the inner max provides that
    // even when win_right is less than win_left.
    int c = std::clamp<int>(s.win_left + x - 1, s.win_left, std::max(s.win_left, s.win_right));
    int r = std::clamp<int>(s.win_top + y - 1, s.win_top, std::max(s.win_top, s.win_bottom));

    // The cell run: each character with cur_attr, capitals brightened under caps_highlight.
    std::vector<pc::Byte> cells(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<pc::Byte>(text[i]);
        cells[i * 2] = ch;
        // Bit 0x08 is the bright bit of the text colour, so 0x07 becomes 0x0F while the background
        // stays.
        cells[i * 2 + 1] = (s.caps_highlight == 1 && ch >= 'A' && ch <= 'Z')
                               ? static_cast<pc::Byte>(s.cur_attr | 0x08)
                               : s.cur_attr;
    }

    // One piece per screen row, scrolling when the run goes on below the bottom row.
    const int total = static_cast<int>(text.size());
    int written = 0, rows_written = 0, last_piece = 0;
    for (;;) {
        // What still fits up to the right edge. "abcdef" from column 8 of a window 10 wide goes
        // out as two pieces of 3, and x ends at 4 on the next row.
        const int piece = std::max(0, std::min(total - written, s.win_right - c + 1));
        winlib_detail::put_cells(r, c, cells.data() + static_cast<std::ptrdiff_t>(written) * 2,
                                 piece);
        written += piece;
        last_piece = piece;
        // Further rows start at the window's left edge, not at the column where the text began.
        c = s.win_left;
        ++r;
        ++rows_written;
        // Tested before the scroll, so text that ends exactly at the bottom right corner does not
        // push the window up. The test for an empty piece ends the loop when the window has no
        // width.
        if (written >= total || piece == 0) break;
        if (r > s.win_bottom) {
            ScrollUp(1);
            // The scroll moved the written rows up by one, so the next piece goes to the bottom
            // row again.
            --r;
        }
    }

    y = static_cast<std::int16_t>(y + rows_written - 1);
    if (rows_written > 1)
        x = static_cast<std::int16_t>(last_piece + 1);
    else
        x = static_cast<std::int16_t>(x + written);
    // Text ending on the last column moves on to column 1 of the next row: "abc" from column 8 of
    // 10 gives x = 11, then (1, y + 1). On the bottom row x stays at W + 1.
    if (x > W && y < H) {
        y = static_cast<std::int16_t>(y + 1);
        x = 1;
    }
}

void WinPrintAt(std::int16_t x, std::int16_t y, std::string_view text) {
    WinWrite(x, y, text);
    GotoXY(x, y);
}

void WinPrint(std::string_view text) {
    std::int16_t x = 0, y = 0;
    WhereXY(x, y);
    WinPrintAt(x, y, text);
}

// The position is passed by value and the cursor is not placed, so the caller can go on to print
// at the same spot. WinWrite colours from cur_attr, hence the swap around it.
void BlankField(std::int16_t x, std::int16_t y, std::int16_t n, pc::Byte attr) {
    ScreenState& s = screen_state;
    const pc::Byte kept = s.cur_attr;
    s.cur_attr = attr;
    WinWrite(x, y, std::string(static_cast<std::size_t>(std::max<int>(n, 0)), ' '));
    s.cur_attr = kept;
}

void ClearEol(std::int16_t x, std::int16_t y) {
    ScreenState& s = screen_state;
    const int W = window_width(), H = window_height();
    // WinWrite would pull x back to the last column or scroll for a y below the window; clearing
    // there must do nothing.
    if (x > W || y > H) return;
    const pc::Byte kept = s.cur_attr;
    s.cur_attr = current_window().text_attr;
    // From column 8 of 10 this is 3 blanks, which end at the right edge and never wrap.
    WinWrite(x, y, std::string(static_cast<std::size_t>(std::max(W - x + 1, 0)), ' '));
    s.cur_attr = kept;
}

void ClearWindow() {
    // One more than the height skips the row copies altogether and blanks every row in the
    // window's text_attr.
    ScrollUp(static_cast<std::int16_t>(window_height() + 1));
    GotoXY(1, 1);
}

void ScrollUp(std::int16_t n) {
    if (n < 1) return;
    const int W = window_width(), H = window_height();
    if (n < H)
        for (int i = n + 1; i <= H; ++i) copy_window_row(i, i - n);
    fill_window_rows(H - n + 1, H, W);
    WindowRecord& w = current_window();
    if (w.cursor_y >= n) {
        w.cursor_y = static_cast<std::int16_t>(w.cursor_y - n);
    } else {
        w.cursor_x = 1;
        w.cursor_y = 1;
    }
    RestoreCursor();
}

void ScrollDown(std::int16_t n) {
    if (n < 1) return;
    const int W = window_width(), H = window_height();
    if (n < H)
        for (int i = H - n; i >= 1; --i) copy_window_row(i, i + n);
    // A scroll by more than the height blanks only the H rows there are.
    fill_window_rows(1, std::min<int>(n, H), W);
    WindowRecord& w = current_window();
    if (w.cursor_y >= n)
        w.cursor_y = static_cast<std::int16_t>(w.cursor_y + n);
    else
        w.cursor_y = static_cast<std::int16_t>(H);
    RestoreCursor();
}

void GotoXY(std::int16_t x, std::int16_t y) {
    const ScreenState& s = screen_state;
    WindowRecord& w = current_window();
    // The record keeps the position as given, even outside the window; only the hardware position
    // below is clamped.
    w.cursor_x = x;
    w.cursor_y = y;
    // During off-screen drawing the move is only remembered.
    if (s.track_cursor != 1) return;
    const int col =
        std::clamp<int>(s.win_left + x - 1, s.win_left, std::max(s.win_left, s.win_right));
    const int row =
        std::clamp<int>(s.win_top + y - 1, s.win_top, std::max(s.win_top, s.win_bottom));
    pc::machine().bios_set_cursor_pos(clamp_byte(s.display_page), clamp_byte(row - 1),
                                      clamp_byte(col - 1));
}

// Reads the hardware cursor, not the window's record, so a position that GotoXY only remembered
// does not show here.
void WhereXY(std::int16_t& x, std::int16_t& y) {
    const ScreenState& s = screen_state;
    const pc::CursorInfo cursor = pc::machine().bios_get_cursor(clamp_byte(s.display_page));
    // One of the 2 turns the BIOS count from 0 into a screen column, the other makes the window
    // count from 1: with win_left 11, BIOS column 17 gives 17 - 11 + 2 = 8.
    x = static_cast<std::int16_t>(cursor.col - s.win_left + 2);
    y = static_cast<std::int16_t>(cursor.row - s.win_top + 2);
}

void ReadCell(pc::Byte& ch, pc::Byte& attr) {
    // The call takes a page but no position: the BIOS reads the cell under that page's cursor.
    const pc::Cell cell = pc::machine().bios_read_cell(clamp_byte(screen_state.display_page));
    ch = cell.ch;
    attr = cell.attr;
}

void GetCursorShape(std::uint16_t& start, std::uint16_t& end) {
    const pc::CursorInfo cursor =
        pc::machine().bios_get_cursor(clamp_byte(screen_state.display_page));
    start = cursor.start;
    end = cursor.end;
}

void SetCursorType(std::uint16_t type) {
    // Types beyond the table define no shape; modes other than 7 take the colour lines.
    if (type > 2) return;
    const CursorLines lines =
        screen_state.display_mode == 7 ? kCursorMono[type] : kCursorColour[type];
    // Goes through SetCursorShape so that the window remembers the shape too.
    SetCursorShape(lines.start, lines.end);
}

void SetCursorShape(std::uint16_t start, std::uint16_t end) {
    if (screen_state.track_cursor == 1)
        pc::machine().bios_set_cursor_shape(clamp_byte(start), clamp_byte(end));
    // Stored even when the hardware was left alone, so VirtualScreen(0) or RestoreCursor can apply
    // the shape later.
    WindowRecord& w = current_window();
    w.cursor_start = start;
    w.cursor_end = end;
}

// Sends the remembered position and shape of the current window to the hardware again; both scroll
// functions end with it after adjusting the record.
void RestoreCursor() {
    const WindowRecord& w = current_window();
    const std::uint16_t start = w.cursor_start, end = w.cursor_end;
    GotoXY(w.cursor_x, w.cursor_y);
    SetCursorShape(start, end);
}
