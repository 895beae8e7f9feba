// The terminal console: draws the emulated screen with ncursesw and reads the terminal's bytes
// in raw mode, decoding them into PC keys. It keeps its own copy of what the terminal shows so
// that a present touches only the cells that changed, and it gives the terminal back on every
// way out of the program. A screen larger than the terminal (a second display mode of 132 x 43,
// or a terminal made small) makes it ask the terminal to take the screen's size; where the
// terminal does not, the screen is shown through a TerminalView, with a notice on the last row.
//
// Divisions:
//   1. Giving the terminal back (exit, terminate, signals)
//   2. Colours and glyphs
//   3. The console
//   4. make_console
#define NCURSES_WIDECHAR 1
#include "platform/term/term.h"
#include "platform/term/terminfo.h"

#include <ncursesw/curses.h>

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace term {

namespace {

// ---------------------------------------------------------------------------------------------
// 1. Giving the terminal back
// ---------------------------------------------------------------------------------------------

class TerminalConsole;
TerminalConsole* active_console = nullptr;

// What a signal handler needs, prepared in advance: it can only write bytes and set the modes.
struct SignalRestore {
    int out_fd = -1;
    int in_fd = -1;
    termios saved{};  // the terminal's modes before the console started
    bool have_saved = false;
    std::array<char, 128> exit_bytes{};  // leave the alternate screen, show the cursor, reset
    std::size_t exit_len = 0;
    std::array<char, 32> size_bytes{};  // ask the terminal for its own size back, when changed
    std::atomic<std::size_t> size_len{0};
    std::array<char, 32> screen_size_bytes{};  // and for the screen's size again
    std::atomic<std::size_t> screen_size_len{0};
    std::atomic<bool> armed{false};  // the console holds the terminal
};
SignalRestore sig_restore;

// Every signal whose default action ends the process (the real-time signals, which end it too,
// are added from SIGRTMIN to SIGRTMAX). SIGKILL cannot be caught; SIGXFSZ is ignored instead
// (see install_handlers).
// clang-format off
constexpr std::array kFixedSignals{
    SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
    SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS,  SIGXCPU, SIGPIPE, SIGUSR1,
    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT,
};
// clang-format on
constexpr int kMaxSignal = 65;                                // above SIGRTMAX on Linux
std::array<struct sigaction, kMaxSignal> previous_actions{};  // by signal number
struct sigaction previous_file_size_action {};
bool handlers_installed = false;

// The signals the console handles, in order.
std::vector<int> handled_signals() {
    std::vector<int> sigs(kFixedSignals.begin(), kFixedSignals.end());
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kMaxSignal; ++sig) sigs.push_back(sig);
    return sigs;
}

// Writes all the bytes to a descriptor, as far as it takes them (safe in a signal handler).
void write_all(int fd, const char* bytes, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, bytes, len);
        if (n <= 0) return;
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

// Gives the terminal back (the bytes prepared in advance, the saved modes), then lets the signal
// do what it would have done without us.
void on_signal(int sig) {
    if (sig_restore.armed.exchange(false)) {
        write_all(sig_restore.out_fd, sig_restore.exit_bytes.data(), sig_restore.exit_len);
        write_all(sig_restore.out_fd, sig_restore.size_bytes.data(), sig_restore.size_len);
        if (sig_restore.have_saved) ::tcsetattr(sig_restore.in_fd, TCSANOW, &sig_restore.saved);
    }
    // Hand the signal to whatever handled it before (the default: end the program). It is
    // blocked while this handler runs and arrives as soon as the handler returns.
    if (sig > 0 && sig < kMaxSignal)
        ::sigaction(sig, &previous_actions[static_cast<std::size_t>(sig)], nullptr);
    ::raise(sig);
}

// What handled SIGTSTP when the console started (ncurses' own handler, which leaves the screen,
// stops the program and draws the screen again when it continues).
struct sigaction previous_stop_action {};
bool stop_handler_installed = false;

// A stop (kill -TSTP) while the terminal has been asked to take the size of a larger screen:
// the terminal gets its own size back before the program stops, and is asked for the screen's
// size again when it continues (the screen is drawn again when the terminal has taken it).
void on_stop(int sig, siginfo_t* info, void* context) {
    const bool held = sig_restore.armed.load();
    const std::size_t back = held ? sig_restore.size_len.load() : 0;
    const std::size_t again = held ? sig_restore.screen_size_len.load() : 0;
    if (back > 0) write_all(sig_restore.out_fd, sig_restore.size_bytes.data(), back);
    if (previous_stop_action.sa_flags & SA_SIGINFO)
        previous_stop_action.sa_sigaction(sig, info, context);
    else
        previous_stop_action.sa_handler(sig);
    if (again > 0) write_all(sig_restore.out_fd, sig_restore.screen_size_bytes.data(), again);
}

// Goes in front of a handler already there for SIGTSTP; a stop that is ignored, or left to
// its default, is left alone.
void install_stop_handler() {
    if (stop_handler_installed) return;
    ::sigaction(SIGTSTP, nullptr, &previous_stop_action);
    const bool function =
        (previous_stop_action.sa_flags & SA_SIGINFO) ||
        (previous_stop_action.sa_handler != SIG_DFL && previous_stop_action.sa_handler != SIG_IGN);
    if (!function) return;
    struct sigaction act {};
    act.sa_sigaction = on_stop;
    act.sa_mask = previous_stop_action.sa_mask;
    act.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGTSTP, &act, nullptr);
    stop_handler_installed = true;
}

