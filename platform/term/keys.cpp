// From terminal bytes to PC keys: the table of escape sequences, the decoder that waits the Esc
// delay, and the key scripts of the tests.
#include "platform/ascii/ascii.h"
#include "platform/term/term.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace term {

namespace {

using pc::Key;
namespace sc = pc::scan;

constexpr Key ext(Byte scan) { return Key{0, scan}; }

struct Sequence {
    std::string_view bytes;  // what the terminal sends
    Key key;                 // the PC key
};

// The escape sequences of xterm and its kin (tmux, VTE, ...), the Linux console and rxvt.
// Modified forms (ESC [ 1 ; 5 A ...) are mapped by the decoder to the plain key, except the
// Ctrl-PgUp and Ctrl-PgDn that the system reads as keys of their own.
// clang-format off
constexpr std::array kSequences{
    Sequence{"\x1bOP",    ext(sc::kF1)},   Sequence{"\x1b[11~",  ext(sc::kF1)},
    Sequence{"\x1bOQ",    ext(sc::kF2)},   Sequence{"\x1b[12~",  ext(sc::kF2)},
    Sequence{"\x1bOR",    ext(sc::kF3)},   Sequence{"\x1b[13~",  ext(sc::kF3)},
    Sequence{"\x1bOS",    ext(sc::kF4)},   Sequence{"\x1b[14~",  ext(sc::kF4)},
    Sequence{"\x1b[15~",  ext(sc::kF5)},   Sequence{"\x1b[17~",  ext(sc::kF6)},
    Sequence{"\x1b[18~",  ext(sc::kF7)},   Sequence{"\x1b[19~",  ext(sc::kF8)},
    Sequence{"\x1b[20~",  ext(sc::kF9)},   Sequence{"\x1b[21~",  ext(sc::kF10)},
    Sequence{"\x1b[[A",   ext(sc::kF1)},   Sequence{"\x1b[[B",   ext(sc::kF2)},   // Linux console
    Sequence{"\x1b[[C",   ext(sc::kF3)},   Sequence{"\x1b[[D",   ext(sc::kF4)},
    Sequence{"\x1b[[E",   ext(sc::kF5)},
    Sequence{"\x1b[A",    ext(sc::kUp)},   Sequence{"\x1bOA",    ext(sc::kUp)},
    Sequence{"\x1b[B",    ext(sc::kDown)}, Sequence{"\x1bOB",    ext(sc::kDown)},
    Sequence{"\x1b[C",    ext(sc::kRight)},Sequence{"\x1bOC",    ext(sc::kRight)},
    Sequence{"\x1b[D",    ext(sc::kLeft)}, Sequence{"\x1bOD",    ext(sc::kLeft)},
    Sequence{"\x1b[H",    ext(sc::kHome)}, Sequence{"\x1bOH",    ext(sc::kHome)},
    Sequence{"\x1b[1~",   ext(sc::kHome)}, Sequence{"\x1b[7~",   ext(sc::kHome)},
    Sequence{"\x1b[F",    ext(sc::kEnd)},  Sequence{"\x1bOF",    ext(sc::kEnd)},
    Sequence{"\x1b[4~",   ext(sc::kEnd)},  Sequence{"\x1b[8~",   ext(sc::kEnd)},
    Sequence{"\x1b[2~",   ext(sc::kIns)},  Sequence{"\x1b[3~",   ext(sc::kDel)},
    Sequence{"\x1b[5~",   ext(sc::kPgUp)}, Sequence{"\x1b[6~",   ext(sc::kPgDn)},
    Sequence{"\x1b[5;5~", ext(sc::kCtrlPgUp)}, Sequence{"\x1b[6;5~", ext(sc::kCtrlPgDn)},
    Sequence{"\x1b[5^",   ext(sc::kCtrlPgUp)}, Sequence{"\x1b[6^",   ext(sc::kCtrlPgDn)},  // rxvt
    Sequence{"\x1b[Z",    ext(sc::kShiftTab)},
    Sequence{"\x1b[E",    ext(sc::kPad5)}, Sequence{"\x1bOE",    ext(sc::kPad5)},
    Sequence{"\x1b[G",    ext(sc::kPad5)},
    Sequence{"\x1bOm",    Key{'-', sc::kGreyMinus}}, Sequence{"\x1bOk", Key{'+', sc::kGreyPlus}},
    Sequence{"\x1bOM",    Key{13, 0x1C}},
};
// clang-format on

// Scan codes of the letters and digits, for the Alt keys.
// clang-format off
constexpr std::string_view kLetterRows = "QWERTYUIOP";  // 10h to 19h
constexpr std::string_view kHomeRow    = "ASDFGHJKL";   // 1Eh to 26h
constexpr std::string_view kBottomRow  = "ZXCVBNM";     // 2Ch to 32h
constexpr std::string_view kDigitRow   = "1234567890";  // Alt: 78h to 81h
// clang-format on

bool is_csi_final(char c) { return c >= 0x40 && c <= 0x7E; }

// How many bytes a UTF-8 sequence has, from its first byte; 0 for a byte that cannot start one.
int utf8_length(Byte b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The code point of a whole UTF-8 sequence whose continuation bytes have been checked.
char32_t code_point(std::string_view sequence) {
    const auto first = static_cast<Byte>(sequence[0]);
    char32_t cp = first & (0xFF >> (sequence.size() + 1));
    for (std::size_t i = 1; i < sequence.size(); ++i)
        cp = (cp << 6) | (static_cast<Byte>(sequence[i]) & 0x3F);
    return cp;
}

// The CP437 character that a typed code point gives: one with a glyph, from 32 up, not 127.
// The glyphs of the control characters (the note symbol, the arrows, the smiling faces) are
// text when the PC shows them, but typed they would arrive as Enter, Backspace or Ctrl-C.
std::optional<Byte> text_character(char32_t cp) {
    std::optional<Byte> b = cp437_from_unicode(cp);
    if (!b || *b < 0x20 || *b == 0x7F) return std::nullopt;
    return b;
}

}  // namespace

Key plain_key(Byte b) {
    switch (b) {
        case 0x1B: return Key{27, 0x01};
        case 0x0D:
        case 0x0A: return Key{13, 0x1C};
        case 0x7F:
        case 0x08: return Key{8, 0x0E};
        case 0x09: return Key{9, 0x0F};
        default: return Key{b, 0};
    }
}

std::optional<Key> alt_key(char c) {
    const char u = ascii::upper(c);
    if (auto i = kLetterRows.find(u); i != std::string_view::npos)
        return ext(static_cast<Byte>(0x10 + i));
    if (auto i = kHomeRow.find(u); i != std::string_view::npos)
        return ext(static_cast<Byte>(0x1E + i));
    if (auto i = kBottomRow.find(u); i != std::string_view::npos)
        return ext(static_cast<Byte>(0x2C + i));
    if (auto i = kDigitRow.find(u); i != std::string_view::npos)
        return ext(static_cast<Byte>(0x78 + i));
    return std::nullopt;
}

int esc_delay_from_environment() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return kDefaultEscDelayMs;
    int ms = 0;
    const char* end = text + std::strlen(text);
    const auto [p, ec] = std::from_chars(text, end, ms);
    if (ec != std::errc() || p != end || ms < 0 || ms > 10000) return kDefaultEscDelayMs;
    return ms;
}

