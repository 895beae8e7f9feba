// The terminal console on a pseudo-terminal: the terminal types it refuses, how it asks a
// terminal to take the size of a larger screen, and that every signal that ends the program
// gives the terminal back first (and a stop too); and what it draws where the locale is not UTF-8.
#include "platform/term/term.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// A pseudo-terminal of a given size; the console writes to and reads from its slave side, the
// test reads what the console sent from the master side.
class Pty {
public:
    Pty(int rows, int cols) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        out_ = ::fdopen(::dup(slave_), "w");
        in_ = ::fdopen(::dup(slave_), "r");
    }
    ~Pty() {
        std::fclose(out_);
        std::fclose(in_);
        ::close(slave_);
        ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    term::TerminalOptions options(const char* type, bool signals = false) const {
        return {out_, in_, type, signals};
    }
    // What the console has sent since the last call.
    std::string sent() {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) break;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // The terminal changes its size, as a terminal window does when asked.
    void resize(int rows, int cols) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    tcflag_t local_modes() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t.c_lflag;
    }

private:
    int master_ = -1;  // the terminal's side
    int slave_ = -1;   // the program's side
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
};

TEST(TerminalConsole, TypesThatCannotShowTheScreenAreRefusedWithoutOutput) {
    struct Case {
        const char* type;
        const char* message;
    };
    const Case cases[] = {
        {"dumb",
         "the terminal type 'dumb' cannot place the cursor, which the screen needs; set TERM to "
         "the terminal's type, such as xterm-256color"},
        {"no-such-terminal",
         "the terminal type 'no-such-terminal' is not known; set TERM to the "
         "terminal's type, such as xterm-256color"},
    };
    for (const Case& c : cases) {
        Pty pty(25, 80);
        try {
            term::make_console(pty.options(c.type));
            ADD_FAILURE() << c.type << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(pty.sent(), "") << c.type;
    }
    Pty pty(25, 80);
    EXPECT_NO_THROW(term::make_console(pty.options("xterm-256color")));
}

// A terminal of 80 x 25 and a machine with the second mode of 132 x 43, the console between.
class SecondModeTest : public ::testing::Test {
protected:
    SecondModeTest() : machine(config(), pc::make_simulated_clock()) {
        console = term::make_console(pty.options("xterm-256color"));
        machine.attach(console.get());
    }
    ~SecondModeTest() override { machine.attach(nullptr); }
    static pc::Config config() {
        pc::Config c;
        c.extra_modes = {{0x54, 132, 43, false}};
        return c;
    }
    Pty pty{25, 80};
    pc::Machine machine;
    std::unique_ptr<pc::Console> console;
};

TEST_F(SecondModeTest, ALargerModeAsksTheTerminalForItsSizeAndBack) {
    machine.present();
    EXPECT_EQ(pty.sent().find("\x1b[8;"), std::string::npos) << "a screen that fits asks nothing";

    // The 132 x 43 mode: the terminal is asked once; until it takes the size, the notice shows.
    machine.bios_set_mode(0x54);
    machine.present();
    std::string sent = pty.sent();
    EXPECT_NE(sent.find("\x1b[8;43;132t"), std::string::npos);
    EXPECT_NE(sent.find("Terminal smaller than the screen: 43 rows x 132 columns needed"),
              std::string::npos);
    machine.video_memory()[0] = 'x';
    machine.present();
    EXPECT_EQ(pty.sent().find("\x1b[8;"), std::string::npos) << "asked once only";

    // The terminal takes the size: the next key read learns it and the notice goes.
    pty.resize(43, 132);
    std::raise(SIGWINCH);
    EXPECT_EQ(console->read_key(50), std::nullopt);
    machine.video_memory()[2] = 'y';
    machine.present();
    sent = pty.sent();
    EXPECT_EQ(sent.find("Terminal smaller"), std::string::npos);

    // Back in the first mode the terminal is asked for its own size again.
    machine.bios_set_mode(0x03);
    machine.present();
    EXPECT_NE(pty.sent().find("\x1b[8;25;80t"), std::string::npos);
}

TEST_F(SecondModeTest, LeavingInTheLargerModeGivesTheTerminalItsSizeBack) {
    machine.bios_set_mode(0x54);
    machine.present();
    pty.sent();
    machine.attach(nullptr);
    console.reset();
    const std::string sent = pty.sent();
    EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);  // out of the alternate screen
    EXPECT_NE(sent.find("\x1b[8;25;80t"), std::string::npos);
}

