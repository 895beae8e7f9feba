// hit_search_bench [DIR] [DOCUMENTS] [PER_FILE]: the whole hit-list text search, headless, for
// a text that no document holds, against `LC_ALL=C grep -rciF` of the same text over the same
// page files; and on a multi-user installation (every document copied into the cache file
// before it is searched) against `cp -r` of the same files followed by the grep of the copies.
//
// The archive is generated once into DIR (default $TMPDIR/qv-hitsearch-bench) and kept for the
// next run with the same figures: DOCUMENTS invoices (default 4600, about 210 MB of plain page
// files), PER_FILE of them to a page file (default 1), a hundred page files to a directory, spread
// over four disks, two found by their volume labels and two in a jukebox. Every document is filed
// twice: once in plain page files (application sequence 1) and once in compressed ones (sequence
// 2). One query finds all the documents of a sequence number; the search runs through the query
// module's text_search with the search text typed at its prompt and Esc at the empty list that
// follows.
//
// The search runs twice over: headless (a console that presents nothing), and in a real
// terminal: the program's own terminal console on a pseudo-terminal of 80 x 25, whose other side
// is read as a terminal emulator reads it, so that the screen is drawn and the keyboard polled
// as for a user (only the keys the program waits for come from the script).
//
// Each side runs several times, alternating, over a warm page cache; the medians are printed,
// and the ratios search / baseline of each run against the baseline run beside it (min /
// median), for each form and for the whole archive (the sums of the two forms' medians). The
// results are checked equal: the text-search list counts as many documents as grep finds page
// files holding the text (a document to a page file); the bench fails when they differ.
// QV_BENCH_TEXT sets another search text (no document may hold it), QV_BENCH_REPEATS the runs
// of each side (5), QV_BENCH_SINGLE_USER (set) leaves the multi-user figures out, and
// QV_BENCH_FORM ("plain" or "compressed") measures that form alone.
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "doctypes/doc_type.h"
#include "doctypes/types/records.h"
#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"
#include "platform/term/term.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const int kRepeats =
    std::getenv("QV_BENCH_REPEATS") ? std::max(1, std::atoi(std::getenv("QV_BENCH_REPEATS"))) : 5;
// clang-format off
constexpr int         kPageLines  = 62;   // lines of a page, its form-feed line included
constexpr int         kFilesPerFolder = 100;  // page files of one od_dir
constexpr const char* kAbsentText = "NORTHWIND TRADERS";  // the search text by default
// clang-format on

