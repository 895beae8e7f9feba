// Plain text helpers that every layer shares, from the emulated PC and the SQL client upwards:
// the end of a text cut at its last non-blank, and the capitals of the letters.
//
// Case is ASCII only, as the PC's C library has it: a to z have capitals and every other byte
// stays as it is, whatever locale the host runs in.
//
// Divisions of this header:
//   1. Trailing blanks
//   2. Capitals
#pragma once

#include <string>
#include <string_view>

namespace ascii {

// ---------------------------------------------------------------------------------------------
// 1. Trailing blanks
// ---------------------------------------------------------------------------------------------

// The text without the characters of `blanks` at its end (by default the blank alone, not tabs);
// an all-blank text gives the empty text.
constexpr std::string_view trimmed_right(std::string_view s, std::string_view blanks = " ") {
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// The same, in place: the text ends after its last character that is not in `blanks`.
inline void trim_right(std::string& s, std::string_view blanks = " ") {
    s.resize(trimmed_right(s, blanks).size());
}

// ---------------------------------------------------------------------------------------------
// 2. Capitals
// ---------------------------------------------------------------------------------------------

// The capital of a byte: a to z become A to Z, every other byte stays.
constexpr char upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<char>(static_cast<unsigned>(u - 'a') < 26u ? u - ('a' - 'A') : u);
}

// The text with a to z in capitals.
inline std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

}  // namespace ascii
