// The emulated PC: one Machine object owns conventional and video memory, the BIOS video state,
// the CGA ports, the keyboard queue, the clock, the drive table and the printer devices.
//
// Everything the system's own code knows of "the hardware" and of MS-DOS comes through this
// header. The terminal (platform/term) attaches to a Machine as its Console: it is told to present
// video memory whenever the program waits for a key, tests for one or sleeps, and also while the
// program works without asking for keys (it reads the clock, it reads or writes files), at most
// once per the console's refresh interval; it supplies the keys.
//
// Divisions of this header:
//   1. Addresses and memory
//   2. Installation configuration (drives, devices, display modes, adapter)
//   3. The console attachment (presenter and key source) and the clock
//   4. The Machine: video memory, BIOS video services, ports, keyboard, clock
//   5. DOS: paths, devices, files in binary and text mode, find-first, free space, removable
//      drives, critical errors, the names a user may give a file
//   6. The bound machine that the application code reaches
//   7. Pictures: the displayed screen read back as text and attributes
//   8. Faults for tests: one seam where a test makes a drive or a file fail (a read that fails
//      at an offset, a file that vanishes before it is opened, a disk that fills, a drive that
//      stops being ready); Machine::faults() sets them, and with none set they cost nothing
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

using Byte = std::uint8_t;

// ---------------------------------------------------------------------------------------------
// 1. Addresses and memory
// ---------------------------------------------------------------------------------------------

// Linear address of a real-mode segment:offset pair.
constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

// clang-format off
constexpr std::uint16_t kColourSegment     = 0xB800;  // colour text video memory
constexpr std::uint16_t kMonoSegment       = 0xB000;  // monochrome text video memory
constexpr std::uint16_t kShadowSegment     = 0x9000;  // where a multitasker keeps its shadow buffer
constexpr std::uint32_t kBiosModeControl   = linear(0x0040, 0x0065);  // last value sent to 3D8h
constexpr std::uint32_t kMemoryBytes       = 0x110000;                // 1 MiB and the HMA
constexpr std::uint16_t kPortCgaModeCtrl   = 0x3D8;
constexpr std::uint16_t kPortCgaStatus     = 0x3DA;
constexpr Byte          kStatusRetraceBit  = 0x08;  // bit 3 of 3DAh: vertical retrace
// clang-format on

// ---------------------------------------------------------------------------------------------
// 2. Installation configuration
// ---------------------------------------------------------------------------------------------

// A text display mode: its BIOS number and geometry.
struct DisplayMode {
    Byte mode;          // BIOS video mode number
    std::int16_t cols;  // characters per row
    std::int16_t rows;  // rows
    bool mono;          // true: monochrome memory at B000:0000
};

// The standard text modes 0 to 3 and 7.
inline constexpr std::array<DisplayMode, 5> kStandardModes{{
    {0x00, 40, 25, false},
    {0x01, 40, 25, false},
    {0x02, 80, 25, false},
    {0x03, 80, 25, false},
    {0x07, 80, 25, true},
}};

// One drive letter of the drive table.
struct DriveConfig {
    char letter = 'C';                        // A to Z, upper case
    std::filesystem::path host_dir;           // the host directory that is the drive's root
    std::string label;                        // volume label, up to 11 characters; empty: none
    bool not_ready = false;                   // every request meets "drive not ready"
    std::optional<std::uint64_t> free_bytes;  // free space to report and to allow for writes
    // A drive for removable disks: host_dir is its slot, and a directory in the slot is the disk
    // in the drive (its root). The drive is ready exactly while the slot holds one; the label
    // comes from the disk (kMediumLabelFile or its file system's label), not from `label`.
    bool removable = false;
    // A drive of each running program's own: the root is a directory made for the program inside
    // host_dir when the machine starts (named after the user, the host and the process) and
    // removed when it ends, so that programs on one host never share a file of it (the viewer's
    // cache copy). Machine::config() gives that directory as host_dir.
    bool per_session = false;
};

