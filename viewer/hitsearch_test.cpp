// The search of one document for the hit-list search, as the application side calls it: the
// shared globals of one document set, HitTextSearch called, text_found read back. The page files
// lie on the test installation's drives; keys are pressed when the program waits for one, or
// typed ahead while the scan runs.
#include <functional>
#include <optional>
#include <stdexcept>

#include "viewer/test_support.h"

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::DocumentTest;
namespace fs = std::filesystem;

const std::string kProgress = "Now searching hit list for text entered . . . ";
const std::string kExit =
    "Contact the System Administrator.  Press any key to exit the program . . . ";
constexpr std::string_view kUnreadable =
    "ODT file E:\\DOCS\\TEST.ODT could not be read --> Proc(ReadPage)";

// Keys pressed as a user presses them (when the program waits), or typed ahead to be found by a
// key poll; and the first picture that showed the progress window, taken at a key poll.
class ScanConsole final : public pc::Console {
public:
    void push(std::string_view script) { paced_.push(script); }
    void push_ahead(std::string_view script) { paced_.push_ahead(script); }
    void on_read(std::function<void(int)> hook) { paced_.on_read = std::move(hook); }
    std::size_t keys_left() const { return paced_.keys_left(); }
    const term::HeadlessConsole& screen() const { return paced_.screen(); }
    const std::optional<pc::Picture>& progress() const { return progress_; }

    void present(const pc::Machine& m) override {
        paced_.present(m);
        if (!progress_ && paced_.screen().text().find(kProgress) != std::string::npos)
            progress_ = pc::capture(m);
    }
    std::optional<pc::Key> read_key(int timeout_ms) override { return paced_.read_key(timeout_ms); }
    void leave_screen() override { paced_.leave_screen(); }
    void enter_screen() override { paced_.enter_screen(); }
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }

private:
    viewer_testing::PacedConsole paced_;
    std::optional<pc::Picture> progress_;
};

class HitSearch : public DocumentTest {
protected:
    ScanConsole scan;

    void SetUp() override {
        DocumentTest::SetUp();
        machine->attach(&scan);
        // The application side's document: \DOCS\TEST on DISK0000001, found by its label on E:.
        od_label = "DISK0000001";
        drive = "0";
        mount_flag = 0;
        od_doc_offset = 1;
        total_pages = 1;
        search_text = "NEEDLE";
    }
    void TearDown() override {
        machine->attach(nullptr);
        DocumentTest::TearDown();
    }
    void reboot() {
        boot();
        machine->attach(&scan);
    }
    // One document's search as the application side makes it: od_path built afresh (the viewer
    // completes it), text_found set to 0 before the call. Returns text_found.
    std::int16_t search(std::string_view text) {
        search_text = text;
        od_path = "\\DOCS\\TEST";
        text_found = 0;
        HitTextSearch(0);
        return text_found;
    }
    // What every search leaves, however it ended: the page file closed, no window of the
    // viewer's left open.
    void expect_nothing_left() {
        EXPECT_EQ(page_file, nullptr);
        EXPECT_EQ(screen_state.window_depth, 0);
    }
    int boxes(std::string_view first) const { return boxes_shown(scan.screen(), first, kExit); }
};

// Pages "P<page> L<line>" of 5 lines with one line of page `on_page` replaced by `line`.
std::string pages_with(int pages, int on_page, int on_line, std::string_view line) {
    std::string text;
    for (int p = 1; p <= pages; ++p)
        for (int l = 1; l <= 5; ++l) {
            if (l == 5)
                text += "\f\r\n";
            else if (p == on_page && l == on_line)
                text += std::string(line) + "\r\n";
            else
                text += Sprintf("P%d L%d\r\n", p, l);
        }
    return text;
}

// The page count read: a count of 0, 1, a negative one or NULL reads exactly one page; a count
// past the end of the file ends the scan at the file's end, not found.
TEST_F(HitSearch, PageCountsAndTheFilesEnd) {
    std::string text = pages_with(1, 1, 2, "the first page");
    text += pages_with(1, 1, 3, "the NEEDLE here");
    page_text(text);
    struct Case {
        std::int16_t total;
        bool second_page_read;
    };
    for (const Case c :
         {Case{0, false}, Case{1, false}, Case{-4, false}, Case{sql::kNullSmallInt, false},
          Case{2, true}, Case{3, true}, Case{500, true}}) {
        SCOPED_TRACE(c.total);
        total_pages = c.total;
        EXPECT_EQ(search("FIRST page"), 1);
        EXPECT_EQ(search("needle"), c.second_page_read ? 1 : 0);
        expect_nothing_left();
    }
    total_pages = 500;
    EXPECT_EQ(search("no such text"), 0);
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(boxes("Total Data Lines"), 0);
}

