// The Machine's hardware side: memory, the BIOS video services, the CGA ports, the keyboard
// queue, the clocks and the bound machine.
//
// Divisions:
//   1. Clocks
//   2. Construction and memory
//   3. BIOS video services
//   4. Ports
//   5. Keyboard and console pass-through
//   6. The bound machine and label_as_83
#include "platform/pc/pc.h"

#include "platform/ascii/ascii.h"
#include "platform/pc/pc_internal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <time.h>

namespace pc {

// ---------------------------------------------------------------------------------------------
// 1. Clocks
// ---------------------------------------------------------------------------------------------

namespace {

class RealClock final : public Clock {
public:
    double now_seconds() override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
    void sleep_seconds(double s) override {
        if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
    }
};

// Advances a millisecond at every reading so that busy waits on the clock end.
class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(double start) : now_(start) {}
    double now_seconds() override {
        double t = now_;
        now_ += kStepSeconds;
        return t;
    }
    void sleep_seconds(double s) override {
        if (s > 0) now_ += s;
    }

private:
    static constexpr double kStepSeconds = 0.001;
    double now_;
};

}  // namespace

std::unique_ptr<Clock> make_real_clock() { return std::make_unique<RealClock>(); }
std::unique_ptr<Clock> make_simulated_clock(double start_seconds) {
    return std::make_unique<SimulatedClock>(start_seconds);
}

// The coarse clock is a few nanoseconds a reading (no system call) and moves in steps of a
// few milliseconds, which is all that deciding when the console is due needs.
std::int64_t coarse_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

namespace {

// A reading that comes within this time of the one before, with no DOS request between them,
// is part of a run of readings: the program is waiting on the clock.
constexpr double kQuickReadingSeconds = 50e-6;
// After this many such readings in a row each further reading first sleeps kBusyPauseSeconds.
// A wait on the clock then ends at most that much later than it would; a loop that works longer
// than kQuickReadingSeconds between its readings, or makes a DOS request between them (a report
// row written, a line of a file read), is never slowed.
constexpr std::uint32_t kBusyWaitReadings = 1000;
constexpr double kBusyPauseSeconds = 0.001;

}  // namespace

double Machine::Impl::read_clock(Machine& m) {
    m.present_if_due();
    Impl& s = *m.impl_;
    double t = m.clock_->now_seconds();
    if (t - s.last_reading < kQuickReadingSeconds) {
        if (++s.quick_readings > kBusyWaitReadings) {
            m.clock_->sleep_seconds(kBusyPauseSeconds);
            t = m.clock_->now_seconds();
        }
    } else {
        s.quick_readings = 0;
    }
    s.last_reading = t;
    return t;
}

// ---------------------------------------------------------------------------------------------
// 2. Construction and memory
// ---------------------------------------------------------------------------------------------

namespace {

// BIOS data area addresses the video services keep up to date.
// clang-format off
constexpr std::uint32_t kBiosVideoMode   = linear(0x0040, 0x0049);
constexpr std::uint32_t kBiosColumns     = linear(0x0040, 0x004A);  // word
constexpr std::uint32_t kBiosPageSize    = linear(0x0040, 0x004C);  // word
constexpr std::uint32_t kBiosCursorPos   = linear(0x0040, 0x0050);  // 8 words: column, row
constexpr std::uint32_t kBiosCursorShape = linear(0x0040, 0x0060);  // end line, start line
constexpr std::uint32_t kBiosActivePage  = linear(0x0040, 0x0062);
constexpr std::uint32_t kBiosRowsLess1   = linear(0x0040, 0x0084);
// clang-format on

// Each video region is 32 KiB: the largest mode must fit in it.
constexpr std::uint32_t kVideoRegionBytes = 0x8000;

// The value the BIOS sends to the CGA mode-control register for each standard mode.
Byte mode_control_value(Byte mode) {
    switch (mode) {
        case 0x00: return 0x2C;
        case 0x01: return 0x28;
        case 0x02: return 0x2D;
        default: return 0x29;  // mode 3, mode 7 and the installation's modes
    }
}

}  // namespace

std::optional<DisplayMode> find_mode(const Config& config, Byte mode) {
    for (const DisplayMode& m : kStandardModes)
        if (m.mode == mode) return m;
    for (const DisplayMode& m : config.extra_modes)
        if (m.mode == mode) return m;
    return std::nullopt;
}

bool mode_fits(const DisplayMode& m) {
    return m.cols > 0 && m.rows > 0 && m.cols <= 255 && m.rows <= 255 &&
           static_cast<std::uint32_t>(m.cols) * static_cast<std::uint32_t>(m.rows) * 2 <=
               kVideoRegionBytes;
}

