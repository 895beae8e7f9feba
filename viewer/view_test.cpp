// The viewer's entry and what its steps share: the message box, the abort flag, the busy wait
// and the trimming of texts.
#include <functional>
#include <stdexcept>

#include "viewer/test_support.h"

namespace {

using viewer_testing::ViewerTest;

class MessageBox : public ViewerTest {};

// The box takes its width from the longer line, centres both lines, rings and returns the key.
TEST_F(MessageBox, CentresBothLinesAndReturnsTheKey) {
    setup_screen();
    keys("x");
    const std::int16_t key = MessageWindow("A longer first line", "Second", 0x04, 0x0E);
    EXPECT_EQ(key, 'x');
    const auto& shots = console.snapshots();
    ASSERT_FALSE(shots.empty());
    EXPECT_NE(shots.back().find("A longer first line"), std::string::npos);
    // After the key the box is gone and the screen is as it was.
    EXPECT_EQ(shown().text().find("Second"), std::string::npos);
}

// An extended key answers 0 and is read whole: its scan code does not wait for the caller as a
// key of its own.
TEST_F(MessageBox, AnExtendedKeyIsReadWhole) {
    setup_screen();
    keys("<Alt-X>x");
    EXPECT_EQ(MessageWindow("first", "second", 0x04, 0x0E), 0);
    EXPECT_EQ(machine->dos_read_key(), 'x');
}

// Where the box stands and where its lines stand in it: centred across the screen, the width
// from the longer line (both alike when they are equal), each line centred in it; a line wider
// than the screen allows is broken at a blank onto the box's next row (a word longer than the
// box is cut), so that every line shows whole and the box grows by the rows it needs.
TEST_F(MessageBox, PositionsOfTheBoxAndItsLines) {
    const std::string exit_line = viewer_testing::kExitLine;
    // A row inside the box: `col` - 1 blanks and the text, filled out to the inner width.
    auto at = [](int col, std::string_view text) {
        return std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text);
    };
    struct Case {
        const char* name;
        std::string first, second;
        int left, top;                  // the border's top-left corner, screen column and row
        int width;                      // inner width
        std::vector<std::string> rows;  // the inner rows, each filled out to the width
    };
    const Case cases[] = {
        {"equal lengths",
         "abcdef",
         "ghijkl",
         33,
         8,
         10,
         {"", at(2, "abcdef"), at(2, "ghijkl"), ""}},
        {"longer first",
         "A longer first line",
         "Second",
         26,
         8,
         23,
         {"", at(2, "A longer first line"), at(8, "Second"), ""}},
        {"longer second",
         "Short",
         "The longer second line",
         25,
         8,
         26,
         {"", at(10, "Short"), at(2, "The longer second line"), ""}},
        {"first line wider than the screen",
         "Form Overlay file D:\\QV\\FRM\\INVOICE.FOV could not be opened --> Func(OpenFrmFile)",
         exit_line,
         1,
         8,
         78,
         {"", at(8, "Form Overlay file D:\\QV\\FRM\\INVOICE.FOV could not be opened -->"),
          at(31, "Func(OpenFrmFile)"), at(2, exit_line), ""}},
        {"a word longer than the box",
         std::string(90, 'x'),
         "ok",
         1,
         8,
         78,
         {"", at(2, std::string(77, 'x')), at(34, std::string(13, 'x')), at(39, "ok"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_screen();
        viewer_testing::PrintConsole keyboard;
        machine->attach(&keyboard);
        keyboard.push("x");
        MessageWindow(c.first, c.second, 0x04, 0x0E);
        ASSERT_EQ(keyboard.waits().size(), 1U);
        const pc::Picture& p = keyboard.waits()[0];
        const auto row_at = [&](int row) { return p.text_at(row - 1, c.left - 1, c.width + 2); };
        EXPECT_EQ(row_at(c.top),
                  "\xDA" + std::string(static_cast<std::size_t>(c.width), '\xC4') + "\xBF");
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            std::string inner = c.rows[i];
            inner.resize(static_cast<std::size_t>(c.width), ' ');
            EXPECT_EQ(row_at(c.top + 1 + static_cast<int>(i)), "\xB3" + inner + "\xB3") << i;
        }
        EXPECT_EQ(row_at(c.top + 1 + static_cast<int>(c.rows.size())),
                  "\xC0" + std::string(static_cast<std::size_t>(c.width), '\xC4') + "\xD9");
        machine->attach(&console);
    }
}

TEST(TrimRightTest, CutsTrailingBlanksOnly) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {Case{"", ""}, Case{"   ", ""}, Case{"a b  ", "a b"},
                          Case{"ab\t ", "ab\t"}, Case{" x", " x"}}) {
        std::string t = c.in;
        TrimRight(t);
        EXPECT_EQ(t, c.out) << '"' << c.in << '"';
    }
}

