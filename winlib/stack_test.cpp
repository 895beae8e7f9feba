// The window stack: fitting, ids, saving and repainting, titles, remove and raise, allocation
// failures, and a long random run of stack operations that must give the screen back.
#include <random>

#include "winlib/test_support.h"

namespace {

using winlib_testing::WinlibTest;

// Plays window-stack calls on an emulated PC and compares the displayed cells, the cursor,
// screen_state and window_table with expected values. Two suites feed a table of cases through one
// test body; the other tests act out a scenario. Many take a picture first, open and close
// windows, then demand an equal picture, so their closes must balance their opens. The fixture
// starts a fresh machine for each test, which is why the first id is 1. The explicit length 6 here
// keeps the NULs; a view built from the literal alone would be empty.
constexpr std::string_view kNoBorder{"\0\0\0\0\0\0", 6};

// One request to OpenWindow and the inner area expected from it. The requested position and size
// also describe the inner area, so a border needs one more cell on each side.
struct FitCase {
    const char* name;
    std::int16_t x, y, width, height;
    bool bordered;
    std::int16_t left, top, right, bottom;  // the inner area that results
};
// GoogleTest finds this through the argument's namespace and prints the case name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitTest : public WinlibTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, MovesOrNarrowsTheWindowToFitTheScreen) {
    const FitCase& c = GetParam();
    const int id = OpenWindow(c.x, c.y, c.width, c.height, c.bordered ? kSingleBorder : kNoBorder,
                              "", 0x0A, 0x1E);
    // An assertion that ends the test, because the id indexes window_table next and a refusal
    // would give index -1.
    ASSERT_EQ(id, 1);
    const WindowRecord& w = window_table[id];
    EXPECT_EQ(w.win_left, c.left);
    EXPECT_EQ(w.win_top, c.top);
    EXPECT_EQ(w.win_right, c.right);
    EXPECT_EQ(w.win_bottom, c.bottom);
    EXPECT_EQ(w.bordered, c.bordered ? 1 : 0);
    // The current window's bounds are held twice, in its table record and in screen_state, so both
    // copies are checked.
    EXPECT_EQ(screen_state.win_left, c.left);
    EXPECT_EQ(screen_state.win_bottom, c.bottom);
}

