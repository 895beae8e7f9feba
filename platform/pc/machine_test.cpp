// The Machine's hardware side: modes, cursor, EGA and shadow-buffer services, the CGA ports,
// the keyboard, the clock and when the screen reaches the console.
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <thread>

namespace {

using pc::Byte;
using pc::Config;
using pc::Key;
using pc::Machine;

Machine make_machine(Config c = {}) { return Machine(std::move(c), pc::make_simulated_clock()); }

struct ModeCase {
    Byte mode;
    int cols, rows;
    bool mono;
};

TEST(MachineVideo, ModesSetTheirGeometryMemoryAndBiosData) {
    Config c;
    c.extra_modes = {{0x23, 132, 25, false}, {0x54, 132, 43, false}};
    Machine m = make_machine(c);
    const ModeCase cases[] = {
        {0x00, 40, 25, false},  {0x01, 40, 25, false}, {0x02, 80, 25, false},
        {0x03, 80, 25, false},  {0x07, 80, 25, true},  {0x23, 132, 25, false},
        {0x54, 132, 43, false},
    };
    for (const ModeCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(t.mode));
        // Dirty the screen, the cursor and the shape first: a mode set resets them.
        m.video_memory()[0] = 'X';
        m.bios_set_cursor_pos(0, 5, 5);
        m.bios_set_mode(t.mode);
        EXPECT_EQ(m.display_mode().cols, t.cols);
        EXPECT_EQ(m.display_mode().rows, t.rows);
        EXPECT_EQ(m.video_memory(), t.mono ? m.mono_memory() : m.colour_memory());
        pc::ModeInfo info = m.bios_get_mode();
        EXPECT_EQ(info.mode, t.mode);
        EXPECT_EQ(info.cols, t.cols);
        EXPECT_EQ(info.page, 0);
        auto last = m.cell(t.rows - 1, t.cols - 1);
        EXPECT_EQ(m.cell(0, 0), (pc::Cell{' ', 0x07}));
        EXPECT_EQ(last, (pc::Cell{' ', 0x07}));
        EXPECT_EQ(m.cursor().row, 0);
        EXPECT_EQ(m.cursor().col, 0);
        EXPECT_TRUE(m.cursor_visible());
        EXPECT_NE(*m.memory(pc::kBiosModeControl), 0);
    }
}

TEST(MachineVideo, UnknownModeIsIgnoredAndBit7KeepsTheScreen) {
    Machine m = make_machine();
    m.video_memory()[0] = 'A';
    m.bios_set_mode(0x54);  // not configured
    EXPECT_EQ(m.bios_get_mode().mode, 0x03);
    EXPECT_EQ(m.video_memory()[0], 'A');
    m.bios_set_mode(0x83);  // mode 3, keep the screen (EGA)
    EXPECT_EQ(m.video_memory()[0], 'A');
    m.bios_set_mode(0x03);
    EXPECT_EQ(m.video_memory()[0], ' ');
}

TEST(MachineVideo, StartModeAndFortyColumnBiosByte) {
    Config c;
    c.start_mode = 0x07;
    EXPECT_EQ(make_machine(c).bios_get_mode().mode, 0x07);
    Machine m = make_machine();
    m.bios_set_mode(0x00);
    EXPECT_EQ(*m.memory(pc::kBiosModeControl), 0x2C);
    m.bios_set_mode(0x03);
    EXPECT_EQ(*m.memory(pc::kBiosModeControl), 0x29);
}

TEST(MachineVideo, CursorShapesAndVisibility) {
    struct Case {
        Byte start, end;
        bool visible;
    };
    const Case cases[] = {
        {6, 7, true},   {0, 7, true},     {11, 12, true},      {0, 14, true}, {7, 7, true},
        {16, 0, false}, {0x20, 7, false}, {0x26, 0x07, false}, {8, 7, false},
    };
    Machine m = make_machine();
    for (const Case& t : cases) {
        m.bios_set_cursor_shape(t.start, t.end);
        pc::CursorInfo c = m.bios_get_cursor(0);
        EXPECT_EQ(c.start, t.start);
        EXPECT_EQ(c.end, t.end);
        EXPECT_EQ(m.cursor_visible(), t.visible) << int(t.start) << "-" << int(t.end);
    }
}

