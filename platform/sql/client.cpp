// The connection to the database and the statements run on it: the process's one SQLite
// connection, the catalogue (systables, syscolumns) that describes every table made through
// the layer, the binding of inputs and the conversion of fetched values, writes that take the
// database's write lock first and wait for other workstations, temporary tables, singleton
// selects, prepared statements and cursors.
//
// Divisions:
//   1. The connection and its catalogue
//   2. Finding, creating and connecting a database
//   3. Inputs and fetched values
//   4. Writes and their retries
//   5. execute
//   6. select_into and Prepared
//   7. Cursor
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <thread>

#include "platform/ascii/ascii.h"
#include "platform/sql/internal.h"

namespace sql {

using detail::Column;
using detail::fail;
using detail::fail_engine;
using detail::Kind;
using detail::Table;
using detail::Translation;

// ---------------------------------------------------------------------------------------------
// 1. The connection and its catalogue
// ---------------------------------------------------------------------------------------------

namespace {

// How long a workstation waits for another one's write before it tries again, and how long in
// all before it gives up with kLocked.
constexpr int kBusyWaitMs = 2000;
constexpr int kWriteGiveUpMs = 120000;

// The one connection is used by the program's one thread: the engine need not lock it at every
// call (its own locks between processes stay).
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

// A prepared SQLite statement, finalized when it goes, or, when it was prepared through
// prepare() below, given back to the connection's statements for the next use of its text.
struct Stmt {
    sqlite3_stmt* p = nullptr;
    std::string text;              // the text it is kept under; empty: not kept
    std::uint64_t generation = 0;  // the connection it was prepared on
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();
    void release();  // gives the statement back (or finalizes it); p is null afterwards
};

// A singleton select as it was translated and prepared, ready to be run again.
struct CachedSelect {
    Translation translation;   // its inputs, from the text
    Stmt stmt;                 // prepared on the connection, reset between uses
    std::uint64_t schema = 0;  // the connection's schema_version it was made under
};

// The prepared statements of the connection that are not in use, by their text: a text run
// again (a catalogue lookup, the hit list's select, a query's fill of tmptab) is parsed and
// planned once. The engine prepares a statement again by itself when the schema it was made
// under has changed.
class Statements {
public:
    // A statement of the text, idle and reset: a kept one or nullptr.
    sqlite3_stmt* take(std::string_view text) {
        auto it = idle_.find(text);
        if (it == idle_.end()) return nullptr;
        sqlite3_stmt* st = it->second;
        idle_.erase(it);
        return st;
    }
    void give_back(std::string text, sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (idle_.size() >= kKept) clear();
        idle_.emplace(std::move(text), st);
    }
    void clear() {
        for (auto& [text, st] : idle_) sqlite3_finalize(st);
        idle_.clear();
    }

private:
    static constexpr std::size_t kKept = 96;  // statements kept before they are all let go
    std::multimap<std::string, sqlite3_stmt*, std::less<>> idle_;
};

class Connection final : public detail::Schema {
public:
    sqlite3* db = nullptr;
    std::uint64_t generation = 1;         // changes on every connect and disconnect
    std::uint64_t schema_version = 0;     // changes whenever a table is read, made or dropped
    std::map<std::string, Table> tables;  // permanent tables read so far
    std::map<std::string, Table> temps;   // this connection's temporary tables
    std::map<std::string, std::int64_t> temp_serials;  // SERIAL counters of temporary tables
    std::map<std::string, std::int64_t> work_serials;  // SERIAL values given in BEGIN WORK
    std::string file;                                  // the database file
    Statements statements;                             // prepared statements not in use
    // Temporary tables made by SELECT ... INTO TEMP and dropped since, kept empty under their
    // name: the next SELECT ... INTO TEMP of the same name and columns fills the kept table
    // instead of making one, so that the schema, and every statement prepared on it, stays as
    // it is. To the statements of the program a kept table is not there.
    std::map<std::string, Table, std::less<>> kept;
    // Temporary tables made by INTO TEMP, with the rows they were filled with. They lie in a
    // database of their own beside the connection's temporary one (kQueryTables), when it
    // could be attached, so that a large one goes whole when it is dropped, without the engine
    // reading every page of it back to free it.
    std::map<std::string, std::int64_t, std::less<>> filled;
    bool query_tables = false;    // kQueryTables is attached
    sqlite3* reserved = nullptr;  // the file of SERIAL values reserved in BEGIN WORK, when open
    // Singleton selects by their text: a program that asks the same question for every row it
    // handles has it translated and prepared once.
    std::map<std::string, std::unique_ptr<CachedSelect>, std::less<>> selects;

    bool hidden(std::string_view name) override { return kept.find(name) != kept.end(); }

    const Table* find_table(std::string_view name) override {
        const std::string key(name);
        if (auto it = temps.find(key); it != temps.end()) return &it->second;
        if (auto it = tables.find(key); it != tables.end()) return &it->second;
        return load(key);
    }

    // Reads a table's columns from the catalogue.
    const Table* load(const std::string& name);

    // Prepares a statement to be kept for its text, or takes the one kept: an SQLite code.
    int prepare_kept(std::string_view text, Stmt& st) {
        st.release();
        st.generation = generation;
        st.text = std::string(text);
        st.p = statements.take(text);
        if (st.p != nullptr) return SQLITE_OK;
        const int rc = sqlite3_prepare_v2(db, st.text.data(), static_cast<int>(st.text.size()),
                                          &st.p, nullptr);
        if (rc != SQLITE_OK) st.text.clear();
        return rc;
    }

