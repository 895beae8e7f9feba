// The communication area and the client's error codes: the one table that turns SQLite's
// results into the codes an application meets, and the message text of each code.
#include <sqlite3.h>

#include <array>

#include "platform/sql/internal.h"

namespace sql {

// One object for the whole process. It describes the latest outcome only, so it has to be read
// before the next reset_sqlca() or fail() overwrites it.
Sqlca sqlca;

namespace {

// How an SQLite failure becomes a client code. Rows are tried in order: the first whose result
// code matches (0: any), whose message begins with `prefix` and holds `holds` ("": any) gives
// the code. When `object` is set, the rest of the message after the prefix, up to `holds`,
// names the table or column of the error (sqlerrm).
struct EngineError {
    // Compared with the low byte of the result, so extended SQLite codes do not belong here: a row
    // holding one would never match.
    int result;               // primary SQLite result code, 0 for any
    // Its length also marks where the object's name starts, so in rows with `object` set it has to
    // include the blank or underscore before the name.
    std::string_view prefix;  // beginning of SQLite's message
    // Separates messages that begin alike. "table t has 4 columns but 3 values were supplied"
    // fails the " already exists" row and is caught by the " columns but " row further down.
    std::string_view holds;   // a text the message holds further on
    std::int32_t sqlcode;     // the client's code
    // When false, the caller's string is left as it was.
    bool object;              // the message names the object
};

// clang-format off
constexpr std::array kEngineErrors = {
    EngineError{SQLITE_ERROR,      "no such table: ",                    "",                err::kTableNotFound,     true},
    EngineError{SQLITE_ERROR,      "no such column: ",                   "",                err::kColumnNotFound,    true},
    EngineError{SQLITE_ERROR,      "table ",                             " already exists", err::kTableExists,       true},
    EngineError{SQLITE_ERROR,      "index ",                             " already exists", err::kIndexExists,       true},
    EngineError{SQLITE_ERROR,      "table ",                             " columns but ",   err::kInsertCount,       false},
    EngineError{SQLITE_ERROR,      "",                                   " values for ",    err::kInsertCount,       false},
    EngineError{SQLITE_ERROR,      "ambiguous column name: ",            "",                err::kAmbiguousColumn,   true},
    EngineError{SQLITE_ERROR,      "near ",                              "",                err::kSyntax,            false},
    EngineError{SQLITE_ERROR,      "incomplete input",                   "",                err::kSyntax,            false},
    EngineError{SQLITE_ERROR,      "unrecognized token",                 "",                err::kSyntax,            false},
    EngineError{SQLITE_CONSTRAINT, "UNIQUE constraint failed: ",         "",                err::kDuplicate,         true},
    EngineError{SQLITE_CONSTRAINT, "PRIMARY KEY constraint failed",      "",                err::kDuplicate,         false},
    EngineError{SQLITE_CONSTRAINT, "NOT NULL constraint failed: ",       "",                err::kNullNotAllowed,    true},
    EngineError{SQLITE_CONSTRAINT, "CHECK constraint failed: smallint_", "",                err::kSmallIntTooLarge,  true},
    EngineError{SQLITE_CONSTRAINT, "CHECK constraint failed: integer_",  "",                err::kValueTooLarge,     true},
    EngineError{SQLITE_CONSTRAINT, "",                                   "",                err::kConstraint,        false},
    EngineError{SQLITE_BUSY,       "",                                   "",                err::kLocked,            false},
    EngineError{SQLITE_LOCKED,     "",                                   "",                err::kLocked,            false},
    EngineError{SQLITE_FULL,       "",                                   "",                err::kDiskFull,          false},
    EngineError{SQLITE_READONLY,   "",                                   "",                err::kReadOnly,          false},
    EngineError{SQLITE_CANTOPEN,   "",                                   "",                err::kDatabaseNotFound,  false},
    EngineError{SQLITE_NOTADB,     "",                                   "",                err::kIo,                false},
    EngineError{SQLITE_CORRUPT,    "",                                   "",                err::kIo,                false},
    EngineError{SQLITE_IOERR,      "",                                   "",                err::kIo,                false},
    EngineError{SQLITE_PERM,       "",                                   "",                err::kIo,                false},
    EngineError{SQLITE_NOMEM,      "",                                   "",                err::kNoMemory,          false},
    EngineError{SQLITE_RANGE,      "",                                   "",                err::kHostVariables,     false},
    EngineError{SQLITE_ERROR,      "",                                   "",                err::kSyntax,            false},
    EngineError{0,                 "",                                   "",                err::kEngine,            false},
};
// clang-format on

// The client's message for each code.
struct Message {
    std::int32_t sqlcode;
    // Points to a string literal, so the view message_for() returns stays valid for the whole run.
    std::string_view text;
};

// clang-format off
constexpr std::array kMessages = {
    Message{0,                       "No error."},
    Message{kNotFound,               "No row was found."},
    Message{err::kSyntax,            "A syntax error has occurred."},
    Message{err::kTableNotFound,     "The specified table is not in the database."},
    Message{err::kIo,                "The database file cannot be read."},
    Message{err::kColumnNotFound,    "Column not found in any table in the query."},
    Message{err::kInsertCount,       "The number of columns in INSERT does not match the number of VALUES."},
    Message{err::kDuplicate,         "Could not insert new row - duplicate value in a UNIQUE INDEX column."},
    Message{err::kLocked,            "Could not do a physical-order read to fetch next row: the table is locked."},
    Message{err::kNotOneRow,         "The query returned more than one row."},
    Message{err::kTableExists,       "The table already exists in the database."},
    Message{err::kIndexExists,       "The index already exists in the database."},
    Message{err::kAmbiguousColumn,   "The column name is ambiguous: it occurs in more than one table."},
    Message{err::kDatabaseNotFound,  "Database not found or no system permission."},
    Message{err::kCannotCreate,      "Cannot create the database: the file already exists or cannot be made."},
    Message{err::kNoDatabase,        "Database not selected yet."},
    Message{err::kNullNotAllowed,    "Cannot insert a null into a column that does not allow nulls."},
    Message{err::kConstraint,        "A constraint of the table was violated."},
    Message{err::kInTransaction,     "Already in a transaction."},
    Message{err::kNoTransaction,     "Not in a transaction."},
    Message{err::kDiskFull,          "The disk is full: the change was not stored."},
    Message{err::kReadOnly,          "The database is read-only: the change was not stored."},
    Message{err::kNoMemory,          "Out of memory."},
    Message{err::kCursorNotOpen,     "The cursor has not been opened."},
    Message{err::kCursorNotDeclared, "The cursor or statement is not available."},
    Message{err::kEngine,            "The database engine reported an error."},
    Message{err::kBadNumber,         "Value cannot be converted to a number."},
    Message{err::kSmallIntTooLarge,  "The value does not fit a SMALLINT."},
    Message{err::kValueTooLarge,     "The value does not fit an INTEGER or its variable."},
    Message{err::kBadDate,           "Value cannot be converted to a date."},
};
// clang-format on

}  // namespace

// Walks the table and takes the first row with the code. A new code needs its own row in kMessages
// to get a specific text.
std::string_view message_for(std::int32_t sqlcode) {
    for (const Message& m : kMessages)
        if (m.sqlcode == sqlcode) return m.text;
    // A code without a row still gets a text, so callers need not handle an empty one.
    return "An unknown SQL error has occurred.";
}

namespace detail {

// Clears the texts along with the code; otherwise a statement that succeeds would still show the
// object and engine message of an earlier failure.
void reset_sqlca() {
    sqlca.sqlcode = 0;
    sqlca.sqlerrd = {};
    sqlca.sqlerrm.clear();
    sqlca.engine_message.clear();
}

// Records an error and hands the same code back, so a caller can set the area and return in one
// statement, as fail_engine() does. Both texts are copied, so the views need only live for the
// call. sqlerrd is not touched and keeps what it held before.
std::int32_t fail(std::int32_t code, std::string_view object, std::string_view engine_message) {
    sqlca.sqlcode = code;
    sqlca.sqlerrm = std::string(object);
    sqlca.engine_message = std::string(engine_message);
    return code;
}

// `object` may be null when the name is not wanted. It is written only if the matching row says
// that the message names one, so the caller should pass it in empty.
std::int32_t engine_code(int result, std::string_view message, std::string* object) {
    // Extended result codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is
    // 2067 = 8 * 256 + 19, which leaves 19, SQLITE_CONSTRAINT.
    const int primary = result & 0xff;
    // The first match wins, so a specific row has to stand above the general row for its result
    // code. If the blank SQLITE_CONSTRAINT row moved up, duplicates and nulls would all be
    // reported as kConstraint.
    for (const EngineError& e : kEngineErrors) {
        if (e.result != 0 && e.result != primary) continue;
        // A message shorter than the prefix just gives a shorter piece that compares unequal. Past
        // this line the message is known to be at least as long as the prefix.
        if (message.substr(0, e.prefix.size()) != e.prefix) continue;
        // `at` is where the object's name ends: the end of the message, or the start of `holds`.
        // The search begins after the prefix, so `at` can never lie before it and the length taken
        // below cannot wrap around.
        const std::size_t at =
            e.holds.empty() ? message.size() : message.find(e.holds, e.prefix.size());
        if (at == std::string_view::npos) continue;
        // In "table note_head already exists" the prefix takes 6 characters and " already exists"
        // is found at 15, so the 9 characters between them, note_head, are the object. "CHECK
        // constraint failed: smallint_b" gives b.
        if (object != nullptr && e.object)
            *object = std::string(message.substr(e.prefix.size(), at - e.prefix.size()));
        return e.sqlcode;
    }
    // The table's last row accepts any result and any message, so the loop itself already returns;
    // this gives the same code should that row ever be removed.
    return err::kEngine;
}

// The name has to be worked out before fail() can store it. For rows that name nothing it stays
// empty, which also wipes the object of an earlier error, while the engine's full message is kept
// beside the client's code.
std::int32_t fail_engine(int result, std::string_view message) {
    std::string object;
    std::int32_t code = engine_code(result, message, &object);
    return fail(code, object, message);
}

}  // namespace detail

}  // namespace sql
