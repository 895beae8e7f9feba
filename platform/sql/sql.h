// The SQL client: the database `quorvane` reached through an embedded SQLite engine.
//
// The programs write their statements in the client's dialect, exactly as they stand in the
// code (blanks around "." and "(" included, string literals in double quotes, MATCHES patterns,
// SELECT ... INTO TEMP, SERIAL columns); this layer translates each text once through a
// tokenizer and runs it on SQLite. Every operation leaves its result in the communication area
// `sqlca`: sqlcode 0, 100 (no row) or a negative error code, and sqlerrd[1] the SERIAL value an
// insert assigned. Values cross as typed host variables; input values are always bound, never
// pasted into the text.
//
// Divisions of this header:
//   1. Host-variable types: CHAR(n), SMALLINT, INTEGER, DECIMAL, DATE, and their NULLs
//   2. Value: one typed value (inputs, outputs, the run-time's value stack)
//   3. Dates in the DBDATE form
//   4. The communication area and the error codes
//   5. Connection, statements, singleton selects, prepared statements, cursors
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii/ascii.h"

namespace sql {

// ---------------------------------------------------------------------------------------------
// 1. Host-variable types
// ---------------------------------------------------------------------------------------------

inline constexpr std::int16_t kNullSmallInt = -32768;    // SMALLINT NULL
inline constexpr std::int32_t kNullInteger = INT32_MIN;  // INTEGER, SERIAL and DATE NULL

// CHAR(N): N characters, blank-padded, with a terminating NUL. All blanks is NULL.
template <std::size_t N>
struct Char {
    static constexpr std::size_t width = N;
    std::array<char, N + 1> data;  // the characters and the NUL at data[N]

    Char() { clear(); }
    Char(std::string_view text) { assign(text); }  // NOLINT: converts like an assignment
    Char& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    // Cut to N characters, pad with blanks (a NUL in the text ends it).
    void assign(std::string_view text) {
        std::size_t n = 0;
        for (; n < N && n < text.size() && text[n] != '\0'; ++n) data[n] = text[n];
        for (; n < N; ++n) data[n] = ' ';
        data[N] = '\0';
    }
    void clear() {
        data.fill(' ');
        data[N] = '\0';
    }
    std::string_view view() const { return {data.data(), N}; }  // full width
    std::string_view clipped() const {
        return ascii::trimmed_right(view());
    }  // trailing blanks cut
    bool is_null() const { return clipped().empty(); }
    const char* c_str() const { return data.data(); }
    char& operator[](std::size_t i) { return data[i]; }  // from 0
    char operator[](std::size_t i) const { return data[i]; }
};

// DATE: a day number, 1 = 1 January 1900 (day 0 is 31 December 1899).
struct Date {
    std::int32_t day = kNullInteger;
    bool is_null() const { return day == kNullInteger; }
    static Date from_ymd(int year, int month, int day);  // NULL when not a real date
    // Year, month and day of a non-NULL date.
    struct Ymd {
        int year, month, day;
    };
    Ymd to_ymd() const;
    int weekday() const;  // 0 Sunday .. 6 Saturday
    auto operator<=>(const Date&) const = default;
};

// DECIMAL(16): up to 16 significant digits with a floating decimal point, kept as decimal digits
// (a 64-bit mantissa and a scale) so that no binary rounding shows in displays or prints.
class Decimal {
public:
    Decimal() = default;  // NULL
    static Decimal null() { return {}; }
    static Decimal from_int(std::int64_t value);
    static Decimal from_parts(std::int64_t mantissa, int scale);  // m × 10^-scale
    static Decimal from_double(double value);                     // shortest form that round-trips
    static std::optional<Decimal> parse(std::string_view text);   // "12345.67", "-0.5", "1e3"

    bool is_null() const { return null_; }
    std::int64_t mantissa() const { return mantissa_; }
    int scale() const { return scale_; }
    double to_double() const;
    std::string to_string() const;  // plain form, "12345.67", "-0.5", "0"; "" when NULL
    // Rounded to `decimals` places, a half going away from zero.
    Decimal rounded(int decimals) const;

    // Arithmetic and comparison; a NULL operand gives NULL (compare: nullopt).
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);  // 16 significant digits
    static std::optional<std::strong_ordering> compare(const Decimal& a, const Decimal& b);

private:
    std::int64_t mantissa_ = 0;
    int scale_ = 0;
    bool null_ = true;
};

// ---------------------------------------------------------------------------------------------
// 2. Value
// ---------------------------------------------------------------------------------------------

enum class Type : std::uint8_t { Char, SmallInt, Integer, Decimal, Date, Serial };

// One typed value. CHAR values carry their width and are blank-padded to it; all blanks is
// NULL. Numbers keep the NULL sentinels of their type.
struct Value {
    Type type = Type::Char;
    std::int16_t width = 0;   // CHAR width
    std::string text;         // CHAR: exactly `width` characters
    std::int64_t number = 0;  // SMALLINT, INTEGER, SERIAL, DATE (day number)
    Decimal decimal;          // DECIMAL

