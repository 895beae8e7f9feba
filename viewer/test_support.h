// What the viewer's tests share: a small installation in a temporary directory (drive C with
// \QV\FRM, drive D with the overlays, a labelled disk on drive E), the database made from the
// installation's schema with one default printer, a fresh emulated PC with a headless console,
// and the shared globals of one document. A test changes `config` and calls boot() again for
// other drives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/sql/sql.h"
#include "platform/sql/test_support.h"
#include "platform/term/term.h"
#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

namespace viewer_testing {

namespace fs = std::filesystem;

class ViewerTest : public ::testing::Test {
protected:
    fs::path dir;                   // the installation's host directory
    pc::Config config;              // the machine boot() builds
    term::HeadlessConsole console;  // keys in, pictures out
    std::unique_ptr<pc::Machine> machine;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qvview-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        config = pc::Config{};
        add_drive('C', "c");
        add_drive('D', "d");
        add_drive('E', "e", "DISK0000001");
        config.current_drive = 'C';
        const fs::path help = sql::testing::source_dir() / "install" / "frm" / "OD_VIEW.HLP";
        if (fs::exists(help)) write('C', "QV/FRM/OD_VIEW.HLP", read_host(help));
        write('C', "QV/FRM/PRN_CODE.SET", "DEFAULT\n");

        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir / "quorvane.db"));
        ASSERT_GE(sql::execute("insert into print_def (print_name, set_up_string, p_command) "
                               "values (\"DEFAULT\", \"<Esc>E\", \"\")"),
                  0)
            << sql::sqlca.engine_message;

        for (const char* v : {"QV_CACHE", "QV_VGA", "DBCOLOR"}) ::unsetenv(v);
        ::setenv("QV_D", "D", 1);

        app_code = "INVOICES";
        app_seq = 1;
        user_seq = 1;
        overlay_file = "TEST.FOV";
        row_offset = 0;
        col_offset = 0;
        compress = "N";
        od_label = "DISK0000001";
        od_path = "\\DOCS\\TEST";
        od_doc_offset = 1;
        total_pages = 1;
        drive = "0";
        mount_flag = 0;
        last_label.clear();
        boot();
    }
    void TearDown() override {
        binding_.reset();
        if (machine) machine->attach(nullptr);
        machine.reset();
        sql::disconnect();
        for (const char* v : {"QV_CACHE", "QV_VGA", "DBCOLOR", "QV_D"}) ::unsetenv(v);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A drive whose host directory is `host` below dir (created), with a volume label.
    void add_drive(char letter, const std::string& host, const std::string& label = "") {
        pc::DriveConfig d;
        d.letter = letter;
        d.host_dir = dir / host;
        d.label = label;
        fs::create_directories(d.host_dir);
        config.drives.push_back(d);
    }
    // A fresh machine from `config`, with the console attached and bound for the test.
    void boot() {
        binding_.reset();
        machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine->attach(&console);
        binding_.emplace(*machine);
    }
    // The window library started on the whole screen, as the viewer starts it.
    void setup_screen() {
        InitVideo();
        GetShadowBuffer();
        InitWindowTable();
        LoadWindowBounds();
    }

    // A file on a drive of the installation: `relative` below the drive's host directory, with
    // '/' between names ("QV/FRM/TEST.FOV").
    void write(char letter, const std::string& relative, std::string_view content) {
        for (const pc::DriveConfig& d : config.drives) {
            if (d.letter != letter) continue;
            const fs::path p = d.host_dir / relative;
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << content;
            return;
        }
        ADD_FAILURE() << "no drive " << letter;
    }
    std::string read(char letter, const std::string& relative) const {
        for (const pc::DriveConfig& d : config.drives)
            if (d.letter == letter) return read_host(d.host_dir / relative);
        return {};
    }
    static std::string read_host(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Keys in the script form of the terminal layer ("5<PgDn><Esc>").
    void keys(std::string_view script) { console.push(script); }
    // The screen as the machine shows it now.
    pc::Picture shown() const { return pc::capture(*machine); }

private:
    std::optional<pc::MachineBinding> binding_;
};

// ---------------------------------------------------------------------------------------------
// A document on the screen: its page file on drive E, its overlay on drive D, the page file
// opened and the overlay read as the viewer's start-up leaves them, and the viewer's state of a
// fresh view. Used by the tests of the page reading, the overlay, the key loop and the search.
// ---------------------------------------------------------------------------------------------

// One page of `lines` lines "P<page> L<line>" (from 1), the last holding the form feed.
inline std::string numbered_page(int page, int lines) {
    std::string text;
    for (int l = 1; l < lines; ++l) text += Sprintf("P%d L%d\r\n", page, l);
    return text + "\f\r\n";
}
// Pages 1 to `pages` of `lines` lines each.
inline std::string numbered_pages(int pages, int lines = 5) {
    std::string text;
    for (int p = 1; p <= pages; ++p) text += numbered_page(p, lines);
    return text;
}
// An overlay of `lines` lines, each `width` characters and a line end, blank inside a frame of
// '|' at its first and last column.
inline std::string framed_overlay(int lines, int width) {
    std::string text;
    for (int r = 0; r < lines; ++r) {
        std::string line(static_cast<std::size_t>(width), ' ');
        line.front() = line.back() = '|';
        text += line + "\n";
    }
    return text;
}

// A console whose keys come as a user gives them: a key is pressed when the program waits for
// one, never while it works, unless the test types it ahead on purpose (Esc during a search).
// Pictures and snapshots are those of the headless console inside.
class PacedConsole final : public pc::Console {
public:
    // Keys pressed one at a time, each when the program waits for a key.
    void push(std::string_view script) {
        for (const pc::Key& k : term::parse_keys(script)) keys_.push_back({k, false});
    }
    // Keys typed while the program works: a key poll finds them.
    void push_ahead(std::string_view script) {
        for (const pc::Key& k : term::parse_keys(script)) push_ahead(k);
    }
    void push_ahead(pc::Key key) { keys_.push_back({key, true}); }
    std::size_t keys_left() const { return keys_.size(); }
    const term::HeadlessConsole& screen() const { return screen_; }
    // Called at every key read with its timeout (negative: the program waits for a key), before
    // a key is given: where a test changes the world under the program (takes a disk out, cuts
    // a file short, throws a fault).
    std::function<void(int timeout_ms)> on_read;

    void present(const pc::Machine& machine) override { screen_.present(machine); }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (on_read) on_read(timeout_ms);
        if (!keys_.empty() && (timeout_ms < 0 || keys_.front().ahead)) {
            const pc::Key k = keys_.front().key;
            keys_.pop_front();
            return k;
        }
        if (timeout_ms < 0) throw pc::KeysExhausted();
        return std::nullopt;
    }
    void leave_screen() override { screen_.leave_screen(); }
    void enter_screen() override { screen_.enter_screen(); }
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
    void bell() override { screen_.bell(); }

private:
    struct Pressed {
        pc::Key key;  // the key
        bool ahead;   // typed while the program works
    };
    std::deque<Pressed> keys_;
    term::HeadlessConsole screen_;
};

