// A small program over the PC and terminal layers: a bordered box in colours, and the code of
// every key as it arrives. F3 switches between the start mode and a second, larger display mode
// (the installation's first further mode, or 132 x 43), whose last row names the mode. F5
// leaves the screen for a line of plain output until the next key. Esc twice in a row, or
// Alt-X, ends it.
#include "platform/pc/pc.h"
#include "platform/term/term.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Writes CP437 text into video memory at a 0-based row and column.
void put(pc::Machine& m, int row, int col, std::string_view text, pc::Byte attr) {
    pc::Byte* video = m.video_memory();
    int cols = m.display_mode().cols;
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < cols; ++i) {
        std::size_t at = (static_cast<std::size_t>(row) * cols + col + i) * 2;
        video[at] = static_cast<pc::Byte>(text[i]);
        video[at + 1] = attr;
    }
}

// A double-lined box with a shadow-free interior of the given attribute.
// A run of line characters between its two corners.
std::string edged(char first, std::string_view middle, char last) {
    std::string s(1, first);
    s += middle;
    s += last;
    return s;
}

void box(pc::Machine& m, int top, int left, int height, int width, pc::Byte frame, pc::Byte fill) {
    std::string line(static_cast<std::size_t>(width), '\xCD');
    put(m, top, left, edged('\xC9', line.substr(2), '\xBB'), frame);
    for (int r = 1; r < height - 1; ++r) {
        put(m, top + r, left, "\xBA", frame);
        put(m, top + r, left + 1, std::string(static_cast<std::size_t>(width - 2), ' '), fill);
        put(m, top + r, left + width - 1, "\xBA", frame);
    }
    put(m, top + height - 1, left, edged('\xC8', line.substr(2), '\xBC'), frame);
}

// The demonstration's screen in the current mode: the box, and the mode on the last row.
void draw(pc::Machine& m) {
    box(m, 2, 10, 12, 60, 0x1E, 0x17);
    put(m, 3, 28, " PC terminal demonstration ", 0x1F);
    put(m, 5, 13, "Press keys: their codes appear below.", 0x17);
    put(m, 6, 13, "Esc twice or Alt-X ends the demo.", 0x17);
    put(m, 7, 13, "F5 shows plain output until the next key.", 0x17);
    put(m, 8, 13, "Colours:", 0x17);
    for (int c = 0; c < 16; ++c) put(m, 8, 22 + c * 2, "\xDB\xDB", static_cast<pc::Byte>(c | 0x10));
    put(m, 9, 13, "Glyphs:  \x0E \x18 \x19 \x1A \x1B \xB0\xB1\xB2 \xC4\xB3\xDA\xBF", 0x17);
    put(m, 10, 13, "F3 switches the display mode.", 0x17);
    put(m, 15, 10, "Last key:", 0x07);
    const pc::DisplayMode& mode = m.display_mode();
    char last[80];
    std::snprintf(last, sizeof last, "Mode %02Xh: %d x %d, row %d of %d", mode.mode, mode.cols,
                  mode.rows, mode.rows, mode.rows);
    put(m, mode.rows - 1, 0, last, 0x70);
    m.bios_set_cursor_pos(0, 11, 13);
}

int run() {
    pc::Config config;
    if (const char* file = std::getenv("QV_MACHINE"); file && *file) config = pc::load_config(file);
    if (config.extra_modes.empty()) config.extra_modes.push_back({0x54, 132, 43, false});
    const pc::Byte start_mode = config.start_mode;
    const pc::Byte second_mode = config.extra_modes.front().mode;
    pc::Machine m(std::move(config));
    std::unique_ptr<pc::Console> console = term::make_console();
    m.attach(console.get());
    pc::bind_machine(&m);
    draw(m);

    bool last_was_esc = false;
    int count = 0;
    for (;;) {
        pc::Key k = m.read_key();
        ++count;
        char line[64];
        std::snprintf(line, sizeof line, "%-10s ch=%3u scan=%02Xh  #%-5d",
                      term::key_name(k).c_str(), k.ch, k.scan, count);
        put(m, 15, 20, line, 0x0E);
        if (k == pc::Key{0, pc::scan::kAltX}) break;
        if (k == pc::Key{0, pc::scan::kF3}) {
            m.bios_set_mode(m.display_mode().mode == second_mode ? start_mode : second_mode);
            draw(m);
            put(m, 15, 20, line, 0x0E);
        }
        if (k == pc::Key{0, pc::scan::kF5}) {
            m.leave_screen();
            std::printf("pcdemo: plain output, press a key\n");
            std::fflush(stdout);
            console->read_key(-1);
            m.enter_screen();
        }
        if (k.ch == 27) {
            if (last_was_esc) break;
            last_was_esc = true;
        } else {
            last_was_esc = false;
        }
    }
    m.attach(nullptr);
    console.reset();
    pc::bind_machine(nullptr);
    std::puts("pcdemo: done");
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        term::restore_terminal();
        std::fprintf(stderr, "pcdemo: %s\n", e.what());
        return 1;
    }
}
