// What the viewer's fuzz targets share: one emulated PC for the whole run, whose drive E holds
// the file under test, the window library started on it, and a console that answers every wait
// for a key with a key (so that failure boxes go away) and every key poll with none.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/pc/pc.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace viewer_fuzz {

// A console that presses a key whenever the program waits for one and never while it works.
class AnsweringConsole final : public pc::Console {
public:
    void present(const pc::Machine&) override {}
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms >= 0) return std::nullopt;
        return pc::Key{'x', 0x2D};
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
};

// The machine of the run: drive E is a temporary host directory.
class FuzzMachine {
public:
    FuzzMachine() {
        dir_ = std::filesystem::temp_directory_path() /
               ("qv-viewer-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "e");
        pc::Config config;
        pc::DriveConfig e;
        e.letter = 'E';
        e.host_dir = dir_ / "e";
        e.label = "FUZZDISK001";
        config.drives.push_back(e);
        pc::DriveConfig c = e;
        c.letter = 'C';
        config.drives.push_back(c);
        config.current_drive = 'C';
        machine_ = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine_->attach(&console_);
        pc::bind_machine(machine_.get());
        msg_exit = "Contact the System Administrator.  Press any key to exit the program . . . ";
    }
    ~FuzzMachine() {
        pc::bind_machine(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Writes the bytes as E:\<name> and starts the window library afresh.
    void put_file(std::string_view name, std::span<const std::uint8_t> bytes) {
        std::ofstream(dir_ / "e" / std::string(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        InitVideo();
        GetShadowBuffer();
        InitWindowTable();
        LoadWindowBounds();
    }

private:
    std::filesystem::path dir_;
    AnsweringConsole console_;
    std::unique_ptr<pc::Machine> machine_;
};

// Stops the run when a property of the viewer's records does not hold.
inline void require(bool holds) {
    if (!holds) std::abort();
}

// A stored line ends at its NUL within its 161 bytes and holds at most 160 characters.
inline void require_line(const TextLine& line) {
    require(std::string_view(line.data(), line.size()).find('\0') != std::string_view::npos);
}

}  // namespace viewer_fuzz
