// Terminal bytes to PC keys, and key scripts.
#include "platform/term/term.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using pc::Key;
namespace sc = pc::scan;

// Feeds the bytes at time 0 and collects every key decided once the Esc delay has passed.
std::vector<Key> decode(std::string_view bytes) {
    term::KeyDecoder d;
    d.feed(bytes, 0);
    std::vector<Key> out;
    while (std::optional<Key> k = d.next(1000)) out.push_back(*k);
    return out;
}

TEST(KeyDecoder, SequencesAndBytesBecomePcKeys) {
    struct Case {
        std::string_view bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"\x1bOP", {{0, sc::kF1}}},
        {"\x1b[11~", {{0, sc::kF1}}},
        {"\x1b[[A", {{0, sc::kF1}}},
        {"\x1bOS", {{0, sc::kF4}}},
        {"\x1b[15~", {{0, sc::kF5}}},
        {"\x1b[21~", {{0, sc::kF10}}},
        {"\x1b[A", {{0, sc::kUp}}},
        {"\x1bOB", {{0, sc::kDown}}},
        {"\x1b[D", {{0, sc::kLeft}}},
        {"\x1b[C", {{0, sc::kRight}}},
        {"\x1b[H", {{0, sc::kHome}}},
        {"\x1b[1~", {{0, sc::kHome}}},
        {"\x1b[F", {{0, sc::kEnd}}},
        {"\x1b[4~", {{0, sc::kEnd}}},
        {"\x1b[5~", {{0, sc::kPgUp}}},
        {"\x1b[6~", {{0, sc::kPgDn}}},
        {"\x1b[2~", {{0, sc::kIns}}},
        {"\x1b[3~", {{0, sc::kDel}}},
        {"\x1b[5;5~", {{0, 0x84}}},
        {"\x1b[6;5~", {{0, 0x76}}},
        {"\x1b[Z", {{0, 0x0F}}},
        {"\x1b[1;5A", {{0, sc::kUp}}},  // modifiers dropped
        {"\x1b[1;2P", {{0, sc::kF1}}},
        {"\x1b[3;2~", {{0, sc::kDel}}},
        {"\x1bp", {{0, 0x19}}},
        {"\x1bx", {{0, 0x2D}}},  // Alt-P, Alt-X
        {"\x1bX", {{0, 0x2D}}},
        {"\x1b"
         "1",
         {{0, 0x78}}},
        {"\x1b", {{27, 1}}},
        {"\x1b\x1b", {{27, 1}, {27, 1}}},
        {"\r", {{13, 0x1C}}},
        {"\x7f", {{8, 0x0E}}},
        {"\x08", {{8, 0x0E}}},
        {"\t", {{9, 0x0F}}},
        {"\x03", {{3, 0}}},
        {"ab", {{'a', 0}, {'b', 0}}},
        {"\x1b[99~x", {{'x', 0}}},             // an unknown sequence is dropped whole
        {"\x1b[", {{27, 1}, {'[', 0}}},        // Esc then '[' when nothing follows
        {"\xc3\xa9", {{0x82, 0}}},             // é in UTF-8 is CP437 82h
        {"\xce\xb1x", {{0xE0, 0}, {'x', 0}}},  // α is E0h, a character: x is not its scan code
        {"\xe2\x99\xaa"
         "a",
         {{'a', 0}}},                   // ♪, the glyph of 13, is no Enter
        {"\xe2\x8c\x82", {}},           // ⌂, the glyph of 127, is no Backspace
        {"\xe2\x94\x80", {{0xC4, 0}}},  // a box-drawing line
        {"\xe2\x82\xac"
         "z",
         {{'z', 0}}},  // the euro sign has no CP437 glyph
        {"\x1bOP\x1b[B"
         "q\x1b",
         {{0, sc::kF1}, {0, sc::kDown}, {'q', 0}, {27, 1}}},
    };
    for (const Case& t : cases) {
        std::string shown;
        for (char c : t.bytes) shown += c == 0x1b ? std::string("ESC") : std::string(1, c);
        EXPECT_EQ(decode(t.bytes), t.keys) << shown;
    }
}

