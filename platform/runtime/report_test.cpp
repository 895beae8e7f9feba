// The report writer: the page-break rule on a small page, print items, and the destinations.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"

namespace fs = std::filesystem;
using sql::Value;

namespace {

// Runs rt::ReportWriter on an emulated PC whose drives and printers are host files in a scratch
// directory, then compares the bytes that arrive there. The fixture binds a machine before a test
// starts a report, since the writer is handed none. Expected texts include the empty lines that
// finish adds to fill the last page. Reports that must stop the program run inside EXPECT_EXIT, in
// a child process, so the test goes on and can look at the files left behind.
class Writer : public ::testing::Test {
protected:
    // The process id and test name keep runs side by side apart. DBPRINT and DBDATE are unset so
    // that the caller's environment cannot redirect a printer report or change the date form
    // PrintItems expects.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qv_writer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "c");
        pc::Config config;
        config.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir_ / "c"});
        // Drive E points at a directory that exists, so a failed open there comes from not_ready,
        // not from a missing path.
        config.drives.push_back(
            pc::DriveConfig{.letter = 'E', .host_dir = dir_, .not_ready = true});
        config.devices.push_back(
            {"LPT1", pc::DeviceConfig::Kind::File, (dir_ / "lpt1.out").string()});
        config.devices.push_back(
            {"MYPRN", pc::DeviceConfig::Kind::File, (dir_ / "myprn.out").string()});
        machine_ = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        binding_ = std::make_unique<pc::MachineBinding>(*machine_);
        ::unsetenv("DBPRINT");
        ::unsetenv("DBDATE");
    }
    void TearDown() override {
        // The binding was built on the machine, so it goes first; the files go last.
        binding_.reset();
        machine_.reset();
        fs::remove_all(dir_);
    }
    // Binary mode keeps each CR LF as written. A file that cannot be opened reads as an empty
    // string, so the comparison fails and nothing throws.
    std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The one file the report wrote on drive C.
    std::string output_on_c() {
        for (const auto& e : fs::directory_iterator(dir_ / "c")) return slurp(e.path());
        ADD_FAILURE() << "no output file";
        return {};
    }

    fs::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<pc::MachineBinding> binding_;
};

std::string crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// An 8-line page: top and bottom margin 1, a 2-line header, last usable line 7.
TEST_F(Writer, PageBreakRuleOnASmallPage) {
    rt::ReportWriter w;
    int trailers = 0;
    w.page_header = [](rt::ReportWriter& r) {
        r.text("H1");
        r.line_end();
        r.text("H2");
        r.line_end();
    };
    w.page_trailer = [&trailers](rt::ReportWriter&) { ++trailers; };
    w.start({.page_length = 8,
             .top_margin = 1,
             .bottom_margin = 1,
             .left_margin = 0,
             .right_margin = 80,
             .trailer_lines = 0},
            rt::Destination{0, "small.prn"});
    w.print_top_margin_and_header();
    EXPECT_EQ(w.line_count(), 3);
    for (const char* r : {"r1", "r2", "r3", "r4"}) {
        w.text(r);
        w.line_end();
    }
    EXPECT_EQ(w.line_count(), 3);  // r4 ended page 1; page 2 holds its margin and header
    EXPECT_EQ(trailers, 1);
    w.finish();
    EXPECT_EQ(trailers, 2);
    EXPECT_FALSE(w.started());
    EXPECT_EQ(output_on_c(), crlf({"", "H1", "H2", "r1", "r2", "r3", "r4", "",  //
                                   "", "H1", "H2", "", "", "", "", ""}));
}