// One row of an expected whole screen: its text, and its attributes as the letters of a legend
// (pc::Picture::attr_map). Both are filled out to the screen's width: the text with blanks, the
// letters with the row's last letter ('.' when none is given).
struct ScreenRow {
    std::string_view text;   // the row's characters from column 1
    std::string_view attrs;  // one letter a cell from column 1
};
// The expected screen in the form of pc::Picture::render, from every row of it.
inline std::string screen_picture(int cols, std::initializer_list<ScreenRow> rows) {
    std::string out;
    for (const ScreenRow& r : rows) {
        if (!out.empty()) out += '\n';
        std::string text(r.text.substr(0, static_cast<std::size_t>(cols)));
        text.resize(static_cast<std::size_t>(cols), ' ');
        std::string attrs(r.attrs.substr(0, static_cast<std::size_t>(cols)));
        attrs.resize(static_cast<std::size_t>(cols), attrs.empty() ? '.' : attrs.back());
        out += text + '|' + attrs;
    }
    return out;
}

class DocumentTest : public ViewerTest {
protected:
    static constexpr const char* kPageFile = "E:\\DOCS\\TEST.ODT";
    static constexpr const char* kOverlay = "D:\\QV\\FRM\\TEST.FOV";

    void SetUp() override {
        ViewerTest::SetUp();
        bg_color = 0;
        window_attr = 0x0E;
        frame_attr = 0x0A;
        msg_text_attr = 0x0E;
        msg_frame_attr = 0x04;
        msg_exit = "Contact the System Administrator.  Press any key to exit the program . . . ";
        form_path = kOverlay;
        reset_view();
    }
    void TearDown() override {
        page_file.reset();
        form_file.reset();
        ViewerTest::TearDown();
    }

