// A fuzz target over DOS path resolution. Programs hand the machine paths made of names taken
// from the database and typed by users; whatever the bytes, the host path that resolve() gives
// back, and every directory find-first lists, lies inside the root of the drive the path names.
//
// Built with clang's -fsanitize=fuzzer this is a libFuzzer target; the tests link it with
// fuzz/run_corpus.cpp as a plain program and run it over the seed corpus in corpus/pc_resolve_fuzz.
#include "platform/pc/pc.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Stops the run with the path that broke out of its drive.
[[noreturn]] void escaped(std::string_view dos_path, const fs::path& host) {
    std::fprintf(stderr, "pc_resolve_fuzz: \"%.*s\" resolved outside its drive: %s\n",
                 static_cast<int>(dos_path.size()), dos_path.data(), host.c_str());
    std::abort();
}

// The installation the paths are resolved on: a fixed drive C with a few directories, a drive D,
// and a removable drive E with a disk in it; the current directory is C:\QV.
struct Installation {
    fs::path root = fs::temp_directory_path() / ("qv-resolve-fuzz-" + std::to_string(::getpid()));
    pc::Config config;

    Installation() {
        fs::remove_all(root);
        for (const char* dir : {"c/QV/FRM", "c/DOCS", "d/QV", "e/DISK0001/DIR"})
            fs::create_directories(root / dir);
        std::ofstream(root / "c/QV/FRM/X.SET") << "x";
        std::ofstream(root / "e/DISK0001/.label") << "DISK0001";
        config.drives = {{'C', root / "c", "SYSTEM", false, {}}, {'D', root / "d", "", false, {}}};
        pc::DriveConfig e{'E', root / "e", "", false, {}};
        e.removable = true;
        config.drives.push_back(e);
        config.current_drive = 'C';
        config.current_dir = "\\QV";
    }
    ~Installation() { fs::remove_all(root); }

    // The host root of the drive a DOS path names (its letter, else the current drive).
    fs::path drive_root(std::string_view dos_path) const {
        while (!dos_path.empty() && (dos_path.front() == ' ' || dos_path.front() == '\t'))
            dos_path.remove_prefix(1);
        char letter = 'C';
        if (dos_path.size() >= 2 && dos_path[1] == ':')
            letter = static_cast<char>(dos_path[0] & ~0x20);
        if (letter == 'D') return root / "d";
        if (letter == 'E') return root / "e/DISK0001";
        return root / "c";
    }
};

// Whether the host path lies inside the root (or is the root itself).
bool inside(const fs::path& host, const fs::path& root) {
    const fs::path normal = host.lexically_normal();
    const fs::path rel = normal.lexically_relative(root);
    if (rel.empty()) return false;
    for (const fs::path& part : rel)
        if (part == "..") return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Installation installation;
    static pc::Machine machine(installation.config, pc::make_simulated_clock());
    const std::string_view dos_path(reinterpret_cast<const char*>(data), size);
    int error = 0;
    if (std::optional<fs::path> host = machine.resolve(dos_path, error)) {
        if (!inside(*host, installation.drive_root(dos_path))) escaped(dos_path, *host);
    }
    pc::FindData found;
    for (int rc = machine.find_first(dos_path, pc::kAttrNormal | pc::kAttrDir, found); rc == 0;
         rc = machine.find_next(found)) {
        if (found.name == ".." || found.name.find_first_of("/\\") != std::string::npos)
            escaped(dos_path, found.name);
    }
    return 0;
}