void uninstall_stop_handler() {
    if (!stop_handler_installed) return;
    stop_handler_installed = false;
    struct sigaction now {};
    if (::sigaction(SIGTSTP, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
        now.sa_sigaction == on_stop)
        ::sigaction(SIGTSTP, &previous_stop_action, nullptr);
}

// Notes what handled each signal before ncurses put its own handlers in (it does for SIGTERM
// and SIGINT): ours hand the signal on to those, so that it ends the program as it would have.
void save_previous_handlers() {
    if (handlers_installed) return;
    for (int sig : handled_signals())
        ::sigaction(sig, nullptr, &previous_actions[static_cast<std::size_t>(sig)]);
    ::sigaction(SIGXFSZ, nullptr, &previous_file_size_action);
}

// The crash signals: a handler already there for them (a sanitizer's) ends the program too, so
// ours goes in front of it. Any other signal that the program already handles, or ignores
// (nohup and its kin), is left to that.
bool is_crash_signal(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT;
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int sig : handled_signals()) {
        const auto i = static_cast<std::size_t>(sig);
        const struct sigaction& before = previous_actions[i];
        const bool by_default = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_DFL;
        const bool ignored = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN;
        if (ignored || (!by_default && !is_crash_signal(sig))) continue;
        struct sigaction act {};
        act.sa_handler = on_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &act, nullptr);
    }
    // A file that grows past the user's file-size limit makes its write fail, as on a full disk
    // (the report writer then stops with its output error), instead of ending the program.
    if (previous_file_size_action.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
    install_stop_handler();
}

// Puts back what handled each signal before, where ours is still in place (the DOS layer may
// have set SIGPIPE to be ignored since, which stays).
void uninstall_handlers() {
    if (!handlers_installed) return;
    handlers_installed = false;
    for (int sig : handled_signals()) {
        const auto i = static_cast<std::size_t>(sig);
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == on_signal)
            ::sigaction(sig, &previous_actions[i], nullptr);
    }
    struct sigaction now {};
    if (previous_file_size_action.sa_handler == SIG_DFL &&
        ::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
        ::sigaction(SIGXFSZ, &previous_file_size_action, nullptr);
    uninstall_stop_handler();
}

std::terminate_handler previous_terminate = nullptr;

void on_terminate() {
    restore_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
}

// Whether a console has shown the screen in a locale that is not UTF-8 (and the program is yet
// to say so).
bool shown_without_utf8 = false;

void on_exit() {
    restore_terminal();
    if (shown_without_utf8) {
        shown_without_utf8 = false;
        std::fprintf(stderr, "%s\n", kNotUtf8Notice);
    }
}

// ---------------------------------------------------------------------------------------------
// 2. Colours and glyphs
// ---------------------------------------------------------------------------------------------

// The curses colour of each PC colour (the PC orders blue, green, red; curses red, green, blue).
constexpr std::array<short, 8> kCursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short curses_colour(int pc_colour) {
    return static_cast<short>(kCursesColour[pc_colour & 7] + ((pc_colour & 8) ? 8 : 0));
}

}  // namespace

