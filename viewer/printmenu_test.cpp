// The print menu and its dialogs: where each window stands, the picker over 0, 3 and 7 printers
// move by move, the overlay switch, the destination with its file-name questions and refusals,
// the page range and its messages, the fax notice, and how the menu opens, closes and switches
// the display.
#include <algorithm>
#include <cstring>
#include <vector>

#include "viewer/test_support.h"

namespace {

using viewer_testing::PrintTest;

constexpr pc::Byte kCorner = 0xDA;  // the single border's top-left corner

// The screen's text at a 0-based row and column.
std::string at(const pc::Picture& p, int row, int col, int width) {
    return p.text_at(row, col, width);
}

class PrintMenuTest : public PrintTest {
protected:
    // Runs the print menu over the script, which closes it.
    void run(std::string_view script) { run_keys(script, PrintMenu); }
    // The value shown on a row of the menu (from 1), from column 33 of its inner area.
    static std::string menu_value(const pc::Picture& p, int row) { return at(p, 5 + row, 43, 24); }
    // Bells rung while `body` runs.
    template <class Body>
    int bells(Body body) {
        const int before = keyboard.screen().bells();
        body();
        return keyboard.screen().bells() - before;
    }
};

// The menu at (12, 7) on 80 x 25 with its items and the four settings, the cursor after the
// prompt; the picker, the destination, the page range and the fax notice at (19, 10), (14, 12),
// (14, 13) and (21, 15), each with its border in light cyan.
TEST_F(PrintMenuTest, WindowsStandWhereTheyShould) {
    run("1<Esc>3<Esc>4<Esc>6x<Esc>");
    const pc::Picture& menu = wait(0);
    const char* const expected[] = {
        "                                                        ",
        "   1. Select a printer          <DEFAULT             >  ",
        "   2. Toggle Form Overlay            <Overlayed>        ",
        "   3. Select Output Destination      <printer>          ",
        "   4. Select Page Range to Output    <000001 to 000006> ",
        "   5. Print this document's notes                       ",
        "   6. Fax Document <Menu>                               ",
        "   7. Print Highlighted Line                            ",
        "   8. Print Document                                    ",
        "                                                        ",
        "     Enter Selection Number or <ESC> to Exit:           ",
        "                                                        ",
    };
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(at(menu, 6 + r, 11, 56), expected[r]) << "menu row " << r + 1;
    EXPECT_EQ(menu.at(5, 10).ch, kCorner);
    EXPECT_EQ(menu.at(5, 10).attr, frame_attr);
    EXPECT_NE(menu.row_text(5).find(" Print Menu "), std::string::npos);
    EXPECT_EQ(menu.at(7, 14).attr, window_attr);
    EXPECT_EQ(menu.cursor, pc::CursorShape::Underline);
    EXPECT_EQ(menu.cursor_row, 16);
    EXPECT_EQ(menu.cursor_col, 58);

    struct Dialog {
        std::size_t wait;  // the wait that shows it
        int x, y;          // its inner area's top-left cell, from 1
        int text_col;      // a text of it and where it begins inside, on its row 1 or 2
        int text_row;
        const char* text;
    };
    for (const Dialog& d :
         {Dialog{1, 19, 10, 4, 1, "Move cursor to desired printer and"},
          Dialog{3, 14, 12, 2, 2, "Do you want to print to File or Printer (F/P)?"},
          Dialog{5, 14, 13, 2, 2, "Starting Page: [000001] to Ending Page: [000006]"},
          Dialog{7, 21, 15, 3, 1, "   Fax Option Not Installed."}}) {
        SCOPED_TRACE(d.text);
        const pc::Picture& p = wait(d.wait);
        EXPECT_EQ(p.at(d.y - 2, d.x - 2).ch, kCorner);
        EXPECT_EQ(p.at(d.y - 2, d.x - 2).attr, dialog_frame_attr);
        EXPECT_EQ(at(p, d.y - 2 + d.text_row, d.x - 2 + d.text_col,
                     static_cast<int>(std::strlen(d.text))),
                  d.text);
    }
    EXPECT_EQ(at(wait(7), 15, 22, 32), "Press any key to continue . . . ");
    EXPECT_EQ(wait(7).cursor_col, 21 + 35 - 1);
    // Every dialog gave the menu back as it was.
    for (const std::size_t w : {2U, 4U, 6U, 8U}) EXPECT_EQ(at(wait(w), 7, 11, 56), expected[1]);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(shown().cursor, pc::CursorShape::Hidden);
}

// The printer picker over 7, 3, 1 and 0 printers: every move of the list with the rows shown,
// the cursor's row and the message row; F10 picks the name and the set-up string of the same
// row and the menu shows the name at once; Esc, F3 and Ctrl-C pick nothing.
TEST_F(PrintMenuTest, PrinterPickerMoves) {
    // The names the picker shows (trimmed), the cursor's row among them and the message row.
    struct Step {
        const char* key;
        int first, last;  // the printers shown, by number
        int row;          // the cursor's row, from 1
        bool message;     // "No more records in that direction"
    };
    auto check = [&](int printers, const std::vector<Step>& steps) {
        SCOPED_TRACE(std::to_string(printers) + " printers");
        ASSERT_GE(sql::execute("delete from print_def"), 0);
        for (int n = 1; n <= printers; ++n)
            ASSERT_EQ(sql::execute("insert into print_def values ( ? , ? , \"\" )",
                                   {sql::Value(sql::Char<20>("PRINTER " + std::to_string(n))),
                                    sql::Value(sql::Char<70>("SET<Esc>" + std::to_string(n)))}),
                      0);
        const std::size_t from = waits();
        std::string script = "1";
        for (const Step& s : steps) script += s.key;
        press(script + "<F10><Esc>");
        PrintMenu();
        std::size_t pressed = 0;  // keys of the picker pressed so far
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const Step& s = steps[k];
            SCOPED_TRACE(std::string("after ") + s.key + " (step " + std::to_string(k) + ")");
            pressed += term::parse_keys(s.key).size();
            const pc::Picture& p = wait(from + 1 + pressed);
            for (int i = 0; i < 5; ++i) {
                const int n = s.first + i;
                EXPECT_EQ(at(p, 11 + i, 27, 20),
                          n <= s.last ? Sprintf("%-20s", ("PRINTER " + std::to_string(n)).c_str())
                                      : std::string(20, ' '));
            }
            EXPECT_EQ(p.cursor_row, 10 + s.row);
            EXPECT_EQ(p.cursor_col, 27);
            EXPECT_EQ(at(p, 16, 18, 33),
                      s.message ? "No more records in that direction" : std::string(33, ' '));
            EXPECT_EQ(p.at(16, 18).attr, s.message ? 0x0F : window_attr);
        }
        const Step& last = steps.back();
        const std::string picked = "PRINTER " + std::to_string(last.first + last.row - 1);
        EXPECT_EQ(printer_name.clipped(), picked);
        EXPECT_EQ(std::string(setup_string.c_str()),
                  "SET\x1b" + std::to_string(last.first + last.row - 1) + std::string(61, ' '));
        // The menu showed the pick as soon as the picker closed.
        EXPECT_EQ(menu_value(wait(waits() - 1), 2).substr(0, 22),
                  Sprintf("<%-20s>", picked.c_str()));
    };
    check(7, {{"", 1, 5, 1, false},
              {"<Up>", 1, 5, 1, true},
              {"<Down>", 1, 5, 2, false},
              {"<Down><Down><Down>", 1, 5, 5, false},
              {"<Down>", 2, 6, 5, false},
              {"<Down>", 3, 7, 5, false},
              {"<Down>", 3, 7, 5, true},
              {"<PgDn>", 3, 7, 5, false},
              {"<Down>", 3, 7, 5, true},
              {"<PgUp>", 3, 7, 5, true},
              {"<Home>", 1, 5, 1, false},
              {"<End>", 3, 7, 5, false},
              {"<Up><Up><Up><Up>", 3, 7, 1, false},
              {"<Up>", 2, 6, 1, false},
              {"<Up>", 1, 5, 1, false},
              {"<Up>", 1, 5, 1, true},
              {"<Down><Down><Down><Down><Down>", 2, 6, 5, false}});
    check(3, {{"", 1, 3, 1, false},
              {"<Up>", 1, 3, 1, true},
              {"<Down><Down>", 1, 3, 3, false},
              {"<Down>", 1, 3, 3, true},
              {"<Home>", 1, 3, 1, false},
              {"<End>", 1, 3, 3, false},
              {"<Up>", 1, 3, 2, false}});
    check(1, {{"", 1, 1, 1, false}, {"<Down>", 1, 1, 1, true}, {"<End>", 1, 1, 1, false}});

