// The names a user may give a file of the current directory: the one check of a typed file name,
// shared by every program that asks for one (the report destination, the viewer's output file);
// and the words that say why a DOS request failed.
#include "platform/ascii/ascii.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

// Characters DOS does not allow in a name (besides the control characters); the dot is here
// because the name is typed without its extension.
constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";

}  // namespace

FileNameFault file_name_fault(const Machine& machine, std::string_view name) {
    name = ascii::trimmed_right(name);
    if (name.empty()) return FileNameFault::Empty;
    if (name.find_first_of("/\\:") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return FileNameFault::DriveOrDirectory;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos)
            return FileNameFault::Character;
    }
    // A "file" of a device's name would go to the device: DOS's own names, and the printers of
    // the installation (such as DEMOPRN).
    if (machine.is_device(name)) return FileNameFault::Device;
    return FileNameFault::None;
}

std::string_view dos_error_text(int code) {
    struct Text {
        int code;
        std::string_view text;
    };
    // clang-format off
    static constexpr Text kTexts[] = {
        {doserr::kDiskFull,     "The disk is full."},
        {doserr::kFileTooLarge, "The file has reached the largest size a file may have."},
        {doserr::kNotReady,     "The drive is not ready."},
        {doserr::kWriteProtect, "The disk is write-protected."},
        {doserr::kAccessDenied, "Access is denied."},
        {doserr::kWriteFault,   "The disk could not be written."},
        {doserr::kReadFault,    "The disk could not be read."},
    };
    // clang-format on
    for (const Text& t : kTexts)
        if (t.code == code) return t.text;
    return {};
}

}  // namespace pc
