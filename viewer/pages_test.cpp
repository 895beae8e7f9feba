// Page reading and the page index: the plain and the compressed form, the line and page limits,
// the document's start and header, and the index with its loading window and its Esc.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "viewer/simple_page_reader.h"
#include "viewer/test_support.h"

namespace {

using viewer_testing::DocumentTest;
using viewer_testing::numbered_pages;

class PageReading : public DocumentTest {
protected:
    // Reads the first page of a file holding `bytes`, in the form `flag` selects.
    void read_first(std::string_view bytes, std::string_view flag = "N") {
        compress = flag;
        page_text(bytes);
        setup_screen();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        ReadPage();
    }
    static std::string bytes(std::initializer_list<int> list) {
        std::string s;
        for (int b : list) s += static_cast<char>(b);
        return s;
    }
};

// Compressed runs: 0 and a count stand for that many blanks, 0 for 26 and 255 for 32, cut where
// the line reaches 160 characters.
TEST_F(PageReading, CompressedRunsExpandAndStopAtTheLineEnd) {
    struct Case {
        std::string prefix;  // characters before the run
        int count;           // the count byte
        std::size_t blanks;  // blanks the run gives
    };
    for (const Case& c : {Case{"ab", 0, 26}, Case{"ab", 255, 32}, Case{"ab", 5, 5},
                          Case{"ab", 32, 32}, Case{std::string(150, 'x'), 20, 10}}) {
        SCOPED_TRACE(Sprintf("count %d", c.count));
        read_first(c.prefix + bytes({0, c.count}) + "z\r\n\f\r\n", "Y");
        const std::string expanded = c.prefix + std::string(c.blanks, ' ');
        if (expanded.size() == 160) {  // the line is full: the rest begins the next line
            EXPECT_EQ(page_line(0), expanded);
            EXPECT_EQ(page_line(1), "z\r\n");
        } else {
            EXPECT_EQ(page_line(0), expanded + "z\r\n");
        }
        page_file.reset();
    }
}

// "Y" and "y" select the compressed form; anything else reads the bytes as they stand, where a
// NUL ends the line's text.
TEST_F(PageReading, TheCompressFlagSelectsTheForm) {
    struct Case {
        const char* flag;
        std::string line0;
    };
    for (const Case& c : {Case{"Y", "a   b\r\n"}, Case{"y", "a   b\r\n"}, Case{"N", "a"},
                          Case{" ", "a"}, Case{"X", "a"}}) {
        SCOPED_TRACE(std::string("compress '") + c.flag + "'");
        read_first(std::string("a") + bytes({0, 3}) + "b\r\n\f\r\n", c.flag);
        EXPECT_EQ(page_line(0), c.line0);
        EXPECT_EQ(PageBuffer.line_count, 2);
        page_file.reset();
    }
}

// A plain line longer than 160 characters goes on in the next buffer line.
TEST_F(PageReading, ALongLineIsCutAt160Characters) {
    read_first(std::string(200, 'w') + "\r\n\f\r\n");
    EXPECT_EQ(page_line(0), std::string(160, 'w'));
    EXPECT_EQ(page_line(1), std::string(40, 'w') + "\r\n");
    EXPECT_EQ(PageBuffer.line_count, 3);
}

// A page's lines end where it does: a line filled to its 160 characters by runs of blanks, in
// either form, writes nothing into the lines after it, which stay empty after a longer page.
TEST_F(PageReading, AFullLineLeavesTheLinesAfterItEmpty) {
    // 160 characters: runs after single characters, then 15 characters and a run from column
    // 129 on, then the form feed in column 160.
    std::string packed, plain;
    for (int k = 0; k < 8; ++k) {
        packed += std::string("x") + bytes({0, 15});
        plain += "x" + std::string(15, ' ');
    }
    packed += std::string("abcdefghijklmno") + bytes({0, 10}) + "yyyyyy\f\r\n";
    plain += "abcdefghijklmno" + std::string(10, ' ') + "yyyyyy\f\r\n";
    for (const char* flag : {"Y", "N"}) {
        SCOPED_TRACE(flag);
        const std::string line = *flag == 'Y' ? packed : plain;
        read_first(viewer_testing::numbered_page(1, 5) + line, flag);
        ReadPage();
        EXPECT_EQ(PageBuffer.line_count, 1);
        EXPECT_EQ(page_line(0).size(), 160u);
        for (int i = 1; i < kPageLines; ++i) EXPECT_EQ(page_line(i), "") << i;
        page_file.reset();
    }
}

// The form feed may stand on the 79th line; on the 80th the page is refused with its box, the
// page file is closed and the view ends. Either form alike.
TEST_F(PageReading, APageHoldsAt79Lines) {
    struct Case {
        int lines;  // lines of the page, the form-feed line included
        const char* flag;
        bool refused;
    };
    for (const Case& c : {Case{79, "N", false}, Case{80, "N", true}, Case{79, "Y", false},
                          Case{80, "Y", true}, Case{120, "N", true}}) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, compress " + c.flag);
        abort_flag = 0;
        keys("x");
        read_first(viewer_testing::numbered_page(1, c.lines), c.flag);
        EXPECT_EQ(abort_flag, c.refused ? 1 : 0);
        EXPECT_EQ(page_file == nullptr, c.refused);
        EXPECT_EQ(console.was_shown("Total Data Lines Exceeds 80. --> Proc(ReadPage)"), c.refused);
        if (!c.refused)
            EXPECT_EQ(PageBuffer.line_count, c.lines);
        else
            EXPECT_EQ(PageBuffer.line_count, 80);
        console = term::HeadlessConsole{};
        machine->attach(&console);
        page_file.reset();
    }
}

