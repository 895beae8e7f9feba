// The application run-time: what the retrieval shell and the document modules are written on.
//
// The application side is procedural code over these statements; each statement leaves the
// status word `rt::status` (0, 100 not found, negative fatal), and the code tests it right after
// with `rt::check(module)`, which ends the program through StopOnError when it is negative.
// The run-time draws on the emulated PC screen (platform/pc) and reads the PC keyboard, so the
// viewer side, which writes video memory directly, and the run-time share one screen.
//
// Divisions of this header:
//   1. Status, fatal-error exit, program start and exit
//   2. Values: conversions, concatenation, built-ins, the value stack and the calling protocol
//   3. Options and key codes
//   4. Windows, display, messages, sleep, prompts
//   5. Ring menus
//   6. Forms (the compiled form file format)
//   7. Query by example, array display, help
//   8. Dates and money
//   9. The report writer
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/sql/sql.h"

namespace rt {

using sql::Char;
using sql::Date;
using sql::Decimal;
using sql::Value;

// ---------------------------------------------------------------------------------------------
// 1. Status, fatal-error exit, program start and exit
// ---------------------------------------------------------------------------------------------

// The status word: set by every statement of this header and by sql_status().
extern std::int32_t status;

// Run-time error codes the programs can meet.
namespace code {
// clang-format off
inline constexpr int kConversion     = -4500;  // a value does not convert (message, no stop)
inline constexpr int kStringOverflow = -4401;  // a concatenation does not fit its CHAR target
inline constexpr int kArgCount       = -4501;  // a function got another number of arguments
inline constexpr int kNoAggregate    = -4502;  // the report aggregate cannot be allocated
inline constexpr int kResultCount    = -4503;  // a caller got another number of results
inline constexpr int kFileCreate     = -4505;  // the report file cannot be created
inline constexpr int kPrinterOpen    = -4506;  // the printer device cannot be opened
inline constexpr int kReportFlush    = -4507;  // the report output cannot be written out
inline constexpr int kReportNotStarted = -4519;
inline constexpr int kOutsideWindow  = -1135;  // a display position outside the window
inline constexpr int kCriteriaTooLong = -1132; // the criteria do not fit the target
inline constexpr int kWindowOpen     = -1141;  // the window handle is already open
inline constexpr int kWindowFit      = -1142;  // the window does not fit on the screen
inline constexpr int kFormOpen       = -1110;  // the form file cannot be opened
inline constexpr int kFormBad        = -1111;  // the form file is damaged
inline constexpr int kNoField        = -1129;  // no field of that name in the form
inline constexpr int kNoWindow       = -1143;  // the window handle is not open
inline constexpr int kMenuFailed     = -1150;  // the menu does not fit its window
inline constexpr int kHelpMissing    = -1161;  // the help file or text cannot be found
// clang-format on
}  // namespace code

// The message text for a run-time or SQL code, as the error line and the stop message show it.
std::string_view message_for(int code);

// Sets `status` from the communication area after an SQL statement (the low 16 bits of the SQL
// code) and returns it.
std::int32_t sql_status();

// When `status` is negative: StopOnError(module, the caller's line, status).
void check(std::string_view module, std::source_location where = std::source_location::current());
// After an SQL statement: sql_status(), then check(module) at the caller's line.
void sql_check(std::string_view module,
               std::source_location where = std::source_location::current());

// The fatal-error exit: leaves screen mode, prints the module, the line and the code with its
// message, waits about a second, closes the database and exits with status 1. An empty module
// and line 0 print the code alone.
[[noreturn]] void StopOnError(std::string_view module, int line, int code);

// Ends the program with an exit status, giving the terminal back.
[[noreturn]] void ExitProgram(int exit_status);

// Hands the command line to the run-time, and the machine the program runs on: the program builds
// it (with the host terminal as its console), tests build theirs with a headless one.
void StartProgram(int argc, char** argv, pc::Machine& machine);
// Argument n (from 1) as a CHAR value of its own length; NULL (empty) when absent.
Value arg_val(int n);

// Leaves the run-time's full-screen mode (the next screen statement enters it again).
void EndScreenMode();
// Places the hardware cursor (0-based row and column of the screen).
void SetCursorPosition(int row, int col);

// ---------------------------------------------------------------------------------------------
// 2. Values
// ---------------------------------------------------------------------------------------------

// Taking a value into a variable (LET): a CHAR is cut or padded to the target's width; a text
// into a number converts it. A value that does not convert shows the message of -4500 on the
// message line and leaves the target NULL; the program goes on.
void LetChar(char* target, std::size_t width, const Value& v);  // the CHAR(width) form
template <std::size_t N>
void Let(Char<N>& target, const Value& v) {
    LetChar(target.data.data(), N, v);
}
void Let(std::int16_t& target, const Value& v);
void Let(std::int32_t& target, const Value& v);
void Let(Date& target, const Value& v);
void Let(Decimal& target, const Value& v);
// The text a value shows as: CHAR full width, numbers without leading blanks, a DATE in DBDATE.
std::string as_text(const Value& v);

// Concatenating assignment into CHAR(N): the parts one after another (a SMALLINT takes 6
// characters right-aligned, NULL as 6 blanks; a CHAR its full width unless clipped()). Returns
// 0, or -4401 when the result does not fit (the target is then unchanged); sets `status`.
std::int32_t AssignConcatTo(char* target, std::size_t width, std::initializer_list<Value> parts);
template <std::size_t N>
std::int32_t AssignConcat(Char<N>& target, std::initializer_list<Value> parts) {
    return AssignConcatTo(target.data.data(), N, parts);
}
// A CHAR value without its trailing blanks (the CLIPPED operator).
Value clipped(const Value& v);

// Built-ins.
int length(const Value& v);                  // characters up to the last non-blank; NULL: 0
std::string upshift(std::string_view text);  // a-z to A-Z
// "/" on two integers gives a decimal; MOD on integers (NULL operands give NULL).
Decimal divide(std::int32_t a, std::int32_t b);
std::int32_t mod(std::int32_t a, std::int32_t b);
// Storing a decimal into a SMALLINT drops the fraction.
std::int16_t to_smallint(const Decimal& d);

// Three-valued comparison of two values: nullopt when either is NULL (a NULL condition is false).
std::optional<bool> equal(const Value& a, const Value& b);
std::optional<bool> less(const Value& a, const Value& b);

// The typed value stack and the calling protocol: the caller pushes the arguments and passes
// their count; the callee pops them (last pushed first) and returns how many values it pushed.
void push(Value v);
Value pop();
int stack_depth();
using Function = int (*)(int nargs);
// Calls a function whose results are not used; the stack depth before the pushes of the
// arguments (`depth_before`) is restored afterwards.
void CallIgnoringResults(Function f, int nargs, int depth_before);
// Calls a function whose results are used: another number of results than `expected` stops
// the program with -4503.
void CallForResults(Function f, int nargs, int expected, std::string_view module,
                    std::source_location where = std::source_location::current());
// In a callee: another number of arguments than `expected` stops the program with -4501.
void CheckArgCount(int nargs, int expected, std::string_view module,
                   std::source_location where = std::source_location::current());

// ---------------------------------------------------------------------------------------------
// 3. Options and key codes
// ---------------------------------------------------------------------------------------------

// Key codes: a plain key is its character (Enter 13, Tab 9, Backspace 8, Esc 27, Ctrl-C 3, the
// interrupt); the extended keys below have codes of their own, any other extended key is
// 2100 + its scan code.
namespace key {
inline constexpr int kF1 = 3000, kF2 = 3001, kF3 = 3002, kF4 = 3003, kF5 = 3004;
inline constexpr int kF6 = 3005, kF7 = 3006, kF8 = 3007, kF9 = 3008, kF10 = 3009;
inline constexpr int kEsc = 27, kEnter = 13, kTab = 9, kBackspace = 8, kInterrupt = 3;
inline constexpr int kUp = 2000, kDown = 2001, kLeft = 2002, kRight = 2003;
inline constexpr int kPgUp = 2004, kPgDn = 2005, kHome = 2006, kEnd = 2007;
inline constexpr int kIns = 2008, kDel = 2009, kShiftTab = 2010;
}  // namespace key

// Line numbers of the message and prompt lines: a plain number counts a window's rows from 0;
// kLastLine + k is k lines above the window's last line.
inline constexpr int kLastLine = 0x4000;

void SetHelpFile(std::string_view dos_path);  // current drive first, then along DBPATH
void SetHelpKey(int key);
void SetInsertKey(int key);
void SetAcceptKey(int key);
void SetMessageLine(int line);  // changes the current window at once and every later window
void SetPromptLine(int line);   // that gives no line of its own

// ---------------------------------------------------------------------------------------------
// 4. Windows, display, messages, sleep, prompts
// ---------------------------------------------------------------------------------------------

// Attribute words: colour in bits 8 to 10, 0x800 reverse; kDbColor asks for the colour named by
// the first word of DBCOLOR (black when unset or not a colour); kOwnAttribute: the window's own.
namespace attr {
inline constexpr int kWhite = 0x000, kYellow = 0x100, kMagenta = 0x200, kRed = 0x300;
inline constexpr int kCyan = 0x400, kGreen = 0x500, kBlue = 0x600, kBlack = 0x700;
inline constexpr int kReverse = 0x800, kDbColor = 0x701, kOwnAttribute = -1;
}  // namespace attr
// The PC attribute byte an attribute word is drawn in.
pc::Byte pc_attribute(int attribute_word);

// A window handle: empty until its window is open, empty again after it is closed.
struct Window {
    int id = 0;
    bool is_open() const { return id != 0; }
};

struct WindowOptions {
    bool border = false;
    int attribute = attr::kWhite;
    std::optional<int> message_line;  // the current option when not given
    std::optional<int> prompt_line;
    std::optional<int> comment_line;
    std::optional<int> form_line;
};

// Opens a window at a 1-based screen row and column of its top-left inner cell (the border lies
// outside), with a size or with a compiled form (the path plus ".frm"; the window takes the
// form's size). The window becomes current. An open handle gives kWindowOpen; a window that
// does not fit the screen kWindowFit; a form that cannot be read kFormOpen or kFormBad.
void OpenFormWindow(Window& w, int row, int col, int rows, int cols, const WindowOptions& options);
void OpenFormWindow(Window& w, int row, int col, std::string_view form_path,
                    const WindowOptions& options);
// Removes the window (also when it is not on top), repaints what lay beneath and empties the
// handle; the window below becomes current.
void CloseFormWindow(Window& w);
// Brings the window to the top and repaints it.
void CurrentFormWindow(Window& w);

// One item of a DISPLAY: a value, full width or clipped.
struct Item {
    Value v;
    bool clip = false;
    Item(Value value) : v(std::move(value)) {}  // NOLINT
    Item(const char* text) : v(text) {}         // NOLINT: a text as it stands
    Item(std::string_view text) : v(text) {}    // NOLINT
    Item(Value value, bool clip_it) : v(std::move(value)), clip(clip_it) {}
};
inline Item Clipped(Value v) { return Item(std::move(v), true); }

// Values at a 1-based row and column of the current window, one right after the other; a
// position outside the window gives kOutsideWindow.
void DisplayAt(int row, int col, std::initializer_list<Item> items,
               int attribute = attr::kOwnAttribute);
// A value into a named field of the current window's form.
void DisplayToField(std::string_view field, const Value& v, int attribute = attr::kOwnAttribute);
// The message line of the current window; an empty text clears it.
void ShowMessage(std::string_view text);
// Waits n seconds (n to n + 1 on the clock); the screen is shown meanwhile.
void SleepSeconds(int seconds);

// PROMPT on the current window's prompt line: one key (OneKey: a printable key is the answer and
// ends at once, Enter ends with an empty answer) or a line of input reaching from after the text
// to the window's right edge. Returns the key of `on_keys` that ended the prompt, or 0.
enum class PromptKind { OneKey, Line };
int PromptStep(std::string_view text, const sql::Out& answer, PromptKind kind,
               std::initializer_list<int> on_keys = {});

// ---------------------------------------------------------------------------------------------
// 5. Ring menus
// ---------------------------------------------------------------------------------------------

struct MenuItem {
    int key;                // command key ('r') or a key code (27); chosen with it
    std::string_view name;  // empty with the description: a hidden item
    std::string_view description;
    int help;  // help number, 0 for none
};
struct Menu {
    std::string_view title;
    std::vector<MenuItem> items;
};
// Shows the menu in the current window (title and names on its first line, the description of
// the current item below) with `last_choice` highlighted (-1: the first item).
void ShowMenu(const Menu& menu, int last_choice);
// Waits for a choice: the chosen item's key; -2 when the menu could not be shown.
int GetMenuChoice();
void EndMenu();

// ---------------------------------------------------------------------------------------------
// 6. Forms
// ---------------------------------------------------------------------------------------------
//
// A compiled form file (NAME.frm) is text, one statement a line, "#" starting a comment:
//   form NAME ROWS COLS              the first statement: the form's name and size
//   text ROW COL "TEXT"              a text at a 1-based position inside the window
//   field NAME ROW COL WIDTH TYPE    an input and display field; TYPE char, smallint, integer,
//                                    decimal or date
//   array NAME ROWS FIELD ...        a screen array of ROWS records of the listed fields, whose
//                                    first record stands where the fields are; record k one row
//                                    lower per k
// A text holds "\"" for a quote and "\\" for a backslash. Fields have no delimiters of their
// own on the screen: a form that wants brackets around a field writes them as texts.

struct FormField {
    std::string name;
    int row = 0, col = 0, width = 0;
    sql::Type type = sql::Type::Char;
};
struct ScreenArray {
    std::string name;
    int rows = 0;
    std::vector<std::string> fields;
};
struct Form {
    std::string name;
    int rows = 0, cols = 0;
    std::vector<std::pair<std::pair<int, int>, std::string>> texts;  // (row, col), text
    std::vector<FormField> fields;
    std::vector<ScreenArray> arrays;
};
// Reads a form file (the DOS path plus ".frm"); kFormOpen or kFormBad with a message.
std::int32_t ReadCompiledForm(std::string_view dos_path, Form& form, std::string& message);

// ---------------------------------------------------------------------------------------------
// 7. Query by example, array display, help
// ---------------------------------------------------------------------------------------------

// CONSTRUCT: the criteria entry over the named form fields of the current window, each giving
// the column name its condition carries. The accept key (or the interrupt) ends it, unless a
// number or date field holds a value of another type or a pattern: the entry then stays in that
// field with a notice on the message line. The result joins the conditions of the filled fields
// with " and " in field order, " 1=1" when none was filled, blank-padded to the target's width;
// kCriteriaTooLong when it does not fit.
std::int32_t ConstructQueryTo(char* target, std::size_t width,
                              const std::vector<std::string>& columns,
                              const std::vector<std::string>& fields);
template <std::size_t N>
std::int32_t ConstructQuery(Char<N>& target, const std::vector<std::string>& columns,
                            const std::vector<std::string>& fields) {
    return ConstructQueryTo(target.data.data(), N, columns, fields);
}

// One row of a program array: its values in screen-record order.
using ArrayRow = std::vector<Value>;

// The number of filled rows for the next array display (0 is allowed).
void SetArrayCount(int count);

// One DISPLAY ARRAY of a program array in a screen array of the current form.
class ArrayDisplay {
public:
    ArrayDisplay(std::string_view screen_array, std::span<const ArrayRow> program_array,
                 std::vector<int> keys);
    ~ArrayDisplay();
    ArrayDisplay(const ArrayDisplay&) = delete;
    ArrayDisplay& operator=(const ArrayDisplay&) = delete;
    int help = 0;  // help text the help key shows when the key list does not take that key
    struct State;
    std::unique_ptr<State> state;
};
// Shows (or goes on showing) the rows: returns the key of the key list that was pressed, so the
// caller runs its action and calls again; -1 when the accept key or the interrupt ended it.
int DisplayArrayStep(ArrayDisplay& display);
void EndDisplayArray(ArrayDisplay& display);
// The current row (from 1) of the innermost running array display; 1 on an empty list.
int CurrentArrayRow();

// Help text n of the help file in a window until a key; a missing text or file gives a notice
// on the message line and the program goes on.
//
// The help file is plain text of our own format: a line ".NUMBER" (a dot and the number, as in
// ".2100") starts text NUMBER, and the lines after it up to the next line that starts with a dot
// are its text (a line "." alone ends a text without starting another). Lines before the first
// text are comments. A text longer than the help window shows page by page.
void ShowHelpMessage(int number);

// ---------------------------------------------------------------------------------------------
// 8. Dates and money
// ---------------------------------------------------------------------------------------------

Date CurrentDate();                                        // TODAY
std::string FormatDate(Date d);                            // in the DBDATE form
std::string FormatDate(Date d, std::string_view pattern);  // "mm/dd/yy", "mm/dd/yyyy" ...
// DBMONEY: the currency symbol in front (default "$"), the decimal and thousands separators.
struct MoneyFormat {
    std::string front = "$";
    std::string back;
    char decimal = '.';
    char thousands = ',';
    static MoneyFormat from_environment();
};
// A number under a USING picture ("#", "&", "*", "<", ",", ".", "-", "+", "(", ")", "$").
std::string FormatUsing(const Value& v, std::string_view picture, const MoneyFormat& money);
std::string FormatUsing(const Value& v, std::string_view picture);  // DBMONEY from environment

// ---------------------------------------------------------------------------------------------
// 9. The report writer
// ---------------------------------------------------------------------------------------------

struct PageSettings {
    int page_length = 66;
    int top_margin = 3;
    int bottom_margin = 3;
    int left_margin = 5;
    int right_margin = 132;
    int trailer_lines = 0;  // lines the page trailer prints
};

// Where a report goes: a printer device (kind 1; "lpr" is the device DBPRINT names, else
// "lpt1"), a file in the current directory (kind 0, created or emptied), or, without a
// destination, standard output (the screen).
struct Destination {
    int kind = 0;
    std::string name;
};

// One run of a report: the writer counts the lines of the page and breaks pages by the rule
// "a line end written while the line count is at the last usable line minus 1 or more ends the
// page" (trailer, bottom margin, top margin, header).
class ReportWriter {
public:
    ReportWriter();  // defined beside State, which the header does not show
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    std::function<void(ReportWriter&)> page_header;   // prints the header's lines
    std::function<void(ReportWriter&)> page_trailer;  // runs at every page end

