// Video start-up, the window table and VideoCopy's snow avoidance on the emulated PC.
#include "winlib/test_support.h"

namespace {

using winlib_testing::WinlibTest;

struct StartCase {
    const char* name;
    pc::Byte start_mode;
    bool ega_bios;
    // Differs from start_mode for modes 0 and 1, which InitVideo replaces by 2 and 3.
    std::uint16_t mode;  // display_mode after InitVideo
    bool mono;           // cells go to B000:0000
    std::uint16_t snow;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class InitVideoTest : public WinlibTest, public ::testing::WithParamInterface<StartCase> {};

// The configuration is filled in before start, because InitVideo reads the mode and probes for the
// EGA BIOS only once, during set-up.
TEST_P(InitVideoTest, FillsTheScreenRecordFromTheHardware) {
    const StartCase& c = GetParam();
    pc::Config config;
    config.start_mode = c.start_mode;
    config.ega_bios = c.ega_bios;
    start(config);

    EXPECT_EQ(screen_state.display_mode, c.mode);
    // The machine is asked as well, since the record alone would not show that modes 0 and 1 were
    // really switched in the hardware.
    EXPECT_EQ(m().bios_get_mode().mode, c.mode);
    EXPECT_EQ(screen_state.display_buffer, c.mono ? m().mono_memory() : m().colour_memory());
    EXPECT_EQ(screen_state.snow_check, c.snow);
    EXPECT_EQ(screen_state.normal_attr, 0x07);
    EXPECT_EQ(screen_state.reverse_attr, 0x70);
    EXPECT_EQ(screen_state.cur_attr, 0x07);
    EXPECT_EQ(screen_state.screen_rows, 25);
    EXPECT_EQ(screen_state.screen_cols, 80);
    EXPECT_EQ(screen_state.cur_window, 0);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(screen_state.track_cursor, 1);
    EXPECT_EQ(screen_state.caps_highlight, 0);
    // This identity order comes from InitWindowTable, not InitVideo; OpenWindow takes its ids from
    // it.
    for (int i = 0; i <= kMaxWindows; ++i) EXPECT_EQ(screen_state.window_stack[i], i);
    EXPECT_EQ(screen_state.win_top, 1);
    EXPECT_EQ(screen_state.win_bottom, 25);
    EXPECT_EQ(screen_state.win_left, 1);
    EXPECT_EQ(screen_state.win_right, 80);
}

// Snow avoidance needs both conditions: no EGA BIOS and a mode other than 7. So Mode7OnCga expects
// 0 although the adapter has no EGA BIOS.
INSTANTIATE_TEST_SUITE_P(Modes, InitVideoTest,
                         ::testing::Values(
                             //        name            start  ega    mode  mono   snow
                             StartCase{"Mode0OnEga", 0x00, true, 2, false, 0},
                             StartCase{"Mode1OnCga", 0x01, false, 3, false, 1},
                             StartCase{"Mode3OnCga", 0x03, false, 3, false, 1},
                             StartCase{"Mode3OnEga", 0x03, true, 3, false, 0},
                             StartCase{"Mode7OnCga", 0x07, false, 7, true, 0},
                             StartCase{"Mode7OnEga", 0x07, true, 7, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// InitVideo sets the two attributes only for modes 2, 3 and 7, so values placed in the record
// before start survive in mode 0x54. Such a mode also falls to the colour memory, as only mode 7
// selects the other one.
TEST_F(WinlibTest, AnotherModeKeepsTheAttributesAndUsesColourMemory) {
    pc::Config config;
    config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
    config.start_mode = 0x54;
    screen_state.normal_attr = 0x1E;
    screen_state.reverse_attr = 0xE1;
    start(config);
    EXPECT_EQ(screen_state.display_mode, 0x54);
    EXPECT_EQ(screen_state.normal_attr, 0x1E);
    EXPECT_EQ(screen_state.reverse_attr, 0xE1);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
    // The set-up stores 80 columns whatever the width of the mode, here 132.
    EXPECT_EQ(screen_state.screen_cols, 80);
}

// InitVideo copies normal_attr into cur_attr, while InitWindowTable copies it into record 0. A
// change made between the two calls therefore reaches the window but not cur_attr.
TEST_F(WinlibTest, WindowZeroTakesTheBiosCursorAndTheFinalNormalAttribute) {
    // The BIOS position is page, row, column counted from 0, so row 4 and column 9 become cursor_y
    // 5 and cursor_x 10.
    m().bios_set_cursor_pos(0, 4, 9);
    m().bios_set_cursor_shape(3, 5);
    InitVideo();
    screen_state.normal_attr = 0x1F;  // as the viewer does from its background colour
    // Has to follow InitVideo, which sets display_buffer anew and would undo a redirection made
    // earlier.
    GetShadowBuffer();
    InitWindowTable();
    LoadWindowBounds();
    const WindowRecord& w = window_table[0];
    EXPECT_EQ(w.cursor_x, 10);
    EXPECT_EQ(w.cursor_y, 5);
    EXPECT_EQ(w.cursor_start, 3);
    EXPECT_EQ(w.cursor_end, 5);
    EXPECT_EQ(w.text_attr, 0x1F);
    EXPECT_EQ(w.bordered, 0);
    EXPECT_EQ(screen_state.cur_attr, 0x07);  // still the normal attribute of the start-up
    std::int16_t x = 0, y = 0;
    WhereXY(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 5);
}

TEST_F(WinlibTest, AMultitaskerShadowBufferTakesTheOutput) {
    pc::Config config;
    config.multitasker = true;
    start(config);
    // A fatal check: with a null shadow buffer the comparisons below would mean nothing.
    ASSERT_NE(m().shadow_buffer(), nullptr);
    EXPECT_EQ(screen_state.display_buffer, m().shadow_buffer());
    WinPrintAt(1, 1, "shadow");
    EXPECT_EQ(text(1, 1, 6), "shadow");  // the picture shows the shadow buffer
    // Byte 0 is the character of the top left cell; it shows that the text did not go to the real
    // video memory as well.
    EXPECT_NE(m().colour_memory()[0], 's');
}

TEST_F(WinlibTest, SnowAvoidanceWaitsForTheRetraceAndBlanksTheVideoAroundEachCopy) {
    pc::Config config;
    config.ega_bios = false;
    start(config);
    ASSERT_EQ(screen_state.snow_check, 1);
    *m().memory(pc::kBiosModeControl) = 0x29;
    // Set-up may already have used the ports, so the test compares against counts taken here, not
    // against zero.
    const auto writes_before = m().mode_control_writes().size();
    const auto reads_before = m().status_port_reads();
    // A cell is two bytes, character then attribute, so these four bytes are two cells.
    pc::Byte source[4] = {'o', 0x07, 'k', 0x07};
    VideoCopy(source, screen_state.display_buffer, 4);
    EXPECT_EQ(text(1, 1, 2), "ok");
    EXPECT_GT(m().status_port_reads(), reads_before);
    const std::vector<pc::Byte> writes(m().mode_control_writes().begin() + writes_before,
                                       m().mode_control_writes().end());
    // 0x29 & 0x37 is 0x21: bit 0x08 goes off for the copy, and the second write puts back the
    // value read from the BIOS data area.
    EXPECT_EQ(writes, (std::vector<pc::Byte>{0x29 & 0x37, 0x29}));

    // Text output obeys the same rule: one retrace wait and one blanking per row copied.
    const auto before = m().mode_control_writes().size();
    WinPrintAt(1, 2, "row");
    EXPECT_EQ(m().mode_control_writes().size() - before, 2u);
}

// Opening with a border, printing and closing cover drawing, saving and repainting, which all
// reach the screen through VideoCopy.
TEST_F(WinlibTest, WithoutSnowAvoidanceNoPortIsTouched) {
    ASSERT_EQ(screen_state.snow_check, 0);
    const auto writes_before = m().mode_control_writes().size();
    const auto reads_before = m().status_port_reads();
    const int id = OpenWindow(10, 5, 20, 5, kSingleBorder, " T ", 0x0A, 0x1E);
    WinPrintAt(1, 1, "text");
    CloseWindow();
    EXPECT_GT(id, 0);
    EXPECT_EQ(m().mode_control_writes().size(), writes_before);
    EXPECT_EQ(m().status_port_reads(), reads_before);
}

// Only InitVideo chooses the memory, so after a bare switch to mode 7 display_buffer still points
// to colour memory. The page starts at 9 to show that GetVideoMode overwrites it.
TEST_F(WinlibTest, SetVideoModeChangesOnlyTheMode) {
    SetVideoMode(7);
    EXPECT_EQ(screen_state.display_mode, 7);
    std::uint16_t mode = 0, page = 9;
    GetVideoMode(mode, page);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(screen_state.display_buffer, m().colour_memory());
}

}  // namespace