// The file at the root of a removable disk that holds its volume label, when the host does not
// know the label of the disk's file system. DOS listings never show it.
inline constexpr std::string_view kMediumLabelFile = ".label";

// A printer device name and where its output goes.
struct DeviceConfig {
    enum class Kind { File, Command };
    std::string name;  // upper case: PRN, LPT1, LPT2, COM1, or any name DBPRINT may give
    Kind kind = Kind::File;
    std::string target;  // host file (appended to) or shell command fed on its standard input
};

// The whole installation as the emulated PC sees it. Read from a file by load_config (format in
// platform/pc/CONFIG.md), or built directly by tests.
struct Config {
    std::vector<DriveConfig> drives;       // the drive table
    char current_drive = 'C';              // current drive letter
    std::string current_dir = "\\";        // current directory of that drive, DOS form
    std::vector<DisplayMode> extra_modes;  // further text modes the installation names
    std::vector<DeviceConfig> devices;     // printers; PRN and LPT1 name one device
    bool ega_bios = true;                  // false: a CGA without an EGA BIOS
    bool multitasker = false;              // true: service FEh answers with a shadow buffer
    Byte start_mode = 0x03;                // video mode at power-on
};

// Reads a configuration file. Throws ConfigError with a message naming the file and line; a
// directory, and a file that gives no drive (an empty one), are refused too.
Config load_config(const std::filesystem::path& file);
// The machine of a program that runs for real: the file that QV_MACHINE names, or, when it is
// unset or empty, one drive C that is the current host directory. Throws ConfigError with a
// message that names QV_MACHINE.
Config config_from_environment();

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One word of a line of a settings file: the machine configuration and the run-time's form files
// are written alike. Blanks (space, tab, CR) separate words; a double-quoted part keeps its
// blanks, a backslash inside it takes the next character as it is, and it may stand beside
// unquoted characters in one word (`label="OD 0001"` is the word `label=OD 0001`). A '#' where a
// word would begin, outside quotes, starts a comment to the line's end; inside a word it is one
// of its characters (a host path may hold one), so that a comment needs a blank before it.
struct Word {
    std::string text;     // the word without its quotes
    bool quoted = false;  // it holds a quoted part (a form's text is one)
};
// The words of a line; nullopt when a quote is not closed.
std::optional<std::vector<Word>> split_words(std::string_view line);

// ---------------------------------------------------------------------------------------------
// 3. The console attachment and the clock
// ---------------------------------------------------------------------------------------------

class Machine;

// One key as the PC keyboard gives it: a character, or 0 and a scan code for an extended key.
struct Key {
    Byte ch = 0;    // the character; 0 for an extended key
    Byte scan = 0;  // the scan code (for extended keys; 0 when unknown for plain keys)
    bool operator==(const Key&) const = default;
};

// Scan codes of the extended keys the system reads.
namespace scan {
inline constexpr Byte kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F;
inline constexpr Byte kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr Byte kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kGreyMinus = 0x4A;
inline constexpr Byte kLeft = 0x4B, kPad5 = 0x4C, kRight = 0x4D, kGreyPlus = 0x4E;
inline constexpr Byte kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr Byte kShiftTab = 0x0F, kCtrlPgUp = 0x84, kCtrlPgDn = 0x76;
inline constexpr Byte kAltP = 0x19, kAltX = 0x2D;
}  // namespace scan

