// The window stack: opening windows (fitted to the screen, with border and title), saving the
// window they cover, closing the top window and repainting the rest from the saved images, and
// removing or raising a window from inside the stack.
#include <algorithm>
#include <cstddef>
#include <string>

#include "winlib/internal.h"

namespace {

using winlib_detail::window_images;

// The saved area of a window: its inner area, widened by one cell on every side when bordered.
struct Area {
    // All four bounds are inclusive, hence the + 1 in the sizes: rows 5 to 9 with a border become
    // 4 to 10, seven rows.
    int top, bottom, left, right;
    int rows() const { return bottom - top + 1; }
    int cols() const { return right - left + 1; }
};

// The bounds are passed separately because SaveWindow uses the live ones in screen_state and
// RestoreWindow those of the record.
Area saved_area(const WindowRecord& w, int top, int bottom, int left, int right) {
    const int b = w.bordered == 1 ? 1 : 0;
    return Area{top - b, bottom + b, left - b, right + b};
}

bool valid_id(int id) { return id >= 0 && id <= kMaxWindows; }

// Moves the id at position level to the top of the open windows (position window_depth).
void move_to_top(int level, int id) {
    // The entries above level slide down one place and id takes the last open one: with depth 3,
    // the stack 0 1 2 3 and level 1 become 0 2 3 1. The stack stays a permutation of the ids,
    // which OpenWindow relies on for finding a free one.
    ScreenState& s = screen_state;
    for (int p = level; p < s.window_depth; ++p) s.window_stack[p] = s.window_stack[p + 1];
    s.window_stack[s.window_depth] = static_cast<std::uint16_t>(id);
}

}  // namespace

// Returns the id of the new window, or -1 with nothing changed when the stack is full. The covered
// window is saved first, then the border is drawn in screen coordinates, and only then do the new
// bounds take effect.
int OpenWindow(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
               std::string_view border, std::string_view title, pc::Byte border_attr,
               pc::Byte text_attr) {
    ScreenState& s = screen_state;
    if (s.window_depth >= kMaxWindows) return -1;

    // Fit the window to the screen, in this order.
    const int M = s.screen_rows, N = s.screen_cols;
    const bool bordered = !border.empty() && border[0] != '\0';
    int X = x, Y = y, Wd = std::max<int>(width, 1), Ht = std::max<int>(height, 1);
    if (!bordered) {
        // The order matters: sizes are cut before the far edge is tested, so moving the window
        // back cannot push it below 1. With 80 columns, a width of 10 at X = 75 moves to 71 and
        // ends on column 80.
        if (X < 1) X = 1;
        if (Y < 1) Y = 1;
        if (Wd > N) Wd = N;
        if (Ht > M) Ht = M;
        if (X + Wd > N) X = N - Wd + 1;
        if (Y + Ht > M) Y = M - Ht + 1;
    } else {
        // The border needs a cell on each side, so the inner area starts at 2 at the earliest and
        // is at most N - 2 by M - 2.
        if (X < 2) X = 2;
        if (Y < 2) Y = 2;
        if (Wd + 2 > N) Wd = N - 2;
        if (Ht + 2 > M) Ht = M - 2;
        if (X + Wd + 2 > N) X = N - Wd;
        // The bottom border lies on row Y + Ht: with 25 rows, a height of 10 at Y = 20 moves to 15
        // and puts the border on row 25.
        if (Y + Ht + 1 > M) Y = M - Ht;
    }

    // The slot just above the open windows holds an unused id; closing and removing leave theirs
    // there for reuse.
    const int id = s.window_stack[s.window_depth + 1];
    WindowRecord& w = window_table[id];
    winlib_detail::release_image(id);  // a window being opened is live: it holds no image
    w.bordered = bordered ? 1 : 0;

    // Must run while cur_window and the bounds still describe the window about to be covered.
    SaveWindow();

    s.window_depth = static_cast<std::uint16_t>(s.window_depth + 1);
    s.cur_window = static_cast<std::uint16_t>(id);
    // DrawBox writes through WinWrite, which is relative to the current bounds. Full-screen bounds
    // make its coordinates screen coordinates and let the border lie outside the inner area.
    s.win_top = 1;
    s.win_bottom = static_cast<std::int16_t>(M);
    s.win_left = 1;
    s.win_right = static_cast<std::int16_t>(N);

    if (bordered)
        DrawBox(static_cast<std::int16_t>(X - 1), static_cast<std::int16_t>(Y - 1),
                static_cast<std::int16_t>(Wd), static_cast<std::int16_t>(Ht), border, title,
                border_attr);

    s.cur_attr = text_attr;
    w.text_attr = text_attr;
    w.win_top = static_cast<std::int16_t>(Y);
    w.win_bottom = static_cast<std::int16_t>(Y + Ht - 1);
    w.win_left = static_cast<std::int16_t>(X);
    w.win_right = static_cast<std::int16_t>(X + Wd - 1);
    // Reads the record of cur_window, so both that id and the four bounds must be set before.
    LoadWindowBounds();

    SetCursorType(1);
    ClearWindow();
    return id;
}

