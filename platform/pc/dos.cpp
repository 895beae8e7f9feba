// The Machine's DOS side: the drive table, DOS paths resolved against host directories without
// regard to case, files in binary and text mode, printer devices, find-first with the
// volume-label attribute, free space and the critical-error protocol of a drive that is not
// ready.
//
// Divisions:
//   1. Names and the critical-error protocol
//   2. Path resolution
//   3. Files of a drive
//   4. Devices and the standard files
//   5. Opening
//   6. Find-first, free space, drive state
#include "platform/pc/pc.h"

#include "platform/pc/pc_internal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>

extern char** environ;

namespace pc {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// 1. Names and the critical-error protocol
// ---------------------------------------------------------------------------------------------

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

std::string normalise_dir(std::string_view dir) {
    std::string out = "\\";
    std::size_t i = 0;
    while (i < dir.size()) {
        while (i < dir.size() && (dir[i] == '\\' || dir[i] == '/')) ++i;
        std::size_t j = i;
        while (j < dir.size() && dir[j] != '\\' && dir[j] != '/') ++j;
        if (j > i) {
            if (out.size() > 1) out += '\\';
            out += upper_ascii(dir.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

namespace {

constexpr int kMaxRetries = 100;  // a handler that keeps answering Retry is failed after this

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The DOS error for a host errno.
int dos_error_for(int host_errno) {
    switch (host_errno) {
    case ENOENT:  return doserr::kFileNotFound;
    case ENOTDIR: return doserr::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:  return doserr::kAccessDenied;
    case EROFS:   return doserr::kWriteProtect;
    case ENOSPC:
    case EDQUOT:  return doserr::kDiskFull;
    case ENOMEM:  return doserr::kOutOfMemory;
    default:      return doserr::kGeneralFail;
    }
}

// Characters DOS does not allow in a file name.
bool valid_name(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '<' || c == '>' || c == '|' || c == '"' || c == ':' || c == '*' ||
            c == '?')
            return false;
    }
    return name.find_first_not_of('.') != std::string_view::npos || name == "." || name == "..";
}

}  // namespace

namespace {

// A drive without a host directory (configured as "-") stays not ready even when it is made
// ready: its paths must never fall back on the program's own working directory.
bool drive_ready(const DriveConfig& d) { return !d.not_ready && !d.host_dir.empty(); }

}  // namespace

const DriveConfig* Machine::Impl::drive(const Machine& m, char letter) {
    letter = upper_ascii(letter);
    for (const DriveConfig& d : m.config_.drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

bool Machine::Impl::critical_not_ready(Machine& m, char letter, bool write, int area) {
    if (!m.crit_handler_) return false;
    // Bits 3 to 5: fail, retry and ignore are allowed; bits 1-2 the area; bit 0 a write.
    CriticalError ce{static_cast<std::uint16_t>(0x38 | ((area & 3) << 1) | (write ? 1 : 0)),
                     static_cast<Byte>(upper_ascii(letter) - 'A'), 2};
    for (int tries = 0; tries < kMaxRetries; ++tries) {
        CriticalAction action = m.crit_handler_(ce);
        if (action != CriticalAction::Retry) return false;  // Ignore and Abort fail it too
        const DriveConfig* d = drive(m, letter);
        if (d && drive_ready(*d)) return true;
    }
    return false;
}

bool Machine::Impl::ensure_ready(Machine& m, char letter, bool write, int area) {
    const DriveConfig* d = drive(m, letter);
    if (!d) return false;
    if (drive_ready(*d)) return true;
    return critical_not_ready(m, letter, write, area);
}

std::optional<std::uint64_t>* Machine::Impl::free_left(Machine& m, char letter) {
    auto it = m.impl_->drive_state.find(upper_ascii(letter));
    if (it == m.impl_->drive_state.end() || !it->second.free_left) return nullptr;
    return &it->second.free_left;
}

// ---------------------------------------------------------------------------------------------
// 2. Path resolution
// ---------------------------------------------------------------------------------------------

namespace {

// A DOS path taken apart: its drive and its names from the root.
struct DosPath {
    char                     letter = 'C';
    std::vector<std::string> names;
};

// Splits a DOS path against the current drive and directory. Returns 0 or a DOS error.
int split_path(std::string_view path, char current_drive, std::string_view current_dir,
               DosPath& out) {
    path = trim_blanks(path);
    out.letter = current_drive;
    if (path.size() >= 2 && path[1] == ':') {
        char l = upper_ascii(path[0]);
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
                out.names.emplace_back(name);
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
    auto cut = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    std::string u = upper_ascii(name);
    if (u == "." || u == "..") return u;
    std::size_t dot = u.find('.');
    if (dot == std::string::npos) return std::string(cut(u));
    std::string_view base = cut(std::string_view(u).substr(0, dot));
    std::string_view ext = cut(std::string_view(u).substr(dot + 1));
    return ext.empty() ? std::string(base) : std::string(base) + "." + std::string(ext);
}

// The entry of a host directory whose name matches without regard to case; an exact match
// wins, then the first in name order.
std::optional<fs::path> find_entry(const fs::path& dir, std::string_view name, bool want_dir) {
    std::error_code ec;
    std::optional<fs::path> best;
    std::string want = dos_name_key(name);
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (dos_name_key(entry) != want) continue;
        std::error_code sec;
        if (want_dir && !it->is_directory(sec)) continue;
        if (entry == name) return it->path();
        if (!best || entry < best->filename().string()) best = it->path();
    }
    return best;
}

// Walks the names from a drive's root. The last name may be missing (then it is appended in
// upper case) when `last_may_be_new`; every earlier one must be an existing directory.
int walk(const fs::path& root, const std::vector<std::string>& names, bool last_may_be_new,
         fs::path& out) {
    fs::path cur = root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool last = i + 1 == names.size();
        std::optional<fs::path> e = find_entry(cur, names[i], !last);
        if (!e) {
            if (!last) return doserr::kPathNotFound;
            if (!last_may_be_new) return doserr::kFileNotFound;
            cur /= dos_name_key(names[i]);
            break;
        }
        cur = *e;
    }
    out = cur;
    return 0;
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
    if (!Impl::ensure_ready(*this, p.letter, false, 2)) {
        error = doserr::kNotReady;
        return std::nullopt;
    }
    fs::path out;
    error = walk(d->host_dir, p.names, true, out);
    if (error) return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------------------------
// 3. Files of a drive
// ---------------------------------------------------------------------------------------------

namespace {

// Turns the caller's bytes into what is written: text mode puts a CR before every LF. `ends`
// gets, per caller byte, the count of written bytes up to and including it.
void translate_out(std::span<const Byte> bytes, Translation tr, std::vector<Byte>& out,
                   std::vector<std::size_t>& ends) {
    out.clear();
    ends.clear();
    out.reserve(bytes.size() + bytes.size() / 16);
    ends.reserve(bytes.size());
    for (Byte b : bytes) {
        if (tr == Translation::Text && b == '\n') out.push_back('\r');
        out.push_back(b);
        ends.push_back(out.size());
    }
}

std::size_t caller_bytes_done(const std::vector<std::size_t>& ends, std::size_t written) {
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), written) -
                                    ends.begin());
}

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
    std::size_t            rpos_ = 0, rlen_ = 0;
    bool                   eof_ = false;    // the last read reached the end
    bool                   ctrlz_ = false;  // text input ended at a Ctrl-Z
};

}  // namespace

class Machine::Impl::HostFile final : public File, private Reader {
public:
    HostFile(Machine& m, char letter, int fd, OpenMode mode, Translation tr)
        : m_(m), letter_(letter), fd_(fd), mode_(mode), tr_(tr) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0) size_ = st.st_size;
    }
    ~HostFile() override { close(); }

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
        if (!Impl::ensure_ready(m_, letter_, true, 3)) {
            err_ = doserr::kNotReady;
            return 0;
        }
        // Writing continues from the reading position: give back what was read ahead.
        if (buffered() > 0) ::lseek(fd_, -static_cast<off_t>(buffered()), SEEK_CUR);
        drop_buffer();
        off_t pos = mode_ == OpenMode::Append ? ::lseek(fd_, 0, SEEK_END) : ::lseek(fd_, 0, SEEK_CUR);
        if (pos < 0) {
            err_ = doserr::kGeneralFail;
            return 0;
        }
        std::vector<Byte> out;
        std::vector<std::size_t> ends;
        translate_out(bytes, tr_, out, ends);
        std::size_t allowed = out.size();
        std::optional<std::uint64_t>* left = Impl::free_left(m_, letter_);
        std::uint64_t end_after = static_cast<std::uint64_t>(pos) + out.size();
        std::uint64_t size = static_cast<std::uint64_t>(size_);
        bool short_of_space = false;
        if (left && end_after > size && end_after - size > **left) {
            std::uint64_t within = size > static_cast<std::uint64_t>(pos) ? size - pos : 0;
            allowed = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), within + **left));
            short_of_space = true;
        }
        int werr = 0;
        std::size_t written = write_all(fd_, out.data(), allowed, werr);
        std::uint64_t new_end = static_cast<std::uint64_t>(pos) + written;
        if (new_end > size) {
            if (left) **left -= std::min(**left, new_end - size);
            size_ = static_cast<std::int64_t>(new_end);
        }
        std::size_t done = caller_bytes_done(ends, written);
        if (done < bytes.size()) err_ = werr ? werr : (short_of_space ? doserr::kDiskFull : doserr::kGeneralFail);
        return done;
    }

    std::int64_t tell() override {
        if (fd_ < 0) return -1;
        off_t p = ::lseek(fd_, 0, SEEK_CUR);
        return p < 0 ? -1 : static_cast<std::int64_t>(p) - static_cast<std::int64_t>(buffered());
    }
    bool seek(std::int64_t offset) override {
        if (fd_ < 0 || offset < 0) return false;
        drop_buffer();
        eof_ = ctrlz_ = false;
        return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
    }
    std::int64_t length() override {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }
    bool flush() override { return fd_ >= 0 && err_ == 0; }
    int close() override {
        if (fd_ < 0) return 0;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : (err_ = dos_error_for(errno));
    }
    int error() const override { return err_; }

