// Reading the installation's machine configuration file (format in platform/pc/CONFIG.md).
#include "platform/pc/pc.h"

#include "platform/ascii/ascii.h"
#include "platform/pc/pc_internal.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>

namespace pc {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& file, int line, std::string_view what) {
    throw ConfigError(file.string() + ":" + std::to_string(line) + ": " + std::string(what));
}

// Splits a line into words: blanks separate, double quotes group (a backslash inside quotes
// takes the next character as it is), '#' outside quotes starts a comment.
std::vector<std::string> words_of(std::string_view line, const fs::path& file, int n) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size()) ++i;
                    w += line[i++];
                }
                if (i >= line.size()) fail(file, n, "a quote is not closed");
                ++i;
            } else {
                w += line[i++];
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The text after the first `count` words of a line, without surrounding blanks.
std::string rest_after_words(std::string_view line, int count) {
    std::size_t i = 0;
    for (int k = 0; k < count; ++k) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    std::string_view r = line.substr(std::min(i, line.size()));
    while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
    return std::string(ascii::trimmed_right(r, " \t\r"));
}

template <typename T>
bool number(std::string_view s, T& out, int base = 10) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

bool hex_byte(std::string_view s, Byte& out) {
    if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) s.remove_suffix(1);
    unsigned v = 0;
    if (!number(s, v, 16) || v > 0xFF) return false;
    out = static_cast<Byte>(v);
    return true;
}

bool yes_no(std::string_view s, bool& out) {
    std::string u = ascii::upper(s);
    if (u == "YES" || u == "ON" || u == "1") return out = true, true;
    if (u == "NO" || u == "OFF" || u == "0") return out = false, true;
    return false;
}

char drive_letter(std::string_view s) {
    if (s.size() == 2 && s[1] == ':') s.remove_suffix(1);
    if (s.size() != 1) return 0;
    char c = ascii::upper(s[0]);
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

}  // namespace