    // The view's state as the start-up leaves it.
    static void reset_view() {
        abort_flag = 0;
        cur_page = 1;
        page_step = 0;
        left_col = top_line = 0;
        ruler_on = 0;
        has_notes = 0;
        last_search.clear();
        hit_line = 0;
        hit_page = 0;
        page_count = total_pages;
    }
    void page_text(std::string_view text) { write('E', "DOCS/TEST.ODT", text); }
    void overlay_text(std::string_view text) { write('D', "QV/FRM/TEST.FOV", text); }
    // Opens the page file as OpenODFile leaves it.
    void open_pages() {
        int error = 0;
        page_file = machine->open(kPageFile, pc::OpenMode::Read, pc::Translation::Binary, error);
        ASSERT_TRUE(page_file) << "error " << error;
    }
    // The start of a view: the screen, the page file, the overlay, the index and page 1 shown.
    void start_view() {
        setup_screen();
        screen_state.normal_attr = 0x07;
        screen_state.reverse_attr = 0x70;
        reset_view();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        OpenFrmFile();
        ASSERT_EQ(abort_flag, 0);
        ReadForm();
        ASSERT_EQ(abort_flag, 0);
        IndexPages();
        ASSERT_EQ(abort_flag, 0);
        ComposePage();
        DisplayPage(left_col, top_line);
    }
    // The second display of 132 columns and 43 rows in force, as the display switch leaves it.
    void wide_display() {
        config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
        boot();
        setup_screen();
        SetVideoMode(0x54);
        screen_state.screen_rows = 43;
        screen_state.screen_cols = 132;
        screen_state.win_bottom = 43;
        screen_state.win_right = 132;
        window_table[screen_state.cur_window].win_bottom = 43;
        window_table[screen_state.cur_window].win_right = 132;
    }
    // A line of the page buffer as text.
    static std::string page_line(int i) {
        return PageBuffer.page_lines[static_cast<std::size_t>(i)].data();
    }
    // A row of the composed page as text.
    static std::string composed(int row) {
        return screen_page[static_cast<std::size_t>(row)].data();
    }
};

}  // namespace viewer_testing

// ---------------------------------------------------------------------------------------------
// The start of a view: the boxes shown
// ---------------------------------------------------------------------------------------------

#include <map>
#include <vector>

