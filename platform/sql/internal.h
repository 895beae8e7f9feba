// Inside the SQL client: the catalogue records, the dialect translator and the error helpers
// that the client's files share. Nothing above the layer includes this header.
//
// Divisions:
//   1. Catalogue records
//   2. The translation of one statement
//   3. MATCHES
//   4. Errors and the communication area
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/sql.h"

namespace sql::detail {

// ---------------------------------------------------------------------------------------------
// 1. Catalogue records
// ---------------------------------------------------------------------------------------------

// One column as the catalogue describes it.
struct Column {
    std::string name;        // lower case
    Type type = Type::Char;  // the dialect type
    int width = 0;           // CHAR width
    bool not_null = false;   // NOT NULL
    bool known = true;       // false: an expression column of a temp table, no type
    int precision = 16;      // DECIMAL precision
    int decimal_scale = -1;  // DECIMAL scale, -1 floating
};

// One table: a permanent table of the catalogue or a temporary table of this connection.
struct Table {
    std::string name;  // lower case
    bool temp = false;
    std::vector<Column> columns;  // in their order
    const Column* find(std::string_view column) const;
};

// The tables the translator may look at.
class Schema {
public:
    virtual ~Schema() = default;
    virtual const Table* find_table(std::string_view name) = 0;  // nullptr: no such table
    // A name that the engine knows but the program must not see (a statement naming it meets
    // kTableNotFound).
    virtual bool hidden(std::string_view) { return false; }
};

// The catalogue's codes: coltype and collength of a column (syscolumns).
int coltype_of(const Column& column);
int collength_of(const Column& column);
Column column_of(std::string_view name, int coltype, int collength);
// The type SQLite is given for a column ("CHAR(10)", "SMALLINT" ...) and back.
std::string declared_type(const Column& column);
Column column_of_declared(std::string_view name, const char* declared);

// The whole part of a number, its fraction cut off (toward zero) as a SMALLINT or INTEGER
// column takes it; nullopt when it lies beyond -limit .. limit.
std::optional<std::int64_t> whole_part(const Decimal& d, std::int64_t limit);

// ---------------------------------------------------------------------------------------------
// 2. The translation of one statement
// ---------------------------------------------------------------------------------------------

enum class Kind {
    Select,          // a SELECT
    SelectIntoTemp,  // SELECT ... INTO TEMP name
    Insert,          // INSERT
    Update,          // UPDATE
    Delete,          // DELETE
    CreateTable,     // CREATE [TEMP] TABLE
    CreateIndex,     // CREATE [UNIQUE] INDEX
    DropTable,       // DROP TABLE
    DropIndex,       // DROP INDEX
    Database,        // DATABASE name
    CloseDatabase,   // CLOSE DATABASE
    Begin,           // BEGIN WORK
    Commit,          // COMMIT WORK
    Rollback,        // ROLLBACK WORK
};

// How one "?" input is bound: the column it is compared with or assigned to, when the
// translator could tell.
struct Slot {
    int param = 0;            // SQLite parameter number; 0: not bound (the serial value)
    bool has_column = false;  // `column` holds the column of the context
    Column column;            // the context column
    bool assign = false;      // the value is stored into the column (INSERT, UPDATE SET)
    bool pattern = false;     // the value is a MATCHES pattern
};

struct Translation {
    std::int32_t error = 0;    // 0, or the code of a statement that cannot be run
    std::string error_object;  // what the error is about
    Kind kind = Kind::Select;
    std::string sqlite;       // the text for SQLite (for INTO TEMP the SELECT)
    std::vector<Slot> slots;  // one per "?", in the order of the inputs
    std::string target;       // the table of INTO TEMP, INSERT, CREATE, DROP
    std::string database;     // DATABASE name
    // CREATE TABLE
    bool temp = false;            // CREATE TEMP TABLE
    std::vector<Column> columns;  // the new table's columns
    // INSERT into a table whose first column is SERIAL
    bool serial = false;    // the layer assigns the SERIAL value
    int serial_param = 0;   // the SQLite parameter that carries it
    int serial_input = -1;  // the input that gave it, -1: `serial_literal`
    std::int64_t serial_literal = 0;
};

Translation translate(std::string_view text, Schema& schema);

// ---------------------------------------------------------------------------------------------
// 3. MATCHES
// ---------------------------------------------------------------------------------------------

// `value` MATCHES `pattern`: "*" any run, "?" one character, "[...]" a set or range ("^" first
// negates), "\" takes the next character as it is. Trailing blanks count in neither.
bool matches(std::string_view value, std::string_view pattern);

// ---------------------------------------------------------------------------------------------
// 4. Errors and the communication area
// ---------------------------------------------------------------------------------------------

void reset_sqlca();
std::int32_t fail(std::int32_t code, std::string_view object = {},
                  std::string_view engine_message = {});
// The client's code of an SQLite failure; `object` receives the table or column it names.
std::int32_t engine_code(int result, std::string_view message, std::string* object);
std::int32_t fail_engine(int result, std::string_view message);

}  // namespace sql::detail
