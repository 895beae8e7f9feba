// Off-screen drawing: nothing shows until the end, the cursor is placed once, begins do not
// nest, and a failed allocation draws straight onto the display.
#include "winlib/test_support.h"

namespace {

using winlib_testing::WinlibTest;

TEST_F(WinlibTest, APageDrawnOffScreenShowsOnlyAtTheEnd) {
    fill_pattern();
    GotoXY(1, 1);
    const auto before = picture();
    const pc::CursorInfo cursor_before = cursor();
    VirtualScreen(1);
    // Stops the test here if there is no buffer, since drawing would then go straight to the
    // display and the comparisons below would mean nothing.
    ASSERT_NE(offscreen_save.offscreen_buffer, nullptr);
    // With tracking off, GotoXY and SetCursorShape change only the window's record; the end of the
    // drawing passes that record to the hardware.
    EXPECT_EQ(screen_state.track_cursor, 0);
    ClearWindow();
    WinPrintAt(5, 3, "the new page");
    SetCursorType(2);
    GotoXY(9, 7);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(cursor().col, cursor_before.col);
    EXPECT_EQ(cursor().row, cursor_before.row);
    EXPECT_EQ(cursor().start, cursor_before.start);

    VirtualScreen(0);
    EXPECT_EQ(text(3, 5, 16), "the new page");
    EXPECT_EQ(text(1), std::string(80, ' '));
    // The last GotoXY(9, 7) reaches the BIOS only now, counted from 0 as column 8, row 6.
    EXPECT_EQ(cursor().col, 8);
    EXPECT_EQ(cursor().row, 6);
    // The block shape was likewise only remembered when SetCursorType(2) ran.
    EXPECT_EQ(cursor().start, 0);
    EXPECT_EQ(cursor().end, 7);
    EXPECT_EQ(screen_state.track_cursor, 1);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
    // A null saved_display is what marks that no drawing is in progress, so the next begin depends
    // on this reset.
    EXPECT_EQ(offscreen_save.saved_display, nullptr);
    EXPECT_EQ(offscreen_save.offscreen_buffer, nullptr);
}

TEST_F(WinlibTest, BeginsDoNotNestAndAnEndWithoutBeginDoesNothing) {
    VirtualScreen(0);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
    EXPECT_EQ(screen_state.track_cursor, 1);
    VirtualScreen(2);  // neither begin nor end
    EXPECT_EQ(offscreen_save.saved_display, nullptr);

    VirtualScreen(1);
    pc::Byte* const buffer = offscreen_save.offscreen_buffer;
    WinPrintAt(1, 1, "first");
    // Were this begin carried out, it would save the buffer as the display and 0 as the tracking
    // state, and the end could not find the real display again.
    VirtualScreen(1);
    EXPECT_EQ(offscreen_save.offscreen_buffer, buffer);
    EXPECT_EQ(offscreen_save.saved_display, m().colour_memory());
    EXPECT_EQ(offscreen_save.saved_track, 1);
    WinPrintAt(1, 2, "second");
    EXPECT_NE(text(1, 1, 5), "first");
    // One end finishes the drawing however many begins came before it.
    VirtualScreen(0);
    EXPECT_EQ(text(1, 1, 5), "first");
    EXPECT_EQ(text(2, 1, 6), "second");
    EXPECT_EQ(screen_state.track_cursor, 1);
    VirtualScreen(0);
    EXPECT_EQ(text(2, 1, 6), "second");
}

TEST_F(WinlibTest, WindowsOpenedAndClosedOffScreenReachTheDisplayOnlyAtTheEnd) {
    fill_pattern();
    const auto before = picture();
    VirtualScreen(1);
    OpenWindow(10, 5, 20, 5, kSingleBorder, " Box ", 0x0A, 0x1E);
    WinPrintAt(1, 1, "inside");
    EXPECT_EQ(picture(), before);
    CloseWindow();
    EXPECT_EQ(picture(), before);
    OpenWindow(30, 10, 10, 2, kSingleBorder, "", 0x0A, 0x1E);
    VirtualScreen(0);
    // The border lies one cell outside the window given to OpenWindow, so the corner of a window
    // at (30, 10) is at column 29, row 9.
    EXPECT_EQ(text(9, 29, 29), "\xDA");
    EXPECT_EQ(cursor().col, 29);  // the open window's cursor at (1, 1)
    EXPECT_EQ(cursor().row, 9);
    // The window was opened off-screen but is closed on the display; the image saved then must
    // still restore the original picture.
    CloseWindow();
    EXPECT_EQ(picture(), before);
}

TEST_F(WinlibTest, OnACgaTheEndIsOneBlockCopyInOneRetrace) {
    pc::Config config;
    config.ega_bios = false;
    start(config);
    VirtualScreen(1);
    // Counted after the begin, so that whatever its own copy of the screen writes is left out.
    const auto writes = m().mode_control_writes().size();
    for (std::int16_t row = 1; row <= 25; ++row) WinPrintAt(1, row, "a row of the page");
    // VirtualScreen clears snow_check while the buffer is the target, so 25 printed rows add no
    // writes.
    EXPECT_EQ(m().mode_control_writes().size(), writes);  // nothing while drawing
    VirtualScreen(0);
    // The count rises by 2 for the whole page, not per row, because the end makes a single
    // VideoCopy after putting snow_check back.
    EXPECT_EQ(m().mode_control_writes().size(), writes + 2);
    EXPECT_EQ(screen_state.snow_check, 1);
    EXPECT_EQ(text(25, 1, 17), "a row of the page");
}

TEST_F(WinlibTest, WithoutAnOffScreenBufferTheDrawingShowsAsItHappens) {
    // Refuses the off-screen buffer alone; other allocations go through.
    winlib_test::set_allocation_hook([](winlib_test::Allocation kind, std::size_t) {
        return kind != winlib_test::Allocation::OffscreenBuffer;
    });
    GotoXY(1, 1);
    VirtualScreen(1);
    EXPECT_EQ(offscreen_save.offscreen_buffer, nullptr);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
    WinPrintAt(3, 4, "visible");
    EXPECT_EQ(text(4, 3, 9), "visible");
    // VirtualScreen turns tracking off before it asks for the buffer, so the drawing counts as
    // begun even though the allocation failed.
    EXPECT_EQ(cursor().col, 0);  // the hardware cursor is left alone until the end
    VirtualScreen(0);
    EXPECT_EQ(text(4, 3, 9), "visible");
    // Seven characters from column 3 leave the window's cursor at column 10, which the BIOS
    // reports as 9.
    EXPECT_EQ(cursor().col, 9);
    EXPECT_EQ(cursor().row, 3);
    EXPECT_EQ(screen_state.track_cursor, 1);
    EXPECT_EQ(offscreen_save.saved_display, nullptr);
}

TEST_F(WinlibTest, ASetUpDuringOffScreenDrawingDropsIt) {
    VirtualScreen(1);
    // Set-up in the middle of a drawing must leave no pointer into the released buffer and nothing
    // for a later end to restore.
    setup();
    EXPECT_EQ(offscreen_save.saved_display, nullptr);
    EXPECT_EQ(offscreen_save.offscreen_buffer, nullptr);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
    WinPrintAt(1, 1, "direct");
    EXPECT_EQ(text(1, 1, 6), "direct");
}

}  // namespace
