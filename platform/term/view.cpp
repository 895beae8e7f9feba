// What a terminal shows of a screen that may not fit it: the whole screen at the top-left of a
// terminal large enough, or, on a smaller one, a part of the screen that follows the cursor, the
// screen's last row and a notice on the terminal's last row that names the size needed.
#include "platform/term/term.h"

#include <algorithm>
#include <cstdio>

namespace term {

namespace {

constexpr Cell kBlank{' ', 0x07};
constexpr Byte kNoticeAttr = 0x70;  // black on grey, as reverse video shows on the PC

// Copies a screen row from column `from` on into a terminal row, as much of it as fits.
void copy_row(const Picture& screen, int screen_row, int from, Picture& out, int out_row) {
    const int count = std::min(out.cols, screen.cols - from);
    for (int c = 0; c < count; ++c)
        out.cells[static_cast<std::size_t>(out_row) * out.cols + c] =
            screen.at(screen_row, from + c);
}

}  // namespace

std::string smaller_notice(int screen_rows, int screen_cols, int width) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Terminal smaller than the screen: %d rows x %d columns needed", screen_rows,
                  screen_cols);
    std::string notice = text;
    if (static_cast<int>(notice.size()) > width) {
        std::snprintf(text, sizeof text, "Terminal too small: %dx%d needed", screen_rows,
                      screen_cols);
        notice = text;
    }
    notice.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return notice;
}

Picture TerminalView::fit(const Picture& screen, int rows, int cols) {
    Picture out;
    out.rows = std::max(rows, 0);
    out.cols = std::max(cols, 0);
    out.cells.assign(static_cast<std::size_t>(out.rows) * out.cols, kBlank);
    cut_ = screen.rows > out.rows || screen.cols > out.cols;
    if (!cut_) {
        top_ = left_ = 0;
        for (int r = 0; r < screen.rows; ++r) copy_row(screen, r, 0, out, r);
        out.cursor = screen.cursor;
        out.cursor_row = screen.cursor_row;
        out.cursor_col = screen.cursor_col;
        return out;
    }
    if (out.rows == 0 || out.cols == 0) return out;

    // The rows above the notice: the screen's last row pinned above the notice when the screen
    // is taller than they are, the rest a view that moves over the other rows.
    const int above = out.rows - 1;
    const bool pinned = screen.rows > above && above >= 2;
    const int moving = screen.rows - (pinned ? 1 : 0);  // screen rows the view moves over
    const int view_rows = std::min(pinned ? above - 1 : above, moving);

    // The view follows a visible cursor with the least movement; a hidden one leaves it.
    const bool on_pinned = pinned && screen.cursor_row == screen.rows - 1;
    if (screen.cursor != CursorShape::Hidden) {
        if (!on_pinned && view_rows > 0) {
            if (screen.cursor_row < top_)
                top_ = screen.cursor_row;
            else if (screen.cursor_row >= top_ + view_rows)
                top_ = screen.cursor_row - view_rows + 1;
        }
        if (screen.cursor_col < left_)
            left_ = screen.cursor_col;
        else if (screen.cursor_col >= left_ + out.cols)
            left_ = screen.cursor_col - out.cols + 1;
    }
    top_ = std::clamp(top_, 0, std::max(0, moving - view_rows));
    left_ = std::clamp(left_, 0, std::max(0, screen.cols - out.cols));

    for (int r = 0; r < view_rows; ++r) copy_row(screen, top_ + r, left_, out, r);
    if (pinned) copy_row(screen, screen.rows - 1, left_, out, above - 1);

    const std::string notice = smaller_notice(screen.rows, screen.cols, out.cols);
    for (int c = 0; c < out.cols; ++c)
        out.cells[static_cast<std::size_t>(above) * out.cols + c] = {
            static_cast<Byte>(notice[static_cast<std::size_t>(c)]), kNoticeAttr};

    // The cursor shows where its cell is shown.
    const int col = screen.cursor_col - left_;
    int row = -1;
    if (on_pinned)
        row = above - 1;
    else if (screen.cursor_row >= top_ && screen.cursor_row < top_ + view_rows)
        row = screen.cursor_row - top_;
    if (screen.cursor != CursorShape::Hidden && row >= 0 && col >= 0 && col < out.cols) {
        out.cursor = screen.cursor;
        out.cursor_row = row;
        out.cursor_col = col;
    }
    return out;
}

}  // namespace term
