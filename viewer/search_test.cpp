// Text search in a document: case ignored, from page 1 or on after the last hit on the same
// page, the status line, Esc, the centring of the hit and the page restored after no hit.
#include <algorithm>

#include "viewer/line_match.h"
#include "viewer/test_support.h"

namespace {

using viewer_testing::DocumentTest;
using viewer_testing::PacedConsole;

// Six pages of 20 lines "P<page> L<line>"; a few lines hold words to find.
std::string document() {
    std::string text;
    for (int p = 1; p <= 6; ++p) {
        for (int l = 1; l < 20; ++l) {
            std::string line = Sprintf("P%d L%d", p, l);
            if ((p == 4 && (l == 10 || l == 15)) || (p == 5 && l == 3)) line += " Gadget supply";
            if (p == 2 && l == 2) line += " only the FIRST half";
            if (p == 2 && l == 3) line += " of it here";
            text += line + "\r\n";
        }
        text += "\f\r\n";
    }
    return text;
}

class Search : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        overlay_text(viewer_testing::framed_overlay(66, 70));
        page_text(document());
        total_pages = 6;
    }
    PacedConsole paced;  // keys pressed when the viewer waits for them

    // Starts the view and runs the key loop over the script (ended with Esc by the test); the
    // keys of `ahead` are typed once the script's keys are used up, while the viewer works.
    void run(std::string_view script, std::string_view ahead = "", std::string_view after = "") {
        paced = PacedConsole{};
        machine->attach(&paced);
        ASSERT_NO_FATAL_FAILURE(start_view());
        paced.push(script);
        paced.push_ahead(ahead);
        paced.push(after);
        ViewLoop();
    }
    bool was_shown(std::string_view text) const { return paced.screen().was_shown(text); }
    // The screen row (from 1) shown in reverse video, or 0.
    int highlighted_row() const {
        const pc::Picture p = shown();
        for (int r = 0; r < p.rows - 1; ++r)
            if (p.at(r, 1).attr == 0x70) return r + 1;
        return 0;
    }
};

// A hit: its page, the scroll position centring it, its line in reverse video; a repeated F6
// with the same text on that page goes on after the hit; after a page move, or with another
// text, the search starts again from page 1.
TEST_F(Search, HitsContinueAndRestart) {
    struct Case {
        const char* script;
        std::int32_t page;
        std::int16_t line;  // hit_line
    };
    for (const Case& c : {
             Case{"<F6>gadget<Enter>", 4, 9},
             Case{"<F6>GADGET<Enter>", 4, 9},
             Case{"<C-PgDn><F6>gadget<Enter>", 4, 9},
             Case{"<F6>gadget<Enter><F6><Enter>", 4, 14},
             Case{"<F6>gadget<Enter><F6><Enter><F6><Enter>", 5, 2},
             Case{"<F6>gadget<Enter><PgDn><F6><Enter>", 4, 9},
             Case{"<F6>gadget<Enter><F6>G<Enter>", 4, 9},
             Case{"<F6>p3 l1<Enter>", 3, 0},
         }) {
        SCOPED_TRACE(c.script);
        ASSERT_NO_FATAL_FAILURE(run(std::string(c.script) + "<Esc>"));
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(cur_page, c.page);
        EXPECT_EQ(hit_page, c.page);
        EXPECT_EQ(hit_line, c.line);
        EXPECT_EQ(left_col, 0);
        EXPECT_EQ(page_line(0), Sprintf("P%d L1\r\n", c.page));
        // A hit within the first half of the screen is shown from the top, on its own row.
        EXPECT_EQ(top_line, c.line <= 12 ? 0 : c.line - 12);
        EXPECT_EQ(highlighted_row(), c.line - top_line + 1);
        EXPECT_FALSE(was_shown("Search string not found!"));
        page_file.reset();
    }
}

// No hit, or Esc while searching: the notice in reverse video for two seconds with the bell,
// then the page shown before, at the same scroll position.
TEST_F(Search, NoHitBringsBackThePageShownBefore) {
    struct Case {
        const char* text;
        const char* ahead;  // typed while the search runs
    };
    for (const Case& c :
         {Case{"nowhere", ""}, Case{"gadget", "<Esc>"}, Case{"only the first half of it", ""}}) {
        SCOPED_TRACE(c.text);
        const std::int64_t started = machine->time_seconds();
        ASSERT_NO_FATAL_FAILURE(run(
            std::string("<PgDn><PgDn><Right><Down><F6>") + c.text + "<Enter>", c.ahead, "<Esc>"));
        EXPECT_EQ(paced.screen().bells(), 1);
        EXPECT_GE(machine->time_seconds() - started, 2);
        EXPECT_LT(machine->time_seconds() - started, 4);
        EXPECT_TRUE(was_shown("                    Search string not found!                    "));
        EXPECT_TRUE(was_shown("Searching page 000001 of 000006, Press <Esc> to quit searching!"));
        EXPECT_EQ(cur_page, 3);
        EXPECT_EQ(hit_page, 3);
        EXPECT_EQ(page_line(0), "P3 L1\r\n");
        EXPECT_EQ(left_col, 1);
        EXPECT_EQ(top_line, 1);
        EXPECT_EQ(highlighted_row(), 0);
        EXPECT_EQ(shown().row_text(0).substr(0, 5), "3 L2 ");
        page_file.reset();
    }
}