    void close() {
        selects.clear();  // their statements go before the connection
        statements.clear();
        kept.clear();
        filled.clear();
        query_tables = false;
        if (db != nullptr) sqlite3_close_v2(db);
        db = nullptr;
        if (reserved != nullptr) sqlite3_close_v2(reserved);
        reserved = nullptr;
        file.clear();
        tables.clear();
        temps.clear();
        temp_serials.clear();
        work_serials.clear();
        ++generation;
    }
};

// The connection lives as long as the process: statements of objects that outlive the others
// at its end (a cursor of a static object) still find it.
Connection& conn = *new Connection;

Stmt::~Stmt() { release(); }

void Stmt::release() {
    if (p != nullptr) {
        if (!text.empty() && generation == conn.generation && conn.db != nullptr)
            conn.statements.give_back(std::move(text), p);
        else
            sqlite3_finalize(p);
    }
    p = nullptr;
    text.clear();
}

// Reads a table's columns from the catalogue.
const Table* Connection::load(const std::string& name) {
    if (db == nullptr) return nullptr;
    Stmt st;
    if (prepare_kept("SELECT c.colname, c.coltype, c.collength FROM systables t, "
                     "syscolumns c WHERE t.tabname = ?1 AND c.tabid = t.tabid "
                     "ORDER BY c.colno",
                     st) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_text(st.p, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    Table table;
    table.name = name;
    while (sqlite3_step(st.p) == SQLITE_ROW) {
        const auto* colname = reinterpret_cast<const char*>(sqlite3_column_text(st.p, 0));
        table.columns.push_back(detail::column_of(colname != nullptr ? colname : "",
                                                  sqlite3_column_int(st.p, 1),
                                                  sqlite3_column_int(st.p, 2)));
    }
    if (table.columns.empty()) return nullptr;
    ++schema_version;
    return &(tables[name] = std::move(table));
}

int exec(const char* text) { return sqlite3_exec(conn.db, text, nullptr, nullptr, nullptr); }

std::int32_t fail_db() {
    return fail_engine(sqlite3_extended_errcode(conn.db), sqlite3_errmsg(conn.db));
}

std::int32_t prepare(std::string_view text, Stmt& st) {
    if (conn.prepare_kept(text, st) != SQLITE_OK) return fail_db();
    return 0;
}

// The client's MATCHES: match(pattern, value), which SQLite calls for "value MATCH pattern".
void match_function(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const int pattern_size = sqlite3_value_bytes(args[0]);
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const int value_size = sqlite3_value_bytes(args[1]);
    sqlite3_result_int(context, detail::matches({value, static_cast<std::size_t>(value_size)},
                                                {pattern, static_cast<std::size_t>(pattern_size)})
                                    ? 1
                                    : 0);
}

// The engine's memory for the database file, as the installation sets it: the page cache of
// each database of the connection in KiB (QV_SQL_CACHE_KB) and the size of the memory map
// through which the database file is read, in MiB (QV_SQL_MAP_MB, 0 for none). A value that is
// not a whole number in range counts as unset. The defaults are measured on an invoice table of
// a million rows (bench/sql_query_bench): a map that holds the whole file reads its pages at
// memory speed (a listing of every row in about two thirds of the time without it) and costs
// no memory of the program's own, the pages being the system's file cache; a page cache larger
// than the engine's usual 2000 KiB gains nothing once the map is there, and costs its size.
struct EngineMemory {
    const char* variable;        // the environment variable
    std::int64_t default_value;  // when it is unset
    std::int64_t max_value;      // the largest value taken
};
constexpr EngineMemory kCacheKib = {"QV_SQL_CACHE_KB", 2000, 16LL * 1024 * 1024};
constexpr EngineMemory kMapMib = {"QV_SQL_MAP_MB", 1024, 1024LL * 1024};

std::int64_t setting(const EngineMemory& s) {
    const char* text = std::getenv(s.variable);
    if (text == nullptr) return s.default_value;
    std::int64_t value = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end || ptr == text || value < 0 || value > s.max_value)
        return s.default_value;
    return value;
}

// The database of the tables of SELECT ... INTO TEMP: a temporary file of its own, removed when
// it is let go, set up as the connection's temporary database is.
constexpr const char* kQueryTables = "qv_query";

// Attaches it anew (false when it cannot be: the temporary database then holds those tables).
bool attach_query_tables(sqlite3* db) {
    const std::string cache = std::to_string(setting(kCacheKib));
    const std::string text = std::string("ATTACH DATABASE '' AS ") + kQueryTables + "; PRAGMA " +
                             kQueryTables + ".page_size = 16384; PRAGMA " + kQueryTables +
                             ".cache_size = -" + cache;
    return sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Settings of every connection: waits for other workstations, no double-quoted literals (the
// translator writes every literal in single quotes), the client's MATCHES, case-sensitive
// LIKE, the engine's memory, and the shared journal that lets several processes read while one
// writes. Each setting is checked: 0, or the code of the first that fails (in sqlca, with the
// setting named in the engine's message).
std::int32_t configure(sqlite3* db) {
    const auto failed = [db](int rc, std::string_view what) {
        const int code = rc != SQLITE_OK && rc != SQLITE_ROW ? rc : sqlite3_extended_errcode(db);
        return fail_engine(code, std::string(what) + ": " + sqlite3_errmsg(db));
    };
    const auto pragma = [db](const std::string& text) {
        return sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
    };
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyWaitMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    int rc = sqlite3_create_function_v2(db, "match", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        match_function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc, "the function match");
    if ((rc = pragma("PRAGMA case_sensitive_like = ON")) != SQLITE_OK)
        return failed(rc, "PRAGMA case_sensitive_like");
    // Temporary tables (tmptab of a query, up to every row of a document table) are written
    // once and read in order: pages of 16 KiB make filling, sorting and dropping them about
    // twice as fast as the database's own 4 KiB. Larger pages would not fit the 64 KiB in which
    // the engine keeps a statement's journal in memory, and every statement on a temporary
    // table would then write to its file. The size comes first: the cache of the same memory is
    // counted in pages of it.
    const std::string cache = std::to_string(setting(kCacheKib));
    const std::string memory[] = {
        "PRAGMA temp.page_size = 16384",
        "PRAGMA temp.cache_size = -" + cache,
        "PRAGMA main.cache_size = -" + cache,
        "PRAGMA mmap_size = " + std::to_string(setting(kMapMib) * 1024 * 1024),
    };
    for (const std::string& text : memory)
        if ((rc = pragma(text)) != SQLITE_OK) return failed(rc, text);
    // The shared journal: a database that cannot take it would lock the other workstations out
    // differently, so it is not used at all then.
    for (const char* text : {"PRAGMA journal_mode", "PRAGMA journal_mode = WAL"}) {
        Stmt mode;
        rc = sqlite3_prepare_v2(db, text, -1, &mode.p, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(mode.p);
        if (rc != SQLITE_ROW) return failed(rc, text);
        const auto* current = reinterpret_cast<const char*>(sqlite3_column_text(mode.p, 0));
        const std::string_view now = current != nullptr ? current : "";
        if (now == "wal") {
            conn.query_tables = attach_query_tables(db);
            return 0;
        }
        if (text[std::strlen(text) - 1] == 'L')
            return fail(err::kEngine, "journal_mode",
                        "PRAGMA journal_mode = WAL: the database stays in journal mode \"" +
                            std::string(now) +
                            "\", so workstations could not read while one writes");
    }
    return 0;
}

// The engine's process-wide settings, made once before its first connection: it keeps no
// statistics of its memory, which would cost a lock at every allocation of the one thread, and
// a page cache takes its memory page by page as it fills, instead of a block of twenty pages
// at its first page (for a database that holds a few pages, as the temporary one mostly does).
void configure_engine() {
    static const bool done = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)done;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 2. Finding, creating and connecting a database
// ---------------------------------------------------------------------------------------------

std::optional<std::filesystem::path> find_database(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    const std::string file = std::string(name) + ".db";
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return std::filesystem::path(file);
    const char* dbpath = std::getenv("DBPATH");
    if (dbpath == nullptr) return std::nullopt;
    std::string_view rest = dbpath;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(dir) / file;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

namespace {

// The catalogue's own tables, described in themselves as tables 1 and 2.
constexpr std::string_view kCatalogue[] = {
    "create table systables ( tabname char ( 18 ) not null , tabid integer not null )",
    "create table syscolumns ( colname char ( 18 ) not null , tabid integer not null , "
    "colno smallint not null , coltype smallint not null , collength smallint not null )",
};

// Enters a new permanent table into systables and syscolumns (and the SERIAL counters).
std::int32_t register_table(const Table& table, int tabid) {
    Stmt st;
    if (prepare("INSERT INTO systables (tabname, tabid) VALUES (?1, ?2)", st) < 0)
        return sqlca.sqlcode;
    sqlite3_bind_text(st.p, 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st.p, 2, tabid);
    if (sqlite3_step(st.p) != SQLITE_DONE) return fail_db();
    Stmt col;
    if (prepare("INSERT INTO syscolumns (colname, tabid, colno, coltype, collength) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                col) < 0)
        return sqlca.sqlcode;
    int colno = 1;
    for (const Column& c : table.columns) {
        sqlite3_reset(col.p);
        sqlite3_bind_text(col.p, 1, c.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(col.p, 2, tabid);
        sqlite3_bind_int(col.p, 3, colno++);
        sqlite3_bind_int(col.p, 4, detail::coltype_of(c));
        sqlite3_bind_int(col.p, 5, detail::collength_of(c));
        if (sqlite3_step(col.p) != SQLITE_DONE) return fail_db();
    }
    if (!table.columns.empty() && table.columns.front().type == Type::Serial) {
        Stmt serial;
        if (prepare("INSERT INTO sysserial (tabname, last) VALUES (?1, 0)", serial) < 0)
            return sqlca.sqlcode;
        sqlite3_bind_text(serial.p, 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(serial.p) != SQLITE_DONE) return fail_db();
    }
    return 0;
}

}  // namespace

std::int32_t create_database(const std::filesystem::path& file) {
    detail::reset_sqlca();
    disconnect();
    configure_engine();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return fail(err::kCannotCreate, file.string());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, kOpenFlags | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return fail(err::kCannotCreate, file.string(), message);
    }
    conn.db = db;
    conn.file = file.string();
    if (configure(db) < 0) {
        const std::int32_t code = fail(err::kCannotCreate, file.string(), sqlca.engine_message);
        conn.close();
        return code;
    }
    // The catalogue tables, made as any table is, then entered into themselves.
    exec("BEGIN IMMEDIATE");
    std::int32_t code = 0;
    std::vector<Table> made;
    for (std::string_view text : kCatalogue) {
        Translation t = detail::translate(text, conn);
        if (exec(t.sqlite.c_str()) != SQLITE_OK) {
            code = fail_db();
            break;
        }
        made.push_back(Table{t.target, false, t.columns});
    }
    if (code == 0 &&
        exec("CREATE TABLE sysserial (tabname TEXT PRIMARY KEY, last INTEGER NOT NULL)") !=
            SQLITE_OK)
        code = fail_db();
    for (std::size_t k = 0; code == 0 && k < made.size(); ++k)
        code = register_table(made[k], static_cast<int>(k) + 1);
    if (code == 0 && exec("COMMIT") != SQLITE_OK) code = fail_db();
    if (code < 0) {
        exec("ROLLBACK");
        conn.close();
        std::filesystem::remove(file, ec);
        return code;
    }
    detail::reset_sqlca();
    return 0;
}

namespace {

// What a database whose directory may not be written is refused with: the directory and the
// file that cannot be made there.
std::string unwritable_directory(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(file, ec).parent_path();
    if (ec) dir = file.parent_path();
    return "the directory " + dir.string() + " may not be written, so " + file.filename().string() +
           "-shm cannot be made there";
}

}  // namespace

std::int32_t connect(std::string_view database) {
    detail::reset_sqlca();
    disconnect();
    configure_engine();
    std::filesystem::path file;
    if (database.find('/') != std::string_view::npos) {
        file = std::filesystem::path(std::string(database));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            return fail(err::kDatabaseNotFound, database);
    } else {
        auto found = find_database(database);
        if (!found) return fail(err::kDatabaseNotFound, database);
        file = *found;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return fail(err::kDatabaseNotFound, database, message);
    }
    conn.db = db;
    conn.file = file.string();
    std::int32_t configured = configure(db);
    if (configured == 0 && exec("SELECT count(*) FROM systables") != SQLITE_OK)
        configured = fail_db();
    if (configured < 0) {
        // A file that is no database at all cannot be read; one without the catalogue is not a
        // database of this client. The shared journal needs its shared-memory file beside the
        // database: where no other workstation has it open and the directory may not be
        // written, the file cannot even be read (with those files in place it is read, and only
        // a change meets kReadOnly).
        const int primary = sqlite3_errcode(db) & 0xff;
        std::int32_t code = configured;
        if (primary == SQLITE_ERROR)
            code = fail(err::kDatabaseNotFound, database, sqlca.engine_message);
        else if (primary == SQLITE_READONLY)
            code = fail(err::kDatabaseNotFound, unwritable_directory(file), sqlca.engine_message);
        conn.close();
        return code;
    }
    return 0;
}

void disconnect() { conn.close(); }

bool connected() { return conn.db != nullptr; }

// ---------------------------------------------------------------------------------------------
// 3. Inputs and fetched values
// ---------------------------------------------------------------------------------------------

namespace {

bool is_number_type(Type t) {
    return t == Type::SmallInt || t == Type::Integer || t == Type::Serial || t == Type::Decimal;
}

int bind_decimal(sqlite3_stmt* st, int param, const Decimal& d) {
    if (d.scale() <= 0) {
        std::int64_t m = d.mantissa();
        int s = d.scale();
        bool fits = true;
        while (s < 0 && fits) {
            if (m > INT64_MAX / 10 || m < INT64_MIN / 10) fits = false;
            m *= 10;
            ++s;
        }
        if (fits) return sqlite3_bind_int64(st, param, m);
    }
    return sqlite3_bind_double(st, param, d.to_double());
}

bool is_whole_type(Type t) {
    return t == Type::SmallInt || t == Type::Integer || t == Type::Serial;
}

// Binds a number: one stored into a SMALLINT or INTEGER column as the whole part that the column
// keeps of it, out of the column's range refused as its range check refuses it.
std::int32_t bind_number(sqlite3_stmt* st, const detail::Slot& slot, const Decimal& d) {
    const Column* c = slot.has_column ? &slot.column : nullptr;
    if (c == nullptr || !slot.assign || !is_whole_type(c->type))
        return bind_decimal(st, slot.param, d), 0;
    const bool small = c->type == Type::SmallInt;
    const std::optional<std::int64_t> whole = detail::whole_part(d, small ? 32767 : INT32_MAX);
    if (!whole) return fail(small ? err::kSmallIntTooLarge : err::kValueTooLarge, c->name);
    return sqlite3_bind_int64(st, slot.param, *whole), 0;
}

std::string clipped(std::string_view s) { return std::string(ascii::trimmed_right(s)); }

// Binds one input: CHAR values lose their trailing blanks (all blanks is NULL); the context
// column decides how a CHAR is read (a date, a number) and cuts a stored CHAR to its width;
// number sentinels are NULL.
std::int32_t bind_one(sqlite3_stmt* st, const detail::Slot& slot, const Value& v) {
    const Column* c = slot.has_column ? &slot.column : nullptr;
    const int p = slot.param;
    switch (v.type) {
        case Type::Char: {
            std::string text = clipped(v.text);
            if (text.empty()) return sqlite3_bind_null(st, p), 0;
            if (c != nullptr && !slot.pattern && c->type == Type::Date) {
                auto d = parse_date(text, DateFormat::from_environment());
                if (!d) return fail(err::kBadDate, text);
                return sqlite3_bind_int(st, p, d->day), 0;
            }
            if (c != nullptr && !slot.pattern && is_number_type(c->type)) {
                auto d = Decimal::parse(text);
                if (!d) return fail(err::kBadNumber, text);
                return bind_number(st, slot, *d);
            }
            if (c != nullptr && slot.assign && c->type == Type::Char) {
                text =
                    clipped(std::string_view(text).substr(0, static_cast<std::size_t>(c->width)));
                if (text.empty()) return sqlite3_bind_null(st, p), 0;
            }
            sqlite3_bind_text(st, p, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            return 0;
        }
        case Type::SmallInt:
        case Type::Integer:
        case Type::Serial:
            if (v.is_null()) return sqlite3_bind_null(st, p), 0;
            if ((c != nullptr && slot.assign && c->type == Type::Char) || slot.pattern) {
                const std::string text = std::to_string(v.number);
                sqlite3_bind_text(st, p, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
                return 0;
            }
            return sqlite3_bind_int64(st, p, v.number), 0;
        case Type::Date:
            if (v.is_null()) return sqlite3_bind_null(st, p), 0;
            if ((c != nullptr && slot.assign && c->type == Type::Char) || slot.pattern) {
                const std::string text = format_date(Date{static_cast<std::int32_t>(v.number)},
                                                     DateFormat::from_environment());
                sqlite3_bind_text(st, p, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
                return 0;
            }
            return sqlite3_bind_int64(st, p, v.number), 0;
        case Type::Decimal:
            if (v.is_null()) return sqlite3_bind_null(st, p), 0;
            if ((c != nullptr && slot.assign && c->type == Type::Char) || slot.pattern) {
                const std::string text = v.decimal.to_string();
                sqlite3_bind_text(st, p, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
                return 0;
            }
            return bind_number(st, slot, v.decimal);
    }
    return 0;
}

std::int32_t bind_inputs(sqlite3_stmt* st, const Translation& t, const Inputs& inputs) {
    if (inputs.size() != t.slots.size()) return fail(err::kHostVariables);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (t.slots[k].param == 0) continue;
        if (std::int32_t code = bind_one(st, t.slots[k], inputs[k]); code < 0) return code;
    }
    return 0;
}

// The columns of a statement's result, typed by their declared types: the first `limit` of them
// when it is given.
std::vector<Column> result_columns(sqlite3_stmt* st, int limit = INT_MAX) {
    std::vector<Column> cols;
    const int n = std::min(sqlite3_column_count(st), limit);
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(st, i);
        cols.push_back(detail::column_of_declared(name != nullptr ? name : "",
                                                  sqlite3_column_decltype(st, i)));
    }
    return cols;
}

std::string column_text(sqlite3_stmt* st, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return text != nullptr
               ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, i)))
               : std::string();
}

Value number_value(Type type, std::int64_t number) {
    Value v;
    v.type = type;
    v.number = number;
    return v;
}

// One fetched value in the type of its column; an expression (COUNT(*), MAX ...) takes the type
// of what SQLite computed.
Value column_value(sqlite3_stmt* st, int i, const Column& c) {
    const int kind = sqlite3_column_type(st, i);
    if (!c.known) {
        switch (kind) {
            case SQLITE_NULL: return Value::null_of(Type::Integer);
            case SQLITE_INTEGER: {
                const std::int64_t x = sqlite3_column_int64(st, i);
                if (x > kNullInteger && x <= INT32_MAX) return number_value(Type::Integer, x);
                return Value(Decimal::from_int(x));
            }
            case SQLITE_FLOAT: return Value(Decimal::from_double(sqlite3_column_double(st, i)));
            default: return Value(std::string_view(column_text(st, i)));
        }
    }
    switch (c.type) {
        case Type::Char:
            return Value::char_of(kind == SQLITE_NULL ? std::string() : column_text(st, i),
                                  c.width);
        case Type::SmallInt:
        case Type::Integer:
        case Type::Serial:
        case Type::Date:
            if (kind == SQLITE_NULL) return Value::null_of(c.type);
            if (kind == SQLITE_TEXT && c.type == Type::Date) {
                auto d = parse_date(column_text(st, i), DateFormat::from_environment());
                return d ? Value(*d) : Value::null_of(Type::Date);
            }
            return number_value(c.type, sqlite3_column_int64(st, i));
        case Type::Decimal:
            switch (kind) {
                case SQLITE_NULL: return Value(Decimal::null());
                case SQLITE_INTEGER: return Value(Decimal::from_int(sqlite3_column_int64(st, i)));
                case SQLITE_FLOAT: return Value(Decimal::from_double(sqlite3_column_double(st, i)));
                default: {
                    auto d = Decimal::parse(column_text(st, i));
                    return Value(d ? *d : Decimal::null());
                }
            }
    }
    return {};
}

// One fetched value into its output. A CHAR column's characters go straight into the output,
// without a Value made in between.
std::int32_t store_column(sqlite3_stmt* st, int i, const Column& c, const Out& out) {
    if (c.known && c.type == Type::Char) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
        return out.store_chars(text != nullptr ? std::string_view(text, size) : std::string_view(),
                               c.width);
    }
    return out.store(column_value(st, i, c));
}

// Stores a row into the outputs; the first failed conversion gives the result.
std::int32_t store_row(sqlite3_stmt* st, const std::vector<Column>& cols, const Outputs& outputs) {
    if (outputs.size() > cols.size()) return fail(err::kHostVariables);
    std::int32_t code = 0;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::int32_t r = store_column(st, static_cast<int>(k), cols[k], outputs[k]);
        if (r < 0 && code == 0) code = fail(r, cols[k].name);
    }
    return code;
}

std::int32_t store_values(const std::vector<Value>& row, const std::vector<Column>& cols,
                          const Outputs& outputs) {
    if (outputs.size() > row.size()) return fail(err::kHostVariables);
    std::int32_t code = 0;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::int32_t r = outputs[k].store(row[k]);
        if (r < 0 && code == 0) code = fail(r, cols[k].name);
    }
    return code;
}

// The first step of a statement, tried again while another workstation holds the database.
int first_step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    const auto start = std::chrono::steady_clock::now();
    while ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kWriteGiveUpMs))
            break;
        sqlite3_reset(st);
        rc = sqlite3_step(st);
    }
    return rc;
}

// ---------------------------------------------------------------------------------------------
// 4. Writes and their retries
// ---------------------------------------------------------------------------------------------

// Runs `body` inside a transaction that holds the database's write lock from its start, so that
// two workstations writing at once take turns instead of failing. A workstation waits while
// another one writes and tries again, up to kWriteGiveUpMs. Inside a transaction the program
// began itself, the body runs as it is.
template <class Body>
std::int32_t write_transaction(Body&& body) {
    const bool own = sqlite3_get_autocommit(conn.db) != 0;
    if (own) {
        const auto start = std::chrono::steady_clock::now();
        for (int attempt = 0;; ++attempt) {
            const int rc = exec("BEGIN IMMEDIATE");
            if (rc == SQLITE_OK) break;
            const int primary = rc & 0xff;
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() - start >
                    std::chrono::milliseconds(kWriteGiveUpMs))
                return fail_db();
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
        }
    }
    std::int32_t code = body();
    if (!own) return code;
    if (code < 0) {
        exec("ROLLBACK");
        return code;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int rc = exec("COMMIT");
        if (rc == SQLITE_OK) break;
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kWriteGiveUpMs)) {
            const std::int32_t failed = fail_db();
            exec("ROLLBACK");
            return failed;
        }
    }
    return code;
}