TEST_F(Writer, PrintItems) {
    rt::ReportWriter w;
    w.start({.page_length = 4,
             .top_margin = 0,
             .bottom_margin = 0,
             .left_margin = 2,
             .right_margin = 80,
             .trailer_lines = 0},
            rt::Destination{0, "items.prn"});
    w.value(Value::char_of("ab", 5));
    w.text("|");
    w.value(Value::char_of("ab", 5), true);
    w.value(Value::null_of(sql::Type::Char, 5), true);
    // Columns count from the left margin. "ab   |ab" fills columns 1 to 8 (the clipped NULL adds
    // nothing), blanks fill 9 to 11, and the bar lands in column 12, the 14th character of the
    // line.
    w.column(12);
    w.text("|");
    w.column(3);  // already past: nothing
    w.value(Value(sql::Date::from_ymd(1999, 12, 31)));
    w.text("|");
    w.value(Value::null_of(sql::Type::Date));
    w.text("|");
    w.using_picture(Value(std::int32_t{42}), "#####");
    w.line_end();
    w.finish();
    EXPECT_EQ(output_on_c(), crlf({"  ab   |ab   |12/31/1999|          |   42", "", "", ""}));
}

TEST_F(Writer, PrinterDeviceFromDbprint) {
    struct Case {
        const char* dbprint;  // nullptr: unset
        const char* name;
        const char* device_file;
    };
    const Case cases[] = {
        {nullptr, "lpr", "lpt1.out"},
        {"MYPRN", "lpr", "myprn.out"},
        {nullptr, "MYPRN", "myprn.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device_file);
        if (c.dbprint)
            ::setenv("DBPRINT", c.dbprint, 1);
        else
            ::unsetenv("DBPRINT");
        // The last two cases both write myprn.out; removing it keeps one case's output from
        // passing for the next one's.
        fs::remove(dir_ / c.device_file);
        rt::ReportWriter w;
        w.start({.page_length = 2,
                 .top_margin = 0,
                 .bottom_margin = 0,
                 .left_margin = 0,
                 .right_margin = 80,
                 .trailer_lines = 0},
                rt::Destination{1, c.name});
        w.text("x");
        w.line_end();
        w.finish();
        EXPECT_EQ(slurp(dir_ / c.device_file), crlf({"x", ""}));
    }
    ::unsetenv("DBPRINT");
}

TEST_F(Writer, DestinationsThatCannotBeOpenedStop) {
    ::setenv("DBPRINT", "E:PRINTER", 1);
    // The child inherits the DBPRINT set above. It must end with status 1 and show the code on
    // standard error.
    EXPECT_EXIT(
        {
            rt::ReportWriter w;
            w.start({}, rt::Destination{1, "lpr"});
        },
        ::testing::ExitedWithCode(1), "4506");
    ::unsetenv("DBPRINT");
    for (const char* name : {"E:OUT.PRN", "..\\OUT.PRN", "SUB\\OUT.PRN", "/tmp/out.prn", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                rt::ReportWriter w;
                w.start({}, rt::Destination{0, name});
            },
            ::testing::ExitedWithCode(1), "4505");
    }
}

// A write that fails when the gathered output is written out stops the program with -4507 and
// says why, in the middle of a report as at its finish: a disk that fills up, and a user's
// file-size limit (the program meets the failed write, not the signal). The file of that name
// stays as the earlier report left it, and no part of the new one is left anywhere; so too when
// the program is killed in the middle of a report.
TEST_F(Writer, AFailedWriteLeavesTheEarlierFileAndSaysWhy) {
    constexpr std::uint64_t kRoomBytes = 100 * 1024;
    enum class Fault { FullDisk, SizeLimit, Killed };
    struct Case {
        const char* name;
        Fault fault;
        int lines;            // lines printed before the finish
        const char* message;  // what the program says as it stops; nullptr: killed
    };
    const Case cases[] = {
        {"full disk, at a write-out", Fault::FullDisk, 20000,
         "error -4507.*written out.*The disk is full"},
        {"file-size limit, at a write-out", Fault::SizeLimit, 20000,
         "error -4507.*written out.*reached the largest size"},
        {"full disk, at the finish", Fault::FullDisk, 2500, "-4507.*The disk is full"},
        {"killed after a write-out", Fault::Killed, 2500, nullptr},
    };
    const std::string earlier = "the earlier report\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ / "c");
        fs::create_directories(dir_ / "c");
        std::ofstream(dir_ / "c" / "FULL.PRN", std::ios::binary) << earlier;
        pc::Config config;
        config.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir_ / "c"});
        if (c.fault == Fault::FullDisk) config.drives.back().free_bytes = kRoomBytes;
        pc::Machine small(config, pc::make_simulated_clock());
        pc::MachineBinding bind(small);
        const auto report = [&c] {
            if (c.fault == Fault::SizeLimit) {
                const rlimit limit{kRoomBytes, kRoomBytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            rt::ReportWriter w;
            w.start({.page_length = 66,
                     .top_margin = 0,
                     .bottom_margin = 0,
                     .left_margin = 0,
                     .right_margin = 80,
                     .trailer_lines = 0},
                    rt::Destination{0, "full.prn"});
            for (int i = 0; i < c.lines; ++i) {
                w.text(std::string(40, 'x'));
                w.line_end();
            }
            if (c.fault == Fault::Killed) std::_Exit(9);  // as a kill ends it: nothing is closed
            if (c.lines < 20000) w.finish();
            std::_Exit(0);  // the failure did not stop the report
        };
        if (c.message)
            EXPECT_EXIT(report(), ::testing::ExitedWithCode(1), c.message);
        else
            EXPECT_EXIT(report(), ::testing::ExitedWithCode(9), "");
        EXPECT_EQ(slurp(dir_ / "c" / "FULL.PRN"), earlier);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir_ / "c"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"FULL.PRN"});
    }
}

