// The viewer's entry and what its steps share: the message box, the abort flag, the busy wait
// and the trimming of texts.
#include "viewer/test_support.h"

namespace {

using viewer_testing::ViewerTest;

class MessageBox : public ViewerTest {};

// The box takes its width from the longer line, centres both lines, rings and returns the key.
TEST_F(MessageBox, CentresBothLinesAndReturnsTheKey) {
    setup_screen();
    keys("x");
    const std::int16_t key = MessageWindow("A longer first line", "Second", 0x04, 0x0E);
    EXPECT_EQ(key, 'x');
    const auto& shots = console.snapshots();
    ASSERT_FALSE(shots.empty());
    EXPECT_NE(shots.back().find("A longer first line"), std::string::npos);
    // After the key the box is gone and the screen is as it was.
    EXPECT_EQ(shown().text().find("Second"), std::string::npos);
}

// An extended key answers 0; its scan code is the next key read.
TEST_F(MessageBox, AnExtendedKeyGivesZeroThenItsScanCode) {
    setup_screen();
    keys("<F3>");
    EXPECT_EQ(MessageWindow("first", "second", 0x04, 0x0E), 0);
    EXPECT_EQ(machine->dos_read_key(), pc::scan::kF3);
}

TEST(TrimRightTest, CutsTrailingBlanksOnly) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"", ""}, Case{"   ", ""}, Case{"a b  ", "a b"}, Case{"ab\t ", "ab\t"},
                          Case{" x", " x"}}) {
        std::string t = c.in;
        TrimRight(t);
        EXPECT_EQ(t, c.out) << '"' << c.in << '"';
    }
}

TEST(SetAbortTest, AnyNonZeroFlagSetsIt) {
    SetAbort(5);
    EXPECT_EQ(abort_flag, 1);
    SetAbort(0);
    EXPECT_EQ(abort_flag, 0);
}

}  // namespace