// clang-format off
char line_drawing_code(Byte ch) {
    switch (ch) {
        case 0xB3: case 0xBA: return 'x';                        // │ ║
        case 0xC4: case 0xCD: return 'q';                        // ─ ═
        case 0xDA: case 0xD5: case 0xD6: case 0xC9: return 'l';  // ┌ ╒ ╓ ╔
        case 0xBF: case 0xB8: case 0xB7: case 0xBB: return 'k';  // ┐ ╕ ╖ ╗
        case 0xC0: case 0xD4: case 0xD3: case 0xC8: return 'm';  // └ ╘ ╙ ╚
        case 0xD9: case 0xBE: case 0xBD: case 0xBC: return 'j';  // ┘ ╛ ╜ ╝
        case 0xC3: case 0xC6: case 0xC7: case 0xCC: return 't';  // ├ ╞ ╟ ╠
        case 0xB4: case 0xB5: case 0xB6: case 0xB9: return 'u';  // ┤ ╡ ╢ ╣
        case 0xC1: case 0xCF: case 0xD0: case 0xCA: return 'v';  // ┴ ╧ ╨ ╩
        case 0xC2: case 0xD1: case 0xD2: case 0xCB: return 'w';  // ┬ ╤ ╥ ╦
        case 0xC5: case 0xD7: case 0xD8: case 0xCE: return 'n';  // ┼ ╫ ╪ ╬
        case 0xB0: return 'h';                                   // ░
        case 0xB1: case 0xB2: return 'a';                        // ▒ ▓
        case 0xDB: return '0';                                   // █
        case 0x18: case 0x1E: return '-';                        // ↑ ▲
        case 0x19: case 0x1F: return '.';                        // ↓ ▼
        case 0x1A: case 0x10: return '+';                        // → ►
        case 0x1B: case 0x11: return ',';                        // ← ◄
        case 0x04: case 0x0D: case 0x0E: return '`';             // ♦ ♪ ♫
        case 0x07: case 0xF9: case 0xFA: return '~';             // • ∙ ·
        case 0xF8: return 'f';                                   // °
        case 0xF1: return 'g';                                   // ±
        case 0xF3: return 'y';                                   // ≤
        case 0xF2: return 'z';                                   // ≥
        case 0xE3: return '{';                                   // π
        case 0x9C: return '}';                                   // £
        default: return 0;
    }
}
// clang-format on

char ascii_stand_in(Byte ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    if (ch == 0xC4 || ch == 0xCD) return '-';
    if (ch == 0xB3 || ch == 0xBA) return '|';
    if (ch >= 0xB3 && ch <= 0xDA) return '+';
    if ((ch >= 0xB0 && ch <= 0xB2) || (ch >= 0xDB && ch <= 0xDF)) return '#';
    if (ch == 0x18 || ch == 0x1E) return '^';
    if (ch == 0x19 || ch == 0x1F) return 'v';
    if (ch == 0x1A || ch == 0x10) return '>';
    if (ch == 0x1B || ch == 0x11) return '<';
    if (ch == 0) return ' ';
    return '?';
}