// SERIAL values given inside BEGIN WORK are reserved in a file of their own beside the
// database (NAME.db-serial), stored durably before the insert that takes one: the program's
// transaction may end without ROLLBACK WORK (the process killed, the connection closed), and
// its counter changes then come undone with its rows, while the values may already have been
// shown or used. Every workstation takes the higher of the counter and the reservation. The
// file is only read and written under the database's write lock, so the reservations of two
// workstations never cross; a table made anew starts with no reservation.
std::string reserved_file() { return conn.file + "-serial"; }

// Opens the reservations, making the file when `make`; false when there is none (or, with
// `make`, after the failure it gives in sqlca).
bool open_reserved(bool make) {
    if (conn.reserved != nullptr) return true;
    const std::string file = reserved_file();
    std::error_code ec;
    if (!make && !std::filesystem::exists(file, ec)) return false;
    sqlite3* db = nullptr;
    const int flags = kOpenFlags | (make ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyWaitMs);
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS reserved (tabname TEXT PRIMARY KEY, "
                          "last INTEGER NOT NULL)",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        if (make)
            fail_engine(db != nullptr ? sqlite3_extended_errcode(db) : rc,
                        db != nullptr ? sqlite3_errmsg(db) : "cannot open " + file);
        sqlite3_close_v2(db);
        return false;
    }
    conn.reserved = db;
    return true;
}

