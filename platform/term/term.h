// The host terminal: how the emulated PC's screen reaches a Linux terminal through ncursesw,
// how the terminal's keys become PC keys, and a headless console that tests read back.
//
// Divisions of this header:
//   1. Code page 437
//   2. Pictures: the screen as the presenter sees it (the PC's own picture)
//   3. Keys: escape sequences to PC keys, and key scripts for tests
//   4. Fitting the screen to a smaller terminal
//   5. The terminal console
//   6. The headless console
#pragma once

#include "platform/pc/pc.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace term {

using pc::Byte;

// ---------------------------------------------------------------------------------------------
// 1. Code page 437
// ---------------------------------------------------------------------------------------------

// The PC's characters as Unicode glyphs and UTF-8 (declared with the PC, which names host files
// in them too).
using pc::append_utf8;
using pc::cp437_from_unicode;
using pc::cp437_glyph;
using pc::cp437_to_utf8;

// Where the locale is not UTF-8 the terminal cannot be sent the glyphs themselves. The box,
// block and arrow glyphs then come from the terminal's own line-drawing set (terminfo's acsc):
// this is the acsc character of the one that stands for a CP437 character ('l' for the upper
// left corner ┌ and its double-lined kin ╔ ╒ ╓, 'q' for ─ and ═, '-' for ↑ and ▲, '`' for ♦
// and the note marks ♪ ♫), or 0 where the set has none.
char line_drawing_code(Byte ch);
// The ASCII stand-in for a character that can be shown neither as its glyph nor from the
// line-drawing set: itself from 32 to 126, '-' '|' '+' for the box lines, '#' for the blocks,
// '^' 'v' '>' '<' for the arrows, a blank for 0, '?' for the rest.
char ascii_stand_in(Byte ch);
// Said on standard error once, as the program ends, after a terminal console has shown the
// screen in a locale that is not UTF-8.
inline constexpr const char* kNotUtf8Notice =
    "The locale is not UTF-8, so the screen showed stand-ins for some of the PC's characters; "
    "in a UTF-8 locale (such as LANG=C.UTF-8) it shows them all.";

// ---------------------------------------------------------------------------------------------
// 2. Pictures
// ---------------------------------------------------------------------------------------------

// The presenter shows pc::Picture, taken with pc::capture; these names are the same here.
using pc::capture;
using pc::Cell;
using pc::CursorShape;
using pc::Picture;

// ---------------------------------------------------------------------------------------------
// 3. Keys
// ---------------------------------------------------------------------------------------------

// How long an Esc waits for the rest of an escape sequence before it counts as the Esc key,
// unless ESCDELAY says otherwise: long enough for a sequence that a remote session delivers in
// pieces, short enough that a lone Esc still answers at once to the user.
inline constexpr int kDefaultEscDelayMs = 100;
// ESCDELAY as ncurses programs read it, in milliseconds; unset, empty, or not a whole number
// from 0 to 10000: the default.
int esc_delay_from_environment();

// Turns the bytes a terminal sends into PC keys. Pure: bytes and the time in milliseconds come
// in, keys come out. Escape sequences of the common terminals (xterm and its kin, the Linux
// console, rxvt) are in a table; further sequences (from terminfo) can be added. ESC followed
// by a letter or digit is that key with Alt. UTF-8 text is taken as CP437 where the character
// has a CP437 glyph from 32 up (not 127), and dropped otherwise: é gives 82h, α E0h (a
// character, not the prefix of a key), while ♪, the glyph of 13, is no Enter.
class KeyDecoder {
public:
    explicit KeyDecoder(int esc_delay_ms = kDefaultEscDelayMs);
    // Adds a sequence for a key (the first one given for a sequence wins).
    void add_sequence(std::string_view bytes, pc::Key key);
    // One byte from the terminal, at a time in milliseconds.
    void feed(Byte b, std::int64_t now_ms);
    void feed(std::string_view bytes, std::int64_t now_ms);
    // The next decided key, if any. Held bytes that can no longer grow into a sequence by
    // `now_ms` (the Esc delay has passed) are decided now.
    std::optional<pc::Key> next(std::int64_t now_ms);
    // Whether bytes are held waiting for the rest of a sequence, and until when.
    bool waiting() const { return !held_.empty(); }
    std::int64_t deadline_ms() const { return held_since_ms_ + esc_delay_ms_; }

private:
    void decide(bool timed_out);
    std::optional<pc::Key> lookup_modified(const std::string& seq) const;
    struct Entry {
        std::string seq;  // the bytes
        pc::Key key;      // the key they give
    };
    std::vector<Entry> table_;
    std::string held_;  // bytes of an unfinished sequence
    std::int64_t held_since_ms_ = 0;
    int esc_delay_ms_;  // how long held bytes wait for the rest of a sequence
    std::deque<pc::Key> ready_;
};