// What a Machine is attached to: the host terminal, or a headless screen in tests.
class Console {
public:
    virtual ~Console() = default;
    // Show the current picture (video memory of the active mode, the cursor). Called whenever the
    // program waits for a key, tests for one or sleeps, and during long work (see
    // refresh_interval_ms).
    virtual void present(const Machine& machine) = 0;
    // The next key, waiting at most timeout_ms (negative: without limit); nullopt when none came.
    virtual std::optional<Key> read_key(int timeout_ms) = 0;
    // Leave full-screen mode so that plain lines can be written to standard output, and enter it
    // again (the next present redraws everything).
    virtual void leave_screen() = 0;
    virtual void enter_screen() = 0;
    // Whether standard input and standard output are the console (a terminal, not redirected).
    virtual bool stdin_is_console() const = 0;
    virtual bool stdout_is_console() const = 0;
    // Whether standard error is the console too; by default as standard output.
    virtual bool stderr_is_console() const { return stdout_is_console(); }
    // Sounds the bell: BEL written to the console device.
    virtual void bell() {}
    // How long, in milliseconds, the machine may leave the console alone while the program
    // works: a key test within this time of the last one that asked the console is answered
    // from the machine's own queue, and the screen is presented during long work at most this
    // often. 0: the console is asked at every key test and presented at every occasion (the
    // headless screen of the tests, whose pictures and key scripts stay exact). The machine
    // reads it when the console is attached.
    virtual int refresh_interval_ms() const { return 0; }
};

// The machine's clock. The real one follows the host; the simulated one (tests) advances only
// when slept on, and by a small step at every reading, so that busy waits end. A program that
// does nothing but read the clock (a busy wait) is given short sleeps between the readings by
// the Machine, so that the wait gives the host CPU back and still ends when it would.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now_seconds() = 0;          // seconds since 1970, with fraction
    virtual void sleep_seconds(double s) = 0;  // block (real) or advance (simulated)
};
std::unique_ptr<Clock> make_real_clock();
std::unique_ptr<Clock> make_simulated_clock(double start_seconds = 1'800'000'000.0);

// Thrown by a headless console when a test's key script has run out: the program under test
// waited for a key nobody will press.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script has run out") {}
};

// ---------------------------------------------------------------------------------------------
// 4. The Machine
// ---------------------------------------------------------------------------------------------

// Results of the BIOS video services that return several values.
struct CursorInfo {
    Byte row;    // DH, from 0
    Byte col;    // DL, from 0
    Byte start;  // CH, first scan line
    Byte end;    // CL, last scan line
};
struct ModeInfo {
    Byte mode;  // AL
    Byte cols;  // AH
    Byte page;  // BH
};
// One character cell of text video memory: the character, then its attribute (service 08h
// returns them in AL and AH). The one cell type of the system: video memory, the run-time's
// window images and every picture read back from the screen are made of these.
struct Cell {
    Byte ch = ' ';     // CP437 character
    Byte attr = 0x07;  // PC text attribute
    bool operator==(const Cell&) const = default;
};

// DOS error codes (the values DOS returns in AX with the carry set).
namespace doserr {
// clang-format off
inline constexpr int kNone          = 0;
inline constexpr int kInvalidFunc   = 1;
inline constexpr int kFileNotFound  = 2;
inline constexpr int kPathNotFound  = 3;
inline constexpr int kAccessDenied  = 5;
inline constexpr int kOutOfMemory   = 8;
inline constexpr int kInvalidDrive  = 15;
inline constexpr int kNoMoreFiles   = 18;
inline constexpr int kWriteProtect  = 19;
inline constexpr int kNotReady      = 21;
inline constexpr int kGeneralFail   = 31;
inline constexpr int kWriteFault    = 29;
inline constexpr int kReadFault     = 30;
inline constexpr int kDiskFull      = 39;  // also what a short write reports
inline constexpr int kFailOnInt24   = 83;
inline constexpr int kFileTooLarge  = 223;  // the file reached the largest size it may have
// clang-format on
}  // namespace doserr

// Why a request failed, for a message: "The disk is full." for kDiskFull, "The file has reached
// the largest size a file may have." for kFileTooLarge, and so on; empty for a code that says
// nothing a user can act on.
std::string_view dos_error_text(int code);

