// Help texts: text n of the help file set at start, shown in a window until a key.
#include "platform/ascii/ascii.h"
#include "platform/runtime/internal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rt {

namespace {

// The screen area of the help window, its border included: the inner area of a window at row 2,
// column 2 of 20 rows by 76 columns (the main window and the hit lists stand there), so the box
// covers no border of the window it is asked from. Its last inner row holds the key prompt.
constexpr int kHelpTop = 2, kHelpLeft = 2, kHelpRows = 20, kHelpCols = 76;
constexpr int kTextRows = kHelpRows - 2;  // the rows inside the border

// The help file's lines: the DOS path on the machine first, then its name in each DBPATH
// directory of the host.
std::optional<std::vector<std::string>> help_lines(const std::string& dos_path) {
    std::vector<std::string> lines;
    int error = 0;
    if (std::unique_ptr<pc::File> f =
            pc::machine().open(dos_path, pc::OpenMode::Read, pc::Translation::Text, error)) {
        while (std::optional<std::string> line = f->get_line(4096))
            lines.emplace_back(ascii::trimmed_right(*line, " \r\n"));
        return lines;
    }
    const std::size_t cut = dos_path.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? dos_path : dos_path.substr(cut + 1);
    const char* dbpath = std::getenv("DBPATH");
    if (!dbpath || name.empty()) return std::nullopt;
    std::string_view dirs(dbpath);
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& candidate : {name, upshift(name), lower}) {
            std::ifstream in(std::filesystem::path(dir) / candidate);
            if (!in) continue;
            for (std::string line; std::getline(in, line);)
                lines.emplace_back(ascii::trimmed_right(line, " \r\n"));
            return lines;
        }
    }
    return std::nullopt;
}

// Text `number` of a help file's lines; nullopt when the file has no such text.
std::optional<std::vector<std::string>> help_text(const std::vector<std::string>& lines,
                                                  int number) {
    const std::string head = '.' + std::to_string(number);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != head) continue;
        std::vector<std::string> text;
        for (std::size_t j = i + 1; j < lines.size() && (lines[j].empty() || lines[j][0] != '.');
             ++j)
            text.push_back(lines[j]);
        while (!text.empty() && text.back().empty()) text.pop_back();
        return text;
    }
    return std::nullopt;
}

void notice(const std::string& text) {
    ShowMessage(text);
    SleepSeconds(2);
    ShowMessage("");
}

}  // namespace

void ShowHelpMessage(int number) {
    detail::ensure_screen();
    const std::string& file = detail::state().help_file;
    std::optional<std::vector<std::string>> lines;
    if (!file.empty()) lines = help_lines(file);
    if (!lines) {
        notice("The help file " + (file.empty() ? std::string("(none set)") : file) +
               " cannot be found.");
        status = 0;
        return;
    }
    std::optional<std::vector<std::string>> text = help_text(*lines, number);
    if (!text) {
        notice("There is no help text " + std::to_string(number) + " in the help file.");
        status = 0;
        return;
    }
    Window w;
    WindowOptions o;
    o.border = true;
    o.attribute = attr::kWhite;
    OpenFormWindow(w, kHelpTop + 1, kHelpLeft + 1, kTextRows, kHelpCols - 2, o);
    if (status < 0) {
        status = 0;
        return;
    }
    const int per_page = kTextRows - 1;
    const std::size_t total = text->size();
    std::size_t first = 0;
    for (;;) {
        detail::WindowRecord* r = detail::find_window(w.id);
        for (int i = 0; i < kTextRows; ++i) detail::clear_line(*r, i);
        for (int i = 0; i < per_page && first + static_cast<std::size_t>(i) < total; ++i)
            detail::put_text(*r, i, 1, (*text)[first + static_cast<std::size_t>(i)],
                             detail::own_attribute(*r));
        const bool more = first + static_cast<std::size_t>(per_page) < total;
        detail::put_text(
            *r, kTextRows - 1, 1,
            more ? "Press any key for more help . . ." : "Press any key to continue . . .",
            pc_attribute(attr::kYellow));
        detail::cursor_to(*r, kTextRows - 1, 1);
        detail::read_key();
        if (!more) break;
        first += static_cast<std::size_t>(per_page);
    }
    CloseFormWindow(w);
    status = 0;
}

}  // namespace rt
