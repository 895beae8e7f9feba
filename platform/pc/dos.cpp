// The Machine's DOS side: the drive table, DOS paths resolved against host directories without
// regard to case, files in binary and text mode, the DOS devices and the printers, find-first
// with the volume-label attribute, free space, removable drives, the critical-error protocol of
// a drive that is not ready, and the faults that tests set.
//
// Divisions:
//   1. Names, removable disks and the critical-error protocol
//   2. Path resolution
//   3. Files of a drive
//   4. Devices and the standard files
//   5. Opening
//   6. Find-first, free space, drive state
//   7. Faults
#include "platform/pc/pc.h"

#include "platform/ascii/ascii.h"
#include "platform/pc/pc_internal.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <spawn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <system_error>

extern char** environ;

namespace pc {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// 1. Names, removable disks and the critical-error protocol
// ---------------------------------------------------------------------------------------------

std::string normalise_dir(std::string_view dir) {
    std::string out = "\\";
    std::size_t i = 0;
    while (i < dir.size()) {
        while (i < dir.size() && (dir[i] == '\\' || dir[i] == '/')) ++i;
        std::size_t j = i;
        while (j < dir.size() && dir[j] != '\\' && dir[j] != '/') ++j;
        if (j > i) {
            if (out.size() > 1) out += '\\';
            out += ascii::upper(dir.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

namespace {

constexpr int kMaxRetries = 100;  // a handler that keeps answering Retry is failed after this

std::string_view trim_blanks(std::string_view s) {
    s = ascii::trimmed_right(s, " \t");
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The DOS error for a host errno.
int dos_error_for(int host_errno) {
    switch (host_errno) {
        case ENOENT: return doserr::kFileNotFound;
        case ENOTDIR: return doserr::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
        case EXDEV: return doserr::kAccessDenied;  // EXDEV: a link that leads out of the drive
        case EROFS: return doserr::kWriteProtect;
        case ENOSPC:
        case EDQUOT: return doserr::kDiskFull;
        case EFBIG: return doserr::kFileTooLarge;
        case ENOMEM: return doserr::kOutOfMemory;
        default: return doserr::kGeneralFail;
    }
}

// Characters DOS does not allow in a file name. A name of dots and blanks alone is no name
// either, except "." and "..": as DOS compares names ".. " would be "..", and a path built from
// it would leave the drive.
bool valid_name(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '<' || c == '>' || c == '|' || c == '"' || c == ':' || c == '*' ||
            c == '?')
            return false;
    }
    if (name == "." || name == "..") return true;
    // An 8.3 name has one dot at most; a second one belongs to no name DOS could make.
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos)
        return false;
    return name.find_first_not_of(". ") != std::string_view::npos;
}

// A name as DOS takes it: the name before the dot cut to 8 characters and the extension to 3
// ("QVCACHE_OF_A_LONG_NAME.ODTX" is "QVCACHE_.ODT"), whatever the program gave.
std::string cut_83(std::string_view name) {
    if (name == "." || name == "..") return std::string(name);
    const std::size_t dot = name.find('.');
    std::string out(name.substr(0, std::min<std::size_t>(dot, 8)));
    if (dot != std::string_view::npos) (out += '.') += name.substr(dot + 1, 3);
    return out;
}

// The host's name of a DOS name: the UTF-8 of its characters ("CAF\x82" is "CAFé").
std::string host_name(std::string_view dos) {
    for (char c : dos)
        if (static_cast<unsigned char>(c) >= 0x80) return cp437_to_utf8(dos);
    return std::string(dos);
}

// The DOS name of a host name: its characters in code page 437; a name that is not UTF-8 of
// such characters keeps its bytes (no DOS name reaches it).
std::string dos_name_of(std::string_view host) {
    for (char c : host)
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::optional<std::string> dos = utf8_to_cp437(host);
            return dos ? *dos : std::string(host);
        }
    return std::string(host);
}

// Opens a host path that lies under a drive's root, resolving it beneath the root: no symbolic
// link inside the drive, and no "..", leads the open out of the drive's directory (a link that
// would is refused with EXDEV; an absolute link counts as leading out). Returns the descriptor,
// or -1 with errno set.
// `root_fd`, when not -1, is a descriptor of the root held by the caller, which is used instead
// of opening the root anew (and stays open).
int open_beneath(const fs::path& root, const fs::path& host, int flags, mode_t mode,
                 int root_fd = -1) {
    const fs::path rel = host.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") {
        errno = EXDEV;
        return -1;
    }
    const int dir = root_fd >= 0 ? root_fd : ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        // A host without the call: the real path of what the open is to reach is checked first.
        std::error_code ec;
        const fs::path real_root = fs::canonical(root, ec);
        const fs::path real = fs::weakly_canonical(host, ec);
        const fs::path inside = real.lexically_relative(real_root);
        if (ec || inside.empty() || *inside.begin() == "..") {
            errno = EXDEV;
        } else {
            fd = ::openat(dir, rel.c_str(), flags, mode);
        }
    }
    const int saved = errno;
    if (dir != root_fd) ::close(dir);
    errno = saved;
    return fd;
}

// An open beneath a fixed drive's root through the root's descriptor held for the machine's
// life; when that fails, the open is tried again with the root opened anew (the host may have
// made the root again since), which is then the descriptor held.
int open_beneath(RootDirs& roots, const fs::path& root, const fs::path& host, int flags,
                 mode_t mode) {
    const int held = roots.get(root);
    if (held >= 0) {
        const int fd = open_beneath(root, host, flags, mode, held);
        if (fd >= 0) return fd;
        roots.drop(root);
    }
    const int fd = open_beneath(root, host, flags, mode);
    const int saved = errno;
    if (fd >= 0) roots.get(root);
    errno = saved;
    return fd;
}

// Whether a host path, links followed, lies under a drive's root (the root itself included).
bool lies_beneath(const fs::path& root, const fs::path& host) {
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return false;
    const fs::path real = fs::weakly_canonical(host, ec);
    if (ec) return false;
    const fs::path inside = real.lexically_relative(real_root);
    return !inside.empty() && *inside.begin() != "..";
}

// Critical-error codes (interrupt 24h) and the bits of the device word the handler is told.
// clang-format off
constexpr std::uint16_t kCritNotReady   = 0x02;
constexpr std::uint16_t kCritReadFault  = 0x0B;
constexpr std::uint16_t kAllowedActions = 0x38;  // bits 3 to 5: fail, retry and ignore
constexpr std::uint16_t kCharDevice     = 0x80;  // bit 7: a character device, not a disk
constexpr std::int64_t  kDirEntryBytes  = 32;    // one entry of a DOS directory
constexpr std::uint64_t kMaxFileBytes   = 0xFFFFFFFF;  // the largest DOS file
// clang-format on

// The volume label of a disk whose host file system has one: the name under /dev/disk/by-label
// of the block device that holds the disk's root. udev writes unsafe bytes as \xNN.
std::optional<std::string> file_system_label(dev_t device) {
    std::error_code ec;
    for (auto it = fs::directory_iterator("/dev/disk/by-label", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device)
            continue;
        std::string name = it->path().filename().string(), label;
        for (std::size_t i = 0; i < name.size(); ++i) {
            unsigned v = 0;
            if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
                std::from_chars(name.data() + i + 2, name.data() + i + 4, v, 16).ptr ==
                    name.data() + i + 4) {
                label += static_cast<char>(v);
                i += 3;
            } else {
                label += name[i];
            }
        }
        return label;
    }
    return std::nullopt;
}