// What a critical-error handler is told (interrupt 24h) and what it answers.
struct CriticalError {
    std::uint16_t device_word;  // bit 7 clear for a disk; bit 0 set for a write
    Byte drive;                 // 0 = A
    std::uint16_t error_code;   // 0 write-protected, 2 not ready, 0Ch general failure
};
enum class CriticalAction { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
using CriticalErrorHandler = std::function<CriticalAction(const CriticalError&)>;

// An entry found by find-first / find-next.
struct FindData {
    Byte attrib = 0;         // attribute of the entry (08h for a volume label, 10h directory)
    std::uint32_t size = 0;  // file size in bytes
    std::string name;        // 8.3 name as DOS shows it ("README.TXT", "A_LONG_N.AME")
    // State for find-next: the remaining matches.
    std::vector<std::pair<std::string, std::uint32_t>> rest;
    std::vector<Byte> rest_attrib;  // the attribute of each entry of `rest`
};

// Attributes for find-first.
// clang-format off
inline constexpr Byte kAttrNormal = 0x00;
inline constexpr Byte kAttrVolume = 0x08;
inline constexpr Byte kAttrDir    = 0x10;
// clang-format on

// Free space as DOS reports it (capped at about 2 GB so that the product fits in 32 bits).
struct DiskFree {
    std::uint16_t total_clusters;
    std::uint16_t avail_clusters;
    std::uint16_t sectors_per_cluster;
    std::uint16_t bytes_per_sector;
};

// Write creates or empties the file. Replace writes a new file that takes the name's place
// when it is closed: until then an earlier file of the name stays as it was, and a file that is
// discarded, destroyed without close(), or closed after a failed write leaves no trace.
enum class OpenMode { Read, Write, Append, ReadWrite, Replace };
enum class Translation { Binary, Text };  // Text: CR LF <-> LF, Ctrl-Z ends input

class File;
class Faults;

class Machine {
public:
    explicit Machine(Config config = {}, std::unique_ptr<Clock> clock = make_real_clock());
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Config& config() const { return config_; }

    // --- memory ---
    Byte* memory(std::uint32_t linear_address);  // bounds: kMemoryBytes
    const Byte* memory(std::uint32_t linear_address) const;
    Byte* colour_memory() { return memory(linear(kColourSegment, 0)); }
    Byte* mono_memory() { return memory(linear(kMonoSegment, 0)); }
    // The video memory the display shows in the current mode (B000 in mode 7, else B800).
    Byte* video_memory();
    const Byte* video_memory() const;
    // The multitasker's shadow buffer (present only when config().multitasker).
    Byte* shadow_buffer();

    // --- display state, as the presenter needs it ---
    const DisplayMode& display_mode() const { return mode_; }
    bool cursor_visible() const;  // start line <= end line and bit 5 clear
    CursorInfo cursor() const;    // page 0 position and shape
    // The cell at a 0-based row and column of the displayed picture (the shadow buffer when a
    // multitasker is active, else video memory).
    Cell cell(int row, int col) const;
    // The memory that picture is taken from, rows x cols cells of the mode: the shadow buffer
    // once service FEh has handed it out under a multitasker, else video memory.
    const Byte* displayed_memory() const;

    // --- BIOS video services (interrupt 10h) ---
    void bios_set_mode(Byte mode);                            // 00h; clears the screen
    void bios_set_cursor_shape(Byte start, Byte end);         // 01h
    void bios_set_cursor_pos(Byte page, Byte row, Byte col);  // 02h
    CursorInfo bios_get_cursor(Byte page) const;              // 03h
    Cell bios_read_cell(Byte page) const;                     // 08h
    // 0Eh, teletype output on page 0 at the cursor: CR to the row's start, LF a row down, BS a
    // column back (not past the first), BEL the console's bell; any other byte is written as
    // its character (the cell keeps its attribute) and the cursor moves on, to the next row
    // after the last column. Past the last row the screen scrolls up a row, the new row blank
    // in the attribute under the cursor.
    void bios_teletype(Byte ch);
    ModeInfo bios_get_mode() const;                                  // 0Fh
    void bios_ega_info(std::uint16_t& bx, std::uint16_t& cx) const;  // 12h, BL = 10h
    void bios_video_buffer(Byte*& es_di) const;  // FEh: shadow buffer or unchanged

