// Line editor, keyboard and field strings: EditLine, the one text-entry field of the viewer,
// GetKey, the library's key reader, and the small string operations the editor is built from.
#include <algorithm>
#include <cstring>

#include "platform/ascii/ascii.h"
#include "winlib/internal.h"

namespace {

// Plain characters the editor knows.
// clang-format off
constexpr pc::Byte kCharBackspace = 8;
constexpr pc::Byte kCharEnter     = 13;
constexpr pc::Byte kCharEsc       = 27;
// clang-format on

// The extended keys are the PC keyboard's scan codes of pc.h (pc::scan).

}  // namespace

pc::Byte EditLine(std::string& text, std::int16_t maxlen, std::int16_t pos, pc::Byte attr) {
    ScreenState& s = screen_state;
    const pc::Byte kept = s.cur_attr;
    s.cur_attr = attr;
    const std::size_t limit = static_cast<std::size_t>(std::max<int>(maxlen, 0));

    std::int16_t x0 = 0, y0 = 0;
    WhereXY(x0, y0);
    std::int16_t x = x0, y = y0;
    BlankField(x0, y0, maxlen, attr);

    // The text split at the cursor: left part before it, right part from it on.
    std::string right = text;
    std::string left;
    CutHead(left, right, std::min<int>(static_cast<int>(right.size()), pos));
    WinWrite(x, y, left);
    std::int16_t rx = x, ry = y;
    WinWrite(rx, ry, right);
    GotoXY(x, y);

    bool insert = false;
    pc::Byte exit_key = 0;
    while (exit_key == 0) {
        pc::Byte ch = 0, scan = 0;
        GetKey(ch, scan);
        if (ch != 0) scan = 0;
        const bool printable = ch >= 32 && ch <= 127;

        if (scan == pc::scan::kIns) {
            insert = !insert;
            SetCursorType(insert ? 2 : 1);
        }
        if (!right.empty()) TrimRightField(right);

        bool moved = false;    // the cursor moved: place it
        bool deleted = false;  // the text behind the cursor closed up: redraw it
        if (!printable) {
            if (scan == pc::scan::kLeft && !left.empty()) {
                right.insert(right.begin(), left.back());
                left.pop_back();
                --x;
                moved = true;
            } else if (scan == pc::scan::kHome && !left.empty()) {
                right.insert(0, left);
                left.clear();
                x = x0;
                y = y0;
                moved = true;
            } else if (scan == pc::scan::kEnd) {
                if (!right.empty()) {
                    WinWrite(x, y, right);
                    GotoXY(x, y);
                }
                left += right;
                right.clear();
            } else if (scan == pc::scan::kRight && !right.empty()) {
                left.push_back(right.front());
                right.erase(0, 1);
                ++x;
                moved = true;
            } else if (scan == pc::scan::kDel && !right.empty()) {
                right.erase(0, 1);
                deleted = true;
            }
        }
        if (ch == kCharBackspace && !left.empty()) {
            left.pop_back();
            --x;
            deleted = true;
        }

        bool accepted = false;
        if (printable) {
            // A full field takes no more: the bell rings and the key is dropped. In overwrite
            // mode the field is full once the cursor stands behind its last cell.
            const bool full = insert ? left.size() + right.size() >= limit : left.size() >= limit;
            if (full) {
                RingBell();
            } else {
                if (!insert && !right.empty()) right.erase(0, 1);
                left.push_back(static_cast<char>(ch));
                accepted = true;
            }
        }

        // The cursor wraps between the rows of a field longer than the rest of its row. On the
        // window's last row the place after the last cell is W + 1, as the output leaves it:
        // the hardware cursor shows on the last cell, and the editor keeps the true place.
        const int W = winlib_detail::window_width();
        const int H = winlib_detail::window_height();
        if (x < 1) {
            if (y == y0) {
                x = 1;
            } else {
                --y;
                x = static_cast<std::int16_t>(W);
            }
        } else if (x > W && y < H) {
            ++y;
            x = 1;
        }

        if (moved) GotoXY(x, y);
        if (deleted) {
            GotoXY(x, y);
            std::int16_t wx = x, wy = y;
            WinWrite(wx, wy, right + ' ');
        }
        if (accepted) {
            // The position after the character comes from the output itself, not read back
            // from the hardware cursor, which cannot stand after the window's last cell.
            WinWrite(x, y, std::string_view(&left.back(), 1));
            GotoXY(x, y);
            if (insert && !right.empty()) {
                std::int16_t wx = x, wy = y;
                WinWrite(wx, wy, right);
            }
        }

        if (ch == kCharEsc || ch == kCharEnter)
            exit_key = ch;
        else if (ch == 0 && (scan == pc::scan::kUp || scan == pc::scan::kDown ||
                             scan == pc::scan::kPgUp || scan == pc::scan::kPgDn))
            exit_key = scan;
    }

    text = left + right;
    SetCursorType(1);
    s.cur_attr = kept;
    return exit_key;
}

void GetKey(pc::Byte& ch, pc::Byte& scan) {
    pc::Machine& m = pc::machine();
    ch = m.dos_read_key();
    if (ch == 0) scan = m.dos_read_key();
}

void RingBell() {
    pc::File& out = pc::machine().standard_output();
    out.write(std::string_view("\a", 1));
    out.flush();
}

void CutHead(std::string& destination, std::string& source, int n) {
    destination.clear();
    if (n < 1) return;
    const std::size_t count = std::min(static_cast<std::size_t>(n), source.size());
    destination = source.substr(0, count);
    source.erase(0, count);
}

void CutTail(std::string& destination, std::string& source, int n) {
    destination.clear();
    if (n < 1 || static_cast<std::size_t>(n) > source.size()) return;
    const std::size_t from = source.size() - static_cast<std::size_t>(n);
    destination = source.substr(from);
    source.erase(from);
}

void SubString(std::string_view source, std::string& destination, std::int16_t start,
               std::int16_t n) {
    if (start < 0) return;
    const auto from = static_cast<std::size_t>(start);
    if (from >= source.size() || n < 1) {
        destination.clear();
        return;
    }
    destination = std::string(source.substr(from, static_cast<std::size_t>(n)));
}

void FillChars(std::string& buffer, char ch, std::int16_t n) {
    buffer.assign(static_cast<std::size_t>(std::max<int>(n, 0)), ch);
}

void TrimLeftField(std::string& text) { text.erase(0, text.find_first_not_of(' ')); }

void TrimRightField(std::string& text) { ascii::trim_right(text); }

void TrimField(std::string& text) {
    TrimRightField(text);
    TrimLeftField(text);
}

void TrimLeftField(char* text) {
    if (text == nullptr || *text == '\0') return;
    std::size_t skip = 0;
    while (text[skip] == ' ') ++skip;
    if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void TrimRightField(char* text) {
    if (text == nullptr) return;
    const std::size_t length = std::strlen(text);
    std::fill(text + ascii::trimmed_right({text, length}).size(), text + length, '\0');
}

void TrimField(char* text) {
    TrimRightField(text);
    TrimLeftField(text);
}