TEST(MachineVideo, CursorPositionAndReadCell) {
    Machine m = make_machine();
    Byte* v = m.video_memory();
    std::size_t at = (12 * 80 + 34) * 2;
    v[at] = 'Q';
    v[at + 1] = 0x1E;
    m.bios_set_cursor_pos(0, 12, 34);
    pc::CursorInfo c = m.bios_get_cursor(0);
    EXPECT_EQ(c.row, 12);
    EXPECT_EQ(c.col, 34);
    const pc::Cell cell = m.bios_read_cell(0);
    EXPECT_EQ(cell.ch, 'Q');
    EXPECT_EQ(cell.attr, 0x1E);
    // Another page keeps its own position; page 0 is untouched.
    m.bios_set_cursor_pos(1, 3, 4);
    EXPECT_EQ(m.bios_get_cursor(1).row, 3);
    EXPECT_EQ(m.bios_get_cursor(0).row, 12);
}

TEST(MachineVideo, EgaInfoOverwritesOnlyWithAnEgaBios) {
    for (bool ega : {true, false}) {
        Config c;
        c.ega_bios = ega;
        Machine m = make_machine(c);
        std::uint16_t bx = 0xFFFF, cx = 0xFFFF;
        m.bios_ega_info(bx, cx);
        EXPECT_EQ(bx != 0xFFFF, ega);
        EXPECT_EQ(cx != 0xFFFF, ega);
    }
}

TEST(MachineVideo, ShadowBufferOnlyUnderAMultitasker) {
    Machine plain = make_machine();
    Byte* addr = plain.colour_memory();
    plain.bios_video_buffer(addr);
    EXPECT_EQ(addr, plain.colour_memory());
    EXPECT_EQ(plain.shadow_buffer(), nullptr);

    Config c;
    c.multitasker = true;
    Machine m = make_machine(c);
    Byte* buf = m.colour_memory();
    m.bios_video_buffer(buf);
    ASSERT_EQ(buf, m.shadow_buffer());
    EXPECT_EQ(buf, m.memory(pc::linear(pc::kShadowSegment, 0)));
    // What the program writes there is what the screen shows.
    buf[0] = 'S';
    buf[1] = 0x4F;
    m.colour_memory()[0] = 'V';
    EXPECT_EQ(m.cell(0, 0), (pc::Cell{'S', 0x4F}));
}

TEST(MachinePorts, RetraceBitComesAndGoesAndModeWritesAreRecorded) {
    Machine m = make_machine();
    // The snow-avoiding copy: wait while retrace, then until retrace. Both waits must end.
    for (int copy = 0; copy < 3; ++copy) {
        int reads = 0;
        while (m.port_in(pc::kPortCgaStatus) & pc::kStatusRetraceBit) ASSERT_LT(++reads, 100);
        while (!(m.port_in(pc::kPortCgaStatus) & pc::kStatusRetraceBit)) ASSERT_LT(++reads, 100);
        Byte mode = *m.memory(pc::kBiosModeControl);
        m.port_out(pc::kPortCgaModeCtrl, mode & 0x37);
        m.port_out(pc::kPortCgaModeCtrl, mode);
    }
    EXPECT_GT(m.status_port_reads(), 0u);
    const std::vector<Byte> want{0x29 & 0x37, 0x29, 0x29 & 0x37, 0x29, 0x29 & 0x37, 0x29};
    EXPECT_EQ(m.mode_control_writes(), want);
    m.port_out(0x3D9, 1);  // other ports are not recorded
    EXPECT_EQ(m.mode_control_writes().size(), want.size());
}

// A console that hands out scripted keys and counts presents and polls. `interval_ms` is the
// refresh interval it asks for (the terminal's kind of console), 0 the headless kind.
class ScriptConsole : public pc::Console {
public:
    std::deque<Key> keys;
    int presents = 0;
    int polls = 0;
    int interval_ms = 0;
    std::function<void(const Machine&)> on_present;  // looks at each picture presented
    void present(const Machine& m) override {
        ++presents;
        if (on_present) on_present(m);
    }
    int refresh_interval_ms() const override { return interval_ms; }
    std::optional<Key> read_key(int timeout_ms) override {
        if (timeout_ms == 0) ++polls;
        if (keys.empty()) {
            if (timeout_ms < 0) throw pc::KeysExhausted();
            return std::nullopt;
        }
        Key k = keys.front();
        keys.pop_front();
        return k;
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return streams; }
    void bell() override { ++bells; }
    bool streams = false;  // standard output and error are the console
    int bells = 0;
};

