// The report writer: one run of a report from its start to its finish.
//
// The writer owns the destination (a printer device, a file of the current directory, or
// standard output), the current line and the line count of the page. Every line end goes
// through one rule: a line end written while the line count is at the last usable line minus 1
// or more ends the page (the count restarts at 0, the page trailer runs, the bottom margin is
// printed, then the next page's top margin and header, after which the count is the top margin
// plus the header's lines); any other line end adds 1. The lines of the header and of the
// trailer never break a page, nor do the empty lines that fill the last page at the finish.
// Output goes through the emulated PC's DOS files in text mode, so each line end is CR LF.
// Lines are gathered in a buffer of kOutputBufferBytes and written out when it is full, before
// the pause of a report to the screen and at the finish: a listing of a million rows is a few
// thousand writes, not one per line.
//
// Divisions of this file:
//   1. The writer's state and its output
//   2. Start
//   3. Print items and line ends
//   4. Pause and finish
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/ascii/ascii.h"
#include "platform/runtime/internal.h"

namespace rt {

// ---------------------------------------------------------------------------------------------
// 1. The writer's state and its output
// ---------------------------------------------------------------------------------------------

// How much output the writer gathers before it writes it out.
constexpr std::size_t kOutputBufferBytes = 64 * 1024;

struct ReportWriter::State {
    PageSettings settings;           // page length, margins, trailer lines
    std::unique_ptr<pc::File> file;  // the printer or file destination
    std::string pending;             // output not yet written out
    sql::DateFormat date_format;     // DBDATE as the report started
    bool to_stdout = false;          // no destination: standard output
    bool to_file = false;            // a file destination, which replaces its name's file
    bool left_screen = false;        // the run-time's screen was left for it
    bool started = false;            // between start and finish
    bool no_break = false;           // inside the header or the trailer
    int line_count = 0;              // finished lines of the current page
    std::string line;                // the current line, margin included
    bool line_open = false;          // the current line holds a print item

    int last_usable() const {
        return settings.page_length - settings.bottom_margin - settings.trailer_lines;
    }
    pc::File& out() { return to_stdout ? pc::machine().standard_output() : *file; }
};

namespace {

// Stops the program because the output could not be written out; the message says why (a full
// disk, a file that reached its size limit) when the DOS error tells.
[[noreturn]] void stop_writing(int dos_error) {
    if (const std::string_view why = pc::dos_error_text(dos_error); !why.empty())
        detail::note_failure(code::kReportFlush, std::string(why));
    StopOnError("", 0, code::kReportFlush);
}

// Writes the gathered output to the destination. A short write stops the program: the rest of
// the output is lost and nothing more is written (the buffer is dropped, never written again);
// a file destination is then left as it was before the report.
void write_pending(ReportWriter::State& s) {
    if (s.pending.empty()) return;
    const bool whole = s.out().write(s.pending) == s.pending.size();
    s.pending.clear();
    if (!whole) stop_writing(s.out().error());
}

// Adds bytes to the output; a full buffer is written out.
void write_out(ReportWriter::State& s, std::string_view bytes) {
    if (s.to_stdout && !s.left_screen) {
        LeaveScreenForReport();
        s.left_screen = true;
    }
    s.pending += bytes;
    if (s.pending.size() >= kOutputBufferBytes) write_pending(s);
}

// A file destination must name a file of the current directory: no drive, no directory.
bool plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20) return false;
    }
    return true;
}

}  // namespace

ReportWriter::ReportWriter() = default;
ReportWriter::~ReportWriter() = default;

bool ReportWriter::started() const { return state && state->started; }

int ReportWriter::line_count() const { return state ? state->line_count : 0; }

// ---------------------------------------------------------------------------------------------
// 2. Start
// ---------------------------------------------------------------------------------------------

void ReportWriter::start(const PageSettings& settings, std::optional<Destination> destination) {
    // A report started again before its finish: an unfinished file never takes its place, and
    // a printer's output is written out and closed, its failure stopping the program.
    if (state && state->file) {
        if (state->to_file) {
            state->file->discard();
        } else {
            write_pending(*state);
            if (const int rc = state->file->close(); rc != 0) stop_writing(rc);
        }
    }
    state = std::make_unique<State>();
    state->settings = settings;
    state->pending.reserve(kOutputBufferBytes + 1024);
    state->date_format = sql::DateFormat::from_environment();
    // What the program drew before the report (the criteria window closed) reaches the terminal
    // now: a long report writes no more to the screen until it is done.
    pc::machine().present();
    if (!destination) {
        state->to_stdout = true;
    } else if (destination->kind == 1) {
        std::string device(ascii::trimmed_right(destination->name));
        if (device == "lpr") {
            const char* env = std::getenv("DBPRINT");
            device = env != nullptr && *env != '\0' ? env : "lpt1";
        }
        int error = 0;
        state->file = pc::machine().open(device, pc::OpenMode::Write, pc::Translation::Text, error);
        if (!state->file) StopOnError("", 0, code::kPrinterOpen);
    } else {
        std::string_view name = ascii::trimmed_right(destination->name);
        int error = 0;
        // Written beside the file of that name, which it replaces only when the report is whole.
        if (plain_file_name(name))
            state->file =
                pc::machine().open(name, pc::OpenMode::Replace, pc::Translation::Text, error);
        if (!state->file) StopOnError("", 0, code::kFileCreate);
        state->to_file = true;
    }
    state->started = true;
    status = 0;
}

// ---------------------------------------------------------------------------------------------
// 3. Print items and line ends
// ---------------------------------------------------------------------------------------------