    // Leaving without a pick keeps printer and string.
    const sql::Char<70> kept = setup_string;
    for (const char* leave : {"<Esc>", "<F3>", "<C-C>"}) {
        SCOPED_TRACE(leave);
        run(std::string("1<Down>") + leave + "<Esc>");
        EXPECT_EQ(printer_name.clipped(), "PRINTER 1");
        EXPECT_EQ(setup_string.view(), kept.view());
    }

    // No printers: the box, and the picker closes with printer and string as they were.
    ASSERT_GE(sql::execute("delete from print_def"), 0);
    run("1x<Esc>");
    EXPECT_TRUE(was_shown("Printers need to be set up in the System menu."));
    EXPECT_EQ(printer_name.clipped(), "PRINTER 1");
    EXPECT_EQ(setup_string.view(), kept.view());
    EXPECT_EQ(screen_state.window_depth, 0);
}

// Item 2 switches the overlay for printing and shows it at once.
TEST_F(PrintMenuTest, ToggleOverlay) {
    run("22<Esc>");
    EXPECT_EQ(menu_value(wait(1), 3).substr(5, 15), "<Not Overlayed>");
    EXPECT_EQ(menu_value(wait(2), 3).substr(5, 15), "<Overlayed>    ");
    EXPECT_EQ(print_overlay, 1);
    run("2<Esc>");
    EXPECT_EQ(print_overlay, 0);
}

