// What a terminal shows of a screen larger than itself, and of one that fits.
#include "platform/term/term.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::Byte;
using term::CursorShape;
using term::Picture;

// A screen whose rows read "R00 ...", "R01 ..." across their whole width, in attribute 1Eh.
Picture labelled_screen(int rows, int cols) {
    Picture p;
    p.rows = rows;
    p.cols = cols;
    p.cells.assign(static_cast<std::size_t>(rows) * cols, pc::Cell{'-', 0x1E});
    for (int r = 0; r < rows; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, "R%02d", r);
        for (int c = 0; c < 3; ++c)
            p.cells[static_cast<std::size_t>(r) * cols + c].ch = static_cast<Byte>(label[c]);
        // Column numbers every ten columns, so that a view moved sideways shows where it is.
        for (int c = 10; c < cols; c += 10)
            p.cells[static_cast<std::size_t>(r) * cols + c].ch =
                static_cast<Byte>('0' + c / 10 % 10);
    }
    return p;
}

Picture with_cursor(Picture p, int row, int col) {
    p.cursor = CursorShape::Underline;
    p.cursor_row = row;
    p.cursor_col = col;
    return p;
}

// The rows of a picture without their trailing blanks.
std::vector<std::string> rows_of(const Picture& p) {
    std::vector<std::string> out;
    for (int r = 0; r < p.rows; ++r) {
        std::string t = p.row_text(r);
        t.erase(t.find_last_not_of(' ') + 1);
        out.push_back(t);
    }
    return out;
}

TEST(TerminalView, AScreenThatFitsStandsAtTheTopLeft) {
    term::TerminalView view;
    const Picture shown = view.fit(with_cursor(labelled_screen(3, 12), 2, 5), 4, 14);
    EXPECT_FALSE(view.cut());
    EXPECT_EQ(shown.render({{0x1E, 's'}, {0x07, '.'}}),
              "R00-------1-  |ssssssssssss..\n"
              "R01-------1-  |ssssssssssss..\n"
              "R02-------1-  |ssssssssssss..\n"
              "              |..............");
    EXPECT_EQ(shown.cursor, CursorShape::Underline);
    EXPECT_EQ(shown.cursor_row, 2);
    EXPECT_EQ(shown.cursor_col, 5);
}

TEST(TerminalView, ATallerScreenKeepsItsLastRowAndFollowsTheCursor) {
    // Eight screen rows on a terminal of five: three rows of view, the last screen row, the
    // notice. Each step is one picture shown after the one before.
    struct Step {
        const char* what;
        int cursor_row;                // -1: hidden
        int shown_row;                 // where the cursor shows; -1 nowhere
        std::vector<int> screen_rows;  // the screen rows on the terminal's first four rows
    };
    // clang-format off
    const Step steps[] = {
        {"hidden at the start",    -1, -1, {0, 1, 2, 7}},
        {"down to row 5",           5,  2, {3, 4, 5, 7}},
        {"up to row 4: in view",    4,  1, {3, 4, 5, 7}},
        {"on the last row",         7,  3, {3, 4, 5, 7}},
        {"row 6, under the view",   6,  2, {4, 5, 6, 7}},
        {"hidden: the view stays", -1, -1, {4, 5, 6, 7}},
        {"back to the top",         0,  0, {0, 1, 2, 7}},
    };
    // clang-format on
    const Picture screen = labelled_screen(8, 40);
    term::TerminalView view;
    for (const Step& s : steps) {
        const Picture shown =
            view.fit(s.cursor_row < 0 ? screen : with_cursor(screen, s.cursor_row, 4), 5, 40);
        EXPECT_TRUE(view.cut()) << s.what;
        std::vector<std::string> want;
        for (int r : s.screen_rows) want.push_back(screen.row_text(r));
        want.push_back("Terminal too small: 8x40 needed");
        EXPECT_EQ(rows_of(shown), want) << s.what;
        EXPECT_EQ(shown.attr_map(4, {{0x70, 'N'}}), std::string(40, 'N')) << s.what;
        if (s.shown_row < 0) {
            EXPECT_EQ(shown.cursor, CursorShape::Hidden) << s.what;
        } else {
            EXPECT_EQ(shown.cursor, CursorShape::Underline) << s.what;
            EXPECT_EQ(shown.cursor_row, s.shown_row) << s.what;
            EXPECT_EQ(shown.cursor_col, 4) << s.what;
        }
    }
}