    // --- ports ---
    Byte port_in(std::uint16_t port);
    void port_out(std::uint16_t port, Byte value);
    // Every value written to the CGA mode-control port 3D8h, in order.
    const std::vector<Byte>& mode_control_writes() const { return mode_control_writes_; }
    // How many times the CGA status port 3DAh has been read.
    std::uint64_t status_port_reads() const { return status_reads_; }

    // --- keyboard ---
    void attach(Console* console);  // nullptr: detached
    Console* console() const { return console_; }
    // Queue keys ahead of the console (tests, and keys pushed back by the run-time).
    void push_key(Key key);
    void push_keys(std::span<const Key> keys);
    // DOS console input without echo: a plain key's character, or 0 and then (at the next call)
    // the scan code of an extended key. Presents the screen first and waits for a key.
    Byte dos_read_key();
    // DOS key-waiting test; never blocks. It presents the screen and polls the console once,
    // unless the console was asked within its refresh interval: then it answers from the queue
    // alone, at the cost of a reading of the host's coarse clock.
    bool dos_key_waiting();
    // A whole key at once (for the run-time, which sees keys as codes, not byte pairs).
    Key read_key();
    // Presents the picture to the console, if one is attached.
    void present();

    // --- clock (each reading presents the screen when it is due) ---
    std::int64_t time_seconds();         // DOS clock: whole seconds since 1970
    double now_seconds();                // with fraction
    void sleep_seconds(double seconds);  // presents first
    // Presents the picture when the console's refresh interval has passed since the last time;
    // the machine calls it during long work (clock readings, file reads and writes).
    void present_if_due();

    // --- console pass-through ---
    void leave_screen();
    void enter_screen();
    bool stdin_is_console() const;
    bool stdout_is_console() const;