// A report started again before its finish leaves no file of its first start; the second run's
// file takes the name once it is finished.
TEST_F(Writer, AReportStartedAgainLeavesNoHalfFile) {
    const rt::PageSettings page{.page_length = 3,
                                .top_margin = 0,
                                .bottom_margin = 0,
                                .left_margin = 0,
                                .right_margin = 80,
                                .trailer_lines = 0};
    rt::ReportWriter w;
    w.start(page, rt::Destination{0, "again.prn"});
    w.text("first run");
    w.line_end();
    w.start(page, rt::Destination{0, "other.prn"});
    EXPECT_TRUE(fs::is_empty(dir_ / "c"));
    w.text("second run");
    w.line_end();
    w.finish();
    EXPECT_FALSE(fs::exists(dir_ / "c" / "AGAIN.PRN"));
    EXPECT_EQ(slurp(dir_ / "c" / "OTHER.PRN"), "second run\r\n\r\n\r\n");
}

// The output is gathered and written out in large pieces: nothing is written before 64 KiB have
// come together (the drive's free space shows what was), and the finished file holds every
// line (then the fill of the page).
TEST_F(Writer, OutputIsWrittenOutInLargePieces) {
    constexpr std::uint64_t kRoomBytes = 8 * 1024 * 1024;
    pc::Config config;
    config.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir_ / "c"});
    config.drives.back().free_bytes = kRoomBytes;
    pc::Machine limited(config, pc::make_simulated_clock());
    pc::MachineBinding bind(limited);
    auto written = [&limited] {
        pc::DiskFree df{};
        EXPECT_EQ(limited.disk_free(3, df), 0);
        return kRoomBytes -
               std::uint64_t{df.avail_clusters} * df.sectors_per_cluster * df.bytes_per_sector;
    };
    constexpr int kPageLines = 9000;
    rt::ReportWriter w;
    w.start({.page_length = kPageLines,
             .top_margin = 0,
             .bottom_margin = 0,
             .left_margin = 0,
             .right_margin = 80,
             .trailer_lines = 0},
            rt::Destination{0, "big.prn"});
    std::string expected;
    const auto line = [&](int i) {
        const std::string text = "line " + std::to_string(i);
        w.text(text);
        w.line_end();
        expected += text + "\r\n";
    };
    int i = 0;
    for (; i < 100; ++i) line(i);
    EXPECT_EQ(written(), 0u);
    for (; expected.size() < 80 * 1024; ++i) line(i);
    EXPECT_GE(written(), 64u * 1024 - 512);
    EXPECT_LT(written(), expected.size());
    EXPECT_FALSE(fs::exists(dir_ / "c" / "BIG.PRN"));  // in place only when whole
    w.finish();
    for (; i < kPageLines; ++i) expected += "\r\n";
    EXPECT_EQ(output_on_c(), expected);
}