TEST(SetAbortTest, AnyNonZeroFlagSetsIt) {
    SetAbort(5);
    EXPECT_EQ(abort_flag, 1);
    SetAbort(0);
    EXPECT_EQ(abort_flag, 0);
}

}  // namespace

namespace {

using viewer_testing::boxes_shown;
using viewer_testing::files_below;
namespace fs = std::filesystem;

// A view of the fixture's document: its page file on E:, its overlay on D:.
class ViewStart : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        write('E', "DOCS/TEST.ODT", "First page of the document\r\n\f\r\n");
        write('D', "QV/FRM/TEST.FOV", "+------+\n|      |\n+------+\n");
    }
    void multi_user() {
        ASSERT_GE(sql::execute("insert into sys_def (multiuser, site_name) values (1, \"x\")"), 0);
    }
    void view() { ODView(0); }
};

const std::string& kExit = viewer_testing::kExitLine;

// Each failure of the start-up, from its own fault: its box with the exact lines, then the end
// of the view with the page file closed, no window of the viewer's left, the start mode and
// the normal cursor, and nothing on the drives changed but the cache file.
TEST_F(ViewStart, EveryStartUpFailureShowsItsBoxAndEndsTheView) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string first, second;
        const char* key;
    };
    const Case cases[] = {
        {"no PRN_CODE.SET", [&] { fs::remove(dir / "c/QV/FRM/PRN_CODE.SET"); },
         "\\QV\\FRM\\PRN_CODE.SET could not be opened --> Func(ReadPrnSet)", kExit, "x"},
        {"no such printer", [&] { write('C', "QV/FRM/PRN_CODE.SET", "NOBODY\n"); },
         "You must select a default printer in the System Set Up Utility.",
         "Press any key to exit the program . . . ", "x"},
        {"disk in no drive", [&] { od_label = "NOWHERE0001"; },
         "The optical disk [NOWHERE0001] is not in a drive.",
         "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit.", "<Esc>"},
        {"QV_CACHE unset", [&] { multi_user(); },
         "Environmental variable needs to be set (QV_CACHE=) --> Func(OpenODFile)", kExit, "x"},
        {"page file missing, multi-user",
         [&] {
             multi_user();
             ::setenv("QV_CACHE", "c:\\cache.odt", 1);
             fs::remove(dir / "e/DOCS/TEST.ODT");
         },
         "E:\\DOCS\\TEST.ODT: ODT file NOT found --> Func(OpenODFile)", kExit, "x"},
        {"cache drive too small",
         [&] {
             multi_user();
             ::setenv("QV_CACHE", "F:\\CACHE.ODT", 1);
             add_drive('F', "f");
             config.drives.back().free_bytes = 512;
             write('E', "DOCS/TEST.ODT", std::string(513, 'x'));
             boot();
         },
         "E:\\DOCS\\TEST.ODT: ODT file too large to copy --> Func(OpenODFile)", kExit, "x"},
        {"cache file cannot be made",
         [&] {
             multi_user();
             ::setenv("QV_CACHE", "C:\\NODIR\\CACHE.ODT", 1);
         },
         "QV_CACHE file C:\\NODIR\\CACHE.ODT failed during copy --> Func(OpenODFile)", kExit, "x"},
        {"page file missing", [&] { fs::remove(dir / "e/DOCS/TEST.ODT"); },
         "ODT file E:\\DOCS\\TEST.ODT could not be opened --> Func(OpenODFile)", kExit, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.fault();
        const auto before = files_below(dir);
        keys(c.key);
        view();
        EXPECT_EQ(boxes_shown(console, c.first, c.second), 1);
        EXPECT_EQ(abort_flag, 1);
        EXPECT_EQ(console.keys_left(), 0u);
        EXPECT_EQ(page_file, nullptr);
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(machine->display_mode().mode, 3);
        EXPECT_EQ(pc::cursor_shape(machine->cursor().start, machine->cursor().end),
                  pc::CursorShape::Underline);
        auto after = files_below(dir);
        after.erase("c/CACHE.ODT");
        EXPECT_EQ(after, before);
    }
}

