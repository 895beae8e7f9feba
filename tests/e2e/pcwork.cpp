// A small program of the terminal tests over the PC and terminal layers: it works the way the
// viewer does between two keys, so that a test sees what a user sees meanwhile.
//
//   pcwork wait          a notice, then a busy wait of two seconds on the DOS clock (the viewer's
//                        WaitSeconds); afterwards the time and the CPU the wait took
//   pcwork scan          scans lines and tests for a key after each one, as the text searches do,
//                        until Esc; then how many lines it scanned
//   pcwork find LABEL    looks for the disk LABEL in drives C: to Z: by volume label and asks for
//                        it to be inserted until it is found (Enter) or the user gives up (Esc)
//
// The machine is the installation's (QV_MACHINE). A key ends the program after each of them;
// its status is 0, or 1 when the disk was not found.
#include "platform/pc/pc.h"
#include "platform/term/term.h"

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Writes CP437 text into video memory at a 0-based row and column, and blanks the rest of the row.
void put_line(pc::Machine& m, int row, std::string_view text, pc::Byte attr = 0x07) {
    pc::Byte* video = m.video_memory();
    const int cols = m.display_mode().cols;
    for (int c = 0; c < cols; ++c) {
        const std::size_t at = (static_cast<std::size_t>(row) * cols + c) * 2;
        video[at] = c < static_cast<int>(text.size())
                        ? static_cast<pc::Byte>(text[static_cast<std::size_t>(c)])
                        : ' ';
        video[at + 1] = attr;
    }
}

double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The notice of a search that found nothing, then the busy wait that follows it.
int wait_after_notice(pc::Machine& m) {
    put_line(m, 10, "          Search string not found!", 0x4F);
    const double cpu_before = cpu_seconds();
    const double wall_before = m.now_seconds();
    const std::int64_t start = m.time_seconds();
    while (m.time_seconds() - start < 2) {
    }
    char line[80];
    std::snprintf(line, sizeof line, "Wait over after %.1f s, CPU %.2f s. Press a key.",
                  m.now_seconds() - wall_before, cpu_seconds() - cpu_before);
    put_line(m, 12, line);
    m.read_key();
    return 0;
}

// One line of a scan: a little work over 60 bytes, as a text search compares a line.
std::uint32_t scan_line(std::uint32_t seed) {
    char text[60];
    for (char& c : text) c = static_cast<char>('A' + (seed = seed * 1103515245u + 12345u) % 26);
    return seed + static_cast<std::uint32_t>(std::memchr(text, 'Q', sizeof text) != nullptr);
}

// Scans until Esc, testing for a key after every line; other keys are read and ignored.
int scan_until_esc(pc::Machine& m) {
    put_line(m, 10, "Scanning: Esc stops.");
    std::uint64_t lines = 0;
    std::uint32_t seed = 1;
    for (;;) {
        seed = scan_line(seed);
        ++lines;
        if (lines % 100'000 == 0)
            put_line(m, 11, "Lines scanned: " + std::to_string(lines / 100'000) + "00000");
        if (m.dos_key_waiting() && m.read_key().ch == 27) break;
    }
    put_line(m, 12, "Scan stopped after " + std::to_string(lines) + " lines. Press a key.");
    m.read_key();
    return 0;
}

// The drive whose volume label is the disk's label, as the viewer scans C: to Z:; 0: none.
char drive_holding(pc::Machine& m, std::string_view label) {
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        pc::FindData found;
        if (m.find_first(std::string(1, letter) + ":*.*", pc::kAttrVolume, found) != 0) continue;
        std::string name = found.name;
        if (name.size() > 8) name.erase(8, 1);  // the 8.3 form's dot
        if (name == label) return letter;
    }
    return 0;
}

// Asks for the disk until it is in a drive or the user presses Esc.
int find_disk(pc::Machine& m, std::string_view label) {
    // Drives without a disk fail silently, as under the viewer's critical-error handler.
    m.set_critical_error_handler([](const pc::CriticalError&) { return pc::CriticalAction::Fail; });
    for (int asked = 0;; ++asked) {
        if (const char letter = drive_holding(m, label)) {
            put_line(m, 10,
                     "The optical disk [" + std::string(label) + "] is in drive " + letter + ":.");
            pc::FindData found;
            const int rc = m.find_first(std::string(1, letter) + ":\\*.*", pc::kAttrDir, found);
            put_line(m, 11, rc == 0 ? "Its first entry: " + found.name : "It holds nothing.");
            put_line(m, 12, "Press a key.");
            m.read_key();
            return 0;
        }
        put_line(m, 10, "The optical disk [" + std::string(label) + "] is not in a drive.");
        put_line(m, 11,
                 "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit.");
        put_line(m, 12, "Asked " + std::to_string(asked + 1) + " times.");
        if (m.read_key().ch == 27) return 1;
    }
}

int run(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what != "wait" && what != "scan" && !(what == "find" && argc == 3)) {
        std::fprintf(stderr, "usage: pcwork wait | scan | find LABEL\n");
        return 2;
    }
    const term::HostMachine host = term::make_host_machine();
    pc::Machine& m = *host.machine;
    m.bios_set_cursor_shape(0x20, 0);
    put_line(m, 0, "pcwork " + std::string(what), 0x1F);
    if (what == "wait") return wait_after_notice(m);
    if (what == "scan") return scan_until_esc(m);
    return find_disk(m, argv[2]);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        term::restore_terminal();
        std::fprintf(stderr, "pcwork: %s\n", e.what());
        return 1;
    }
}
