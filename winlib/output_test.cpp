// Text output, scrolling and cursor in a small window: wrapping and scrolling at the edges,
// capitals highlighting, clearing, and the remembered and hardware cursor.
#include "winlib/test_support.h"

namespace {

// The explicit length of 1 keeps the NUL in the view; built from the literal alone it would be
// empty. OpenWindow takes a leading NUL as "no border".
constexpr std::string_view kNoBorder{"\0", 1};

// A window of 10 x 3 cells at screen column 11, row 6, holding "1111111111", "2222222222" and
// "3333333333".
class OutputTest : public winlib_testing::WinlibTest {
protected:
    // The pattern is painted before the window opens, so the cells around the window hold known
    // letters that a test can check for damage.
    void SetUp() override {
        WinlibTest::SetUp();
        fill_pattern();
        open(3);
    }
    // Rows past the third stay as ClearWindow left them inside OpenWindow, so open(8) gives blank
    // rows 4 to 8. The text attribute 0x1E becomes both the window's own attribute and cur_attr.
    void open(std::int16_t height) {
        OpenWindow(11, 6, 10, height, kNoBorder, "", 0x0A, 0x1E);
        for (int row = 1; row <= std::min<int>(height, 3); ++row) {
            // WinWrite advances its position arguments, so each row needs fresh ones.
            std::int16_t x = 1, y = static_cast<std::int16_t>(row);
            WinWrite(x, y, std::string(10, static_cast<char>('0' + row)));
        }
    }
    // Window row 1 is screen row 6 and window columns 1 to 10 are screen columns 11 to 20, hence
    // the offset of 5.
    std::string row(int r) const { return text(5 + r, 11, 20); }
};

// out_x and out_y are what WinWrite leaves in its reference arguments; rows is the whole window
// text afterwards.
struct WriteCase {
    const char* name;
    std::int16_t x, y;
    std::string_view text;
    std::int16_t out_x, out_y;
    const char* rows[3];
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WinWriteTest : public OutputTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WinWriteTest, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
    const WriteCase& c = GetParam();
    std::int16_t x = c.x, y = c.y;
    WinWrite(x, y, c.text);
    EXPECT_EQ(x, c.out_x);
    EXPECT_EQ(y, c.out_y);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row(r + 1), c.rows[r]) << "row " << r + 1;
}