// A stop (kill -TSTP) in the 132 x 43 mode: the terminal gets its own size back and the screen
// is left before the program stops; when it continues, the terminal is asked for the screen's
// size again.
TEST(TerminalConsoleStop, AStopGivesTheTerminalItsSizeBackAndContinuingAsksAgain) {
    Pty pty(25, 80);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);  // a process group of its own, which a stop signal stops
        pc::Config config;
        config.extra_modes = {{0x54, 132, 43, false}};
        pc::Machine m(config, pc::make_simulated_clock());
        std::unique_ptr<pc::Console> console =
            term::make_console(pty.options("xterm-256color", true));
        m.attach(console.get());
        m.bios_set_mode(0x54);
        m.present();
        std::raise(SIGTSTP);
        std::_Exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::string sent = pty.sent();
    const std::size_t asked = sent.find("\x1b[8;43;132t");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_NE(sent.find("\x1b[8;25;80t", asked), std::string::npos) << "its own size back";
    EXPECT_NE(sent.find("\x1b[?1049l", asked), std::string::npos) << "still in the screen";

    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
    sent = pty.sent();
    EXPECT_NE(sent.find("\x1b[?1049h"), std::string::npos) << "the screen entered again";
    EXPECT_NE(sent.find("\x1b[8;43;132t"), std::string::npos) << "the screen's size again";
}

// Every signal whose default action ends the process: the terminal leaves the alternate screen
// and gets its modes back, then the signal ends the program as it would have.
TEST(TerminalConsoleDeathTest, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
    const int signals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,  SIGPIPE, SIGTRAP, SIGRTMIN + 2};
    for (const int sig : signals) {
        Pty pty(25, 80);
        const tcflag_t before = pty.local_modes();
        ASSERT_TRUE(before & ICANON);
        EXPECT_EXIT(
            {
                pc::Machine m(pc::Config{}, pc::make_simulated_clock());
                std::unique_ptr<pc::Console> console =
                    term::make_console(pty.options("xterm-256color", true));
                m.attach(console.get());
                m.present();
                std::raise(sig);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(sig), "")
            << strsignal(sig);
        const std::string sent = pty.sent();
        const std::size_t entered = sent.rfind("\x1b[?1049h");
        const std::size_t left = sent.rfind("\x1b[?1049l");
        EXPECT_NE(entered, std::string::npos) << strsignal(sig);
        EXPECT_TRUE(left != std::string::npos && left > entered)
            << strsignal(sig) << ": still in the screen";
        EXPECT_EQ(pty.local_modes() & (ICANON | ECHO), before & (ICANON | ECHO)) << strsignal(sig);
    }
}