// A report to standard output that is not the console never pauses.
TEST_F(Writer, StandardOutputWithoutConsoleDoesNotPause) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        rt::ReportWriter w;
        // finish runs the trailer, so pause is reached here; captured standard output is not the
        // console, and the call must return without waiting for Enter.
        w.page_trailer = [](rt::ReportWriter& r) { r.pause("Press <Enter> to continue..."); };
        w.start({.page_length = 2,
                 .top_margin = 0,
                 .bottom_margin = 0,
                 .left_margin = 0,
                 .right_margin = 80,
                 .trailer_lines = 0},
                std::nullopt);
        w.text("line");
        w.line_end();
        w.finish();
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("line"), std::string::npos);
    EXPECT_EQ(err.find("Press"), std::string::npos);
}

// A console whose keys come one at a time when the program waits (or, typed ahead, when it
// polls), and which keeps the picture at each wait.
class WaitingConsole final : public pc::Console {
public:
    struct Press {
        pc::Key key;
        bool ahead;  // typed while the program works: a poll finds it
    };
    std::deque<Press> keys;
    std::vector<pc::Picture> waits;
    void present(const pc::Machine&) override {}
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms < 0) waits.push_back(pc::capture(pc::machine()));
        if (keys.empty() || (timeout_ms >= 0 && !keys.front().ahead)) {
            if (timeout_ms < 0) throw pc::KeysExhausted();
            return std::nullopt;
        }
        const pc::Key k = keys.front().key;
        keys.pop_front();
        return k;
    }
    void leave_screen() override { ++leaves; }
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
    int leaves = 0;
};

// On the console a report to standard output writes onto the screen (nothing reaches the host's
// descriptors) and pauses there, reading a line typed at the console: Enter goes on; after the
// interrupt key a line's first character goes on, and the rest of the line and what was typed
// ahead are dropped.
TEST_F(Writer, StandardOutputOnTheConsoleWritesOntoTheScreenAndPausesThere) {
    WaitingConsole con;
    con.keys = {{{3, 0x2E}, false},  {{'q', 0x10}, false}, {{'w', 0x11}, false},
                {{13, 0x1C}, false}, {{'z', 0x2C}, true},  {{13, 0x1C}, false}};
    machine_->attach(&con);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        rt::ReportWriter w;
        w.page_trailer = [](rt::ReportWriter& r) { r.pause("Press <Enter> to continue..."); };
        w.start({.page_length = 6,
                 .top_margin = 0,
                 .bottom_margin = 0,
                 .left_margin = 0,
                 .right_margin = 80,
                 .trailer_lines = 0},
                std::nullopt);
        for (const char* r : {"r1", "r2", "r3", "r4", "r5", "\x1b[31mr6"}) {
            w.text(r);
            w.line_end();
        }
        w.finish();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(con.leaves, 0);
    EXPECT_TRUE(con.keys.empty());
    // Two pauses: the interrupt and the line "qw" end the first (four waits), Enter the second.
    ASSERT_EQ(con.waits.size(), 5u);
    const pc::Picture& first = con.waits[0];
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(first.text_at(r, 0, 3), "r" + std::to_string(r + 1) + " ");
    EXPECT_EQ(first.text_at(5, 0, 8), "\x1b[31mr6 ");
    EXPECT_EQ(first.text_at(6, 0, 29), "Press <Enter> to continue... ");
    EXPECT_EQ(first.cursor_row, 6);
    EXPECT_EQ(first.cursor_col, 28);
    // What was typed is echoed; the finish fills the page with 6 empty lines from there.
    const pc::Picture& last = con.waits[4];
    EXPECT_EQ(last.text_at(6, 0, 31), "Press <Enter> to continue...^C ");
    EXPECT_EQ(last.text_at(7, 0, 3), "qw ");
    EXPECT_EQ(last.text_at(14, 0, 29), "Press <Enter> to continue... ");
}

}  // namespace
