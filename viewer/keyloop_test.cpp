// The key loop, the key line and the help screen: every key of the two tables, the typed page
// step, the first- and last-page notices, and the help file on a 25-row screen.
#include <fstream>
#include <sstream>

#include "viewer/test_support.h"

namespace {

using viewer_testing::DocumentTest;

class KeyLoop : public DocumentTest {
protected:
    // A document of 6 pages on a 40-line overlay, shown from page 1.
    void SetUp() override {
        DocumentTest::SetUp();
        overlay_text(viewer_testing::framed_overlay(40, 90));
        page_text(viewer_testing::numbered_pages(6));
        total_pages = 6;
    }
    // Runs the key loop over the script, which the test ends with an exit key.
    void run(std::string_view script) {
        console = term::HeadlessConsole{};
        machine->attach(&console);
        ASSERT_NO_FATAL_FAILURE(start_view());
        keys(script);
        ViewLoop();
    }
};

// Page moves: one page, a typed step of any size before PgDn or PgUp (capped at the first and
// last page), the first and last page; a step is forgotten by any key that redraws and kept by
// keys that do nothing; a page move keeps the scroll position.
TEST_F(KeyLoop, PageMovesAndTheTypedStep) {
    struct Case {
        const char* script;
        std::int32_t page;
        std::int16_t left, top;
    };
    for (const Case& c : {
             Case{"<PgDn>", 2, 0, 0},
             Case{"<PgDn><PgDn>5<PgDn>", 6, 0, 0},
             Case{"<PgDn><PgDn>5<PgUp>", 1, 0, 0},
             Case{"<PgDn><PgDn>2<Down><PgDn>", 4, 0, 1},
             Case{"2<PgDn>", 3, 0, 0},
             Case{"0<PgDn>", 2, 0, 0},
             Case{"99<PgDn>", 6, 0, 0},
             Case{"12<PgDn>1<PgUp>", 5, 0, 0},
             Case{"<C-PgDn>", 6, 0, 0},
             Case{"<C-PgDn><C-PgUp>", 1, 0, 0},
             Case{"<C-PgDn>4<C-PgDn><PgUp>", 2, 0, 0},
             Case{"<C-PgDn>4<End><Pad5><F8><F9><F10><Ins><Del><PgUp>", 2, 0, 0},
             Case{"3<C-PgUp><PgDn>", 4, 0, 0},
             Case{"<C-PgDn>4<F7><PgUp>", 5, 0, 0},
             Case{"<Right><Down><Down><PgDn><PgDn>", 3, 1, 2},
             // The largest steps, and numbers too long for 32 bits, stop at the ends.
             Case{"2147483647<PgDn>", 6, 0, 0},
             Case{"<PgDn><PgDn>2147483647<PgUp>", 1, 0, 0},
             Case{"99999999999999999999<PgDn>", 6, 0, 0},
             Case{"<C-PgDn>4294967296<PgUp>", 1, 0, 0},
         }) {
        SCOPED_TRACE(c.script);
        ASSERT_NO_FATAL_FAILURE(run(std::string(c.script) + "<Esc>"));
        EXPECT_EQ(cur_page, c.page);
        EXPECT_EQ(left_col, c.left);
        EXPECT_EQ(top_line, c.top);
        EXPECT_EQ(page_line(0), Sprintf("P%d L1\r\n", c.page));
        // The key line's arrows stand over the counter's first two digits.
        EXPECT_EQ(shown().text_at(24, 67, 13), Sprintf("\x18\x19%4.4d:000006", c.page));
        page_file.reset();
    }
}

// Scrolling: one row or column with the arrows, fifteen with Tab, Shift-Tab, + and -, back to
// the corner with Home; the position is not limited.
TEST_F(KeyLoop, ScrollKeys) {
    struct Case {
        const char* script;
        std::int16_t left, top;
    };
    for (const Case& c :
         {Case{"<Right><Right><Left>", 1, 0}, Case{"<Left>", -1, 0}, Case{"<Tab>", 15, 0},
          Case{"<S-Tab>", -15, 0}, Case{"+", 0, 15}, Case{"-", 0, -15},
          Case{"<Down><Up><Up>", 0, -1}, Case{"<Tab>++<Home>", 0, 0},
          Case{"<Tab><Tab><Tab><Tab><Tab><Tab><Tab>+++++", 105, 75}}) {
        SCOPED_TRACE(c.script);
        ASSERT_NO_FATAL_FAILURE(run(std::string(c.script) + "<Esc>"));
        EXPECT_EQ(left_col, c.left);
        EXPECT_EQ(top_line, c.top);
        EXPECT_EQ(cur_page, 1);
        page_file.reset();
    }
    // Left from column 0 shows a blank first column.
    ASSERT_NO_FATAL_FAILURE(run("<Left><Esc>"));
    EXPECT_EQ(shown().row_text(0).substr(0, 3), " P1");
}

// Every exit key ends the loop at once, the rest of the script unread.
TEST_F(KeyLoop, ExitKeysEndTheView) {
    for (const char* key : {"<Esc>", "<C-C>", "e", "E", "<F3>", "<Alt-X>"}) {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(run(std::string(key) + "<PgDn>"));
        EXPECT_EQ(console.keys_left(), 1U);
        EXPECT_EQ(cur_page, 1);
        page_file.reset();
    }
}

// Past the last or the first page: the notice box, and the page stays; the key that answers
// the box does nothing else.
TEST_F(KeyLoop, FirstAndLastPageNotices) {
    struct Case {
        const char* script;
        const char* notice;
        std::int32_t page;
    };
    for (const Case& c :
         {Case{"<C-PgDn><PgDn>x", " YOU HAVE REACHED THE LAST PAGE! ", 6},
          Case{"<PgUp>x", " YOU HAVE REACHED THE FIRST PAGE!", 1},
          Case{"<C-PgDn>3<PgDn>x<PgUp>", " YOU HAVE REACHED THE LAST PAGE! ", 5},
          // An extended key answers the box whole: Alt-X's scan code is not
          // the key '-' for the loop.
          Case{"<C-PgDn><PgDn><Alt-X><PgUp>", " YOU HAVE REACHED THE LAST PAGE! ", 5}}) {
        SCOPED_TRACE(c.script);
        ASSERT_NO_FATAL_FAILURE(run(std::string(c.script) + "<Esc>"));
        EXPECT_TRUE(console.was_shown(c.notice));
        EXPECT_TRUE(console.was_shown("Press any key to continue . . . "));
        EXPECT_EQ(cur_page, c.page);
        EXPECT_EQ(top_line, 0);
        page_file.reset();
    }
}

// F7 puts the ruler on row 12 and takes it away again.
TEST_F(KeyLoop, F7TogglesTheRuler) {
    ASSERT_NO_FATAL_FAILURE(run("<F7><Esc>"));
    EXPECT_EQ(ruler_on, 1);
    EXPECT_EQ(shown().attr_map(11, {{0x07, '.'}, {0x70, 'R'}}), std::string(80, 'R'));
    page_file.reset();
    ASSERT_NO_FATAL_FAILURE(run("<F7><F7><Esc>"));
    EXPECT_EQ(ruler_on, 0);
    EXPECT_EQ(shown().attr_map(11, {{0x07, '.'}, {0x70, 'R'}}), std::string(80, '.'));
}

// F2 from the key loop to the 43-row display of 132 columns: the page is drawn again there
// with the key line and the page counter on row 43; F2 again brings both back to row 25.
TEST_F(KeyLoop, F2MovesTheKeyLineAndTheCounterToTheLastRow) {
    config.extra_modes.push_back(pc::DisplayMode{0x1C, 132, 43, false});
    boot();
    std_mode = 3;
    std_rows = 25;
    std_cols = 80;
    alt_mode = 0x1C;
    alt_rows = 43;
    alt_cols = 132;
    std_active = 1;
    const std::string key_line =
        "F1=Help F2=Switch Esc=Exit F4=Print F5=Note  F6=Search F7=Ruler Pg \x18\x19";
    ASSERT_NO_FATAL_FAILURE(run("<F2><Esc>"));
    pc::Picture p = shown();
    ASSERT_EQ(p.rows, 43);
    ASSERT_EQ(p.cols, 132);
    EXPECT_EQ(p.text_at(42, 0, 80), key_line + "0001:000006");
    EXPECT_EQ(p.text_at(42, 80, 52), std::string(52, ' '));
    EXPECT_EQ(p.text_at(24, 0, 8), "|       ");  // row 25 holds the page now
    EXPECT_EQ(p.text_at(0, 0, 6), "P1 L1 ");

    keys("<F2><Esc>");  // the same view goes back to the start display
    ViewLoop();
    p = shown();
    ASSERT_EQ(p.rows, 25);
    EXPECT_EQ(p.text_at(24, 0, 80), key_line + "0001:000006");
}

class KeyLine : public DocumentTest {};

// 69 characters in yellow on the last row: the note mark between F5=Note and F6=Search only
// for a document with notes, the two arrows over the counter's first digits; on the 43-row
// display it stands on row 43.
TEST_F(KeyLine, ShowsTheKeysTheNoteMarkAndTheArrows) {
    struct Case {
        bool wide;
        std::int16_t notes;
        char mark;
    };
    for (const Case& c : {Case{false, 0, ' '}, Case{false, 1, '\x0e'}, Case{true, 1, '\x0e'}}) {
        SCOPED_TRACE(std::string(c.wide ? "43 rows" : "25 rows") + (c.notes ? ", notes" : ""));
        if (c.wide)
            ASSERT_NO_FATAL_FAILURE(wide_display());
        else
            setup_screen();
        has_notes = c.notes;
        bg_color = 1;
        ShowKeyLine();
        const pc::Picture p = shown();
        const int row = c.wide ? 42 : 24;
        EXPECT_EQ(p.text_at(row, 0, 70),
                  std::string("F1=Help F2=Switch Esc=Exit F4=Print F5=Note") + c.mark +
                      " F6=Search F7=Ruler Pg \x18\x19 ");
        EXPECT_EQ(p.attr_map(row, {{0x1E, 'Y'}}).substr(0, 70), std::string(69, 'Y') + "?");
        EXPECT_EQ(p.cursor_row, 0);
        EXPECT_EQ(p.cursor_col, 0);
    }
}

class Help : public DocumentTest {
protected:
    // The screen at the help's key wait (the last picture of the help screen), row by row.
    std::vector<std::string> help_screen() {
        std::vector<std::string> rows;
        for (const std::string& shot : console.snapshots()) {
            if (shot.find("HELP:  Screen ") == std::string::npos) continue;
            rows.clear();
            std::istringstream in(shot);
            for (std::string row; std::getline(in, row);) rows.push_back(row);
        }
        return rows;
    }
};

// On a 25-row screen help lines 1 to 19 stand on rows 5 to 23, line 20 lies under the end
// notice on row 24, line 21 stands on row 25 and further lines are not shown; any key goes
// back to the page, an extended one whole.
TEST_F(Help, ShowsTheLinesThatFitAndTheEndNotice) {
    std::string help;
    for (int n = 1; n <= 23; ++n) help += Sprintf("help line %d\r\n", n);
    write('C', "QV/FRM/OD_VIEW.HLP", help);
    overlay_text(viewer_testing::framed_overlay(30, 60));
    page_text(viewer_testing::numbered_pages(2));
    total_pages = 2;
    ASSERT_NO_FATAL_FAILURE(start_view());
    keys("<F1><PgDn><PgDn><Esc>");
    ViewLoop();
    const std::vector<std::string> rows = help_screen();
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(rows[0].substr(0, 22), "HELP:  Screen  Resume ");
    EXPECT_EQ(rows[1].substr(0, 23), "Ends this Help session.");
    EXPECT_EQ(rows[3], std::string(79, '-') + " ");
    for (int n = 1; n <= 19; ++n)
        EXPECT_EQ(rows[static_cast<std::size_t>(n + 3)].substr(0, 13),
                  Sprintf("help line %-3d", n));
    EXPECT_EQ(rows[23].substr(0, 71),
              " You have reached the end of this help text. Press ENTER to continue.  ");
    EXPECT_EQ(rows[24].substr(0, 13), "help line 21 ");
    EXPECT_EQ(shown().text().find("help line 22"), std::string::npos);
    // The first PgDn resumed the page without moving it; the second moved to page 2.
    EXPECT_EQ(cur_page, 2);
    EXPECT_EQ(page_line(0), "P2 L1\r\n");
}

// The help screen of the installation's help file, whole, with its attributes: the heading
// with " Resume " in reverse video, the rule, the 19 lines on rows 5 to 23, the end notice in
// reverse video on row 24 and nothing on row 25.
TEST_F(Help, TheInstallationsHelpScreen) {
    overlay_text(viewer_testing::framed_overlay(30, 60));
    page_text(viewer_testing::numbered_pages(2));
    total_pages = 2;
    viewer_testing::PrintConsole keyboard;
    machine->attach(&keyboard);
    ASSERT_NO_FATAL_FAILURE(start_view());
    keyboard.push("<F1>x<Esc>");
    ViewLoop();
    ASSERT_EQ(keyboard.waits().size(), 3U);
    const pc::Picture& help = keyboard.waits()[1];
    EXPECT_EQ(
        help.render({{0x07, '.'}, {0x70, 'R'}}),
        viewer_testing::screen_picture(
            80,
            {
                {"HELP:  Screen  Resume", "..............RRRRRRRR."},
                {"Ends this Help session."},
                {""},
                {std::string(79, '-')},
                {"PgDn / PgUp     Next page / previous page. Type a number first to move that"},
                {"                many pages at once (5 then PgDn moves five pages ahead)."},
                {"Ctrl-PgDn       Last page of the document.     Ctrl-PgUp   First page."},
                {"Up / Down       Scroll one line up / down.   Left / Right   One column."},
                {"+ / -           Scroll fifteen lines down / up."},
                {"Tab / Shift-Tab Scroll fifteen columns right / left."},
                {"Home            Back to the top left corner of the page."},
                {"F1              This help screen."},
                {"F2              Switch between the normal display and the wide display"},
                {"                (132 columns, 43 rows), where the installation has one."},
                {"F4              Print menu: print pages with or without the form, to the"},
                {"                printer or to a file, choose the printer, print the notes."},
                {"F5              Notes menu: read the notes of this document, add a note"},
                {"                (a note symbol after F5=Note: the document has notes)."},
                {"F6              Search the document's text for a word, ignoring case. F6 again"},
                {"                with the same text finds the next place it stands."},
                {"F7              Ruler on or off: the middle row in reverse video."},
                {"Alt-P           Print the line under the ruler."},
                {"Esc, F3, E, Alt-X or Ctrl-C   Leave the document and go back to the list."},
                {" You have reached the end of this help text. Press ENTER to continue.  ",
                 std::string(71, 'R') + "."},
                {""},
            }));
    EXPECT_EQ(help.cursor, pc::CursorShape::Hidden);
}

// A missing help file shows its box and the view goes on.
TEST_F(Help, AMissingFileShowsItsBox) {
    std::filesystem::remove(dir / "c" / "QV" / "FRM" / "OD_VIEW.HLP");
    overlay_text(viewer_testing::framed_overlay(30, 60));
    page_text(viewer_testing::numbered_pages(2));
    total_pages = 2;
    ASSERT_NO_FATAL_FAILURE(start_view());
    keys("<F1>x<PgDn><Esc>");
    ViewLoop();
    EXPECT_TRUE(
        console.was_shown("\\QV\\FRM\\OD_VIEW.HLP could not be opened --> Func(HelpDisplay)"));
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(cur_page, 2);
}

// The installation's help file fits the help screen of a 25-row display: at most the 19 lines
// that rows 5 to 23 show, so that nothing stands under the end notice or below it, each of at
// most 79 characters, and it names every key of the viewer.
TEST(HelpFile, FitsTheScreenAndNamesEveryKey) {
    std::ifstream in(sql::testing::source_dir() / "install" / "frm" / "OD_VIEW.HLP",
                     std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<std::string> lines;
    std::string all;
    for (std::string line; std::getline(in, line);) {
        EXPECT_LE(line.size(), 79U) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
        lines.push_back(line);
        all += line + "\n";
    }
    EXPECT_LE(lines.size(), 19U);
    for (const char* key :
         {"PgDn", "PgUp", "Ctrl-PgDn", "Ctrl-PgUp", "Up",  "Down",   "Left", "Right", "+",
          "-",    "Tab",  "Shift-Tab", "Home",      "F1",  "F2",     "F3",   "F4",    "F5",
          "F6",   "F7",   "Alt-P",     "Alt-X",     "Esc", "Ctrl-C", "E,"})
        EXPECT_NE(all.find(key), std::string::npos) << key;
}

}  // namespace