// The closed id stays in the slot above the new depth, so the next OpenWindow takes it again.
// Window 0 cannot be closed.
void CloseWindow() {
    ScreenState& s = screen_state;
    if (s.window_depth == 0) return;
    s.window_depth = static_cast<std::uint16_t>(s.window_depth - 1);
    s.cur_window = s.window_stack[s.window_depth];
    // The bounds must belong to the new top before the repaint, since RedrawScreen may call
    // SaveWindow, which reads them.
    LoadWindowBounds();
    RedrawScreen();
}

void SaveWindow() {
    const ScreenState& s = screen_state;
    const int id = s.cur_window;
    if (!valid_id(id)) return;
    WindowRecord& w = window_table[id];
    const Area area = saved_area(w, s.win_top, s.win_bottom, s.win_left, s.win_right);
    if (area.rows() < 1 || area.cols() < 1) return;

    // An image holds exactly the area it was made for: a different area gets a new one.
    winlib_detail::WindowImage& image = window_images[id];
    // The image is dropped when the pointer is not the library's own or the size differs; the
    // release clears both pointer and size, so the next test allocates afresh.
    if (w.saved_image != nullptr && (w.saved_image != image.cells.get() ||
                                     image.rows != area.rows() || image.cols != area.cols()))
        winlib_detail::release_image(id);
    if (w.saved_image == nullptr) {
        // Two bytes per cell: a bordered window of 10 x 3 takes 12 * 5 * 2 = 120 bytes.
        image.cells = winlib_detail::allocate(
            winlib_test::Allocation::WindowImage,
            static_cast<std::size_t>(area.rows()) * static_cast<std::size_t>(area.cols()) * 2);
        if (!image.cells) return;  // the window then has no image and repaints as nothing
        image.rows = area.rows();
        image.cols = area.cols();
        w.saved_image = image.cells.get();
    }
    // Image rows follow each other without gaps. Cells outside the screen are not read, so in a
    // new image they stay zero.
    for (int r = 0; r < area.rows(); ++r)
        winlib_detail::get_cells(area.top + r, area.left,
                                 w.saved_image + static_cast<std::ptrdiff_t>(r) * area.cols() * 2,
                                 area.cols());
}

// Builds the picture in memory from the saved images and then copies it in one go, so the layers
// do not appear one after another. If the buffer cannot be had, the images are painted straight to
// the display.
void RedrawScreen() {
    ScreenState& s = screen_state;
    const auto saved_snow = s.snow_check;
    pc::Byte* const saved_buf = s.display_buffer;
    const int top = s.cur_window;

    if (valid_id(top) && window_table[top].saved_image == nullptr) SaveWindow();

    // For 25 x 80 this is 4000 bytes, within the 16-bit count that VideoCopy takes.
    const std::size_t bytes = static_cast<std::size_t>(std::max<int>(s.screen_rows, 0)) *
                              static_cast<std::size_t>(std::max<int>(s.screen_cols, 0)) * 2;
    auto buffer = winlib_detail::allocate(winlib_test::Allocation::RepaintBuffer, bytes);
    if (buffer) {
        // Window 0's image covers the whole screen; without it, start from what is shown.
        if (window_table[s.window_stack[0]].saved_image == nullptr)
            VideoCopy(saved_buf, buffer.get(), static_cast<std::uint16_t>(bytes));
        // put_cells writes to display_buffer, so this redirects every RestoreWindow below into the
        // buffer.
        s.display_buffer = buffer.get();
    }

    // Writing to ordinary memory needs no wait for the retrace. The setting returns before the
    // final copy, which does go to the screen.
    s.snow_check = 0;
    // From the bottom up, so that higher windows overwrite what they cover.
    for (int p = 0; p <= s.window_depth && p <= kMaxWindows; ++p) RestoreWindow(s.window_stack[p]);
    s.snow_check = saved_snow;

    // The top window is live again and its image would go stale; the loop above still needed it.
    winlib_detail::release_image(top);

    if (buffer) {
        s.display_buffer = saved_buf;
        VideoCopy(buffer.get(), s.display_buffer, static_cast<std::uint16_t>(bytes));
        buffer.reset();
        RestoreCursor();
    }
}

// Paints one saved image at the window's recorded place. Windows that are not open or hold no
// image are left out without an error.
void RestoreWindow(int id) {
    if (!valid_id(id)) return;
    const WindowRecord& w = window_table[id];
    if (w.saved_image == nullptr || FindWindowLevel(id) < 0) return;
    const winlib_detail::WindowImage& image = window_images[id];
    if (w.saved_image != image.cells.get()) return;  // not an image of the library
    const Area area = saved_area(w, w.win_top, w.win_bottom, w.win_left, w.win_right);
    // Paint what the image holds, never more, even if the bounds were changed meanwhile.
    const int rows = std::min(area.rows(), image.rows);
    const int cols = std::min(area.cols(), image.cols);
    // The source advances by the image's own width even when fewer columns are painted; otherwise
    // the rows would shear.
    for (int r = 0; r < rows; ++r)
        winlib_detail::put_cells(area.top + r, area.left,
                                 w.saved_image + static_cast<std::ptrdiff_t>(r) * image.cols * 2,
                                 cols);
}