Machine::Machine(Config config, std::unique_ptr<Clock> clock)
    : config_(std::move(config)),
      clock_(clock ? std::move(clock) : make_real_clock()),
      memory_(static_cast<Byte*>(std::calloc(kMemoryBytes, 1))),
      impl_(std::make_unique<Impl>()) {
    if (!memory_) throw std::bad_alloc();
    // Extra modes that would not fit the video memory are dropped rather than overrun it.
    std::erase_if(config_.extra_modes, [](const DisplayMode& m) { return !mode_fits(m); });
    for (DriveConfig& d : config_.drives) d.letter = ascii::upper(d.letter);
    current_drive_ = ascii::upper(config_.current_drive);
    current_dir_ = normalise_dir(config_.current_dir);
    impl_->faults.reset(new Faults(*this));
    Impl::dos_init(*this);
    Byte start = find_mode(config_, config_.start_mode) ? config_.start_mode : Byte{0x03};
    bios_set_mode(start);
}

Machine::~Machine() = default;

void Machine::FreeMemory::operator()(Byte* p) const { std::free(p); }

Byte* Machine::memory(std::uint32_t linear_address) {
    if (linear_address >= kMemoryBytes) {
        std::fprintf(stderr, "pc: memory address %06X out of range\n", linear_address);
        std::abort();
    }
    return memory_.get() + linear_address;
}

const Byte* Machine::memory(std::uint32_t linear_address) const {
    return const_cast<Machine*>(this)->memory(linear_address);
}

Byte* Machine::video_memory() { return mode_.mono ? mono_memory() : colour_memory(); }
const Byte* Machine::video_memory() const {
    return memory(linear(mode_.mono ? kMonoSegment : kColourSegment, 0));
}

Byte* Machine::shadow_buffer() {
    return config_.multitasker ? memory(linear(kShadowSegment, 0)) : nullptr;
}

bool Machine::cursor_visible() const {
    return cursor_shape(cursor_start_, cursor_end_) != CursorShape::Hidden;
}

CursorInfo Machine::cursor() const {
    return {cursor_row_, cursor_col_, cursor_start_, cursor_end_};
}

const Byte* Machine::displayed_memory() const {
    return impl_->shadow_in_use ? memory(linear(kShadowSegment, 0)) : video_memory();
}

Cell Machine::cell(int row, int col) const {
    if (row < 0 || col < 0 || row >= mode_.rows || col >= mode_.cols) return {};
    const Byte* base = displayed_memory();
    std::size_t at = (static_cast<std::size_t>(row) * mode_.cols + col) * 2;
    return {base[at], base[at + 1]};
}

// ---------------------------------------------------------------------------------------------
// 3. BIOS video services
// ---------------------------------------------------------------------------------------------

// Service 00h. Bit 7 of the mode keeps the screen as it is (EGA and later); a mode the BIOS
// does not know is ignored, as a real BIOS ignores it.
void Machine::bios_set_mode(Byte mode) {
    bool keep = (mode & 0x80) != 0 && config_.ega_bios;
    Byte number = keep ? static_cast<Byte>(mode & 0x7F) : mode;
    std::optional<DisplayMode> m = find_mode(config_, number);
    if (!m) return;
    mode_ = *m;
    std::size_t cells = static_cast<std::size_t>(mode_.cols) * mode_.rows;
    if (!keep) {
        auto blank = [cells](Byte* p) {
            for (std::size_t i = 0; i < cells; ++i) {
                p[2 * i] = ' ';
                p[2 * i + 1] = 0x07;
            }
        };
        blank(video_memory());
        if (config_.multitasker) blank(memory(linear(kShadowSegment, 0)));
    }
    cursor_row_ = cursor_col_ = 0;
    if (mode_.mono) {
        cursor_start_ = 11;
        cursor_end_ = 12;
    } else {
        cursor_start_ = 6;
        cursor_end_ = 7;
    }
    impl_->page_cursor.fill({0, 0});
    *memory(kBiosVideoMode) = mode_.mode;
    *memory(kBiosColumns) = static_cast<Byte>(mode_.cols);
    *memory(kBiosColumns + 1) = 0;
    std::uint16_t page_bytes = static_cast<std::uint16_t>(cells * 2);
    *memory(kBiosPageSize) = static_cast<Byte>(page_bytes & 0xFF);
    *memory(kBiosPageSize + 1) = static_cast<Byte>(page_bytes >> 8);
    std::fill_n(memory(kBiosCursorPos), 16, Byte{0});
    *memory(kBiosCursorShape) = cursor_end_;
    *memory(kBiosCursorShape + 1) = cursor_start_;
    *memory(kBiosActivePage) = 0;
    *memory(kBiosRowsLess1) = static_cast<Byte>(mode_.rows - 1);
    // The BIOS programs the mode-control register itself; only the program's own writes
    // through port_out are recorded in mode_control_writes().
    *memory(kBiosModeControl) = mode_control_value(mode_.mode);
}