namespace {

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------
// 3. The console
// ---------------------------------------------------------------------------------------------

class TerminalConsole final : public pc::Console {
public:
    explicit TerminalConsole(const TerminalOptions& opt) {
        std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        out_ = opt.out;
        in_ = opt.in;
        if (!out_) out_ = ::isatty(1) ? stdout : open_tty("w");
        if (!in_) in_ = ::isatty(0) ? stdin : open_tty("r");
        if (!out_ || !in_) {
            close_files();
            throw std::runtime_error(
                "no terminal to show the screen on (standard input and output are redirected and "
                "/dev/tty cannot be opened)");
        }
        sig_restore.in_fd = ::fileno(in_);
        sig_restore.out_fd = ::fileno(out_);
        sig_restore.have_saved = ::tcgetattr(sig_restore.in_fd, &sig_restore.saved) == 0;
        if (opt.signal_handlers) save_previous_handlers();
        if (std::string refusal = terminal_refusal(opt.term_type, ::fileno(out_));
            !refusal.empty()) {
            close_files();
            throw std::runtime_error(refusal);
        }
        screen_ = newterm(opt.term_type, out_, in_);
        if (!screen_) {
            close_files();
            throw std::runtime_error(unknown_terminal(opt.term_type));
        }
        set_term(screen_);
        raw();
        noecho();
        nonl();
        keypad(stdscr, FALSE);  // the bytes come raw; KeyDecoder decodes them
        meta(stdscr, TRUE);
        intrflush(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        if (has_colors()) {
            start_color();
            colours16_ = COLORS >= 16 && COLOR_PAIRS >= 257;
            colours8_ = !colours16_ && COLORS >= 8 && COLOR_PAIRS >= 64;
            // With exactly 64 pairs (the Linux console) pair 0 has to serve as grey on black.
            pair_zero_grey_ = colours8_ && COLOR_PAIRS < 65;
            if (pair_zero_grey_)
                assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            else
                use_default_colors();
        }
        pair_ready_.assign(257, false);
        add_terminfo_keys();
        prepare_signal_bytes();
        active_console = this;
        if (!utf8_) shown_without_utf8 = true;
        sig_restore.armed = true;
        if (opt.signal_handlers) install_handlers();
        static bool hooks = false;
        if (!hooks) {
            hooks = true;
            std::atexit(on_exit);
            previous_terminate = std::set_terminate(on_terminate);
        }
        curs_set(0);
        cursor_ = CursorShape::Hidden;
    }

    ~TerminalConsole() override {
        leave_screen();
        sig_restore.armed = false;
        if (active_console == this) active_console = nullptr;
        uninstall_handlers();
        delscreen(screen_);
        close_files();
    }

    void present(const pc::Machine& machine) override {
        last_ = capture(machine);
        have_last_ = true;
        render(last_);
    }

    std::optional<pc::Key> read_key(int timeout_ms) override {
        // Out of the screen (plain output on the terminal) the keys are read in raw mode too,
        // without echo, so that "press a key" works there as well.
        RawWhileOut raw(in_screen_ ? -1 : ::fileno(in_));
        std::int64_t start = steady_ms();
        int idle_errors = 0;
        for (;;) {
            std::int64_t now = steady_ms();
            if (std::optional<pc::Key> k = decoder_.next(now)) return k;
            int wait;
            if (decoder_.waiting()) {
                wait = static_cast<int>(std::max<std::int64_t>(0, decoder_.deadline_ms() - now));
            } else if (timeout_ms < 0) {
                wait = -1;
            } else {
                std::int64_t left = timeout_ms - (now - start);
                if (left < 0) return std::nullopt;
                wait = static_cast<int>(left);
            }
            int c = next_byte(wait);
            if (c == ERR) {
                if (!decoder_.waiting() && timeout_ms >= 0 && steady_ms() - start >= timeout_ms)
                    return std::nullopt;
                // Without a time limit no byte means the input has gone.
                if (wait < 0 && ++idle_errors > 100)
                    throw std::runtime_error("the terminal's input has ended");
                continue;
            }
            if (c == KEY_RESIZE) {
                redraw();
                continue;
            }
            if (c < 0 || c > 0xFF) continue;
            decoder_.feed(static_cast<Byte>(c), steady_ms());
        }
    }

    void leave_screen() override {
        if (!in_screen_) return;
        endwin();
        std::fflush(out_);
        if (asked_rows_ != 0) ask_for_size(home_rows_, home_cols_);
        asked_rows_ = asked_cols_ = 0;
        sig_restore.size_len = 0;
        sig_restore.screen_size_len = 0;
        in_screen_ = false;
        sig_restore.armed = false;
    }

    void enter_screen() override {
        if (in_screen_) return;
        in_screen_ = true;
        sig_restore.armed = true;
        shown_valid_ = false;
        clearok(curscr, TRUE);
        if (have_last_)
            render(last_);
        else
            refresh();
    }

    bool stdin_is_console() const override { return ::isatty(0) == 1; }
    bool stdout_is_console() const override { return ::isatty(1) == 1; }
    bool stderr_is_console() const override { return ::isatty(2) == 1; }
    void bell() override { ::beep(); }
    // A key test that asks the terminal costs microseconds: the machine asks every 10 ms, which
    // answers Esc within the Esc delay and 10 ms and keeps the screen current while the
    // program works.
    int refresh_interval_ms() const override { return 10; }

    void give_back() { leave_screen(); }

private:
    // Raw input modes on a descriptor for a scope (nothing for -1).
    class RawWhileOut {
    public:
        explicit RawWhileOut(int fd) : fd_(fd) {
            if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) {
                fd_ = -1;
                return;
            }
            termios raw = saved_;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
            raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(fd_, TCSANOW, &raw);
        }
        ~RawWhileOut() {
            if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &saved_);
        }
        RawWhileOut(const RawWhileOut&) = delete;
        RawWhileOut& operator=(const RawWhileOut&) = delete;