// The four disks: label, host directory below DIR, the catalogue's jukebox id.
struct Disk {
    const char* label;
    const char* host;     // the disk's root below DIR
    const char* jukebox;  // od_catalog.jukebox_id; nullptr: not catalogued
};
constexpr Disk kDisks[] = {
    {"ARCHIVE0001", "e", "N/A"},
    {"ARCHIVE0002", "f", nullptr},
    {"JUKEBOX0001", "j/JUKEBOX0.001", "JUKEBOX1"},
    {"JUKEBOX0002", "j/JUKEBOX0.002", "JUKEBOX1"},
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A small generator of our own, so that every run makes the same archive.
class Random {
public:
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint64_t state_ = 19920115;
};

constexpr const char* kWords[] = {"ACME SUPPLY CO",
                                  "BAYSIDE LUMBER",
                                  "CENTRAL OFFICE MART",
                                  "DELTA FREIGHT LINES",
                                  "EAGLE HARDWARE",
                                  "GRANITE PAVING INC",
                                  "HARBOR MARINE SVC",
                                  "IRONWOOD FARMS",
                                  "Office chair, black",
                                  "Copy paper, 10 reams",
                                  "Toner cartridge",
                                  "File cabinet, 4 drawer",
                                  "Desk lamp",
                                  "Shipping labels",
                                  "Folding table",
                                  "Whiteboard markers",
                                  "NET 30 DAYS",
                                  "Payment due on receipt",
                                  "Thank you for your business"};

// One page of an invoice: a heading, the customer's box and item lines in columns, as a form
// holds them (runs of blanks between the columns, which the compressed form stores short).
std::string page_text(Random& random, int document, int page) {
    std::string text;
    char line[200];
    std::snprintf(line, sizeof line,
                  "  QUORVANE SUPPLY CORPORATION                     INVOICE %06d\r\n", document);
    text += line;
    std::snprintf(line, sizeof line, "  %-30s   Customer C%05d      Page %3d\r\n",
                  kWords[random.below(8)], random.below(100000), page);
    text += line;
    text += "\r\n";
    for (int k = 3; k < kPageLines - 1; ++k) {
        const int qty = 1 + random.below(40);
        const int cents = 100 + random.below(90000);
        std::snprintf(line, sizeof line, "  %3d      %-30s %12d.%02d %14d.%02d\r\n", qty,
                      kWords[8 + random.below(11)], cents / 100, cents % 100, qty * cents / 100,
                      qty * cents % 100);
        text += line;
    }
    return text + "\f\r\n";
}

// The compressed-blank form of a plain page: a run of three or more blanks is a 0 and a count
// (26 and 32 blanks take the short counts 0 and 255; counts that read like a line end are
// avoided).
std::string compressed(const std::string& plain) {
    std::string out;
    for (std::size_t i = 0; i < plain.size();) {
        if (plain[i] != ' ') {
            out += plain[i++];
            continue;
        }
        std::size_t run = 0;
        while (i + run < plain.size() && plain[i + run] == ' ') ++run;
        i += run;
        while (run >= 3) {
            std::size_t n = std::min<std::size_t>(run, 254);
            if (n == 10 || n == 12 || n == 13) --n;
            out += '\0';
            out += n == 26 ? '\0' : n == 32 ? '\xFF' : static_cast<char>(n);
            run -= n;
        }
        out.append(run, ' ');
    }
    return out;
}

// The database and the page files of the archive, made anew unless the stamp says they are.
void generate(const fs::path& dir, int documents, int per_file) {
    const std::string stamp = std::to_string(documents) + " " + std::to_string(per_file) + " v2";
    {
        std::ifstream in(dir / "stamp");
        std::string was;
        if (std::getline(in, was) && was == stamp) return;
    }
    std::printf("generating %d documents, %d to a page file, in %s ...\n", documents, per_file,
                dir.c_str());
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    if (sql::create_database(dir / "c" / "quorvane.db") < 0)
        throw std::runtime_error("no database");
    std::ifstream schema(fs::path(QV_BENCH_SOURCE_DIR) / "install" / "schema.sql");
    std::string statement, line;
    while (std::getline(schema, line)) {
        if (const auto dash = line.find("--"); dash != std::string::npos) line.erase(dash);
        statement += line + '\n';
        if (line.find(';') == std::string::npos) continue;
        statement.erase(statement.find_last_of(';'));
        if (statement.find_first_not_of(" \n\t\r") != std::string::npos &&
            sql::execute(statement) < 0)
            throw std::runtime_error("schema: " + sql::sqlca.engine_message);
        statement.clear();
    }
    sql::execute("begin work");
    for (const Disk& d : kDisks)
        if (d.jukebox)
            sql::execute("insert into od_catalog values (?, ?)",
                         {sql::Value(d.label), sql::Value(d.jukebox)});
    sql::execute("insert into jukebox values (\"JUKEBOX1\", \"J\")");

    Random random;
    const std::string insert =
        "insert into invoice values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    std::string plain_file, packed_file;
    int file_pages = 0;
    auto flush = [&](const Disk& disk, const std::string& folder, const std::string& name) {
        for (const auto& [form, data] :
             {std::pair{"P", &plain_file}, std::pair{"C", &packed_file}}) {
            const fs::path p = dir / disk.host / (form + folder) / (name + ".ODT");
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << *data;
            data->clear();
        }
        file_pages = 0;
    };
    for (int i = 0; i < documents; ++i) {
        const int group = i / per_file;  // the page file's number
        const Disk& disk = kDisks[group % 4];
        char name[16], folder[16];
        std::snprintf(name, sizeof name, "D%07d", group);
        std::snprintf(folder, sizeof folder, "%07d", group / kFilesPerFolder);
        const int pages = 8 + random.below(5);
        const int offset = file_pages + 1;
        for (int p = 1; p <= pages; ++p) {
            const std::string page = page_text(random, i, p);
            plain_file += page;
            packed_file += compressed(page);
        }
        file_pages += pages;
        for (std::int16_t seq : {std::int16_t{1}, std::int16_t{2}}) {
            char number[16];
            std::snprintf(number, sizeof number, "%07d", i);
            sql::execute(insert, {sql::Value("BENCH"), sql::Value(seq), sql::Value(number),
                                  sql::Value("CUSTOMER"), sql::Value("C00001"),
                                  sql::Value(sql::Date{33000 + i % 300}), sql::Value("CONTACT"),
                                  sql::Value(disk.label),
                                  sql::Value((seq == 1 ? "P" : "C") + std::string(folder)),
                                  sql::Value(name), sql::Value(static_cast<std::int16_t>(offset)),
                                  sql::Value(static_cast<std::int16_t>(pages)), sql::Value("  "),
                                  sql::Value(sql::Date{34000})});
        }
        if ((i + 1) % per_file == 0 || i + 1 == documents) flush(disk, folder, name);
    }
    if (sql::execute("commit work") < 0)
        throw std::runtime_error("commit: " + sql::sqlca.engine_message);
    sql::disconnect();
    std::ofstream(dir / "stamp") << stamp << "\n";
}

// A console without a screen: presenting costs nothing, the keys come from a script. The machine
// asks it for keys as often as it asks the program's terminal console (every 10 ms), so that a
// key test between two lines costs what it costs in the program. When the program waits for a
// key, the count of the list on the screen ("Total Records Found: N") is noted.
class BenchConsole final : public pc::Console {
public:
    int refresh_interval_ms() const override { return 10; }
    void push(std::string_view script) {
        for (const pc::Key& k : term::parse_keys(script)) keys_.push_back(k);
    }
    void present(const pc::Machine& m) override { machine_ = &m; }
    // Keys are pressed only when the program waits for one: a key poll during the search finds
    // none, as when nobody touches the keyboard.
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms >= 0) return std::nullopt;
        if (keys_.empty()) throw pc::KeysExhausted();
        note_count();
        const pc::Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }

    // The count of the last list shown; -1 when none was.
    int listed = -1;

