// sql_query_bench [ROWS]: the hit-list query through the SQL client against the same work as
// plain SQL in the sqlite3 shell, on an invoice table of ROWS rows (1,000,000 by default).
//
// The work: "select * from invoice where <criteria> AND invoice.app_seq = 1 into temp tmptab",
// then the first 250 rows of " select number , ... from tmptab order by number", then the
// temporary table dropped. Each side runs every query several times; the medians are compared
// and the ratio layer / shell printed (the target is at most 1.2).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/sql/sql.h"

namespace {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

constexpr int kRepeats = 5;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Fills the invoice table straight through SQLite, in one transaction: the rows are as the
// client stores them (CHAR values without trailing blanks, dates as day numbers).
bool generate(const fs::path& file, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO invoice VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        -1, &st, nullptr);
    std::mt19937 random(1993);
    char text[64];
    for (int i = 0; i < rows; ++i) {
        sqlite3_reset(st);
        std::snprintf(text, sizeof text, "K%011d", i);
        sqlite3_bind_text(st, 1, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, static_cast<int>(random() % 4) + 1);
        std::snprintf(text, sizeof text, "N%09d", static_cast<int>(random() % 100000000));
        sqlite3_bind_text(st, 3, text, -1, SQLITE_TRANSIENT);
        std::snprintf(text, sizeof text, "CUSTOMER %05d", static_cast<int>(random() % 100000));
        sqlite3_bind_text(st, 4, text, -1, SQLITE_TRANSIENT);
        std::snprintf(text, sizeof text, "C%07d", static_cast<int>(random() % 10000000));
        sqlite3_bind_text(st, 5, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, 33000 + static_cast<int>(random() % 3000));
        std::snprintf(text, sizeof text, "CONTACT %d", static_cast<int>(random() % 1000));
        sqlite3_bind_text(st, 7, text, -1, SQLITE_TRANSIENT);
        std::snprintf(text, sizeof text, "DISK_%03d", static_cast<int>(random() % 200));
        sqlite3_bind_text(st, 8, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 9, "INV", -1, SQLITE_STATIC);
        std::snprintf(text, sizeof text, "F%05d", i / 100);
        sqlite3_bind_text(st, 10, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 11, i % 100 + 1);
        sqlite3_bind_int(st, 12, static_cast<int>(random() % 9) + 1);
        sqlite3_bind_null(st, 13);
        sqlite3_bind_int(st, 14, 33000 + static_cast<int>(random() % 3000));
        if (sqlite3_step(st) != SQLITE_DONE) return false;
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

struct Query {
    const char* name;
    const char* criteria;        // as the criteria entry writes it (double quotes)
    const char* shell_criteria;  // the same in plain SQL
};

const Query kQueries[] = {
    {"cust_name between", R"(cust_name between "CUSTOMER 10000" and "CUSTOMER 19999")",
     "cust_name between 'CUSTOMER 10000' and 'CUSTOMER 19999'"},
    {"cust_name =", R"(cust_name = "CUSTOMER 04711")", "cust_name = 'CUSTOMER 04711'"},
    {"od_label range", R"(od_label >= "DISK_050" and od_label <= "DISK_059")",
     "od_label >= 'DISK_050' and od_label <= 'DISK_059'"},
};

// MATCHES has no plain-SQL twin; the shell's GLOB does the same work on these patterns. Shown
// apart from the total.
const Query kPatternQuery = {"cust_name matches", R"(cust_name matches "CUSTOMER 1*")",
                             "cust_name GLOB 'CUSTOMER 1*'"};

// One run through the layer: the query into tmptab, the first 250 rows of the list, the drop.
double run_layer(const Query& q, int& listed) {
    const auto start = Clock::now();
    sql::Prepared query;
    const std::string text = std::string("select * from invoice where ") + q.criteria +
                             " AND invoice.app_seq =      1 into temp tmptab";
    if (query.prepare(text) < 0 || query.execute() < 0) {
        std::fprintf(stderr, "layer query failed: %d %s\n", sql::sqlca.sqlcode,
                     sql::sqlca.engine_message.c_str());
        std::exit(1);
    }
    sql::Cursor dcurs("dcurs");
    dcurs.declare(
        " select number , cust_name , cust_numb , inv_date , contact , total_pages from tmptab"
        " order by number");
    dcurs.open();
    sql::Char<10> number, cust_numb;
    sql::Char<25> cust_name;
    sql::Char<20> contact;
    sql::Date inv_date;
    std::int16_t pages = 0;
    listed             = 0;
    while (listed < 250 &&
           dcurs.fetch_next({number, cust_name, cust_numb, inv_date, contact, pages}) == 0)
        ++listed;
    dcurs.close();
    sql::execute(" drop table tmptab");
    return ms_since(start);
}

// The same through the sqlite3 shell, one process per run.
double run_shell(const fs::path& file, const Query& q) {
    const fs::path script = file.parent_path() / "bench.sql";
    FILE* f               = std::fopen(script.c_str(), "w");
    std::fprintf(
        f,
        "CREATE TEMP TABLE tmptab AS SELECT * FROM invoice WHERE %s AND invoice.app_seq = 1;\n"
        "SELECT number, cust_name, cust_numb, inv_date, contact, total_pages FROM tmptab"
        " ORDER BY number LIMIT 250;\n"
        "DROP TABLE tmptab;\n",
        q.shell_criteria);
    std::fclose(f);
    const std::string command =
        "sqlite3 '" + file.string() + "' < '" + script.string() + "' > /dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed\n");
        std::exit(1);
    }
    return ms_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char pattern[] = "/tmp/qv_sql_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir  = pattern;
    const fs::path file = dir / "quorvane.db";
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "sql_query_bench: the sqlite3 shell is not installed\n");
        return 1;
    }

    if (sql::create_database(file) < 0 ||
        sql::execute("create table invoice ( doc_key char(12), app_seq smallint, number char(10),"
                     " cust_name char(25), cust_numb char(10), inv_date date, contact char(20),"
                     " od_label char(11), od_dir char(8), od_file char(8), od_doc_offset smallint,"
                     " total_pages smallint, doc_flag char(2), od_date date )") < 0 ||
        sql::execute("create index invoice_page on invoice ( number , app_seq )") < 0 ||
        sql::execute("create index invoice_cust on invoice ( cust_name )") < 0) {
        std::fprintf(stderr, "cannot create the database: %s\n", sql::sqlca.engine_message.c_str());
        return 1;
    }
    sql::disconnect();
    const auto generating = Clock::now();
    if (!generate(file, rows)) return 1;
    std::printf("invoice: %d rows generated in %.0f ms\n", rows, ms_since(generating));
    if (sql::connect(file.string()) < 0) return 1;

    double layer_total = 0, shell_total = 0;
    const auto measure = [&](const Query& q, bool counted) {
        int listed = 0;
        run_layer(q, listed);  // warm the page cache for both sides
        run_shell(file, q);
        std::vector<double> layer, shell;
        for (int k = 0; k < kRepeats; ++k) {
            layer.push_back(run_layer(q, listed));
            shell.push_back(run_shell(file, q));
        }
        const double l = median(layer), s = median(shell);
        if (counted) {
            layer_total += l;
            shell_total += s;
        }
        std::printf("%-18s  listed %3d  layer %8.1f ms  shell %8.1f ms  ratio %.2f%s\n", q.name,
                    listed, l, s, l / s, counted ? "" : "  (not in the total)");
    };
    for (const Query& q : kQueries) measure(q, true);
    measure(kPatternQuery, false);
    std::printf("all queries         layer %8.1f ms  shell %8.1f ms  ratio %.2f (target <= 1.20)\n",
                layer_total, shell_total, layer_total / shell_total);
    sql::disconnect();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