TEST(MachineKeyboard, ExtendedKeysArriveAsZeroThenScanCode) {
    Machine m = make_machine();
    ScriptConsole con;
    con.keys = {Key{'a', 0x1E}, Key{0, pc::scan::kF10}, Key{27, 1}};
    m.attach(&con);
    m.push_key(Key{0, pc::scan::kUp});  // queued keys come first
    const Byte want[] = {0, pc::scan::kUp, 'a', 0, pc::scan::kF10, 27};
    for (Byte w : want) EXPECT_EQ(m.dos_read_key(), w);
    EXPECT_GE(con.presents, 4);
    EXPECT_THROW(m.dos_read_key(), pc::KeysExhausted);
}

TEST(MachineKeyboard, KeyWaitingNeverBlocksAndKeepsTheKey) {
    Machine m = make_machine();
    ScriptConsole con;
    m.attach(&con);
    EXPECT_FALSE(m.dos_key_waiting());
    EXPECT_EQ(con.polls, 1);
    con.keys = {Key{0, pc::scan::kPgDn}};
    EXPECT_TRUE(m.dos_key_waiting());
    EXPECT_TRUE(m.dos_key_waiting());  // still there, not read twice from the console
    EXPECT_EQ(m.dos_read_key(), 0);
    EXPECT_TRUE(m.dos_key_waiting());  // the scan code is still to come
    EXPECT_EQ(m.dos_read_key(), pc::scan::kPgDn);
    EXPECT_FALSE(m.dos_key_waiting());
}

// A console with a refresh interval is asked once per interval however often the program tests
// for a key; queued keys are answered at once, and a key typed in between is seen once the
// interval has passed.
TEST(MachineKeyboard, KeyTestsAskAConsoleWithAnIntervalOncePerInterval) {
    Machine m = make_machine();
    ScriptConsole con;
    con.interval_ms = 30;
    m.attach(&con);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 100'000; ++i) ASSERT_FALSE(m.dos_key_waiting());
    const auto spent_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - begin)
                              .count();
    EXPECT_LE(con.polls, 2 + spent_ms / 30);
    EXPECT_EQ(con.presents, con.polls);
    m.push_key(Key{'q', 0});
    EXPECT_TRUE(m.dos_key_waiting());
    EXPECT_EQ(m.dos_read_key(), 'q');
    con.keys = {Key{27, 1}};
    const auto typed = std::chrono::steady_clock::now();
    while (!m.dos_key_waiting())
        ASSERT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(2));
    EXPECT_EQ(m.dos_read_key(), 27);
}

TEST(MachineKeyboard, ReadKeyGivesWholeKeysAndTheRestOfAPair) {
    Machine m = make_machine();
    m.push_keys(std::vector<Key>{{0, pc::scan::kDel}, {'z', 0}});
    EXPECT_EQ(m.dos_read_key(), 0);
    EXPECT_EQ(m.read_key(), (Key{0, pc::scan::kDel}));
    EXPECT_EQ(m.read_key(), (Key{'z', 0}));
    EXPECT_THROW(m.read_key(), pc::KeysExhausted);  // no console, nothing queued
    EXPECT_FALSE(m.dos_key_waiting());
}