// The key a plain byte gives (Enter 13, both Backspaces 8, Tab, Ctrl-C 3), with its scan
// code where the PC keyboard has one.
pc::Key plain_key(Byte b);
// The key of Alt with a letter or digit (Alt-P 0 19h, Alt-X 0 2Dh); nullopt for others.
std::optional<pc::Key> alt_key(char c);

// A key script: plain characters as themselves, UTF-8 text as its CP437 characters (as the
// terminal gives them: "é" is 82h), named keys in angle brackets: <F1>..<F10>,
// <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <C-PgUp> <C-PgDn>
// <S-Tab> <Esc> <Enter> <Tab> <BS> <C-C> <Alt-X> (any letter or digit), <Pad5>, <Lt> for '<'.
// Throws std::invalid_argument for an unknown name.
std::vector<pc::Key> parse_keys(std::string_view script);
// The name of a key as a script writes it ("<F10>", "a"), for messages and the demo.
std::string key_name(pc::Key key);

// ---------------------------------------------------------------------------------------------
// 4. Fitting the screen to a smaller terminal
// ---------------------------------------------------------------------------------------------

// The notice on the last row of a terminal smaller than the screen, blank-padded or cut to
// `width`: "Terminal smaller than the screen: 25 rows x 80 columns needed", or the short form
// "Terminal too small: 25x80 needed" where the long one does not fit.
std::string smaller_notice(int screen_rows, int screen_cols, int width);

// What a terminal of a given size shows of the screen. A screen that fits stands at the
// top-left with blanks around it. A larger one is cut: the terminal's last row holds the
// notice, the row above it the screen's last row (where the key line, the message line and
// the prompts stand), and the rows above that a part of the screen that follows the cursor, so
// that the field being typed into stays in sight. The terminal console shows its pictures
// through one of these; it keeps where the view stands between pictures.
class TerminalView {
public:
    // The picture of rows x cols cells that the terminal is to show for `screen`.
    Picture fit(const Picture& screen, int rows, int cols);
    // Whether the last picture fitted had to cut the screen.
    bool cut() const { return cut_; }

private:
    int top_ = 0;   // the screen row shown on the terminal's first row
    int left_ = 0;  // the screen column shown on the terminal's first column
    bool cut_ = false;
};

// ---------------------------------------------------------------------------------------------
// 5. The terminal console
// ---------------------------------------------------------------------------------------------

// Where the terminal console talks to; the defaults are the program's terminal.
struct TerminalOptions {
    FILE* out = nullptr;              // nullptr: standard output, or /dev/tty when redirected
    FILE* in = nullptr;               // nullptr: standard input, or /dev/tty when redirected
    const char* term_type = nullptr;  // nullptr: $TERM
    bool signal_handlers = true;      // give the terminal back on signals and crashes
};

// The real console for a program: ncursesw in raw mode. Gives the terminal back when it is
// destroyed, at exit, on std::terminate and on every signal whose default action ends the
// program (which then ends as the signal would); while it holds the terminal, SIGXFSZ is
// ignored, so that a write past the file-size limit fails instead. A screen larger than the
// terminal is shown as a TerminalView, after the terminal has been asked (CSI 8 ; rows ; cols
// t) to take the screen's size, and asked for its own size back when a later screen fits it or
// the console leaves the screen; a stop (SIGTSTP) gives the terminal its size back before the
// program stops, and asks for the screen's size again when it continues. Throws std::runtime_error
// with a message for the user when no terminal can be started: none to show on, a type terminfo
// does not know, or a type that cannot place the cursor (dumb).
std::unique_ptr<pc::Console> make_console(const TerminalOptions& options = {});