    private:
        int fd_;
        termios saved_{};
    };

    // The next byte from the terminal within wait_ms (negative: no limit), or ERR.
    int next_byte(int wait_ms) {
        if (in_screen_) {
            wtimeout(stdscr, wait_ms);
            return wgetch(stdscr);
        }
        pollfd p{::fileno(in_), POLLIN, 0};
        int r = ::poll(&p, 1, wait_ms);
        if (r <= 0) return ERR;
        unsigned char b = 0;
        return ::read(p.fd, &b, 1) == 1 ? b : ERR;
    }

    FILE* open_tty(const char* mode) {
        FILE* f = std::fopen("/dev/tty", mode);
        if (f) (mode[0] == 'w' ? own_out_ : own_in_) = true;
        return f;
    }
    void close_files() {
        if (own_out_ && out_) std::fclose(out_);
        if (own_in_ && in_) std::fclose(in_);
        out_ = in_ = nullptr;
        own_out_ = own_in_ = false;
    }

    // Sequences from terminfo that the built-in table may lack.
    void add_terminfo_keys() {
        struct Cap {
            const char* name;
            pc::Key key;
        };
        namespace sc = pc::scan;
        static constexpr Cap kCaps[] = {
            {"kf1", {0, sc::kF1}},         {"kf2", {0, sc::kF2}},
            {"kf3", {0, sc::kF3}},         {"kf4", {0, sc::kF4}},
            {"kf5", {0, sc::kF5}},         {"kf6", {0, sc::kF6}},
            {"kf7", {0, sc::kF7}},         {"kf8", {0, sc::kF8}},
            {"kf9", {0, sc::kF9}},         {"kf10", {0, sc::kF10}},
            {"kcuu1", {0, sc::kUp}},       {"kcud1", {0, sc::kDown}},
            {"kcub1", {0, sc::kLeft}},     {"kcuf1", {0, sc::kRight}},
            {"khome", {0, sc::kHome}},     {"kend", {0, sc::kEnd}},
            {"kpp", {0, sc::kPgUp}},       {"knp", {0, sc::kPgDn}},
            {"kich1", {0, sc::kIns}},      {"kdch1", {0, sc::kDel}},
            {"kcbt", {0, sc::kShiftTab}},  {"kPRV5", {0, sc::kCtrlPgUp}},
            {"kNXT5", {0, sc::kCtrlPgDn}},
        };
        for (const Cap& c : kCaps) {
            char* s = tigetstr(const_cast<char*>(c.name));
            // tigetstr answers (char*)-1 for a name that is no string capability.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            if (s && s != reinterpret_cast<char*>(-1) && s[0] == '\x1b')
                decoder_.add_sequence(s, c.key);
        }
    }