// Runs one statement on the reservations with the table name and a value.
int run_reserved(const char* text, const std::string& table, std::int64_t value,
                 std::int64_t* found = nullptr) {
    Stmt st;
    int rc = sqlite3_prepare_v2(conn.reserved, text, -1, &st.p, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(st.p, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(st.p) > 1) sqlite3_bind_int64(st.p, 2, value);
    rc = sqlite3_step(st.p);
    if (rc == SQLITE_ROW && found != nullptr) *found = sqlite3_column_int64(st.p, 0);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

// The highest value reserved for a table, 0 when none.
std::int64_t reserved_value(const std::string& table) {
    if (!open_reserved(false)) return 0;
    std::int64_t last = 0;
    run_reserved("SELECT last FROM reserved WHERE tabname = ?1", table, 0, &last);
    return last;
}

// Reserves the values of a table up to `last`, stored before it returns.
std::int32_t reserve_value(const std::string& table, std::int64_t last) {
    if (!open_reserved(true)) return sqlca.sqlcode;
    const int rc = run_reserved(
        "INSERT INTO reserved (tabname, last) VALUES (?1, ?2) "
        "ON CONFLICT (tabname) DO UPDATE SET last = "
        "max(last, excluded.last)",
        table, last);
    if (rc != SQLITE_DONE)
        return fail_engine(sqlite3_extended_errcode(conn.reserved), sqlite3_errmsg(conn.reserved));
    return 0;
}

// Forgets the reservation of a table that is being made: one that is left belonged to a table
// of that name made in a transaction that never ended.
std::int32_t forget_reserved(const std::string& table) {
    if (!open_reserved(false)) return 0;
    if (run_reserved("DELETE FROM reserved WHERE tabname = ?1", table, 0) != SQLITE_DONE)
        return fail_engine(sqlite3_extended_errcode(conn.reserved), sqlite3_errmsg(conn.reserved));
    return 0;
}

// Moves a permanent table's SERIAL counter up to `last` (never down); `make`: enters the table's
// counter when it has none yet, else a table without one (made and undone meanwhile) is left
// without.
std::int32_t store_serial(const std::string& table, std::int64_t last, bool make = true) {
    Stmt up;
    if (prepare(make ? "INSERT INTO sysserial (tabname, last) VALUES (?1, ?2) "
                       "ON CONFLICT (tabname) DO UPDATE SET last = max(last, excluded.last)"
                     : "UPDATE sysserial SET last = max(last, ?2) WHERE tabname = ?1",
                up) < 0)
        return sqlca.sqlcode;
    sqlite3_bind_text(up.p, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(up.p, 2, last);
    if (sqlite3_step(up.p) != SQLITE_DONE) return fail_db();
    return 0;
}

// The program's own transaction (BEGIN WORK ... COMMIT WORK or ROLLBACK WORK). It holds the
// database's write lock from its start. A SERIAL value is never given out twice, also when the
// insert that took it is rolled back: ROLLBACK WORK undoes the program's changes up to the
// savepoint made at BEGIN WORK, moves the counters past the values given meanwhile and commits
// that, all under the same lock, so that no other workstation can take those values between.
constexpr const char* kWorkSavepoint = "SAVEPOINT qv_work";
constexpr const char* kWorkRollbackTo = "ROLLBACK TO qv_work";

std::int32_t begin_work() {
    if (sqlite3_get_autocommit(conn.db) == 0) return fail(err::kInTransaction);
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return fail_db();
    if (exec(kWorkSavepoint) != SQLITE_OK) {
        const std::int32_t code = fail_db();
        exec("ROLLBACK");
        return code;
    }
    conn.work_serials.clear();
    return 0;
}

std::int32_t commit_work() {
    if (sqlite3_get_autocommit(conn.db) != 0) return fail(err::kNoTransaction);
    if (exec("COMMIT") != SQLITE_OK) return fail_db();
    conn.work_serials.clear();
    return 0;
}

// The schema a table of SELECT ... INTO TEMP lies in, as a prefix of its name.
std::string query_table(const std::string& name) {
    return std::string(conn.query_tables ? kQueryTables : "temp") + ".\"" + name + "\"";
}

// Whether two column lists describe the same table.
bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Column& x, const Column& y) {
        return x.name == y.name && x.type == y.type && x.width == y.width &&
               x.not_null == y.not_null && x.known == y.known && x.precision == y.precision &&
               x.decimal_scale == y.decimal_scale;
    });
}

