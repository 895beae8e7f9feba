// sql_query_bench [ROWS [DIR [WORK]]]: the query road and the listing report of the invoice program
// against the sqlite3 shell doing the same work, on invoice tables of 10,000, 100,000 and
// 1,000,000 rows (or ROWS only; 0 for all three), all of one sequence number.
//
// The programs' side runs the real modules on a headless machine (drive C in DIR, a simulated
// clock, so that the notices' sleeps take no time): "Retrieve" with criteria typed into the
// criteria form, from F10 to the hit list and back out of it (the query into tmptab, the first
// 250 rows in list order, the drop of tmptab), and "User_Selected" reporting every row, or a
// tenth of them, to a file. The shell's side is a long-lived sqlite3 process, so no process
// start is counted: CREATE TEMP TABLE ... AS SELECT, the top 250 of an ORDER BY ... LIMIT and
// the drop; for the listing, the same columns formatted into lines of the listing's columns and
// written to a file. Two shells run: one with its own defaults, and one given the engine settings
// the SQL client gives its connection (page cache, page size of temporary tables, memory map).
// Each work runs several times on each side, in turns (a work of a few milliseconds a few
// hundred times); the minimum and median ratios are given, time and memory.
//
// Before it is timed, each work's results are compared: the hit list's rows with the shell's
// first 250, every listing line with the shell's line (trailing blanks and line ends aside).
// Rows of equal sort key may come in either order. A work whose results differ fails the bench.
//
// Memory is measured in runs of their own, two ways for both processes: the peak resident set
// (VmHWM, reset before each run), which counts the database pages that a memory map has touched
// although they are the kernel's page cache that both sides read through, and the peak private
// memory (RssAnon, sampled every millisecond), the memory the process itself allocated.
//
// With DIR the databases are made there once and kept for later runs; without it, in a temporary
// directory that is removed at the end. With WORK only the works whose names hold it run (for a
// profiler).
//
// Divisions:
//   1. Measuring: clock, medians, process memory
//   2. The database
//   3. The sqlite3 shell
//   4. The programs' side
//   5. The works, their results and the tables
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "doctypes/doc_type.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"
#include "platform/term/term.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each work runs at least kRepeats times on each side, and a short one more often, until its
// runs on the program's side have taken kShortWorkMs (at most kMaxRepeats runs): the median
// of nine runs of a millisecond is mostly the noise of the machine.
// clang-format off
constexpr int kRepeats         = 9;
constexpr int kMaxRepeats      = 301;
constexpr double kShortWorkMs  = 300.0;
constexpr int kMemoryRuns      = 3;    // runs a side that measure memory
constexpr double kMemoryTarget = 1.2;  // program / shell with the same settings
// clang-format on