// The BIOS teletype from a cursor position: the rows it leaves (trailing blanks cut) and
// where the cursor ends.
TEST(MachineVideo, TeletypeActsOnControlsAndShowsEveryOtherByte) {
    struct Case {
        const char* name;
        int row, col;
        std::string_view bytes;
        std::vector<std::pair<int, std::string>> rows;  // row and its text
        int end_row, end_col;
        int bells = 0;
    };
    const Case cases[] = {
        {"CR", 0, 0, "AB\rC", {{0, "CB"}}, 0, 1},
        {"LF keeps the column", 0, 0, "A\nB", {{0, "A"}, {1, " B"}}, 1, 2},
        {"BS", 0, 0, "AB\bC\b\b\bD", {{0, "DC"}}, 0, 1},
        {"wrap", 3, 78, "XYZ", {{3, std::string(78, ' ') + "XY"}, {4, "Z"}}, 4, 1},
        {"controls and 8-bit bytes",
         0,
         0,
         "\x1b]0;\x9b\x01\x7f",
         {{0, "\x1b]0;\x9b\x01\x7f"}},
         0,
         7},
        {"BEL rings, writes nothing", 0, 5, "\a", {{0, ""}}, 0, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m = make_machine();
        ScriptConsole con;
        m.attach(&con);
        m.bios_set_cursor_pos(0, static_cast<Byte>(c.row), static_cast<Byte>(c.col));
        for (char b : c.bytes) m.bios_teletype(static_cast<Byte>(b));
        const pc::Picture p = pc::capture(m);
        for (const auto& [r, text] : c.rows) {
            std::string got = p.row_text(r);
            got.erase(got.find_last_not_of(' ') + 1);
            EXPECT_EQ(got, text) << "row " << r;
        }
        EXPECT_EQ(m.cursor().row, c.end_row);
        EXPECT_EQ(m.cursor().col, c.end_col);
        EXPECT_EQ(con.bells, c.bells);
    }
}

// A line feed on the last row scrolls the whole screen up; the new row is blank in the
// attribute under the cursor.
TEST(MachineVideo, TeletypeScrollsAtTheLastRow) {
    Machine m = make_machine();
    Byte* vm = m.video_memory();
    vm[0] = 'T';
    vm[2 * 80] = 'S';
    vm[(24 * 80 + 3) * 2 + 1] = 0x1F;
    m.bios_set_cursor_pos(0, 24, 3);
    m.bios_teletype('\n');
    m.bios_teletype('x');
    const pc::Picture p = pc::capture(m);
    EXPECT_EQ(p.at(0, 0).ch, 'S');
    EXPECT_EQ(p.at(23, 3).attr, 0x1F);
    EXPECT_EQ(p.row_text(24), "   x" + std::string(76, ' '));
    for (int c = 0; c < 80; ++c) EXPECT_EQ(p.at(24, c).attr, 0x1F) << c;
    EXPECT_EQ(m.cursor().row, 24);
    EXPECT_EQ(m.cursor().col, 4);
}

// Standard output and error on the console are the DOS console device: text mode line ends,
// TAB to the next multiple of 8, the bell to the console, and nothing to the host's
// descriptors; the screen is presented as the output goes. Where they are not the console the
// bytes reach the host's descriptor as they are.
TEST(MachineConsoleDevice, StandardStreamsWriteOntoTheScreenOnTheConsole) {
    for (const bool streams : {true, false}) {
        SCOPED_TRACE(streams);
        Machine m = make_machine();
        ScriptConsole con;
        con.streams = streams;
        m.attach(&con);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        m.standard_output().write("a\tb\n\x1b[31m\a");
        m.standard_error().write("\tPress");
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const pc::Picture p = pc::capture(m);
        if (streams) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err, "");
            EXPECT_EQ(p.text_at(0, 0, 9), "a       b");
            EXPECT_EQ(p.text_at(1, 0, 13), "\x1b[31m   Press");
            EXPECT_EQ(con.bells, 1);
            EXPECT_GE(con.presents, 1);
        } else {
            EXPECT_EQ(out, "a\tb\n\x1b[31m\a");
            EXPECT_EQ(err, "\tPress");
            EXPECT_EQ(p.text_at(0, 0, 9), std::string(9, ' '));
            EXPECT_EQ(con.bells, 0);
        }
    }
}

volatile std::sig_atomic_t interrupts = 0;
extern "C" void count_interrupt(int) { ++interrupts; }

// Standard input on the console is DOS's buffered line input: echoed, Backspace takes back a
// character, extended keys are not taken, the line is handed out after Enter with LF at its
// end; Ctrl-C drops the line typed so far and raises SIGINT. Discarding drops the rest of a line
// and the keys typed ahead.
TEST(MachineConsoleDevice, StandardInputIsALineTypedAtTheConsole) {
    struct sigaction act {
    }, before{};
    act.sa_handler = count_interrupt;
    sigemptyset(&act.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &act, &before), 0);
    interrupts = 0;
    Machine m = make_machine();
    ScriptConsole con;
    con.keys = {Key{'x', 0x2D}, Key{3, 0x2E},          Key{'a', 0x1E}, Key{'b', 0x30},
                Key{8, 0x0E},   Key{0, pc::scan::kF1}, Key{'c', 0x2E}, Key{13, 0x1C},
                Key{'d', 0x20}, Key{'e', 0x12},        Key{13, 0x1C},  Key{'f', 0x21}};
    m.attach(&con);
    EXPECT_EQ(m.read_stdin_char(), 'a');
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(m.read_stdin_char(), 'c');
    EXPECT_EQ(m.read_stdin_char(), '\n');
    EXPECT_EQ(m.read_stdin_char(), 'd');
    m.discard_stdin();  // "e" and the line end, and "f" typed ahead
    EXPECT_TRUE(con.keys.empty());
    const pc::Picture p = pc::capture(m);
    EXPECT_EQ(p.text_at(0, 0, 5), "x^C  ");
    EXPECT_EQ(p.text_at(1, 0, 3), "ac ");
    EXPECT_EQ(p.text_at(2, 0, 3), "de ");
    EXPECT_THROW(m.read_stdin_char(), pc::KeysExhausted);
    ::sigaction(SIGINT, &before, nullptr);
}