// Drops a kept temporary table for good (before a table of its name is made otherwise): 0, or
// the code of the failure.
std::int32_t drop_kept(const std::string& name) {
    if (conn.kept.count(name) == 0) return 0;
    const std::string text = "DROP TABLE " + query_table(name);
    if (exec(text.c_str()) != SQLITE_OK) return fail_db();  // kept, out of sight, as it was
    conn.kept.erase(name);
    return 0;
}

// Empties a table of SELECT ... INTO TEMP: 0, or the code of the failure.
std::int32_t empty_temp(const std::string& name) {
    Stmt st;
    if (prepare("DELETE FROM " + query_table(name), st) < 0) return sqlca.sqlcode;
    if (sqlite3_step(st.p) != SQLITE_DONE) return fail_db();
    return 0;
}

// After a rollback: the tables the work made or dropped may have come undone, so the tables
// read are read again when next named, and a temporary table that is gone is forgotten.
bool temp_table_there(const std::string& name, bool of_query) {
    const std::string schema = of_query && conn.query_tables ? kQueryTables : "temp";
    Stmt st;
    if (prepare("SELECT 1 FROM " + schema + ".sqlite_master WHERE type = 'table' AND name = ?1",
                st) < 0)
        return false;
    sqlite3_bind_text(st.p, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(st.p) == SQLITE_ROW;
}

void forget_undone_tables() {
    conn.tables.clear();
    for (auto it = conn.temps.begin(); it != conn.temps.end();) {
        if (temp_table_there(it->first, conn.filled.count(it->first) != 0)) {
            ++it;
        } else {
            conn.temp_serials.erase(it->first);
            conn.filled.erase(it->first);
            it = conn.temps.erase(it);
        }
    }
    for (auto it = conn.kept.begin(); it != conn.kept.end();) {
        // A kept table that the rollback brought rows back into goes for good.
        if (temp_table_there(it->first, true) && empty_temp(it->first) == 0) {
            ++it;
        } else {
            const std::string text = "DROP TABLE IF EXISTS " + query_table(it->first);
            exec(text.c_str());
            it = conn.kept.erase(it);
        }
    }
    ++conn.schema_version;
}

std::int32_t rollback_work() {
    if (sqlite3_get_autocommit(conn.db) != 0) return fail(err::kNoTransaction);
    struct Forget {
        ~Forget() { forget_undone_tables(); }
    } forget;
    std::map<std::string, std::int64_t> given;
    given.swap(conn.work_serials);
    if (given.empty() || exec(kWorkRollbackTo) != SQLITE_OK) {
        if (exec("ROLLBACK") != SQLITE_OK) return fail_db();
        return 0;
    }
    for (const auto& [table, last] : given) {
        if (store_serial(table, last, false) < 0) {
            const std::int32_t code = sqlca.sqlcode;
            exec("ROLLBACK");
            return code;
        }
    }
    if (exec("COMMIT") != SQLITE_OK) {
        const std::int32_t code = fail_db();
        exec("ROLLBACK");
        return code;
    }
    return 0;
}

// The SERIAL value an insert gives: 0 (or NULL) takes the next one.
std::int32_t serial_given(const Translation& t, const Inputs& inputs, std::int64_t& given) {
    given = t.serial_literal;
    if (t.serial_input < 0) return 0;
    const Value& v = inputs[static_cast<std::size_t>(t.serial_input)];
    if (v.is_null()) {
        given = 0;
        return 0;
    }
    std::int32_t probe = 0;
    Out out(probe);
    if (std::int32_t code = out.store(v); code < 0) return fail(code, "serial");
    given = probe;
    return 0;
}

// An INSERT, UPDATE or DELETE; `in_work`: inside BEGIN WORK, where the SERIAL values given are
// kept for a rollback.
std::int32_t run_write(const Translation& t, const Inputs& inputs, bool in_work) {
    Stmt st;
    if (prepare(t.sqlite, st) < 0) return sqlca.sqlcode;
    if (bind_inputs(st.p, t, inputs) < 0) return sqlca.sqlcode;
    std::int64_t assigned = 0;
    if (t.serial) {
        std::int64_t given = 0;
        if (serial_given(t, inputs, given) < 0) return sqlca.sqlcode;
        std::int64_t last = 0;
        auto temp = conn.temp_serials.find(t.target);
        const bool is_temp = conn.temps.count(t.target) != 0;
        if (is_temp) {
            last = temp != conn.temp_serials.end() ? temp->second : 0;
        } else {
            Stmt counter;
            if (prepare("SELECT last FROM sysserial WHERE tabname = ?1", counter) < 0)
                return sqlca.sqlcode;
            sqlite3_bind_text(counter.p, 1, t.target.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(counter.p) == SQLITE_ROW) last = sqlite3_column_int64(counter.p, 0);
            last = std::max(last, reserved_value(t.target));
        }
        assigned = given > 0 ? given : last + 1;
        if (assigned > INT32_MAX) return fail(err::kValueTooLarge, "serial");
        if (assigned > last) {
            if (is_temp) {
                conn.temp_serials[t.target] = assigned;
            } else {
                if (in_work && reserve_value(t.target, assigned) < 0) return sqlca.sqlcode;
                if (store_serial(t.target, assigned) < 0) return sqlca.sqlcode;
                if (in_work) {
                    std::int64_t& high = conn.work_serials[t.target];
                    high = std::max(high, assigned);
                }
            }
        }
        sqlite3_bind_int64(st.p, t.serial_param, assigned);
    }
    const int rc = sqlite3_step(st.p);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail_db();
    sqlca.sqlerrd[2] = sqlite3_changes(conn.db);
    if (t.serial) sqlca.sqlerrd[1] = static_cast<std::int32_t>(assigned);
    return 0;
}

// A temporary table may not take the name of another temporary table or of a permanent one
// (it would hide the permanent table until it is dropped).
bool name_taken_for_temp(const std::string& name) {
    return conn.temps.count(name) != 0 || conn.load(name) != nullptr;
}

std::int32_t run_create_table(const Translation& t) {
    if (t.temp) {
        if (name_taken_for_temp(t.target)) return fail(err::kTableExists, t.target);
        if (drop_kept(t.target) < 0) return sqlca.sqlcode;
        if (exec(t.sqlite.c_str()) != SQLITE_OK) return fail_db();
        conn.temps[t.target] = Table{t.target, true, t.columns};
        ++conn.schema_version;
        return 0;
    }
    return write_transaction([&]() -> std::int32_t {
        conn.tables.erase(t.target);
        ++conn.schema_version;
        if (conn.load(t.target) != nullptr) return fail(err::kTableExists, t.target);
        if (exec(t.sqlite.c_str()) != SQLITE_OK) return fail_db();
        Stmt next;
        if (prepare("SELECT max(100, coalesce(max(tabid), 0) + 1) FROM systables", next) < 0)
            return sqlca.sqlcode;
        if (sqlite3_step(next.p) != SQLITE_ROW) return fail_db();
        const int tabid = sqlite3_column_int(next.p, 0);
        Table table{t.target, false, t.columns};
        if (register_table(table, tabid) < 0) return sqlca.sqlcode;
        if (!t.columns.empty() && t.columns.front().type == Type::Serial &&
            forget_reserved(t.target) < 0)
            return sqlca.sqlcode;
        conn.tables[t.target] = std::move(table);
        ++conn.schema_version;
        return 0;
    });
}

// The rows from which a dropped table of a query goes with its database rather than being kept:
// emptying it would read back every page of it that did not stay in the page cache.
constexpr std::int64_t kLargeQueryRows = 20000;

std::int32_t run_drop_table(const Translation& t) {
    if (auto temp = conn.temps.find(t.target); temp != conn.temps.end()) {
        // A table of a query is kept, empty, for the next query of its name; a large one, the
        // only one of its database, goes with its database, outside a transaction.
        const auto filled = conn.filled.find(t.target);
        if (filled != conn.filled.end() && filled->second >= kLargeQueryRows &&
            conn.filled.size() == 1 && conn.query_tables && sqlite3_get_autocommit(conn.db) != 0) {
            const std::string detach = std::string("DETACH DATABASE ") + kQueryTables;
            if (exec(detach.c_str()) == SQLITE_OK) {
                conn.query_tables = attach_query_tables(conn.db);
                conn.kept.clear();
                conn.filled.clear();
                conn.temps.erase(temp);
                ++conn.schema_version;
                return 0;
            }
        }
        const bool of_query = filled != conn.filled.end();
        if (of_query) conn.filled.erase(filled);
        if (of_query && empty_temp(t.target) == 0) {
            conn.kept[t.target] = std::move(temp->second);
            conn.temps.erase(temp);
            ++conn.schema_version;
            return 0;
        }
        detail::reset_sqlca();
        const std::string text =
            "DROP TABLE " + (of_query ? query_table(t.target) : "temp.\"" + t.target + "\"");
        if (exec(text.c_str()) != SQLITE_OK) return fail_db();
        conn.temps.erase(t.target);
        conn.temp_serials.erase(t.target);
        ++conn.schema_version;
        return 0;
    }
    if (conn.find_table(t.target) == nullptr) return fail(err::kTableNotFound, t.target);
    return write_transaction([&]() -> std::int32_t {
        const std::string text = "DROP TABLE main.\"" + t.target + "\"";
        if (exec(text.c_str()) != SQLITE_OK) return fail_db();
        static constexpr const char* kForget[] = {
            ("DELETE FROM syscolumns WHERE tabid IN (SELECT tabid FROM systables WHERE tabname = "
             "?1)"),
            "DELETE FROM systables WHERE tabname = ?1",
            "DELETE FROM sysserial WHERE tabname = ?1",
        };
        for (const char* forget : kForget) {
            Stmt st;
            if (prepare(forget, st) < 0) return sqlca.sqlcode;
            sqlite3_bind_text(st.p, 1, t.target.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st.p) != SQLITE_DONE) return fail_db();
        }
        conn.tables.erase(t.target);
        ++conn.schema_version;
        return 0;
    });
}