// A failure box as the user meets it, the whole screen with its attributes: the overlay that
// cannot be opened, its first line wider than the screen broken onto a second row, over the
// cleared screen; after the key the view ends.
TEST_F(ViewStart, TheFailureBoxOnTheWholeScreen) {
    overlay_file = "INVOICE.FOV";
    viewer_testing::PrintConsole keyboard;
    machine->attach(&keyboard);
    keyboard.push("x");
    view();
    EXPECT_EQ(abort_flag, 1);
    ASSERT_EQ(keyboard.waits().size(), 1U);
    const std::string rule(78, '\xC4');
    const std::string sides = "r" + std::string(78, 'y') + "r";
    auto inner = [](int col, std::string_view text) {
        std::string row = std::string(static_cast<std::size_t>(col - 1), ' ') + std::string(text);
        row.resize(78, ' ');
        return "\xB3" + row + "\xB3";
    };
    EXPECT_EQ(keyboard.waits()[0].render({{0x07, '.'}, {0x04, 'r'}, {0x0E, 'y'}}),
              viewer_testing::screen_picture(
                  80, {
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {"\xDA" + rule + "\xBF", "r"},
                          {inner(1, ""), sides},
                          {inner(8,
                                 "Form Overlay file D:\\QV\\FRM\\INVOICE.FOV could not be "
                                 "opened -->"),
                           sides},
                          {inner(31, "Func(OpenFrmFile)"), sides},
                          {inner(2, kExit), sides},
                          {inner(1, ""), sides},
                          {"\xC0" + rule + "\xD9", "r"},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                      }));
}

// A view that opens its document: the start-up's values for the first page, the printer's
// string converted, the page file open until the view ends, and the note mark from the count.
TEST_F(ViewStart, StartUpSetsTheViewUpAndTheEndClosesThePageFile) {
    ASSERT_GE(sql::execute("insert into note_head (note_seq, od_label, od_file, od_doc_offset) "
                           "values (0, \"DISK0000001\", \"ST\", 1)"),
              0);
    od_path = "\\DOCS\\TEST";
    keys("<Esc><Esc>");
    InitView();
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(std::string(setup_string.c_str()),
              "\x1b"
              "E" +
                  std::string(64, ' '));
    EXPECT_EQ(std::string(printer_name.clipped()), "DEFAULT");
    EXPECT_EQ(std::string(od_path.clipped()), "E:\\DOCS\\TEST.ODT");
    ASSERT_NE(page_file, nullptr);
    EXPECT_EQ(note_file, "ST");
    EXPECT_EQ(has_notes, 1);
    EXPECT_EQ(cur_page, 1);
    EXPECT_EQ(out_device, "PRN");
    EXPECT_EQ(print_overlay, 1);
    EXPECT_EQ(msg_exit, kExit);
}

