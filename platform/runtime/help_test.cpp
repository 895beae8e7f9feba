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
