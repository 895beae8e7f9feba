// The form overlay, the composed page and its display: the overlay's limits and boxes, the page
// laid on the overlay at the application's offsets, and the screen drawn from a scroll position.
#include <cstring>

#include "viewer/test_support.h"

namespace {

using viewer_testing::DocumentTest;
using viewer_testing::framed_overlay;

class OverlayReading : public DocumentTest {
protected:
    // Opens the page file and reads the overlay `text`; a box takes the key `x`.
    void read_overlay(std::string_view text) {
        overlay_text(text);
        page_text(viewer_testing::numbered_pages(1));
        setup_screen();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        keys("x");
        abort_flag = 0;
        OpenFrmFile();
        if (abort_flag == 0) ReadForm();
    }
};

// 1 to 80 lines of at most 160 characters, line end included, are an overlay; everything else
// gets its box, both files are closed and the view ends.
TEST_F(OverlayReading, LinesAndWidthsHaveTheirLimits) {
    const std::string wide =
        "D:\\QV\\FRM\\TEST.FOV: Form file Error: File > 160 wide --> Proc(ReadForm)";
    const std::string count =
        "D:\\QV\\FRM\\TEST.FOV: Form file Error: File < 0 or > 80. --> Proc(ReadForm)";
    struct Case {
        const char* what;
        std::string text;
        std::string box;  // "" when the overlay is taken
        int lines;        // form_line_count when taken
        int width;        // length of the first line when taken
    };
    const std::vector<Case> cases{
        {"80 lines", framed_overlay(80, 20), "", 80, 21},
        {"81 lines", framed_overlay(81, 20), count, 0, 0},
        {"an empty file", "", count, 0, 0},
        {"one line", "x\n", "", 1, 2},
        {"159 characters and the line end", framed_overlay(3, 159), "", 3, 160},
        {"160 characters and the line end", framed_overlay(3, 160), wide, 0, 0},
        {"a 300-character line after the first",
         framed_overlay(2, 40) + std::string(300, '-') + "\n", wide, 0, 0},
        {"a 300-character line among 81", framed_overlay(81, 40) + std::string(300, '-') + "\n",
         wide, 0, 0},
        {"a last line without its end", framed_overlay(2, 10) + "|  last  |", "", 3, 11},
        {"CR LF line ends", "ab\r\ncd\r\n", "", 2, 3},
        {"a NUL inside a line", std::string("ab\0cd\nxy\n", 9), "", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console = term::HeadlessConsole{};
        machine->attach(&console);
        ASSERT_NO_FATAL_FAILURE(read_overlay(c.text));
        EXPECT_EQ(form_file, nullptr);
        if (c.box.empty()) {
            EXPECT_EQ(abort_flag, 0);
            EXPECT_NE(page_file, nullptr);
            EXPECT_EQ(form_line_count, c.lines);
            EXPECT_EQ(std::strlen(form_lines[0].data()), static_cast<std::size_t>(c.width));
        } else {
            EXPECT_EQ(abort_flag, 1);
            EXPECT_EQ(page_file, nullptr);
            EXPECT_TRUE(console.was_shown(c.box));
            EXPECT_TRUE(console.was_shown(
                "Contact the System Administrator.  Press any key to exit the program"));
        }
        page_file.reset();
    }
}

// A missing overlay gets its box; the page file is closed and the view ends.
TEST_F(OverlayReading, AMissingOverlayEndsTheView) {
    page_text(viewer_testing::numbered_pages(1));
    setup_screen();
    ASSERT_NO_FATAL_FAILURE(open_pages());
    form_path = "D:\\QV\\FRM\\NOSUCH.FOV";
    keys("x");
    OpenFrmFile();
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(page_file, nullptr);
    // The line is wider than the screen: the box is narrowed and the line runs on.
    EXPECT_TRUE(console.was_shown("Form Overlay file D:\\QV\\FRM\\NOSUCH.FOV could not be opened"));
}

class Composition : public DocumentTest {
protected:
    // The page `page` laid on the overlay `overlay` at the offsets given.
    void compose(std::string_view overlay, std::string_view page, std::int16_t row,
                 std::int16_t col) {
        overlay_text(overlay);
        page_text(page);
        row_offset = row;
        col_offset = col;
        total_pages = 1;
        ASSERT_NO_FATAL_FAILURE(start_view());
    }
};

// Printable page characters replace the overlay's; blanks, control characters, 7Fh and bytes
// from 80h on let the overlay show through.
TEST_F(Composition, PrintableCharactersReplaceTheOverlay) {
    compose("abcdefghij\nABCDEFGHIJ\n",
            std::string("1 2\t3\x7f\x80\xe9"
                        "4\r\n\f\r\n"),
            0, 0);
    EXPECT_EQ(composed(0), "1b2d3fgh4j\n");
    EXPECT_EQ(composed(1), "ABCDEFGHIJ\n");
}

// The offsets place the page's first line and column on the overlay; characters whose place
// lies outside the overlay's rows or shown columns are not laid; overlay lines shorter than
// the first are padded with blanks, longer ones cut to its width.
TEST_F(Composition, OffsetsPlaceThePageAndNothingFallsOutside) {
    const std::string overlay = "..........\n.....\n...............\n..........\n";
    const std::string page = "ab\r\ncd\r\n\f\r\n";
    struct Case {
        std::int16_t row, col;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases{
        {0, 0, {"ab........\n", "cd...     \n", "..........\n", "..........\n"}},
        {1, 0, {"..........\n", "ab...     \n", "cd........\n", "..........\n"}},
        {1, 4, {"..........\n", "....ab    \n", "....cd....\n", "..........\n"}},
        {0, 8, {"........ab\n", ".....   cd\n", "..........\n", "..........\n"}},
        {0, 9, {".........a\n", ".....    c\n", "..........\n", "..........\n"}},
        {0, 10, {"..........\n", ".....     \n", "..........\n", "..........\n"}},
        {3, 0, {"..........\n", ".....     \n", "..........\n", "ab........\n"}},
        {4, 0, {"..........\n", ".....     \n", "..........\n", "..........\n"}},
        {-1, -1, {"d.........\n", ".....     \n", "..........\n", "..........\n"}},
        {200, 300, {"..........\n", ".....     \n", "..........\n", "..........\n"}},
        {-32768, -32768, {"..........\n", ".....     \n", "..........\n", "..........\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sprintf("offsets %d, %d", c.row, c.col));
        ASSERT_NO_FATAL_FAILURE(compose(overlay, page, c.row, c.col));
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(composed(static_cast<int>(r)), c.rows[r]) << r;
        EXPECT_EQ(composed(4), "");
        page_file.reset();
    }
}

class Display : public DocumentTest {
protected:
    // A 3-page document on an overlay of 30 lines, 100 columns wide, each line naming its row.
    void SetUp() override {
        DocumentTest::SetUp();
        std::string overlay;
        for (int r = 0; r < 30; ++r) {
            std::string line = Sprintf("R%d", r);
            line.resize(99, '-');
            overlay += line + "|\n";
        }
        overlay_text(overlay);
        page_text(viewer_testing::numbered_pages(3));
        total_pages = 3;
    }
};

// The page drawn from a scroll position: what lies outside the composed page is blank; the
// counter stands at column 68 of the last row.
TEST_F(Display, ScrollPositionsShowBlanksOutsideThePage) {
    ASSERT_NO_FATAL_FAILURE(start_view());
    const pc::Picture at_start = shown();
    EXPECT_EQ(at_start.row_text(0).substr(0, 12), "P1-L1-------");
    EXPECT_EQ(at_start.row_text(5).substr(0, 6), "R5----");
    EXPECT_EQ(at_start.text_at(24, 67, 13), "000001:000003");

    DisplayPage(-3, 0);
    EXPECT_EQ(shown().row_text(5).substr(0, 8), "   R5---");
    DisplayPage(25, 28);
    EXPECT_EQ(shown().row_text(0), std::string(74, '-') + "|" + std::string(5, ' '));
    EXPECT_EQ(shown().row_text(1).substr(0, 6), "------");
    EXPECT_EQ(shown().row_text(2), std::string(80, ' '));
    DisplayPage(0, 40);
    for (int r = 0; r < 24; ++r) EXPECT_EQ(shown().row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(page_step, 0);
}

// The ruler is row screen_rows / 2 in reverse video: row 12 of 25 and row 21 of 43; a wide
// display's last row is blank after the counter.
TEST_F(Display, TheRulerAndTheLastRowOnBothDisplays) {
    struct Case {
        bool wide;
        int ruler_row;  // 1-based
    };
    for (const Case& c : {Case{false, 12}, Case{true, 21}}) {
        SCOPED_TRACE(c.wide ? "132 x 43" : "80 x 25");
        if (c.wide) {
            ASSERT_NO_FATAL_FAILURE(wide_display());
            screen_state.normal_attr = 0x07;
            screen_state.reverse_attr = 0x70;
            ASSERT_NO_FATAL_FAILURE(open_pages());
            OpenFrmFile();
            ReadForm();
            IndexPages();
            ComposePage();
        } else {
            ASSERT_NO_FATAL_FAILURE(start_view());
        }
        ruler_on = 1;
        DisplayPage(0, 0);
        const pc::Picture p = shown();
        const int rows = screen_state.screen_rows;
        const int cols = screen_state.screen_cols;
        for (int r = 0; r < rows; ++r) {
            const std::string attrs = p.attr_map(r, {{0x07, '.'}, {0x70, 'R'}});
            EXPECT_EQ(attrs,
                      std::string(static_cast<std::size_t>(cols), r == c.ruler_row - 1 ? 'R' : '.'))
                << r;
        }
        EXPECT_EQ(p.text_at(rows - 1, 67, 13), "000001:000003");
        EXPECT_EQ(p.row_text(rows - 1).substr(80),
                  std::string(static_cast<std::size_t>(cols - 80), ' '));
        if (c.wide) {
            EXPECT_EQ(p.row_text(0).substr(95, 10), "----|     ");
        }
        page_file.reset();
    }
}

}  // namespace