// Searches the open part only, so an id parked above window_depth gives -1 although it is in the
// array.
int FindWindowLevel(int id) {
    const ScreenState& s = screen_state;
    for (int p = 0; p <= s.window_depth && p <= kMaxWindows; ++p)
        if (s.window_stack[p] == id) return p;
    return -1;
}

// x and y are the top left corner; width and height are the inner size. The border string holds
// top left, top right, bottom left, bottom right, horizontal and vertical, in that order.
void DrawBox(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
             std::string_view border, std::string_view title, pc::Byte attr) {
    ScreenState& s = screen_state;
    const pc::Byte kept = s.cur_attr;
    // WinWrite takes its colour from cur_attr, so the box borrows it and puts the old value back
    // at the end.
    s.cur_attr = attr;
    title = title.substr(0, title.find('\0'));  // a title ends at its NUL

    // A short border string draws blanks for the pieces it lacks.
    auto piece = [&](std::size_t i) { return i < border.size() ? border[i] : ' '; };
    const int inner = std::max<int>(width, 0);
    const std::string horizontal(static_cast<std::size_t>(inner), piece(4));
    const std::string vertical(1, piece(5));

    std::int16_t cx = x, cy = y;
    WinWrite(cx, cy, std::string(1, piece(0)) + horizontal + piece(1));
    // A title wider than the inner width is left out, not cut: with width 10, ten characters are
    // drawn and eleven are not.
    if (!title.empty() && title.size() <= static_cast<std::size_t>(inner)) {
        cx = static_cast<std::int16_t>(x + 1);
        cy = y;
        WinWrite(cx, cy, title);
    }
    for (int r = 1; r <= height; ++r) {
        // WinWrite moves cx and cy, so both are set again before each piece.
        cx = x;
        cy = static_cast<std::int16_t>(y + r);
        WinWrite(cx, cy, vertical);
        cx = static_cast<std::int16_t>(x + inner + 1);
        cy = static_cast<std::int16_t>(y + r);
        WinWrite(cx, cy, vertical);
    }
    cx = x;
    cy = static_cast<std::int16_t>(y + height + 1);
    // A corner on the last cell of the screen does not scroll it, since WinWrite stops one past
    // the edge on the last row.
    WinWrite(cx, cy, std::string(1, piece(2)) + horizontal + piece(3));

    s.cur_attr = kept;
}

void RemoveWindow(int id) {
    ScreenState& s = screen_state;
    if (id == 0 || !valid_id(id)) return;
    if (id == s.cur_window) {
        CloseWindow();
        return;
    }
    const int level = FindWindowLevel(id);
    if (level < 0) return;
    // The current window is live and its cells exist only on the screen, so they are captured
    // before the repaint.
    SaveWindow();
    // Moving the id to the top and then lowering the depth parks it as the next free one: removing
    // 2 from 0 1 2 3 gives 0 1 3 2 with depth 2.
    move_to_top(level, id);
    winlib_detail::release_image(id);
    s.window_depth = static_cast<std::uint16_t>(s.window_depth - 1);
    RedrawScreen();
}

// No full repaint is needed: raising uncovers nothing, so painting the window's own image over the
// rest is enough.
void RaiseWindow(int id) {
    ScreenState& s = screen_state;
    if (id == 0 || !valid_id(id) || id == s.cur_window) return;
    const int level = FindWindowLevel(id);
    if (level < 0) return;
    // The present top is about to be covered, and cur_window still names it here.
    SaveWindow();
    move_to_top(level, id);
    // Must come before the release below, which frees the cells being painted.
    RestoreWindow(id);
    s.cur_window = static_cast<std::uint16_t>(id);
    winlib_detail::release_image(id);
    LoadWindowBounds();
    RestoreCursor();
}

int OpenCenteredWindow(std::int16_t width, std::int16_t height, std::string_view border,
                       std::string_view title, pc::Byte border_attr, pc::Byte text_attr) {
    // Integer halves: a width of 20 on 80 columns gives 40 - 10 = 30, and a height of 5 on 25 rows
    // gives 12 - 2 = 10. OpenWindow corrects a position that does not fit.
    const auto x = static_cast<std::int16_t>(screen_state.screen_cols / 2 - width / 2);
    const auto y = static_cast<std::int16_t>(screen_state.screen_rows / 2 - height / 2);
    return OpenWindow(x, y, width, height, border, title, border_attr, text_attr);
}