// An extended key typed while the search runs is taken whole and the search goes on: its scan
// code never passes for Esc (Alt-] sends 0 and 1Bh).
TEST_F(Search, AnExtendedKeyDuringTheSearchIsNoEsc) {
    paced = PacedConsole{};
    machine->attach(&paced);
    ASSERT_NO_FATAL_FAILURE(start_view());
    paced.push("<F6>gadget<Enter>");
    paced.push_ahead(pc::Key{0, 0x1B});  // Alt-]
    paced.push("<Esc>");
    ViewLoop();
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(hit_page, 4);
    EXPECT_EQ(hit_line, 9);
    EXPECT_FALSE(was_shown("Search string not found!"));
    EXPECT_EQ(paced.keys_left(), 0u);
    page_file.reset();
}

// A repeated search goes on after the last hit to the last page, then from page 1 back to where
// it began: after a search that Esc stopped, a text standing only on page 1 is found; after the
// last hit the first comes again; a text on one line only is found there again.
TEST_F(Search, ARepeatedSearchGoesRoundTheDocument) {
    struct Case {
        const char* script;
        const char* ahead;  // typed while the first search runs
        const char* after;  // then pressed
        std::int32_t page;
        std::int16_t line;
    };
    for (const Case& c : {
             Case{"<PgDn><F6>p1 l2<Enter>", "<Esc>", "<F6><Enter>", 1, 1},
             Case{"<F6>gadget<Enter><F6><Enter><F6><Enter><F6><Enter>", "", "", 4, 9},
             Case{"<PgDn><F6>only the FIRST<Enter><F6><Enter>", "", "", 2, 1},
         }) {
        SCOPED_TRACE(c.script);
        ASSERT_NO_FATAL_FAILURE(run(c.script, c.ahead, std::string(c.after) + "<Esc>"));
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(cur_page, c.page);
        EXPECT_EQ(hit_page, c.page);
        EXPECT_EQ(hit_line, c.line);
        EXPECT_EQ(highlighted_row(), c.line + 1);
        EXPECT_EQ(paced.keys_left(), 0U);
        page_file.reset();
    }
    // A text the document does not hold is not found, also when searched again.
    ASSERT_NO_FATAL_FAILURE(run("<PgDn><F6>nowhere<Enter><F6><Enter><Esc>"));
    EXPECT_EQ(cur_page, 2);
    EXPECT_EQ(highlighted_row(), 0);
    EXPECT_EQ(paced.keys_left(), 0U);
}

// Esc read at the very poll after the hit's line: the page shown before comes back, and a
// repeated search on it starts from its first line, not after the line of the hit it never
// showed.
TEST_F(Search, AHitThatEscStoppedLeavesNoLineBehind) {
    viewer_testing::PrintConsole keyboard;  // Esc at one poll, the keys when the view waits
    machine->attach(&keyboard);
    ASSERT_NO_FATAL_FAILURE(start_view());
    keyboard.push("<PgDn><PgDn><PgDn><F6>gadget<Enter><F6><Enter><Esc>");
    // Polls after each line and after each page read: pages 1 to 3 of 20 lines, the reads of
    // pages 2, 3 and 4, then lines 0 to 9 of page 4, where the first hit stands.
    keyboard.esc_at_poll(3 * 20 + 3 + 10);
    ViewLoop();
    EXPECT_TRUE(keyboard.screen().was_shown("Search string not found!"));
    EXPECT_EQ(cur_page, 4);
    EXPECT_EQ(hit_page, 4);
    EXPECT_EQ(hit_line, 9);
    EXPECT_EQ(keyboard.keys_left(), 0U);
}

// Every page the view shows is searched: a last page that the file ends without a form feed too.
TEST_F(Search, TheLastPageWithoutAFormFeedIsSearched) {
    page_text(viewer_testing::numbered_pages(2) + "P3 L1\r\nP3 L2 the end\r\n");
    total_pages = 3;
    ASSERT_NO_FATAL_FAILURE(run("<F6>the end<Enter><Esc>"));
    EXPECT_EQ(page_count, 3);
    EXPECT_EQ(cur_page, 3);
    EXPECT_EQ(hit_line, 1);
    EXPECT_FALSE(was_shown("Search string not found!"));
}

// Esc or an empty text at the prompt only redraws the page; nothing is searched.
TEST_F(Search, EscOrAnEmptyTextAtThePrompt) {
    for (const char* script :
         {"<PgDn><F6>gadget<Esc>", "<PgDn><F6><Enter>", "<PgDn><F6>   <Enter>"}) {
        SCOPED_TRACE(script);
        ASSERT_NO_FATAL_FAILURE(run(std::string(script) + "<Esc>"));
        EXPECT_FALSE(was_shown("Searching page"));
        EXPECT_EQ(cur_page, 2);
        EXPECT_EQ(hit_page, 0);
        EXPECT_EQ(shown().row_text(0).substr(0, 6), "P2 L1 ");
        page_file.reset();
    }
}