KeyDecoder::KeyDecoder(int esc_delay_ms) : esc_delay_ms_(esc_delay_ms) {
    for (const Sequence& s : kSequences) table_.push_back({std::string(s.bytes), s.key});
}

void KeyDecoder::add_sequence(std::string_view bytes, Key key) {
    if (bytes.empty()) return;
    for (const Entry& e : table_)
        if (e.seq == bytes) return;
    table_.push_back({std::string(bytes), key});
}

void KeyDecoder::feed(Byte b, std::int64_t now_ms) {
    if (held_.empty()) {
        if (b == 0x1B || b >= 0x80) {
            held_since_ms_ = now_ms;
            held_ += static_cast<char>(b);
            if (b >= 0x80 && utf8_length(b) == 0) held_.clear();  // a stray byte is dropped
            return;
        }
        ready_.push_back(plain_key(b));
        return;
    }
    held_ += static_cast<char>(b);
    decide(false);
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
    for (char c : bytes) feed(static_cast<Byte>(c), now_ms);
}

std::optional<Key> KeyDecoder::next(std::int64_t now_ms) {
    if (ready_.empty() && !held_.empty() && now_ms >= deadline_ms()) decide(true);
    if (ready_.empty()) return std::nullopt;
    Key k = ready_.front();
    ready_.pop_front();
    return k;
}