TEST(TerminalView, AWiderScreenMovesSidewaysWithTheCursor) {
    term::TerminalView view;
    // Four rows of 60 columns on a terminal of 6 x 40: every row fits above the notice. The
    // cursor in column 55 brings columns 16 to 55 into view.
    const Picture screen = labelled_screen(4, 60);
    Picture shown = view.fit(with_cursor(screen, 1, 55), 6, 40);
    std::vector<std::string> want;
    want.reserve(6);
    for (int r = 0; r < 4; ++r) want.push_back(screen.text_at(r, 16, 40));
    want.push_back("");
    want.push_back("Terminal too small: 4x60 needed");
    EXPECT_EQ(rows_of(shown), want);
    EXPECT_EQ(shown.cursor_row, 1);
    EXPECT_EQ(shown.cursor_col, 39);
    // Back at column 0 the view returns to the left edge.
    shown = view.fit(with_cursor(screen, 3, 0), 6, 40);
    EXPECT_EQ(shown.row_text(3).substr(0, 12), "R03-------1-");
    EXPECT_EQ(shown.cursor_col, 0);
}

TEST(TerminalView, TheSecondModeOnAnEightyByTwentyFiveTerminal) {
    // The 132 x 43 mode: its key line (row 43) shows above the notice, the page from the top.
    pc::Config c;
    c.extra_modes = {{0x54, 132, 43, false}};
    pc::Machine m(c, pc::make_simulated_clock());
    m.bios_set_mode(0x54);
    const auto put = [&](int row, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            m.video_memory()[(static_cast<std::size_t>(row) * 132 + i) * 2] =
                static_cast<Byte>(text[i]);
    };
    put(0, "First page line");
    put(42, "F1=Help F2=Switch Esc=Exit");
    m.bios_set_cursor_shape(0x20, 0);  // hidden, as the viewer keeps it
    term::TerminalView view;
    const Picture shown = view.fit(pc::capture(m), 25, 80);
    EXPECT_EQ(shown.row_text(0).substr(0, 15), "First page line");
    EXPECT_EQ(shown.row_text(23).substr(0, 26), "F1=Help F2=Switch Esc=Exit");
    EXPECT_EQ(shown.row_text(24), term::smaller_notice(43, 132, 80));
    EXPECT_EQ(shown.row_text(24).substr(0, 62),
              "Terminal smaller than the screen: 43 rows x 132 columns needed");
}

TEST(TerminalView, NoticeAndTinyTerminals) {
    EXPECT_EQ(
        term::smaller_notice(25, 80, 70),
        "Terminal smaller than the screen: 25 rows x 80 columns needed" + std::string(9, ' '));
    EXPECT_EQ(term::smaller_notice(25, 80, 40), "Terminal too small: 25x80 needed        ");
    EXPECT_EQ(term::smaller_notice(25, 80, 8), "Terminal");
    term::TerminalView view;
    // One row: the notice alone. Two rows: one row of view that follows the cursor.
    EXPECT_EQ(rows_of(view.fit(labelled_screen(5, 10), 1, 10)),
              (std::vector<std::string>{"Terminal t"}));
    EXPECT_EQ(rows_of(view.fit(with_cursor(labelled_screen(5, 10), 3, 1), 2, 10)),
              (std::vector<std::string>{"R03-------", "Terminal t"}));
    EXPECT_TRUE(view.fit(labelled_screen(5, 10), 0, 0).cells.empty());
}

}  // namespace