Config load_config(const fs::path& file) {
    std::error_code dir_ec;
    if (fs::is_directory(file, dir_ec))
        throw ConfigError(file.string() + ": is a directory, not a machine configuration file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ConfigError(file.string() + ": cannot be opened");
    fs::path base = file.parent_path();
    auto host_path = [&base](const std::string& p) {
        fs::path h(p);
        return h.is_absolute() ? h : (base / h).lexically_normal();
    };
    Config c;
    c.drives.clear();
    std::set<char> letters;
    std::set<std::string> devices;
    bool have_current = false;
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        ++n;
        std::vector<std::string> w = words_of(text, file, n);
        if (w.empty()) continue;
        std::string key = ascii::upper(w[0]);
        if (key == "DRIVE") {
            if (w.size() < 3) fail(file, n, "drive needs a letter and a host directory");
            DriveConfig d;
            d.letter = drive_letter(w[1]);
            if (!d.letter) fail(file, n, "not a drive letter: " + w[1]);
            if (!letters.insert(d.letter).second)
                fail(file, n, std::string("drive ") + d.letter + " is given twice");
            if (w[2] != "-") d.host_dir = host_path(w[2]);
            for (std::size_t i = 3; i < w.size(); ++i) {
                std::string u = ascii::upper(w[i]);
                if (u == "NOT-READY") {
                    d.not_ready = true;
                } else if (u == "REMOVABLE") {
                    d.removable = true;
                } else if (u.starts_with("LABEL=")) {
                    d.label = w[i].substr(6);
                    if (d.label.size() > 11)
                        fail(file, n, "a volume label has at most 11 characters");
                } else if (u.starts_with("FREE=")) {
                    std::uint64_t bytes = 0;
                    if (!number(std::string_view(w[i]).substr(5), bytes))
                        fail(file, n, "free= needs a number of bytes");
                    d.free_bytes = bytes;
                } else {
                    fail(file, n, "unknown drive setting: " + w[i]);
                }
            }
            if (d.removable && (d.not_ready || !d.label.empty()))
                fail(file, n,
                     "a removable drive is ready while it holds a disk and takes the disk's label: "
                     "not-ready and label= do not apply");
            std::error_code ec;
            if (!d.not_ready && (d.host_dir.empty() || !fs::is_directory(d.host_dir, ec)))
                fail(file, n,
                     "the directory of drive " + std::string(1, d.letter) +
                         " does not exist: " + d.host_dir.string());
            c.drives.push_back(std::move(d));
        } else if (key == "CURRENT") {
            if (w.size() != 2) fail(file, n, "current needs one DOS directory such as C:\\QV");
            std::string_view v = w[1];
            char l = v.size() >= 2 && v[1] == ':' ? drive_letter(v.substr(0, 2)) : 0;
            if (!l) fail(file, n, "current needs a drive letter: " + w[1]);
            c.current_drive = l;
            c.current_dir = normalise_dir(v.substr(2));
            have_current = true;
        } else if (key == "MODE") {
            DisplayMode m{};
            if (w.size() < 4 || w.size() > 5 || !hex_byte(w[1], m.mode) || !number(w[2], m.cols) ||
                !number(w[3], m.rows))
                fail(file, n, "mode needs a hexadecimal number, columns and rows");
            if (w.size() == 5) {
                if (ascii::upper(w[4]) != "MONO") fail(file, n, "unknown mode setting: " + w[4]);
                m.mono = true;
            }
            if (!mode_fits(m)) fail(file, n, "the mode does not fit the video memory");
            if (find_mode(c, m.mode)) fail(file, n, "the mode is already known");
            c.extra_modes.push_back(m);
        } else if (key == "DEVICE") {
            if (w.size() < 4) fail(file, n, "device needs a name, file or command, and its target");
            DeviceConfig d;
            d.name = ascii::upper(w[1]);
            // PRN and LPT1 are one device, and so are AUX and COM1.
            std::string canon = d.name == "LPT1" ? "PRN" : d.name == "COM1" ? "AUX" : d.name;
            if (!devices.insert(canon).second)
                fail(file, n, "device " + d.name + " is given twice");
            std::string kind = ascii::upper(w[2]);
            if (kind == "FILE") {
                if (w.size() != 4) fail(file, n, "device file takes one host file");
                d.kind = DeviceConfig::Kind::File;
                d.target = host_path(w[3]).string();
            } else if (kind == "COMMAND") {
                d.kind = DeviceConfig::Kind::Command;
                d.target = rest_after_words(text, 3);
            } else {
                fail(file, n, "a device is a file or a command: " + w[2]);
            }
            c.devices.push_back(std::move(d));
        } else if (key == "ADAPTER") {
            std::string a = w.size() == 2 ? ascii::upper(w[1]) : "";
            if (a == "EGA")
                c.ega_bios = true;
            else if (a == "CGA")
                c.ega_bios = false;
            else
                fail(file, n, "adapter is EGA or CGA");
        } else if (key == "MULTITASKER") {
            if (w.size() != 2 || !yes_no(w[1], c.multitasker))
                fail(file, n, "multitasker is yes or no");
        } else if (key == "START-MODE") {
            if (w.size() != 2 || !hex_byte(w[1], c.start_mode))
                fail(file, n, "start-mode needs a hexadecimal mode");
        } else {
            fail(file, n, "unknown setting: " + w[0]);
        }
    }
    if (!find_mode(c, c.start_mode))
        throw ConfigError(file.string() + ": the start mode is not a known mode");
    if (c.drives.empty())
        throw ConfigError(file.string() +
                          ": gives no drive (a machine configuration names at least drive C)");
    if (!have_current) c.current_drive = letters.count('C') ? 'C' : c.drives.front().letter;
    if (!letters.count(c.current_drive))
        throw ConfigError(file.string() + ": the current drive is not in the drive table");
    return c;
}

Config config_from_environment() {
    const char* file = std::getenv("QV_MACHINE");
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

}  // namespace pc
