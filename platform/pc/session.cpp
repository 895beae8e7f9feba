// The directories of per-session drives: a drive whose root is a directory of the running
// program's own, so that programs on one host that name the same DOS path there (the viewer's
// cache file) never share one file.
//
// The directory is named after the user, the host and the process ("alice@host1.4242"; a
// second machine of one process adds a number, "alice@host1.4242-2"), made
// when the machine starts and removed when it goes or the program exits. One that a program
// left behind (it was killed) is removed by the next program of the same user on the same host
// that finds its process gone; the host is in the name so that hosts sharing the parent
// directory never judge each other's processes.
#include "platform/pc/pc.h"

#include "platform/pc/pc_internal.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace pc {

namespace fs = std::filesystem;

namespace {

// The session directories of this process that are still there, removed at its exit.
std::vector<fs::path>& live_sessions() {
    static std::vector<fs::path> live;
    return live;
}
pid_t session_owner = 0;  // the process that registered them (not a child that exits)

void remove_live_sessions() {
    if (::getpid() != session_owner) return;
    for (const fs::path& p : live_sessions()) {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
    live_sessions().clear();
}

// A part of a directory name: letters, digits, '_', '-' and '.'; anything else becomes '_'.
std::string name_part(std::string_view text) {
    std::string out(text.empty() ? "unknown" : text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-' && c != '.') c = '_';
    }
    return out;
}

// "USER@HOST.": what every session directory of this user on this host begins with.
std::string session_prefix() {
    std::string user;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        user = pw->pw_name;
    else
        user = std::to_string(::geteuid());
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return name_part(user) + "@" + name_part(host) + ".";
}

// Removes the directories of this user and host whose process has ended.
void sweep_stale(const fs::path& parent, const std::string& prefix) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        const auto [end, err] = std::from_chars(first, last, pid);
        if (err != std::errc() || pid <= 0 || (end != last && *end != '-')) continue;
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        std::error_code rec;
        fs::remove_all(it->path(), rec);
    }
}

}  // namespace

SessionDir::SessionDir(const fs::path& parent, char letter) {
    const std::string prefix = session_prefix();
    sweep_stale(parent, prefix);
    // A second machine of the process (a test's) takes a number after the process's.
    const std::string own = prefix + std::to_string(::getpid());
    path_ = parent / own;
    const bool mine = session_owner == ::getpid();
    for (int n = 2; mine && std::find(live_sessions().begin(), live_sessions().end(), path_) !=
                                live_sessions().end();
         ++n)
        path_ = parent / (own + "-" + std::to_string(n));
    auto refuse = [&](std::string_view why) {
        throw ConfigError(std::string("drive ") + letter + ": the directory of this session, " +
                          path_.string() + ", " + std::string(why));
    };
    if (::mkdir(path_.c_str(), 0700) != 0) {
        if (errno != EEXIST) refuse(std::strerror(errno));
        // A directory of an earlier process with this number: emptied, if it is this user's own.
        struct stat st {};
        if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            refuse("exists and is not this user's directory");
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (ec || ::mkdir(path_.c_str(), 0700) != 0) refuse("cannot be made afresh");
    }
    if (session_owner != ::getpid()) {
        live_sessions().clear();
        if (session_owner == 0) std::atexit(remove_live_sessions);
        session_owner = ::getpid();
    }
    live_sessions().push_back(path_);
}

SessionDir::~SessionDir() {
    std::error_code ec;
    if (::getpid() == session_owner) {
        fs::remove_all(path_, ec);
        std::erase(live_sessions(), path_);
    }
}

}  // namespace pc