// The text on the third line of page 1: the scan ends with that page. Page 2 is one the reader
// refuses (80 lines), so reading it would have stopped the search.
TEST_F(HitSearch, AHitEndsTheScanWithItsPage) {
    std::string text = pages_with(1, 1, 3, "needle");
    for (int l = 1; l < 80; ++l) text += "long page\r\n";
    page_text(text + "\f\r\n");
    total_pages = 2;
    EXPECT_EQ(search("NEEDLE"), 1);
    EXPECT_EQ(boxes("Total Data Lines Exceeds 80. --> Proc(ReadPage)"), 0);
    expect_nothing_left();
    // Without the hit the reader meets the long page: its box, and the search stops.
    scan.push("<Enter>");
    EXPECT_EQ(search("ABSENT"), 27);
    EXPECT_EQ(boxes("Total Data Lines Exceeds 80. --> Proc(ReadPage)"), 1);
    expect_nothing_left();
}

// Esc typed during the scan stops it, also on the page where the text is found; any other key
// is taken and the scan goes on. An extended key is taken whole: its scan code never passes
// for Esc (Alt-] sends 0 and 1Bh).
TEST_F(HitSearch, KeysDuringTheScan) {
    page_text(pages_with(3, 3, 2, "needle"));
    total_pages = 3;
    struct Case {
        std::string_view typed;
        std::int16_t found;
    };
    for (const Case c : {Case{"<Esc>", 27}, Case{"x", 1}, Case{"<F5>", 1}, Case{"", 1}}) {
        SCOPED_TRACE(c.typed);
        scan.push_ahead(c.typed);
        EXPECT_EQ(search("needle"), c.found);
        EXPECT_EQ(scan.keys_left(), 0u);
        expect_nothing_left();
    }
    machine->push_key(pc::Key{0, 0x1B});  // Alt-]
    EXPECT_EQ(search("needle"), 1);
    EXPECT_FALSE(machine->dos_key_waiting());
    // Esc on the page of the hit: stopped, not found.
    page_text(pages_with(1, 1, 1, "needle"));
    total_pages = 1;
    scan.push_ahead("<Esc>");
    EXPECT_EQ(search("needle"), 27);
    // The keyboard is asked after every line: Esc ends the page's lines at once, and a key read
    // after it (at the page's end) takes the stop back; the rest of the page is searched then.
    page_text(pages_with(1, 1, 4, "needle"));
    scan.push_ahead("<Esc>x");
    EXPECT_EQ(search("needle"), 1);
    EXPECT_EQ(scan.keys_left(), 0u);
}

// What matches: the text in capitals anywhere inside the line in capitals; only a to z have
// capitals; every other character, quotes, "*", "%" and backslashes included, stands for
// itself; leading blanks of the text count, trailing ones do not; nothing matches over a line's
// end.
TEST_F(HitSearch, WhatMatches) {
    struct Case {
        std::string_view line;
        std::string_view text;
        std::int16_t found;
    };
    // clang-format off
    const Case cases[] = {
        {"Invoice NUMBER 12",        "invoice number",   1},
        {"iNvOiCe",                  "INVOICE",          1},
        {"price [net]",              "{NET}",            0},
        {"price {net}",              "{NET}",            1},
        {"caf\xe9 au lait",          "CAF\xc9",          0},
        {"caf\xe9 au lait",          "CAF\xe9",          1},
        {"discount 500 units",       "50%",              0},
        {"discount 50% off",         "50%",              1},
        {"abc",                      "a*c",              0},
        {"a*c",                      "A*C",              1},
        {"it's \"quoted\" here",     "IT'S \"QUOTED\"",  1},
        {"path C:\\QV\\FRM",         "C:\\QV",           1},
        {"path C:QV",                "C:\\QV",           0},
        {"x  LEAD",                  "  lead",           1},
        {"x LEAD",                   "  lead",           0},
        {"WORD",                     "word      ",       1},
        {"x",                        "X",                1},
        {"x",                        "XY",               0},
        {"N....E N....E",            "NEEDLE",           0},
        {"..............Needle..",   "NEEDLE",           1},
        {"...............needle",    "needle",           1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + std::string(c.text));
        page_text(pages_with(1, 1, 2, c.line));
        EXPECT_EQ(search(c.text), c.found);
    }
}

// A line of exactly 160 characters is searched whole; a longer line is two lines of the page,
// and a text across the cut is not found.
TEST_F(HitSearch, LongLines) {
    const std::string full = std::string(154, '.') + "NEEDLE";
    page_text(pages_with(1, 1, 2, full));
    EXPECT_EQ(search("needle"), 1);
    const std::string text(70, 'q');
    page_text(pages_with(1, 1, 2, std::string(33, '.') + text + std::string(57, '.')));
    EXPECT_EQ(search(text), 1);
    EXPECT_EQ(search(text + "q"), 0);
    const std::string split = std::string(157, '.') + "NEEDLE" + std::string(30, '.');
    page_text(pages_with(1, 1, 2, split));
    EXPECT_EQ(search("needle"), 0);
    EXPECT_EQ(search("DLE..."), 1);
}

