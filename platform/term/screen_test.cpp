// Pictures, glyphs and the headless console.
#include "platform/term/term.h"

#include <gtest/gtest.h>

namespace {

using pc::Byte;

// Writes each character and its attribute as a pair of bytes straight into video memory. Nothing
// is clipped here: text longer than the rest of its row runs on into the next one, so callers keep
// row, column and length within the current mode.
void put(pc::Machine& m, int row, int col, std::string_view text, Byte attr) {
    Byte* v = m.video_memory();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two bytes per cell: in an 80-column mode, row 24 column 0 starts at (24 * 80 + 0) * 2 =
        // 3840.
        std::size_t at = (static_cast<std::size_t>(row) * m.display_mode().cols + col + i) * 2;
        v[at] = static_cast<Byte>(text[i]);
        v[at + 1] = attr;
    }
}

TEST(Glyphs, Cp437AsUnicode) {
    const std::pair<Byte, char32_t> cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x0E, U'♫'}, {0x18, U'↑'}, {0x1A, U'→'},
        {'A', U'A'},  {0x7F, U'⌂'}, {0x82, U'é'}, {0xB3, U'│'}, {0xC4, U'─'},
        {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (auto [ch, cp] : cases) {
        EXPECT_EQ(term::cp437_glyph(ch), cp) << int(ch);
        // The way back is tested only from 20h up and not for FFh. Byte 0 shows as a blank, for
        // instance, and a blank maps to 20h, so it could not return to 0.
        if (ch >= 0x20 && ch != 0xFF) {
            EXPECT_EQ(term::cp437_from_unicode(cp), ch) << int(ch);
        }
    }
    EXPECT_EQ(term::cp437_to_utf8("\xC9\xCD\xBB \x0E"), "╔═╗ ♫");
    EXPECT_EQ(term::cp437_from_unicode(U'€'), std::nullopt);
}

TEST(Headless, ReadsTheScreenBackAndKeepsSnapshots) {
    pc::Config c;
    c.extra_modes = {{0x54, 132, 43, false}};
    pc::Machine m(c, pc::make_simulated_clock());
    // The script holds two keys but takes three DOS reads: 'x' in one, then F1 as a 0 followed by
    // its scan code.
    term::HeadlessConsole con("x<F1>");
    m.attach(&con);
    put(m, 0, 0, "\xDA\xC4\xBF Hello", 0x1F);
    m.bios_set_cursor_pos(0, 0, 4);
    EXPECT_EQ(m.dos_read_key(), 'x');  // presents first
    // Fifteen bytes of UTF-8, not fifteen columns: three line glyphs of three bytes each, then six
    // ASCII characters.
    EXPECT_EQ(con.row(0).substr(0, 15), "┌─┐ Hello");
    EXPECT_EQ(con.row_cp437(0).substr(0, 3), "\xDA\xC4\xBF");
    EXPECT_EQ(con.text_at(0, 4, 5), "Hello");
    EXPECT_EQ(con.attr_row(0).substr(0, 6), "1F1F1F");
    // The text fills columns 0 to 8, so column 9 still has the attribute it had before.
    EXPECT_EQ(con.attr(0, 9), 0x07);
    EXPECT_EQ(con.picture().cursor, term::CursorShape::Underline);
    EXPECT_EQ(con.picture().cursor_col, 4);

    // A notice shown while the program sleeps is seen afterwards in the snapshots.
    put(m, 24, 0, "Saved.", 0x70);
    // The notice is blanked before the next key read, so only a present made during the sleep can
    // put it in a snapshot.
    m.sleep_seconds(2);
    put(m, 24, 0, "      ", 0x07);
    EXPECT_EQ(m.dos_read_key(), 0);
    EXPECT_TRUE(con.was_shown("Saved."));
    EXPECT_EQ(con.row(24).substr(0, 6), "      ");
    EXPECT_EQ(m.dos_read_key(), pc::scan::kF1);

    // Another mode: the picture takes its size; the script has run out.
    m.bios_set_mode(0x54);
    // The console's picture changes only at a present, so the new size cannot be read back before
    // this.
    m.present();
    EXPECT_EQ(con.picture().rows, 43);
    EXPECT_EQ(con.row(42).size(), 132u);
    EXPECT_FALSE(m.dos_key_waiting());
    EXPECT_THROW(m.dos_read_key(), pc::KeysExhausted);
}

TEST(Headless, MonochromeAndShadowPictures) {
    pc::Config c;
    c.start_mode = 0x07;
    c.multitasker = true;
    pc::Machine m(c, pc::make_simulated_clock());
    term::HeadlessConsole con;
    m.attach(&con);
    put(m, 1, 1, "mono", 0x70);
    m.present();
    EXPECT_EQ(con.text_at(1, 1, 4), "mono");
    pc::Byte* buf = m.video_memory();
    m.bios_video_buffer(buf);
    buf[0] = 'S';
    m.present();
    EXPECT_EQ(con.ch(0, 0), 'S');
}

TEST(Headless, TheHookBeforeEachKeySeesTheScreenOfThatWait) {
    pc::Machine m(pc::Config{}, pc::make_simulated_clock());
    term::HeadlessConsole con("ab");
    m.attach(&con);
    std::vector<std::string> seen;
    con.set_before_key([&](term::HeadlessConsole& c) { seen.push_back(c.text_at(0, 0, 5)); });
    put(m, 0, 0, "first", 0x07);
    EXPECT_EQ(m.dos_read_key(), 'a');
    put(m, 0, 0, "other", 0x07);
    EXPECT_TRUE(m.dos_key_waiting());  // a poll: the hook looks
    EXPECT_EQ(m.dos_read_key(), 'b');  // the key the poll found: no second look
    // Three calls, two looks: the read of 'a' and the poll each ran the hook.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "other"}));
    // Snapshots forgotten: the next present starts them again with the screen as it is.
    EXPECT_TRUE(con.was_shown("first"));
    con.clear_snapshots();
    EXPECT_FALSE(con.was_shown("first"));
    m.present();
    EXPECT_TRUE(con.was_shown("other"));
    con.push("xyz");
    con.clear_keys();
    EXPECT_EQ(con.keys_left(), 0u);
}

TEST(Headless, SpinningOnKeyWaitingEnds) {
    pc::Machine m(pc::Config{}, pc::make_simulated_clock());
    term::HeadlessConsole con;
    m.attach(&con);
    // The loop has no exit of its own. With an empty script each poll answers false, until the
    // console's limit on idle polls in a row throws and ends it.
    EXPECT_THROW(
        {
            while (!m.dos_key_waiting()) {
            }
        },
        pc::KeysExhausted);
}

}  // namespace
