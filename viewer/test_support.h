// What the viewer's tests share: a small installation in a temporary directory (drive C with
// \QV\FRM, drive D with the overlays, a labelled disk on drive E), the database made from the
// installation's schema with one default printer, a fresh emulated PC with a headless console,
// and the shared globals of one document. A test changes `config` and calls boot() again for
// other drives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/sql/sql.h"
#include "platform/sql/test_support.h"
#include "platform/term/term.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace viewer_testing {

namespace fs = std::filesystem;

class ViewerTest : public ::testing::Test {
protected:
    fs::path                          dir;      // the installation's host directory
    pc::Config                        config;   // the machine boot() builds
    term::HeadlessConsole             console;  // keys in, pictures out
    std::unique_ptr<pc::Machine>      machine;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qvview-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        config = pc::Config{};
        add_drive('C', "c");
        add_drive('D', "d");
        add_drive('E', "e", "DISK0000001");
        config.current_drive = 'C';
        const fs::path help = sql::testing::source_dir() / "install" / "frm" / "OD_VIEW.HLP";
        if (fs::exists(help)) write('C', "QV/FRM/OD_VIEW.HLP", read_host(help));
        write('C', "QV/FRM/PRN_CODE.SET", "DEFAULT\n");

        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir / "quorvane.db"));
        ASSERT_GE(sql::execute("insert into print_def (print_name, set_up_string, p_command) "
                               "values (\"DEFAULT\", \"<Esc>E\", \"\")"),
                  0)
            << sql::sqlca.engine_message;

        for (const char* v : {"QV_CACHE", "QV_VGA", "DBCOLOR"}) ::unsetenv(v);
        ::setenv("QV_D", "D", 1);

        app_code      = "INVOICES";
        app_seq       = 1;
        user_seq      = 1;
        overlay_file  = "TEST.FOV";
        row_offset    = 0;
        col_offset    = 0;
        compress      = "N";
        od_label      = "DISK0000001";
        od_path       = "\\DOCS\\TEST";
        od_doc_offset = 1;
        total_pages   = 1;
        drive         = "0";
        mount_flag    = 0;
        last_label.clear();
        boot();
    }
    void TearDown() override {
        binding_.reset();
        if (machine) machine->attach(nullptr);
        machine.reset();
        sql::disconnect();
        for (const char* v : {"QV_CACHE", "QV_VGA", "DBCOLOR", "QV_D"}) ::unsetenv(v);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A drive whose host directory is `host` below dir (created), with a volume label.
    void add_drive(char letter, const std::string& host, const std::string& label = "") {
        pc::DriveConfig d;
        d.letter   = letter;
        d.host_dir = dir / host;
        d.label    = label;
        fs::create_directories(d.host_dir);
        config.drives.push_back(d);
    }
    // A fresh machine from `config`, with the console attached and bound for the test.
    void boot() {
        binding_.reset();
        machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine->attach(&console);
        binding_.emplace(*machine);
    }
    // The window library started on the whole screen, as the viewer starts it.
    void setup_screen() {
        InitVideo();
        GetShadowBuffer();
        InitWindowTable();
        LoadWindowBounds();
    }

    // A file on a drive of the installation: `relative` below the drive's host directory, with
    // '/' between names ("QV/FRM/TEST.FOV").
    void write(char letter, const std::string& relative, std::string_view content) {
        for (const pc::DriveConfig& d : config.drives) {
            if (d.letter != letter) continue;
            const fs::path p = d.host_dir / relative;
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << content;
            return;
        }
        ADD_FAILURE() << "no drive " << letter;
    }
    std::string read(char letter, const std::string& relative) const {
        for (const pc::DriveConfig& d : config.drives)
            if (d.letter == letter) return read_host(d.host_dir / relative);
        return {};
    }
    static std::string read_host(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Keys in the script form of the terminal layer ("5<PgDn><Esc>").
    void keys(std::string_view script) { console.push(script); }
    // The screen as the machine shows it now.
    pc::Picture shown() const { return pc::capture(*machine); }

private:
    std::optional<pc::MachineBinding> binding_;
};

}  // namespace viewer_testing

// ---------------------------------------------------------------------------------------------
// The start of a view: a console that runs a step before each key, and the boxes shown
// ---------------------------------------------------------------------------------------------

#include <functional>
#include <map>
#include <vector>

namespace viewer_testing {

// The headless console with a step that runs whenever the program asks for a key, so that a
// test can change the machine while a box waits (a disk inserted at the prompt).
class HookedConsole final : public pc::Console {
public:
    explicit HookedConsole(term::HeadlessConsole& inner) : inner_(inner) {}
    std::function<void()> before_key;  // runs before each key is asked for

    void present(const pc::Machine& m) override { inner_.present(m); }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (before_key) before_key();
        return inner_.read_key(timeout_ms);
    }
    void leave_screen() override { inner_.leave_screen(); }
    void enter_screen() override { inner_.enter_screen(); }
    bool stdin_is_console() const override { return inner_.stdin_is_console(); }
    bool stdout_is_console() const override { return inner_.stdout_is_console(); }

private:
    term::HeadlessConsole& inner_;
};

// The rows of a snapshot.
inline std::vector<std::string> snapshot_rows(const std::string& shot) {
    std::vector<std::string> rows;
    std::size_t at = 0;
    for (std::size_t nl; (nl = shot.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(shot.substr(at, nl - at));
    rows.push_back(shot.substr(at));
    return rows;
}

// How many times a message box with these two lines was shown: a row that holds the first
// line, and below it the row that holds the second, in the snapshots from `from` on.
inline int boxes_shown(const term::HeadlessConsole& console, std::string_view first,
                       std::string_view second, std::size_t from = 0) {
    int n = 0;
    const auto& shots = console.snapshots();
    for (std::size_t i = from; i < shots.size(); ++i) {
        const std::vector<std::string> rows = snapshot_rows(shots[i]);
        for (std::size_t r = 0; r + 1 < rows.size(); ++r)
            if (rows[r].find(first) != std::string::npos &&
                rows[r + 1].find(second) != std::string::npos) {
                ++n;
                break;
            }
    }
    return n;
}

}  // namespace viewer_testing

namespace viewer_testing {

// Every file below a host directory with its content, the database files left out: what a
// failed view must leave as it found.
inline std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name.rfind("quorvane.db", 0) == 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[fs::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace viewer_testing