    // --- DOS (section 5) ---
    char current_drive() const { return current_drive_; }
    std::string current_dir() const { return current_dir_; }  // "\\" or "\\QV\\FRM"
    // Resolves a DOS path ("\QV\FRM\X.SET", "D:\QV\FRM\X.FOV", "E:DIR\F.ODT", "OUT.PRN") to the
    // host path of an existing entry, matching each name without regard to case; for a name
    // that does not exist yet, the existing directory and the last name as given, in upper case.
    // Returns the DOS error (kInvalidDrive, kPathNotFound, kNotReady after the critical-error
    // handler) in `error` and nullopt when the path cannot be reached. Each name is taken as DOS
    // takes it, cut to 8.3 ("LONGNAME123.TEXT" is "LONGNAME.TEX"; a second dot makes no name),
    // and stands on the host as the UTF-8 of its code page 437 characters. The path returned
    // always lies inside the drive's root: a name of dots and blanks other than "." and ".." is
    // refused, and so (kAccessDenied) is a path that a symbolic link would lead out of the
    // drive's host directory; a link that stays inside it is followed.
    std::optional<std::filesystem::path> resolve(std::string_view dos_path, int& error);
    // Opens a file or a device. Every DOS device name (CON, PRN, AUX, NUL, CLOCK$, COM1 to COM4,
    // LPT1 to LPT3) and every device of the configuration names the device in any directory and
    // with any extension ("\OUT\LPT2.TXT"); NUL is always there, and a DOS device that the
    // configuration does not map fails with kNotReady (the critical-error handler hears of a
    // character device that is not ready). A file is opened beneath its drive's root as
    // resolve() finds it, so that no link inside the drive leads the open out of it.
    // nullptr and `error` on failure.
    std::unique_ptr<File> open(std::string_view dos_path, OpenMode mode, Translation translation,
                               int& error);
    // Whether opening the name would reach a device rather than a file: a DOS device name or a
    // device of the configuration, in any directory, with any extension.
    bool is_device(std::string_view dos_path) const;
    // Find-first with an attribute (kAttrVolume: the label only). Returns 0 or a DOS error
    // (kNoMoreFiles when nothing matched).
    int find_first(std::string_view pattern, Byte attrib, FindData& found);
    int find_next(FindData& found);
    // Free space of a drive, 1 = A. Returns 0 or a DOS error (kInvalidDrive, kNotReady).
    int disk_free(int drive_number, DiskFree& out);
    // Installs the interrupt 24h handler (replaces any earlier one; nullptr: none). Without a
    // handler a critical error fails the request silently.
    void set_critical_error_handler(CriticalErrorHandler handler) {
        crit_handler_ = std::move(handler);
    }
    // A drive's state may change while the program runs (a disk inserted): tests and the demo.
    // A removable drive is ready only while it also holds a disk.
    void set_drive_ready(char letter, bool ready);
    // The faults that tests set on this machine's drives and files (section 8).
    Faults& faults();
    // The DOS "standard output" and "standard error". Where the stream is the console (the
    // console says so) they are the DOS console device: the bytes go through the BIOS teletype
    // into video memory, in text mode (LF as CR LF) and with TAB to the next multiple of 8
    // columns, and the console shows them as it shows the rest of the screen; nothing is
    // written to the host terminal. Otherwise they are the host's fd 1 and 2, with the host's
    // own line ends (LF).
    File& standard_output();
    File& standard_error();
    // Reads one character from standard input; -1 at end of input. Where standard input is the
    // console it is DOS's buffered line input from the console's keys: a whole line is typed,
    // echoed onto the screen (Backspace takes back a character, extended keys are not taken),
    // and handed out a character at a time once Enter ends it, its line end as LF (the C
    // run-time's text mode); Ctrl-C echoes "^C", drops the line and raises SIGINT, as DOS's
    // interrupt 23h does. Else it reads the host's fd 0.
    int read_stdin_char();
    // Drops what standard input holds unread: the rest of a line typed at the console, keys
    // typed ahead, and what the host's terminal holds.
    void discard_stdin();

private:
    friend class File;
    struct Impl;
    Config config_;
    std::unique_ptr<Clock> clock_;
    // Zeroed pages from calloc: the host maps them in as they are first touched, so a run
    // pays only for the memory the program uses.
    struct FreeMemory {
        void operator()(Byte* p) const;
    };
    std::unique_ptr<Byte[], FreeMemory> memory_;
    DisplayMode mode_{};
    Byte cursor_row_ = 0, cursor_col_ = 0, cursor_start_ = 6, cursor_end_ = 7;
    std::vector<Byte> mode_control_writes_;
    std::uint64_t status_reads_ = 0;
    Console* console_ = nullptr;
    std::vector<Key> queue_;            // keys pushed ahead of the console
    std::optional<Byte> pending_scan_;  // second byte of an extended key
    int console_interval_ms_ = 0;       // the console's refresh interval
    std::int64_t console_due_ms_ = 0;   // coarse host time when the console is due again
    char current_drive_ = 'C';
    std::string current_dir_ = "\\";
    CriticalErrorHandler crit_handler_;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// 5. DOS files
// ---------------------------------------------------------------------------------------------

// An open DOS file or device. Closed by its destructor (RAII) or by close().
class File {
public:
    virtual ~File() = default;
    // Reads up to buffer.size() bytes; returns the count (0 at the end). Text mode drops the CR
    // of CR LF and ends at Ctrl-Z.
    virtual std::size_t read(std::span<Byte> buffer) = 0;
    // Writes the bytes; text mode writes LF as CR LF. Returns the count of the caller's bytes
    // stored; fewer than given means an error (error() says which: kDiskFull ...).
    virtual std::size_t write(std::span<const Byte> bytes) = 0;
    std::size_t write(std::string_view text) {
        return write(std::span(reinterpret_cast<const Byte*>(text.data()), text.size()));
    }
    // C-library style reads: one byte (-1 at the end), and a line of at most max_chars
    // characters including its line end (fgets); nullopt at the end of the file.
    virtual int get_byte() = 0;
    virtual std::optional<std::string> get_line(std::size_t max_chars) = 0;
    virtual bool at_end() const = 0;             // the last read reached the end
    virtual std::int64_t tell() = 0;             // byte offset (binary position)
    virtual bool seek(std::int64_t offset) = 0;  // from the start
    virtual std::int64_t length() = 0;
    virtual bool flush() = 0;  // false: the data could not be written out
    // 0 or a DOS error; idempotent. A file opened with Replace takes its name's place here,
    // when no write has failed.
    virtual int close() = 0;
    // Closes a file opened with Replace without putting it in place: the earlier file stays.
    // Any other file is closed.
    virtual void discard() { close(); }
    virtual int error() const = 0;  // last DOS error on this file
    // Copies `source` from its position to its end into this file at its position, as reads
    // and writes of the two would, but inside the host: the bytes do not pass through the
    // program. Returns the bytes stored (fewer than the source held: error() or source.error()
    // says why), or nullopt when the two cannot be copied so (a device, text mode, a drive with
    // a limit or a fault set): the caller then copies them by reads and writes.
    virtual std::optional<std::int64_t> copy_from(File& source) {
        (void)source;
        return std::nullopt;
    }
};

// What keeps a name that a user types for a file from naming a file of the current directory.
// The name is typed without its extension (the program adds one, or none), so a dot is one of
// the characters refused; trailing blanks are not part of the name.
enum class FileNameFault {
    None,              // a file name of the current directory
    Empty,             // nothing but blanks
    DriveOrDirectory,  // a drive, a path separator or ".."
    Character,         // a control character or one DOS does not allow in a name
    Device,            // a name the machine takes as a device (DOS's own, or the installation's)
};
// The one check of a typed file name, for every program that asks for one.
FileNameFault file_name_fault(const Machine& machine, std::string_view name);

// ---------------------------------------------------------------------------------------------
// 6. The bound machine
// ---------------------------------------------------------------------------------------------

// The system's code (window library, viewer, run-time) reaches the machine it runs on through
// this binding: the program binds its one machine at start, each test binds a fresh one.
Machine& machine();  // the bound machine; aborts with a message when none is bound
bool machine_bound();
void bind_machine(Machine* machine);

// Binds a machine for a scope and restores the earlier binding afterwards.
class MachineBinding {
public:
    explicit MachineBinding(Machine& m) : previous_(machine_bound() ? &machine() : nullptr) {
        bind_machine(&m);
    }
    ~MachineBinding() { bind_machine(previous_); }
    MachineBinding(const MachineBinding&) = delete;
    MachineBinding& operator=(const MachineBinding&) = delete;

private:
    Machine* previous_;
};

// A text for the host's terminal outside the screen (a message naming a file or quoting a line
// of one): printable ASCII stays, every other byte is written as \xHH, so that no control
// sequence and no stray 8-bit byte reaches the terminal.
std::string host_printable(std::string_view text);

// The PC's characters, code page 437, as Unicode: what each shows as (1 is a smiling face, 14 the
// note symbol, 196 a horizontal line; NUL shows as a blank). DOS names are in these characters,
// the host's file names in UTF-8: a name is made and found on the host as the UTF-8 of its
// characters.
char32_t cp437_glyph(Byte ch);
// The character whose glyph is the code point, if any (plain ASCII maps to itself).
std::optional<Byte> cp437_from_unicode(char32_t cp);
// The UTF-8 text of CP437 bytes.
std::string cp437_to_utf8(std::string_view cp437);
// The CP437 bytes of a UTF-8 text; nullopt when it is not UTF-8 or holds a character that code
// page 437 does not have.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);
// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The 8.3 form DOS shows for a volume label: a dot after the eighth character when longer.
std::string label_as_83(std::string_view label);

// ---------------------------------------------------------------------------------------------
// 7. Pictures
// ---------------------------------------------------------------------------------------------

// How the cursor shows.
enum class CursorShape { Hidden, Underline, Block };
// The cursor shape of a pair of scan lines: hidden as the BIOS hides it (start below end, or
// bit 5 set), a block when it covers three or more lines, else an underline.
CursorShape cursor_shape(Byte start, Byte end);

// The screen as it is shown: the cells of the active mode (or of the shadow buffer under a
// multitasker) and the hardware cursor. The terminal presents pictures; tests compare them.
struct Picture {
    int rows = 0;                              // rows of the mode
    int cols = 0;                              // columns of the mode
    std::vector<Cell> cells;                   // rows x cols, row after row
    CursorShape cursor = CursorShape::Hidden;  // shape, from the scan lines
    int cursor_row = 0;                        // 0-based
    int cursor_col = 0;

