// Help texts: shown in a window until a key, page by page; a missing file or text gives a
// notice on the message line and the program goes on.
#include "platform/runtime/test_support.h"

namespace rt {
namespace {

class HelpTest : public testing::RuntimeTest {
protected:
    HelpTest() {
        copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.HLP", "QV/FRM/DEMO.HLP");
        SetHelpFile("\\QV\\FRM\\DEMO.HLP");
        WindowOptions o;
        o.border = true;
        OpenFormWindow(w, 2, 2, 20, 70, o);
        DisplayAt(5, 5, {Value("beneath the help")});
    }
    Window w;
};

TEST_F(HelpTest, ShowsTheTextUntilAKeyAndRepaintsBeneath) {
    keys("x");
    ShowHelpMessage(40);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(console().was_shown("Choose an item with the arrow keys and Enter,"));
    EXPECT_TRUE(console().was_shown("or type its letter."));
    EXPECT_FALSE(console().was_shown("Move to a row"));  // the next text is not part of it
    EXPECT_EQ(text_at(5, 5, 16), "beneath the help");
    EXPECT_EQ(console().keys_left(), 0u);
}

// The box, border included, stands inside the inner area of a window at row 2, column 2 (rows
// 2 to 21, columns 2 to 77 of the screen): the window's own border stays as it is.
TEST_F(HelpTest, TheBoxStandsInsideTheWindowItIsAskedFrom) {
    keys("x");
    ShowHelpMessage(40);
    std::u32string rows[25];
    for (const std::string& s : console().snapshots()) {
        if (s.find("Choose an item") == std::string::npos) continue;
        // The picture's rows as characters (UTF-8 decoded).
        int r = 0;
        for (std::size_t i = 0; i < s.size() && r < 25; ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b == '\n') {
                ++r;
            } else if (b < 0x80) {
                rows[r] += b;
            } else if ((b & 0xE0) == 0xC0) {
                rows[r] += char32_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
                i += 1;
            } else {
                rows[r] += char32_t((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
                i += 2;
            }
        }
        break;
    }
    ASSERT_GE(rows[21].size(), 78u) << "the help was not shown";
    // Screen rows and columns from 0: the help box from (1, 1) to (20, 76).
    EXPECT_EQ(rows[1][1], U'\u250C');
    EXPECT_EQ(rows[1][76], U'\u2510');
    EXPECT_EQ(rows[20][1], U'\u2514');
    EXPECT_EQ(rows[20][76], U'\u2518');
    EXPECT_EQ(rows[2].substr(3, 14), U"Choose an item");
    EXPECT_EQ(rows[19].substr(3, 31), U"Press any key to continue . . .");
    // The window beneath (70 columns) keeps its left and bottom border.
    EXPECT_EQ(rows[21][0], U'\u2514');
    EXPECT_EQ(rows[21].substr(1, 70), std::u32string(70, U'\u2500'));
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(rows[r][0], U'\u2502') << r;
}

TEST_F(HelpTest, ALongTextShowsPageByPage) {
    keys("ab");
    ShowHelpMessage(300);
    EXPECT_TRUE(console().was_shown("line 17"));
    EXPECT_TRUE(console().was_shown("line 30"));
    EXPECT_TRUE(console().was_shown("Press any key for more help"));
    EXPECT_EQ(console().keys_left(), 0u);
}

TEST_F(HelpTest, MissingTextsAndFilesGiveANotice) {
    keys("x");
    ShowHelpMessage(7);  // present but empty: an empty window
    ShowHelpMessage(12345);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(console().was_shown("There is no help text 12345 in the help file."));
    EXPECT_EQ(text_at(20, 1, 20), std::string(20, ' '));  // cleared again
    SetHelpFile("\\QV\\FRM\\NOSUCH.HLP");
    ShowHelpMessage(40);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(console().was_shown("The help file \\QV\\FRM\\NOSUCH.HLP cannot be found."));
}

}  // namespace
}  // namespace rt