private:
    bool readable() {
        if (fd_ < 0 || mode_ == OpenMode::Write || mode_ == OpenMode::Append) {
            err_ = doserr::kAccessDenied;
            return false;
        }
        return true;
    }
    ssize_t fill(Byte* buf, std::size_t n) override {
        if (!Impl::ensure_ready(m_, letter_, false, 3)) {
            err_ = doserr::kNotReady;
            return -1;
        }
        for (;;) {
            ssize_t r = ::read(fd_, buf, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) err_ = dos_error_for(errno);
            return r;
        }
    }

    Machine&     m_;
    char         letter_;
    int          fd_;
    OpenMode     mode_;
    Translation  tr_;
    std::int64_t size_ = 0;  // the file's length as this handle has made it
    int          err_ = 0;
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
        std::vector<Byte> out;
        std::vector<std::size_t> ends;
        translate_out(bytes, tr_, out, ends);
        int werr = 0;
        std::size_t done = caller_bytes_done(ends, write_all(fd, out.data(), out.size(), werr));
        if (werr) err_ = werr;
        return done;
    }
    Translation tr_;
    int         err_ = 0;
};

class Machine::Impl::NullFile final : public OutputOnly {
public:
    NullFile() : OutputOnly(Translation::Binary) {}
    std::size_t write(std::span<const Byte> bytes) override { return bytes.size(); }
    int close() override { return 0; }
};

