// Pictures: the displayed screen taken from the machine, and the text forms in which tests and
// the terminal read it back.
#include "platform/pc/pc.h"

namespace pc {

// Either a start past the end or bit 5 of the start hides the cursor. Otherwise the difference
// decides: 6 to 7 is an underline, 0 to 7 a block.
CursorShape cursor_shape(Byte start, Byte end) {
    if (start > end || (start & 0x20)) return CursorShape::Hidden;
    return end - start >= 2 ? CursorShape::Block : CursorShape::Underline;
}

// Copies the cells out of video memory, so later writes to the screen leave the picture as it was.
Picture capture(const Machine& machine) {
    const DisplayMode& mode = machine.display_mode();
    Picture p;
    p.rows = mode.rows;
    p.cols = mode.cols;
    p.cells.resize(static_cast<std::size_t>(p.rows) * p.cols);
    const Byte* mem = machine.displayed_memory();
    // Cells lie row by row without gaps, two bytes each: the character first, then its attribute.
    for (std::size_t i = 0; i < p.cells.size(); ++i) p.cells[i] = {mem[2 * i], mem[2 * i + 1]};
    const CursorInfo cur = machine.cursor();
    p.cursor = cursor_shape(cur.start, cur.end);
    p.cursor_row = cur.row;
    p.cursor_col = cur.col;
    // A cursor placed off the screen shows nowhere.
    if (p.cursor_row >= p.rows || p.cursor_col >= p.cols) p.cursor = CursorShape::Hidden;
    return p;
}

std::string Picture::row_text(int row) const {
    std::string out;
    if (row < 0 || row >= rows) return out;
    out.reserve(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) out += static_cast<char>(at(row, c).ch);
    return out;
}

// A bad row arrives here as an empty string, so the column test rejects it too and keeps substr
// from throwing. Width is cut at the row's end: column 1, width 9 of a six-column row gives five
// characters.
std::string Picture::text_at(int row, int col, int width) const {
    const std::string bytes = row_text(row);
    if (col < 0 || col >= static_cast<int>(bytes.size()) || width <= 0) return {};
    return bytes.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width));
}

std::string Picture::text() const {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        if (r) out += '\n';
        out += row_text(r);
    }
    return out;
}

// Two hex digits per cell, high nibble first, so column c starts at index 2 * c.
std::string Picture::attr_row(int row) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (row < 0 || row >= rows) return out;
    for (int c = 0; c < cols; ++c) {
        const Byte a = at(row, c).attr;
        out += kHex[a >> 4];
        out += kHex[a & 15];
    }
    return out;
}

std::string Picture::attr_map(int row, Legend legend) const {
    std::string out;
    if (row < 0 || row >= rows) return out;
    for (int c = 0; c < cols; ++c) {
        // Stays '?' for an attribute the legend lacks; if one is listed twice, the last entry
        // wins.
        char letter = '?';
        for (const auto& [attr, name] : legend)
            if (attr == at(row, c).attr) letter = name;
        out += letter;
    }
    return out;
}

std::string Picture::render(Legend legend) const {
    std::string out;
    for (int r = 0; r < rows; ++r) {
        if (r) out += '\n';
        out += row_text(r);
        out += '|';
        out += attr_map(r, legend);
    }
    return out;
}

}  // namespace pc