// Decides what the held bytes are, as far as they can be decided; with `timed_out` nothing
// more will come for them.
void KeyDecoder::decide(bool timed_out) {
    while (!held_.empty()) {
        auto first = static_cast<Byte>(held_[0]);
        if (first >= 0x80) {  // UTF-8 text
            std::size_t len = static_cast<std::size_t>(utf8_length(first));
            for (std::size_t i = 1; i < held_.size() && i < len; ++i)
                if ((static_cast<Byte>(held_[i]) & 0xC0) != 0x80) len = 0;  // broken: drop
            if (len == 0) {
                std::string rest = held_.substr(1);
                held_.clear();
                feed(rest, held_since_ms_);
                return;
            }
            if (held_.size() < len && !timed_out) return;
            if (held_.size() >= len)
                if (std::optional<Byte> b = text_character(code_point(held_.substr(0, len))))
                    ready_.push_back(Key{*b, 0});
            std::string rest = held_.size() > len ? held_.substr(len) : std::string();
            held_.clear();
            feed(rest, held_since_ms_);
            return;
        }
        // An escape sequence: a full match, a prefix of one, or something else.
        bool prefix = false;
        for (const Entry& e : table_) {
            if (e.seq == held_) {
                ready_.push_back(e.key);
                held_.clear();
                return;
            }
            if (e.seq.size() > held_.size() && e.seq.compare(0, held_.size(), held_) == 0)
                prefix = true;
        }
        if (prefix && !timed_out) return;
        if (held_.size() == 1) {
            if (!timed_out) return;
            ready_.push_back(plain_key(0x1B));  // the Esc key alone
            held_.clear();
            return;
        }
        bool csi = held_[1] == '[';
        bool ss3 = held_[1] == 'O';
        if ((csi || ss3) && held_.size() > 2) {
            char last = held_.back();
            bool linux_fkey = csi && held_.size() >= 3 && held_[2] == '[';
            bool complete = ss3 ? true : linux_fkey ? held_.size() == 4 : is_csi_final(last);
            if (!complete && !timed_out) return;
            if (complete) {
                if (std::optional<Key> k = lookup_modified(held_)) ready_.push_back(*k);
                held_.clear();  // sequences the table does not know are dropped whole
                return;
            }
        } else if ((csi || ss3) && !timed_out) {
            return;  // ESC [ or ESC O: the rest is still to come
        }
        // ESC and bytes that start no sequence: Alt with a letter or digit, or Esc and then
        // whatever followed it.
        char second = held_[1];
        std::string rest = held_.substr(2);
        held_.clear();
        if (std::optional<Key> a = alt_key(second)) {
            ready_.push_back(*a);
        } else {
            ready_.push_back(plain_key(0x1B));
            rest.insert(rest.begin(), second);
        }
        feed(rest, held_since_ms_);
        return;
    }
}