TEST(MachineClock, SimulatedClockAdvancesOnSleepAndReading) {
    Machine m = make_machine();
    std::int64_t t0 = m.time_seconds();
    m.sleep_seconds(2.5);
    EXPECT_EQ(m.time_seconds() - t0, 2);
    // A busy wait on the clock ends.
    std::int64_t start = m.time_seconds();
    long reads = 0;
    while (m.time_seconds() - start < 1) ASSERT_LT(++reads, 10'000);
}

// CPU seconds the process has used.
double cpu_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A notice written before a busy wait on the real clock reaches the console during the wait,
// the wait lasts as long as it should, and it leaves most of the host CPU to others.
TEST(MachineClock, BusyWaitPresentsTheScreenAndGivesTheCpuBack) {
    Machine m(Config{}, pc::make_real_clock());
    ScriptConsole con;
    con.interval_ms = 10;
    int with_notice = 0;
    con.on_present = [&](const Machine& machine) { with_notice += machine.cell(0, 0).ch == 'N'; };
    m.attach(&con);
    m.video_memory()[0] = 'N';  // "Search string not found!"
    const double cpu_before = cpu_seconds();
    const double start = m.now_seconds();
    while (m.now_seconds() - start < 1.0) {
    }
    const double waited = m.now_seconds() - start;
    const double cpu = cpu_seconds() - cpu_before;
    EXPECT_GE(with_notice, 10);  // about one present every 10 to 14 ms
    EXPECT_GE(waited, 1.0);
    EXPECT_LT(waited, 1.25);
    EXPECT_LT(cpu, 0.5 * waited) << "the wait kept the CPU busy";
}

// Presents during long work follow the interval, and never bring back a screen that the
// program has left for plain output; a console without an interval sees every occasion.
TEST(MachineClock, PresentsOfLongWorkFollowTheIntervalAndKeepALeftScreenLeft) {
    Machine m = make_machine();
    ScriptConsole con;
    m.attach(&con);
    for (int i = 0; i < 50; ++i) m.now_seconds();
    EXPECT_EQ(con.presents, 50);
    m.leave_screen();
    for (int i = 0; i < 50; ++i) m.present_if_due();
    EXPECT_EQ(con.presents, 50);
    m.present();  // the program's own present shows the screen again
    m.present_if_due();
    EXPECT_EQ(con.presents, 52);

    con.interval_ms = 20;
    m.attach(&con);
    con.presents = 0;
    const auto start = std::chrono::steady_clock::now();
    while (con.presents < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        m.present_if_due();
    EXPECT_EQ(con.presents, 3);
    // Three presents lie two intervals apart, less the steps of the coarse clock.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(MachineBinding, BindsForAScopeAndRestores) {
    Machine a = make_machine(), b = make_machine();
    pc::bind_machine(nullptr);
    EXPECT_FALSE(pc::machine_bound());
    {
        pc::MachineBinding outer(a);
        {
            pc::MachineBinding inner(b);
            EXPECT_EQ(&pc::machine(), &b);
        }
        EXPECT_EQ(&pc::machine(), &a);
    }
    EXPECT_FALSE(pc::machine_bound());
}

TEST(Labels, EightThreeFormOfVolumeLabels) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"DISK1", "DISK1"},
        {"ABCDEFGH", "ABCDEFGH"},
        {"ABCDEFGHI", "ABCDEFGH.I"},
        {"A_LONG_NAME", "A_LONG_N.AME"},
        {"OD 0001 X", "OD 0001 .X"},
        {"DISK1      ", "DISK1"},  // kept blank-padded to 11: the padding is no part
        {"ABCDEFGHI  ", "ABCDEFGH.I"},
    };
    for (auto [label, want] : cases) EXPECT_EQ(pc::label_as_83(label), want) << label;
}

// Text for the host terminal outside the screen: control sequences, C1 bytes and 8-bit
// bytes come out as \xHH, printable ASCII as it is.
TEST(HostText, EveryByteOutsidePrintableAsciiIsEscaped) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"D:\\QV\\FRM\\A.FOV line 3", "D:\\QV\\FRM\\A.FOV line 3"},
        {"\x1b]0;PWNED\a\x1b[31m", "\\x1B]0;PWNED\\x07\\x1B[31m"},
        {"a\x9b"
         "2Jb",
         "a\\x9B2Jb"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"\x7f\xff", "\\x7F\\xFF"},
        {std::string_view("\0x", 2), "\\x00x"},
    };
    for (auto [text, want] : cases) EXPECT_EQ(pc::host_printable(text), want) << want;
}

}  // namespace