// The document's header (a first line with the application code and the line after it) is not
// searched; the page file is read from the document's first page.
TEST_F(HitSearch, TheHeaderAndEarlierDocumentsAreNotSearched) {
    std::string text = pages_with(1, 1, 1, "needle of the document before");
    text += "INVOICES  DOCUMENT 7 with SECRET\r\nsecond header line\r\nbody line\r\n\f\r\n";
    page_text(text);
    od_doc_offset = 2;
    EXPECT_EQ(search("secret"), 0);
    EXPECT_EQ(search("second header"), 0);
    EXPECT_EQ(search("body"), 1);
    EXPECT_EQ(search("needle"), 0);
}

// In the compressed form the blank runs are expanded before the test.
TEST_F(HitSearch, CompressedBlanksAreBlanks) {
    compress = "y";
    page_text(
        std::string("A\0\x05"
                    "B\r\n\f\r\n",
                    9));
    EXPECT_EQ(search("a     b"), 1);
    EXPECT_EQ(search("a\x05"), 0);
}

// The progress window where the application side's search window stands, in the colours of
// DBCOLOR; the application side's screen stays around it, and comes back whole when the search
// returns.
TEST_F(HitSearch, TheProgressWindowAndTheScreenAroundIt) {
    ::setenv("DBCOLOR", "blue", 1);
    page_text(pages_with(2, 2, 2, "needle"));
    total_pages = 2;
    pc::Byte* cells = machine->colour_memory();
    for (int k = 0; k < 80 * 25; ++k) {
        cells[2 * k] = static_cast<pc::Byte>('a' + k % 26);
        cells[2 * k + 1] = 0x30;
    }
    machine->bios_set_cursor_pos(0, 3, 4);
    const pc::Picture before = pc::capture(*machine);

    EXPECT_EQ(search("needle"), 1);
    ASSERT_TRUE(scan.progress());
    const pc::Picture& during = *scan.progress();
    // Border at column 9, row 9 (from 1), inner area 62 x 6 from column 10, row 10.
    EXPECT_EQ(during.text_at(8, 8, 64), "\xDA" + std::string(62, '\xC4') + "\xBF");
    EXPECT_EQ(during.text_at(15, 8, 1), "\xC0");
    EXPECT_EQ(during.text_at(10, 17, kProgress.size()), kProgress);
    EXPECT_EQ(during.at(8, 8).attr, 0x14);    // red on blue
    EXPECT_EQ(during.at(10, 17).attr, 0x1E);  // yellow on blue
    // Around the window the screen is the application side's.
    EXPECT_EQ(during.at(7, 8), before.at(7, 8));
    EXPECT_EQ(during.at(10, 7), before.at(10, 7));
    EXPECT_EQ(during.at(16, 72), before.at(16, 72));
    EXPECT_EQ(screen_state.normal_attr, 0x17);

    const pc::Picture after = pc::capture(*machine);
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    EXPECT_EQ(after.cursor_col, before.cursor_col);
    EXPECT_EQ(msg_exit, kExit);
}

// od_path ends at its first blank, also one inside the path, and takes ".ODT".
TEST_F(HitSearch, ThePageFileName) {
    struct Case {
        std::string_view given;
        std::string_view name;
    };
    for (const Case c :
         {Case{"\\DOCS\\TEST", "\\DOCS\\TEST.ODT"}, Case{"\\DOCS\\TEST    ", "\\DOCS\\TEST.ODT"},
          Case{"\\MY DIR\\TEST", "\\MY.ODT"}}) {
        od_path = c.given;
        MakeODTName();
        EXPECT_EQ(od_path.clipped(), c.name);
    }
}

// The disk and the file as the viewer finds them: a jukebox drive with the label's directory,
// and on a multi-user installation the copy in the cache file, which is then searched.
TEST_F(HitSearch, JukeboxAndCacheCopy) {
    add_drive('J', "j");
    reboot();
    write('J', "DISK0000.001/DOCS/TEST.ODT", pages_with(1, 1, 2, "jukebox needle"));
    drive = "J";
    mount_flag = 1;
    EXPECT_EQ(search("jukebox needle"), 1);
    EXPECT_EQ(od_path.clipped(), "J:\\DISK0000.001\\DOCS\\TEST.ODT");
    expect_nothing_left();

    ASSERT_GE(sql::execute("insert into sys_def (multiuser, site_name) values (1, \"x\")"), 0);
    ::setenv("QV_CACHE", "c:\\qvcache.odt", 1);
    EXPECT_EQ(search("jukebox needle"), 1);
    EXPECT_EQ(od_path.clipped(), "C:\\QVCACHE.ODT");
    EXPECT_EQ(read('C', "QVCACHE.ODT"), read('J', "DISK0000.001/DOCS/TEST.ODT"));
    expect_nothing_left();
}