namespace viewer_testing {

// The second line of the boxes of failures that end the view.
inline const std::string kExitLine =
    "Contact the System Administrator.  Press any key to exit the program . . . ";

// The rows of a snapshot.
inline std::vector<std::string> snapshot_rows(const std::string& shot) {
    std::vector<std::string> rows;
    std::size_t at = 0;
    for (std::size_t nl; (nl = shot.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(shot.substr(at, nl - at));
    rows.push_back(shot.substr(at));
    return rows;
}

// How many times a message box with these two lines was shown: a row that holds the first
// line, and below it the row that holds the second, in the snapshots from `from` on.
inline int boxes_shown(const term::HeadlessConsole& console, std::string_view first,
                       std::string_view second, std::size_t from = 0) {
    int n = 0;
    const auto& shots = console.snapshots();
    for (std::size_t i = from; i < shots.size(); ++i) {
        const std::vector<std::string> rows = snapshot_rows(shots[i]);
        for (std::size_t r = 0; r + 1 < rows.size(); ++r)
            if (rows[r].find(first) != std::string::npos &&
                rows[r + 1].find(second) != std::string::npos) {
                ++n;
                break;
            }
    }
    return n;
}

}  // namespace viewer_testing

namespace viewer_testing {

// Every file below a host directory with its content, the database files left out: what a
// failed view must leave as it found.
inline std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name.rfind("quorvane.db", 0) == 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[fs::relative(e.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace viewer_testing

// ---------------------------------------------------------------------------------------------
// Printing and notes: a console that presses keys only when the program waits for one, a small
// invoice on its form, PRN sent to a host file, and the notes of the document
// ---------------------------------------------------------------------------------------------

namespace viewer_testing {

// Keys pressed one at a time, each when the program waits for a key; a poll finds no key,
// except the one poll that a test makes find Esc, as if typed during a
// printout. The screen is kept at every wait, so that a test can look at each step of a dialog.
class PrintConsole final : public pc::Console {
public:
    void push(std::string_view script) {
        for (const pc::Key& k : term::parse_keys(script)) keys_.push_back(k);
    }
    std::size_t keys_left() const { return keys_.size(); }
    const term::HeadlessConsole& screen() const { return screen_; }
    // The screen each time the program waited for a key, oldest first.
    const std::vector<pc::Picture>& waits() const { return waits_; }
    // The next `poll`-th poll from now (from 1) finds Esc.
    void esc_at_poll(int poll) { esc_poll_ = polls_ + poll; }

    void present(const pc::Machine& machine) override { screen_.present(machine); }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms >= 0) {
            if (++polls_ == esc_poll_) return pc::Key{27, 0x01};
            return std::nullopt;
        }
        waits_.push_back(pc::capture(pc::machine()));
        if (keys_.empty()) throw pc::KeysExhausted();
        const pc::Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    void leave_screen() override { screen_.leave_screen(); }
    void enter_screen() override { screen_.enter_screen(); }
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
    void bell() override { screen_.bell(); }

private:
    std::deque<pc::Key> keys_;
    term::HeadlessConsole screen_;
    std::vector<pc::Picture> waits_;
    int polls_ = 0;
    int esc_poll_ = 0;
};

// The invoice form: 5 lines of 20 columns and a line end.
inline constexpr std::string_view kInvoiceForm =
    "+------------------+\n"
    "|Invoice:          |\n"
    "|Amount:           |\n"
    "|                  |\n"
    "+------------------+\n";
// Page p of the invoices: its number and amount, then the form-feed line.
inline std::string invoice_page(int p) {
    return "INV-" + std::to_string(p) + "\r\n" + std::to_string(p) + ".00\r\n\f\r\n";
}

class PrintTest : public DocumentTest {
protected:
    PrintConsole keyboard;  // the keys, and the screen at each wait
    fs::path printer_file;  // where PRN's output goes

    // A document of 6 invoices shown from page 1, with the page text laid one row down and ten
    // columns in; the default printer's set-up string "<Esc>E" in force; the print settings of
    // a view's start.
    void SetUp() override {
        DocumentTest::SetUp();
        printer_file = dir / "printer.out";
        config.devices.push_back({"PRN", pc::DeviceConfig::Kind::File, printer_file.string()});
        boot_with_keyboard();
        overlay_text(kInvoiceForm);
        std::string pages;
        for (int p = 1; p <= 6; ++p) pages += invoice_page(p);
        page_text(pages);
        total_pages = 6;
        row_offset = 1;
        col_offset = 10;
        ASSERT_NO_FATAL_FAILURE(start_view());
        dialog_frame_attr = 0x0B;
        ReadPrnSet();
        ConvertPrnCodes();
        ASSERT_EQ(abort_flag, 0);
        print_overlay = 1;
        to_file = 0;
        out_device = "PRN";
        append_mode = 0;
        print_line = 0;
        print_from = 1;
        print_to = page_count;
        note_file = "TEST";
        note_seq = 0;
        std_mode = alt_mode = 3;
        std_rows = alt_rows = 25;
        std_cols = alt_cols = 80;
        std_active = 1;
    }
    // A fresh machine from `config` with the print console attached (the files of the machine
    // before are closed first).
    void boot_with_keyboard() {
        page_file.reset();
        form_file.reset();
        boot();
        machine->attach(&keyboard);
    }
    void press(std::string_view script) { keyboard.push(script); }
    // Runs a window of the viewer (the print menu, the notes window) over the script, which
    // closes it: every key is used.
    void run_keys(std::string_view script, void (*window)()) {
        press(script);
        window();
        EXPECT_EQ(keyboard.keys_left(), 0U);
    }
    // The screen at the n-th wait for a key (from 0), and how many waits there were.
    const pc::Picture& wait(std::size_t n) const { return keyboard.waits().at(n); }
    std::size_t waits() const { return keyboard.waits().size(); }
    // What the printer device received, and a file of the current directory (drive C's root).
    std::string printed() const {
        return fs::exists(printer_file) ? read_host(printer_file) : std::string();
    }
    std::string file(const std::string& name) const { return read('C', name); }
    bool was_shown(std::string_view text) const { return keyboard.screen().was_shown(text); }
    // The set-up string as the printer gets it: "<Esc>E" and the 64 blanks that padded it to 70,
    // converted.
    static std::string setup_bytes() {
        return "\x1b"
               "E" +
               std::string(64, ' ') + "\r";
    }
};

}  // namespace viewer_testing
