// Reading the installation's machine configuration file (format in platform/pc/CONFIG.md).
#include "platform/pc/pc.h"

#include "platform/ascii/ascii.h"
#include "platform/pc/pc_internal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>

namespace pc {

namespace {

namespace fs = std::filesystem;

// Gives the message the form file:line: text, such as "machine.conf:2: drive C is given twice". It
// throws and does not return, so the parsers use it as a guard and go on below it knowing that the
// condition holds.
[[noreturn]] void fail(const fs::path& file, int line, std::string_view what) {
    throw ConfigError(file.string() + ":" + std::to_string(line) + ": " + std::string(what));
}

// The text after the first `count` words of a line, without surrounding blanks.
std::string rest_after_words(std::string_view line, int count) {
    // Words are counted here by blanks alone, without regard to quotes, and the rest is returned
    // as written. For `device LASER command lp -d "office 2"` and a count of 3, the result is `lp
    // -d "office 2"` with its quotes. With fewer words than `count` the result is empty.
    std::size_t i = 0;
    for (int k = 0; k < count; ++k) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    std::string_view r = line.substr(std::min(i, line.size()));
    while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
    // The carriage return is cut as well, because the file is read in binary mode and a CR LF line
    // still carries it.
    return std::string(ascii::trimmed_right(r, " \t\r"));
}

// True only when the whole text is one number that fits T: an empty text, "12x", a leading blank
// and an overflow all fail. After a false return `out` must not be used, since "12x" has already
// stored 12 in it.
template <typename T>
bool number(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

// Takes a hexadecimal number with or without a closing h, so "54h" and "54" both give 0x54 and
// "23" gives 0x23, not 23. The value is read into a wider type first, so that 100 is seen as too
// large instead of being cut to a byte; `out` changes only on success.
bool hex_byte(std::string_view s, Byte& out) {
    if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) s.remove_suffix(1);
    unsigned v = 0;
    if (!number(s, v, 16) || v > 0xFF) return false;
    out = static_cast<Byte>(v);
    return true;
}

// The result says whether the word was understood, and the answer itself goes to `out`. An unknown
// word leaves `out` as it was.
bool yes_no(std::string_view s, bool& out) {
    std::string u = ascii::upper(s);
    if (u == "YES" || u == "ON" || u == "1") return out = true, true;
    if (u == "NO" || u == "OFF" || u == "0") return out = false, true;
    return false;
}

// Accepts "c" and "c:" alike and gives 'C'; 0 stands for anything else, so callers test the result
// as a condition.
char drive_letter(std::string_view s) {
    if (s.size() == 2 && s[1] == ':') s.remove_suffix(1);
    if (s.size() != 1) return 0;
    char c = ascii::upper(s[0]);
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

// What the reading of one configuration file has found so far, and the line at hand.
struct Reading {
    // A reference, so the path handed to load_config must outlive the reading.
    const fs::path& file;           // the configuration file
    fs::path base;                  // its directory: relative host paths start there
    Config config;                  // what the lines have set
    // Serves twice: it refuses a second line for a letter, and at the end it tells whether the
    // current drive exists.
    std::set<char> letters;         // drive letters given
    std::set<std::string> devices;  // device names given (PRN for LPT1, AUX for COM1)
    bool have_current = false;      // a current line was given
    int line_no = 0;                // the line at hand, from 1
    // A view into the line buffer of load_config, valid only until the next line is read.
    std::string_view text;          // its text as written
    std::vector<std::string> w;     // its words

    [[noreturn]] void fail(std::string_view what) const { pc::fail(file, line_no, what); }
    // The path is tidied as text only: nothing is looked up on the host, so the target need not
    // exist yet. An absolute path is passed through unchanged.
    fs::path host_path(const std::string& p) const {
        fs::path h(p);
        return h.is_absolute() ? h : (base / h).lexically_normal();
    }
};

// drive L DIR [label=LABEL] [free=BYTES] [not-ready] [removable]
void parse_drive(Reading& r) {
    const std::vector<std::string>& w = r.w;
    if (w.size() < 3) r.fail("drive needs a letter and a host directory");
    DriveConfig d;
    d.letter = drive_letter(w[1]);
    if (!d.letter) r.fail("not a drive letter: " + w[1]);
    // The letter is already folded, so `drive C` and `drive c:` count as the same drive.
    if (!r.letters.insert(d.letter).second)
        r.fail(std::string("drive ") + d.letter + " is given twice");
    // A "-" leaves host_dir empty, which the check at the end accepts only together with
    // not-ready.
    if (w[2] != "-") d.host_dir = r.host_path(w[2]);
    for (std::size_t i = 3; i < w.size(); ++i) {
        // Only the keyword is compared in capitals. The values are cut from the word as written,
        // so a label keeps its case; 6 and 5 below are the lengths of "LABEL=" and "FREE=".
        std::string u = ascii::upper(w[i]);
        if (u == "NOT-READY") {
            d.not_ready = true;
        } else if (u == "REMOVABLE") {
            d.removable = true;
        } else if (u == "PER-SESSION") {
            d.per_session = true;
        } else if (u.starts_with("LABEL=")) {
            d.label = w[i].substr(6);
            if (d.label.size() > 11) r.fail("a volume label has at most 11 characters");
        } else if (u.starts_with("FREE=")) {
            std::uint64_t bytes = 0;
            if (!number(std::string_view(w[i]).substr(5), bytes))
                r.fail("free= needs a number of bytes");
            d.free_bytes = bytes;
        } else {
            r.fail("unknown drive setting: " + w[i]);
        }
    }
    // The settings may come in any order, so contradictions are looked for only after all of them
    // have been read.
    if (d.removable && (d.not_ready || !d.label.empty()))
        r.fail(
            "a removable drive is ready while it holds a disk and takes the disk's label: "
            "not-ready and label= do not apply");
    if (d.per_session && (d.removable || d.not_ready))
        r.fail(
            "a per-session drive is a directory of each program's own: not-ready and "
            "removable do not apply");
    // With an error code, a path that cannot be examined counts as no directory instead of
    // throwing an exception without file and line. `drive F - not-ready` passes here, while `drive
    // G - removable` is refused, because a removable drive still needs its directory.
    std::error_code ec;
    if (!d.not_ready && (d.host_dir.empty() || !fs::is_directory(d.host_dir, ec)))
        r.fail("the directory of drive " + std::string(1, d.letter) +
               " does not exist: " + d.host_dir.string());
    r.config.drives.push_back(std::move(d));
}

// current L:\DIR
void parse_current(Reading& r) {
    if (r.w.size() != 2) r.fail("current needs one DOS directory such as C:\\QV");
    std::string_view v = r.w[1];
    // The first two characters must be letter and colon, and the rest is the directory: C:\qv
    // splits into 'C' and \qv. Whether the drive exists is not asked here, because its drive line
    // may still follow; finished() checks it.
    char l = v.size() >= 2 && v[1] == ':' ? drive_letter(v.substr(0, 2)) : 0;
    if (!l) r.fail("current needs a drive letter: " + r.w[1]);
    r.config.current_drive = l;
    r.config.current_dir = normalise_dir(v.substr(2));
    r.have_current = true;
}

// mode NN COLS ROWS [mono]
void parse_mode(Reading& r) {
    const std::vector<std::string>& w = r.w;
    DisplayMode m{};
    // The mode number is hexadecimal but columns and rows are decimal.
    if (w.size() < 4 || w.size() > 5 || !hex_byte(w[1], m.mode) || !number(w[2], m.cols) ||
        !number(w[3], m.rows))
        r.fail("mode needs a hexadecimal number, columns and rows");
    if (w.size() == 5) {
        if (ascii::upper(w[4]) != "MONO") r.fail("unknown mode setting: " + w[4]);
        m.mono = true;
    }
    if (!mode_fits(m)) r.fail("the mode does not fit the video memory");
    // find_mode also knows modes that no line has defined: `mode 3 80 25` is refused even as the
    // only line of a file.
    if (find_mode(r.config, m.mode)) r.fail("the mode is already known");
    r.config.extra_modes.push_back(m);
}

// device NAME file PATH | device NAME command TEXT
void parse_device(Reading& r) {
    const std::vector<std::string>& w = r.w;
    if (w.size() < 4) r.fail("device needs a name, file or command, and its target");
    DeviceConfig d;
    d.name = ascii::upper(w[1]);
    // PRN and LPT1 are one device, and so are AUX and COM1.
    std::string canon = d.name == "LPT1" ? "PRN" : d.name == "COM1" ? "AUX" : d.name;
    // Only the set holds the common name; the device keeps the name it was given. After `device
    // PRN`, a line for LPT1 therefore fails.
    if (!r.devices.insert(canon).second) r.fail("device " + d.name + " is given twice");
    std::string kind = ascii::upper(w[2]);
    if (kind == "FILE") {
        if (w.size() != 4) r.fail("device file takes one host file");
        d.kind = DeviceConfig::Kind::File;
        d.target = r.host_path(w[3]).string();
    } else if (kind == "COMMAND") {
        d.kind = DeviceConfig::Kind::Command;
        // Taken from the raw line, since the split words have lost their quotes and the blanks
        // between them.
        d.target = rest_after_words(r.text, 3);
    } else {
        r.fail("a device is a file or a command: " + w[2]);
    }
    r.config.devices.push_back(std::move(d));
}

// adapter EGA | adapter CGA
void parse_adapter(Reading& r) {
    // A wrong number of words becomes the empty text, which ends in the same failure as an unknown
    // adapter.
    std::string a = r.w.size() == 2 ? ascii::upper(r.w[1]) : "";
    if (a == "EGA")
        r.config.ega_bios = true;
    else if (a == "CGA")
        r.config.ega_bios = false;
    else
        r.fail("adapter is EGA or CGA");
}

// multitasker yes | no
void parse_multitasker(Reading& r) {
    if (r.w.size() != 2 || !yes_no(r.w[1], r.config.multitasker))
        r.fail("multitasker is yes or no");
}

// start-mode NN
void parse_start_mode(Reading& r) {
    // Only the form of the number is checked here. The mode line that defines it may come later,
    // so finished() looks it up.
    if (r.w.size() != 2 || !hex_byte(r.w[1], r.config.start_mode))
        r.fail("start-mode needs a hexadecimal mode");
}

// The settings of a configuration file, by their keyword in upper case.
struct Setting {
    std::string_view keyword;  // upper case
    void (*parse)(Reading&);   // reads the line into the configuration, or fails
};
// clang-format off
constexpr std::array<Setting, 7> kSettings{{
    {"DRIVE",       parse_drive},
    {"CURRENT",     parse_current},
    {"MODE",        parse_mode},
    {"DEVICE",      parse_device},
    {"ADAPTER",     parse_adapter},
    {"MULTITASKER", parse_multitasker},
    {"START-MODE",  parse_start_mode},
}};
// clang-format on

// The whole reading, once every line has been taken.
Config finished(Reading& r) {
    // These checks need the whole file and belong to no single line, so their messages name the
    // file without a line number. The start mode comes first: a file with only `start-mode 1C` is
    // told about the mode, not about the missing drive.
    Config& c = r.config;
    const std::string name = r.file.string();
    if (!find_mode(c, c.start_mode))
        throw ConfigError(name + ": the start mode is not a known mode");
    if (c.drives.empty())
        throw ConfigError(name +
                          ": gives no drive (a machine configuration names at least drive C)");
    // Without a current line, C is preferred and otherwise the first drive of the file. The check
    // above guarantees that there is one.
    if (!r.have_current) c.current_drive = r.letters.count('C') ? 'C' : c.drives.front().letter;
    if (!r.letters.count(c.current_drive))
        throw ConfigError(name + ": the current drive is not in the drive table");
    // `c` is a reference, so without the move the configuration would be copied. The Reading is
    // not to be used afterwards.
    return std::move(c);
}

}  // namespace

Config load_config(const fs::path& file) {
    std::error_code dir_ec;
    // Some hosts let a directory be opened as a file and then deliver no lines, which would be
    // reported misleadingly as a file without drives.
    if (fs::is_directory(file, dir_ec))
        throw ConfigError(file.string() + ": is a directory, not a machine configuration file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError(file.string() + ": cannot be opened");
    Reading r{file, file.parent_path()};
    r.config.drives.clear();
    std::string text;
    while (std::getline(in, text)) {
        // Blank and comment lines count too, so the number agrees with what an editor shows.
        ++r.line_no;
        std::optional<std::vector<Word>> words = split_words(text);
        if (!words) r.fail("a quote is not closed");
        // From here on r.w[0] exists, which the keyword lookup relies on.
        if (words->empty()) continue;
        // Set anew for each line, because getline may move the buffer when a line is longer.
        r.text = text;
        r.w.clear();
        for (Word& word : *words) r.w.push_back(std::move(word.text));
        const std::string key = ascii::upper(r.w[0]);
        const auto setting = std::find_if(kSettings.begin(), kSettings.end(),
                                          [&key](const Setting& s) { return s.keyword == key; });
        if (setting == kSettings.end()) r.fail("unknown setting: " + r.w[0]);
        setting->parse(r);
    }
    return finished(r);
}

Config config_from_environment() {
    const char* file = std::getenv("QV_MACHINE");
    // An empty variable counts as unset and leads to the default machine below.
    if (file && *file) {
        try {
            return load_config(file);
        } catch (const ConfigError& e) {
            throw ConfigError(std::string("QV_MACHINE: ") + e.what());
        }
    }
    Config c;
    DriveConfig drive_c;
    drive_c.letter = 'C';
    drive_c.host_dir = fs::current_path();
    c.drives.push_back(drive_c);
    c.current_drive = 'C';
    c.current_dir = '\\';
    return c;
}

// Gives nothing when a quote stays open, and an empty list for a blank or comment line; callers
// must tell the two apart.
std::optional<std::vector<Word>> split_words(std::string_view line) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::vector<Word> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        // A # opens a comment only where a word would begin, so `a#b` is one word. The length test
        // keeps blanks at the end of the line from adding an empty word.
        if (i >= line.size() || line[i] == '#') break;
        Word w;
        // A quote may open in the middle of a word: `label="OD 0001"` is the single word `label=OD
        // 0001`, marked as quoted. A pair of quotes with nothing between them still yields an
        // empty word.
        while (i < line.size() && !blank(line[i])) {
            if (line[i] != '"') {
                w.text += line[i++];
                continue;
            }
            w.quoted = true;
            ++i;
            while (i < line.size() && line[i] != '"') {
                // The backslash escapes the next character only inside quotes; outside it is
                // ordinary text, so C:\qv\frm needs no doubling.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w.text += line[i++];
            }
            if (i >= line.size()) return std::nullopt;
            ++i;
        }
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace pc