private:
    void note_count() {
        if (machine_ == nullptr) return;
        constexpr std::string_view kCount = "Total Records Found: ";
        const pc::DisplayMode& mode = machine_->display_mode();
        for (int r = 0; r < mode.rows; ++r) {
            std::string line;
            for (int c = 0; c < mode.cols; ++c) line += static_cast<char>(machine_->cell(r, c).ch);
            if (const std::size_t at = line.find(kCount); at != std::string::npos)
                listed = std::atoi(line.c_str() + at + kCount.size());
        }
    }

    const pc::Machine* machine_ = nullptr;
    std::deque<pc::Key> keys_;
};

// The program's terminal console on a pseudo-terminal of 80 x 25, its other side read by a
// thread as a terminal emulator reads it; the keys the program waits for come from `keys`, the
// key polls go to the terminal.
class TerminalBenchConsole final : public pc::Console {
public:
    explicit TerminalBenchConsole(BenchConsole& keys) : keys_(keys) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int user_side = -1;
        if (::openpty(&terminal_side_, &user_side, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("no pseudo-terminal");
        out_ = fdopen(::dup(user_side), "w");
        in_ = fdopen(user_side, "r");
        reader_ = std::thread([this] {
            char buffer[65536];
            for (ssize_t n; (n = ::read(terminal_side_, buffer, sizeof buffer)) > 0;)
                bytes_ += static_cast<std::size_t>(n);
        });
        console_ = term::make_console({out_, in_, "xterm-256color", false});
    }
    ~TerminalBenchConsole() override {
        console_.reset();
        std::fclose(out_);
        std::fclose(in_);
        reader_.join();  // the read ends once the user's side is closed
        ::close(terminal_side_);
    }
    void present(const pc::Machine& m) override {
        console_->present(m);
        keys_.present(m);
    }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        return timeout_ms >= 0 ? console_->read_key(timeout_ms) : keys_.read_key(timeout_ms);
    }
    void leave_screen() override { console_->leave_screen(); }
    void enter_screen() override { console_->enter_screen(); }
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
    int refresh_interval_ms() const override { return console_->refresh_interval_ms(); }

private:
    BenchConsole& keys_;
    int terminal_side_ = -1;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    std::thread reader_;
    std::size_t bytes_ = 0;  // what the terminal was sent
    std::unique_ptr<pc::Console> console_;
};

