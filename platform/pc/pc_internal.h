// What the files of platform/pc share and nothing above the layer sees: the Machine's private
// state that the header keeps behind Impl, and small helpers of names and modes.
#pragma once

#include "platform/pc/pc.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pc {

// Per drive, what changes while the machine runs.
struct DriveState {
    std::optional<std::uint64_t> free_left;  // bytes still free when the installation set a limit
};

struct Machine::Impl {
    bool                                   shadow_in_use = false;  // FEh has handed it out
    std::array<std::pair<Byte, Byte>, 8>   page_cursor{};          // row, column of pages 1-7
    std::map<char, DriveState>             drive_state;            // by upper-case letter
    std::unique_ptr<File>                  std_out;                // fd 1
    std::unique_ptr<File>                  std_err;                // fd 2

    class HostFile;    // a file of a drive
    class DeviceFile;  // a printer device: a host file or a print command
    class NullFile;    // NUL
    class StdFile;     // the host's standard output or error

    // The next whole key from the queue or the console.
    static Key next_key(Machine& m);
    // Sets up the DOS side at construction (drive states, standard files).
    static void dos_init(Machine& m);
    // The configured drive of a letter, or nullptr.
    static const DriveConfig* drive(const Machine& m, char letter);
    // Runs the critical-error protocol for a drive that is not ready. Returns true when the
    // handler made it ready (retry), false when the request is to fail.
    static bool critical_not_ready(Machine& m, char letter, bool write, int area);
    // Whether the drive is ready, after the critical-error protocol when it is not.
    // `area`: 0 DOS area, 1 FAT, 2 directory, 3 data (bits 1-2 of the device word).
    static bool ensure_ready(Machine& m, char letter, bool write, int area);
    // The remaining free bytes of a drive with a limit, or nullptr.
    static std::optional<std::uint64_t>* free_left(Machine& m, char letter);
};

char        upper_ascii(char c);
std::string upper_ascii(std::string_view s);
// A DOS directory in canonical form: leading backslash, no trailing one ("\" or "\QV\FRM").
std::string normalise_dir(std::string_view dir);
std::optional<DisplayMode> find_mode(const Config& config, Byte mode);
// Whether a mode's geometry fits the 32 KiB video region and the BIOS byte fields.
bool mode_fits(const DisplayMode& m);

}  // namespace pc