void Machine::bios_set_cursor_shape(Byte start, Byte end) {
    cursor_start_ = start;
    cursor_end_ = end;
    *memory(kBiosCursorShape) = end;
    *memory(kBiosCursorShape + 1) = start;
}

void Machine::bios_set_cursor_pos(Byte page, Byte row, Byte col) {
    if (page > 7) return;
    if (page == 0) {
        cursor_row_ = row;
        cursor_col_ = col;
    } else {
        impl_->page_cursor[page] = {row, col};
    }
    *memory(kBiosCursorPos + 2u * page) = col;
    *memory(kBiosCursorPos + 2u * page + 1) = row;
}

CursorInfo Machine::bios_get_cursor(Byte page) const {
    if (page == 0 || page > 7) return cursor();
    auto [row, col] = impl_->page_cursor[page];
    return {row, col, cursor_start_, cursor_end_};
}

Cell Machine::bios_read_cell(Byte page) const {
    const CursorInfo c = bios_get_cursor(page);
    return cell(c.row, c.col);
}

void Machine::bios_teletype(Byte ch) {
    const int rows = mode_.rows, cols = mode_.cols;
    if (rows <= 0 || cols <= 0) return;
    Byte* base = const_cast<Byte*>(displayed_memory());
    const auto at = [cols](int r, int c) { return (static_cast<std::size_t>(r) * cols + c) * 2; };
    int row = std::min<int>(cursor_row_, rows - 1), col = std::min<int>(cursor_col_, cols - 1);
    const auto line_feed = [&] {
        if (row + 1 < rows) {
            ++row;
            return;
        }
        const Byte fill = base[at(row, col) + 1];
        std::memmove(base, base + at(1, 0), at(rows - 1, 0));
        for (int c = 0; c < cols; ++c) {
            base[at(rows - 1, c)] = ' ';
            base[at(rows - 1, c) + 1] = fill;
        }
    };
    switch (ch) {
        case '\r': col = 0; break;
        case '\n': line_feed(); break;
        case '\b':
            if (col > 0) --col;
            break;
        case '\a':
            if (console_) console_->bell();
            break;
        default:
            base[at(row, col)] = ch;
            if (++col == cols) {
                col = 0;
                line_feed();
            }
    }
    bios_set_cursor_pos(0, static_cast<Byte>(row), static_cast<Byte>(col));
}

ModeInfo Machine::bios_get_mode() const { return {mode_.mode, static_cast<Byte>(mode_.cols), 0}; }

// Service 12h, BL = 10h. An EGA BIOS answers BH = 0 colour / 1 mono, BL = 3 (256 KiB), CX the
// feature bits and switch settings; an older BIOS leaves both registers as they were.
void Machine::bios_ega_info(std::uint16_t& bx, std::uint16_t& cx) const {
    if (!config_.ega_bios) return;
    bx = static_cast<std::uint16_t>((mode_.mono ? 0x0100 : 0x0000) | 0x0003);
    cx = 0x0009;
}

// Service FEh. A multitasker hands out the program's shadow buffer, which it then shows in
// place of video memory; without one nothing answers and the address stays as passed.
void Machine::bios_video_buffer(Byte*& es_di) const {
    if (!config_.multitasker) return;
    impl_->shadow_in_use = true;
    es_di = const_cast<Byte*>(memory(linear(kShadowSegment, 0)));
}

// ---------------------------------------------------------------------------------------------
// 4. Ports
// ---------------------------------------------------------------------------------------------

// 3DAh: the vertical-retrace bit is clear for two reads and set for the next two, so a wait
// for either edge ends within a few reads. Bit 0 (display disabled) goes with it.
Byte Machine::port_in(std::uint16_t port) {
    if (port == kPortCgaStatus) {
        std::uint64_t phase = status_reads_++ % 4;
        return phase >= 2 ? static_cast<Byte>(kStatusRetraceBit | 0x01) : Byte{0x00};
    }
    return 0xFF;  // nothing answers: the bus floats high
}

void Machine::port_out(std::uint16_t port, Byte value) {
    if (port == kPortCgaModeCtrl) mode_control_writes_.push_back(value);
}

// ---------------------------------------------------------------------------------------------
// 5. Keyboard and console pass-through
// ---------------------------------------------------------------------------------------------

void Machine::push_key(Key key) { queue_.push_back(key); }

void Machine::push_keys(std::span<const Key> keys) {
    queue_.insert(queue_.end(), keys.begin(), keys.end());
}

void Machine::attach(Console* console) {
    console_ = console;
    console_interval_ms_ = console ? console->refresh_interval_ms() : 0;
    console_due_ms_ = impl_->present_due_ms = 0;
}

