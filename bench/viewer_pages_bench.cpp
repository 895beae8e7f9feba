// The viewer's page index and its text search over one long page file, side by side with grep
// over the same file in the same run:
//   - the page index of the whole document (IndexPages) against LC_ALL=C grep -c of form feeds;
//   - a search for a text that only the last indexed page holds (SearchText) against
//     LC_ALL=C grep -ciF of that text.
// Each measurement is a fresh process (the viewer's side is this program started again with
// --index or --search), the file in the page cache; the median of the runs is reported, with
// the time the viewer's work took inside its process beside it, and the ratios of each run's
// viewer to the grep run beside it (min / median). Both sides' results are checked: the pages
// indexed equal the form feeds grep counts (up to the index's 1,700), the text is found on the
// last page by the viewer and on some line by grep; the bench fails when they differ. The
// program is linked as the programs are, so its process start is theirs.
//
//   viewer_pages_bench PAGE_FILE [TEXT [RUNS]]
// The demo's 1,750-page report is DIR/drive_e/GRP001/GLONG001.ODT; the viewer indexes its first
// 1,700 pages, and "01700-040" stands on the last of them only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/term/term.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program's own terminal console, on an xterm-256color of 80x25 that writes to /dev/null
// and reads from an empty pipe; `interval_ms` is the refresh interval it gives the machine (the
// terminal's own, or 0: the console is asked at every key test).
class BenchConsole final : public pc::Console {
public:
    BenchConsole(pc::Console& terminal, int interval_ms)
        : terminal_(terminal), interval_ms_(interval_ms) {}
    void present(const pc::Machine& m) override { terminal_.present(m); }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms < 0) throw pc::KeysExhausted();
        return terminal_.read_key(timeout_ms);
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
    int refresh_interval_ms() const override { return interval_ms_; }

private:
    pc::Console& terminal_;
    int interval_ms_;
};

// The terminal console of the run: QV_BENCH_CONSOLE is "terminal" (its own interval, the
// default), "asking" (asked at every key test) or "none" (no console: key tests cost nothing).
std::unique_ptr<pc::Console> bench_terminal;
std::unique_ptr<BenchConsole> make_bench_console() {
    const char* kind = std::getenv("QV_BENCH_CONSOLE");
    const std::string mode = kind ? kind : "terminal";
    if (mode == "none") return nullptr;
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    int in_fds[2];
    if (::pipe(in_fds) != 0) std::exit(2);
    FILE* out = std::fopen("/dev/null", "w");
    FILE* in = fdopen(in_fds[0], "r");
    bench_terminal = term::make_console({out, in, "xterm-256color", false});
    return std::make_unique<BenchConsole>(
        *bench_terminal, mode == "asking" ? 0 : bench_terminal->refresh_interval_ms());
}

// One run of the viewer's side inside this process: prints the milliseconds of the work.
int viewer_run(const std::string& mode, const fs::path& file, const std::string& text) {
    pc::Config config;
    pc::DriveConfig e;
    e.letter = 'E';
    e.host_dir = fs::absolute(file).parent_path();
    config.drives.push_back(e);
    config.current_drive = 'E';
    pc::Machine machine(config, pc::make_real_clock());
    const std::unique_ptr<BenchConsole> console = make_bench_console();
    machine.attach(console.get());
    pc::MachineBinding binding(machine);
    InitVideo();
    GetShadowBuffer();
    InitWindowTable();
    LoadWindowBounds();
    compress = "N";
    app_code = "GENREPORTS";
    od_doc_offset = 1;
    total_pages = 1750;
    page_count = total_pages;
    int error = 0;
    page_file = machine.open("E:\\" + file.filename().string(), pc::OpenMode::Read,
                             pc::Translation::Binary, error);
    if (!page_file) {
        std::fprintf(stderr, "cannot open %s (DOS error %d)\n", file.c_str(), error);
        return 1;
    }
    const Clock::time_point start = Clock::now();
    IndexPages();
    double work_ms = ms_since(start);
    if (mode == "--search") {
        for (TextLine& line : form_lines) {
            std::fill(line.begin(), line.begin() + 80, ' ');
            line[80] = '\n';
            line[81] = '\0';
        }
        form_line_count = 66;
        cur_page = 1;
        ComposePage();
        for (const pc::Key& k : term::parse_keys(text + "<Enter>")) machine.push_key(k);
        const Clock::time_point searched = Clock::now();
        SearchText();
        work_ms = ms_since(searched);
        if (hit_page != page_count) {
            std::fprintf(stderr, "the text was found on page %d, not on the last page %d\n",
                         hit_page, page_count);
            return 1;
        }
    }
    std::printf("%.3f %d\n", work_ms, page_count);
    page_file.reset();
    return 0;
}

