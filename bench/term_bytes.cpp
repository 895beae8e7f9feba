// Bytes the terminal console sends for typical screen changes, on an xterm-256color of 80x25.
// The console writes into a pipe whose other end is only counted; nothing reaches a terminal.
// Targets: a one-cell change under 40 bytes, a full page of new text under 6000 bytes.
#include "platform/pc/pc.h"
#include "platform/term/term.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int reader = -1;  // the pipe's reading end, non-blocking

// The bytes waiting in the pipe, drained.
std::size_t drain() {
    std::size_t n = 0;
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(reader, buf, sizeof buf);
        if (r <= 0) return n;
        if (std::getenv("TERM_BYTES_DUMP") && r < 200) {
            for (ssize_t i = 0; i < r; ++i) {
                unsigned char ch = static_cast<unsigned char>(buf[i]);
                if (ch < 32 || ch > 126)
                    std::fprintf(stderr, "\\x%02x", ch);
                else
                    std::fputc(ch, stderr);
            }
            std::fputc('\n', stderr);
        }
        n += static_cast<std::size_t>(r);
    }
}

void put(pc::Machine& m, int row, int col, std::string_view text, pc::Byte attr) {
    pc::Byte* v = m.video_memory();
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t at = (static_cast<std::size_t>(row) * 80 + col + i) * 2;
        v[at] = static_cast<pc::Byte>(text[i]);
        v[at + 1] = attr;
    }
}

// Presents and returns the bytes that went out for it.
std::size_t present(pc::Machine& m, FILE* out) {
    std::fflush(out);
    drain();
    m.present();
    std::fflush(out);
    return drain();
}

// A page of text: every row new, in one attribute or in the colours of a real form.
void fill_page(pc::Machine& m, int variant, bool coloured) {
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(variant) * 7919u;
    for (int r = 0; r < 25; ++r) {
        std::string line;
        for (int c = 0; c < 80; ++c) {
            seed = seed * 1103515245u + 12345u;
            line += static_cast<char>('A' + (seed >> 16) % 26);
        }
        if (!coloured) {
            put(m, r, 0, line, 0x07);
        } else {
            put(m, r, 0, line.substr(0, 20), 0x1F);
            put(m, r, 20, line.substr(20, 40), 0x17);
            put(m, r, 60, line.substr(60), 0x70);
        }
    }
}

}  // namespace

int main() {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    setenv("TERM", "xterm-256color", 1);
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    reader = fds[0];
    ::fcntl(reader, F_SETFL, O_NONBLOCK);
    FILE* out = fdopen(fds[1], "w");
    FILE* in = std::fopen("/dev/null", "r");
    if (!out || !in) {
        std::fputs("term_bytes: cannot make the counting pipe\n", stderr);
        return 1;
    }
    pc::Machine m(pc::Config{}, pc::make_simulated_clock());
    std::unique_ptr<pc::Console> console;
    try {
        console = term::make_console({out, in, "xterm-256color", false});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "term_bytes: %s\n", e.what());
        return 1;
    }
    m.attach(console.get());
    m.bios_set_cursor_shape(0x20, 0);  // hidden, as the viewer keeps it while it draws

    std::size_t start = present(m, out);
    fill_page(m, 0, false);
    std::size_t page = present(m, out);
    fill_page(m, 1, false);
    std::size_t page2 = present(m, out);
    fill_page(m, 2, true);
    std::size_t coloured = present(m, out);
    put(m, 12, 40, "#", 0x17);
    std::size_t one_same = present(m, out);
    put(m, 3, 70, "*", 0x4E);
    std::size_t one_new = present(m, out);
    std::size_t nothing = present(m, out);
    m.bios_set_cursor_shape(6, 7);
    m.bios_set_cursor_pos(0, 20, 10);
    std::size_t cursor = present(m, out);
    put(m, 20, 10, "x", 0x17);
    m.bios_set_cursor_pos(0, 20, 11);
    std::size_t typed = present(m, out);

    m.attach(nullptr);
    console.reset();
    std::printf("term_bytes (xterm-256color, 80x25)\n");
    std::printf("  first present, blank screen         %6zu bytes\n", start);
    std::printf("  full page of new text, one colour   %6zu bytes   (target < 6000)\n", page);
    std::printf("  full page replaced by another       %6zu bytes   (target < 6000)\n", page2);
    std::printf("  full page, three colours per row    %6zu bytes   (target < 6000)\n", coloured);
    std::printf("  one cell, attribute of its row      %6zu bytes   (target < 40)\n", one_same);
    std::printf("  one cell, a new attribute           %6zu bytes   (target < 40)\n", one_new);
    std::printf("  present without a change            %6zu bytes\n", nothing);
    std::printf("  cursor shown and moved              %6zu bytes\n", cursor);
    std::printf("  a typed character, cursor follows   %6zu bytes\n", typed);
    bool ok = page < 6000 && page2 < 6000 && coloured < 6000 && one_same < 40 && one_new < 40;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    std::fclose(in);
    return ok ? 0 : 1;
}