    // StartReportOutput: opens the destination; the writer's failures stop the program
    // (kPrinterOpen, kFileCreate) with no module and line 0.
    void start(const PageSettings& settings, std::optional<Destination> destination);
    bool started() const;
    // PRINT items on the current line.
    void text(std::string_view s);
    void value(const Value& v, bool clip = false);  // CHAR full width or clipped; DATE DBDATE
    void column(int n);                             // blanks up to column n - 1
    void using_picture(const Value& v, std::string_view picture);
    void line_end();  // ends the line; may break the page
    // Prints empty lines until the line count reaches `line_count`, without breaking the page
    // (the fill of the last page at the finish).
    void empty_lines_until(int line_count);
    int line_count() const;              // finished lines of the page
    void print_top_margin_and_header();  // the first page's top and header
    // The page trailer's pause: waits for Enter only when the report goes to standard output and
    // standard input and output are the console.
    void pause(std::string_view prompt);
    // FinishReportOutput: empty lines up to the last usable line (when the report has not
    // filled them), the page trailer, the bottom margin, a flush and a close (not of standard
    // output); kReportFlush when the output cannot be written out.
    void finish();

    struct State;
    std::unique_ptr<State> state;
};

// Leaves the run-time's screen before a report writes to standard output; the next screen
// statement brings the screen back. On the console the report then writes onto the screen
// from the current window's top-left; elsewhere the terminal is given back meanwhile.
void LeaveScreenForReport();

}  // namespace rt