// Gives the terminal back now (the fatal-error path calls it before printing); harmless when
// no terminal console is active. The console enters the screen again at its next present.
void restore_terminal();

// The emulated PC of a program that runs for real: the installation's machine
// (pc::config_from_environment) with this terminal attached as its console.
struct HostMachine {
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<pc::Console> console;  // attached to `machine`
};
// Builds it; prints why to standard error and ends the program with status 1 when the
// configuration cannot be read or no terminal can be started.
HostMachine make_host_machine();

// ---------------------------------------------------------------------------------------------
// 6. The headless console
// ---------------------------------------------------------------------------------------------

// A console without a terminal, for tests: keys come from a script, the screen is read back as
// text and attributes, and every present that shows a different screen leaves a snapshot.
// Waiting for a key when the script is empty throws pc::KeysExhausted; so does polling for one
// a hundred thousand times in a row without a key arriving (a program that would spin for ever).
class HeadlessConsole : public pc::Console {
public:
    HeadlessConsole() = default;
    explicit HeadlessConsole(std::string_view script) { push(script); }

    void push(pc::Key key) { keys_.push_back(key); }
    void push(std::string_view script);  // parse_keys
    std::size_t keys_left() const { return keys_.size(); }
    void clear_keys() { keys_.clear(); }
    // Runs before each key is handed over and before each poll for one, when the picture is
    // the one the user sees while the program waits (a test reads the screen there).
    void set_before_key(std::function<void(HeadlessConsole&)> hook) {
        before_key_ = std::move(hook);
    }

    // Whether the program is to see standard input and output as the console.
    void set_console_streams(bool in, bool out) { stdin_console_ = in, stdout_console_ = out; }

    // --- pc::Console ---
    void present(const pc::Machine& machine) override;
    std::optional<pc::Key> read_key(int timeout_ms) override;
    void leave_screen() override { ++leaves_, in_screen_ = false; }
    void enter_screen() override { in_screen_ = true; }
    bool stdin_is_console() const override { return stdin_console_; }
    bool stdout_is_console() const override { return stdout_console_; }
    void bell() override { ++bells_; }

    // --- reading back (the picture of the last present; pc::Picture has the CP437 forms) ---
    const Picture& picture() const { return picture_; }
    // One row as UTF-8, or as CP437 bytes; trailing blanks kept.
    std::string row(int r) const { return cp437_to_utf8(picture_.row_text(r)); }
    std::string row_cp437(int r) const { return picture_.row_text(r); }
    // The whole screen as UTF-8, rows joined with '\n'.
    std::string text() const;
    // `width` characters of a row from a column, as UTF-8.
    std::string text_at(int r, int c, int width) const {
        return cp437_to_utf8(picture_.text_at(r, c, width));
    }
    Byte ch(int r, int c) const { return picture_.at(r, c).ch; }
    Byte attr(int r, int c) const { return picture_.at(r, c).attr; }
    // The attribute map of a row: two hex digits per cell ("0707701F...").
    std::string attr_row(int r) const { return picture_.attr_row(r); }
    // The screen text at each present that showed something new, oldest first.
    const std::vector<std::string>& snapshots() const { return snapshots_; }
    // Whether some snapshot contains the text.
    bool was_shown(std::string_view text) const;
    // Forgets the snapshots so far (the last picture stays).
    void clear_snapshots() { snapshots_.clear(); }
    int presents() const { return presents_; }
    int leaves() const { return leaves_; }
    int bells() const { return bells_; }  // the bell rung so far
    bool in_screen() const { return in_screen_; }

private:
    std::deque<pc::Key> keys_;
    std::function<void(HeadlessConsole&)> before_key_;  // the test's look at each wait
    Picture picture_;
    std::vector<std::string> snapshots_;
    std::vector<Byte> raw_;  // the cells of the last present, as in memory
    pc::CursorInfo last_cursor_{};
    int presents_ = 0;
    int leaves_ = 0;
    int bells_ = 0;
    long idle_polls_ = 0;
    bool in_screen_ = true;
    bool stdin_console_ = true;
    bool stdout_console_ = true;
};

}  // namespace term