// The text searched for: QV_BENCH_TEXT, else the default.
std::string absent_text() {
    const char* text = std::getenv("QV_BENCH_TEXT");
    return text != nullptr && *text != '\0' ? text : kAbsentText;
}

// Processor seconds (user and system) of this process, or of its children waited for.
double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor seconds of the last search or command run: on a busy machine they vary less
// than the wall time. The search's include the thread that reads the terminal's bytes.
double last_cpu_s = 0;

// The whole text search of the documents of one sequence number; returns its seconds. `console`
// gives the keys and notes the count listed.
double run_search(BenchConsole& console, std::int16_t seq) {
    app_seq = seq;
    compress = seq == 1 ? "N" : "Y";
    last_label.clear();
    sql::Prepared query;
    const std::string text =
        "select * from invoice where  1=1 AND invoice.app_seq = " + std::to_string(seq) +
        " into temp tmptab";
    if (query.prepare(text) < 0 || query.execute() < 0)
        throw std::runtime_error("query: " + sql::sqlca.engine_message);
    console.push(absent_text() + "<Enter><Esc>");
    console.listed = -1;
    const double cpu = cpu_seconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    doctypes::text_search(doctypes::kInv);
    const double s = seconds_since(start);
    last_cpu_s = cpu_seconds(RUSAGE_SELF) - cpu;
    sql::execute(" drop table tmptab");
    if (text_found != 0) throw std::runtime_error("the search was stopped");
    return s;
}

// A shell command's seconds; `files_holding` is set to the number of lines of its output (grep
// -c's, one a file) that count more than 0.
double run_command(const std::string& command, int& files_holding) {
    const double cpu = cpu_seconds(RUSAGE_CHILDREN);
    const Clock::time_point start = Clock::now();
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) throw std::runtime_error("cannot run: " + command);
    files_holding = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        const std::string_view l(line);
        if (!l.ends_with(":0\n") && !l.empty()) ++files_holding;
    }
    const int rc = ::pclose(out);
    const double s = seconds_since(start);
    last_cpu_s = cpu_seconds(RUSAGE_CHILDREN) - cpu;
    if (rc == -1) throw std::runtime_error("cannot run: " + command);
    return s;
}

// Ratios of each run to the baseline run beside it, in order.
std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> r;
    for (std::size_t k = 0; k < ours.size(); ++k) r.push_back(ours[k] / theirs[k]);
    std::sort(r.begin(), r.end());
    return r;
}

// Each run of the search, headless and in the terminal, with the baseline beside it; the
// counts listed checked against the baseline's.
struct Runs {
    std::vector<double> headless, terminal, baseline;
    std::vector<double> headless_cpu, terminal_cpu, baseline_cpu;  // processor seconds
    bool agree = true;
    void check(int listed, int files_holding) {
        if (listed != files_holding && agree)
            std::fprintf(stderr, "results differ: the search listed %d, grep found %d\n", listed,
                         files_holding);
        agree = agree && listed == files_holding;
    }
};

