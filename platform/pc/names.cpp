// The names DOS takes for files of the current directory, and those it keeps for its devices:
// the one check of a file name that a user types, shared by every program that asks for one.
#include <algorithm>
#include <array>
#include <cctype>

#include "platform/pc/pc.h"

namespace pc {

namespace {

// clang-format off
// Names DOS keeps for its devices: a file of that name, in any directory and with any
// extension, is the device.
constexpr std::array<std::string_view, 12> kDeviceNames{
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$",
    "COM1", "COM2", "COM3", "COM4",
    "LPT1", "LPT2", "LPT3",
};
// clang-format on

// Characters DOS does not allow in a name (besides the control characters); the dot is here
// because the name is typed without its extension.
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";

}  // namespace

bool is_device_name(std::string_view name) {
    std::string upper;
    for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(kDeviceNames.begin(), kDeviceNames.end(), upper) != kDeviceNames.end();
}

FileNameFault file_name_fault(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return FileNameFault::Empty;
    if (name.find_first_of("/\\:") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return FileNameFault::DriveOrDirectory;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos)
            return FileNameFault::Character;
    }
    if (is_device_name(name)) return FileNameFault::Device;
    return FileNameFault::None;
}

}  // namespace pc