    Value() = default;
    template <std::size_t N>
    Value(const Char<N>& c) : type(Type::Char), width(N), text(c.view()) {}  // NOLINT
    Value(std::string_view s);                            // NOLINT: CHAR of the text's own length
    Value(const char* s) : Value(std::string_view(s)) {}  // NOLINT
    Value(std::int16_t v) : type(Type::SmallInt), number(v) {}    // NOLINT
    Value(std::int32_t v) : type(Type::Integer), number(v) {}     // NOLINT
    Value(Date d) : type(Type::Date), number(d.day) {}            // NOLINT
    Value(const Decimal& d) : type(Type::Decimal), decimal(d) {}  // NOLINT

    static Value char_of(std::string_view s, int width);  // cut or padded to width
    static Value null_of(Type type, int width = 0);

    bool is_null() const;
    std::string clipped() const;  // CHAR without trailing blanks
};

// ---------------------------------------------------------------------------------------------
// 3. Dates in the DBDATE form
// ---------------------------------------------------------------------------------------------

// DBDATE: the order of month, day and year (MDY, DMY, YMD ...) with Y2 or Y4, then the separator
// ("/", "-", "." or "0" for none). Default "MDY4/".
struct DateFormat {
    std::array<char, 3> order{'M', 'D', 'Y'};          // M, D and Y in their order
    int year_digits = 4;                               // 2 or 4
    std::string separator = "/";                       // "" for none
    static DateFormat parse(std::string_view dbdate);  // unknown forms give the default
    static DateFormat from_environment();              // DBDATE, or the default
    int width() const;                                 // characters of a formatted date
};
std::string format_date(Date date, const DateFormat& format);  // NULL: width blanks
std::optional<Date> parse_date(std::string_view text, const DateFormat& format);

// ---------------------------------------------------------------------------------------------
// 4. The communication area and the error codes
// ---------------------------------------------------------------------------------------------

struct Sqlca {
    std::int32_t sqlcode = 0;               // 0, 100 not found, negative error
    std::array<std::int32_t, 6> sqlerrd{};  // [1]: SERIAL value of the last insert; [2]: rows
    std::string sqlerrm;                    // the object of the error (a table or column name)
    std::string engine_message;             // SQLite's own text, for diagnostics
};
extern Sqlca sqlca;

inline constexpr std::int32_t kNotFound = 100;

namespace err {
// clang-format off
inline constexpr std::int32_t kSyntax           = -201;
inline constexpr std::int32_t kTableNotFound    = -206;
inline constexpr std::int32_t kColumnNotFound   = -217;
inline constexpr std::int32_t kInsertCount      = -236;
inline constexpr std::int32_t kDuplicate        = -239;
inline constexpr std::int32_t kLocked           = -244;
inline constexpr std::int32_t kNotOneRow        = -284;
inline constexpr std::int32_t kTableExists      = -310;
inline constexpr std::int32_t kDatabaseNotFound = -329;
inline constexpr std::int32_t kNoDatabase       = -349;
inline constexpr std::int32_t kNullNotAllowed   = -391;
inline constexpr std::int32_t kCursorNotOpen    = -400;
inline constexpr std::int32_t kCursorNotDeclared = -404;
inline constexpr std::int32_t kSmallIntTooLarge = -1214;  // a value does not fit a SMALLINT
inline constexpr std::int32_t kValueTooLarge    = -1215;  // it does not fit an INTEGER, a CHAR
inline constexpr std::int32_t kBadDate          = -1218;  // a text is not a date
inline constexpr std::int32_t kBadNumber        = -1213;  // a text is not a number
inline constexpr std::int32_t kIo               = -211;   // the database file cannot be read
inline constexpr std::int32_t kNoMemory         = -208;   // the engine ran out of memory
inline constexpr std::int32_t kDiskFull         = -271;   // a change could not be stored: disk full
inline constexpr std::int32_t kReadOnly         = -275;   // a change could not be stored: read-only
inline constexpr std::int32_t kHostVariables    = -254;   // inputs or outputs do not match the text
inline constexpr std::int32_t kIndexExists      = -316;   // CREATE INDEX of a name in use
inline constexpr std::int32_t kAmbiguousColumn  = -324;   // a bare column name in two tables
inline constexpr std::int32_t kCannotCreate     = -330;   // create_database: file exists / fails
inline constexpr std::int32_t kConstraint       = -530;   // another constraint of the table
inline constexpr std::int32_t kInTransaction    = -535;   // BEGIN WORK inside a transaction
inline constexpr std::int32_t kNoTransaction    = -255;   // COMMIT or ROLLBACK outside one
inline constexpr std::int32_t kEngine           = -999;   // any other failure of the engine
// clang-format on
}  // namespace err

// The client's message text for an SQL code, as a program shows it beside the code.
std::string_view message_for(std::int32_t sqlcode);

