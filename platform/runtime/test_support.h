// The run-time's test fixture: a fresh machine with a simulated clock, drive C in a temporary
// directory, a headless console that supplies keys from a script, and the run-time started on
// it. The screen is read back as a pc::Picture, taken when the test reads it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "platform/term/term.h"

namespace rt::testing {

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() : dir_(make_dir()), machine_(config(dir_), pc::make_simulated_clock()) {
        machine_.attach(&console_);
        static char arg0[] = "rtest";
        char* argv[] = {arg0, nullptr};
        StartProgram(1, argv, machine_);
    }
    ~RuntimeTest() override {
        pc::bind_machine(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Queues keys in the script form of the terminal layer ("abc<F10><Esc>").
    void keys(std::string_view script) { console_.push(script); }
    // The screen as shown now: presented (so that the console's snapshots hold it too), and its
    // picture taken afresh. Rows and columns from 0; texts in CP437.
    pc::Picture picture() {
        machine_.present();
        return pc::capture(machine_);
    }
    std::string row(int r) { return picture().row_text(r); }
    std::string text_at(int r, int c, int width) { return picture().text_at(r, c, width); }
    pc::Byte attr(int r, int c) { return picture().at(r, c).attr; }
    // A file on drive C (a DOS path such as "\\QV\\FRM\\X.frm" is given as "QV/FRM/X.frm").
    void write_file(const std::string& relative, std::string_view content) {
        const std::filesystem::path p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // A host file (such as one of the test data) copied onto drive C, named as for write_file.
    void copy_to_drive(const std::filesystem::path& from, const std::string& relative) {
        std::ifstream in(from, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        write_file(relative, all.str());
    }
    std::filesystem::path dir() const { return dir_; }
    pc::Machine& machine() { return machine_; }
    term::HeadlessConsole& console() { return console_; }

private:
    static std::filesystem::path make_dir() {
        static int n = 0;
        std::filesystem::path p =
            std::filesystem::temp_directory_path() /
            ("rt_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        std::filesystem::create_directories(p);
        return p;
    }
    static pc::Config config(const std::filesystem::path& dir) {
        pc::Config c;
        pc::DriveConfig d;
        d.letter = 'C';
        d.host_dir = dir;
        c.drives.push_back(d);
        return c;
    }
    std::filesystem::path dir_;
    pc::Machine machine_;
    term::HeadlessConsole console_;
};

}  // namespace rt::testing
