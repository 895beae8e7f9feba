// Pictures read back from the machine: the cursor's shape from its scan lines, and the text and
// attribute forms that tests compare with expected screens.
#include <gtest/gtest.h>

#include "platform/pc/pc.h"

namespace {

using pc::Byte;
using pc::CursorShape;

TEST(Pictures, CursorShapesFromScanLines) {
    struct Case {
        Byte start, end;
        CursorShape shape;
    };
    const Case cases[] = {
        {6, 7, CursorShape::Underline}, {11, 12, CursorShape::Underline},
        {0, 7, CursorShape::Block},     {0, 14, CursorShape::Block},
        {16, 0, CursorShape::Hidden},   {0x20, 0x07, CursorShape::Hidden},
    };
    for (const Case& t : cases)
        EXPECT_EQ(pc::cursor_shape(t.start, t.end), t.shape) << int(t.start);
}

// A small mode makes the whole expected screen short enough to write out.
TEST(Pictures, RenderGivesTextAndAttributeMapRowByRow) {
    pc::Config config;
    config.extra_modes = {{0x50, 6, 2, false}};
    pc::Machine m(config, pc::make_simulated_clock());
    m.bios_set_mode(0x50);
    Byte* vm = m.video_memory();
    const char text[] = "ab  cdxyz   ";
    for (int i = 0; i < 12; ++i) {
        vm[2 * i] = static_cast<Byte>(text[i]);
        vm[2 * i + 1] = i < 2 ? 0x70 : i == 6 ? 0x1E : 0x07;
    }
    m.bios_set_cursor_pos(0, 1, 2);
    const pc::Picture p = pc::capture(m);
    EXPECT_EQ(p.render({{0x07, '.'}, {0x70, 'r'}}),
              "ab  cd|rr....\n"
              "xyz   |?.....");
    EXPECT_EQ(p.attr_row(1), "1E0707070707");
    EXPECT_EQ(p.text_at(1, 1, 9), "yz   ");
    EXPECT_EQ(p.row_text(2), "");
    EXPECT_EQ(p.cursor_row, 1);
    EXPECT_EQ(p.cursor_col, 2);
    EXPECT_EQ(p.cursor, CursorShape::Underline);
}

}  // namespace
