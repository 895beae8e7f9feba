// Printing pages, lines and notes: the printouts byte for byte (golden files of a page range with
// and without the overlay, to the printer and to a file), the page held in memory, Esc during a
// range, the line the ruler highlights, line prints appending to a file, the notes newest first,
// and every output failure: no printer device, a file that cannot be created, a full disk, a
// print command that fails.
#include <sys/stat.h>

#include <functional>

#include "platform/runtime/runtime.h"
#include "viewer/test_support.h"

namespace {

using viewer_testing::PrintTest;

// Page p as printed: composed on the form (overlay on) or as read (overlay off), in text mode.
std::string composed_printout(int p) {
    auto cell = [](const std::string& text) { return text + std::string(9 - text.size(), ' '); };
    return "+------------------+\r\n"
           "|Invoice: " +
           cell("INV-" + std::to_string(p)) +
           "|\r\n"
           "|Amount:  " +
           cell(std::to_string(p) + ".00") +
           "|\r\n"
           "|                  |\r\n"
           "+------------------+\r\n";
}
std::string text_printout(int p) {
    return "INV-" + std::to_string(p) + "\r\r\n" + std::to_string(p) + ".00\r\r\n\f\r\r\n";
}
const std::string kEject = "\f\r";

// A golden file of viewer/testdata.
std::string golden(const std::string& name) {
    std::ifstream in(sql::testing::source_dir() / "viewer" / "testdata" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Printing : public PrintTest {
protected:
    // The page shown is in the page buffer and the composed page (after a printout read others).
    void expect_page_shown(int p) const {
        EXPECT_EQ(page_line(0), "INV-" + std::to_string(p) + "\r\n");
        EXPECT_EQ(composed(1), "|Invoice: INV-" + std::to_string(p) + "    |\n");
    }
    // A range printout of the current settings.
    void print_pages(std::int32_t from, std::int32_t to) {
        print_from = from;
        print_to = to;
        PrintDocument();
    }
};

// Pages 2 to 3, with and without the overlay, to the printer (PRN mapped to a host file: the
// set-up string, a form feed after each page, CR LF line ends) and to a file (the text alone);
// the page shown before is back in memory afterwards and no window is left open.
TEST_F(Printing, PageRangeGoldenFiles) {
    struct Case {
        std::int16_t overlay, to_file;
        const char* golden;
    };
    for (const Case& c :
         {Case{1, 0, "pages_2_3_overlay_printer.prn"}, Case{0, 0, "pages_2_3_text_printer.prn"},
          Case{1, 1, "pages_2_3_overlay_file.prn"}, Case{0, 1, "pages_2_3_text_file.prn"}}) {
        SCOPED_TRACE(c.golden);
        std::filesystem::remove(printer_file);
        print_overlay = c.overlay;
        to_file = c.to_file;
        out_device = c.to_file ? "OUTFILE" : "PRN";
        print_pages(2, 3);
        EXPECT_EQ(c.to_file ? file("OUTFILE") : printed(), golden(c.golden));
        if (c.to_file) {
            EXPECT_EQ(printed(), "");
        }
        expect_page_shown(1);
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(abort_flag, 0);
    }
    // The bar that was shown while the pages went out.
    EXPECT_TRUE(was_shown(" Sending page(s) to printer . . .  "));
    EXPECT_TRUE(was_shown(" Sending page(s) to OUTFILE . . .  "));
}

// A range of the page shown alone prints it from memory (the page file is not read again); a
// range of 3 to 5 reads from page 1 and prints 3, 4 and 5; a page file that ends before the
// range does stops there without a box.
TEST_F(Printing, WhichPagesAreRead) {
    page_file.reset();  // any read of the page file would now give an empty page
    print_pages(1, 1);
    EXPECT_EQ(printed(), setup_bytes() + composed_printout(1) + kEject);

    std::filesystem::remove(printer_file);
    ASSERT_NO_FATAL_FAILURE(open_pages());
    print_pages(3, 5);
    EXPECT_EQ(printed(), setup_bytes() + composed_printout(3) + kEject + composed_printout(4) +
                             kEject + composed_printout(5) + kEject);

    // Four invoices in a document of six pages: the index ends with the empty page after the
    // fourth, and a range to page 6 ends with it.
    page_file.reset();
    page_text(viewer_testing::invoice_page(1) + viewer_testing::invoice_page(2) +
              viewer_testing::invoice_page(3) + viewer_testing::invoice_page(4));
    ASSERT_NO_FATAL_FAILURE(start_view());
    ASSERT_EQ(page_count, 6);
    std::filesystem::remove(printer_file);
    to_file = 1;
    out_device = "SHORT";
    print_overlay = 0;
    print_pages(3, 6);
    EXPECT_EQ(file("SHORT"), text_printout(3) + text_printout(4));
    EXPECT_EQ(keyboard.waits().size(), 0U);  // no box asked for a key
}

// Esc typed while page 4 of the range 3 to 5 prints: page 4 ends after the line being written,
// with its form feed, and page 5 is not printed; the page shown comes back.
TEST_F(Printing, EscDuringARangeEndsThePageBeingPrinted) {
    keyboard.esc_at_poll(6);  // the check after page 4's first line (page 3 has five)
    print_pages(3, 5);
    EXPECT_EQ(printed(),
              setup_bytes() + composed_printout(3) + kEject + "+------------------+\r\n" + kEject);
    expect_page_shown(1);

    // On the page shown alone, Esc ends the page too, and the printer still gets its form feed.
    std::filesystem::remove(printer_file);
    keyboard.esc_at_poll(2);
    print_pages(1, 1);
    EXPECT_EQ(printed(),
              setup_bytes() + "+------------------+\r\n|Invoice: INV-1    |\r\n" + kEject);
}

// The line print writes the page line that the ruler highlights, as stored and without a form
// feed; two line prints to a file leave both lines, and a page printout afterwards adds to them.
TEST_F(Printing, LinePrintsAppendToTheFile) {
    to_file = 1;
    out_device = "OUTFILE";
    top_line = -10;  // the ruler's row shows composed row 1, page line 0
    print_line = 1;
    PrintDocument();
    EXPECT_EQ(print_line, 0);
    EXPECT_EQ(append_mode, 1);
    top_line = -9;
    print_line = 1;
    PrintDocument();
    EXPECT_EQ(file("OUTFILE"), "INV-1\r\r\n1.00\r\r\n");
    EXPECT_TRUE(was_shown(" Sending line to OUTFILE . . .  "));
    print_pages(2, 2);
    EXPECT_EQ(file("OUTFILE"), "INV-1\r\r\n1.00\r\r\n" + composed_printout(2));

    // To the printer: the set-up string, then the line, no form feed.
    to_file = 0;
    out_device = "PRN";
    top_line = -10;
    print_line = 1;
    PrintDocument();
    EXPECT_EQ(printed(), setup_bytes() + "INV-1\r\r\n");
    // A ruler above the page text prints nothing of the page.
    std::filesystem::remove(printer_file);
    top_line = -20;
    print_line = 1;
    PrintDocument();
    EXPECT_EQ(printed(), setup_bytes());
}

// The line printed is the one in the ruler's row, on the 25-row display and on the 43-row one
// (where the ruler stands on row 21), for several scroll positions and with Alt-P in the key
// loop as with item 7 of the menu, which works in the 25-row display.
TEST_F(Printing, TheLineIsTheOneTheRulerHighlights) {
    to_file = 1;
    out_device = "LINE";
    ruler_on = 1;
    const pc::Byte reverse = screen_state.reverse_attr;
    // The text of the screen row shown in reverse video.
    auto ruler_text = [&]() -> std::string {
        const pc::Picture p = shown();
        for (int r = 0; r < p.rows; ++r)
            if (p.at(r, 0).attr == reverse) return p.row_text(r);
        return "(no ruler)";
    };
    for (const bool wide : {false, true}) {
        if (wide) {
            config.extra_modes.push_back(pc::DisplayMode{0x54, 132, 43, false});
            boot_with_keyboard();
            ASSERT_NO_FATAL_FAILURE(start_view());
            std_mode = 3, std_rows = 25, std_cols = 80;
            alt_mode = 0x54, alt_rows = 43, alt_cols = 132;
            std_active = 1;
            SwitchDisplay();
            ASSERT_EQ(screen_state.screen_rows, 43);
            ruler_on = 1;
        }
        const int half = screen_state.screen_rows / 2;  // the ruler's row, from 1
        for (const int top : {-half + 2, -half + 3, -half + 1, 0}) {
            SCOPED_TRACE(std::to_string(screen_state.screen_rows) + " rows, top " +
                         std::to_string(top));
            top_line = static_cast<std::int16_t>(top);
            DisplayPage(left_col, top_line);
            const std::string row = ruler_text();
            append_mode = 0;
            print_line = 1;
            PrintDocument();
            std::string line = file("LINE");
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            const char* expected = top == -half + 2 ? "INV-1" : top == -half + 3 ? "1.00" : "";
            EXPECT_EQ(line, expected);
            EXPECT_TRUE(line.empty() || row.find(line) != std::string::npos) << row;
        }
    }
    // Item 7 of the menu, which has switched to the 25-row display: still the 43-row ruler's.
    top_line = static_cast<std::int16_t>(-21 + 2);
    append_mode = 0;
    press("7");
    PrintMenu();
    EXPECT_EQ(file("LINE"), "INV-1\r\r\n");
    EXPECT_EQ(screen_state.screen_rows, 43);
    EXPECT_EQ(std_active, 0);
}

// The notes newest first, each as a line end, the date, the author's names and the note (the
// names and the note blank-padded as the database holds them), then one form feed on the
// printer; a note whose author has no users_def row prints blank names; Esc between notes stops
// after the note just written and the printer still gets its form feed; to a file, Append adds
// the notes to it and Overwrite replaces it.
TEST_F(Printing, NotesNewestFirst) {
    ASSERT_EQ(sql::execute("insert into users_def values ( 0 , \"ANN\" , \"SMITH\" , \"A\" )"), 0);
    ASSERT_EQ(sql::execute(" insert into note_head values ( 0 , ? , ? , ? )",
                           {sql::Value(od_label), sql::Value(sql::Char<8>("TEST")),
                            sql::Value(od_doc_offset)}),
              0);
    const std::int32_t seq = sql::sqlca.sqlerrd[1];
    struct Note {
        std::int32_t author;
        int month, day;
        const char* text;
    };
    for (const Note& n :
         {Note{1, 1, 2, "the first"}, Note{77, 3, 4, "by nobody we know"}, Note{1, 2, 3, "middle"}})
        ASSERT_EQ(sql::execute(" insert into note_tail values ( ? , ? , ? , ? )",
                               {sql::Value(seq), sql::Value(n.author),
                                sql::Value(sql::Date::from_ymd(1993, n.month, n.day)),
                                sql::Value(sql::Char<50>(n.text))}),
                  0);
    has_notes = 1;
    auto note = [](const char* date, const char* first, const char* last, const char* text) {
        return Sprintf("\r\n  %s   %-15s %-25s\r\n%-50s\r\n", date, first, last, text);
    };
    const std::string all = note("03/04/93", "", "", "by nobody we know") +
                            note("02/03/93", "ANN", "SMITH", "middle") +
                            note("01/02/93", "ANN", "SMITH", "the first");
    PrintNotes();
    EXPECT_EQ(printed(), setup_bytes() + all + kEject);
    EXPECT_TRUE(was_shown("Notes are being printed . . . "));

    to_file = 1;
    out_device = "NOTES";
    PrintNotes();
    EXPECT_EQ(file("NOTES"), all);
    // Append adds to the file, and Overwrite empties it first.
    append_mode = 1;
    PrintNotes();
    EXPECT_EQ(file("NOTES"), all + all);
    append_mode = 0;
    PrintNotes();
    EXPECT_EQ(file("NOTES"), all);

    to_file = 0;
    out_device = "PRN";
    std::filesystem::remove(printer_file);
    keyboard.esc_at_poll(1);
    PrintNotes();
    EXPECT_EQ(printed(), setup_bytes() + note("03/04/93", "", "", "by nobody we know") + kEject);

    // A document without notes says so and prints nothing.
    std::filesystem::remove(printer_file);
    has_notes = 0;
    press("x");
    PrintNotes();
    EXPECT_TRUE(was_shown("There aren't any notes to print."));
    EXPECT_EQ(printed(), "");
}

// Every way the output can fail shows its box once the printout has stopped, and the view goes
// on with the page shown: no printer device, a file that cannot be created, a full disk, a
// print command that fails when it is closed. A line print whose output failed to open leaves
// the next printout printing pages.
TEST_F(Printing, OutputFailuresAreShown) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* box;
    };
    const Case cases[] = {
        {"no printer device", [this] { config.devices.clear(); },
         "Error opening List device PRN, contact the System Administrator."},
        {"a directory in the file's place",
         [this] {
             std::filesystem::create_directories(dir / "c" / "OUTDIR");
             to_file = 1;
             out_device = "OUTDIR";
         },
         "Error opening List device OUTDIR, contact the System Administrator."},
        {"a full disk",
         [this] {
             config.drives[0].free_bytes = 200;
             to_file = 1;
             out_device = "OUTFILE";
         },
         "full."},
        {"a print command that fails",
         [this] {
             config.devices = {{"PRN", pc::DeviceConfig::Kind::Command, "cat >/dev/null; exit 3"}};
         },
         "Error closing List device PRN, contact the System Administrator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pc::Config kept = config;
        c.arrange();
        boot_with_keyboard();
        ASSERT_NO_FATAL_FAILURE(start_view());
        const std::size_t shots = keyboard.screen().snapshots().size();
        press("x");
        print_pages(2, 5);
        EXPECT_EQ(viewer_testing::boxes_shown(keyboard.screen(), c.box,
                                              "Press any key to continue . . . ", shots),
                  1);
        EXPECT_EQ(keyboard.keys_left(), 0U);
        EXPECT_EQ(abort_flag, 0);
        expect_page_shown(1);
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(file("OUTFILE"), "");  // a failed printout is no file
        config = kept;
        to_file = 0;
        out_device = "PRN";
    }

    // The line print that could not open its output: the box, and print_line is cleared.
    config.devices.clear();
    boot_with_keyboard();
    ASSERT_NO_FATAL_FAILURE(start_view());
    press("x");
    print_line = 1;
    PrintDocument();
    EXPECT_EQ(print_line, 0);
    EXPECT_EQ(append_mode, 0);
    to_file = 1;
    out_device = "AFTER";
    print_pages(1, 1);
    EXPECT_EQ(file("AFTER"), composed_printout(1));
}

// A page of the range that cannot be read (the disk taken out, a read fault, the file cut short
// under the view) stops the printout with the page reader's box: the pages before it are
// printed, no form is printed for it or after it, the page file is closed and the view ends.
TEST_F(Printing, AnUnreadablePageStopsThePrintout) {
    const std::string text = [] {
        std::string t;
        for (int p = 1; p <= 6; ++p) t += viewer_testing::invoice_page(p);
        return t;
    }();
    const auto offset_of = [&text](int p) {
        return static_cast<std::int64_t>(text.find("INV-" + std::to_string(p)));
    };
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::int32_t from, to;
        std::string printed;  // after the set-up string
    };
    const Case cases[] = {
        {"the disk taken out", [this] { machine->faults().not_ready_after('E', 0); }, 2, 4, ""},
        {"a read fault in page 3",
         [&] { machine->faults().read_fails_at(kPageFile, offset_of(3) + 4); }, 1, 6,
         composed_printout(1) + kEject + composed_printout(2) + kEject},
        {"the file cut inside page 4",
         [&] { std::filesystem::resize_file(dir / "e/DOCS/TEST.ODT", offset_of(4) + 3); }, 3, 6,
         composed_printout(3) + kEject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page_text(text);
        boot_with_keyboard();
        ASSERT_NO_FATAL_FAILURE(start_view());
        od_path = kPageFile;  // as OpenODFile leaves it
        std::filesystem::remove(printer_file);
        const std::size_t shots = keyboard.screen().snapshots().size();
        c.fault();
        press("x");
        print_pages(c.from, c.to);
        EXPECT_EQ(printed(), setup_bytes() + c.printed);
        EXPECT_EQ(viewer_testing::boxes_shown(
                      keyboard.screen(),
                      "ODT file E:\\DOCS\\TEST.ODT could not be read --> Proc(ReadPage)",
                      viewer_testing::kExitLine, shots),
                  1);
        EXPECT_EQ(keyboard.keys_left(), 0U);
        EXPECT_EQ(abort_flag, 1);
        EXPECT_EQ(page_file, nullptr);
        EXPECT_EQ(screen_state.window_depth, 0);
    }
}

// A printout to a file that fails on a full disk: with Overwrite the earlier file stays as it
// was and no part of the new one is left; with Append what was appended stays and the box says
// the printout is incomplete. Either box names the cause.
TEST_F(Printing, AFailedPrintoutToAFileLeavesNoHalfFile) {
    const std::string earlier = "the earlier printout\r\n";
    for (const std::int16_t appending : {0, 1}) {
        SCOPED_TRACE(appending == 1 ? "append" : "overwrite");
        const pc::Config kept = config;
        config.drives[0].free_bytes = 300;
        boot_with_keyboard();
        ASSERT_NO_FATAL_FAILURE(start_view());
        std::ofstream(dir / "c" / "OUTFILE", std::ios::binary) << earlier;
        const auto files_before = viewer_testing::files_below(dir / "c");
        to_file = 1;
        out_device = "OUTFILE";
        append_mode = appending;
        const std::size_t shots = keyboard.screen().snapshots().size();
        press("x");
        print_pages(1, 5);
        const std::string last_row = appending == 1 ? "incomplete." : "full.";
        EXPECT_EQ(viewer_testing::boxes_shown(keyboard.screen(), last_row,
                                              "Press any key to continue . . . ", shots),
                  1);
        EXPECT_TRUE(was_shown("Error writing List device OUTFILE, contact the System"));
        if (appending == 1) {
            EXPECT_TRUE(was_shown("The printout is"));
            const std::string after = file("OUTFILE");
            EXPECT_EQ(after.substr(0, earlier.size()), earlier);
            EXPECT_EQ(after.size(), earlier.size() + 300);  // what was appended stays
        } else {
            EXPECT_EQ(file("OUTFILE"), earlier);
            EXPECT_EQ(viewer_testing::files_below(dir / "c"), files_before);
        }
        config = kept;
        to_file = 0;
        append_mode = 0;
        out_device = "PRN";
    }
}

// PRN sent to a print command: the command receives the printout on its standard input.
TEST_F(Printing, PrnFeedsAPrintCommand) {
    const std::filesystem::path spool = dir / "spool.out";
    config.devices = {{"PRN", pc::DeviceConfig::Kind::Command, "cat > '" + spool.string() + "'"}};
    boot_with_keyboard();
    ASSERT_NO_FATAL_FAILURE(start_view());
    print_pages(2, 3);
    EXPECT_EQ(read_host(spool), golden("pages_2_3_overlay_printer.prn"));
    EXPECT_EQ(keyboard.waits().size(), 0U);
}

}  // namespace