// A window that passes an edge is moved first and narrowed only when it cannot fit. PlainPastRight
// asks for columns 70 to 89 and gets 61 to 80, still 20 wide. BorderWidth80 has only columns 2 to
// 79 for its inner area, so 80 becomes 78. BorderOnRow25Stays ends at row 24 with its border on
// row 25 and is not moved, while one row lower it is pushed back to the same place.
INSTANTIATE_TEST_SUITE_P(
    Table, FitTest,
    ::testing::Values(
        //      name                     x   y   w   h  border  left top right bottom
        FitCase{"PlainFits", 10, 5, 20, 5, false, 10, 5, 29, 9},
        FitCase{"PlainAtZero", 0, -3, 10, 2, false, 1, 1, 10, 2},
        FitCase{"PlainTooWide", 5, 5, 90, 30, false, 1, 1, 80, 25},
        FitCase{"PlainPastRight", 70, 3, 20, 2, false, 61, 3, 80, 4},
        FitCase{"PlainPastBottom", 1, 24, 10, 5, false, 1, 21, 10, 25},
        FitCase{"BorderAtOne", 1, 1, 10, 3, true, 2, 2, 11, 4},
        FitCase{"BorderWidth80", 10, 10, 80, 3, true, 2, 10, 79, 12},
        FitCase{"BorderOnColumn79", 59, 5, 20, 3, true, 60, 5, 79, 7},
        FitCase{"BorderOnColumn80", 60, 5, 20, 3, true, 60, 5, 79, 7},
        FitCase{"BorderOnRow25Stays", 5, 21, 10, 4, true, 5, 21, 14, 24},
        FitCase{"BorderPastBottom", 5, 22, 10, 4, true, 5, 21, 14, 24},
        FitCase{"BorderTooHigh", 5, 5, 10, 30, true, 5, 2, 14, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// The inner area is columns 10 to 15 and rows 5 to 6, so the border runs over columns 9 to 16 and
// rows 4 to 7. The pattern filled in first proves that the blanks were really written.
TEST_F(WinlibTest, AWindowIsDrawnBlankWithItsBorderAndTheCursorAtItsTopLeft) {
    fill_pattern();
    const int id = OpenWindow(10, 5, 6, 2, kSingleBorder, "", 0x0A, 0x1E);
    EXPECT_EQ(text(4, 9, 16), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text(5, 9, 16), "\xB3      \xB3");
    EXPECT_EQ(text(6, 9, 16), "\xB3      \xB3");
    EXPECT_EQ(text(7, 9, 16), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(attr(9, 4), 0x0A);
    EXPECT_EQ(attr(10, 5), 0x1E);
    EXPECT_EQ(screen_state.cur_attr, 0x1E);
    EXPECT_EQ(screen_state.cur_window, id);
    // The machine counts the cursor from 0, so column 9, row 4 is the window's top-left cell at
    // (10, 5).
    EXPECT_EQ(cursor().col, 9);
    EXPECT_EQ(cursor().row, 4);
    EXPECT_EQ(cursor().start, 6);
    EXPECT_EQ(cursor().end, 7);
}

TEST_F(WinlibTest, ClosingBringsBackEveryCellAndReleasesTheScreenImage) {
    fill_pattern();
    WinPrintAt(3, 3, "written before");
    const auto before = picture();
    OpenWindow(10, 5, 20, 5, kSingleBorder, " Box ", 0x0A, 0x1E);
    // The image belongs to the window that gets covered, here the screen with id 0, and not to the
    // new window.
    ASSERT_NE(window_table[0].saved_image, nullptr);
    EXPECT_NE(picture(), before);
    CloseWindow();
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(window_table[0].saved_image, nullptr);
    EXPECT_EQ(screen_state.cur_window, 0);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(screen_state.win_right, 80);
}

TEST_F(WinlibTest, IdsAreGivenOutInOrderAndAClosedIdIsTheNextOne) {
    fill_pattern();
    const auto before = picture();
    EXPECT_EQ(OpenWindow(5, 5, 10, 3, kSingleBorder, "", 0x0A, 0x1E), 1);
    EXPECT_EQ(OpenWindow(8, 7, 10, 3, kSingleBorder, "", 0x0B, 0x2E), 2);
    CloseWindow();
    // window_stack keeps the free ids after the open ones. Closing window 2 only lowers the depth,
    // so 2 stays in the next slot and is given out again, even to a window of another shape.
    EXPECT_EQ(OpenWindow(30, 7, 10, 3, kNoBorder, "", 0x0B, 0x2E), 2);
    CloseWindow();
    CloseWindow();
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(OpenWindow(5, 5, 10, 3, kSingleBorder, "", 0x0A, 0x1E), 1);
    CloseWindow();
    CloseWindow();  // only the screen is open: nothing happens
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(screen_state.window_depth, 0);
}

// Fills all 20 places and then compares the state before and after one more request. The refusal
// must come before any saving, drawing or change of the current window.
TEST_F(WinlibTest, TheTwentyFirstWindowIsRefusedAndChangesNothing) {
    for (int i = 1; i <= kMaxWindows; ++i)
        ASSERT_EQ(OpenWindow(static_cast<std::int16_t>(i * 2), 3, 10, 3, kSingleBorder, "", 0x0A,
                             static_cast<pc::Byte>(i)),
                  i);
    WinPrintAt(1, 1, "top");
    const auto before = picture();
    // A copy by value, so that the later comparison is with the state as it was before the refused
    // call.
    const ScreenState state = screen_state;
    EXPECT_EQ(OpenWindow(1, 1, 10, 3, kSingleBorder, "", 0x0C, 0x4F), -1);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(screen_state.window_depth, state.window_depth);
    EXPECT_EQ(screen_state.cur_window, state.cur_window);
    EXPECT_EQ(screen_state.cur_attr, state.cur_attr);
    EXPECT_EQ(screen_state.win_left, state.win_left);
}

// The title is a string_view so that a case can carry a NUL inside it.
struct TitleCase {
    const char* name;
    std::int16_t width;
    std::string_view title;
    const char* top_row;  // the border row, corners included
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleTest : public WinlibTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, TheTitleIsShownOnlyWhenItFits) {
    const TitleCase& c = GetParam();
    OpenWindow(10, 5, c.width, 2, kSingleBorder, c.title, 0x0A, 0x1E);
    // The border row is two cells longer than the inner width: width 8 reads columns 9 to 18.
    EXPECT_EQ(text(4, 9, 9 + c.width + 1), c.top_row);
}

// The title " Menu " has six characters and begins right after the corner. Width 8 leaves two line
// cells, width 6 none, and width 5 drops the title whole instead of cutting it. In EndsAtItsNul
// the view holds 12 characters, but only the six before the NUL count, so it still fits width 6.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleTest,
    ::testing::Values(TitleCase{"Fits", 8, " Menu ", "\xDA Menu \xC4\xC4\xBF"},
                      TitleCase{"Exactly", 6, " Menu ", "\xDA Menu \xBF"},
                      TitleCase{"TooLong", 5, " Menu ", "\xDA\xC4\xC4\xC4\xC4\xC4\xBF"},
                      TitleCase{"Empty", 3, "", "\xDA\xC4\xC4\xC4\xBF"},
                      TitleCase{"EndsAtItsNul", 6, {" Menu \0 long", 12}, "\xDA Menu \xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinlibTest, TheSavedAreaIsTheInnerAreaWidenedByTheBorder) {
    std::vector<std::size_t> images;
    // The hook only records sizes and returns true, so the allocations go ahead. It refers to the
    // local vector; TearDown removes the hook before it releases the machine.
    winlib_test::set_allocation_hook([&](winlib_test::Allocation kind, std::size_t bytes) {
        if (kind == winlib_test::Allocation::WindowImage) images.push_back(bytes);
        return true;
    });
    OpenWindow(10, 5, 20, 5, kNoBorder, "", 0x0A, 0x1E);     // covers the screen
    OpenWindow(12, 6, 4, 3, kSingleBorder, "", 0x0A, 0x1E);  // covers the unbordered window
    OpenWindow(40, 10, 7, 2, kNoBorder, "", 0x0A, 0x1E);     // covers the bordered one
    // Opening a window saves the one beneath it, at two bytes a cell: 4000 for the screen, 200 for
    // the 20 x 5 window, and 60 for the 4 x 3 window, which its border widens to 6 x 5.
    EXPECT_EQ(images, (std::vector<std::size_t>{80 * 25 * 2, 20 * 5 * 2, 6 * 5 * 2}));
    EXPECT_EQ(window_table[1].saved_image != nullptr, true);
    EXPECT_EQ(window_table[3].saved_image, nullptr);  // the top window is live
}

// The upper window moves and hides the cursor on purpose: the position and shape it sets must not
// replace those remembered for the window beneath.
TEST_F(WinlibTest, ClosingGivesBackTheCursorOfTheWindowBeneath) {
    OpenWindow(10, 5, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    GotoXY(4, 3);
    SetCursorShape(2, 5);
    OpenWindow(30, 10, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    GotoXY(7, 2);
    SetCursorType(0);
    CloseWindow();
    // Window column 4 is screen column 10 + 4 - 1 = 13, which is 12 when counted from 0. The row
    // works the same way: 5 + 3 - 2 = 6.
    EXPECT_EQ(cursor().col, 10 + 4 - 2);
    EXPECT_EQ(cursor().row, 5 + 3 - 2);
    EXPECT_EQ(cursor().start, 2);
    EXPECT_EQ(cursor().end, 5);
    std::int16_t x = 0, y = 0;
    WhereXY(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
}

TEST_F(WinlibTest, RaisingAWindowShowsItOnTopAndMakesItCurrent) {
    const int a = OpenWindow(10, 5, 20, 5, kNoBorder, "", 0x0A, 0x1E);
    WinPrintAt(1, 1, "window A text");
    const int b = OpenWindow(15, 5, 20, 5, kNoBorder, "", 0x0A, 0x2F);
    WinPrintAt(1, 1, "window B");
    // B starts at column 15, so only columns 10 to 14 of A's text still show.
    EXPECT_EQ(text(5, 10, 14), "windo");
    EXPECT_EQ(text(5, 15, 22), "window B");
    RaiseWindow(a);
    EXPECT_EQ(screen_state.cur_window, a);
    EXPECT_EQ(FindWindowLevel(a), 2);
    EXPECT_EQ(FindWindowLevel(b), 1);
    // The covered part of the text can only come from A's saved image. Once A is on top its image
    // is released, and B, now covered, holds one instead.
    EXPECT_EQ(text(5, 10, 22), "window A text");
    EXPECT_EQ(window_table[a].saved_image, nullptr);
    EXPECT_NE(window_table[b].saved_image, nullptr);
    EXPECT_EQ(screen_state.win_left, 10);
    // Ignored: the screen, the current window, an id not open.
    RaiseWindow(0);
    RaiseWindow(a);
    RaiseWindow(7);
    EXPECT_EQ(screen_state.cur_window, a);
}

TEST_F(WinlibTest, RemovingAWindowFromInsideTheStackRepaintsWithoutIt) {
    fill_pattern();
    const auto before = picture();
    OpenWindow(10, 5, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    const int middle = OpenWindow(15, 7, 20, 5, kSingleBorder, "", 0x0A, 0x2F);
    const int top = OpenWindow(50, 15, 10, 3, kSingleBorder, "", 0x0A, 0x3F);
    WinPrintAt(1, 1, "top");
    RemoveWindow(middle);
    EXPECT_EQ(screen_state.cur_window, top);
    EXPECT_EQ(screen_state.window_depth, 2);
    EXPECT_EQ(FindWindowLevel(middle), -1);
    // With depth 2 the slots 0 to 2 hold the open ids, so slot 3 is the first free one.
    EXPECT_EQ(screen_state.window_stack[3], middle);  // the next id given out
    EXPECT_EQ(text(15, 50, 52), "top");
    // Column 30 on row 9 lay inside the removed window, whose inner area was columns 15 to 34 and
    // rows 7 to 11.
    EXPECT_EQ(text(9, 30, 30), "\xB3");  // the first window's right border shows again
    // Neither the screen nor an id that is no longer open can be removed; the depth must stay 2.
    RemoveWindow(0);
    RemoveWindow(middle);
    EXPECT_EQ(screen_state.window_depth, 2);
    RemoveWindow(top);  // the current window: closed
    EXPECT_EQ(screen_state.cur_window, 1);
    CloseWindow();
    EXPECT_EQ(picture(), before);
}

TEST_F(WinlibTest, OpenCenteredWindowCentresOnTheScreen) {
    const int id = OpenCenteredWindow(21, 5, kSingleBorder, "", 0x0A, 0x1E);
    // Halves are rounded down: 21 / 2 is 10 and 5 / 2 is 2, so the inner area is columns 30 to 50
    // and rows 10 to 14.
    EXPECT_EQ(window_table[id].win_left, 40 - 10);
    EXPECT_EQ(window_table[id].win_top, 12 - 2);
}

TEST_F(WinlibTest, WithoutARepaintBufferTheImagesArePaintedStraightOntoTheDisplay) {
    fill_pattern();
    const auto before = picture();
    OpenWindow(10, 5, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    GotoXY(3, 2);
    // Refuses only the repaint buffer. The window images can still be allocated, so the screen has
    // an image to be painted from.
    winlib_test::set_allocation_hook([](winlib_test::Allocation kind, std::size_t) {
        return kind != winlib_test::Allocation::RepaintBuffer;
    });
    const auto cursor_before = cursor();
    CloseWindow();
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(window_table[0].saved_image, nullptr);
    EXPECT_EQ(cursor().col, cursor_before.col);  // the cursor is left where it was
    EXPECT_EQ(cursor().row, cursor_before.row);
}

// A refused image does not refuse the window: it opens with id 1 and can be written to and closed.
// What is lost is the picture beneath it.
TEST_F(WinlibTest, AWindowWithoutImageRepaintsAsNothingAndNothingBreaks) {
    fill_pattern();
    winlib_test::set_allocation_hook([](winlib_test::Allocation kind, std::size_t) {
        return kind != winlib_test::Allocation::WindowImage;
    });
    EXPECT_EQ(OpenWindow(10, 5, 20, 5, kSingleBorder, "", 0x0A, 0x1E), 1);
    EXPECT_EQ(window_table[0].saved_image, nullptr);
    WinPrintAt(1, 1, "stays");
    CloseWindow();  // nothing to paint the screen from: what is shown stays
    EXPECT_EQ(text(5, 10, 14), "stays");
    EXPECT_EQ(screen_state.window_depth, 0);
}

TEST_F(WinlibTest, ASetUpWhileWindowsAreOpenReleasesTheirImages) {
    OpenWindow(10, 5, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    OpenWindow(12, 6, 20, 5, kSingleBorder, "", 0x0A, 0x1E);
    ASSERT_NE(window_table[0].saved_image, nullptr);
    // Runs the set-up again on the same machine with two windows open, so the images of the old
    // stack must be released before the records are reset.
    setup();
    for (const WindowRecord& w : window_table) EXPECT_EQ(w.saved_image, nullptr);
    EXPECT_EQ(screen_state.window_depth, 0);
    fill_pattern();
    const auto before = picture();
    // The request is narrowed to 78 x 23 so that the border fits, and border and inner area
    // together cover the whole screen. Closing therefore has to restore all 2000 cells.
    EXPECT_EQ(OpenWindow(1, 1, 80, 25, kSingleBorder, "", 0x0A, 0x1E), 1);
    CloseWindow();
    EXPECT_EQ(picture(), before);
}

TEST_F(WinlibTest, ACoveredWindowWhoseBoundsGrewPaintsNoMoreThanItsImageHolds) {
    const int a = OpenWindow(10, 5, 4, 2, kNoBorder, "", 0x0A, 0x1E);
    WinPrintAt(1, 1, "abcd");
    OpenWindow(30, 5, 4, 2, kNoBorder, "", 0x0A, 0x1E);
    // The image was saved at 4 x 2 cells, 16 bytes, while the new bounds of columns 10 to 60 and
    // rows 5 to 20 would call for 51 x 16 cells, 1632 bytes. Painting by the new bounds alone
    // would read past the image.
    window_table[a].win_right = 60;  // a caller's change while the image is held
    window_table[a].win_bottom = 20;
    RaiseWindow(a);
    EXPECT_EQ(text(5, 10, 13), "abcd");
    EXPECT_EQ(screen_state.win_right, 60);
    OpenWindow(12, 6, 4, 2, kNoBorder, "", 0x0A, 0x1E);  // saves the grown area afresh
    CloseWindow();
    EXPECT_EQ(text(5, 10, 13), "abcd");
}

TEST_F(WinlibTest, ALargerScreenIsSavedAndRepaintedWhole) {
    pc::Config config;
    // The extra mode must be in the configuration before the machine is built, so start is called
    // again and replaces the one from SetUp.
    config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
    start(config);
    // The viewer's switch to its second display: mode, size and window 0's bounds.
    SetVideoMode(0x54);
    screen_state.screen_rows = 43;
    screen_state.screen_cols = 132;
    // Window 0 is current, so its bounds change in both places: screen_state serves the output
    // calls, and the table record is what a later close loads again.
    screen_state.win_bottom = window_table[0].win_bottom = 43;
    screen_state.win_right = window_table[0].win_right = 132;
    // Twelve characters from column 120 end at column 131, so nothing wraps and the text reaches
    // well past the usual 80 columns and 25 rows.
    for (std::int16_t row = 1; row <= 43; ++row) WinPrintAt(120, row, "right edge..");
    // Compares the raw 132 x 43 x 2 = 11352 bytes of colour memory, characters and attributes
    // alike.
    const std::vector<pc::Byte> before(m().colour_memory(), m().colour_memory() + 132 * 43 * 2);
    // Centring gives columns 2 to 131 and rows 2 to 42, so with its border the window covers the
    // larger screen exactly.
    OpenCenteredWindow(130, 41, kSingleBorder, " Wide ", 0x0A, 0x1E);
    EXPECT_EQ(window_table[1].win_right, 131);
    EXPECT_EQ(window_table[1].win_bottom, 42);
    CloseWindow();
    const std::vector<pc::Byte> after(m().colour_memory(), m().colour_memory() + 132 * 43 * 2);
    EXPECT_EQ(after, before);
}

// Opens, covers, raises, removes and closes windows of random sizes and places; after the last
// window has gone the screen must be exactly what it was before the first one came.
TEST_F(WinlibTest, ARandomRunOfStackOperationsGivesTheScreenBack) {
    // The fixed seed repeats the same run with the same build. Another standard library or
    // compiler may give another run, since the distribution's algorithm and the order in which the
    // arguments of a call are evaluated are not fixed.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // The rounds share one machine and one window table, so each also starts from what the closes
    // of the round before left behind.
    for (int round = 0; round < 20; ++round) {
        fill_pattern();
        WinPrintAt(static_cast<std::int16_t>(pick(1, 70)), static_cast<std::int16_t>(pick(1, 25)),
                   "screen text");
        const auto before = picture();
        for (int step = 0; step < 60; ++step) {
            // Read before the action, because it decides whether an open must be refused and which
            // stack slots may be picked.
            const int depth = screen_state.window_depth;
            const int action = pick(0, 9);
            // Half of the actions open a window, and an empty stack forces an open. Two in ten
            // close, one raises and two remove, so the stack tends to grow.
            if (action < 5 || depth == 0) {
                const int id = OpenWindow(
                    static_cast<std::int16_t>(pick(-5, 85)),
                    static_cast<std::int16_t>(pick(-5, 30)), static_cast<std::int16_t>(pick(1, 90)),
                    static_cast<std::int16_t>(pick(1, 30)), pick(0, 1) ? kSingleBorder : kNoBorder,
                    pick(0, 1) ? " Title " : "", static_cast<pc::Byte>(pick(1, 255)),
                    static_cast<pc::Byte>(pick(1, 255)));
                if (depth == kMaxWindows) {
                    EXPECT_EQ(id, -1);
                } else {
                    EXPECT_GT(id, 0);
                    // The text may be wider than the window and then wraps or scrolls. A cell
                    // written outside the window's area would not be restored and would show up in
                    // the final comparison.
                    WinPrintAt(static_cast<std::int16_t>(pick(1, 10)),
                               static_cast<std::int16_t>(pick(1, 5)), "window text");
                }
            } else if (action < 7) {
                CloseWindow();
            } else if (action < 8) {
                // Slot 0 is the screen and slot depth the current window; raising either must do
                // nothing, and both are picked now and then.
                RaiseWindow(screen_state.window_stack[pick(0, depth)]);
            } else {
                RemoveWindow(screen_state.window_stack[pick(0, depth)]);
            }
            // Holds after each step, whatever the action was: the top window is live and has no
            // image, and cur_window agrees with the stack. Stopping here points to the first step
            // that breaks the rule.
            ASSERT_EQ(window_table[screen_state.cur_window].saved_image, nullptr);
            ASSERT_EQ(screen_state.cur_window,
                      screen_state.window_stack[screen_state.window_depth]);
        }
        while (screen_state.window_depth > 0) CloseWindow();
        // The stack is empty again, so any difference comes from a wrong save or repaint during
        // the round; the round number tells which one.
        ASSERT_EQ(picture(), before) << "round " << round;
        for (const WindowRecord& w : window_table) ASSERT_EQ(w.saved_image, nullptr);
    }
}

}  // namespace