// The end of the file ends a page that has no form feed, in both forms; damaged ends (a line
// without its end, a run without its count, NUL bytes, bytes from 80h on) give what was read.
TEST_F(PageReading, TheEndOfTheFileEndsThePage) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* flag;
        std::vector<std::string> lines;
        int eof;
    };
    const std::vector<Case> cases{
        {"one\r\ntwo\r\n", "N", {"one\r\n", "two\r\n", ""}, 1},
        {"one\r\ntwo\r\n", "Y", {"one\r\n", "two\r\n", ""}, 1},
        {"one\r\nno end", "N", {"one\r\n", "no end"}, 1},
        {"one\r\nno end", "Y", {"one\r\n", "no end"}, 1},
        {"run\0"s, "Y", {"run"}, 1},
        {"nul\0\f\r\nrest\r\n\f\r\nnext\r\n"s, "N", {"nul", "rest\r\n", "\f\r\n"}, 0},
        {"\x80\xff\xe9\r\n\f", "N", {"\x80\xff\xe9\r\n", "\f"}, 1},
        {"", "N", {""}, 1},
        {"", "Y", {""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " compress " + c.flag);
        read_first(c.bytes, c.flag);
        ASSERT_EQ(PageBuffer.line_count, static_cast<int>(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(page_line(static_cast<int>(i)), c.lines[i]) << i;
        EXPECT_EQ(page_line(static_cast<int>(c.lines.size())), "");
        EXPECT_EQ(PageBuffer.eof_flag, c.eof);
        page_file.reset();
    }
}

// A page read leaves the page file right after the page, and at its end when it met the end,
// so that the index can take positions from it.
TEST_F(PageReading, TheFileStandsAfterThePageRead) {
    const std::string text = numbered_pages(3);
    read_first(text);
    EXPECT_EQ(page_file->tell(), static_cast<std::int64_t>(text.size() / 3));
    EXPECT_FALSE(page_file->at_end());
    page_file->seek(static_cast<std::int64_t>(text.size() / 3 * 2));
    ReadPage();
    EXPECT_EQ(page_line(0), "P3 L1\r\n");
    ReadPage();
    EXPECT_EQ(PageBuffer.eof_flag, 1);
    EXPECT_TRUE(page_file->at_end());
    EXPECT_EQ(page_file->tell(), static_cast<std::int64_t>(text.size()));
}

// A long compressed file of dense runs (several in a block, runs side by side, counts that are
// 0s, line feeds and form feeds, runs cut at the line's end, lines over 160 characters, lines
// across the reader's block reads) reads page by page exactly as the byte-at-a-time reader
// (viewer/simple_page_reader.h) reads it, with the lines after each page's last left empty. Three
// files end differently: after a line, inside a line, and between a run's 0 and its count.
TEST_F(PageReading, CompressedPagesReadAsTheyExpand) {
    std::uint32_t state = 20240611;
    const auto below = [&state](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    constexpr int kCounts[] = {0,  1,  2,  3,  10, 12, 13, 15,  16,
                               17, 26, 31, 32, 33, 47, 64, 254, 255};
    std::string file;
    for (int line = 0; file.size() < 300'000; ++line) {
        if (line % 6 == 5) file += "\f";  // the page's last line
        const std::uint32_t pieces = below(12);
        for (std::uint32_t k = 0; k < pieces; ++k) {
            file.append(below(3) == 0 ? below(40) : below(6), static_cast<char>('a' + below(26)));
            if (below(50) == 0) file += '\f';
            file += '\0';
            file += static_cast<char>(kCounts[below(std::size(kCounts))]);
        }
        file += "\r\n";
    }
    using namespace std::string_view_literals;
    for (const std::string_view end : {""sv, "tail"sv, "x\0"sv}) {
        SCOPED_TRACE("ends with " + testing::PrintToString(std::string(end)));
        const std::string bytes = file + std::string(end);
        read_first(bytes, "Y");
        std::size_t pos = 0;
        bool eof = false;
        for (int page = 1; !eof; ++page) {
            if (page > 1) ReadPage();
            const simple_pages::Page page_read = simple_pages::ReadPage(bytes, pos, true);
            const std::vector<std::string>& want = page_read.lines;
            pos = page_read.end;
            eof = page_read.eof;
            ASSERT_LT(want.size(), 79u) << "page " << page;  // the file keeps to the page limit
            ASSERT_EQ(PageBuffer.line_count, static_cast<int>(want.size())) << "page " << page;
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(page_line(static_cast<int>(i)), want[i])
                    << "page " << page << " line " << i;
            ASSERT_EQ(page_line(static_cast<int>(want.size())), "") << "page " << page;
            ASSERT_EQ(PageBuffer.eof_flag, eof ? 1 : 0) << "page " << page;
        }
        page_file.reset();
    }
}

class DocumentStart : public DocumentTest {};

// od_doc_offset counts pages from 1; a first line holding the application code and the line
// after it are skipped; an offset beyond the file stops at its end.
TEST_F(DocumentStart, SkipsToTheDocumentAndPastItsHeader) {
    const std::string header = "INVOICES   INV DOCUMENT 200003\r\n============\r\n";
    struct Case {
        std::int16_t offset;
        bool header;
        std::string first_line;  // page 1 of the document, line 1 ("" at the end of the file)
    };
    for (const Case& c : {Case{1, false, "P1 L1\r\n"}, Case{0, false, "P1 L1\r\n"},
                          Case{3, false, "P3 L1\r\n"}, Case{1, true, "P1 L1\r\n"},
                          Case{2, true, "P2 L1\r\n"}, Case{5, false, ""}, Case{40, false, ""}}) {
        SCOPED_TRACE(Sprintf("offset %d%s", c.offset, c.header ? " with header" : ""));
        std::string text;
        for (int p = 1; p <= 4; ++p)
            text += (c.header && p == c.offset ? header : "") + viewer_testing::numbered_page(p, 5);
        page_text(text);
        setup_screen();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        od_doc_offset = c.offset;
        total_pages = 1;
        reset_view();
        IndexPages();
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(page_line(0), c.first_line);
        page_file.reset();
    }
}

// The first line of a document is read again as its page's when it holds no code, also where
// it ends the file without a line end, and where it runs over the end of the page reader's
// 64 KiB read-ahead block.
TEST_F(DocumentStart, AFirstLineIsReadAgainWhereverItStands) {
    // Pages of 40 lines that end 10 bytes before the block does.
    constexpr std::size_t kBlockEnd = 65536 - 10;
    std::string filler;
    int lines = 0;
    auto add_line = [&](std::size_t bytes) {
        filler += std::string(bytes - 2, 'f') + "\r\n";
        if (++lines % 40 == 0) filler += "\f\r\n";
    };
    while (kBlockEnd - filler.size() > 400) add_line(150);
    std::size_t left = kBlockEnd - filler.size() - 3;  // the last page's form feed line
    for (; left > 150; left -= 100) filler += std::string(98, 'g') + "\r\n";
    filler += std::string(left - 2, 'h') + "\r\n\f\r\n";
    const auto filler_pages =
        static_cast<std::int16_t>(std::count(filler.begin(), filler.end(), '\f'));
    ASSERT_EQ(filler.size(), kBlockEnd);
    struct Case {
        std::string text;
        std::int16_t offset;
        std::string first_line;
    };
    for (const Case& c :
         {Case{viewer_testing::numbered_pages(3) + "TAIL", 4, "TAIL"},
          Case{filler + "ACROSS THE BLOCK\r\nsecond\r\n\f\r\n",
               static_cast<std::int16_t>(filler_pages + 1), "ACROSS THE BLOCK\r\n"}}) {
        SCOPED_TRACE(c.first_line);
        page_text(c.text);
        setup_screen();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        od_doc_offset = c.offset;
        total_pages = 1;
        reset_view();
        IndexPages();
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(page_line(0), c.first_line);
        EXPECT_EQ(page_index[0], static_cast<std::int32_t>(c.text.find(c.first_line)));
        page_file.reset();
    }
}

// The header test looks at the first line only, with the code's trailing blanks cut.
TEST_F(DocumentStart, AFirstLineWithoutTheCodeIsShown) {
    page_text("GENERAL REPORT\r\nINVOICES on the second line\r\n\f\r\n");
    app_code = "INVOICES    ";
    setup_screen();
    ASSERT_NO_FATAL_FAILURE(open_pages());
    IndexPages();
    EXPECT_EQ(page_line(0), "GENERAL REPORT\r\n");
    EXPECT_EQ(page_line(1), "INVOICES on the second line\r\n");
}

class PageIndex : public DocumentTest {
protected:
    void index(std::string_view text, std::int16_t pages) {
        page_text(text);
        total_pages = pages;
        reset_view();
        setup_screen();
        ASSERT_NO_FATAL_FAILURE(open_pages());
        IndexPages();
    }
};

// page_count becomes the pages found: at least 1, at most 1700, fewer when the file ends first;
// every page the index holds reads back as itself, and those beginning at the end are empty.
TEST_F(PageIndex, CountsThePagesOfTheDocument) {
    struct Case {
        int file_pages;
        std::int16_t total;
        std::int32_t count;
    };
    for (const Case& c :
         {Case{3, 3, 3}, Case{3, 0, 1}, Case{3, 1, 1}, Case{3, -7, 1}, Case{1800, 2000, 1700},
          Case{1800, 1700, 1700}, Case{3, 6, 5}, Case{0, 5, 2}}) {
        SCOPED_TRACE(Sprintf("%d pages in the file, total_pages %d", c.file_pages, c.total));
        ASSERT_NO_FATAL_FAILURE(index(numbered_pages(c.file_pages), c.total));
        EXPECT_EQ(abort_flag, 0);
        ASSERT_EQ(page_count, c.count);
        EXPECT_EQ(page_line(0), c.file_pages > 0 ? "P1 L1\r\n" : "");
        for (std::int32_t p = 1; p <= page_count; ++p) {
            page_file->seek(page_index[static_cast<std::size_t>(p - 1)]);
            ReadPage();
            const std::string want = p <= c.file_pages ? Sprintf("P%d L1\r\n", p) : "";
            ASSERT_EQ(page_line(0), want) << "page " << p;
        }
        page_file.reset();
    }
}

// More than 15 pages show the loading window while the index is built, counting the page whose
// start each read will find (2 to 16 for 16 pages); it is gone when the index is done.
TEST_F(PageIndex, TheLoadingWindowShowsFrom16Pages) {
    for (const std::int16_t pages : {15, 16}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        console = term::HeadlessConsole{};
        machine->attach(&console);
        ASSERT_NO_FATAL_FAILURE(index(numbered_pages(pages), pages));
        EXPECT_EQ(abort_flag, 0);
        EXPECT_EQ(page_count, pages);
        EXPECT_EQ(console.was_shown("Please wait, loading page:  2 "), pages == 16);
        EXPECT_EQ(console.was_shown("Please wait, loading page:  15"), pages == 16);
        EXPECT_FALSE(console.was_shown("Please wait, loading page:  17"));
        EXPECT_EQ(screen_state.window_depth, 0);
        EXPECT_EQ(shown().text().find("Please wait"), std::string::npos);
        page_file.reset();
    }
}

// A page that fails to read while the loading window is open: its box, then the window is
// closed and the view ends.
TEST_F(PageIndex, AFailedReadClosesTheLoadingWindow) {
    keys(std::string(20, 'x'));  // the loading polls take keys too; the box takes one
    ASSERT_NO_FATAL_FAILURE(
        index(numbered_pages(8) + viewer_testing::numbered_page(9, 85) + numbered_pages(10), 20));
    EXPECT_EQ(abort_flag, 1);
    EXPECT_TRUE(console.was_shown("Total Data Lines Exceeds 80. --> Proc(ReadPage)"));
    EXPECT_EQ(page_file, nullptr);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_EQ(shown().text().find("Please wait"), std::string::npos);
}

// Esc while loading ends the view without a box; any other key is swallowed and loading goes
// on. An extended key is swallowed whole: its scan code never passes for Esc (Alt-] sends 0
// and 1Bh).
TEST_F(PageIndex, EscStopsTheLoadingAndOtherKeysAreSwallowed) {
    keys("a<F3>b");
    console.push(pc::Key{0, 0x1B});  // Alt-]
    ASSERT_NO_FATAL_FAILURE(index(numbered_pages(20), 20));
    EXPECT_EQ(abort_flag, 0);
    EXPECT_EQ(page_count, 20);
    EXPECT_EQ(console.keys_left(), 0U);
    EXPECT_FALSE(machine->dos_key_waiting());

    keys("x<Esc>y");
    ASSERT_NO_FATAL_FAILURE(index(numbered_pages(20), 20));
    EXPECT_EQ(abort_flag, 1);
    EXPECT_EQ(page_count, 2);  // one read made before Esc was read
    EXPECT_EQ(console.keys_left(), 1U);
    EXPECT_EQ(screen_state.window_depth, 0);
    EXPECT_FALSE(console.was_shown("Contact the System Administrator."));
}

}  // namespace