// The label a disk carries in its label file: the first line, read up to its line end and at
// most a label's 11 characters, without trailing blanks, in capitals as DOS keeps labels;
// nullopt when there is no such file. The file is read only where it lies on the disk itself.
std::optional<std::string> label_file_label(const fs::path& root) {
    const int fd = open_beneath(root, root / kMediumLabelFile, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    char buf[11];
    ssize_t got = 0;
    do got = ::read(fd, buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    std::string line(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
    line.resize(std::min(line.size(), line.find_first_of("\r\n")));
    ascii::trim_right(line, " \t");
    return ascii::upper(line);
}

// The volume label of the disk in a removable drive, at most 11 characters; empty: none. A disk
// that is a file system of its own (mounted on its directory) carries that file system's label
// when the host knows it; any other carries the label of its label file.
std::string medium_label(const Medium& medium, const fs::path& slot) {
    struct stat slot_st {};
    std::optional<std::string> label;
    if (::stat(slot.c_str(), &slot_st) == 0 && slot_st.st_dev != medium.device)
        label = file_system_label(medium.device);
    if (!label) label = label_file_label(medium.root);
    return label ? ascii::upper(label->substr(0, 11)) : std::string();
}

// Whether the disk an open file was opened on is still the one in its drive.
bool same_medium(const Medium& medium) {
    struct stat st {};
    return ::stat(medium.root.c_str(), &st) == 0 && st.st_dev == medium.device &&
           st.st_ino == medium.inode;
}

}  // namespace

RootDirs::~RootDirs() {
    for (const auto& [root, fd] : fds_) ::close(fd);
}

int RootDirs::get(const fs::path& root) {
    for (const auto& [held, fd] : fds_)
        if (held == root) return fd;
    const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) fds_.emplace_back(root, fd);
    return fd;
}

void RootDirs::drop(const fs::path& root) {
    for (auto it = fds_.begin(); it != fds_.end(); ++it)
        if (it->first == root) {
            ::close(it->second);
            fds_.erase(it);
            return;
        }
}

const DriveConfig* Machine::Impl::drive(const Machine& m, char letter) {
    letter = ascii::upper(letter);
    for (const DriveConfig& d : m.config_.drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// The disk in the drive is the first directory of its slot in name order; the host's hidden
// entries (a name that begins with a dot) are none.
std::optional<Medium> Machine::Impl::medium(const DriveConfig& d) {
    if (d.host_dir.empty()) return std::nullopt;
    std::error_code ec;
    std::optional<fs::path> first;
    for (auto it = fs::directory_iterator(d.host_dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code sec;
        if (it->path().filename().string().starts_with('.') || !it->is_directory(sec)) continue;
        if (!first || it->path().filename() < first->filename()) first = it->path();
    }
    struct stat st {};
    if (!first || ::stat(first->c_str(), &st) != 0) return std::nullopt;
    return Medium{*first, st.st_dev, st.st_ino};
}

// A drive without a host directory (configured as "-") stays not ready even when it is made
// ready: its paths must never fall back on the program's own working directory.
std::optional<fs::path> Machine::Impl::drive_root(const Machine&, const DriveConfig& d) {
    if (d.not_ready || d.host_dir.empty()) return std::nullopt;
    if (!d.removable) return d.host_dir;
    std::optional<Medium> disk = medium(d);
    if (!disk) return std::nullopt;
    return disk->root;
}

bool Machine::Impl::critical_error(Machine& m, char letter, DriveRequest request,
                                   std::uint16_t code, const std::function<bool()>& still_fails) {
    if (!m.crit_handler_) return false;
    // Bits 1-2 of the device word: the area; bit 0: a write.
    const auto area = static_cast<std::uint16_t>(static_cast<int>(request.area) & 3);
    CriticalError ce{static_cast<std::uint16_t>(kAllowedActions | (area << 1) |
                                                (request.access == Access::Write ? 1 : 0)),
                     static_cast<Byte>(ascii::upper(letter) - 'A'), code};
    for (int tries = 0; tries < kMaxRetries; ++tries) {
        CriticalAction action = m.crit_handler_(ce);
        if (action != CriticalAction::Retry) return false;  // Ignore and Abort fail it too
        if (!still_fails()) return true;
    }
    return false;
}

// A removable drive is looked at again at every request: the disk may have gone in or out since.
// A request on an open file (`held`: the disk it was opened on) only checks that this disk is
// still there, which costs one stat of its root instead of reading the slot.
bool Machine::Impl::ensure_ready(Machine& m, char letter, DriveRequest request,
                                 const Medium* held) {
    const DriveConfig* d = drive(m, letter);
    if (!d) return false;
    m.impl_->quick_readings = 0;  // a DOS request: a program that makes them is not idle
    auto not_ready = [&m, d, held] {
        if (const Faults::DriveFault* f = drive_fault(m, d->letter); f && f->requests_left == 0u)
            return true;
        if (d->not_ready || d->host_dir.empty()) return true;
        if (!d->removable) return false;
        return held ? !same_medium(*held) : !medium(*d).has_value();
    };
    const bool failing = not_ready();
    if (Faults::DriveFault* f = drive_fault(m, d->letter); f && f->requests_left > 0u)
        --*f->requests_left;
    if (!failing) return true;
    return critical_error(m, d->letter, request, kCritNotReady, not_ready);
}

std::optional<std::uint64_t>* Machine::Impl::free_left(Machine& m, char letter) {
    auto it = m.impl_->drive_state.find(ascii::upper(letter));
    if (it == m.impl_->drive_state.end() || !it->second.free_left) return nullptr;
    return &it->second.free_left;
}

// ---------------------------------------------------------------------------------------------
// 2. Path resolution
// ---------------------------------------------------------------------------------------------

namespace {

// A DOS path taken apart: its drive and its names from the root.
struct DosPath {
    char letter = 'C';
    std::vector<std::string> names;
};

// Splits a DOS path against the current drive and directory. Returns 0 or a DOS error.
int split_path(std::string_view path, char current_drive, std::string_view current_dir,
               DosPath& out) {
    path = trim_blanks(path);
    out.letter = current_drive;
    if (path.size() >= 2 && path[1] == ':') {
        char l = ascii::upper(path[0]);
        if (l < 'A' || l > 'Z') return doserr::kInvalidDrive;
        out.letter = l;
        path.remove_prefix(2);
    }
    out.names.clear();
    auto push = [&out](std::string_view rel) -> int {
        std::size_t i = 0;
        while (i <= rel.size()) {
            std::size_t j = rel.find_first_of("\\/", i);
            if (j == std::string_view::npos) j = rel.size();
            std::string_view name = rel.substr(i, j - i);
            if (name.empty() || name == ".") {
            } else if (name == "..") {
                if (!out.names.empty()) out.names.pop_back();
            } else if (!valid_name(name)) {
                return doserr::kPathNotFound;
            } else {
                out.names.push_back(cut_83(name));
            }
            i = j + 1;
        }
        return 0;
    };
    bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    if (!absolute && out.letter == current_drive) push(current_dir);
    if (path.empty() && !absolute) return 0;
    return push(path);
}

// A name as DOS compares it: upper case, and blanks at the end of the name or of its
// extension do not count, as in the blank-padded form of a directory entry ("DISK1   .   " is
// "DISK1", "OUT  .PRN" is "OUT.PRN"). A jukebox path built from a short label relies on it.
std::string dos_name_key(std::string_view name) {
    std::string u = ascii::upper(name);
    if (u == "." || u == "..") return u;
    std::size_t dot = u.find('.');
    if (dot == std::string::npos) return std::string(ascii::trimmed_right(u));
    std::string_view base = ascii::trimmed_right(std::string_view(u).substr(0, dot));
    std::string_view ext = ascii::trimmed_right(std::string_view(u).substr(dot + 1));
    return ext.empty() ? std::string(base) : std::string(base) + "." + std::string(ext);
}

// Whether a host path names an entry (a directory, when `want_dir`), links followed as a
// directory listing's entries follow them.
bool host_entry(const fs::path& path, bool want_dir) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (!want_dir || S_ISDIR(st.st_mode));
}

// Whether a directory entry's type could not be looked at for a reason other than the entry
// leading nowhere (a link to nothing, or to itself): then the directory cannot be read whole.
bool unreadable_entry(const std::error_code& ec) {
    return ec && ec != std::errc::no_such_file_or_directory &&
           ec != std::errc::too_many_symbolic_link_levels && ec != std::errc::not_a_directory;
}

// The entry of a host directory whose DOS name matches without regard to case; an exact match
// wins, then the name in upper case (as DOS writes names, and as an installation stores them),
// then the first in name order. The first two are asked of the host directly, which costs one
// lookup; only a name the host holds in another case lists the directory. Returns 0,
// kFileNotFound, or the DOS error of a listing that failed part-way (the entry might have come
// later).
int find_entry(const fs::path& dir, std::string_view name, bool want_dir, fs::path& out) {
    if (fs::path exact = dir / host_name(name); host_entry(exact, want_dir)) {
        out = std::move(exact);
        return 0;
    }
    const std::string want = dos_name_key(name);
    if (want != name)
        if (fs::path upper = dir / host_name(want); host_entry(upper, want_dir)) {
            out = std::move(upper);
            return 0;
        }
    std::error_code ec;
    std::optional<fs::path> best;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string entry = dos_name_of(it->path().filename().string());
        if (dos_name_key(entry) != want) continue;
        std::error_code sec;
        if (want_dir && !it->is_directory(sec)) {
            if (unreadable_entry(sec)) return dos_error_for(sec.value());
            continue;
        }
        if (entry == name) {
            out = it->path();
            return 0;
        }
        if (!best || entry < dos_name_of(best->filename().string())) best = it->path();
    }
    if (ec) return dos_error_for(ec.value());
    if (!best) return doserr::kFileNotFound;
    out = std::move(*best);
    return 0;
}

// Walks the names from a drive's root. The last name may be missing (then it is appended in
// upper case) when `last_may_be_new`; every earlier one must be an existing directory. A path
// that the host holds exactly as written is found with one lookup of the whole path. Whatever
// links lie on the way, the path found lies under the root; one that would leave it is refused
// (kAccessDenied).
int walk(const fs::path& root, const std::vector<std::string>& names, bool last_may_be_new,
         fs::path& out) {
    fs::path cur = root;
    bool found = false;
    if (!names.empty()) {
        for (const std::string& name : names) cur /= host_name(name);
        found = host_entry(cur, false);
        if (!found) cur = root;
    }
    for (std::size_t i = 0; !found && i < names.size(); ++i) {
        bool last = i + 1 == names.size();
        fs::path entry;
        if (int e = find_entry(cur, names[i], !last, entry); e == doserr::kFileNotFound) {
            if (!last) return doserr::kPathNotFound;
            if (!last_may_be_new) return doserr::kFileNotFound;
            cur /= host_name(dos_name_key(names[i]));
            break;
        } else if (e != 0) {
            return e;
        }
        cur = std::move(entry);
    }
    if (!names.empty() && !lies_beneath(root, cur)) return doserr::kAccessDenied;
    out = std::move(cur);
    return 0;
}

// A file's path as DOS compares it, the key of its faults: "E:\DOCS\FILE.ODT".
std::string file_key(const DosPath& p) {
    std::string key(1, p.letter);
    key += ':';
    for (const std::string& name : p.names) {
        key += '\\';
        key += dos_name_key(name);
    }
    return key;
}

}  // namespace

std::optional<fs::path> Machine::resolve(std::string_view dos_path, int& error) {
    DosPath p;
    error = split_path(dos_path, current_drive_, current_dir_, p);
    if (error) return std::nullopt;
    const DriveConfig* d = Impl::drive(*this, p.letter);
    if (!d) {
        error = doserr::kInvalidDrive;
        return std::nullopt;
    }
    std::optional<fs::path> root;
    if (Impl::ensure_ready(*this, p.letter, {Access::Read, DiskArea::Directory}))
        root = Impl::drive_root(*this, *d);
    if (!root) {
        error = doserr::kNotReady;
        return std::nullopt;
    }
    fs::path out;
    error = walk(*root, p.names, true, out);
    if (error) return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------------------------
// 3. Files of a drive
// ---------------------------------------------------------------------------------------------

namespace {

// What a write hands the host: in binary mode the caller's bytes themselves, in text mode a
// copy with a CR before every LF; and how many of the caller's bytes a count of written bytes
// stands for.
class Outgoing {
public:
    Outgoing(std::span<const Byte> bytes, Translation tr) : bytes_(bytes) {
        if (tr == Translation::Binary) return;
        translated_ = true;
        copy_.reserve(bytes.size() + bytes.size() / 16);
        ends_.reserve(bytes.size());
        for (Byte b : bytes) {
            if (b == '\n') copy_.push_back('\r');
            copy_.push_back(b);
            ends_.push_back(copy_.size());
        }
        bytes_ = copy_;
    }
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;

    std::span<const Byte> bytes() const { return bytes_; }
    // The caller's bytes stored when `written` of bytes() went out.
    std::size_t caller_bytes(std::size_t written) const {
        if (!translated_) return written;
        return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), written) -
                                        ends_.begin());
    }

private:
    std::span<const Byte> bytes_;    // what goes to the host
    bool translated_ = false;        // text mode: bytes_ is copy_
    std::vector<Byte> copy_;         // the translated bytes
    std::vector<std::size_t> ends_;  // per caller byte: written bytes up to it
};

// Writes all of it or fails; returns the bytes written and sets `err` on failure.
std::size_t write_all(int fd, const Byte* data, std::size_t n, int& err) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno == EPIPE ? doserr::kGeneralFail : dos_error_for(errno);
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

// Reading with a buffer and the text-mode rules, over any byte source.
class Reader {
public:
    virtual ~Reader() = default;

protected:
    // Fills buf; returns the count, 0 at the end, -1 on an error (err_ set).
    virtual ssize_t fill(Byte* buf, std::size_t n) = 0;

    int raw_get() {
        if (rpos_ == rlen_) {
            ssize_t n = fill(rbuf_.data(), rbuf_.size());
            if (n <= 0) {
                rpos_ = rlen_ = 0;
                return -1;
            }
            rpos_ = 0;
            rlen_ = static_cast<std::size_t>(n);
        }
        return rbuf_[rpos_++];
    }

    int get(Translation tr) {
        if (ctrlz_) {
            eof_ = true;
            return -1;
        }
        int c = raw_get();
        if (c < 0) {
            eof_ = true;
            return -1;
        }
        if (tr == Translation::Text) {
            if (c == 0x1A) {
                ctrlz_ = eof_ = true;
                --rpos_;  // input ends here; the position stays at the Ctrl-Z
                return -1;
            }
            if (c == '\r') {
                int d = raw_get();
                if (d == '\n') return '\n';
                if (d >= 0) --rpos_;
            }
        }
        return c;
    }

    std::size_t read_into(std::span<Byte> buffer, Translation tr) {
        std::size_t n = 0;
        if (tr == Translation::Binary) {
            while (n < buffer.size()) {
                // What the buffer cannot hold goes straight into the caller's bytes: a block
                // read is one host read, not one per buffer-full.
                if (rpos_ == rlen_ && buffer.size() - n >= rbuf_.size()) {
                    rpos_ = rlen_ = 0;
                    const ssize_t got = fill(buffer.data() + n, buffer.size() - n);
                    if (got <= 0) {
                        eof_ = true;
                        break;
                    }
                    n += static_cast<std::size_t>(got);
                    continue;
                }
                if (rpos_ == rlen_ && raw_get() >= 0) --rpos_;
                if (rpos_ == rlen_) {
                    eof_ = true;
                    break;
                }
                std::size_t take = std::min(buffer.size() - n, rlen_ - rpos_);
                std::copy_n(rbuf_.data() + rpos_, take, buffer.data() + n);
                rpos_ += take;
                n += take;
            }
            return n;
        }
        while (n < buffer.size()) {
            int c = get(tr);
            if (c < 0) break;
            buffer[n++] = static_cast<Byte>(c);
        }
        return n;
    }

    std::optional<std::string> line(std::size_t max_chars, Translation tr) {
        std::string s;
        while (s.size() < max_chars) {
            int c = get(tr);
            if (c < 0) {
                if (s.empty()) return std::nullopt;
                break;
            }
            s += static_cast<char>(c);
            if (c == '\n') break;
        }
        return s;
    }

    void drop_buffer() { rpos_ = rlen_ = 0; }
    std::size_t buffered() const { return rlen_ - rpos_; }

    std::array<Byte, 4096> rbuf_{};
    std::size_t rpos_ = 0, rlen_ = 0;
    bool eof_ = false;    // the last read reached the end
    bool ctrlz_ = false;  // text input ended at a Ctrl-Z
};

}  // namespace