// ---------------------------------------------------------------------------------------------
// 1. Measuring
// ---------------------------------------------------------------------------------------------

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One figure of /proc/PID/status in KiB ("VmHWM", "RssAnon"); 0 when it cannot be read.
long status_kib(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// The memory of one process during one run: the peak resident set, reset at the start, and the
// peak private memory, sampled by a thread while the run lasts.
class MemoryWatch {
public:
    explicit MemoryWatch(pid_t pid) : pid_(pid) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        sampler_ = std::thread([this] {
            while (!stop_) {
                peak_private_kib_ = std::max(peak_private_kib_.load(), status_kib(pid_, "RssAnon"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~MemoryWatch() { finish(); }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // Ends the watch; the peaks in MiB.
    void finish() {
        if (!sampler_.joinable()) return;
        stop_ = true;
        sampler_.join();
        peak_private_kib_ = std::max(peak_private_kib_.load(), status_kib(pid_, "RssAnon"));
        peak_rss_kib_ = status_kib(pid_, "VmHWM");
    }
    double peak_rss_mib() const { return static_cast<double>(peak_rss_kib_) / 1024.0; }
    double peak_private_mib() const { return static_cast<double>(peak_private_kib_) / 1024.0; }

private:
    pid_t pid_;
    std::atomic<bool> stop_{false};          // the run is over
    std::atomic<long> peak_private_kib_{0};  // the highest RssAnon seen
    long peak_rss_kib_ = 0;                  // VmHWM at the end
    std::thread sampler_;                    // reads the figures every millisecond
};

// The figures of one side of one work: medians over the runs.
struct Figures {
    std::vector<double> ms, rss_mib, private_mib;
};

// ---------------------------------------------------------------------------------------------
// 2. The database
// ---------------------------------------------------------------------------------------------

// Fills the invoice table straight through SQLite, in one transaction: the rows are as the client
// stores them (CHAR values without trailing blanks, dates as day numbers), all of sequence
// number 1. Invoice numbers do not follow the order of the rows, so a listing sorted by number
// reads the table in no particular order.
bool fill_invoices(const fs::path& file, int rows) {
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
        sqlite3_bind_int(st, 2, 1);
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
    const bool ok =
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The installation's database with its schema (made by qvmkdb), the application the programs
// sign in to, and the invoices. Made in a child process, so that the memory it takes is not the
// programs' side's.
bool make_database(const fs::path& file, int rows) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const std::string command = std::string("'") + QVMKDB_PATH + "' '" + file.string() + "'";
        if (std::system(command.c_str()) != 0) _exit(1);
        if (sql::connect(file.string()) < 0 ||
            sql::execute("insert into app_def (application, seq_number, description) "
                         "values (\"INVOICES\", 1, \"Customer Invoices\")") < 0)
            _exit(1);
        sql::disconnect();
        _exit(fill_invoices(file, rows) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---------------------------------------------------------------------------------------------
// 3. The sqlite3 shell
// ---------------------------------------------------------------------------------------------

// The engine settings that the SQL client gives its connection (platform/sql/client.cpp, with
// QV_SQL_CACHE_KB and QV_SQL_MAP_MB unset), for the shell that is given the same.
constexpr const char* kClientSettings =
    "PRAGMA temp.page_size = 16384;\n"
    "PRAGMA temp.cache_size = -2000;\n"
    "PRAGMA main.cache_size = -2000;\n"
    "PRAGMA mmap_size = 1073741824;";

// One sqlite3 shell on the database for the whole benchmark, fed through a pipe; `settings` are
// run first.
class Shell {
public:
    Shell(const fs::path& file, const std::string& settings) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            execlp("sqlite3", "sqlite3", "-batch", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]), close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        if (!settings.empty()) run(settings);
    }
    ~Shell() {
        if (to_ != nullptr) std::fclose(to_);
        if (from_ != nullptr) std::fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    bool ready() const { return pid_ > 0 && to_ != nullptr && from_ != nullptr; }
    pid_t pid() const { return pid_; }

    // Runs the statements and waits until the shell has done them; the lines they printed.
    std::vector<std::string> run(const std::string& statements) {
        std::fprintf(to_, "%s\nSELECT 'qv-bench-done';\n", statements.c_str());
        std::fflush(to_);
        std::vector<std::string> lines;
        char line[512];
        while (std::fgets(line, sizeof line, from_) != nullptr) {
            if (std::strcmp(line, "qv-bench-done\n") == 0) return lines;
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            lines.push_back(std::move(text));
        }
        std::fprintf(stderr, "sql_query_bench: the sqlite3 shell ended\n");
        std::exit(1);
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;    // its standard input
    FILE* from_ = nullptr;  // its standard output
};

// ---------------------------------------------------------------------------------------------
// 4. The programs' side
// ---------------------------------------------------------------------------------------------

// The console of the programs' side: the keys of a script, and at every present a copy of the
// picture when it has changed, the work a terminal presenter does before it writes the changed
// cells (what it writes is bench/term_bytes' subject). It keeps nothing else.
class ScriptedConsole final : public pc::Console {
public:
    void push(std::string_view script) {
        for (pc::Key k : term::parse_keys(script)) keys_.push_back(k);
    }
    void present(const pc::Machine& machine) override {
        const pc::DisplayMode& mode = machine.display_mode();
        const std::size_t bytes = static_cast<std::size_t>(mode.rows) * mode.cols * 2;
        const pc::Byte* memory = machine.displayed_memory();
        if (picture_.size() == bytes && std::equal(picture_.begin(), picture_.end(), memory))
            return;
        picture_.assign(memory, memory + bytes);
    }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (next_ == keys_.size()) {
            if (timeout_ms >= 0) return std::nullopt;
            std::fprintf(stderr, "sql_query_bench: the program waits for a key nobody sends\n");
            std::exit(1);
        }
        const pc::Key k = keys_[next_++];
        if (next_ == keys_.size()) keys_.clear(), next_ = 0;
        return k;
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return false; }
    bool stdout_is_console() const override { return false; }

private:
    std::vector<pc::Key> keys_;      // the script
    std::size_t next_ = 0;           // the next key of it
    std::vector<pc::Byte> picture_;  // the screen as last presented
};

// The invoice program's modules on a headless machine whose drive C is the installation
// directory, signed in as the program does it.
class Program {
public:
    explicit Program(const fs::path& dir) : machine_(config(dir), pc::make_simulated_clock()) {
        machine_.attach(&console_);
        static char arg0[] = "qvinv";
        char* argv[] = {arg0, nullptr};
        rt::StartProgram(1, argv, machine_);
        rt::SetAcceptKey(rt::key::kF10);
        app_code = "INVOICES";
        app_seq = 1;
        description = "Customer Invoices";
    }

    // "Retrieve" with the keys of the criteria form, then Esc out of the hit list.
    void retrieve(std::string_view criteria_keys) {
        console_.push(criteria_keys);
        console_.push("<F10><Esc>");
        qbe_query(0);
    }
    // "User_Selected" with the keys of the criteria form and field 1, to the file ALL.prn.
    void report(std::string_view criteria_keys) {
        out_dest = "F";
        out_file = "ALL.prn";
        console_.push(criteria_keys);
        console_.push("<F10>1");
        qbe_report(0);
    }

private:
    static pc::Config config(const fs::path& dir) {
        pc::Config c;
        pc::DriveConfig d;
        d.letter = 'C';
        d.host_dir = dir;
        c.drives.push_back(d);
        return c;
    }
    pc::Machine machine_;
    ScriptedConsole console_;
};

// ---------------------------------------------------------------------------------------------
// 5. The works and the table
// ---------------------------------------------------------------------------------------------

// One work: what the user types into the criteria form (the cursor starts in the invoice number;
// Tab goes on to the next field) and the shell's condition for the same rows. MATCHES has no
// plain-SQL twin; GLOB does the same work on these patterns.
struct Work {
    const char* name;
    bool listing;  // the listing report to a file, else "Retrieve"
    const char* keys;
    const char* shell_condition;
};

// clang-format off
const Work kWorks[] = {
    {"query CUSTOMER 1*",   false, "<Tab>CUSTOMER 1*",                   "cust_name GLOB 'CUSTOMER 1*'"},
    {"query range",         false, "<Tab>CUSTOMER 10000:CUSTOMER 19999", "cust_name BETWEEN 'CUSTOMER 10000' AND 'CUSTOMER 19999'"},
    {"query equal",         false, "<Tab>CUSTOMER 04711",                "cust_name = 'CUSTOMER 04711'"},
    {"query disk range",    false, "<Tab><Tab><Tab><Tab><Tab>DISK_050:DISK_059", "od_label BETWEEN 'DISK_050' AND 'DISK_059'"},
    {"query * (every row)", false, "<Tab>*",                             "cust_name GLOB '*'"},
    {"listing CUSTOMER 1*", true,  "<Tab>CUSTOMER 1*",                   "cust_name GLOB 'CUSTOMER 1*'"},
    {"listing all rows",    true,  "",                                   "1=1"},
};
// clang-format on

// The shell's statements for a work. A query: the rows into tmptab, the first 250 of the list
// order, the drop. A listing: the document lines formatted as the listing prints them (number at
// column 1, the customer name at 13, the customer number at 40, the date at 52, the contact at
// 62), written to a file.
std::string shell_statements(const Work& w, const fs::path& listing_file) {
    const std::string where =
        std::string(" FROM invoice WHERE ") + w.shell_condition + " AND invoice.app_seq = 1";
    if (!w.listing)
        return "CREATE TEMP TABLE tmptab AS SELECT *" + where +
               ";\n"
               "SELECT number, cust_name, cust_numb, inv_date, contact, total_pages FROM tmptab"
               " ORDER BY number LIMIT 250;\n"
               "DROP TABLE tmptab;";
    return ".output '" + listing_file.string() +
           "'\n"
           "SELECT printf('%-12s%-27s%-12s%-10s%s', number, cust_name, ifnull(cust_numb, ''),"
           " ifnull(strftime('%m/%d/%Y', 2415019.5 + inv_date), ''), ifnull(contact, ''))" +
           where + " ORDER BY number;\n.output stdout";
}

// ---- Results ----

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

// A hit-list row as the shell prints it: the values joined by '|', a CHAR without its trailing
// blanks, a date as its day number, NULL as nothing.
std::string row_text(const rt::ArrayRow& row) {
    std::string text;
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k > 0) text += '|';
        const sql::Value& v = row[k];
        if (v.is_null()) continue;
        if (v.type == sql::Type::Char)
            text += v.clipped();
        else if (v.type == sql::Type::Decimal)
            text += v.decimal.to_string();
        else
            text += std::to_string(v.number);
    }
    return text;
}

// The rows of the hit list after a "Retrieve" (s_tbl is emptied before it).
std::vector<std::string> hit_list_rows() {
    std::vector<std::string> rows;
    for (const rt::ArrayRow& row : s_tbl)
        if (!row.empty()) rows.push_back(row_text(row));
    return rows;
}

// The document lines of a listing file: those that start with an invoice number.
std::vector<std::string> listing_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.size() >= 10 && line[0] == 'N' &&
            std::all_of(line.begin() + 1, line.begin() + 10,
                        [](char c) { return c >= '0' && c <= '9'; }))
            lines.push_back(line);
    }
    return lines;
}

// Whether both sides gave the same rows in the same order of their sort key (the first `key`
// characters): rows of equal key may come in either order, and when the rows are the first
// `limit` of more, the last key's rows may be any of that key's.
bool same_results(const std::vector<std::string>& mine, const std::vector<std::string>& theirs,
                  std::size_t key, std::size_t limit, std::string& why) {
    if (mine.size() != theirs.size()) {
        why = std::to_string(mine.size()) + " rows against the shell's " +
              std::to_string(theirs.size());
        return false;
    }
    for (std::size_t a = 0; a < mine.size();) {
        const std::string k = mine[a].substr(0, key);
        std::size_t b = a;
        while (b < mine.size() && mine[b].substr(0, key) == k) ++b;
        std::vector<std::string> x(mine.begin() + static_cast<long>(a),
                                   mine.begin() + static_cast<long>(b));
        std::vector<std::string> y(theirs.begin() + static_cast<long>(a),
                                   theirs.begin() + static_cast<long>(b));
        const bool cut = b == mine.size() && mine.size() == limit;
        for (const std::string& t : y)
            if (t.substr(0, key) != k) {
                why =
                    "row " + std::to_string(a + 1) + ": \"" + mine[a] + "\" against \"" + t + "\"";
                return false;
            }
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        if (!cut && x != y) {
            why = "rows " + std::to_string(a + 1) + "-" + std::to_string(b) + " of key " + k;
            return false;
        }
        a = b;
    }
    return true;
}

// ---- Timing ----

// Runs `run` once for its time, and, with `memory`, once more under watch of the process `pid`
// for its memory (the watch is not in the time).
template <class Run>
void measure(Figures& figures, pid_t pid, bool memory, Run run) {
    const auto start = Clock::now();
    run();
    figures.ms.push_back(ms_since(start));
    if (!memory) return;
    MemoryWatch watch(pid);
    run();
    watch.finish();
    figures.rss_mib.push_back(watch.peak_rss_mib());
    figures.private_mib.push_back(watch.peak_private_mib());
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The time target of a work against the shell with the same settings.
double time_target(const Work& w, int rows) {
    if (rows < 1000000) return 1.0;
    return std::string_view(w.name) == "query equal" ? 1.0 : 0.9;
}

void print_head(int rows) {
    std::printf(
        "\n%d invoices; at least %d runs a side (a short work until its runs take %.0f ms); "
        "time in ms (median), ratios program / shell as min / median; memory in MiB (median "
        "peak private memory and peak resident set, over %d runs of their own); targets against "
        "the shell with the same settings: time as marked, private memory <= %.2f\n\n",
        rows, kRepeats, kShortWorkMs, kMemoryRuns, kMemoryTarget);
    std::printf(
        "| %-20s | %9s | %9s | %-11s | %9s | %-11s | %6s | %7s | %7s | %-10s | %7s | %7s | "
        "%4s |\n",
        "work", "program", "default", "ratio", "same", "ratio", "target", "private", "same",
        "ratio", "rss", "same", "runs");
    std::printf(
        "|----------------------|-----------|-----------|-------------|-----------|------"
        "-------|--------|---------|---------|------------|---------|---------|------|\n");
}

// One row of the table.
void print_row(const Work& w, int rows, const Figures& program, const Figures& defaults,
               const Figures& same) {
    const double target = time_target(w, rows);
    const double min_ratio = minimum(program.ms) / minimum(same.ms);
    const double med_ratio = median(program.ms) / median(same.ms);
    const double pp = median(program.private_mib), sp = median(same.private_mib);
    char against_defaults[32], against_same[32];
    std::snprintf(against_defaults, sizeof against_defaults, "%.2f / %.2f",
                  minimum(program.ms) / minimum(defaults.ms),
                  median(program.ms) / median(defaults.ms));
    std::snprintf(against_same, sizeof against_same, "%.2f / %.2f", min_ratio, med_ratio);
    std::printf(
        "| %-20s | %9.2f | %9.2f | %-11s | %9.2f | %-11s | %4.2f %s | %7.1f | %7.1f | "
        "%5.2f %-4s | %7.1f | %7.1f | %4zu |\n",
        w.name, median(program.ms), median(defaults.ms), against_defaults, median(same.ms),
        against_same, target, med_ratio <= target ? "ok" : "--", pp, sp, pp / sp,
        pp / sp <= kMemoryTarget ? "ok" : "--", median(program.rss_mib), median(same.rss_mib),
        program.ms.size());
    std::fflush(stdout);
}

// The database of `rows` invoices in `dir`, made when it is not there yet.
fs::path database(const fs::path& dir, int rows) {
    const fs::path file = dir / ("quorvane-" + std::to_string(rows) + ".db");
    const fs::path marker = dir / ("rows-" + std::to_string(rows));
    if (!fs::exists(marker)) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-serial"})
            fs::remove(file.string() + suffix, ec);
        const auto start = Clock::now();
        if (!make_database(file, rows)) {
            std::fprintf(stderr, "sql_query_bench: cannot make the database in %s\n", dir.c_str());
            std::exit(1);
        }
        std::ofstream{marker};
        std::printf("invoice: %d rows generated in %.0f ms\n", rows, ms_since(start));
    }
    return file;
}

// The medians of one work at one size: the program, the shell with defaults, with the same
// settings.
struct Medians {
    double program = 0, defaults = 0, same = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {10000, 100000, 1000000};
    if (argc > 1 && std::string_view(argv[1]) != "0") sizes = {std::atoi(argv[1])};
    if (sizes.front() <= 0) {
        std::fprintf(stderr, "usage: sql_query_bench [ROWS [DIR [WORK]]]\n");
        return 2;
    }
    const std::string only = argc > 3 ? argv[3] : "";
    const bool keep = argc > 2;
    fs::path dir;
    if (keep) {
        dir = fs::absolute(argv[2]);
        fs::create_directories(dir);
    } else {
        char pattern[] = "/tmp/qv_sql_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) return 1;
        dir = pattern;
    }
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "sql_query_bench: the sqlite3 shell is not installed\n");
        return 1;
    }
    std::printf(
        "The programs' side runs on a simulated clock: the notices' sleeps (two seconds each, "
        "as \"The first 250 records have been retrieved.\") take no time in its figures.\n");
    fs::create_directories(dir / "QV" / "FRM");
    for (const char* form : {"APINVQBE.frm", "APINVWIN.frm"}) {
        const fs::path from = fs::path(QV_SOURCE_DIR) / "install" / "frm" / form;
        const fs::path to = dir / "QV" / "FRM" / form;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        // An installation's forms were written when it was installed, not just before the query.
        fs::last_write_time(to, fs::last_write_time(from));
    }
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    std::optional<Program> program;
    const fs::path shell_listing = dir / "shell.lst";
    const fs::path program_listing = dir / "ALL.PRN";  // DOS names are upper case on the host
    std::vector<std::vector<Medians>> medians;         // by size, by work
    bool all_same = true;

    for (int rows : sizes) {
        const fs::path file = database(dir, rows);
        std::printf("database %s: %.0f MB\n", file.c_str(),
                    static_cast<double>(fs::file_size(file)) / 1e6);
        Shell defaults(file, "");
        Shell same(file, kClientSettings);
        if (!defaults.ready() || !same.ready()) return 1;
        if (sql::connect(file.string()) < 0) {
            std::fprintf(stderr, "sql_query_bench: cannot connect: %s\n",
                         sql::sqlca.engine_message.c_str());
            return 1;
        }
        if (!program) program.emplace(dir);
        print_head(rows);
        medians.emplace_back();
        for (const Work& w : kWorks) {
            medians.back().emplace_back();
            if (std::string_view(w.name).find(only) == std::string_view::npos) continue;
            const std::string statements = shell_statements(w, shell_listing);
            const auto mine = [&] {
                if (w.listing)
                    program->report(w.keys);
                else
                    program->retrieve(w.keys);
            };
            // Once each first, so that both find the pages in memory, and the results compared.
            for (rt::ArrayRow& row : s_tbl) row.clear();
            mine();
            defaults.run(statements);
            const std::vector<std::string> theirs = same.run(statements);
            std::string why;
            const bool equal = w.listing
                                   ? same_results(listing_lines(program_listing),
                                                  listing_lines(shell_listing), 10, 0, why)
                                   : same_results(hit_list_rows(), theirs, 10, kHitListRows, why);
            malloc_trim(0);  // the comparison's lines are no memory of the programs' side
            if (!equal) {
                std::printf("| %-20s | the results differ from the shell's: %s\n", w.name,
                            why.c_str());
                all_same = false;
                continue;
            }
            Figures program_figures, default_figures, same_figures;
            double program_ms = 0;
            for (int k = 0; k < kRepeats || (k < kMaxRepeats && program_ms < kShortWorkMs); ++k) {
                const bool memory = k < kMemoryRuns;
                measure(program_figures, getpid(), memory, mine);
                measure(default_figures, defaults.pid(), memory, [&] { defaults.run(statements); });
                measure(same_figures, same.pid(), memory, [&] { same.run(statements); });
                program_ms += program_figures.ms.back();
            }
            print_row(w, rows, program_figures, default_figures, same_figures);
            medians.back().back() = {median(program_figures.ms), median(default_figures.ms),
                                     median(same_figures.ms)};
        }
        sql::disconnect();
    }

    if (sizes.size() > 1) {
        std::printf(
            "\nHow the time grows with the rows (median at the larger size / at the "
            "smaller):\n\n| %-20s | %-19s | %-19s | %-19s |\n",
            "work", "program", "shell, defaults", "shell, same settings");
        std::printf(
            "|----------------------|---------------------|---------------------|------"
            "---------------|\n");
        for (std::size_t w = 0; w < std::size(kWorks); ++w) {
            if (medians[0][w].program == 0) continue;
            std::string cells[3];
            for (std::size_t n = 1; n < sizes.size(); ++n) {
                const Medians& a = medians[n - 1][w];
                const Medians& b = medians[n][w];
                const double growth[3] = {b.program / a.program, b.defaults / a.defaults,
                                          b.same / a.same};
                for (int side = 0; side < 3; ++side) {
                    char cell[24];
                    std::snprintf(cell, sizeof cell, "%s%.1fx", n > 1 ? ", " : "", growth[side]);
                    cells[side] += cell;
                }
            }
            std::printf("| %-20s | %-19s | %-19s | %-19s |\n", kWorks[w].name, cells[0].c_str(),
                        cells[1].c_str(), cells[2].c_str());
        }
        std::printf("\n(each cell: %d to %d rows, then %d to %d rows)\n", sizes[0], sizes[1],
                    sizes[1], sizes[2]);
    }

    program.reset();
    fs::current_path(cwd);
    if (!keep) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    if (!all_same) {
        std::printf("\nFAILED: the results of a work differ from the shell's\n");
        return 1;
    }
    return 0;
}