// Two views in a row: the second starts afresh, and Esc at the disk prompt of the first left no
// box behind and no flag set for the second.
TEST_F(ViewStart, TwoViewsInARowStartAfresh) {
    od_label = "NOWHERE0001";
    keys("<Esc>");
    view();
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(boxes_shown(console, "not in a drive", "press <Enter>"), 1);

    od_label = "DISK0000001";
    od_path = "\\DOCS\\TEST";
    last_search = "old";
    left_col = 5;
    keys("<Esc><Esc>");
    InitView();
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(last_search, "");
    EXPECT_EQ(left_col, 0);
    EXPECT_EQ(top_line, 0);
    EXPECT_EQ(cur_page, 1);
    ASSERT_NE(page_file, nullptr);
    page_file.reset();
}

// The view hands the screen back in the mode it found, also a monochrome one.
TEST_F(ViewStart, TheStartModeComesBack) {
    config.start_mode = 7;
    boot();
    keys("x");
    fs::remove(dir / "c/QV/FRM/PRN_CODE.SET");
    view();
    EXPECT_EQ(machine->display_mode().mode, 7);
    EXPECT_EQ(pc::cursor_shape(machine->cursor().start, machine->cursor().end),
              pc::CursorShape::Underline);
}

// A drive that is not ready meets the critical-error handler: the code is kept, the request
// fails, nobody is asked.
TEST_F(ViewStart, HardErrorsAreRecordedWithoutAPrompt) {
    add_drive('G', "g");
    config.drives.back().not_ready = true;
    boot();
    machine->set_critical_error_handler(HardErrorHandler);
    hard_error = 0;
    pc::FindData found;
    EXPECT_NE(machine->find_first("G:*.*", pc::kAttrVolume, found), 0);
    EXPECT_EQ(hard_error, 2);
    EXPECT_EQ(console.presents(), 0);
}

TEST_F(ViewStart, WaitSecondsWaitsForTheClockToAdvance) {
    const std::int64_t start = machine->time_seconds();
    WaitSeconds(2);
    EXPECT_GE(machine->time_seconds() - start, 2);
    EXPECT_LE(machine->time_seconds() - start, 3);
}

// A view of four pages through ODView, with keys pressed when the view waits for one; a test
// changes the world under the view just before a key is pressed.
class ViewFailure : public ViewerTest {
protected:
    static constexpr const char* kPageFile = "E:\\DOCS\\TEST.ODT";
    static constexpr const char* kUnreadable =
        "ODT file E:\\DOCS\\TEST.ODT could not be read --> Proc(ReadPage)";
    viewer_testing::PacedConsole paced;
    std::string text = viewer_testing::numbered_pages(4);

    void SetUp() override {
        ViewerTest::SetUp();
        write('D', "QV/FRM/TEST.FOV", viewer_testing::framed_overlay(10, 40));
        write('E', "DOCS/TEST.ODT", text);
        total_pages = 4;
        paced = viewer_testing::PacedConsole{};
        machine->attach(&paced);
    }
    void TearDown() override {
        machine->attach(nullptr);
        ViewerTest::TearDown();
    }
    // Runs `change` just before the key numbered `key` (from 1) is pressed; 0: before the view.
    void change_at(int key, std::function<void()> change) {
        if (key == 0) {
            change();
            return;
        }
        paced.on_read = [this, key, change, pressed = 0](int timeout_ms) mutable {
            if (timeout_ms < 0 && ++pressed == key) change();
        };
    }
    void view(std::string_view script) {
        od_path = "\\DOCS\\TEST";
        paced.push(script);
        ODView(0);
        paced.on_read = nullptr;
    }
    std::int64_t offset_of(int page) const {
        return static_cast<std::int64_t>(text.find(Sprintf("P%d L1", page)));
    }
    void cut_to(std::int64_t bytes) { fs::resize_file(dir / "e/DOCS/TEST.ODT", bytes); }
};