// Item 3: the printer, Esc, a file (OUTFILE offered after the printer, the file's own name after
// a file), Esc in the name field, an existing file with Overwrite, Append and Cancel, a blank
// name asked for again.
TEST_F(PrintMenuTest, Destination) {
    const std::string clear = "<Del><Del><Del><Del><Del><Del><Del><Del>";
    struct Case {
        const char* script;
        const char* device;
        std::int16_t to_file, append;
        const char* shown;  // the destination in the menu afterwards
    };
    write('C', "EXISTS", "old text");
    for (const Case& c : {
             Case{"3F<Enter>", "OUTFILE", 1, 0, "<OUTFILE>"},
             Case{"3F<Enter>", "OUTFILE", 1, 0, "<OUTFILE>"},  // the file's own name offered
             Case{"3P", "PRN", 0, 0, "<printer>"},
             Case{"3<Esc>", "PRN", 0, 0, "<printer>"},
             Case{"3xF<Enter>", "OUTFILE", 1, 0, "<OUTFILE>"},
             Case{"3F<Del><Del>REPORT<Esc>", "OUTFILE", 1, 0, "<OUTFILE>"},
             Case{"3p", "PRN", 0, 0, "<printer>"},
             Case{"3fREPORT<Esc>", "PRN", 0, 0, "<printer>"},
             Case{"3f<Del><Del><Del><Del><Del><Del><Del>EXISTS<Enter>xA", "EXISTS", 1, 1,
                  "<EXISTS>"},
             Case{"3F<Enter>o", "EXISTS", 1, 0, "<EXISTS>"},
             Case{"3F<Enter>C<Del><Del><Del><Del><Del><Del>ELSE<Enter>", "ELSE", 1, 0, "<ELSE>"},
         }) {
        SCOPED_TRACE(c.script);
        run(std::string(c.script) + "<Esc>");
        EXPECT_EQ(out_device, c.device);
        EXPECT_EQ(to_file, c.to_file);
        EXPECT_EQ(append_mode, c.append);
        const std::string row = menu_value(wait(waits() - 1), 4);
        EXPECT_EQ(row.substr(5, 12), Sprintf("%-12s", c.shown));
    }
    // The field offers the file chosen before; C shows the refused name in it again.
    run("3F<Esc><Esc>");
    EXPECT_EQ(at(wait(waits() - 2), 12, 48, 8), "ELSE    ");
    write('C', "ELSE", "x");
    run("3F<Enter>C<Esc><Esc>");
    EXPECT_EQ(at(wait(waits() - 3), 12, 13, 50),
              "File exists, Overwrite, Append or Cancel (O,A,C)? ");
    EXPECT_EQ(at(wait(waits() - 2), 12, 48, 8), "ELSE    ");
    EXPECT_EQ(out_device, "ELSE");
    // A blank name is asked for again; a new file leaves append_mode as it was.
    append_mode = 1;
    run("3F" + clear + "<Enter>NEWONE<Enter><Esc>");
    EXPECT_EQ(out_device, "NEWONE");
    EXPECT_EQ(append_mode, 1);
    EXPECT_EQ(to_file, 1);

    // Overwrite empties the file before the printout, Append adds to it.
    append_mode = 0;
    run("3F" + clear + "EXISTS<Enter>O<Esc>");
    print_from = print_to = 1;
    PrintDocument();
    EXPECT_EQ(file("EXISTS").substr(0, 22), "+------------------+\r\n");
    const std::size_t once = file("EXISTS").size();
    run("3F<Enter>A<Esc>");
    print_from = print_to = 1;
    PrintDocument();
    EXPECT_EQ(file("EXISTS").size(), 2 * once);
}

