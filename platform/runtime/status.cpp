// The status word, the message texts of the run-time's codes, the fatal-error exit, and the
// program's start and end: the command line, the machine the program runs on, full-screen mode.
#include "platform/runtime/internal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace rt {

std::int32_t status = 0;

namespace {

struct CodeText {
    int code;
    std::string_view text;
};

// Every run-time code a program can meet, with the text shown for it. SQL codes come from the
// SQL layer.
// clang-format off
constexpr CodeText kCodeTexts[] = {
    {code::kConversion,        "A value could not be converted to the type of its variable."},
    {code::kStringOverflow,    "A text does not fit the character variable it is assigned to."},
    {code::kArgCount,          "A function was called with a wrong number of arguments."},
    {code::kNoAggregate,       "There is no room for a report aggregate."},
    {code::kResultCount,       "A function returned a wrong number of values."},
    {code::kFileCreate,        "The report output file cannot be created."},
    {code::kPrinterOpen,       "The printer device cannot be opened."},
    {code::kReportFlush,       "The report output cannot be written out."},
    {code::kReportNotStarted,  "A report was used before it was started."},
    {code::kOutsideWindow,     "A display position lies outside the current window."},
    {code::kCriteriaTooLong,   "The search criteria do not fit their variable."},
    {code::kWindowOpen,        "The window is already open."},
    {code::kWindowFit,         "The window does not fit on the screen."},
    {code::kFormOpen,          "The form file cannot be opened."},
    {code::kFormBad,           "The form file is damaged."},
    {code::kNoField,           "The form has no field of that name."},
    {code::kNoWindow,          "The window is not open."},
    {code::kMenuFailed,        "The menu does not fit its window."},
    {code::kHelpMissing,       "The help file or help text cannot be found."},
};
// clang-format on

// Gives the terminal back before the program prints or ends: the console leaves full-screen mode.
void restore_terminal() {
    if (pc::machine_bound()) pc::machine().leave_screen();
}

// A line of the fatal-error message on the host's standard error: whatever it quotes (a file's
// name, a line of a damaged form) comes out with its control bytes escaped.
void print_line(std::string_view text) {
    std::string line = pc::host_printable(text);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace

std::string_view message_for(int code) {
    for (const CodeText& c : kCodeTexts)
        if (c.code == code) return c.text;
    return sql::message_for(code);
}

std::int32_t sql_status() {
    status = static_cast<std::int16_t>(static_cast<std::uint32_t>(sql::sqlca.sqlcode) & 0xFFFFu);
    return status;
}

void check(std::string_view module, std::source_location where) {
    if (status < 0) StopOnError(module, static_cast<int>(where.line()), status);
}

void sql_check(std::string_view module, std::source_location where) {
    sql_status();
    check(module, where);
}

void StopOnError(std::string_view module, int line, int code) {
    detail::State& s = detail::state();
    s.screen_mode = false;
    restore_terminal();  // the terminal may be in full-screen mode although no window was drawn
    // The message stays in sight until the end: nothing presents the screen again over it.
    if (pc::machine_bound()) pc::machine().attach(nullptr);
    std::string head;
    if (module.empty() && line == 0)
        head = "The program was stopped by error " + std::to_string(code) + ".";
    else
        head = "The program was stopped by error " + std::to_string(code) + " in " +
               std::string(module) + ", line " + std::to_string(line) + ".";
    print_line(head);
    print_line(message_for(code));
    if (!s.detail.empty() && s.detail_code == code) print_line(s.detail);
    if (code <= -200 && code > -1000 && !sql::sqlca.sqlerrm.empty() && sql::sqlca.sqlcode == code)
        print_line("It concerns: " + sql::sqlca.sqlerrm);
    if (pc::machine_bound()) pc::machine().sleep_seconds(1.0);
    sql::disconnect();
    ExitProgram(1);
}

void ExitProgram(int exit_status) {
    restore_terminal();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exit_status);
}

void StartProgram(int argc, char** argv, pc::Machine& machine) {
    detail::reset_state();
    detail::State& s = detail::state();
    for (int i = 1; i < argc; ++i) s.args.emplace_back(argv[i] ? argv[i] : "");
    status = 0;
    pc::bind_machine(&machine);
}

Value arg_val(int n) {
    const detail::State& s = detail::state();
    if (n < 1 || static_cast<std::size_t>(n) > s.args.size())
        return Value::null_of(sql::Type::Char);
    return Value(std::string_view(s.args[static_cast<std::size_t>(n) - 1]));
}

void EndScreenMode() {
    detail::State& s = detail::state();
    // Also when no window was drawn yet: the terminal may be in full-screen mode from its start.
    if (pc::machine_bound()) pc::machine().leave_screen();
    s.screen_mode = false;
}

void SetCursorPosition(int row, int col) {
    if (!pc::machine_bound()) return;
    if (row < 0 || col < 0 || row > 255 || col > 255) return;
    pc::machine().bios_set_cursor_pos(0, static_cast<pc::Byte>(row), static_cast<pc::Byte>(col));
}

// Where standard output is the console, the report's lines go through the console device onto
// the screen, from the current window's top-left (the report's own window); the next screen
// statement repaints the whole screen over them. Elsewhere (a file, a pipe) the terminal is
// given back while the report is written.
void LeaveScreenForReport() {
    if (!pc::machine_bound() || !pc::machine().stdout_is_console()) {
        EndScreenMode();
        return;
    }
    detail::State& s = detail::state();
    s.screen_mode = false;
    if (s.windows.empty()) {
        SetCursorPosition(0, 0);
    } else {
        const detail::WindowRecord& w = s.windows.back();
        SetCursorPosition(w.row - 1, w.col - 1);
    }
}

}  // namespace rt