// A page that cannot be read, however the view reaches it (PgDn, Ctrl-PgDn, PgUp, the index),
// and whatever keeps it from being read (the disk taken out, a read fault, the file cut short
// under the view, before or inside the last page): its box, and the view ends with the page file
// closed and nothing of the viewer's left open; no page is shown blank in its place.
TEST_F(ViewFailure, AnUnreadablePageEndsTheView) {
    struct Case {
        const char* name;
        const char* script;  // the last key answers the box
        int key;             // the key before which the change comes
        std::function<void()> change;
    };
    const Case cases[] = {
        {"disk out, PgDn", "<PgDn>x", 1, [&] { machine->faults().not_ready_after('E', 0); }},
        {"disk out, PgUp", "<PgDn><PgUp>x", 2, [&] { machine->faults().not_ready_after('E', 0); }},
        {"read fault, Ctrl-PgDn", "<C-PgDn>x", 1,
         [&] { machine->faults().read_fails_at(kPageFile, offset_of(3)); }},
        {"cut inside page 2, PgDn", "<PgDn>x", 1, [&] { cut_to(offset_of(2) + 9); }},
        {"cut before the last page, Ctrl-PgDn", "<C-PgDn>x", 1, [&] { cut_to(offset_of(3)); }},
        {"read fault, the index", "x", 0,
         [&] { machine->faults().read_fails_at(kPageFile, offset_of(3)); }},
        {"read fault, the first line", "x", 0,
         [&] { machine->faults().read_fails_at(kPageFile, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        change_at(c.key, c.change);
        view(c.script);
        EXPECT_EQ(boxes_shown(paced.screen(), kUnreadable, kExit), 1);
        EXPECT_EQ(abort_flag, 1);
        EXPECT_EQ(paced.keys_left(), 0u);
        EXPECT_EQ(page_file, nullptr);
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(machine->display_mode().mode, 3);
    }
}

// Esc while the index loads: the view ends without a box and leaves no page file open; the
// next view of the document opens it again and indexes it whole.
TEST_F(ViewFailure, EscWhileTheIndexLoads) {
    text = viewer_testing::numbered_pages(20);
    write('E', "DOCS/TEST.ODT", text);
    total_pages = 20;
    paced.push_ahead("<Esc>");
    view("");
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(page_file, nullptr);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_FALSE(paced.screen().was_shown("Contact the System Administrator."));
    EXPECT_FALSE(paced.screen().was_shown("P1 L1"));

    view("<C-PgDn><Esc>");
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(page_count, 20);
    EXPECT_EQ(cur_page, 20);
    EXPECT_TRUE(paced.screen().was_shown("P20 L1"));
    EXPECT_EQ(page_file, nullptr);
}

// A view whose document left the end of the file in the page buffer (its last page without a
// form feed, or more pages asked for than the file holds) does not cut the next view's index.
TEST_F(ViewFailure, AnEarlierEndOfFileDoesNotCutTheNextIndex) {
    struct Case {
        const char* name;
        std::string file;
        std::int16_t total;
    };
    for (const Case& c : {Case{"no form feed at the end", "P1 L1\r\nno end", 1},
                          Case{"pages past the end", viewer_testing::numbered_pages(2), 6}}) {
        SCOPED_TRACE(c.name);
        write('E', "DOCS/TEST.ODT", c.file);
        total_pages = c.total;
        view("<C-PgDn><Esc>");
        ASSERT_EQ(abort_flag, 0);
        EXPECT_EQ(PageBuffer.eof_flag, 1);

        write('E', "DOCS/TEST.ODT", text);
        total_pages = 4;
        view("<C-PgDn><Esc>");
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(page_count, 4);
        EXPECT_EQ(cur_page, 4);
        EXPECT_EQ(PageBuffer.page_lines[0].data(), std::string("P4 L1\r\n"));
    }
}

// A fault inside the viewer (an exception from below it) is shown in the failure box with its
// text before the view ends; it is no Esc of the user's.
TEST_F(ViewFailure, AFaultInsideTheViewIsShown) {
    change_at(2, [] { throw std::runtime_error("the terminal's input has ended"); });
    view("<PgDn>x");
    EXPECT_EQ(boxes_shown(paced.screen(), "the terminal's input has ended --> Func(ODView)", kExit),
              1);
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(paced.keys_left(), 0u);
    EXPECT_EQ(page_file, nullptr);
    EXPECT_EQ(screen_state.window_depth, 0);
}

}  // namespace
