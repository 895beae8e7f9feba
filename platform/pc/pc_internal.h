// What the files of platform/pc share and nothing above the layer sees: the Machine's private
// state that the header keeps behind Impl, and small helpers of names and modes.
#pragma once

#include "platform/pc/pc.h"

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// Per drive, what changes while the machine runs.
struct DriveState {
    std::optional<std::uint64_t> free_left;  // bytes still free when the installation set a limit
};

// Whether a request reads or writes (bit 0 of the critical error's device word).
enum class Access { Read, Write };
// The part of a disk a request touches (bits 1-2 of the device word).
enum class DiskArea { System = 0, Fat = 1, Directory = 2, Data = 3 };
// What a request does on a drive, as the critical-error handler is told it.
struct DriveRequest {
    Access access = Access::Read;         // reading or writing
    DiskArea area = DiskArea::Directory;  // where on the disk
};

// The disk in a removable drive: where its root is, and which host directory that is, so that
// an open file notices when its disk is taken out.
struct Medium {
    std::filesystem::path root;  // the disk's root: a directory in the drive's slot
    dev_t device;                // the host device that holds that directory
    ino_t inode;                 // the directory's inode on it
};

// The directory of a per-session drive (session.cpp): made inside `parent` for this process,
// removed when the object goes or the program exits. Throws ConfigError when it cannot be made.
class SessionDir {
public:
    SessionDir(const std::filesystem::path& parent, char letter);
    ~SessionDir();
    SessionDir(const SessionDir&) = delete;
    SessionDir& operator=(const SessionDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;  // parent/USER@HOST.PID
};

// Descriptors (O_PATH) of the roots of the fixed drives, kept for the machine's life so that
// opening a file beneath a root costs no open and close of the root itself. A root the host
// has taken away and made anew is opened again (see Machine::Impl::open_host_file).
class RootDirs {
public:
    RootDirs() = default;
    ~RootDirs();
    RootDirs(const RootDirs&) = delete;
    RootDirs& operator=(const RootDirs&) = delete;
    // The descriptor of `root`, opened now when it is not yet held; -1 when it will not open.
    int get(const std::filesystem::path& root);
    // Lets go of the descriptor of `root`: the next get() opens it anew.
    void drop(const std::filesystem::path& root);

private:
    std::vector<std::pair<std::filesystem::path, int>> fds_;
};

struct Machine::Impl {
    bool shadow_in_use = false;                          // FEh has handed it out
    std::array<std::pair<Byte, Byte>, 8> page_cursor{};  // row, column of pages 1-7
    std::map<char, DriveState> drive_state;              // by upper-case letter
    std::unique_ptr<File> std_out;                       // fd 1
    std::unique_ptr<File> std_err;                       // fd 2
    std::unique_ptr<Faults> faults;                      // what tests make fail
    bool screen_left = false;                            // the program left the screen
    std::string stdin_line;                              // console input not yet read
    std::int64_t present_due_ms = 0;                     // next present of long work
    double last_reading = 0;                             // the last clock reading
    std::uint32_t quick_readings = 0;                    // close readings in a row
    std::vector<std::unique_ptr<SessionDir>> sessions;   // roots of the per-session drives
    RootDirs root_dirs;                                  // the fixed drives' roots, held open

    class HostFile;    // a file of a drive
    class DeviceFile;  // a printer device: a host file or a print command
    class NullFile;    // NUL
    class StdFile;     // the host's standard output or error

    // The next whole key from the queue or the console.
    static Key next_key(Machine& m);
    // A reading of the machine's clock: presents when due, and pauses a busy wait briefly.
    static double read_clock(Machine& m);
    // Whether the host descriptor (1 or 2) is the console, so that the DOS console device
    // stands for it.
    static bool console_stream(const Machine& m, int fd);
    // Writes bytes to the DOS console device (see Machine::standard_output).
    static void console_write(Machine& m, std::span<const Byte> bytes);
    // Sets up the DOS side at construction (drive states, standard files).
    static void dos_init(Machine& m);
    // The configured drive of a letter, or nullptr.
    static const DriveConfig* drive(const Machine& m, char letter);
    // Where the drive's files are now: the host directory, or the root of the disk in a
    // removable drive; nullopt when the drive is not ready or holds no disk.
    static std::optional<std::filesystem::path> drive_root(const Machine& m, const DriveConfig& d);
    // Runs the critical-error protocol (interrupt 24h) for a failing request: the handler is
    // told `code` (2 not ready, 0Bh read fault) until it stops answering Retry or `still_fails`
    // says the fault has gone. Returns true when it has gone (retry), false when the request is
    // to fail.
    static bool critical_error(Machine& m, char letter, DriveRequest request, std::uint16_t code,
                               const std::function<bool()>& still_fails);
    // Whether the drive is ready, after the critical-error protocol when it is not. `held`: the
    // disk an open file of a removable drive was opened on, which has to be still there. Counts
    // the request against a fault set with not_ready_after.
    static bool ensure_ready(Machine& m, char letter, DriveRequest request,
                             const Medium* held = nullptr);
    // The remaining free bytes of a drive with a limit, or nullptr.
    static std::optional<std::uint64_t>* free_left(Machine& m, char letter);
    // The disk in a removable drive now, if any.
    static std::optional<Medium> medium(const DriveConfig& d);
    // Opening, for Machine::open: a device by its name (NUL, a device of the configuration, or
    // a DOS device that is not attached), and a file of a drive by its DOS path.
    static std::unique_ptr<File> open_device(Machine& m, const std::string& name, OpenMode mode,
                                             Translation translation, int& error);
    static std::unique_ptr<File> open_host_file(Machine& m, std::string_view dos_path,
                                                OpenMode mode, Translation translation, int& error);
    // The fault set on a file (by its key) or a drive, if any.
    static const Faults::FileFault* file_fault(const Machine& m, std::string_view key);
    static Faults::DriveFault* drive_fault(Machine& m, char letter);
};

// A DOS directory in canonical form: leading backslash, no trailing one ("\" or "\QV\FRM").
std::string normalise_dir(std::string_view dir);
std::optional<DisplayMode> find_mode(const Config& config, Byte mode);
// Whether a mode's geometry fits the 32 KiB video region and the BIOS byte fields.
bool mode_fits(const DisplayMode& m);
// Milliseconds of the host's coarse monotonic clock: cheap enough to read at every key test.
std::int64_t coarse_ms();

}  // namespace pc