// SELECT ... INTO TEMP name: a temporary table with the selected columns, each of the type of
// the column it comes from (a CHAR keeps its width, a DATE stays a DATE), filled with the rows.
std::int32_t run_into_temp(const Translation& t, const Inputs& inputs) {
    if (name_taken_for_temp(t.target)) return fail(err::kTableExists, t.target);
    Stmt select;
    if (prepare(t.sqlite, select) < 0) return sqlca.sqlcode;
    std::vector<Column> cols = result_columns(select.p);
    for (Column& c : cols) {
        if (c.type == Type::Serial) c.type = Type::Integer;  // a copy of the values, no counter
        c.not_null = false;
    }
    select.release();
    // The table kept from the last query of the name, when it has these columns.
    if (auto kept = conn.kept.find(t.target); kept != conn.kept.end()) {
        if (same_columns(kept->second.columns, cols)) {
            if (empty_temp(t.target) < 0) return sqlca.sqlcode;
            Stmt fill;
            if (prepare("INSERT INTO " + query_table(t.target) + " " + t.sqlite, fill) < 0 ||
                bind_inputs(fill.p, t, inputs) < 0)
                return sqlca.sqlcode;
            if (first_step(fill.p) != SQLITE_DONE)
                return fail_db();  // the statement stored nothing
            sqlca.sqlerrd[2] = sqlite3_changes(conn.db);
            conn.temps[t.target] = std::move(kept->second);
            conn.kept.erase(kept);
            conn.filled[t.target] = sqlca.sqlerrd[2];
            ++conn.schema_version;
            return 0;
        }
        if (drop_kept(t.target) < 0) return sqlca.sqlcode;
    }
    std::string ddl =
        (conn.query_tables ? "CREATE TABLE " : "CREATE TEMP TABLE ") + query_table(t.target) + " (";
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const Column& c = cols[k];
        if (k > 0) ddl += ", ";
        ddl += '"';
        for (char ch : c.name) {
            if (ch == '"') ddl += '"';
            ddl += ch;
        }
        ddl += '"';
        if (c.known) {
            ddl += ' ';
            ddl += detail::declared_type(c);
        }
        if (c.known && c.type == Type::Char) ddl += " COLLATE RTRIM";
    }
    ddl += ")";
    if (exec(ddl.c_str()) != SQLITE_OK) return fail_db();
    // A table that could not be filled goes again; one that cannot even be dropped (the disk
    // full) is kept empty and out of sight, as a dropped one is.
    const auto drop_again = [&] {
        const std::string text = "DROP TABLE " + query_table(t.target);
        if (exec(text.c_str()) != SQLITE_OK) conn.kept[t.target] = Table{t.target, true, cols};
    };
    Stmt fill;
    if (prepare("INSERT INTO " + query_table(t.target) + " " + t.sqlite, fill) < 0 ||
        bind_inputs(fill.p, t, inputs) < 0) {
        drop_again();
        return sqlca.sqlcode;
    }
    const int rc = first_step(fill.p);
    if (rc != SQLITE_DONE) {
        const std::int32_t code = fail_db();
        drop_again();
        return code;
    }
    sqlca.sqlerrd[2] = sqlite3_changes(conn.db);
    conn.temps[t.target] = Table{t.target, true, std::move(cols)};
    conn.filled[t.target] = sqlca.sqlerrd[2];
    ++conn.schema_version;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 5. execute
