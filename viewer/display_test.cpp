// Screen set-up and the display switch: the colours of DBCOLOR, the second display of QV_VGA,
// the switch between the two displays and the small text routines they rest on.
#include "viewer/test_support.h"

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::ViewerTest;

class Display : public ViewerTest {};

TEST_F(Display, DbcolorGivesTheBackgroundOfEveryAttribute) {
    struct Case {
        const char* value;  // nullptr: unset
        std::int16_t bg;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0},     {"blue", 1},       {"BLUE", 1},  {"Green", 2},
        {"cyan", 3},  {"RED", 4},  {"magenta", 5},    {"brown", 6}, {"white", 7},
        {"gray", 8},  {"grey", 0}, {"blue/black", 0}, {"BLUE ", 0}, {"yellow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            ::setenv("DBCOLOR", c.value, 1);
        else
            ::unsetenv("DBCOLOR");
        SetupScreen();
        EXPECT_EQ(bg_color, c.bg);
        const int high = (c.bg * 16) & 0xFF;
        EXPECT_EQ(window_attr, high + 14);
        EXPECT_EQ(frame_attr, high + 10);
        EXPECT_EQ(dialog_frame_attr, high + 11);
        EXPECT_EQ(msg_text_attr, high + 14);
        EXPECT_EQ(msg_frame_attr, high + 4);
        // Mode 3: the library's normal and reverse attributes take the background too.
        EXPECT_EQ(screen_state.normal_attr, high + 7);
        EXPECT_EQ(screen_state.reverse_attr, 0x70 + c.bg);
        EXPECT_EQ(window_table[0].text_attr, high + 7);
        // The screen is cleared in the normal attribute, the cursor hidden.
        const pc::Picture p = shown();
        EXPECT_EQ(p.at(12, 40).attr, high + 7);
        EXPECT_EQ(p.cursor, pc::CursorShape::Hidden);
    }
}

TEST_F(Display, InMonochromeModeTheLibraryKeepsItsAttributes) {
    config.start_mode = 7;
    boot();
    ::setenv("DBCOLOR", "BLUE", 1);
    SetupScreen();
    EXPECT_EQ(screen_state.normal_attr, 0x07);
    EXPECT_EQ(screen_state.reverse_attr, 0x70);
    EXPECT_EQ(msg_frame_attr, 0x14);
    EXPECT_EQ(start_mode, 7);
}

