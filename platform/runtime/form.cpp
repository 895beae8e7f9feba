// Reading a compiled form file (NAME.frm through the machine's DOS layer): one statement a line,
// checked as it is read, so that a damaged file gives a status and a message naming its line.
// Every position and size is checked against the form's size, and the size against the largest
// screen the machine can show, without an addition that could overflow; a form that passes
// holds only what its window can show.
//
// A run reads each form file once: the parsed form is kept with the identity, size and times of
// the host file it came from, and taken again as long as the DOS path still resolves to that
// file and the file is unchanged. A file modified in the last few seconds is read afresh every
// time, since a file system may stamp two changes within its clock's granularity alike; a file
// modified longer ago gets a new modification time with its next change.
#include "platform/runtime/internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>

namespace rt {

namespace {

// The largest screen the machine can show: the most rows and the most columns of its text modes.
struct ScreenSize {
    int rows = 0;  // rows of the tallest mode
    int cols = 0;  // columns of the widest mode
};
ScreenSize largest_screen() {
    ScreenSize s;
    auto take = [&s](const pc::DisplayMode& m) {
        s.rows = std::max<int>(s.rows, m.rows);
        s.cols = std::max<int>(s.cols, m.cols);
    };
    for (const pc::DisplayMode& m : pc::kStandardModes) take(m);
    for (const pc::DisplayMode& m : pc::machine().config().extra_modes) take(m);
    return s;
}

// Whether `length` cells from `first` (1-based) stay within 1 to `last`; `first` may be any
// number, and nothing is added, so no value overflows.
bool span_inside(int first, long long length, int last) {
    return first >= 1 && first <= last && length >= 0 && length <= last - first + 1;
}

struct FormTypeName {
    std::string_view name;
    sql::Type type;
};
constexpr FormTypeName kFieldTypes[] = {
    {"char", sql::Type::Char},       {"smallint", sql::Type::SmallInt},
    {"integer", sql::Type::Integer}, {"decimal", sql::Type::Decimal},
    {"date", sql::Type::Date},
};

// The longest statement line a form file may hold, its line end not counted.
constexpr std::size_t kLineChars = 4096;

bool number(const std::string& s, int& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Parses an open form file (the DOS path `path`) checked against the largest screen.
std::int32_t parse_form(pc::File& file, const std::string& path, const ScreenSize& screen,
                        Form& form, std::string& message) {
    Form f;
    bool have_head = false;
    int line_no = 0;
    auto bad = [&](std::string_view why) {
        message = "The form file " + path + " is damaged: line " + std::to_string(line_no) + ": " +
                  std::string(why);
        status = code::kFormBad;
        return status;
    };
    // One character more than a line may hold: a line that fills it without its line end is
    // too long, and is refused as a whole rather than read as two statements.
    while (std::optional<std::string> line = file.get_line(kLineChars + 1)) {
        ++line_no;
        if (!line->empty() && line->back() == '\n') {
            line->pop_back();
        } else if (line->size() > kLineChars) {
            return bad("the line is longer than " + std::to_string(kLineChars) + " characters");
        }
        // Statements are split into words as the machine configuration is: a comment starts
        // with a '#' where a word would begin; the installed forms use whole comment lines.
        std::optional<std::vector<pc::Word>> words = pc::split_words(*line);
        if (!words) return bad("a text is not closed by a quote");
        if (words->empty()) continue;
        std::vector<std::string> w;
        std::vector<bool> q;
        for (pc::Word& word : *words) {
            w.push_back(std::move(word.text));
            q.push_back(word.quoted);
        }
        if (q[0]) return bad("a statement must start with a word");
        const std::string& verb = w[0];
        if (!have_head && verb != "form") return bad("the first statement must be \"form\"");
        if (verb == "form") {
            if (have_head) return bad("a second \"form\" statement");
            if (w.size() != 4 || !number(w[2], f.rows) || !number(w[3], f.cols))
                return bad("expected: form NAME ROWS COLS");
            if (f.rows < 1 || f.cols < 1) return bad("the form has no rows or no columns");
            if (f.rows > screen.rows || f.cols > screen.cols)
                return bad("the form's size " + w[2] + " x " + w[3] +
                           " is more than a screen holds (" + std::to_string(screen.rows) + " x " +
                           std::to_string(screen.cols) + ")");
            f.name = w[1];
            have_head = true;
        } else if (verb == "text") {
            int r = 0, c = 0;
            if (w.size() != 4 || !q[3] || !number(w[1], r) || !number(w[2], c))
                return bad("expected: text ROW COL \"TEXT\"");
            if (!span_inside(r, 1, f.rows) ||
                !span_inside(c, static_cast<long long>(w[3].size()), f.cols))
                return bad("the text lies outside the form");
            f.texts.push_back({{r, c}, w[3]});
        } else if (verb == "field") {
            FormField fld;
            if (w.size() != 6 || !number(w[2], fld.row) || !number(w[3], fld.col) ||
                !number(w[4], fld.width))
                return bad("expected: field NAME ROW COL WIDTH TYPE");
            fld.name = w[1];
            bool known = false;
            for (const FormTypeName& t : kFieldTypes)
                if (t.name == w[5]) {
                    fld.type = t.type;
                    known = true;
                }
            if (!known) return bad("unknown field type " + w[5]);
            if (fld.width < 1 || !span_inside(fld.row, 1, f.rows) ||
                !span_inside(fld.col, fld.width, f.cols))
                return bad("the field lies outside the form");
            for (const FormField& other : f.fields)
                if (other.name == fld.name) return bad("a second field named " + fld.name);
            f.fields.push_back(std::move(fld));
        } else if (verb == "array") {
            ScreenArray a;
            if (w.size() < 4 || !number(w[2], a.rows))
                return bad("expected: array NAME ROWS FIELD ...");
            a.name = w[1];
            if (a.rows < 1) return bad("an array needs at least one row");
            for (std::size_t i = 3; i < w.size(); ++i) {
                const FormField* fld = nullptr;
                for (const FormField& x : f.fields)
                    if (x.name == w[i]) fld = &x;
                if (!fld) return bad("the array names an unknown field " + w[i]);
                if (!span_inside(fld->row, a.rows, f.rows))
                    return bad("the array runs past the form");
                a.fields.push_back(w[i]);
            }
            f.arrays.push_back(std::move(a));
        } else {
            return bad("unknown statement " + verb);
        }
    }
    if (!have_head) {
        line_no = 0;
        return bad("the file holds no \"form\" statement");
    }
    form = std::move(f);
    message.clear();
    status = 0;
    return 0;
}

// The message and status of a form file that cannot be opened.
std::int32_t open_failure(const std::string& path, int error, std::string& message) {
    message =
        "The form file " + path + " cannot be opened (DOS error " + std::to_string(error) + ").";
    status = code::kFormOpen;
    return status;
}

// A time of the host as nanoseconds since 1970.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The stamp of a host file; nullopt when it is not a regular file that can be looked at.
std::optional<detail::FileStamp> file_stamp(const std::filesystem::path& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return detail::FileStamp{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// How long after its modification a file's stamp is trusted to change with its next change:
// more than the coarsest clock of a file system a drive may lie on (two seconds on FAT).
constexpr std::int64_t kSettledNs = 3'000'000'000;
// How many form files the cache keeps: far more than an installation has.
constexpr std::size_t kCachedForms = 64;

// Whether a file's stamp is old enough to be trusted.
bool settled(const detail::FileStamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now) - stamp.modified_ns >= kSettledNs;
}

}  // namespace

namespace detail {

std::shared_ptr<const Form> load_form(std::string_view dos_path, std::string& message,
                                      std::int32_t& rc) {
    const std::string path = std::string(dos_path) + ".frm";
    pc::Machine& m = pc::machine();
    const ScreenSize screen = largest_screen();
    std::vector<CachedForm>& cache = state().forms;
    // The cache stands aside for devices and while a test has set faults, which act on the
    // opens and reads themselves.
    std::optional<std::filesystem::path> host;
    std::optional<FileStamp> stamp;
    if (!m.faults().any() && !m.is_device(path)) {
        int error = 0;
        host = m.resolve(path, error);
        // The drive was asked once (and the critical-error handler told): its answer stands.
        if (!host) {
            rc = open_failure(path, error, message);
            return nullptr;
        }
        stamp = file_stamp(*host);
        if (stamp)
            for (const CachedForm& c : cache)
                if (c.host_path == host->native() && c.stamp == *stamp &&
                    c.screen_rows == screen.rows && c.screen_cols == screen.cols) {
                    message.clear();
                    status = 0;
                    rc = 0;
                    return c.form;
                }
    }
    int error = 0;
    std::unique_ptr<pc::File> file = m.open(path, pc::OpenMode::Read, pc::Translation::Text, error);
    if (!file) {
        rc = open_failure(path, error, message);
        return nullptr;
    }
    auto form = std::make_shared<Form>();
    rc = parse_form(*file, path, screen, *form, message);
    if (rc < 0) return nullptr;
    // The stamp was taken before the read: a change during the read makes it differ next time.
    if (stamp && settled(*stamp)) {
        std::erase_if(cache, [&](const CachedForm& c) { return c.host_path == host->native(); });
        if (cache.size() >= kCachedForms) cache.erase(cache.begin());
        cache.push_back({host->native(), *stamp, screen.rows, screen.cols, form});
    }
    return form;
}

}  // namespace detail

std::int32_t ReadCompiledForm(std::string_view dos_path, Form& form, std::string& message) {
    std::int32_t rc = 0;
    const std::shared_ptr<const Form> read = detail::load_form(dos_path, message, rc);
    if (read) form = *read;
    return rc;
}

}  // namespace rt
