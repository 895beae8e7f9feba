// Fuzz target of the form loader: any bytes as a compiled form file on drive C. A form the
// loader accepts holds only what its window can show (its size within the largest screen of the
// machine, every text, field and screen array inside that size, every array naming known
// fields); a form it refuses gets the damaged-form status with a message that names the file
// and the line. Anything else aborts.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"

namespace {

// A machine with drive C in a directory of its own, bound for the whole run.
struct Drive {
    Drive()
        : dir(std::filesystem::temp_directory_path() /
              ("qv_form_fuzz_" + std::to_string(::getpid()))),
          machine(config(dir), pc::make_simulated_clock()),
          binding(machine) {}
    ~Drive() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static pc::Config config(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        pc::Config c;
        c.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir});
        return c;
    }
    std::filesystem::path dir;   // the host directory of drive C
    pc::Machine machine;         // the PC the loader reads through
    pc::MachineBinding binding;  // makes it pc::machine()
};

// Ends the run when what the loader promised does not hold.
void require(bool holds) {
    if (!holds) std::abort();
}

// Whether `length` cells from `first` stay within 1 to `last`.
bool inside(long long first, long long length, long long last) {
    return first >= 1 && length >= 0 && first + length - 1 <= last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drive drive;
    std::ofstream(drive.dir / "FUZZ.frm", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    rt::Form form;
    std::string message;
    const std::int32_t rc = rt::ReadCompiledForm("FUZZ", form, message);
    if (rc != 0) {
        require(rc == rt::code::kFormBad);
        require(message.find("FUZZ.frm") != std::string::npos);
        require(message.find("line") != std::string::npos);
        return 0;
    }
    require(inside(1, form.rows, 255) && inside(1, form.cols, 255));
    for (const auto& [position, text] : form.texts) {
        require(inside(position.first, 1, form.rows));
        require(inside(position.second, static_cast<long long>(text.size()), form.cols));
    }
    for (const rt::FormField& f : form.fields) {
        require(f.width >= 1);
        require(inside(f.row, 1, form.rows) && inside(f.col, f.width, form.cols));
    }
    for (const rt::ScreenArray& a : form.arrays) {
        require(a.rows >= 1 && !a.fields.empty());
        for (const std::string& name : a.fields) {
            bool known = false;
            for (const rt::FormField& f : form.fields)
                if (f.name == name) {
                    known = true;
                    require(inside(f.row, a.rows, form.rows));
                }
            require(known);
        }
    }
    return 0;
}
