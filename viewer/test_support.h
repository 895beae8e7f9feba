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