// The prompt, its field in reverse video, and the last text offered again.
TEST_F(Search, ThePromptOffersTheLastText) {
    ASSERT_NO_FATAL_FAILURE(run("<F6>gadget<Enter><F6><Esc><Esc>"));
    bool seen = false;
    for (const std::string& shot : paced.screen().snapshots())
        if (shot.find("Text: gadget") != std::string::npos) seen = true;
    EXPECT_TRUE(seen);
}

class Centring : public DocumentTest {
protected:
    PacedConsole paced;
};

// The hit line near the middle of the screen: 0 for a hit in the first half, so that the
// overlay's last line stands on the second-to-last row for a hit near the end of a 66-line
// overlay, the hit's line minus half the screen in between; the highlighted row is the composed
// row, row_offset lines further down.
TEST_F(Centring, TheHitStandsNearTheMiddle) {
    struct Case {
        int line;  // page line of the hit, from 0
        std::int16_t row_offset;
        std::int16_t top;
        int screen_row;  // the highlighted row, from 1
    };
    for (const Case& c :
         {Case{2, 0, 0, 3}, Case{12, 0, 0, 13}, Case{13, 0, 1, 13}, Case{30, 0, 18, 13},
          Case{30, 1, 18, 14}, Case{54, 0, 42, 13}, Case{55, 0, 42, 14}, Case{64, 0, 42, 23}}) {
        SCOPED_TRACE(Sprintf("hit line %d, row offset %d", c.line, c.row_offset));
        std::string page;
        for (int l = 0; l < 70; ++l) page += (l == c.line ? "needle" : "hay") + std::string("\r\n");
        page += "\f\r\n";
        overlay_text(viewer_testing::framed_overlay(66, 70));
        page_text(page);
        total_pages = 1;
        row_offset = c.row_offset;
        paced = PacedConsole{};
        machine->attach(&paced);
        ASSERT_NO_FATAL_FAILURE(start_view());
        paced.push("<F6>needle<Enter><Esc>");
        ViewLoop();
        EXPECT_EQ(hit_line, c.line);
        EXPECT_EQ(top_line, c.top);
        const pc::Picture p = shown();
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(p.at(r, 1).attr, r + 1 == c.screen_row ? 0x70 : 0x07) << "row " << r + 1;
        EXPECT_EQ(p.row_text(c.screen_row - 1).substr(0, 8), "needle  ");
        page_file.reset();
    }
}

// A page that cannot be read during the search ends the view after its box.
TEST_F(Search, AnUnreadablePageEndsTheView) {
    overlay_text(viewer_testing::framed_overlay(30, 40));
    page_text(viewer_testing::numbered_pages(2) + viewer_testing::numbered_page(3, 90) +
              viewer_testing::numbered_pages(1));
    total_pages = 3;
    ASSERT_NO_FATAL_FAILURE(run("<F6>nowhere<Enter>x"));
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(page_file, nullptr);
    EXPECT_TRUE(was_shown("Total Data Lines Exceeds 80. --> Proc(ReadPage)"));
    EXPECT_EQ(paced.keys_left(), 0U);
}

// The line match over short lines and long ones (up to the 160 characters a line holds): the
// text at the line's start and end, in any case, cut by the line's end or by a NUL, and bytes
// next to the letters (@ and `, [ and {) that no capital stands for.
TEST(LineMatch, TheTextIsFoundWhereverItStandsInShortAndLongLines) {
    struct Case {
        std::size_t before;  // characters before the text in the line
        std::string text;    // what the line holds at that place
        std::size_t after;   // characters after it
        std::string wanted;  // the search text
        bool holds;
    };
    const Case cases[] = {
        {0, "Gadget", 0, "GADGET", true},
        {0, "gadget", 60, "GaDgEt", true},
        {40, "GADGET", 0, "gadget", true},
        {100, "gadget\r\n", 0, "GADGET", true},
        {140, "gadget", 0, "GADGET", true},
        {147, "gadget", 7, "GADGET", true},
        {154, "gadget", 0, "GADGET", true},
        {155, "gadget", 0, "GADGET", false},
        {150, "gadgex", 4, "GADGET", false},
        {10, "gad", 0, "GADGET", false},
        {10, "@[`{", 140, "`{@[", false},
        {10, "@[`{", 140, "@[`{", true},
        {3, "x", 0, "", true},
        {20, std::string("gad\0get", 7), 10, "GADGET", false},
        {120, "NORTHWIND  TRADERS", 10, "northwind  traders", true},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.before, '.') + c.text + std::string(c.after, '.');
        text.resize(std::min<std::size_t>(text.size(), kLineChars));
        TextLine line{};
        line.fill('x');  // bytes after the line's NUL belong to no line
        std::copy(text.begin(), text.end(), line.begin());
        line[text.size()] = '\0';
        LineCopy copy{};
        EXPECT_EQ(LineHolds(line, WantedFrom(c.wanted), copy), c.holds)
            << c.before << " " << c.text << " " << c.after << " " << c.wanted;
    }
}

}  // namespace
