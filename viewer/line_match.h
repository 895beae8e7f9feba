// The line match of both text searches, the one in the document shown and the hit-list's: whether
// a page line holds the search text. Case is ignored as the C library's toupper ignores it: only
// a to z have capitals, every other byte is compared as it is, so a search text is always a plain
// text (quotes, "*", "%" and backslashes stand for themselves).
//
// The test runs sixteen bytes at a time on the block helpers, so that a line costs a few block
// operations however long it is: the line is copied upper-cased into a buffer of the caller's
// (a block with two compares), and the copy is searched for the places where the text's first
// and last characters both stand at the text's distance, the whole text compared only there.
// Only the viewer's own files include it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ascii/ascii.h"
#include "viewer/byte_blocks.h"
#include "viewer/viewer.h"

inline constexpr std::int16_t kSearchChars = 74;  // the longest search text

// The search text as the line test compares it: in capitals, at most kSearchChars of it.
struct WantedText {
    std::array<char, kSearchChars> chars{};  // the text in capitals
    std::size_t size = 0;                    // its characters
    blocks::Block first{};                   // its first character in every byte
    blocks::Block last{};                    // its last character in every byte

    std::string_view view() const { return {chars.data(), size}; }
};

// The wanted text for `text`, as it is (the caller trims what it trims).
inline WantedText WantedFrom(std::string_view text) {
    WantedText wanted;
    wanted.size = std::min(text.size(), static_cast<std::size_t>(kSearchChars));
    for (std::size_t k = 0; k < wanted.size; ++k) wanted.chars[k] = ascii::upper(text[k]);
    if (wanted.size > 0) {
        wanted.first = blocks::BlockOf(static_cast<std::uint8_t>(wanted.chars[0]));
        wanted.last = blocks::BlockOf(static_cast<std::uint8_t>(wanted.chars[wanted.size - 1]));
    }
    return wanted;
}

// The copy of one line: 160 characters and room for a block read from the last place the text
// could start.
using LineCopy = std::array<char, kLineChars + 2 * blocks::kBlockBytes>;

// The block in capitals: a to z lose 32, every other byte stays.
inline blocks::Block Capitals(blocks::Block b) {
    const blocks::Block lower = (b - static_cast<std::uint8_t>('a')) < 26;
    return b - (lower & static_cast<std::uint8_t>('a' - 'A'));
}

// Whether a page line holds the wanted text: the line (up to its NUL, its line end included) is
// copied upper-cased into `copy`, and the text looked for in the copy. A text that runs over
// the line's end never matches; an empty text is in every line.
inline bool LineHolds(const TextLine& line, const WantedText& text, LineCopy& copy) {
    // Whole blocks of the line's array, the last one ending at its 160th character, until the
    // block that holds the line's NUL: the copy and the line's length in one pass.
    std::size_t n = kLineChars;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kLineChars); k += blocks::kBlockBytes) {
        const blocks::Block bytes = blocks::LoadBlock(line.data() + k);
        blocks::StoreBlock(copy.data() + k, Capitals(bytes));
        const blocks::Block nul = bytes == 0;
        if (blocks::AnySet(nul)) {
            n = k + blocks::FirstSet(nul);
            break;
        }
    }
    const std::string_view wanted = text.view();
    const std::size_t m = wanted.size();
    if (m == 0) return true;
    if (n < m) return false;
    const std::size_t last_start = n - m;  // the last place the text can start
    for (std::size_t i = 0; i <= last_start; i += blocks::kBlockBytes) {
        const blocks::Block both = (blocks::LoadBlock(copy.data() + i) == text.first) &
                                   (blocks::LoadBlock(copy.data() + i + m - 1) == text.last);
        if (!blocks::AnySet(both)) continue;
        const std::size_t end = std::min(i + blocks::kBlockBytes - 1, last_start);
        for (std::size_t j = i; j <= end; ++j)
            if (std::memcmp(copy.data() + j, wanted.data(), m) == 0) return true;
    }
    return false;
}