// Every failure of the document's search: the viewer's box where it shows one, text_found 27,
// the page file closed and the screen handed back; the next document starts afresh.
TEST_F(HitSearch, FailuresStopTheDocumentsSearch) {
    struct Case {
        std::string_view name;
        std::function<void()> arrange;
        std::string_view box;  // first line of the box shown; empty: none
    };
    const Case cases[] = {
        {"missing page file", [&] { fs::remove(dir / "e" / "DOCS" / "TEST.ODT"); },
         "ODT file E:\\DOCS\\TEST.ODT could not be opened --> Func(OpenODFile)"},
        {"QV_CACHE unset",
         [&] {
             ASSERT_GE(sql::execute("insert into sys_def (multiuser, site_name) values (1, \"x\")"),
                       0);
         },
         "Environmental variable needs to be set (QV_CACHE=) --> Func(OpenODFile)"},
        {"full cache drive",
         [&] {
             ASSERT_GE(sql::execute("insert into sys_def (multiuser, site_name) values (1, \"x\")"),
                       0);
             ::setenv("QV_CACHE", "C:\\QVCACHE.ODT", 1);
             config.drives[0].free_bytes = 10;
             reboot();
         },
         "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)"},
        {"disk in no drive, Esc", [&] { od_label = "NOWHERE0001"; }, ""},
        {"a read fault before the text",
         [&] {
             const std::string text = pages_with(3, 3, 2, "needle");
             page_text(text);
             total_pages = 3;
             machine->faults().read_fails_at("E:\\DOCS\\TEST.ODT",
                                             static_cast<std::int64_t>(text.find("P2 L2")));
         },
         kUnreadable},
        {"a read fault at the document's first line",
         [&] { machine->faults().read_fails_at("E:\\DOCS\\TEST.ODT", 0); }, kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.drives[0].free_bytes.reset();
        reboot();
        page_text(pages_with(1, 1, 2, "needle"));
        total_pages = 1;
        od_label = "DISK0000001";
        ::unsetenv("QV_CACHE");
        ASSERT_GE(sql::execute("delete from sys_def"), 0);
        c.arrange();
        scan.push("<Esc>");
        const std::size_t shots = scan.screen().snapshots().size();
        EXPECT_EQ(search("needle"), 27);
        EXPECT_EQ(scan.keys_left(), 0u);
        if (!c.box.empty())
            EXPECT_EQ(boxes_shown(scan.screen(), c.box, kExit, shots), 1);
        else
            EXPECT_EQ(
                boxes_shown(
                    scan.screen(), "The optical disk [NOWHERE0001] is not in a drive.",
                    "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit.",
                    shots),
                1);
        expect_nothing_left();
        EXPECT_EQ(scan.screen().text().find(kProgress), std::string::npos);
    }
    // A document after a failed one is searched as if nothing had happened.
    config.drives[0].free_bytes.reset();
    reboot();
    ::unsetenv("QV_CACHE");
    ASSERT_GE(sql::execute("delete from sys_def"), 0);
    od_label = "DISK0000001";
    page_text(pages_with(1, 1, 2, "needle"));
    EXPECT_EQ(search("needle"), 1);
    EXPECT_EQ(abort_flag, 0);
}

// A fault inside the viewer during the scan (an exception from below it) is shown in the failure
// box with its text, and the document's search stops as after any failure.
TEST_F(HitSearch, AFaultInsideTheSearchIsShown) {
    page_text(pages_with(2, 2, 2, "needle"));
    total_pages = 2;
    scan.on_read([thrown = false](int timeout_ms) mutable {
        if (timeout_ms >= 0 && !thrown) {
            thrown = true;
            throw std::runtime_error("the terminal's input has ended");
        }
    });
    scan.push("x");
    EXPECT_EQ(search("needle"), 27);
    EXPECT_EQ(boxes("the terminal's input has ended --> Func(HitTextSearch)"), 1);
    EXPECT_EQ(scan.keys_left(), 0u);
    expect_nothing_left();
    scan.on_read(nullptr);
}

// A test's key script that runs out at the missing-disk prompt passes through, with nothing left
// open.
TEST_F(HitSearch, AnExhaustedKeyScriptPassesThrough) {
    page_text(pages_with(1, 1, 2, "needle"));
    od_label = "NOWHERE0001";
    search_text = "needle";
    EXPECT_THROW(HitTextSearch(0), pc::KeysExhausted);
    expect_nothing_left();
}

}  // namespace