// Where the locale is not UTF-8, the boxes, blocks and arrows come from the terminal's own
// line-drawing set and the rest from ASCII.
TEST(TerminalGlyphs, WithoutUtf8TheLineDrawingSetOrAsciiStandsIn) {
    struct Case {
        pc::Byte ch;
        char code;   // its line-drawing character, 0: none
        char ascii;  // its ASCII stand-in
    };
    const Case cases[] = {
        {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xBC, 'j', '+'}, {0xC4, 'q', '-'}, {0xCD, 'q', '-'},
        {0xBA, 'x', '|'}, {0xCE, 'n', '+'}, {0xC3, 't', '+'}, {0xB9, 'u', '+'}, {0xCA, 'v', '+'},
        {0xD1, 'w', '+'}, {0xDB, '0', '#'}, {0xB1, 'a', '#'}, {0x18, '-', '^'}, {0x19, '.', 'v'},
        {0x1A, '+', '>'}, {0x1B, ',', '<'}, {0x1F, '.', 'v'}, {0x0E, '`', '?'}, {0xF8, 'f', '?'},
        {0xDF, 0, '#'},   {0x82, 0, '?'},   {0x01, 0, '?'},   {'A', 0, 'A'},    {'q', 0, 'q'},
        {'-', 0, '-'},    {0, 0, ' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(term::line_drawing_code(c.ch), c.code) << int{c.ch};
        EXPECT_EQ(term::ascii_stand_in(c.ch), c.ascii) << int{c.ch};
    }
}

// What the terminal was sent without the colour and attribute sequences (CSI ... m).
std::string without_colours(const std::string& sent) {
    static const std::regex kSgr("\x1b\\[[0-9;]*m");
    return std::regex_replace(sent, kSgr, "");
}

// A box corner, a line, a corner, a letter and a half block on the first row, shown in a locale,
// then the program ends: what the terminal was sent.
[[noreturn]] void show_a_box_and_end(Pty& pty, const char* locale) {
    ::setenv("LC_ALL", locale, 1);
    pc::Machine m(pc::Config{}, pc::make_simulated_clock());
    std::unique_ptr<pc::Console> console = term::make_console(pty.options("xterm-256color"));
    m.attach(console.get());
    const pc::Byte row[] = {0xDA, 0xC4, 0xBF, 'q', 0xDF};
    for (std::size_t i = 0; i < sizeof row; ++i) {
        m.video_memory()[2 * i] = row[i];
        m.video_memory()[2 * i + 1] = 0x07;
    }
    m.present();
    m.attach(nullptr);
    console.reset();
    std::exit(0);
}

TEST(TerminalConsoleDeathTest, WithoutUtf8TheBoxesComeFromTheTerminalsLineDrawingSet) {
    {
        Pty pty(25, 80);
        EXPECT_EXIT(show_a_box_and_end(pty, "C"), ::testing::ExitedWithCode(0),
                    "^The locale is not UTF-8, so the screen showed stand-ins for some of the "
                    "PC's characters; in a UTF-8 locale \\(such as LANG=C.UTF-8\\) it shows "
                    "them all.\n$");
        // xterm's line-drawing set is entered and left around the three box characters.
        const std::string sent = without_colours(pty.sent());
        EXPECT_NE(sent.find("\x1b(0lqk\x1b(Bq#"), std::string::npos)
            << ::testing::PrintToString(sent);
    }
    {
        Pty pty(25, 80);
        EXPECT_EXIT(show_a_box_and_end(pty, "C.UTF-8"), ::testing::ExitedWithCode(0), "^$");
        EXPECT_NE(pty.sent().find("┌─┐q▀"), std::string::npos);
    }
}

// A program with the terminal console and a file-size limit of 4 KiB writes 16 KiB: the part
// past the limit fails with EFBIG (exit status 3) instead of the signal ending the program.
[[noreturn]] void write_past_the_limit(Pty& pty, const std::filesystem::path& file) {
    const std::unique_ptr<pc::Console> console =
        term::make_console(pty.options("xterm-256color", true));
    if (!console) std::_Exit(5);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(8192, 'x');
    const ssize_t first = ::write(fd, block.data(), block.size());   // short: up to the limit
    const ssize_t second = ::write(fd, block.data(), block.size());  // fails
    std::_Exit(first == 4096 && second < 0 && errno == EFBIG ? 3 : 4);
}

TEST(TerminalConsoleDeathTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qv-fsize-" + std::to_string(::getpid()));
    Pty pty(25, 80);
    EXPECT_EXIT(write_past_the_limit(pty, file), ::testing::ExitedWithCode(3), "");
    std::filesystem::remove(file);

    // Only while a console holds the terminal.
    struct sigaction now {};
    {
        std::unique_ptr<pc::Console> console =
            term::make_console(pty.options("xterm-256color", true));
        ::sigaction(SIGXFSZ, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    ::sigaction(SIGXFSZ, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