    const Cell& at(int row, int col) const {
        return cells[static_cast<std::size_t>(row) * cols + col];
    }
    bool operator==(const Picture&) const = default;

    // A 0-based row's characters as CP437 bytes, trailing blanks kept ("" outside the screen).
    std::string row_text(int row) const;
    // `width` characters of a row from a 0-based column (cut at the row's end).
    std::string text_at(int row, int col, int width) const;
    // Every row, joined with '\n'.
    std::string text() const;
    // A row's attributes, two hex digits a cell ("0707701F...").
    std::string attr_row(int row) const;
    // A row's attributes as one letter a cell, from a legend of attribute and letter; an
    // attribute the legend does not name shows as '?'.
    using Legend = std::initializer_list<std::pair<Byte, char>>;
    std::string attr_map(int row, Legend legend) const;
    // The whole screen for comparison with an expected picture: each row's text, a '|', and
    // the same row's attribute map, rows joined with '\n'.
    std::string render(Legend legend) const;
};

// Takes the picture from the machine's display state.
Picture capture(const Machine& machine);

// ---------------------------------------------------------------------------------------------
// 8. Faults for tests
// ---------------------------------------------------------------------------------------------

// Faults that a test sets on one drive or one file of its machine, as a failing disk or another
// workstation would cause them. Each stays until clear(). A file is named by its DOS path, taken
// against the current drive and directory when the fault is set and compared as DOS compares
// names; a drive by its letter. The setters return the Faults, so that they chain:
//     m.faults().read_fails_at("E:\\DOCS\\TEST.ODT", 4000).not_ready_after('G', 3);
class Faults {
public:
    // Reading the file stops at the byte offset: the bytes before it are read, then the read
    // fails with kReadFault (a critical error "read fault" on the drive, code 0Bh). A directory
    // ("E:\DOCS", "E:\" for the root) is read in entries of 32 bytes: its listing fails so
    // at the entry that reaches the offset.
    Faults& read_fails_at(std::string_view dos_path, std::int64_t offset_bytes);
    // Find-first still lists the file, but opening it to read finds nothing (kFileNotFound): it
    // vanished between the two.
    Faults& vanishes_before_open(std::string_view dos_path);
    // Once this many more bytes have been written to the drive, writes are short and report
    // kDiskFull, whatever free space the drive reports.
    Faults& disk_fills_after(char letter, std::uint64_t bytes);
    // The drive answers this many more requests (an open, a find-first, a free-space request, a
    // read or write of one of its files), then it is not ready as if its disk had been taken out.
    Faults& not_ready_after(char letter, std::uint64_t requests);
    // Removes every fault.
    void clear();
    // Whether any fault is set: the one test the DOS paths make when none is.
    bool any() const { return !files_.empty() || !drives_.empty(); }

private:
    friend class Machine;
    explicit Faults(Machine& machine) : machine_(machine) {}

    // A fault on one file.
    struct FileFault {
        std::string key;  // drive letter and names as DOS compares them: "E:\DOCS\X.ODT"
        std::int64_t read_fails_at = -1;  // byte offset where reading fails; -1: reads succeed
        bool vanishes = false;            // opening it to read finds nothing
    };
    // A fault on one drive.
    struct DriveFault {
        char letter = 'C';                           // upper case
        std::optional<std::uint64_t> bytes_left;     // bytes that may still be written to it
        std::optional<std::uint64_t> requests_left;  // requests it still answers
    };
    FileFault& file(std::string_view dos_path);
    DriveFault& drive(char letter);

    Machine& machine_;                // whose current drive and directory paths are taken against
    std::vector<FileFault> files_;    // faults on files
    std::vector<DriveFault> drives_;  // faults on drives
};

}  // namespace pc