TEST(KeyDecoder, ALoneEscWaitsTheDelayButNoLonger) {
    term::KeyDecoder d;
    d.feed(0x1b, 1000);
    EXPECT_TRUE(d.waiting());
    EXPECT_EQ(d.next(1000 + term::kDefaultEscDelayMs - 1), std::nullopt);
    EXPECT_EQ(d.next(1000 + term::kDefaultEscDelayMs), (Key{27, 1}));
    EXPECT_FALSE(d.waiting());
    // The rest of a sequence within the delay makes it a sequence, even byte by byte.
    d.feed(0x1b, 2000);
    d.feed('[', 2005);
    EXPECT_EQ(d.next(2010), std::nullopt);
    d.feed('A', 2010);
    EXPECT_EQ(d.next(2010), (Key{0, sc::kUp}));
    // Added sequences (from terminfo) are known too.
    d.add_sequence("\x1b[200z", Key{0, sc::kF9});
    d.feed("\x1b[200z", 3000);
    EXPECT_EQ(d.next(3000), (Key{0, sc::kF9}));
}

// F10 split after its Esc, as a slow connection delivers it: one key when the rest comes
// within the delay, else Esc and the rest as typed characters.
TEST(KeyDecoder, ASplitSequenceIsOneKeyWithinTheDelay) {
    struct Case {
        int delay_ms, gap_ms;
        bool whole;
    };
    for (const Case c :
         {Case{term::kDefaultEscDelayMs, 30, true}, Case{term::kDefaultEscDelayMs, 60, true},
          Case{term::kDefaultEscDelayMs, 99, true}, Case{term::kDefaultEscDelayMs, 101, false},
          Case{25, 30, false}, Case{300, 250, true}, Case{0, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.delay_ms) + " ms, gap " + std::to_string(c.gap_ms));
        term::KeyDecoder d(c.delay_ms);
        std::vector<Key> got;
        d.feed(0x1b, 1000);
        for (int t = 1000; t < 1000 + c.gap_ms; ++t)
            while (std::optional<Key> k = d.next(t)) got.push_back(*k);
        d.feed("[21~", 1000 + c.gap_ms);
        while (std::optional<Key> k = d.next(5000)) got.push_back(*k);
        if (c.whole)
            EXPECT_EQ(got, (std::vector<Key>{{0, sc::kF10}}));
        else
            EXPECT_EQ(got, (std::vector<Key>{{27, 1}, {'[', 0}, {'2', 0}, {'1', 0}, {'~', 0}}));
    }
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
    const std::pair<const char*, int> cases[] = {{nullptr, term::kDefaultEscDelayMs},
                                                 {"", term::kDefaultEscDelayMs},
                                                 {"250", 250},
                                                 {"0", 0},
                                                 {"10000", 10000},
                                                 {"10001", term::kDefaultEscDelayMs},
                                                 {"-5", term::kDefaultEscDelayMs},
                                                 {"12ms", term::kDefaultEscDelayMs},
                                                 {"fast", term::kDefaultEscDelayMs}};
    for (auto [value, want] : cases) {
        if (value)
            ::setenv("ESCDELAY", value, 1);
        else
            ::unsetenv("ESCDELAY");
        EXPECT_EQ(term::esc_delay_from_environment(), want) << (value ? value : "unset");
    }
    ::unsetenv("ESCDELAY");
}

TEST(KeyScripts, NamesAndPlainCharacters) {
    std::vector<Key> want{{'a', 0},  {'<', 0},  {0, sc::kF10}, {27, 1},       {13, 0x1C}, {0, 0x84},
                          {0, 0x76}, {0, 0x0F}, {0, 0x19},     {0, sc::kDel}, {8, 0x0E},  {3, 0}};
    EXPECT_EQ(
        term::parse_keys("a<Lt><F10><Esc><Enter><C-PgUp><C-PgDn><S-Tab><Alt-P><Del><BS><C-C>"),
        want);
    for (const Key& k : want) EXPECT_EQ(term::parse_keys(term::key_name(k)), std::vector<Key>{k});
    EXPECT_EQ(term::parse_keys("CAFÉ α"),
              (std::vector<Key>{{'C', 0}, {'A', 0}, {'F', 0}, {0x90, 0}, {' ', 0}, {0xE0, 0}}));
    EXPECT_EQ(term::key_name(Key{0x82, 0}), "é");
    EXPECT_THROW(term::parse_keys("€"), std::invalid_argument);
    EXPECT_THROW(term::parse_keys("\xc3"), std::invalid_argument);
    EXPECT_THROW(term::parse_keys("<F11>"), std::invalid_argument);
    EXPECT_THROW(term::parse_keys("<F1"), std::invalid_argument);
}

}  // namespace
