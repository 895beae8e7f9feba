// The page reader written the plain way, a byte at a time, for the tests and the fuzz target to
// hold the page reader against: what ReadPage must store for a page that begins at a position of
// the file, in either form.
//
// A line takes the bytes up to and including the next line feed, at most 160 characters; in the
// compressed form a 0 and a count stand for that many blanks (0 for 26, 255 for 32), cut where
// the line is full, while in the plain form a NUL ends the line's text as it is stored. The page
// ends after the line whose stored text holds a form feed, or at the end of the file, where a
// line or a run may end early; a page of 80 lines is one the reader refuses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace simple_pages {

// One page as the simple reader reads it.
struct Page {
    std::vector<std::string> lines;  // the lines as stored, each up to its first NUL
    bool eof = false;                // the read met the end of the file
    std::size_t end = 0;             // the file position after the page
};

// The page that begins at `pos` of `file`; at most 80 lines are read.
inline Page ReadPage(std::string_view file, std::size_t pos, bool compressed) {
    constexpr std::size_t kLineChars = 160;
    constexpr std::size_t kPageLines = 80;
    Page page;
    while (!page.eof && page.lines.size() < kPageLines) {
        std::string line;
        while (line.size() < kLineChars) {
            if (pos == file.size()) {
                page.eof = true;
                break;
            }
            const auto b = static_cast<unsigned char>(file[pos++]);
            if (compressed && b == 0) {
                if (pos == file.size()) {  // a run whose count the file no longer holds
                    page.eof = true;
                    break;
                }
                const auto count = static_cast<unsigned char>(file[pos++]);
                const std::size_t blanks = count == 0 ? 26 : count == 255 ? 32 : count;
                line.append(std::min(blanks, kLineChars - line.size()), ' ');
                continue;
            }
            line += static_cast<char>(b);
            if (b == '\n') break;
        }
        line.erase(std::min(line.find('\0'), line.size()));
        page.lines.push_back(line);
        if (line.find('\f') != std::string::npos) break;
    }
    page.end = pos;
    return page;
}

}  // namespace simple_pages