// The host's standard output or error. Lines keep the host's own ends (LF): what goes to a
// Linux terminal or pipe stays readable there.
class Machine::Impl::StdFile final : public OutputOnly {
public:
    explicit StdFile(int fd) : OutputOnly(Translation::Binary), fd_(fd) {}
    std::size_t write(std::span<const Byte> bytes) override { return write_fd(fd_, bytes); }
    int close() override { return 0; }  // the host's descriptors stay open

private:
    int fd_;
};

// A printer: appends to a host file, or feeds a print command on its standard input. The
// command's own output goes to /dev/null so that it cannot disturb the screen; a command that
// fails makes close() report an error.
class Machine::Impl::DeviceFile final : public OutputOnly {
public:
    DeviceFile(Translation tr, int fd, pid_t child) : OutputOnly(tr), fd_(fd), child_(child) {}
    ~DeviceFile() override { close(); }
    std::size_t write(std::span<const Byte> bytes) override { return write_fd(fd_, bytes); }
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
    static std::unique_ptr<File> open(const DeviceConfig& dev, Translation tr, int& error) {
        if (dev.kind == DeviceConfig::Kind::File) {
            int fd = ::open(dev.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = dos_error_for(errno);
                return nullptr;
            }
            return std::make_unique<DeviceFile>(tr, fd, -1);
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
        return std::make_unique<DeviceFile>(tr, pipefd[1], pid);
    }

private:
    int   fd_;
    pid_t child_;
    int   closed_rc_ = 0;
};

void Machine::Impl::dos_init(Machine& m) {
    for (const DriveConfig& d : m.config_.drives) m.impl_->drive_state[d.letter].free_left = d.free_bytes;
    m.impl_->std_out = std::make_unique<StdFile>(1);
    m.impl_->std_err = std::make_unique<StdFile>(2);
}

File& Machine::standard_output() { return *impl_->std_out; }
File& Machine::standard_error() { return *impl_->std_err; }

int Machine::read_stdin_char() {
    unsigned char c = 0;
    for (;;) {
        ssize_t r = ::read(0, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        return r == 1 ? c : -1;
    }
}

// ---------------------------------------------------------------------------------------------
// 5. Opening
// ---------------------------------------------------------------------------------------------

namespace {

// The device name a path names, if any: DOS finds a device by the last name without its
// extension, in any directory ("PRN", "LPT1:", "\OUT\PRN.TXT").
std::string device_name_of(std::string_view path) {
    path = trim_blanks(path);
    std::size_t slash = path.find_last_of("\\/");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':' &&
        last.find(':', 2) == std::string_view::npos && last.size() > 2)
        last.remove_prefix(2);
    if (!last.empty() && last.back() == ':') last.remove_suffix(1);
    std::size_t dot = last.find('.');
    if (dot != std::string_view::npos) last = last.substr(0, dot);
    return upper_ascii(last);
}

const DeviceConfig* find_device(const Config& config, const std::string& name) {
    auto same = [](const std::string& a, const std::string& b) {
        auto printer = [](const std::string& n) { return n == "PRN" || n == "LPT1"; };
        return a == b || (printer(a) && printer(b));
    };
    for (const DeviceConfig& d : config.devices)
        if (same(upper_ascii(d.name), name)) return &d;
    return nullptr;
}

}  // namespace

std::unique_ptr<File> Machine::open(std::string_view dos_path, OpenMode mode,
                                    Translation translation, int& error) {
    error = 0;
    std::string dev = device_name_of(dos_path);
    if (dev == "NUL") return std::make_unique<Impl::NullFile>();
    if (const DeviceConfig* d = find_device(config_, dev)) return Impl::DeviceFile::open(*d, translation, error);
    if (dev == "PRN" || dev == "LPT1") {
        // No printer is attached: the critical-error handler hears of it, the request fails.
        if (crit_handler_) crit_handler_(CriticalError{0x00B9, 0, 2});  // bit 7: a character device
        error = doserr::kNotReady;
        return nullptr;
    }

    DosPath p;
    error = split_path(dos_path, current_drive_, current_dir_, p);
    if (error) return nullptr;
    const DriveConfig* d = Impl::drive(*this, p.letter);
    if (!d) {
        error = doserr::kInvalidDrive;
        return nullptr;
    }
    bool writing = mode != OpenMode::Read;
    if (!Impl::ensure_ready(*this, p.letter, writing, 2)) {
        error = doserr::kNotReady;
        return nullptr;
    }
    if (p.names.empty()) {
        error = doserr::kAccessDenied;  // the root directory itself
        return nullptr;
    }
    bool creates = mode == OpenMode::Write || mode == OpenMode::Append;
    fs::path host;
    error = walk(d->host_dir, p.names, creates, host);
    if (error) return nullptr;
    std::error_code ec;
    if (fs::is_directory(host, ec)) {
        error = doserr::kAccessDenied;
        return nullptr;
    }
    std::int64_t old_size = 0;
    if (mode == OpenMode::Write) {
        auto sz = fs::file_size(host, ec);
        if (!ec) old_size = static_cast<std::int64_t>(sz);
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read:      flags |= O_RDONLY; break;
    case OpenMode::Write:     flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::Append:    flags |= O_WRONLY | O_CREAT; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    }
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0) {
        error = dos_error_for(errno);
        return nullptr;
    }
    // Emptying a file gives its space back to a drive with a limit.
    if (old_size > 0)
        if (std::optional<std::uint64_t>* left = Impl::free_left(*this, p.letter)) **left += static_cast<std::uint64_t>(old_size);
    return std::make_unique<Impl::HostFile>(*this, p.letter, fd, mode, translation);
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
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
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
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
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
    std::string_view dir_part = cut == std::string_view::npos ? std::string_view{} : pat.substr(0, cut + 1);
    std::string name_pattern = upper_ascii(cut == std::string_view::npos ? pat : pat.substr(cut + 1));
    if (name_pattern.empty()) name_pattern = "*.*";
    DosPath p;
    if (int e = split_path(dir_part, current_drive_, current_dir_, p); e) return e;
    const DriveConfig* d = Impl::drive(*this, p.letter);
    if (!d) return doserr::kInvalidDrive;
    if (!Impl::ensure_ready(*this, p.letter, false, 2)) return doserr::kNotReady;
    if (attrib & kAttrVolume) {
        std::string label = label_as_83(d->label);
        if (label.empty() || !dos_match(label, name_pattern)) return doserr::kNoMoreFiles;
        found.attrib = kAttrVolume;
        found.name = label;
        return 0;
    }
    fs::path dir;
    if (p.names.empty()) {
        dir = d->host_dir;
    } else if (int e = walk(d->host_dir, p.names, false, dir); e) {
        return doserr::kPathNotFound;
    }
    struct Entry {
        std::string   name;
        std::uint32_t size;
        Byte          attrib;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code sec;
        bool is_dir = it->is_directory(sec);
        if (is_dir ? !(attrib & kAttrDir) : !it->is_regular_file(sec)) continue;
        std::string name = upper_ascii(it->path().filename().string());
        if (!dos_match(name, name_pattern)) continue;
        std::uint64_t size = is_dir ? 0 : it->file_size(sec);
        entries.push_back({name, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX)),
                           is_dir ? kAttrDir : kAttrNormal});
    }
    if (ec) return doserr::kPathNotFound;
    if (entries.empty()) return doserr::kNoMoreFiles;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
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
// the disk (for a drive with a limit: the free space) fits 65535 clusters; beyond that the counts are capped, so that the product of the
// three figures never exceeds 65535 x 64 x 512 = 2 147 450 880 and fits a signed 32-bit value.
int Machine::disk_free(int drive_number, DiskFree& out) {
    if (drive_number < 0 || drive_number > 26) return doserr::kInvalidDrive;
    char letter = drive_number == 0 ? current_drive_ : static_cast<char>('A' + drive_number - 1);
    const DriveConfig* d = Impl::drive(*this, letter);
    if (!d) return doserr::kInvalidDrive;
    if (!Impl::ensure_ready(*this, letter, false, 0)) return doserr::kNotReady;
    std::uint64_t total = 0, avail = 0;
    struct statvfs vfs {};
    bool have_vfs = ::statvfs(d->host_dir.c_str(), &vfs) == 0;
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
        if (d.letter == upper_ascii(letter)) d.not_ready = !ready;
}

}  // namespace pc