// ---------------------------------------------------------------------------------------------

std::int32_t execute(std::string_view statement, const Inputs& inputs) {
    detail::reset_sqlca();
    const Translation t = detail::translate(statement, conn);
    if (t.error == 0 && t.kind == Kind::Database) return connect(t.database);
    // Without a database every other statement meets "no database", before the catalogue that
    // it would be checked against is asked (an UPDATE would otherwise report its table missing).
    if (!connected()) return fail(err::kNoDatabase);
    if (t.error != 0) return fail(t.error, t.error_object);
    if (t.kind == Kind::CloseDatabase) {
        disconnect();
        return 0;
    }
    switch (t.kind) {
        case Kind::Select: {
            Stmt st;
            if (prepare(t.sqlite, st) < 0 || bind_inputs(st.p, t, inputs) < 0) return sqlca.sqlcode;
            int rc = first_step(st.p);
            const bool any = rc == SQLITE_ROW;
            while (rc == SQLITE_ROW) rc = sqlite3_step(st.p);
            if (rc != SQLITE_DONE) return fail_db();
            if (!any) sqlca.sqlcode = kNotFound;
            return sqlca.sqlcode;
        }
        case Kind::SelectIntoTemp: return run_into_temp(t, inputs);
        case Kind::Insert:
        case Kind::Update:
        case Kind::Delete: {
            const bool in_work = sqlite3_get_autocommit(conn.db) == 0;  // before its own BEGIN
            return write_transaction([&] { return run_write(t, inputs, in_work); });
        }
        case Kind::CreateTable: return run_create_table(t);
        case Kind::DropTable: return run_drop_table(t);
        case Kind::CreateIndex:
        case Kind::DropIndex:
            return write_transaction([&]() -> std::int32_t {
                if (exec(t.sqlite.c_str()) != SQLITE_OK) return fail_db();
                return 0;
            });
        case Kind::Begin: return begin_work();
        case Kind::Commit: return commit_work();
        case Kind::Rollback: return rollback_work();
        default: return fail(err::kSyntax);
    }
}

// ---------------------------------------------------------------------------------------------
// 6. select_into and Prepared
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t kCachedSelects = 64;  // texts kept before the cache starts again

// The translated and prepared form of a singleton select: the one kept for its text when the
// schema has not changed since, else made anew (and kept when it could be made). nullptr after
// the error it gave, in sqlca.
CachedSelect* cached_select(std::string_view statement) {
    auto found = conn.selects.find(statement);
    if (found != conn.selects.end() && found->second->schema == conn.schema_version)
        return found->second.get();
    Translation t = detail::translate(statement, conn);
    if (t.error != 0) {
        fail(t.error, t.error_object);
        return nullptr;
    }
    if (t.kind != Kind::Select) {
        fail(err::kSyntax, statement.substr(0, 20));
        return nullptr;
    }
    if (found != conn.selects.end() && found->second->translation.sqlite == t.sqlite) {
        // The same text for the engine: its statement serves on.
        found->second->translation = std::move(t);
        found->second->schema = conn.schema_version;
        return found->second.get();
    }
    auto made = std::make_unique<CachedSelect>();
    if (prepare(t.sqlite, made->stmt) < 0) return nullptr;
    made->translation = std::move(t);
    made->schema = conn.schema_version;
    if (found != conn.selects.end()) {
        found->second = std::move(made);
        return found->second.get();
    }
    if (conn.selects.size() >= kCachedSelects) conn.selects.clear();
    return conn.selects.emplace(std::string(statement), std::move(made)).first->second.get();
}

// Leaves a kept statement ready for its next use, holding no lock of the database meanwhile.
class ResetAfterUse {
public:
    explicit ResetAfterUse(sqlite3_stmt* st) : st_(st) {}
    ResetAfterUse(const ResetAfterUse&) = delete;
    ResetAfterUse& operator=(const ResetAfterUse&) = delete;
    ~ResetAfterUse() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }

private:
    sqlite3_stmt* st_;
};

}  // namespace