// The processor time (user and system) of the last command timed, in milliseconds: on a busy
// machine it varies less than the wall time.
double last_cpu_ms = 0;

// Runs a command, its output to `out`; returns the wall time in milliseconds.
double timed(const std::vector<std::string>& argv, std::string& out) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::exit(2);
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        ::setenv("LC_ALL", "C", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    out.clear();
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double ms = ms_since(start);
    auto tv_ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    last_cpu_ms = tv_ms(usage.ru_utime) + tv_ms(usage.ru_stime);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(2);
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && (std::string(argv[1]) == "--index" || std::string(argv[1]) == "--search"))
        return viewer_run(argv[1], argv[2], argc > 3 ? argv[3] : "");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PAGE_FILE [TEXT [RUNS]]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const std::string text = argc > 2 ? argv[2] : "01700-040";
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;
    const std::string self = fs::canonical("/proc/self/exe").string();
    {  // the file into the page cache
        std::ifstream in(file, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        std::printf("%s: %zu bytes\n", file.c_str(), all.size());
    }
    std::vector<double> grep_c, index_wall, index_work, grep_i, search_wall, search_work;
    std::vector<double> grep_c_cpu, index_cpu;
    std::string out;
    // Both sides must agree: the viewer indexes as many pages as grep counts form feeds (up to
    // the index's limit), and grep finds the text that the viewer finds on the last page.
    bool agree = true;
    auto check = [&agree](bool same, const char* what, const std::string& got) {
        if (!same && agree) std::fprintf(stderr, "results differ: %s (%s)\n", what, got.c_str());
        agree = agree && same;
    };
    for (int r = 0; r < runs; ++r) {
        grep_c.push_back(timed({"grep", "-c", "\f", file}, out));
        grep_c_cpu.push_back(last_cpu_ms);
        const long pages = std::min<long>(std::atol(out.c_str()), kMaxPages);
        index_wall.push_back(timed({self, "--index", file}, out));
        index_cpu.push_back(last_cpu_ms);
        index_work.push_back(std::atof(out.c_str()));
        check(out.find(' ' + std::to_string(pages) + '\n') != std::string::npos,
              "pages indexed against form feeds counted", out);
        grep_i.push_back(timed({"grep", "-ciF", text, file}, out));
        check(std::atol(out.c_str()) > 0, "grep -ciF found no line", out);
        search_wall.push_back(timed({self, "--search", file, text}, out));
        search_work.push_back(std::atof(out.c_str()));
        check(out.find(' ' + std::to_string(pages) + '\n') != std::string::npos,
              "the viewer's search did not end on the last page", out);
    }
    // Ratios of each run's viewer process to the grep run beside it.
    auto ratios = [](const std::vector<double>& ours, const std::vector<double>& theirs) {
        std::vector<double> r;
        for (std::size_t k = 0; k < ours.size(); ++k) r.push_back(ours[k] / theirs[k]);
        std::sort(r.begin(), r.end());
        return r;
    };
    const std::vector<double> index_ratio = ratios(index_wall, grep_c);
    const std::vector<double> work_ratio = ratios(index_work, grep_c);
    const std::vector<double> search_ratio = ratios(search_wall, grep_i);
    const std::vector<double> cpu_ratio = ratios(index_cpu, grep_c_cpu);
    std::printf(
        "median of %d runs, ms            grep   viewer (process)   viewer (work)   ratio min / "
        "median\n",
        runs);
    std::printf(
        "page index vs grep -c '\\f'       %6.2f   %8.2f           %8.2f        %5.2f / %.2f\n",
        median(grep_c), median(index_wall), median(index_work), index_ratio.front(),
        median(index_ratio));
    std::printf(
        "  processor time, user + system   %6.2f   %8.2f                            %5.2f / %.2f\n",
        median(grep_c_cpu), median(index_cpu), cpu_ratio.front(), median(cpu_ratio));
    std::printf(
        "  the index's own work vs grep -c                                   %5.2f / %.2f\n",
        work_ratio.front(), median(work_ratio));
    std::printf(
        "search vs grep -ciF              %6.2f   %8.2f           %8.2f        %5.2f / %.2f\n",
        median(grep_i), median(search_wall), median(search_work), search_ratio.front(),
        median(search_ratio));
    std::printf("results %s\n", agree ? "checked equal" : "DIFFER");
    return agree ? 0 : 1;
}
