// Fuzz target of the road from typed criteria to the query: the bytes are what the user types
// into four criteria fields (one line each: a CHAR, a SMALLINT, a DATE and a DECIMAL column),
// turned into the criteria text as the criteria entry turns them, and run as the query into
// tmptab on a small database. When the entry takes every field (no notice for a value its
// field cannot hold), the query runs: it is never refused as a statement the engine cannot
// read, nor does a typed value reach beyond its literal (the query finds only rows of the
// table, and tmptab is dropped again).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/internal.h"
#include "platform/sql/sql.h"

namespace {

constexpr std::size_t kMaxTyped = 200;  // characters one criteria field takes

// The database of the run, made in a directory of its own.
struct Database {
    Database()
        : dir(std::filesystem::temp_directory_path() /
              ("qv_criteria_fuzz_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
        if (sql::create_database(dir / "quorvane.db") != 0 ||
            sql::execute("create table invoice ( cust_name char ( 25 ) , pages smallint , "
                         "inv_date date , total decimal ( 16 ) )") != 0)
            std::abort();
        const char* rows[] = {
            R"(insert into invoice values ( "CUSTOMER 1" , 1 , "01/02/1993" , 10.5 ))",
            R"(insert into invoice values ( "a*b" , 2 , "12/31/1999" , -3 ))",
            R"(insert into invoice values ( "it""s" , 300 , "02/29/2000" , 1e10 ))",
        };
        for (const char* row : rows)
            if (sql::execute(row) != 0) std::abort();
    }
    ~Database() {
        sql::disconnect();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Database database;
    const std::vector<std::string> columns = {"cust_name", "pages", "inv_date", "total"};
    const sql::Type types[] = {sql::Type::Char, sql::Type::SmallInt, sql::Type::Date,
                               sql::Type::Decimal};
    std::vector<std::string> typed(columns.size());
    std::size_t field = 0;
    for (std::size_t i = 0; i < size && field < typed.size(); ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            ++field;
            continue;
        }
        // What the line editor takes: printable characters, up to the field's length.
        if (static_cast<unsigned char>(c) >= 0x20 && typed[field].size() < kMaxTyped)
            typed[field] += c;
    }
    for (std::size_t k = 0; k < typed.size(); ++k)
        if (!rt::detail::criteria_field_error(types[k], typed[k]).empty()) return 0;
    const std::string where = rt::detail::criteria_text(columns, typed);
    const std::int32_t code =
        sql::execute("select * from invoice where " + where + " into temp tmptab");
    // A value beyond its column's range may be refused as such; nothing else.
    require(code == 0 || code == sql::err::kSmallIntTooLarge || code == sql::err::kValueTooLarge ||
            code == sql::err::kBadNumber || code == sql::err::kBadDate);
    if (code != 0) return 0;
    std::int32_t rows = -1;
    require(sql::select_into("select count(*) from tmptab", {}, {rows}) == 0);
    require(rows >= 0 && rows <= 3);
    require(sql::execute("drop table tmptab") == 0);
    return 0;
}