// Filling row 1 from column 6 returns the wrapped position (1, 2), but on the last row x stays at
// 11, because wrapping there would scroll. PastBottom writes 22 characters from row 2: ten, ten,
// then two after one scroll, with y returned as 4, while RowBelow starts on row 4, scrolls first
// and returns 3. ColumnBeyond pulls column 15 back to 10, so x lands there and y wraps. The NUL
// case needs its explicit length of 5 to carry the characters after the NUL, which must not be
// written.
INSTANTIATE_TEST_SUITE_P(
    Table, WinWriteTest,
    ::testing::Values(
        //        name              x   y  text                        out_x out_y  rows
        WriteCase{"Inside", 2, 2, "ab", 4, 2, {"1111111111", "2ab2222222", "3333333333"}},
        WriteCase{
            "FillsRestOfRow", 6, 1, "abcde", 1, 2, {"11111abcde", "2222222222", "3333333333"}},
        WriteCase{"FillsLastRow", 6, 3, "abcde", 11, 3, {"1111111111", "2222222222", "33333abcde"}},
        WriteCase{"Wraps", 8, 1, "abcdef", 4, 2, {"1111111abc", "def2222222", "3333333333"}},
        WriteCase{"PastBottom",
                  1,
                  2,
                  "0123456789ABCDEFGHIJKL",
                  3,
                  4,
                  {"0123456789", "ABCDEFGHIJ", "KL        "}},
        WriteCase{"RowBelow", 1, 4, "xy", 3, 3, {"2222222222", "3333333333", "xy        "}},
        WriteCase{"ColumnBeyond", 15, 2, "xy", 2, 3, {"1111111111", "222222222x", "y333333333"}},
        WriteCase{"Empty", 4, 2, "", 4, 2, {"1111111111", "2222222222", "3333333333"}},
        WriteCase{
            "EndsAtItsNul", 2, 2, {"ab\0cd", 5}, 4, 2, {"1111111111", "2ab2222222", "3333333333"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five characters from column 6 end at x = 11, one past the edge. The record keeps that 11, while
// the hardware cursor is held on column 10, and WhereXY reports the hardware position. The
// following WinPrint therefore overwrites the "e".
TEST_F(OutputTest, PrintingToTheLastCellPutsTheCursorOnTheLastColumn) {
    WinPrintAt(6, 3, "abcde");
    EXPECT_EQ(cursor().col, 19);  // screen column 20, the window's column W
    // Hardware rows count from 0: window row 3 is screen row 8, which reads as 7.
    EXPECT_EQ(cursor().row, 7);
    EXPECT_EQ(window_table[screen_state.cur_window].cursor_x, 11);
    std::int16_t x = 0, y = 0;
    WhereXY(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 3);
    WinPrint("Z");  // at the cursor: the last cell
    EXPECT_EQ(row(3), "33333abcdZ");
}

// WinWrite works from its arguments, not from the cursor. GotoXY(2, 3) puts the cursor on screen
// column 12, row 8, read as 11 and 7; only the later scroll takes it up, from 7 to 6 in hardware
// and from 3 to 2 in the record.
TEST_F(OutputTest, WritingLeavesTheCursorAloneUnlessItScrolls) {
    GotoXY(2, 3);
    std::int16_t x = 1, y = 1;
    WinWrite(x, y, "abc");
    EXPECT_EQ(cursor().col, 11);
    EXPECT_EQ(cursor().row, 7);
    x = 1;
    y = 4;
    WinWrite(x, y, "abc");  // scrolls once: the cursor moves up with its text
    EXPECT_EQ(cursor().row, 6);
    EXPECT_EQ(window_table[screen_state.cur_window].cursor_y, 2);
}

// attrs holds the attributes expected under the letters "A", "b" and "C".
struct CapsCase {
    std::uint16_t caps;
    pc::Byte cur_attr;
    pc::Byte attrs[3];
};

class CapsTest : public OutputTest, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(CapsTest, CapitalsTakeTheIntensityBitOnlyUnderCapsHighlight) {
    const CapsCase& c = GetParam();
    screen_state.caps_highlight = c.caps;
    screen_state.cur_attr = c.cur_attr;
    WinPrintAt(1, 1, "AbC");
    EXPECT_EQ(row(1).substr(0, 3), "AbC");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attr(11 + i, 6), c.attrs[i]) << i;
    // screen_state is global and outlives the fixture, so the flag is put back to zero here.
    screen_state.caps_highlight = 0;
}

// With highlighting on, a capital gets 0x17 | 0x08 = 0x1F and the small letter keeps 0x17. The
// last case shows that attribute 0x00 is written as it stands, not replaced by a default.
INSTANTIATE_TEST_SUITE_P(Table, CapsTest,
                         ::testing::Values(CapsCase{1, 0x17, {0x1F, 0x17, 0x1F}},
                                           CapsCase{0, 0x17, {0x17, 0x17, 0x17}},
                                           CapsCase{0, 0x00, {0x00, 0x00, 0x00}}));

TEST_F(OutputTest, ClearEolBlanksToTheRightEdgeInTheWindowAttribute) {
    // A value different from the window's 0x1E shows which attribute ClearEol uses, and that it
    // leaves cur_attr as it found it.
    screen_state.cur_attr = 0x4F;
    ClearEol(11, 2);  // x = W + 1: nothing
    ClearEol(1, 4);   // y = H + 1: nothing
    EXPECT_EQ(row(2), "2222222222");
    EXPECT_EQ(row(3), "3333333333");
    ClearEol(4, 2);
    EXPECT_EQ(row(2), "222       ");
    ClearEol(1, 3);
    EXPECT_EQ(row(3), "          ");
    for (int c = 11; c <= 20; ++c) EXPECT_EQ(attr(c, 8), 0x1E);
    EXPECT_EQ(screen_state.cur_attr, 0x4F);
    // BlankField takes column, row, length and attribute: window columns 2 to 4 of row 1, so the
    // first blank is screen column 12.
    BlankField(2, 1, 3, 0x70);
    EXPECT_EQ(row(1), "1   111111");
    EXPECT_EQ(attr(12, 6), 0x70);
    EXPECT_EQ(screen_state.cur_attr, 0x4F);
}

struct ScrollCase {
    const char* name;
    bool up;
    std::int16_t n;
    std::int16_t cursor_y;      // remembered cursor row before (column 4)
    std::int16_t out_x, out_y;  // remembered cursor after
    const char* rows[3];
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollTest : public OutputTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, MovesTheRowsAndTheRememberedCursor) {
    const ScrollCase& c = GetParam();
    // The three-row window from SetUp goes first, so the tall one replaces it instead of lying on
    // top of it.
    CloseWindow();
    open(8);  // 8 rows, the first three as before
    GotoXY(4, c.cursor_y);
    if (c.up)
        ScrollUp(c.n);
    else
        ScrollDown(c.n);
    const WindowRecord& w = window_table[screen_state.cur_window];
    EXPECT_EQ(w.cursor_x, c.out_x);
    EXPECT_EQ(w.cursor_y, c.out_y);
    // Window row 1 is hardware row 5. A remembered row of 0 is shown on row 1, hence the max:
    // out_y 3 gives 7, while 0 and 1 both give 5.
    EXPECT_EQ(cursor().row, 5 + std::max<int>(c.out_y, 1) - 1);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(row(r + 1), c.rows[r]) << "row " << r + 1;
    // This holds for scrolling up only; scrolling down pushes the digit rows into this range, such
    // as "2222222222" into row 4 after DownTwo.
    if (c.up) {
        for (int r = 4; r <= 8; ++r) {
            EXPECT_EQ(row(r), std::string(10, ' ')) << "row " << r;
        }
    }
}

// The remembered row moves with the text: 5 - 2 = 3 going up, 5 + 2 = 7 going down. UpFive reaches
// 0 and is kept with its column; UpSix would pass below 0, so the cursor goes home to (1, 1), as
// it does when n exceeds the 8 rows. DownAbove starts on row 1 and expects the last row, 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollTest,
    ::testing::Values(
        //         name          up     n  cy  out_x out_y  rows 1 to 3
        ScrollCase{"UpNothing", true, 0, 5, 4, 5, {"1111111111", "2222222222", "3333333333"}},
        ScrollCase{"UpTwo", true, 2, 5, 4, 3, {"3333333333", "          ", "          "}},
        ScrollCase{"UpFive", true, 5, 5, 4, 0, {"          ", "          ", "          "}},
        ScrollCase{"UpSix", true, 6, 5, 1, 1, {"          ", "          ", "          "}},
        ScrollCase{"UpAll", true, 9, 5, 1, 1, {"          ", "          ", "          "}},
        ScrollCase{"DownTwo", false, 2, 5, 4, 7, {"          ", "          ", "1111111111"}},
        ScrollCase{"DownAbove", false, 2, 1, 4, 8, {"          ", "          ", "1111111111"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cursor is first moved away from the corner so that homing can be seen. The outside cell has
// index 5 * 80 + 9 = 409, and 409 % 26 = 19 gives the letter "t".
TEST_F(OutputTest, ClearWindowBlanksTheWindowAndHomesTheCursor) {
    GotoXY(5, 2);
    ClearWindow();
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(row(r), std::string(10, ' '));
    // The screen outside is untouched: the pattern cell left of the window.
    EXPECT_EQ(text(6, 10, 10), std::string(1, static_cast<char>('a' + (5 * 80 + 9) % 26)));
    EXPECT_EQ(cursor().col, 10);
    EXPECT_EQ(cursor().row, 5);
}

TEST_F(OutputTest, GotoXyRemembersAnyPositionAndShowsTheNearestCell) {
    GotoXY(0, 0);
    EXPECT_EQ(window_table[screen_state.cur_window].cursor_x, 0);
    EXPECT_EQ(window_table[screen_state.cur_window].cursor_y, 0);
    EXPECT_EQ(cursor().col, 10);
    EXPECT_EQ(cursor().row, 5);
    // Values other than the expected 1 prove that WhereXY writes both arguments.
    std::int16_t x = 9, y = 9;
    WhereXY(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    GotoXY(30, 9);
    EXPECT_EQ(cursor().col, 19);
    EXPECT_EQ(cursor().row, 7);
    // A cursor outside the current window reads as positions beyond it.
    m().bios_set_cursor_pos(0, 0, 0);
    // Screen cell (1, 1) relative to a window starting at (11, 6) is 1 - 11 + 1 = -9 and 1 - 6 + 1
    // = -4; WhereXY does not clamp.
    WhereXY(x, y);
    EXPECT_EQ(x, -9);
    EXPECT_EQ(y, -4);
}

TEST_F(OutputTest, WithoutCursorTrackingPositionsAndShapesAreOnlyRemembered) {
    GotoXY(2, 2);
    SetCursorType(1);
    // A copy taken while tracking is on serves as the reference for a hardware cursor that must
    // not move.
    const pc::CursorInfo before = cursor();
    screen_state.track_cursor = 0;
    GotoXY(5, 3);
    SetCursorShape(1, 3);
    // Setting the flag again programs nothing by itself; the hardware catches up only at
    // RestoreCursor, which moves it to window column 5, read as 14.
    screen_state.track_cursor = 1;
    EXPECT_EQ(cursor().col, before.col);
    EXPECT_EQ(cursor().row, before.row);
    EXPECT_EQ(cursor().start, before.start);
    const WindowRecord& w = window_table[screen_state.cur_window];
    EXPECT_EQ(w.cursor_x, 5);
    EXPECT_EQ(w.cursor_start, 1);
    EXPECT_EQ(w.cursor_end, 3);
    RestoreCursor();
    EXPECT_EQ(cursor().col, 14);
    EXPECT_EQ(cursor().start, 1);
    std::uint16_t start = 0, end = 0;
    GetCursorShape(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
}

TEST_F(OutputTest, ReadCellReadsTheScreenUnderTheCursor) {
    screen_state.cur_attr = 0x5C;
    WinPrintAt(3, 2, "Q");
    // Printing left the cursor behind the "Q", so it has to go back onto that cell before
    // ReadCell.
    GotoXY(3, 2);
    pc::Byte ch = 0, a = 0;
    ReadCell(ch, a);
    EXPECT_EQ(ch, 'Q');
    EXPECT_EQ(a, 0x5C);
}

struct CursorCase {
    pc::Byte mode;
    std::uint16_t type;
    std::uint16_t start, end;
};

class CursorTypeTest : public winlib_testing::WinlibTest,
                       public ::testing::WithParamInterface<CursorCase> {};

// The mode must be in the configuration before start, since the shape depends on it. No window is
// opened here, so the shape is remembered in record 0.
TEST_P(CursorTypeTest, ProgramsAndRemembersTheShapeOfTheMode) {
    const CursorCase& c = GetParam();
    pc::Config config;
    config.start_mode = c.mode;
    start(config);
    SetCursorType(c.type);
    EXPECT_EQ(cursor().start, c.start);
    EXPECT_EQ(cursor().end, c.end);
    EXPECT_EQ(window_table[0].cursor_start, c.start);
    EXPECT_EQ(window_table[0].cursor_end, c.end);
    EXPECT_EQ(m().cursor_visible(), c.type != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorTypeTest,
                         ::testing::Values(CursorCase{3, 0, 16, 0}, CursorCase{3, 1, 6, 7},
                                           CursorCase{3, 2, 0, 7}, CursorCase{7, 0, 16, 0},
                                           CursorCase{7, 1, 11, 12}, CursorCase{7, 2, 0, 14}));

}  // namespace