// QV_VGA names a second display by mode (hexadecimal), rows and columns; anything that does
// not have that form names none, nor does a mode the machine lacks or rows and columns other
// than its mode's. The start display is in force afterwards.
TEST_F(Display, QvVgaNamesTheSecondDisplay) {
    config.extra_modes = {{0x1C, 132, 43, false}, {0x54, 132, 43, false}};
    boot();
    struct Case {
        const char* value;
        std::int16_t mode, rows, cols;  // the second display; mode 3, 25, 80 for none
    };
    const Case cases[] = {
        {"1C,43,132", 0x1C, 43, 132},
        {"1c,43,132", 0x1C, 43, 132},
        {"3,25,80", 3, 25, 80},
        {"54,43,132,9", 0x54, 43, 132},
        {"54, 43,132", 0x54, 43, 132},
        {"23,25,132", 3, 25, 80},
        {"1C,43,200", 3, 25, 80},
        {"1C,50,132", 3, 25, 80},
        {"1C,43,80", 3, 25, 80},
        {nullptr, 3, 25, 80},
        {"", 3, 25, 80},
        {"1C,43", 3, 25, 80},
        {"1C,43132", 3, 25, 80},
        {"1C,43,132,000000000", 3, 25, 80},  // 19 characters
        {"000000001C,43,132", 3, 25, 80},    // a field of 10
        {"1G,43,132", 3, 25, 80},
        {"1C,xx,132", 3, 25, 80},
        {"1C,43,-132", 3, 25, 80},
        {"1C,400,132", 3, 25, 80},
        {"1C,200,200", 3, 25, 80},
        {",,,,,,,", 3, 25, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            ::setenv("QV_VGA", c.value, 1);
        else
            ::unsetenv("QV_VGA");
        SetupScreen();
        EXPECT_EQ(alt_mode, c.mode);
        EXPECT_EQ(alt_rows, c.rows);
        EXPECT_EQ(alt_cols, c.cols);
        EXPECT_EQ(std_mode, 3);
        EXPECT_EQ(std_rows, 25);
        EXPECT_EQ(std_cols, 80);
        EXPECT_EQ(machine->display_mode().mode, 3);
        EXPECT_EQ(screen_state.display_mode, 3);
    }
}

// F2 switches to the second display and back; the window library's screen follows, and the
// display is blank each time.
TEST_F(Display, SwitchingGoesToTheSecondDisplayAndBack) {
    config.extra_modes.push_back({0x1C, 132, 43, false});
    boot();
    ::setenv("QV_VGA", "1C,43,132", 1);
    SetupScreen();
    std_active = 1;
    WinPrintAt(1, 1, "before");
    SwitchDisplay();
    EXPECT_EQ(std_active, 0);
    EXPECT_EQ(machine->display_mode().mode, 0x1C);
    EXPECT_EQ(screen_state.screen_rows, 43);
    EXPECT_EQ(screen_state.screen_cols, 132);
    EXPECT_EQ(screen_state.win_bottom, 43);
    EXPECT_EQ(window_table[0].win_right, 132);
    pc::Picture p = shown();
    EXPECT_EQ(p.rows, 43);
    EXPECT_EQ(p.text().find("before"), std::string::npos);
    WinPrintAt(120, 43, "corner");
    EXPECT_EQ(shown().text_at(42, 119, 6), "corner");

    SwitchDisplay();
    EXPECT_EQ(std_active, 1);
    EXPECT_EQ(machine->display_mode().mode, 3);
    EXPECT_EQ(screen_state.screen_rows, 25);
    EXPECT_EQ(window_table[0].win_right, 80);
    EXPECT_EQ(shown().rows, 25);
}

// Without a second display of another mode that the machine shows as named, F2 shows its box
// and changes nothing.
TEST_F(Display, WithoutASecondDisplayF2ShowsTheBox) {
    config.extra_modes = {{0x1C, 132, 43, false}};
    boot();
    for (const char* value : {"3,25,80", "", "3,43,132", "23,25,132", "1C,43,200", "1C,50,132"}) {
        SCOPED_TRACE(value);
        ::setenv("QV_VGA", value, 1);
        SetupScreen();
        std_active = 1;
        abort_flag = 0;
        keys("x");
        SwitchDisplay();
        EXPECT_EQ(
            boxes_shown(console,
                        "132 Column Display is not Configured.  Contact System Administrator.",
                        "Press any key to continue . . . "),
            1);
        EXPECT_EQ(std_active, 1);
        EXPECT_EQ(screen_state.screen_rows, 25);
        EXPECT_EQ(abort_flag, 0);
        console = term::HeadlessConsole();
    }
}

TEST(ColorNumberTest, ComparesExactly) {
    EXPECT_EQ(ColorNumber("BLACK"), 0);
    EXPECT_EQ(ColorNumber("GRAY"), 8);
    EXPECT_EQ(ColorNumber("gray"), 0);
    EXPECT_EQ(ColorNumber(""), 0);
    EXPECT_EQ(ColorNumber("BLUEX"), 0);
}

TEST(SplitFieldsTest, FieldsEndAtTheSeparator) {
    std::string f[3];
    SplitFields("a,bb,ccc,dd", ',', 3, f);
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[1], "bb");
    EXPECT_EQ(f[2], "ccc");
    SplitFields(" x ,", ',', 3, f);
    EXPECT_EQ(f[0], " x ");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "");
}

TEST(HexTest, DigitsFromTheRightWrapAtTheirWidth) {
    struct Case {
        const char* text;
        std::int16_t value;
        std::int32_t long_value;
    };
    for (const Case& c : {Case{"1C", 0x1C, 0x1C}, Case{"1c", 0x1C, 0x1C}, Case{"FFFF", -1, 0xFFFF},
                          Case{"10000", 0, 0x10000}, Case{"", 0, 0}, Case{"G1", 1, 1},
                          Case{"7FFFFFFF", -1, 0x7FFFFFFF}}) {
        EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
        EXPECT_EQ(HexToLong(c.text), c.long_value) << c.text;
    }
}

}  // namespace