// A complete CSI sequence with modifiers ("ESC [ 1 ; 5 A", "ESC [ 3 ; 2 ~") as its plain key.
std::optional<Key> KeyDecoder::lookup_modified(const std::string& seq) const {
    std::size_t semi = seq.find(';');
    if (seq.size() < 4 || seq[1] != '[' || semi == std::string::npos) return std::nullopt;
    std::string number = seq.substr(2, semi - 2);
    char final = seq.back();
    std::vector<std::string> plain;
    if (final == '~') {
        plain.push_back("\x1b[" + number + "~");
    } else if (number == "1" || number.empty()) {
        plain.push_back(std::string("\x1b[") + final);
        plain.push_back(std::string("\x1bO") + final);
    }
    for (const std::string& p : plain)
        for (const Entry& e : table_)
            if (e.seq == p) return e.key;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Key scripts
// ---------------------------------------------------------------------------------------------

namespace {

struct Named {
    std::string_view name;
    Key key;
};

constexpr std::array kNames{
    Named{"F1", ext(sc::kF1)},
    Named{"F2", ext(sc::kF2)},
    Named{"F3", ext(sc::kF3)},
    Named{"F4", ext(sc::kF4)},
    Named{"F5", ext(sc::kF5)},
    Named{"F6", ext(sc::kF6)},
    Named{"F7", ext(sc::kF7)},
    Named{"F8", ext(sc::kF8)},
    Named{"F9", ext(sc::kF9)},
    Named{"F10", ext(sc::kF10)},
    Named{"Up", ext(sc::kUp)},
    Named{"Down", ext(sc::kDown)},
    Named{"Left", ext(sc::kLeft)},
    Named{"Right", ext(sc::kRight)},
    Named{"Home", ext(sc::kHome)},
    Named{"End", ext(sc::kEnd)},
    Named{"PgUp", ext(sc::kPgUp)},
    Named{"PgDn", ext(sc::kPgDn)},
    Named{"Ins", ext(sc::kIns)},
    Named{"Del", ext(sc::kDel)},
    Named{"C-PgUp", ext(sc::kCtrlPgUp)},
    Named{"C-PgDn", ext(sc::kCtrlPgDn)},
    Named{"S-Tab", ext(sc::kShiftTab)},
    Named{"Pad5", ext(sc::kPad5)},
    Named{"Esc", Key{27, 0x01}},
    Named{"Enter", Key{13, 0x1C}},
    Named{"Tab", Key{9, 0x0F}},
    Named{"BS", Key{8, 0x0E}},
    Named{"C-C", Key{3, 0}},
    Named{"Lt", Key{'<', 0}},
};

}  // namespace

std::vector<Key> parse_keys(std::string_view script) {
    std::vector<Key> keys;
    std::size_t i = 0;
    while (i < script.size()) {
        const auto first = static_cast<Byte>(script[i]);
        if (first >= 0x80) {  // UTF-8 text, typed as the terminal sends it
            const auto len = static_cast<std::size_t>(utf8_length(first));
            bool sound = len > 0 && i + len <= script.size();
            for (std::size_t j = 1; sound && j < len; ++j)
                sound = (static_cast<Byte>(script[i + j]) & 0xC0) == 0x80;
            const std::optional<Byte> ch =
                sound ? text_character(code_point(script.substr(i, len))) : std::nullopt;
            if (!ch)
                throw std::invalid_argument("key script: a character that code page 437 lacks");
            keys.push_back(Key{*ch, 0});
            i += len;
            continue;
        }
        if (script[i] != '<') {
            keys.push_back(plain_key(static_cast<Byte>(script[i++])));
            continue;
        }
        std::size_t close = script.find('>', i);
        if (close == std::string_view::npos)
            throw std::invalid_argument("key script: '<' without '>'");
        std::string_view name = script.substr(i + 1, close - i - 1);
        i = close + 1;
        bool found = false;
        for (const Named& n : kNames)
            if (n.name == name) {
                keys.push_back(n.key);
                found = true;
                break;
            }
        if (!found && name.size() == 5 && name.substr(0, 4) == "Alt-")
            if (std::optional<Key> a = alt_key(name[4])) {
                keys.push_back(*a);
                found = true;
            }
        if (!found)
            throw std::invalid_argument("key script: unknown key <" + std::string(name) + ">");
    }
    return keys;
}

std::string key_name(Key key) {
    for (const Named& n : kNames)
        if (n.key == key) return '<' + std::string(n.name) + '>';
    if (key.ch == 0) {
        for (char c : std::string_view("QWERTYUIOPASDFGHJKLZXCVBNM1234567890"))
            if (alt_key(c) == key) return std::string("<Alt-") + c + ">";
        char buf[16];
        std::snprintf(buf, sizeof buf, "<0 %02Xh>", key.scan);
        return buf;
    }
    if (key.ch < 0x20) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "<^%c>", key.ch + '@');
        return buf;
    }
    return cp437_to_utf8(std::string(1, static_cast<char>(key.ch)));
}

}  // namespace term