// The console shows the screen again when it is told to present it.
void Machine::present() {
    if (!console_) return;
    impl_->screen_left = false;
    console_->present(*this);
}

// Presents of long work never bring back a screen that the program has left (for plain output
// such as a report to the screen): only its own presents and key reads do.
void Machine::present_if_due() {
    if (!console_ || impl_->screen_left) return;
    if (console_interval_ms_ > 0) {
        const std::int64_t now = coarse_ms();
        if (now < impl_->present_due_ms) return;
        impl_->present_due_ms = now + console_interval_ms_;
    }
    console_->present(*this);
}

// The next whole key: queued keys first, then the console. Without a console nothing will
// ever come, which a test learns as KeysExhausted.
Key Machine::Impl::next_key(Machine& m) {
    if (!m.queue_.empty()) {
        Key k = m.queue_.front();
        m.queue_.erase(m.queue_.begin());
        return k;
    }
    if (!m.console_) throw KeysExhausted();
    for (;;) {
        std::optional<Key> k = m.console_->read_key(-1);
        if (k) return *k;
    }
}

Byte Machine::dos_read_key() {
    if (pending_scan_) {
        Byte s = *pending_scan_;
        pending_scan_.reset();
        return s;
    }
    present();
    Key k = Impl::next_key(*this);
    if (k.ch == 0) {
        pending_scan_ = k.scan;
        return 0;
    }
    return k.ch;
}

// Between two tests that ask the console the answer comes from the queue alone: a program that
// tests after every line it scans pays a reading of the coarse clock, and Esc is still seen
// within the console's interval (plus the terminal's Esc delay).
bool Machine::dos_key_waiting() {
    if (pending_scan_ || !queue_.empty()) return true;
    if (!console_) return false;
    if (console_interval_ms_ > 0) {
        const std::int64_t now = coarse_ms();
        if (now < console_due_ms_) return false;
        console_due_ms_ = impl_->present_due_ms = now + console_interval_ms_;
    }
    present();
    std::optional<Key> k = console_->read_key(0);
    if (!k) return false;
    queue_.push_back(*k);
    return true;
}

Key Machine::read_key() {
    if (pending_scan_) {
        Key k{0, *pending_scan_};
        pending_scan_.reset();
        return k;
    }
    present();
    return Impl::next_key(*this);
}

std::int64_t Machine::time_seconds() {
    return static_cast<std::int64_t>(std::floor(Impl::read_clock(*this)));
}

double Machine::now_seconds() { return Impl::read_clock(*this); }

void Machine::sleep_seconds(double seconds) {
    present();
    clock_->sleep_seconds(seconds);
}

void Machine::leave_screen() {
    impl_->screen_left = true;
    if (console_) console_->leave_screen();
}
void Machine::enter_screen() {
    impl_->screen_left = false;
    if (console_) console_->enter_screen();
}
bool Machine::Impl::console_stream(const Machine& m, int fd) {
    if (!m.console_) return false;
    return fd == 1 ? m.console_->stdout_is_console() : m.console_->stderr_is_console();
}

// The DOS console device: the C run-time's text mode makes LF a CR LF, the device expands TAB to
// the next multiple of 8 columns, and the BIOS teletype does the rest. What it wrote shows as
// long work's output does, when a present is due; the bell alone changes nothing to show.
void Machine::Impl::console_write(Machine& m, std::span<const Byte> bytes) {
    bool drawn = false;
    for (Byte b : bytes) {
        drawn = drawn || b != '\a';
        if (b == '\n') {
            m.bios_teletype('\r');
            m.bios_teletype('\n');
        } else if (b == '\t') {
            do m.bios_teletype(' ');
            while (m.cursor_col_ % 8 != 0);
        } else {
            m.bios_teletype(b);
        }
    }
    if (drawn) m.present_if_due();
}

bool Machine::stdin_is_console() const { return console_ && console_->stdin_is_console(); }
bool Machine::stdout_is_console() const { return console_ && console_->stdout_is_console(); }

// ---------------------------------------------------------------------------------------------
// 6. The bound machine and label_as_83
// ---------------------------------------------------------------------------------------------

namespace {
Machine* bound_machine = nullptr;
}

Machine& machine() {
    if (!bound_machine) {
        std::fputs("pc: no machine is bound\n", stderr);
        std::abort();
    }
    return *bound_machine;
}
bool machine_bound() { return bound_machine != nullptr; }
void bind_machine(Machine* m) { bound_machine = m; }

// A label kept blank-padded to 11 characters shows as DOS shows it, without the padding.
std::string label_as_83(std::string_view label) {
    std::string s(label.substr(0, 11));
    ascii::trim_right(s);
    if (s.size() > 8) s.insert(8, 1, '.');
    return s;
}

std::string host_printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

}  // namespace pc