// ---------------------------------------------------------------------------------------------
// 5. Connection and statements
// ---------------------------------------------------------------------------------------------

// Every table made through the layer is described in the catalogue tables `systables` (tabname,
// tabid) and `syscolumns` (colname, tabid, colno, coltype, collength): coltype 0 CHAR,
// 1 SMALLINT, 2 INTEGER, 5 DECIMAL, 6 SERIAL, 7 DATE, plus 256 for NOT NULL; collength the CHAR
// width, SMALLINT 2, INTEGER, SERIAL and DATE 4, DECIMAL(p, s) p * 256 + s and a floating
// DECIMAL(p) p * 256 + 255. A SERIAL column must be a table's first column.

// Where a database is found: the file NAME.db in the current directory, then in each directory
// of DBPATH (separated by ':'), in order. nullopt when there is none.
std::optional<std::filesystem::path> find_database(std::string_view name);

// Creates an empty database file at `file` (for the schema command and tests) and connects it.
std::int32_t create_database(const std::filesystem::path& file);

// Connects the process's one connection to a database by name (find_database) or, when the name
// holds a '/', by file path. The statement "database NAME" through execute does the same.
std::int32_t connect(std::string_view database);
void disconnect();  // drops the temporary tables; no-op when not connected
bool connected();

// A binding of an output host variable: the fetched value is converted into it.
class Out {
public:
    template <std::size_t N>
    Out(Char<N>& c) : kind_(Type::Char), width_(N), target_(c.data.data()) {}  // NOLINT
    Out(std::int16_t& v) : kind_(Type::SmallInt), target_(&v) {}               // NOLINT
    Out(std::int32_t& v) : kind_(Type::Integer), target_(&v) {}                // NOLINT
    Out(Date& d) : kind_(Type::Date), target_(&d) {}                           // NOLINT
    Out(Decimal& d) : kind_(Type::Decimal), target_(&d) {}                     // NOLINT
    // A typed Value is converted into its type and width; an untyped Value() takes the value
    // whole.
    Out(Value& v) : kind_(v.type), width_(v.width), target_(&v), whole_value_(true) {}  // NOLINT
    // Stores a value converted to the target's type; returns 0 or an error code.
    std::int32_t store(const Value& value) const;
    // Stores the CHAR(width) value of these characters (blank-padded to the width), as store()
    // of that value does, without making the value: the path of a fetched CHAR column.
    std::int32_t store_chars(std::string_view chars, int width) const;
    Type type() const { return kind_; }
    int width() const { return width_; }

private:
    Out(Type kind, int width, char* target) : kind_(kind), width_(width), target_(target) {}

    Type kind_;
    int width_ = 0;
    void* target_;
    bool whole_value_ = false;
};

using Inputs = std::vector<Value>;
using Outputs = std::vector<Out>;

// Executes one statement with "?" inputs (DDL, INSERT, UPDATE, DELETE, DROP TABLE, a SELECT ...
// INTO TEMP, "database NAME", "close database"). Returns sqlca.sqlcode.
std::int32_t execute(std::string_view statement, const Inputs& inputs = {});

// A singleton select: the one row goes into the outputs. 100 when no row is found (the outputs
// then keep what they held); kNotOneRow when more than one row is found.
std::int32_t select_into(std::string_view statement, const Inputs& inputs, const Outputs& outputs);

// A statement prepared from a text held in a variable.
class Prepared {
public:
    Prepared() = default;
    std::int32_t prepare(std::string_view statement);  // translates and checks the text
    std::int32_t execute(const Inputs& inputs = {});
    const std::string& text() const { return text_; }
    bool ready() const { return ready_; }

private:
    std::string text_;
    bool ready_ = false;
};

enum class Fetch { Next, Prior, First, Last, Absolute, Relative, Current };

// A cursor, named as the program names it ("dcurs", "pcurs"). A scroll cursor may be fetched in
// any direction; NEXT past the last row and PRIOR before the first give 100 and stay put.
class Cursor {
public:
    explicit Cursor(std::string name, bool scroll = false);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    std::int32_t declare(std::string_view statement);
    std::int32_t declare(const Prepared& statement);
    // A cursor of which the program reads at most `max_rows` rows (the hit list's first 250):
    // the engine keeps only those rows of an ordered result instead of sorting all of it. The
    // rows and their order are those of the plain cursor; a fetch past them gives 100.
    std::int32_t declare(std::string_view statement, std::int32_t max_rows);
    std::int32_t open(const Inputs& inputs = {});
    std::int32_t fetch_next(const Outputs& outputs) { return fetch(Fetch::Next, 0, outputs); }
    std::int32_t fetch(Fetch where, std::int32_t n, const Outputs& outputs);
    // Closes the cursor; clears sqlcode first; closing a closed cursor is no failure.
    std::int32_t close();
    bool is_open() const;
    const std::string& name() const { return name_; }

private:
    struct State;
    std::string name_;
    bool scroll_;
    std::unique_ptr<State> state_;
};

}  // namespace sql