// A name that leaves the current directory, holds a character DOS refuses (a blank among them),
// has an extension or names a device is refused with a notice on the dialog's third row and the
// bell, and the name is asked for again with the refused name in the field; the first good name is
// taken.
TEST_F(PrintMenuTest, RefusedFileNames) {
    const std::string clear = "<Del><Del><Del><Del><Del><Del><Del><Del>";
    struct Case {
        const char* name;
        const char* notice;
    };
    for (const Case& c : {Case{"C:X", "File name must not name a drive or directory."},
                          Case{"..", "File name must not name a drive or directory."},
                          Case{"\\TMP\\X", "File name must not name a drive or directory."},
                          Case{"A*", "File name holds a character DOS does not allow."},
                          Case{"X.TXT", "Type the file name without an extension."},
                          Case{"X.", "Type the file name without an extension."},
                          Case{"A B", "File name holds a character DOS does not allow."},
                          Case{" LEAD", "File name holds a character DOS does not allow."},
                          Case{"PRN", "File name must not name a device."},
                          Case{"lpt1", "File name must not name a device."},
                          Case{"Con", "File name must not name a device."}}) {
        SCOPED_TRACE(c.name);
        out_device = "PRN";
        to_file = 0;
        const int rung =
            bells([&] { run("3F" + clear + c.name + "<Enter>" + clear + "GOOD<Enter><Esc>"); });
        EXPECT_EQ(rung, 1);
        // The field asked for again, before the eight Dels, GOOD, Enter and the menu's Esc.
        const pc::Picture& asked = wait(waits() - 14);
        const std::string notice = c.notice;
        EXPECT_EQ(at(asked, 13, 14 + (50 - static_cast<int>(notice.size())) / 2,
                     static_cast<int>(notice.size())),
                  notice);
        EXPECT_EQ(asked.at(13, 14 + (50 - static_cast<int>(notice.size())) / 2).attr, 0x0F);
        EXPECT_EQ(at(asked, 12, 48, 8), Sprintf("%-8s", c.name));
        EXPECT_EQ(out_device, "GOOD");
        EXPECT_EQ(to_file, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "c" / "X.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "c" / "A B"));
}

// Item 4: numbers outside 1 to page_count, letters and signs are refused with the message and
// the bell; a number is shown with six digits after Enter; equal pages are accepted; an end
// below the start starts both fields again from the stored range; Esc keeps the stored range;
// the field takes six digits and rings at a seventh.
TEST_F(PrintMenuTest, PageRange) {
    const std::string clear = "<Del><Del><Del><Del><Del><Del>";
    const std::string range_message = " Pages must be from 000001 to 000006  ";
    struct Case {
        std::string script;
        std::int32_t from, to;
        int bells;
    };
    for (const Case& c : {
             Case{"4" + clear + "3<Enter>" + clear + "5<Enter>", 3, 5, 0},
             Case{"4" + clear + "4<Enter><Enter>", 4, 6, 0},
             Case{"4" + clear + "0<Enter>" + clear + "2<Enter><Enter>", 2, 6, 1},
             Case{"4" + clear + "-3<Enter>" + clear + "2<Enter><Enter>", 2, 6, 1},
             Case{"4" + clear + "+3<Enter><Enter>", 3, 6, 0},
             Case{"4" + clear + "7<Enter>" + clear + "abc<Enter>" + clear + "2<Enter><Enter>", 2, 6,
                  2},
             Case{"4<Enter>" + clear + "1234567<Enter>" + clear + "6<Enter>", 1, 6, 2},
             Case{"4" + clear + "3<Enter>" + clear + "3<Enter>", 3, 3, 0},
             Case{"4" + clear + "3<Down><Up><PgDn><Enter><Enter>", 3, 6, 0},
             Case{"4" + clear + "5<Enter>" + clear + "2<Enter><Esc>", 1, 6, 1},
             Case{"4" + clear + "5<Esc>", 1, 6, 0},
         }) {
        SCOPED_TRACE(c.script);
        const int rung = bells([&] { run(c.script + "<Esc>"); });
        EXPECT_EQ(print_from, c.from);
        EXPECT_EQ(print_to, c.to);
        EXPECT_EQ(rung, c.bells);
        EXPECT_EQ(
            menu_value(wait(waits() - 1), 5).substr(5, 18),
            Sprintf("<%6.6ld to %6.6ld>", static_cast<long>(c.from), static_cast<long>(c.to)));
    }
    // What the dialog showed on the way: the message, the start as six digits, the stored range
    // again after an end below the start.
    run("4" + clear + "9<Enter>" + clear + "3<Enter>" + clear + "1<Enter><Esc><Esc>");
    EXPECT_EQ(at(wait(waits() - 6), 14, 21, 38), range_message);
    EXPECT_EQ(at(wait(waits() - 4), 13, 30, 6), "000003");
    EXPECT_EQ(at(wait(waits() - 2), 14, 21, 38), "To page must be greater than From page");
    EXPECT_EQ(at(wait(waits() - 2), 13, 30, 6), "000001");
    EXPECT_EQ(at(wait(waits() - 2), 13, 55, 6), "000006");
}

// The menu: Esc closes it without printing; item 7 prints the line and closes it; item 8 prints
// and leaves it open; item 6 only tells that faxing is not there. Reopening resets the range to
// the whole document and keeps the destination, the overlay and the printer.
TEST_F(PrintMenuTest, OpeningAndClosing) {
    run("<Esc>");
    EXPECT_EQ(printed(), "");
    const std::size_t before = waits();
    run("8<Esc>");
    EXPECT_NE(printed(), "");
    EXPECT_EQ(waits() - before, 2U);  // the menu asked again after item 8
    std::filesystem::remove(printer_file);
    top_line = -10;
    run("7");
    EXPECT_EQ(printed(), setup_bytes() + "INV-1\r\r\n");

    run("6x<Esc>");
    EXPECT_EQ(at(wait(waits() - 2), 14, 22, 28), "   Fax Option Not Installed.");

    const std::string clear = "<Del><Del><Del><Del><Del><Del>";
    run("2"
        "3F<Enter>"
        "4" +
        clear + "2<Enter>" + clear + "3<Enter><Esc>");
    EXPECT_EQ(print_from, 2);
    press("<Esc>");
    PrintMenu();
    EXPECT_EQ(print_from, 1);
    EXPECT_EQ(print_to, 6);
    EXPECT_EQ(print_overlay, 0);
    EXPECT_EQ(out_device, "OUTFILE");
    EXPECT_EQ(menu_value(wait(waits() - 1), 5).substr(5, 18), "<000001 to 000006>");
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(screen_state.cur_attr, screen_state.normal_attr);
}

// On the 43-row display the menu switches to the 25-row one, redraws the page there, opens at
// (12, 7), and switches back when it closes.
TEST_F(PrintMenuTest, SwitchesALargeDisplay) {
    config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
    boot_with_keyboard();
    ASSERT_NO_FATAL_FAILURE(start_view());
    alt_mode = 0x54, alt_rows = 43, alt_cols = 132;
    SwitchDisplay();
    ASSERT_EQ(std_active, 0);
    run("<Esc>");
    const pc::Picture& menu = wait(0);
    EXPECT_EQ(menu.rows, 25);
    EXPECT_EQ(menu.at(5, 10).ch, kCorner);
    EXPECT_EQ(at(menu, 1, 0, 20), "|Invoice: INV-1    |");  // the page, drawn before the menu
    EXPECT_EQ(std_active, 0);
    EXPECT_EQ(screen_state.screen_rows, 43);
    EXPECT_EQ(shown().rows, 43);
}

// A page of the range that cannot be read: its box, then the menu closes with the box of the
// failed read, and the key loop ends the view.
TEST_F(PrintMenuTest, AFailedPageReadEndsTheMenuAndTheView) {
    // The document's last page is read only when it is shown or printed: 80 lines.
    std::string pages;
    for (int p = 1; p <= 5; ++p) pages += viewer_testing::invoice_page(p);
    for (int l = 0; l < 80; ++l) pages += "line\r\n";
    page_text(pages);
    ASSERT_NO_FATAL_FAILURE(start_view());
    const std::string clear = "<Del><Del><Del><Del><Del><Del>";
    press("<F4>4" + clear + "5<Enter><Enter>8xx<PgDn>");
    ViewLoop();
    EXPECT_TRUE(was_shown("Total Data Lines Exceeds 80. --> Proc(ReadPage)"));
    EXPECT_TRUE(
        was_shown("There was an error reading the file.Contact the Systems Administrator."));
    EXPECT_EQ(keyboard.keys_left(), 1U);  // the loop ended: the PgDn was never read
    EXPECT_EQ(abort_flag, 1);
    EXPECT_FALSE(page_file);
    EXPECT_EQ(screen_state.window_depth, 0);
}

}  // namespace
