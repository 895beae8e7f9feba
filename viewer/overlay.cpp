// The form overlay and the composed page: the overlay read once per view, and each page laid on
// a copy of it (display.cpp draws the composed page).
//
// Overlays are written outside the system. The first line sets the form's width W (its line end
// included); the composed page is always W characters a row, so that whatever an overlay or a
// page holds, nothing is placed outside screen_page:
//   - an overlay line shorter than the first is padded with blanks to the first one's width, a
//     longer one is cut there; every composed row ends in a line end at column W - 1;
//   - a page character whose place falls above or below the overlay's rows, left of its first
//     column or at or beyond its line end is not laid (the form has no room for it there).
#include <algorithm>
#include <cstring>
#include <string>

#include "viewer/viewer.h"
#include "winlib/winlib.h"

std::unique_ptr<pc::File> form_file;
TextPage form_lines{};
std::int16_t form_line_count = 0;
TextPage screen_page{};

namespace {

// clang-format off
constexpr std::size_t kFormReadChars = 255;  // one read of an overlay line
// clang-format on

// The length of a stored line's text (up to its NUL).
std::size_t text_length(const TextLine& line) { return std::strlen(line.data()); }

// Ends the view after an overlay failure: the box, both files closed, the abort flag.
void form_failure(const std::string& first) {
    msg_text = first;
    MessageWindow(msg_text, msg_exit, msg_frame_attr, msg_text_attr);
    form_file.reset();
    page_file.reset();
    SetAbort(1);
}

}  // namespace

void OpenFrmFile() {
    int error = 0;
    form_file = pc::machine().open(form_path, pc::OpenMode::Read, pc::Translation::Text, error);
    if (form_file) return;
    form_failure(Sprintf("Form Overlay file %s could not be opened --> Func(OpenFrmFile)",
                         form_path.c_str()));
}

void ReadForm() {
    if (!form_file) {  // OpenFrmFile failed and said so
        SetAbort(1);
        return;
    }
    int k = 0;
    while (std::optional<std::string> read = form_file->get_line(kFormReadChars)) {
        // A NUL ends the line's text, as it ends every text of the viewer.
        const std::string_view line = std::string_view(*read).substr(0, read->find('\0'));
        if (line.size() > static_cast<std::size_t>(kLineChars)) {
            form_failure(Sprintf("%s: Form file Error: File > %d wide --> Proc(ReadForm)",
                                 form_path.c_str(), kLineChars));
            return;
        }
        if (k < kPageLines) {
            TextLine& stored = form_lines[static_cast<std::size_t>(k)];
            line.copy(stored.data(), line.size());
            stored[line.size()] = '\0';
        }
        ++k;
    }
    if (k < 1 || k > kPageLines) {
        form_failure(Sprintf("%s: Form file Error: File < 0 or > %d. --> Proc(ReadForm)",
                             form_path.c_str(), kPageLines));
        return;
    }
    form_line_count = static_cast<std::int16_t>(k);
    form_file.reset();
}

void ComposePage() {
    const int width = static_cast<int>(text_length(form_lines[0]));  // W, its line end included
    const int shown = std::max(width - 1, 0);                        // columns 0 to W - 2
    const int rows = std::clamp<int>(form_line_count, 0, kPageLines);
    for (int r = 0; r < kPageLines; ++r) {
        TextLine& row = screen_page[static_cast<std::size_t>(r)];
        if (r >= rows) {
            row[0] = '\0';
            continue;
        }
        std::string_view form(form_lines[static_cast<std::size_t>(r)].data());
        if (!form.empty() && form.back() == '\n') form.remove_suffix(1);
        const std::size_t keep = std::min(form.size(), static_cast<std::size_t>(shown));
        form.copy(row.data(), keep);
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(keep), row.begin() + shown, ' ');
        if (width > 0) row[static_cast<std::size_t>(shown)] = '\n';
        row[static_cast<std::size_t>(width)] = '\0';
    }
    const int lines = std::clamp<int>(PageBuffer.line_count, 0, kPageLines);
    for (int r = 0; r < lines; ++r) {
        const int at_row = row_offset + r;
        if (at_row < 0 || at_row >= rows) continue;
        const TextLine& text = PageBuffer.page_lines[static_cast<std::size_t>(r)];
        TextLine& row = screen_page[static_cast<std::size_t>(at_row)];
        const int n = static_cast<int>(text_length(text));
        for (int c = 0; c < n; ++c) {
            const auto ch = static_cast<unsigned char>(text[static_cast<std::size_t>(c)]);
            const int at_col = col_offset + c;
            if (ch >= 0x21 && ch <= 0x7E && at_col >= 0 && at_col < shown)
                row[static_cast<std::size_t>(at_col)] = static_cast<char>(ch);
        }
    }
}