    void prepare_signal_bytes() {
        std::string bytes;
        for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
            char* s = tigetstr(const_cast<char*>(cap));
            // tigetstr answers (char*)-1 for a name that is no string capability.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            if (s && s != reinterpret_cast<char*>(-1)) bytes += s;
        }
        bytes += "\r\n";
        sig_restore.exit_len = std::min(bytes.size(), sig_restore.exit_bytes.size());
        std::memcpy(sig_restore.exit_bytes.data(), bytes.data(), sig_restore.exit_len);
    }

    // The colour pair and attributes of a PC attribute. Every attribute has a pair of its own
    // and pair 0 stays the terminal's default colours: ncurses goes back to pair 0 after each
    // update, which then costs no colour sequence.
    void attributes(Byte attr, attr_t& a, short& pair) {
        int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
        bool blink = (attr & 0x80) != 0;
        a = A_NORMAL;
        pair = 0;
        short fg_colour = 0, bg_colour = 0;
        if (colours16_) {
            if (blink) bg |= 8;  // the blink bit shows as a bright background
            pair = static_cast<short>(1 + bg * 16 + fg);
            fg_colour = curses_colour(fg);
            bg_colour = curses_colour(bg);
        } else if (colours8_) {
            pair = pair_zero_grey_ ? static_cast<short>(bg * 8 + ((fg & 7) ^ 7))
                                   : static_cast<short>(1 + bg * 8 + (fg & 7));
            fg_colour = curses_colour(fg & 7);
            bg_colour = curses_colour(bg);
            if (fg & 8) a |= A_BOLD;
        } else {
            if (bg) a |= A_REVERSE;
            if (fg & 8) a |= A_BOLD;
            if (!bg && (fg & 7) == 1) a |= A_UNDERLINE;  // the monochrome underline attribute
            return;
        }
        if (pair && !pair_ready_[static_cast<std::size_t>(pair)]) {
            init_pair(pair, fg_colour, bg_colour);
            pair_ready_[static_cast<std::size_t>(pair)] = true;
        }
    }

    void draw(int r, int c, const Cell& cell) {
        attr_t a;
        short pair;
        attributes(cell.attr, a, pair);
        wchar_t wch[2] = {0, 0};
        if (utf8_) {
            wch[0] = static_cast<wchar_t>(cp437_glyph(cell.ch));
        } else if (const char code = line_drawing_code(cell.ch); code != 0) {
            // The terminal's line-drawing character (ncurses has put an ASCII one in its place
            // where the terminal has none).
            const chtype acs = NCURSES_ACS(code);
            wch[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
            a |= acs & A_ATTRIBUTES;
        }
        if (wch[0] == 0) wch[0] = static_cast<wchar_t>(ascii_stand_in(cell.ch));
        cchar_t cc;
        setcchar(&cc, wch, a, pair, nullptr);
        mvwadd_wch(stdscr, r, c, &cc);
    }

    // The message for a terminal type that terminfo does not know, or that cannot place the
    // cursor (such as dumb): both cannot show the screen. Empty when the type will do.
    static std::string terminal_refusal(const char* term_type, int fd) {
        switch (term_info::fitness(term_type, fd)) {
            case term_info::Fitness::Usable: return {};
            case term_info::Fitness::Unknown: return unknown_terminal(term_type);
            case term_info::Fitness::NoAddressing: break;
        }
        return "the terminal type '" + type_name(term_type) +
               "' cannot place the cursor, which the screen needs; set TERM to the terminal's "
               "type, such as xterm-256color";
    }
    static std::string unknown_terminal(const char* term_type) {
        return "the terminal type '" + type_name(term_type) +
               "' is not known; set TERM to the terminal's type, such as xterm-256color";
    }
    static std::string type_name(const char* term_type) {
        const char* t = term_type ? term_type : std::getenv("TERM");
        return t ? t : "";
    }

    // The request that a terminal take a size (xterm's window operation) into `seq`; returns
    // its length as snprintf does.
    static int size_request(char (&seq)[32], int rows, int cols) {
        return std::snprintf(seq, sizeof seq, "\x1b[8;%d;%dt", rows, cols);
    }

    // Asks the terminal to take a size (xterm's window operation; a terminal that does not
    // take it, such as tmux, ignores it). Written straight after what ncurses has sent.
    void ask_for_size(int rows, int cols) {
        char seq[32];
        const int n = size_request(seq, rows, cols);
        std::fflush(out_);
        if (n > 0) write_all(::fileno(out_), seq, static_cast<std::size_t>(n));
    }

    // A screen larger than the terminal: the terminal is asked, once for each size, to take the
    // screen's size; when a later screen fits the size the terminal had before, it is asked to
    // take that size back. Where the terminal does as asked, ncurses learns the new size with
    // the next key read (KEY_RESIZE) and the screen is drawn again whole.
    void fit_terminal_to(const Picture& p) {
        if (p.rows <= 0 || p.cols <= 0) return;
        if (p.rows > LINES || p.cols > COLS) {
            if (p.rows == asked_rows_ && p.cols == asked_cols_) return;
            if (asked_rows_ == 0) {
                home_rows_ = LINES;
                home_cols_ = COLS;
                char back[32];
                const int n = size_request(back, home_rows_, home_cols_);
                if (n > 0 && static_cast<std::size_t>(n) <= sig_restore.size_bytes.size()) {
                    std::memcpy(sig_restore.size_bytes.data(), back, static_cast<std::size_t>(n));
                    sig_restore.size_len = static_cast<std::size_t>(n);
                }
            }
            asked_rows_ = p.rows;
            asked_cols_ = p.cols;
            char again[32];
            const int n = size_request(again, p.rows, p.cols);
            sig_restore.screen_size_len = 0;
            if (n > 0 && static_cast<std::size_t>(n) <= sig_restore.screen_size_bytes.size()) {
                std::memcpy(sig_restore.screen_size_bytes.data(), again,
                            static_cast<std::size_t>(n));
                sig_restore.screen_size_len = static_cast<std::size_t>(n);
            }
            ask_for_size(p.rows, p.cols);
        } else if (asked_rows_ != 0 && p.rows <= home_rows_ && p.cols <= home_cols_) {
            asked_rows_ = asked_cols_ = 0;
            sig_restore.size_len = 0;
            sig_restore.screen_size_len = 0;
            ask_for_size(home_rows_, home_cols_);
        }
    }

    void render(const Picture& screen) {
        if (!in_screen_) enter_screen();
        fit_terminal_to(screen);
        const Picture p = view_.fit(screen, LINES, COLS);
        int h = LINES, w = COLS;
        std::size_t n = static_cast<std::size_t>(h) * w;
        if (shown_.size() != n || shown_h_ != h || shown_w_ != w) {
            shown_.assign(n, Cell{});
            shown_h_ = h;
            shown_w_ = w;
            shown_valid_ = false;
        }
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const Cell& cell = p.at(r, c);
                Cell& seen = shown_[static_cast<std::size_t>(r) * w + c];
                if (shown_valid_ && seen == cell) continue;
                draw(r, c, cell);
                seen = cell;
            }
        shown_valid_ = true;
        const CursorShape shape = p.cursor;
        if (shape != cursor_) {
            int want = shape == CursorShape::Hidden ? 0 : shape == CursorShape::Block ? 2 : 1;
            if (curs_set(want) == ERR && want == 2) curs_set(1);
            cursor_ = shape;
        }
        // A hidden cursor is left wherever drawing ended: no bytes to move it.
        leaveok(stdscr, shape == CursorShape::Hidden ? TRUE : FALSE);
        if (shape != CursorShape::Hidden) wmove(stdscr, p.cursor_row, p.cursor_col);
        wrefresh(stdscr);
    }

    void redraw() {
        shown_valid_ = false;
        clearok(curscr, TRUE);
        if (have_last_) render(last_);
    }

    SCREEN* screen_ = nullptr;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    bool own_out_ = false, own_in_ = false;
    bool utf8_ = true;
    bool colours16_ = false;        // 16 foreground and 16 background colours
    bool colours8_ = false;         // 8 colours, bright foregrounds in bold
    bool pair_zero_grey_ = false;   // only 64 pairs: pair 0 is grey on black
    std::vector<bool> pair_ready_;  // colour pairs already defined
    std::vector<Cell> shown_;       // what the terminal shows, LINES x COLS
    int shown_h_ = 0, shown_w_ = 0;
    bool shown_valid_ = false;
    bool in_screen_ = true;
    CursorShape cursor_ = CursorShape::Hidden;
    Picture last_;  // the last picture presented, for redraws
    bool have_last_ = false;
    KeyDecoder decoder_{esc_delay_from_environment()};
    TerminalView view_;   // what of a larger screen the terminal shows
    int asked_rows_ = 0;  // the size the terminal was last asked to take; 0: none
    int asked_cols_ = 0;
    int home_rows_ = 0;  // its size before it was asked
    int home_cols_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// 4. make_console
// ---------------------------------------------------------------------------------------------

std::unique_ptr<pc::Console> make_console(const TerminalOptions& options) {
    return std::make_unique<TerminalConsole>(options);
}

void restore_terminal() {
    if (active_console) active_console->give_back();
}

HostMachine make_host_machine() {
    HostMachine host;
    try {
        host.machine =
            std::make_unique<pc::Machine>(pc::config_from_environment(), pc::make_real_clock());
        host.console = make_console();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    host.machine->attach(host.console.get());
    return host;
}

}  // namespace term