namespace {

// The new file of an open with Replace: written unnamed in the target's directory (or, where the
// host's file system cannot make unnamed files, under a hidden temporary name), and put in the
// target's place in one rename when it is closed whole. Destroyed without commit(), it leaves
// the directory as it was.
class Replacement {
public:
    // Makes the new file for `host` (a path under `root`); the descriptor, or -1 and `error`.
    static int create(const fs::path& root, const fs::path& host, std::unique_ptr<Replacement>& out,
                      int& error) {
        const fs::path dir = host.parent_path();
        const int dir_fd = dir == root
                               ? ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                               : open_beneath(root, dir, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (dir_fd < 0) {
            error = dos_error_for(errno);
            return -1;
        }
        out.reset(new Replacement(dir_fd, host.filename().string()));
        struct stat old {};
        const bool exists = ::fstatat(dir_fd, out->name_.c_str(), &old, 0) == 0;
        if (exists && S_ISDIR(old.st_mode)) {
            out.reset();
            error = doserr::kAccessDenied;
            return -1;
        }
        const mode_t mode = exists ? (old.st_mode & 07777) : 0644;
        // An unnamed file needs write access to the directory only, as the named one does.
        int fd = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0) {
            out->temp_ = out->temp_name();
            fd = ::openat(dir_fd, out->temp_.c_str(),
                          O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd < 0) out->temp_.clear();
        }
        if (fd < 0) {
            error = dos_error_for(errno);
            out.reset();
            return -1;
        }
        if (exists) ::fchmod(fd, mode);  // the umask does not narrow an existing file's access
        return fd;
    }
    ~Replacement() {
        if (!temp_.empty()) ::unlinkat(dir_fd_, temp_.c_str(), 0);
        ::close(dir_fd_);
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Puts the whole file written through `fd` in the target's place; 0 or a DOS error.
    // `freed`: the size of the file it replaced.
    int commit(int fd, std::uint64_t& freed) {
        if (::fsync(fd) != 0) return dos_error_for(errno);
        if (temp_.empty()) {
            const std::string temp = temp_name();
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (::linkat(fd, "", dir_fd_, temp.c_str(), AT_EMPTY_PATH) != 0 &&
                ::linkat(AT_FDCWD, self.c_str(), dir_fd_, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return dos_error_for(errno);
            temp_ = temp;
        }
        struct stat old {};
        freed = ::fstatat(dir_fd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(old.st_mode)
                    ? static_cast<std::uint64_t>(old.st_size)
                    : 0;
        if (::renameat(dir_fd_, temp_.c_str(), dir_fd_, name_.c_str()) != 0) {
            const int e = errno;
            freed = 0;
            return dos_error_for(e);  // the destructor removes the temporary name
        }
        temp_.clear();
        return 0;
    }

private:
    Replacement(int dir_fd, std::string name) : dir_fd_(dir_fd), name_(std::move(name)) {}
    // A hidden name of the target's directory that no other open of this process has.
    std::string temp_name() const {
        static unsigned counter = 0;
        return "." + name_ + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
               ".new";
    }

    int dir_fd_;        // the target's directory
    std::string name_;  // the target's host name in it
    std::string temp_;  // the new file's temporary name; empty while it has none
};

}  // namespace

class Machine::Impl::HostFile final : public File, private Reader {
public:
    // `size_bytes`: the file's length as the open found it; `stale_bytes`: for a file opened to
    // be written anew, the length it had, which close() cuts back to what was written.
    HostFile(Machine& m, char letter, int fd, OpenMode mode, Translation tr, std::string key,
             std::optional<Medium> medium, std::int64_t size_bytes, std::int64_t stale_bytes = 0)
        : m_(m),
          letter_(letter),
          fd_(fd),
          mode_(mode),
          tr_(tr),
          key_(std::move(key)),
          medium_(std::move(medium)),
          size_(size_bytes),
          stale_(stale_bytes) {}
    // A file that replaces another is put in place only by close(): destroyed, it is dropped.
    ~HostFile() override { discard(); }
    void replaces(std::unique_ptr<Replacement> replacement) {
        replacement_ = std::move(replacement);
    }

    std::size_t read(std::span<Byte> buffer) override {
        if (!readable()) return 0;
        return read_into(buffer, tr_);
    }
    int get_byte() override { return readable() ? get(tr_) : -1; }
    std::optional<std::string> get_line(std::size_t max_chars) override {
        if (!readable()) return std::nullopt;
        return line(max_chars, tr_);
    }
    bool at_end() const override { return eof_; }

    std::size_t write(std::span<const Byte> bytes) override {
        if (fd_ < 0 || mode_ == OpenMode::Read) {
            err_ = doserr::kAccessDenied;
            return 0;
        }
        if (bytes.empty()) return 0;
        if (!Impl::ensure_ready(m_, letter_, {Access::Write, DiskArea::Data}, held())) {
            err_ = doserr::kNotReady;
            return 0;
        }
        m_.present_if_due();
        // Writing continues from the reading position: give back what was read ahead.
        if (buffered() > 0) {
            pos_ -= static_cast<std::int64_t>(buffered());
            seek_pending_ = true;
        }
        drop_buffer();
        off_t pos = -1;
        if (mode_ == OpenMode::Append) {
            pos = ::lseek(fd_, 0, SEEK_END);
            seek_pending_ = false;
        } else if (position_host()) {
            pos = static_cast<off_t>(pos_);
        }
        if (pos < 0) {
            err_ = doserr::kGeneralFail;
            return 0;
        }
        const Outgoing out(bytes, tr_);
        std::size_t allowed = out.bytes().size();
        std::optional<std::uint64_t>* left = Impl::free_left(m_, letter_);
        std::uint64_t end_after = static_cast<std::uint64_t>(pos) + out.bytes().size();
        std::uint64_t size = static_cast<std::uint64_t>(size_);
        bool short_of_space = false;
        if (left && end_after > size && end_after - size > **left) {
            std::uint64_t within = size > static_cast<std::uint64_t>(pos) ? size - pos : 0;
            allowed = static_cast<std::size_t>(
                std::min<std::uint64_t>(out.bytes().size(), within + **left));
            short_of_space = true;
        }
        // A DOS file holds at most 4 GiB - 1 bytes: a write past that is short.
        bool too_large = false;
        if (static_cast<std::uint64_t>(pos) + allowed > kMaxFileBytes) {
            allowed = static_cast<std::size_t>(
                kMaxFileBytes -
                std::min<std::uint64_t>(kMaxFileBytes, static_cast<std::uint64_t>(pos)));
            too_large = true;
        }
        Faults::DriveFault* filling = Impl::drive_fault(m_, letter_);
        if (filling && filling->bytes_left && allowed > *filling->bytes_left) {
            allowed = static_cast<std::size_t>(*filling->bytes_left);
            short_of_space = true;
        }
        int werr = 0;
        std::size_t written = write_all(fd_, out.bytes().data(), allowed, werr);
        pos_ = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(written);
        if (filling && filling->bytes_left) *filling->bytes_left -= written;
        std::uint64_t new_end = static_cast<std::uint64_t>(pos) + written;
        if (new_end > size) {
            if (left) **left -= std::min(**left, new_end - size);
            size_ = static_cast<std::int64_t>(new_end);
        }
        std::size_t done = out.caller_bytes(written);
        if (done < bytes.size())
            err_ = werr             ? werr
                   : short_of_space ? doserr::kDiskFull
                   : too_large      ? doserr::kFileTooLarge
                                    : doserr::kGeneralFail;
        return done;
    }

    // The position is the handle's own count: asking it costs no host call.
    std::int64_t tell() override {
        if (fd_ < 0) return -1;
        return pos_ - static_cast<std::int64_t>(buffered());
    }
    // The host descriptor is moved only when the next read or write needs it there, so that
    // positioning a file and asking where it stands cost nothing until it is read.
    bool seek(std::int64_t offset) override {
        if (fd_ < 0 || offset < 0) return false;
        // Writing elsewhere than at the end of what was written would leave the old bytes
        // between: the file is emptied of them first.
        if (!cut_stale()) return false;
        drop_buffer();
        eof_ = ctrlz_ = false;
        pos_ = offset;
        seek_pending_ = true;
        return true;
    }
    std::int64_t length() override {
        if (fd_ >= 0 && stale_ > 0) return size_;
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }
    bool flush() override { return fd_ >= 0 && err_ == 0; }
    int close() override {
        if (fd_ < 0) return closed_rc_;
        int rc = 0;
        if (replacement_) {
            // Whole, it takes its name's place; after a failed write it is dropped.
            std::uint64_t freed = 0;
            rc = err_ != 0 ? err_ : replacement_->commit(fd_, freed);
            if (rc == 0 && freed > 0)
                if (std::optional<std::uint64_t>* left = Impl::free_left(m_, letter_))
                    **left += freed;
            replacement_.reset();
        } else if (!cut_stale()) {
            rc = err_;
        }
        if (::close(fd_) != 0 && rc == 0) rc = dos_error_for(errno);
        fd_ = -1;
        if (rc != 0) err_ = rc;
        closed_rc_ = rc;
        return rc;
    }
    void discard() override {
        if (!replacement_) {
            close();
            return;
        }
        replacement_.reset();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int error() const override { return err_; }

    // One host copy (copy_file_range, else sendfile) from a file of a drive in binary mode into
    // one written in binary mode, in pieces between which the screen is presented when due.
    std::optional<std::int64_t> copy_from(File& source) override {
        auto* from = dynamic_cast<HostFile*>(&source);
        if (from == nullptr || fd_ < 0 || from->fd_ < 0 || tr_ != Translation::Binary ||
            from->tr_ != Translation::Binary ||
            (mode_ != OpenMode::Write && mode_ != OpenMode::ReadWrite) ||
            from->mode_ == OpenMode::Write || from->mode_ == OpenMode::Append || buffered() > 0 ||
            from->buffered() > 0 || m_.impl_->faults->any() ||
            Impl::free_left(m_, letter_) != nullptr)
            return std::nullopt;
        if (!Impl::ensure_ready(m_, from->letter_, {Access::Read, DiskArea::Data}, from->held())) {
            from->err_ = doserr::kNotReady;
            return 0;
        }
        if (!Impl::ensure_ready(m_, letter_, {Access::Write, DiskArea::Data}, held())) {
            err_ = doserr::kNotReady;
            return 0;
        }
        constexpr std::int64_t kPiece = std::int64_t{1} << 20;  // a few ms of a slow disk
        auto in = static_cast<off_t>(from->pos_);
        auto out = static_cast<off_t>(pos_);
        std::int64_t left = from->size_ - from->pos_;
        bool by_sendfile = false;
        bool ended = left <= 0;
        while (!ended) {
            m_.present_if_due();
            const auto piece = static_cast<std::size_t>(std::min(left, kPiece));
            ssize_t n = -1;
            if (!by_sendfile) {
                n = ::copy_file_range(from->fd_, &in, fd_, &out, piece, 0);
                // A host that copies no file into another so (another file system, an old
                // kernel) may still send one into the other.
                if (n < 0 && out == static_cast<off_t>(pos_) &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    by_sendfile = true;
                    seek_pending_ = true;
                    if (::lseek(fd_, out, SEEK_SET) < 0) return std::nullopt;
                    continue;
                }
            } else {
                n = ::sendfile(fd_, from->fd_, &in, piece);
                if (n < 0 && out == static_cast<off_t>(pos_) &&
                    (errno == EINVAL || errno == ENOSYS))
                    return std::nullopt;
                if (n > 0) out += n;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // Which side failed: the host says no more than its error number.
                (errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? err_ : from->err_) =
                    dos_error_for(errno);
                break;
            }
            left -= n;
            ended = n == 0 || left <= 0;  // 0: the source has become shorter
        }
        const std::int64_t copied = static_cast<std::int64_t>(out) - pos_;
        from->pos_ = static_cast<std::int64_t>(in);
        from->seek_pending_ = true;
        from->eof_ = ended;
        pos_ = static_cast<std::int64_t>(out);
        seek_pending_ = true;
        size_ = std::max(size_, pos_);
        return copied;
    }

private:
    bool readable() {
        if (fd_ < 0 || mode_ == OpenMode::Write || mode_ == OpenMode::Append) {
            err_ = doserr::kAccessDenied;
            return false;
        }
        return true;
    }
    ssize_t fill(Byte* buf, std::size_t n) override {
        if (!Impl::ensure_ready(m_, letter_, {Access::Read, DiskArea::Data}, held())) {
            err_ = doserr::kNotReady;
            return -1;
        }
        m_.present_if_due();
        if (!position_host()) return -1;
        if (m_.impl_->faults->any() && !within_read_fault(n)) return -1;
        for (;;) {
            ssize_t r = ::read(fd_, buf, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) err_ = dos_error_for(errno);
            if (r > 0) pos_ += r;
            return r;
        }
    }

    // Moves the host descriptor to the handle's position when a seek has left it elsewhere.
    bool position_host() {
        if (!seek_pending_) return true;
        if (::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET) < 0) {
            err_ = dos_error_for(errno);
            return false;
        }
        seek_pending_ = false;
        return true;
    }

    // Cuts the bytes that the file held before it was opened to be written anew, past what has
    // been written since; false (and the error set) when the host refuses.
    bool cut_stale() {
        if (stale_ <= 0) return true;
        if (stale_ > size_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
            err_ = dos_error_for(errno);
            return false;
        }
        stale_ = 0;
        return true;
    }

    // The disk of a removable drive that the file was opened on.
    const Medium* held() const { return medium_ ? &*medium_ : nullptr; }

    // Cuts a read of n bytes short of a read fault set on the file; false (and the error set)
    // when the read starts at the fault and the critical-error handler did not clear it.
    bool within_read_fault(std::size_t& n) {
        auto fault_at = [this]() -> std::int64_t {
            const Faults::FileFault* f = Impl::file_fault(m_, key_);
            return f ? f->read_fails_at : -1;
        };
        const std::int64_t pos = pos_;
        std::int64_t at = fault_at();
        if (at >= 0 && pos >= at &&
            !Impl::critical_error(m_, letter_, {Access::Read, DiskArea::Data}, kCritReadFault,
                                  [&] { return fault_at() >= 0 && pos >= fault_at(); })) {
            err_ = doserr::kReadFault;
            return false;
        }
        at = fault_at();
        if (at > pos) n = std::min(n, static_cast<std::size_t>(at - pos));
        return true;
    }

    Machine& m_;
    char letter_;
    int fd_;
    OpenMode mode_;
    Translation tr_;
    std::string key_;               // the file's DOS path as its faults name it
    std::optional<Medium> medium_;  // the disk it is on, in a removable drive
    std::int64_t size_ = 0;         // the file's length as this handle has made it
    std::int64_t stale_ = 0;        // the host's length before a write anew; 0 once cut
    std::int64_t pos_ = 0;          // where the host descriptor stands (or is to stand)
    bool seek_pending_ = false;     // a seek has not reached the descriptor yet
    int err_ = 0;
    int closed_rc_ = 0;                         // what close() gave
    std::unique_ptr<Replacement> replacement_;  // Replace: how the file takes its name's place
};

// ---------------------------------------------------------------------------------------------
// 4. Devices and the standard files
// ---------------------------------------------------------------------------------------------

// Output-only files with no position: printers, NUL, the standard output and error.
class OutputOnly : public File {
public:
    explicit OutputOnly(Translation tr) : tr_(tr) {}
    std::size_t read(std::span<Byte>) override { return 0; }
    int get_byte() override { return -1; }
    std::optional<std::string> get_line(std::size_t) override { return std::nullopt; }
    bool at_end() const override { return true; }
    std::int64_t tell() override { return 0; }
    bool seek(std::int64_t) override { return false; }
    std::int64_t length() override { return 0; }
    bool flush() override { return err_ == 0; }
    int error() const override { return err_; }

protected:
    // Writes through a file descriptor with the translation.
    std::size_t write_fd(int fd, std::span<const Byte> bytes) {
        if (fd < 0) {
            err_ = doserr::kAccessDenied;
            return 0;
        }
        const Outgoing out(bytes, tr_);
        int werr = 0;
        std::size_t done =
            out.caller_bytes(write_all(fd, out.bytes().data(), out.bytes().size(), werr));
        if (werr) err_ = werr;
        return done;
    }
    Translation tr_;
    int err_ = 0;
};

class Machine::Impl::NullFile final : public OutputOnly {
public:
    NullFile() : OutputOnly(Translation::Binary) {}
    std::size_t write(std::span<const Byte> bytes) override { return bytes.size(); }
    int close() override { return 0; }
};

// The standard output or error: the DOS console device where the stream is the console, so
// that nothing reaches the host terminal beside the screen; else the host's descriptor, whose
// lines keep the host's own ends (LF), so that a file or a pipe stays readable.
class Machine::Impl::StdFile final : public OutputOnly {
public:
    StdFile(Machine& m, int fd) : OutputOnly(Translation::Binary), m_(m), fd_(fd) {}
    std::size_t write(std::span<const Byte> bytes) override {
        if (!console_stream(m_, fd_)) return write_fd(fd_, bytes);
        console_write(m_, bytes);
        return bytes.size();
    }
    int close() override { return 0; }  // the host's descriptors stay open

private:
    Machine& m_;
    int fd_;
};

// A printer: appends to a host file, or feeds a print command on its standard input. The
// command's own output goes to /dev/null so that it cannot disturb the screen; a command that
// fails makes close() report an error.
class Machine::Impl::DeviceFile final : public OutputOnly {
public:
    DeviceFile(Machine& m, Translation tr, int fd, pid_t child)
        : OutputOnly(tr), m_(m), fd_(fd), child_(child) {}
    ~DeviceFile() override { close(); }
    // Printing is long work: the screen (a progress window) is presented when it is due.
    std::size_t write(std::span<const Byte> bytes) override {
        m_.present_if_due();
        return write_fd(fd_, bytes);
    }
    int close() override {
        if (fd_ < 0) return closed_rc_;
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0 && !err_) err_ = dos_error_for(errno);
        if (child_ > 0) {
            int status = 0;
            while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) err_ = doserr::kGeneralFail;
            child_ = -1;
        }
        closed_rc_ = err_;
        return closed_rc_;
    }

    // Opens the device's target; nullptr and `error` on failure.
    static std::unique_ptr<File> open(Machine& m, const DeviceConfig& dev, Translation tr,
                                      int& error) {
        if (dev.kind == DeviceConfig::Kind::File) {
            int fd = ::open(dev.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = dos_error_for(errno);
                return nullptr;
            }
            return std::make_unique<DeviceFile>(m, tr, fd, -1);
        }
        // A reader that has gone away must fail the write, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
        int pipefd[2];
        if (::pipe2(pipefd, O_CLOEXEC) != 0) {
            error = doserr::kGeneralFail;
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipefd[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        const char* argv[] = {"/bin/sh", "-c", dev.target.c_str(), nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(pipefd[0]);
        if (rc != 0) {
            ::close(pipefd[1]);
            error = doserr::kGeneralFail;
            return nullptr;
        }
        return std::make_unique<DeviceFile>(m, tr, pipefd[1], pid);
    }

private:
    Machine& m_;
    int fd_;
    pid_t child_;
    int closed_rc_ = 0;
};

void Machine::Impl::dos_init(Machine& m) {
    // A write past the host's file-size limit fails as a write does, rather than ending the
    // program by the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    for (DriveConfig& d : m.config_.drives) {
        m.impl_->drive_state[d.letter].free_left = d.free_bytes;
        // A per-session drive's root is this program's own directory inside the one configured.
        if (d.per_session && !d.host_dir.empty()) {
            auto session = std::make_unique<SessionDir>(d.host_dir, d.letter);
            d.host_dir = session->path();
            m.impl_->sessions.push_back(std::move(session));
        }
    }
    m.impl_->std_out = std::make_unique<StdFile>(m, 1);
    m.impl_->std_err = std::make_unique<StdFile>(m, 2);
}

File& Machine::standard_output() { return *impl_->std_out; }
File& Machine::standard_error() { return *impl_->std_err; }

namespace {

// Echoes typed bytes onto the screen, as DOS's console input does.
void echo(Machine& m, std::string_view bytes) {
    for (char c : bytes) m.bios_teletype(static_cast<Byte>(c));
}

// One line of DOS's buffered console input, with its line end (LF).
std::string console_line(Machine& m) {
    std::string typed;
    for (;;) {
        const Key k = m.read_key();
        if (k.ch == 0) continue;  // extended keys: the line editor's template keys, not taken
        if (k.ch == '\r' || k.ch == '\n') {
            echo(m, "\r\n");
            return typed + '\n';
        }
        if (k.ch == 3) {
            echo(m, "^C\r\n");
            typed.clear();
            std::raise(SIGINT);
            continue;
        }
        if (k.ch == '\b') {
            if (!typed.empty()) {
                typed.pop_back();
                echo(m, "\b \b");
            }
            continue;
        }
        typed += static_cast<char>(k.ch);
        if (k.ch < 0x20)
            echo(m, std::string{'^', static_cast<char>(k.ch + 0x40)});
        else
            echo(m, std::string(1, static_cast<char>(k.ch)));
    }
}

}  // namespace

int Machine::read_stdin_char() {
    if (stdin_is_console()) {
        std::string& line = impl_->stdin_line;
        if (line.empty()) line = console_line(*this);
        const int c = static_cast<unsigned char>(line.front());
        line.erase(0, 1);
        return c;
    }
    unsigned char c = 0;
    for (;;) {
        ssize_t r = ::read(0, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        return r == 1 ? c : -1;
    }
}

void Machine::discard_stdin() {
    impl_->stdin_line.clear();
    if (stdin_is_console()) {
        while (dos_key_waiting()) read_key();
        pending_scan_.reset();
    }
    if (::isatty(0) == 1) ::tcflush(0, TCIFLUSH);
}

// ---------------------------------------------------------------------------------------------
// 5. Opening
// ---------------------------------------------------------------------------------------------

namespace {

// The names DOS keeps for its devices, with the second name some of them answer to (PRN is
// LPT1, AUX is COM1). A file of such a name, in any directory and with any extension, is the
// device.
struct DosDevice {
    std::string_view name;   // upper case
    std::string_view alias;  // the same device under another name; empty: none
};
// clang-format off
constexpr std::array<DosDevice, 12> kDosDevices{{
    {"CON",    ""},     {"PRN",  "LPT1"}, {"AUX",  "COM1"}, {"NUL",  ""},
    {"CLOCK$", ""},     {"COM1", "AUX"},  {"COM2", ""},     {"COM3", ""},
    {"COM4",   ""},     {"LPT1", "PRN"},  {"LPT2", ""},     {"LPT3", ""},
}};
// clang-format on

const DosDevice* dos_device(std::string_view name) {
    for (const DosDevice& d : kDosDevices)
        if (d.name == name) return &d;
    return nullptr;
}

// The device name a path names, if any: DOS finds a device by the last name without its
// extension and its padding blanks, in any directory ("PRN", "LPT1:", "\OUT\PRN.TXT",
// "LPT2 .LST").
std::string device_name_of(std::string_view path) {
    path = trim_blanks(path);
    std::size_t slash = path.find_last_of("\\/");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty() && last.back() == ':') last.remove_suffix(1);
    if (slash == std::string_view::npos && last.size() > 2 && last[1] == ':') last.remove_prefix(2);
    std::size_t dot = last.find('.');
    if (dot != std::string_view::npos) last = last.substr(0, dot);
    return ascii::upper(trim_blanks(last));
}

// The configured device of a name: its own, or the one of a DOS device's other name.
const DeviceConfig* find_device(const Config& config, const std::string& name) {
    const DosDevice* dos = dos_device(name);
    for (const DeviceConfig& d : config.devices) {
        const std::string configured = ascii::upper(d.name);
        if (configured == name || (dos && !dos->alias.empty() && configured == dos->alias))
            return &d;
    }
    return nullptr;
}

}  // namespace

bool Machine::is_device(std::string_view dos_path) const {
    const std::string dev = device_name_of(dos_path);
    return !dev.empty() && (dos_device(dev) || find_device(config_, dev));
}

std::unique_ptr<File> Machine::open(std::string_view dos_path, OpenMode mode,
                                    Translation translation, int& error) {
    error = 0;
    if (const std::string dev = device_name_of(dos_path);
        !dev.empty() && (dos_device(dev) || find_device(config_, dev)))
        return Impl::open_device(*this, dev, mode, translation, error);
    return Impl::open_host_file(*this, dos_path, mode, translation, error);
}

std::unique_ptr<File> Machine::Impl::open_device(Machine& m, const std::string& name, OpenMode mode,
                                                 Translation translation, int& error) {
    if (name == "NUL") return std::make_unique<NullFile>();
    if (const DeviceConfig* d = find_device(m.config_, name))
        return DeviceFile::open(m, *d, translation, error);
    // The installation has not attached the device: the critical-error handler hears of a
    // character device that is not ready, and the request fails.
    const bool writing = mode != OpenMode::Read;
    if (m.crit_handler_)
        m.crit_handler_(CriticalError{
            static_cast<std::uint16_t>(kCharDevice | kAllowedActions | (writing ? 1 : 0)), 0,
            kCritNotReady});
    error = doserr::kNotReady;
    return nullptr;
}

namespace {

// The host's open flags of a DOS open mode.
int host_flags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read: return O_CLOEXEC | O_RDONLY;
        case OpenMode::Write: return O_CLOEXEC | O_WRONLY | O_CREAT;  // emptied at the close
        case OpenMode::Append: return O_CLOEXEC | O_WRONLY | O_CREAT;
        case OpenMode::ReadWrite: return O_CLOEXEC | O_RDWR;
        case OpenMode::Replace: break;  // a new file of its own (Replacement)
    }
    return O_CLOEXEC | O_RDONLY;
}

}  // namespace

std::unique_ptr<File> Machine::Impl::open_host_file(Machine& m, std::string_view dos_path,
                                                    OpenMode mode, Translation translation,
                                                    int& error) {
    DosPath p;
    error = split_path(dos_path, m.current_drive_, m.current_dir_, p);
    if (error) return nullptr;
    const DriveConfig* d = drive(m, p.letter);
    if (!d) {
        error = doserr::kInvalidDrive;
        return nullptr;
    }
    const bool writing = mode != OpenMode::Read;
    std::optional<fs::path> root;
    if (ensure_ready(m, p.letter, {writing ? Access::Write : Access::Read, DiskArea::Directory}))
        root = drive_root(m, *d);
    if (!root) {
        error = doserr::kNotReady;
        return nullptr;
    }
    if (p.names.empty()) {
        error = doserr::kAccessDenied;  // the root directory itself
        return nullptr;
    }
    std::string key = file_key(p);
    const bool creates =
        mode == OpenMode::Write || mode == OpenMode::Append || mode == OpenMode::Replace;
    if (!creates && m.impl_->faults->any())
        if (const Faults::FileFault* f = file_fault(m, key); f && f->vanishes) {
            error = doserr::kFileNotFound;
            return nullptr;
        }
    if (mode == OpenMode::Replace) {
        fs::path host;
        error = walk(*root, p.names, true, host);
        if (error) return nullptr;
        std::unique_ptr<Replacement> replacement;
        const int fd = Replacement::create(*root, host, replacement, error);
        if (fd < 0) return nullptr;
        auto file = std::make_unique<HostFile>(m, p.letter, fd, OpenMode::Write, translation,
                                               std::move(key),
                                               d->removable ? Impl::medium(*d) : std::nullopt, 0);
        file->replaces(std::move(replacement));
        return file;
    }
    // A file written anew is not emptied by the open: its handle cuts what is left of the old
    // bytes when it is closed, so that a file rewritten whole is never emptied at all (which
    // would make the host write it out at the close).
    const int flags = host_flags(mode);
    // A file that the host holds exactly as the path names it opens at once; any other path
    // (another case, a name not there yet, a failure) is resolved name by name. Either way the
    // open is resolved beneath the drive's root, so that no link leads it out of the drive. A
    // file to be written anew is opened so only when it is there already: the open creates
    // nothing.
    int fd = -1;
    if (!creates || mode == OpenMode::Write) {
        fs::path exact = *root;
        for (const std::string& name : p.names) exact /= host_name(name);
        fd = d->removable ? open_beneath(*root, exact, creates ? (flags & ~O_CREAT) : flags, 0644)
                          : open_beneath(m.impl_->root_dirs, *root, exact,
                                         creates ? (flags & ~O_CREAT) : flags, 0644);
    }
    if (fd < 0) {
        fs::path host;
        error = walk(*root, p.names, creates, host);
        if (error) return nullptr;
        fd = d->removable ? open_beneath(*root, host, flags, 0644)
                          : open_beneath(m.impl_->root_dirs, *root, host, flags, 0644);
        if (fd < 0) {
            error = dos_error_for(errno);
            return nullptr;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = doserr::kAccessDenied;  // a directory is no file
        return nullptr;
    }
    std::int64_t size = static_cast<std::int64_t>(st.st_size), stale = 0;
    if (mode == OpenMode::Write) {
        // Emptying a file gives its space back to a drive with a limit.
        if (size > 0)
            if (std::optional<std::uint64_t>* left = free_left(m, p.letter))
                **left += static_cast<std::uint64_t>(size);
        // A host file that is no regular file (a pipe, a terminal) has nothing to cut.
        stale = S_ISREG(st.st_mode) ? size : 0;
        size = 0;
    }
    std::optional<Medium> medium = d->removable ? Impl::medium(*d) : std::nullopt;
    return std::make_unique<HostFile>(m, p.letter, fd, mode, translation, std::move(key),
                                      std::move(medium), size, stale);
}

// ---------------------------------------------------------------------------------------------
// 6. Find-first, free space, drive state
// ---------------------------------------------------------------------------------------------

namespace {

// A name in the 11-character form of a directory entry, when it is a valid 8.3 name.
std::optional<std::string> fcb_name(std::string_view name) {
    if (name == "." || name == "..") return std::nullopt;
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        ext.find('.') != std::string_view::npos)
        return std::nullopt;
    std::string out(11, ' ');
    std::copy(base.begin(), base.end(), out.begin());
    std::copy(ext.begin(), ext.end(), out.begin() + 8);
    return out;
}

// A pattern in the same form: '*' fills the rest of its field with '?'.
std::string fcb_pattern(std::string_view pattern) {
    std::size_t dot = pattern.find('.');
    std::string_view base = pattern.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
    std::string out(11, ' ');
    auto fill = [&out](std::string_view part, std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                std::fill(out.begin() + at + i, out.begin() + at + width, '?');
                return;
            }
            out[at + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

// A plain wildcard match for host names that are not 8.3: '*' any run, '?' one character.
bool glob(std::string_view name, std::string_view pat) {
    std::size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// Both upper case.
bool dos_match(const std::string& name, const std::string& pattern) {
    if (std::optional<std::string> f = fcb_name(name)) {
        std::string pf = fcb_pattern(pattern);
        for (std::size_t i = 0; i < 11; ++i)
            if (pf[i] != '?' && pf[i] != (*f)[i]) return false;
        return true;
    }
    return glob(name, pattern);
}

}  // namespace

int Machine::find_first(std::string_view pattern, Byte attrib, FindData& found) {
    found = FindData{};
    // The last name may hold wildcards; the directory before it may not.
    std::string_view pat = trim_blanks(pattern);
    std::size_t cut = pat.find_last_of("\\/");
    if (cut == std::string_view::npos && pat.size() >= 2 && pat[1] == ':') cut = 1;
    std::string_view dir_part =
        cut == std::string_view::npos ? std::string_view{} : pat.substr(0, cut + 1);
    std::string name_pattern =
        ascii::upper(cut == std::string_view::npos ? pat : pat.substr(cut + 1));
    if (name_pattern.empty()) name_pattern = "*.*";
    DosPath p;
    if (int e = split_path(dir_part, current_drive_, current_dir_, p); e) return e;
    const DriveConfig* d = Impl::drive(*this, p.letter);
    if (!d) return doserr::kInvalidDrive;
    if (!Impl::ensure_ready(*this, p.letter, {Access::Read, DiskArea::Directory}))
        return doserr::kNotReady;
    std::optional<Medium> disk = d->removable ? Impl::medium(*d) : std::nullopt;
    std::optional<fs::path> root =
        disk ? std::optional<fs::path>(disk->root) : Impl::drive_root(*this, *d);
    if (!root) return doserr::kNotReady;  // the disk went out in between
    if (attrib & kAttrVolume) {
        std::string label = label_as_83(disk ? medium_label(*disk, d->host_dir) : d->label);
        if (label.empty() || !dos_match(label, name_pattern)) return doserr::kNoMoreFiles;
        found.attrib = kAttrVolume;
        found.name = label;
        return 0;
    }
    fs::path dir;
    if (p.names.empty()) {
        dir = *root;
    } else if (int e = walk(*root, p.names, false, dir); e) {
        return e == doserr::kFileNotFound ? doserr::kPathNotFound : e;
    }
    // The label file of a removable disk is no file of the disk for DOS.
    const bool hide_label_file = disk && p.names.empty();
    struct Entry {
        std::string name;
        std::uint32_t size;
        Byte attrib;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    auto it = fs::directory_iterator(dir, ec);
    if (ec) return doserr::kPathNotFound;
    // A directory is read as DOS reads it, an entry of kDirEntryBytes after another: a read
    // fault set on the directory stops the listing at its offset.
    const std::string dir_key = file_key(p);
    auto fault_at = [this, &dir_key]() -> std::int64_t {
        const Faults::FileFault* f = Impl::file_fault(*this, dir_key);
        return f ? f->read_fails_at : -1;
    };
    std::int64_t offset = 0;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec), offset += kDirEntryBytes) {
        if (impl_->faults->any() && fault_at() >= 0 && offset >= fault_at() &&
            !Impl::critical_error(*this, p.letter, {Access::Read, DiskArea::Directory},
                                  kCritReadFault,
                                  [&] { return fault_at() >= 0 && offset >= fault_at(); }))
            return doserr::kReadFault;
        std::error_code sec;
        bool is_dir = it->is_directory(sec);
        const bool regular = !is_dir && it->is_regular_file(sec);
        // An entry that leads nowhere is none; one that cannot be looked at fails the listing,
        // which would otherwise pass for a complete one.
        if (unreadable_entry(sec)) return dos_error_for(sec.value());
        if (is_dir ? !(attrib & kAttrDir) : !regular) continue;
        if (hide_label_file && it->path().filename() == kMediumLabelFile) continue;
        std::string name = ascii::upper(dos_name_of(it->path().filename().string()));
        if (!dos_match(name, name_pattern)) continue;
        std::uint64_t size = is_dir ? 0 : it->file_size(sec);
        if (unreadable_entry(sec)) return dos_error_for(sec.value());
        if (sec) continue;  // gone since it was listed
        entries.push_back({name,
                           static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)),
                           is_dir ? kAttrDir : kAttrNormal});
    }
    // A listing that fails part-way is the error it is, never "no more files".
    if (ec) return dos_error_for(ec.value());
    if (entries.empty()) return doserr::kNoMoreFiles;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    found.name = entries[0].name;
    found.size = entries[0].size;
    found.attrib = entries[0].attrib;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        found.rest.emplace_back(entries[i].name, entries[i].size);
        found.rest_attrib.push_back(entries[i].attrib);
    }
    return 0;
}

int Machine::find_next(FindData& found) {
    if (found.rest.empty()) return doserr::kNoMoreFiles;
    found.name = found.rest.front().first;
    found.size = found.rest.front().second;
    found.attrib = found.rest_attrib.empty() ? kAttrNormal : found.rest_attrib.front();
    found.rest.erase(found.rest.begin());
    if (!found.rest_attrib.empty()) found.rest_attrib.erase(found.rest_attrib.begin());
    return 0;
}

// Free space in clusters of 512-byte sectors. The cluster grows (to at most 64 sectors) until
// the disk (for a drive with a limit: the free space) fits 65535 clusters; beyond that the counts
// are capped, so that the product of the three figures never exceeds 65535 x 64 x 512 = 2 147 450
// 880 and fits a signed 32-bit value.
int Machine::disk_free(int drive_number, DiskFree& out) {
    if (drive_number < 0 || drive_number > 26) return doserr::kInvalidDrive;
    char letter = drive_number == 0 ? current_drive_ : static_cast<char>('A' + drive_number - 1);
    const DriveConfig* d = Impl::drive(*this, letter);
    if (!d) return doserr::kInvalidDrive;
    if (!Impl::ensure_ready(*this, letter, {Access::Read, DiskArea::System}))
        return doserr::kNotReady;
    std::optional<fs::path> root = Impl::drive_root(*this, *d);
    if (!root) return doserr::kNotReady;
    std::uint64_t total = 0, avail = 0;
    struct statvfs vfs {};
    bool have_vfs = ::statvfs(root->c_str(), &vfs) == 0;
    if (have_vfs) {
        total = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
        avail = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }
    // A drive with a limit reports it in the smallest clusters that hold it, so that a test's
    // figure comes back exactly (in whole sectors).
    std::uint64_t sizing = total;
    if (std::optional<std::uint64_t>* left = Impl::free_left(*this, letter)) {
        avail = sizing = **left;
    } else if (!have_vfs) {
        return doserr::kGeneralFail;
    }
    total = std::max(total, avail);
    constexpr std::uint64_t kSector = 512, kMaxClusters = 65535;
    std::uint64_t spc = 1;
    while (spc < 64 && sizing / (spc * kSector) > kMaxClusters) spc *= 2;
    std::uint64_t cluster = spc * kSector;
    out.bytes_per_sector = static_cast<std::uint16_t>(kSector);
    out.sectors_per_cluster = static_cast<std::uint16_t>(spc);
    out.total_clusters = static_cast<std::uint16_t>(std::min(total / cluster, kMaxClusters));
    out.avail_clusters = static_cast<std::uint16_t>(std::min(avail / cluster, kMaxClusters));
    return 0;
}

void Machine::set_drive_ready(char letter, bool ready) {
    for (DriveConfig& d : config_.drives)
        if (d.letter == ascii::upper(letter)) d.not_ready = !ready;
}

// ---------------------------------------------------------------------------------------------
// 7. Faults
// ---------------------------------------------------------------------------------------------

Faults& Machine::faults() { return *impl_->faults; }

Faults::FileFault& Faults::file(std::string_view dos_path) {
    DosPath p;
    // A path that DOS could not take apart names no file the program can open: its fault keeps
    // the path as given, which nothing matches.
    std::string key = split_path(dos_path, machine_.current_drive(), machine_.current_dir(), p) == 0
                          ? file_key(p)
                          : std::string(dos_path);
    for (FileFault& f : files_)
        if (f.key == key) return f;
    return files_.emplace_back(FileFault{std::move(key)});
}

Faults::DriveFault& Faults::drive(char letter) {
    letter = ascii::upper(letter);
    for (DriveFault& d : drives_)
        if (d.letter == letter) return d;
    return drives_.emplace_back(DriveFault{letter});
}

Faults& Faults::read_fails_at(std::string_view dos_path, std::int64_t offset_bytes) {
    file(dos_path).read_fails_at = std::max<std::int64_t>(0, offset_bytes);
    return *this;
}

Faults& Faults::vanishes_before_open(std::string_view dos_path) {
    file(dos_path).vanishes = true;
    return *this;
}

Faults& Faults::disk_fills_after(char letter, std::uint64_t bytes) {
    drive(letter).bytes_left = bytes;
    return *this;
}

Faults& Faults::not_ready_after(char letter, std::uint64_t requests) {
    drive(letter).requests_left = requests;
    return *this;
}

void Faults::clear() {
    files_.clear();
    drives_.clear();
}

const Faults::FileFault* Machine::Impl::file_fault(const Machine& m, std::string_view key) {
    const Faults& faults = *m.impl_->faults;
    if (!faults.any()) return nullptr;
    for (const Faults::FileFault& f : faults.files_)
        if (f.key == key) return &f;
    return nullptr;
}

Faults::DriveFault* Machine::Impl::drive_fault(Machine& m, char letter) {
    Faults& faults = *m.impl_->faults;
    if (!faults.any()) return nullptr;
    letter = ascii::upper(letter);
    for (Faults::DriveFault& d : faults.drives_)
        if (d.letter == letter) return &d;
    return nullptr;
}

}  // namespace pc