std::int32_t select_into(std::string_view statement, const Inputs& inputs, const Outputs& outputs) {
    detail::reset_sqlca();
    if (!connected()) return fail(err::kNoDatabase);
    CachedSelect* cached = cached_select(statement);
    if (cached == nullptr) return sqlca.sqlcode;
    sqlite3_stmt* const st = cached->stmt.p;
    const ResetAfterUse reset(st);
    if (bind_inputs(st, cached->translation, inputs) < 0) return sqlca.sqlcode;
    int rc = first_step(st);
    if (rc == SQLITE_DONE) return sqlca.sqlcode = kNotFound;
    if (rc != SQLITE_ROW) return fail_db();
    // Only the columns that outputs take are converted: a select that asks only whether a row
    // is there converts none.
    const int columns = sqlite3_column_count(st);
    const std::vector<Column> cols = result_columns(
        st,
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(columns), outputs.size())));
    std::vector<Value> row;
    row.reserve(cols.size());
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        row.push_back(column_value(st, i, cols[static_cast<std::size_t>(i)]));
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return fail(err::kNotOneRow);
    if (rc != SQLITE_DONE) return fail_db();
    sqlca.sqlerrd[2] = 1;
    return store_values(row, cols, outputs);
}

std::int32_t Prepared::prepare(std::string_view statement) {
    detail::reset_sqlca();
    ready_ = false;
    if (!connected()) return fail(err::kNoDatabase);
    const Translation t = detail::translate(statement, conn);
    if (t.error != 0) return fail(t.error, t.error_object);
    switch (t.kind) {
        case Kind::Select:
        case Kind::SelectIntoTemp:
        case Kind::Insert:
        case Kind::Update:
        case Kind::Delete: {
            Stmt st;
            if (::sql::prepare(t.sqlite, st) < 0) return sqlca.sqlcode;
            break;
        }
        default: break;
    }
    text_ = std::string(statement);
    ready_ = true;
    return 0;
}

std::int32_t Prepared::execute(const Inputs& inputs) {
    if (!ready_) {
        detail::reset_sqlca();
        return fail(err::kCursorNotDeclared);
    }
    return ::sql::execute(text_, inputs);
}

// ---------------------------------------------------------------------------------------------
// 7. Cursor
// ---------------------------------------------------------------------------------------------

struct Cursor::State {
    std::string sqlite;       // the translated SELECT
    Translation translation;  // its inputs
    Stmt stmt;                // prepared on the connection of `generation`
    std::uint64_t generation = 0;
    bool declared = false;
    bool open = false;
    bool done = false;                     // a forward cursor read its last row
    std::vector<Column> cols;              // the result's columns
    std::vector<std::vector<Value>> rows;  // a scroll cursor's rows, read at open
    std::int64_t pos = 0;                  // a scroll cursor's row, 1-based; 0 before the first

    void finalize() { stmt.release(); }
};

Cursor::Cursor(std::string name, bool scroll)
    : name_(std::move(name)), scroll_(scroll), state_(std::make_unique<State>()) {}

Cursor::~Cursor() = default;

std::int32_t Cursor::declare(std::string_view statement) { return declare(statement, 0); }

std::int32_t Cursor::declare(std::string_view statement, std::int32_t max_rows) {
    detail::reset_sqlca();
    state_->open = false;
    state_->declared = false;
    state_->rows.clear();
    state_->finalize();
    if (!connected()) return fail(err::kNoDatabase);
    Translation t = detail::translate(statement, conn);
    if (t.error != 0) return fail(t.error, t.error_object);
    if (t.kind != Kind::Select) return fail(err::kSyntax, name_);
    if (max_rows > 0) t.sqlite += " LIMIT " + std::to_string(max_rows);
    if (prepare(t.sqlite, state_->stmt) < 0) return sqlca.sqlcode;
    state_->generation = conn.generation;
    state_->sqlite = t.sqlite;
    state_->translation = std::move(t);
    state_->declared = true;
    return 0;
}

std::int32_t Cursor::declare(const Prepared& statement) {
    if (!statement.ready()) {
        detail::reset_sqlca();
        return fail(err::kCursorNotDeclared, name_);
    }
    return declare(statement.text());
}

std::int32_t Cursor::open(const Inputs& inputs) {
    detail::reset_sqlca();
    State& s = *state_;
    if (!s.declared) return fail(err::kCursorNotDeclared, name_);
    if (!connected()) return fail(err::kNoDatabase);
    s.open = false;
    s.rows.clear();
    if (s.generation != conn.generation) {  // declared on an earlier connection
        s.finalize();
        if (prepare(s.sqlite, s.stmt) < 0) return sqlca.sqlcode;
        s.generation = conn.generation;
    }
    sqlite3_reset(s.stmt.p);
    sqlite3_clear_bindings(s.stmt.p);
    if (bind_inputs(s.stmt.p, s.translation, inputs) < 0) return sqlca.sqlcode;
    s.cols = result_columns(s.stmt.p);
    s.done = false;
    s.pos = 0;
    if (scroll_) {
        // A scroll cursor reads its rows at once: it may then move in any direction, and it
        // holds no read lock while the program writes.
        int rc = first_step(s.stmt.p);
        while (rc == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(s.cols.size());
            for (int i = 0; i < static_cast<int>(s.cols.size()); ++i)
                row.push_back(column_value(s.stmt.p, i, s.cols[static_cast<std::size_t>(i)]));
            s.rows.push_back(std::move(row));
            rc = sqlite3_step(s.stmt.p);
        }
        if (rc != SQLITE_DONE) {
            const std::int32_t code = fail_db();
            s.rows.clear();
            sqlite3_reset(s.stmt.p);
            return code;
        }
        sqlite3_reset(s.stmt.p);
    }
    s.open = true;
    return 0;
}

std::int32_t Cursor::fetch(Fetch where, std::int32_t n, const Outputs& outputs) {
    detail::reset_sqlca();
    State& s = *state_;
    if (!s.open || s.generation != conn.generation) return fail(err::kCursorNotOpen, name_);
    if (!scroll_) {
        if (where != Fetch::Next) return fail(err::kSyntax, name_);
        if (s.done) return sqlca.sqlcode = kNotFound;
        const int rc = s.pos == 0 ? first_step(s.stmt.p) : sqlite3_step(s.stmt.p);
        if (rc == SQLITE_DONE) {
            s.done = true;
            return sqlca.sqlcode = kNotFound;
        }
        if (rc != SQLITE_ROW) return fail_db();
        ++s.pos;
        sqlca.sqlerrd[2] = 1;
        return store_row(s.stmt.p, s.cols, outputs);
    }
    const auto count = static_cast<std::int64_t>(s.rows.size());
    std::int64_t target = 0;
    switch (where) {
        case Fetch::Next: target = s.pos + 1; break;
        case Fetch::Prior: target = s.pos - 1; break;
        case Fetch::First: target = 1; break;
        case Fetch::Last: target = count; break;
        case Fetch::Absolute: target = n; break;
        case Fetch::Relative: target = s.pos + n; break;
        case Fetch::Current: target = s.pos; break;
    }
    if (target < 1 || target > count) return sqlca.sqlcode = kNotFound;  // stays where it is
    s.pos = target;
    sqlca.sqlerrd[2] = 1;
    return store_values(s.rows[static_cast<std::size_t>(target - 1)], s.cols, outputs);
}

std::int32_t Cursor::close() {
    detail::reset_sqlca();
    State& s = *state_;
    if (s.open && s.stmt.p != nullptr && s.generation == conn.generation) sqlite3_reset(s.stmt.p);
    s.open = false;
    s.rows.clear();
    return 0;
}

bool Cursor::is_open() const { return state_->open && state_->generation == conn.generation; }

}  // namespace sql