namespace {
void open_line(ReportWriter::State& s) {
    if (s.line_open) return;
    s.line.assign(static_cast<std::size_t>(std::max(0, s.settings.left_margin)), ' ');
    s.line_open = true;
}
}  // namespace

void ReportWriter::text(std::string_view s) {
    open_line(*state);
    state->line += s;
}

void ReportWriter::value(const Value& v, bool clip) {
    switch (v.type) {
        case sql::Type::Char:
            text(clip ? ascii::trimmed_right(v.text) : std::string_view(v.text));
            return;
        case sql::Type::Date:
            text(sql::format_date(sql::Date{static_cast<std::int32_t>(v.number)},
                                  state->date_format));
            return;
        case sql::Type::SmallInt:
        case sql::Type::Integer:
        case sql::Type::Serial: {  // right-aligned in the type's print width
            const std::size_t width = v.type == sql::Type::SmallInt ? 6 : 11;
            std::string digits = v.is_null() ? std::string() : std::to_string(v.number);
            if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
            text(digits);
            return;
        }
        case sql::Type::Decimal: text(v.decimal.to_string()); return;
    }
}

void ReportWriter::column(int n) {
    open_line(*state);
    std::size_t want = static_cast<std::size_t>(std::max(0, state->settings.left_margin)) +
                       static_cast<std::size_t>(std::max(0, n - 1));
    if (state->line.size() < want) state->line.append(want - state->line.size(), ' ');
}

void ReportWriter::using_picture(const Value& v, std::string_view picture) {
    text(FormatUsing(v, picture));
}

namespace {
// Writes the current line and its line end, without counting.
void emit_line(ReportWriter::State& s) {
    s.line += '\n';
    write_out(s, s.line);
    s.line.clear();
    s.line_open = false;
}
void emit_empty_lines(ReportWriter::State& s, int n) {
    for (int i = 0; i < n; ++i) emit_line(s);
}
}  // namespace

void ReportWriter::line_end() {
    State& s = *state;
    emit_line(s);
    if (s.no_break || s.line_count < s.last_usable() - 1) {
        ++s.line_count;
        return;
    }
    // The page is full.
    s.line_count = 0;
    s.no_break = true;
    if (page_trailer) page_trailer(*this);
    emit_empty_lines(s, s.settings.bottom_margin);
    s.no_break = false;
    print_top_margin_and_header();
}

void ReportWriter::empty_lines_until(int line_count) {
    State& s = *state;
    if (s.line_open) {
        emit_line(s);
        ++s.line_count;
    }
    while (s.line_count < line_count) {
        emit_line(s);
        ++s.line_count;
    }
}

void ReportWriter::print_top_margin_and_header() {
    State& s = *state;
    emit_empty_lines(s, s.settings.top_margin);
    s.line_count += s.settings.top_margin;
    s.no_break = true;
    if (page_header) page_header(*this);
    s.no_break = false;
}

// ---------------------------------------------------------------------------------------------
// 4. Pause and finish
// ---------------------------------------------------------------------------------------------

namespace {

// The run-time's interrupt flag while a pause waits: the interrupt key (Ctrl-C, for which the
// console input raises SIGINT, as DOS does) or SIGINT from outside sets it instead of ending
// the program, as the interrupt key never ends the program on the screen either.
volatile std::sig_atomic_t pause_interrupted = 0;

extern "C" void on_pause_interrupt(int) { pause_interrupted = 1; }

// Catches SIGINT for the lifetime of the object and puts the earlier action back afterwards
// (an interrupt that was ignored stays ignored).
class PauseInterrupt {
public:
    PauseInterrupt() {
        pause_interrupted = 0;
        ::sigaction(SIGINT, nullptr, &previous_);
        if (previous_.sa_handler == SIG_IGN) return;
        struct sigaction act {};
        act.sa_handler = on_pause_interrupt;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        installed_ = ::sigaction(SIGINT, &act, nullptr) == 0;
    }
    ~PauseInterrupt() {
        if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
        pause_interrupted = 0;
    }
    PauseInterrupt(const PauseInterrupt&) = delete;
    PauseInterrupt& operator=(const PauseInterrupt&) = delete;

private:
    struct sigaction previous_ {};  // what handled SIGINT before the pause
    bool installed_ = false;        // ours is in place until the destructor
};

}  // namespace

void ReportWriter::pause(std::string_view prompt) {
    State& s = *state;
    pc::Machine& m = pc::machine();
    if (!s.to_stdout || !m.stdin_is_console() || !m.stdout_is_console()) return;
    if (s.line_open) emit_line(s);
    write_pending(s);
    if (!s.out().flush()) stop_writing(s.out().error());
    PauseInterrupt interrupt;
    m.standard_error().write(prompt);
    m.standard_error().flush();
    // Up to a line end, or up to any character that arrives once the interrupt flag is set; the
    // rest of a line typed after the interrupt is dropped, so that it cannot reach the program
    // as keys when the report ends.
    for (;;) {
        int c = m.read_stdin_char();
        if (c < 0 || c == '\r' || c == '\n') break;
        if (pause_interrupted) {
            m.discard_stdin();
            break;
        }
    }
}

void ReportWriter::finish() {
    State& s = *state;
    empty_lines_until(s.last_usable());
    s.line_count = 0;
    s.no_break = true;
    if (page_trailer) page_trailer(*this);
    s.no_break = false;
    emit_empty_lines(s, s.settings.bottom_margin);
    s.started = false;
    write_pending(s);
    if (!s.out().flush()) stop_writing(s.out().error());
    if (s.file) {
        // A file destination takes its name's place now, whole.
        if (const int rc = s.file->close(); rc != 0) stop_writing(rc);
        s.file.reset();
    }
    status = 0;
}

}  // namespace rt