void print_runs(const char* what, const char* baseline, const Runs& r) {
    const std::vector<double> h = ratios(r.headless, r.baseline);
    const std::vector<double> t = ratios(r.terminal, r.baseline);
    std::printf(
        "%s: headless %.3f s, terminal %.3f s, %s %.3f s; ratio headless %.2f / %.2f, terminal "
        "%.2f / %.2f (min / median)\n",
        what, median(r.headless), median(r.terminal), baseline, median(r.baseline), h.front(),
        median(h), t.front(), median(t));
    const std::vector<double> hc = ratios(r.headless_cpu, r.baseline_cpu);
    const std::vector<double> tc = ratios(r.terminal_cpu, r.baseline_cpu);
    std::printf(
        "  processor time: headless %.3f s, terminal %.3f s, %s %.3f s; ratio headless %.2f / "
        "%.2f, terminal %.2f / %.2f\n",
        median(r.headless_cpu), median(r.terminal_cpu), baseline, median(r.baseline_cpu),
        hc.front(), median(hc), tc.front(), median(tc));
}

// The directories of the page files of one form ("P" plain, "C" compressed), quoted for the
// shell, and their bytes.
std::string folders_of(const fs::path& dir, char form, std::uintmax_t& bytes) {
    std::string list;
    bytes = 0;
    for (const Disk& d : kDisks)
        for (const auto& f : fs::directory_iterator(dir / d.host)) {
            if (f.path().filename().string()[0] != form) continue;
            list += " '" + f.path().string() + "'";
            for (const auto& e : fs::directory_iterator(f.path())) bytes += e.file_size();
        }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::path(tmp ? tmp : "/tmp") / "qv-hitsearch-bench";
    const int documents = argc > 2 ? std::atoi(argv[2]) : 4600;
    const int per_file = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    try {
        generate(dir, documents, per_file);
        // The forms of \QV\FRM on drive C: the text-search list opens the hit-list form.
        fs::create_directories(dir / "c" / "QV" / "FRM");
        fs::copy(fs::path(QV_BENCH_SOURCE_DIR) / "install" / "frm", dir / "c" / "QV" / "FRM",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);

        pc::Config config;
        config.current_drive = 'C';
        for (const auto& [letter, host, label] :
             {std::tuple{'C', "c", ""}, std::tuple{'E', "e", "ARCHIVE0001"},
              std::tuple{'F', "f", "ARCHIVE0002"}, std::tuple{'J', "j", ""}}) {
            pc::DriveConfig d;
            d.letter = letter;
            d.host_dir = dir / host;
            d.label = label;
            config.drives.push_back(d);
        }
        pc::Machine machine(config);
        BenchConsole console;
        machine.attach(&console);
        // The terminal shows the screen as a user's does: in UTF-8 where the environment names no
        // character set.
        if (!std::getenv("LC_ALL") && !std::getenv("LC_CTYPE") && !std::getenv("LANG"))
            ::setenv("LC_CTYPE", "C.UTF-8", 1);
        TerminalBenchConsole terminal(console);
        // One search in each console; returns its seconds and checks the count listed.
        auto search_both = [&](std::int16_t seq, Runs& runs, int files_holding) {
            runs.headless.push_back(run_search(console, seq));
            runs.headless_cpu.push_back(last_cpu_s);
            runs.check(console.listed, files_holding);
            machine.attach(&terminal);
            runs.terminal.push_back(run_search(console, seq));
            runs.terminal_cpu.push_back(last_cpu_s);
            runs.check(console.listed, files_holding);
            machine.attach(&console);
        };
        static char arg0[] = "hit_search_bench";
        char* args[] = {arg0, nullptr};
        rt::StartProgram(1, args, machine);
        if (sql::connect((dir / "c" / "quorvane.db").string()) < 0)
            throw std::runtime_error("connect");
        app_code = "INVOICES";
        rt::SetAcceptKey(rt::key::kF10);
        rt::SetMessageLine(rt::kLastLine);
        rt::SetPromptLine(rt::kLastLine + 1);
        ::unsetenv("QV_CACHE");

        std::uintmax_t bytes[2];
        const std::string files[2] = {folders_of(dir, 'P', bytes[0]),
                                      folders_of(dir, 'C', bytes[1])};
        const std::string grep = "LC_ALL=C grep -rciF '" + absent_text() + "'";

        std::printf("%d documents, %d to a page file, over %zu disks; the text \"%s\"\n", documents,
                    per_file, std::size(kDisks), absent_text().c_str());
        std::fflush(stdout);
        const char* only = std::getenv("QV_BENCH_FORM");
        auto measured = [only](int f) {
            return only == nullptr || *only == '\0' ||
                   std::string_view(only) == (f == 0 ? "plain" : "compressed");
        };
        double headless_s = 0, terminal_s = 0, grepped_s = 0;  // both forms: the whole archive
        int forms = 0;
        bool agree = true;
        for (int f = 0; f < 2; ++f) {
            if (!measured(f)) continue;
            const std::int16_t seq = static_cast<std::int16_t>(f + 1);
            int holding = 0;
            run_command(grep + files[f], holding);  // the page cache warm
            Runs runs;
            for (int r = 0; r < kRepeats; ++r) {
                search_both(seq, runs, holding);
                runs.baseline.push_back(run_command(grep + files[f], holding));
                runs.baseline_cpu.push_back(last_cpu_s);
            }
            char what[80];
            std::snprintf(what, sizeof what, "single-user, %-10s %7.1f MB",
                          f == 0 ? "plain" : "compressed", static_cast<double>(bytes[f]) / 1e6);
            print_runs(what, "grep", runs);
            headless_s += median(runs.headless);
            terminal_s += median(runs.terminal);
            grepped_s += median(runs.baseline);
            agree = agree && runs.agree;
            ++forms;
        }
        if (forms == 2)
            std::printf(
                "single-user, both forms %7.1f MB: headless %.3f s, terminal %.3f s, grep %.3f s, "
                "ratio headless %.2f, terminal %.2f\n",
                static_cast<double>(bytes[0] + bytes[1]) / 1e6, headless_s, terminal_s, grepped_s,
                headless_s / grepped_s, terminal_s / grepped_s);
        std::fflush(stdout);

        // The multi-user installation: the cache file on drive C.
        if (std::getenv("QV_BENCH_SINGLE_USER")) {
            std::printf("results %s\n", agree ? "checked equal" : "DIFFER");
            return agree ? 0 : 1;
        }
        sql::execute("insert into sys_def (multiuser, site_name) values (1, \"bench\")");
        ::setenv("QV_CACHE", "C:\\QVCACHE.ODT", 1);
        const fs::path copies = dir / "c" / "copies";
        for (int f = 0; f < 2; ++f) {
            if (!measured(f)) continue;
            const std::int16_t seq = static_cast<std::int16_t>(f + 1);
            const std::string copy =
                "rm -rf '" + copies.string() + "' && mkdir '" + copies.string() + "' && cp -r" +
                files[f] + " '" + copies.string() + "' && " + grep + " '" + copies.string() + "'";
            int holding = 0;
            run_command(copy, holding);
            Runs runs;
            for (int r = 0; r < kRepeats; ++r) {
                search_both(seq, runs, holding);
                runs.baseline.push_back(run_command(copy, holding));
                runs.baseline_cpu.push_back(last_cpu_s);
            }
            char what[80];
            std::snprintf(what, sizeof what, "multi-user,  %-10s", f == 0 ? "plain" : "compressed");
            print_runs(what, "cp + grep", runs);
            agree = agree && runs.agree;
        }
        fs::remove_all(copies);
        sql::execute("delete from sys_def");
        std::printf("results %s\n", agree ? "checked equal" : "DIFFER");
        if (!agree) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hit_search_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
