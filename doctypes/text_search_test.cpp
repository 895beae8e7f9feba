// The hit-list text search on a headless PC with a database made from the installation's schema
// and the installation's own forms, driven as a user drives it: criteria, F10, F6 in the query
// list, the text, the text-search list and back. The viewer side's search of one document is a
// stand-in that records what it was handed and answers as the test tells it, so that each case
// can say exactly which documents hold the text or where the search stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "doctypes/test_support.h"
#include "doctypes/types/records.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"

namespace {

// One document as the search handed it to the viewer side.
struct Searched {
    std::string od_label;        // the disk label
    std::string od_path;         // "\dir\file"
    std::int16_t od_doc_offset;  // the first page
    std::int16_t total_pages;    // the page count
    char drive;                  // the jukebox drive, '0' for none
    std::int16_t mount_flag;     // 1: the jukebox mounts another disk
    std::string search_text;     // the text, as typed
};
std::vector<Searched> searched;
// The answer of the stand-in for a document: what it leaves in text_found (1, 27, or 0).
std::function<std::int16_t(const Searched&)> answer;

}  // namespace

int HitTextSearch(int /*nargs*/) {
    searched.push_back({std::string(od_label.clipped()), std::string(od_path.clipped()),
                        od_doc_offset, total_pages, drive[0], mount_flag,
                        std::string(search_text.clipped())});
    if (answer) {
        const std::int16_t a = answer(searched.back());
        if (a != 0) text_found = a;
    }
    return 0;
}

namespace {

namespace fs = std::filesystem;
using sql::Value;

const std::string kTextHeading = "TEXT SEARCH HIT LIST";
const std::string kQueryHeading = "QUERY BY EXAMPLE HIT LIST";
const std::string kSearching = "Now searching hit list for text entered . . . ";
const std::string kAborted = "Text Search Aborted.";
const std::string kFull = "The first 250 records have been retrieved.";

// The number of a document's page file ("\DOCS\F0007" is document 7).
int document_of(const Searched& s) { return std::stoi(s.od_path.substr(s.od_path.size() - 4)); }

class TextSearchTest : public doctypes::testing::ApplicationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ApplicationTest::SetUp());
        searched.clear();
        answer = nullptr;
    }
    void TearDown() override {
        answer = nullptr;
        ApplicationTest::TearDown();
    }

    // Files document n of the type on a disk: CHAR columns hold "K" and the number, dates and
    // numbers count with n; its page file is \DOCS\F<n>, from page n, of n % 7 + 1 pages.
    void file(const DocType& type, int n, std::string_view label, std::int16_t seq = 1) {
        char key[16], page_file[16];
        std::snprintf(key, sizeof key, "K%04d", n);
        std::snprintf(page_file, sizeof page_file, "F%04d", n);
        std::string text = "insert into " + std::string(type.doc_table) + " values (";
        for (int k = 0; k < doctypes::row_column_count(type); ++k) text += k ? ", ?" : "?";
        text += ")";
        sql::Inputs in{Value("KEY"), Value(seq)};
        for (const DocColumn& c : type.own_columns) {
            switch (c.type) {
                case sql::Type::Char: in.push_back(Value::char_of(key, c.width)); break;
                case sql::Type::Date: in.push_back(Value(sql::Date{33000 + n})); break;
                case sql::Type::Decimal: in.push_back(Value(sql::Decimal::from_int(n))); break;
                default: in.push_back(Value(static_cast<std::int32_t>(n))); break;
            }
        }
        in.push_back(Value(label));
        in.push_back(Value("DOCS"));
        in.push_back(Value(page_file));
        in.push_back(Value(static_cast<std::int16_t>(n)));
        const int pages = n % 7 + 1;
        if (type.total_pages_type == sql::Type::Integer)
            in.push_back(Value(static_cast<std::int32_t>(pages)));
        else
            in.push_back(Value(static_cast<std::int16_t>(pages)));
        in.push_back(Value("  "));
        in.push_back(Value(sql::Date{34000}));
        ASSERT_GE(sql::execute(text, in), 0) << sql::sqlca.engine_message;
    }
    void catalogue(std::string_view label, std::string_view jukebox_id) {
        ASSERT_GE(sql::execute("insert into od_catalog (od_label, jukebox_id) values (?, ?)",
                               {Value(label), Value(jukebox_id)}),
                  0);
    }
    void jukebox(std::string_view id, std::string_view letter) {
        ASSERT_GE(sql::execute("insert into jukebox (id, drive) values (?, ?)",
                               {Value(id), Value(letter)}),
                  0);
    }

    // "Retrieve" of the type with the keys given (which must leave the query list); returns the
    // screens shown meanwhile, oldest first.
    std::vector<std::string> retrieve(const DocType& type, std::string_view script) {
        const std::size_t before = console().snapshots().size();
        keys(script);
        doctypes::query_documents(type);
        return {console().snapshots().begin() + static_cast<std::ptrdiff_t>(before),
                console().snapshots().end()};
    }
    static bool shown(const std::vector<std::string>& shots, std::string_view text) {
        return !screen_with(shots, text).empty();
    }
    // The first screen that shows the query list, and the last screen: the same list after the
    // search when the keys left the text-search list last.
    static void expect_query_list_as_before(const std::vector<std::string>& shots) {
        const auto first = std::find_if(shots.begin(), shots.end(), [](const std::string& s) {
            return s.find(kQueryHeading) != std::string::npos;
        });
        ASSERT_NE(first, shots.end());
        EXPECT_EQ(shots.back(), *first);
    }
    // The documents handed to the viewer side, by number, in the order searched.
    static std::vector<int> searched_numbers() {
        std::vector<int> out;
        for (const Searched& s : searched) out.push_back(document_of(s));
        return out;
    }
};

// Esc at the prompt, or a text of blanks only: nothing is searched, no search window opens, the
// query list goes on.
TEST_F(TextSearchTest, NoTextSearchesNothing) {
    for (int n = 1; n <= 3; ++n) file(doctypes::kInv, n, "DISK1");
    const auto shots = retrieve(doctypes::kInv, "K*<F10><F6>word<Esc><F6>   <Enter><Esc>");
    EXPECT_TRUE(searched.empty());
    EXPECT_FALSE(shown(shots, kSearching));
    EXPECT_FALSE(shown(shots, kTextHeading));
    EXPECT_TRUE(shown(shots, "Text search aborted."));
    expect_query_list_as_before(shots);
}

// No document holds the text: an empty text-search list with the count 0, where F10 opens
// nothing; Esc leaves it, and the query list shows what it showed.
TEST_F(TextSearchTest, NoMatchShowsAnEmptyList) {
    for (int n = 1; n <= 3; ++n) file(doctypes::kInv, n, "DISK1");
    const auto shots = retrieve(doctypes::kInv, "K*<F10><F6>nowhere<Enter><F10><Esc><Esc>");
    EXPECT_EQ(searched_numbers(), (std::vector<int>{1, 2, 3}));
    const auto list = screen_with(shots, kTextHeading);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(at(list, 1, 50, 23), "Total Records Found: 0 ");
    EXPECT_EQ(at(list, 7, 2, 10), std::string(10, ' '));
    // F10 on the empty list: no view, od_path as the search left it.
    EXPECT_EQ(od_path.clipped(), "\\DOCS\\F0003");
    expect_query_list_as_before(shots);
}

// The search stops at the 250th match, whether or not rows are left, with the notice; the rows
// after the 250th match are not searched. 249 matches search every row and show no notice.
TEST_F(TextSearchTest, TheListStopsAt250Matches) {
    for (int n = 1; n <= 260; ++n) file(doctypes::kInv, n, "DISK1");
    struct Case {
        int matching;  // documents 1 to `matching` hold the text
        int searched;  // documents handed to the viewer side
        int listed;
        bool notice;
    };
    for (const Case c :
         {Case{249, 260, 249, false}, Case{250, 250, 250, true}, Case{251, 250, 250, true}}) {
        SCOPED_TRACE(c.matching);
        searched.clear();
        answer = [&](const Searched& s) -> std::int16_t {
            return document_of(s) <= c.matching ? 1 : 0;
        };
        const auto shots = retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Esc><Esc>");
        EXPECT_EQ(static_cast<int>(searched.size()), c.searched);
        const auto list = screen_with(shots, kTextHeading);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(at(list, 1, 50, 25), "Total Records Found: " + std::to_string(c.listed) + " ");
        // The query's own notice shows before F6 in every case; the search's only at 250.
        const auto query = std::find_if(shots.begin(), shots.end(), [](const std::string& s) {
            return s.find(kQueryHeading) != std::string::npos;
        });
        EXPECT_EQ(
            std::any_of(query, shots.end(),
                        [](const std::string& s) { return s.find(kFull) != std::string::npos; }),
            c.notice);
    }
}

// The query lists 250 of its 300 documents; the search goes through all of them in disk-label
// order (then the list's order), so a match may lie beyond the rows the query shows. F10 opens
// the current row of the text-search list, and the list is still there afterwards.
TEST_F(TextSearchTest, EveryDocumentOfTheQueryIsSearchedDiskByDisk) {
    for (int n = 1; n <= 300; ++n) file(doctypes::kInv, n, n % 2 == 0 ? "DISK_A" : "DISK_B");
    answer = [](const Searched& s) -> std::int16_t {
        const int n = document_of(s);
        return n == 298 || n == 1 ? 1 : 0;
    };
    const auto shots = retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Down><F10><Esc><Esc>");
    ASSERT_EQ(searched.size(), 300u);
    const std::vector<int> order = searched_numbers();
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[149], 300);
    EXPECT_EQ(order[150], 1);
    EXPECT_EQ(order[299], 299);
    // The matches in search order: 298 on DISK_A (beyond the 250 the query lists), then 1 on
    // DISK_B.
    const auto list = screen_with(shots, kTextHeading);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(at(list, 1, 50, 23), "Total Records Found: 2 ");
    EXPECT_EQ(at(list, 7, 2, 5), "K0298");
    EXPECT_EQ(at(list, 8, 2, 5), "K0001");
    // F10 on the second row opened document 1 (view_hit sets the document's location; the
    // search left that of document 299, the last it searched).
    EXPECT_EQ(od_path.clipped(), "\\DOCS\\F0001");
    EXPECT_EQ(od_doc_offset, 1);
    // After the view the text-search list showed again before Esc left it.
    const auto after_view = std::find_if(shots.rbegin(), shots.rend(), [](const std::string& s) {
        return s.find(kTextHeading) != std::string::npos;
    });
    EXPECT_NE(after_view, shots.rend());
    expect_query_list_as_before(shots);
    // The query's rows are back in s_tbl: its first row is document 1 again.
    EXPECT_EQ(s_tbl[0][0].clipped(), "K0001");
    EXPECT_EQ(s_tbl[1][0].clipped(), "K0002");
}

// Each document gets its drive and mount flag as the view hand-off gives them: the jukebox's
// drive, "0" for a disk in no jukebox, not catalogued, or whose jukebox has no row; the mount
// flag 1 only for the first document of a jukebox disk other than the one opened last.
TEST_F(TextSearchTest, DriveAndMountFlagPerDocument) {
    catalogue("JUKE_A", "BOX1");
    catalogue("JUKE_B", "BOX1");
    catalogue("SHELF", "N/A");
    catalogue("LOST_BOX", "BOX9");  // no jukebox row for BOX9
    jukebox("BOX1", "J");
    // Disk-label order: JUKE_A (1, 2), JUKE_B (3), LOST_BOX (4), NOWHERE (5), SHELF (6).
    file(doctypes::kInv, 1, "JUKE_A");
    file(doctypes::kInv, 2, "JUKE_A");
    file(doctypes::kInv, 3, "JUKE_B");
    file(doctypes::kInv, 4, "LOST_BOX");
    file(doctypes::kInv, 5, "NOWHERE");
    file(doctypes::kInv, 6, "SHELF");
    struct Expected {
        char drive;
        std::int16_t mount_flag;
    };
    // JUKE_A was opened last by an earlier view: even its first document needs no mount.
    last_label = "JUKE_A";
    retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Esc><Esc>");
    const Expected first_run[] = {{'J', 0}, {'J', 0}, {'J', 1}, {'0', 0}, {'0', 0}, {'0', 0}};
    ASSERT_EQ(searched.size(), 6u);
    for (std::size_t k = 0; k < searched.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(searched[k].drive, first_run[k].drive);
        EXPECT_EQ(searched[k].mount_flag, first_run[k].mount_flag);
        EXPECT_EQ(searched[k].od_path, "\\DOCS\\F000" + std::to_string(k + 1));
        EXPECT_EQ(searched[k].od_doc_offset, static_cast<std::int16_t>(k + 1));
        EXPECT_EQ(searched[k].total_pages, static_cast<std::int16_t>((k + 1) % 7 + 1));
    }
    // The search leaves the last document's disk as the one opened last: a second search
    // mounts JUKE_A again for its first document.
    EXPECT_EQ(last_label.clipped(), "SHELF");
    searched.clear();
    retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Esc><Esc>");
    ASSERT_EQ(searched.size(), 6u);
    EXPECT_EQ(searched[0].mount_flag, 1);
    EXPECT_EQ(searched[1].mount_flag, 0);
}

// A disk that the catalogue lists twice is the singleton lookup's error: the program stops with
// the query module's name, as for every SQL failure of the search.
TEST_F(TextSearchTest, ADiskCataloguedTwiceStopsTheProgram) {
    catalogue("JUKE_A", "BOX1");
    catalogue("JUKE_A", "BOX2");
    file(doctypes::kInv, 1, "JUKE_A");
    EXPECT_EXIT(retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Esc><Esc>"),
                ::testing::ExitedWithCode(1), "error -284 in QVINVQBE");
}

// A stop (Esc in the viewer side, or a failure it reported) after some matches: the notice, no
// list, no further document searched, and the query list with its own rows as before.
TEST_F(TextSearchTest, AStopAfterSomeMatchesListsNothing) {
    for (int n = 1; n <= 8; ++n) file(doctypes::kInv, n, "DISK1");
    answer = [](const Searched& s) -> std::int16_t {
        const int n = document_of(s);
        return n <= 2 ? 1 : n == 3 ? 27 : 0;
    };
    const double start = machine().now_seconds();
    const auto shots = retrieve(doctypes::kInv, "K*<F10><F6>text<Enter><Esc>");
    EXPECT_EQ(searched_numbers(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(shown(shots, kAborted));
    EXPECT_FALSE(shown(shots, kTextHeading));
    EXPECT_GE(machine().now_seconds() - start, 2.0);  // the notice stood for 2 seconds
    expect_query_list_as_before(shots);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(s_tbl[static_cast<std::size_t>(n - 1)][0].clipped(), "K000" + std::to_string(n));
}

// The text-search list of every type: the type's list form with its captions (none for UB8),
// the text-search heading, the matching row in the type's hit-list columns; F1 shows the help,
// F3 and the interrupt leave it as Esc does.
TEST_F(TextSearchTest, EveryTypeListsItsMatchesOnItsForm) {
    for (int k = 1; k <= 2; ++k)
        ASSERT_GE(
            sql::execute("insert into field_def values (?, ?, ?, ?)",
                         {Value(app_code), Value(app_seq), Value(static_cast<std::int16_t>(k)),
                          Value("Top" + std::to_string(k) + "|Cap" + std::to_string(k))}),
            0);
    for (const DocType* t : doctypes::kAllTypes) {
        SCOPED_TRACE(t->type_code);
        searched.clear();
        for (int n = 1; n <= 4; ++n) file(*t, n, "DISK1");
        answer = [](const Searched& s) -> std::int16_t { return document_of(s) == 3 ? 1 : 0; };
        // The criterion on od_label, the field after the own columns.
        std::string script;
        for (std::size_t k = 0; k < t->own_columns.size(); ++k) script += "<Tab>";
        const auto shots = retrieve(
            *t, script + "DISK1<F10><F6>text<Enter><F1><Esc><F3><F6>text<Enter><C-C><Esc>");
        EXPECT_EQ(searched.size(), 8u);
        const auto list = screen_with(shots, kTextHeading);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(at(list, 1, 1, kTextHeading.size()), kTextHeading);
        EXPECT_EQ(at(list, 2, 1, 63),
                  "Move cursor to desired record and press <F10> to view the data.");
        EXPECT_EQ(at(list, 3, 1, 13), "<F1> for HELP");
        EXPECT_EQ(at(list, 1, 50, 23), "Total Records Found: 1 ");
        if (t->has_captions) {
            const int col = t->caption_columns[0];
            EXPECT_EQ(at(list, 4, col, 4), "Top1");
            EXPECT_EQ(at(list, 5, col, 4), "Cap1");
        } else {
            EXPECT_EQ(list[4].find("Top1"), std::string::npos);
        }
        EXPECT_NE(list[7].find("K0003"), std::string::npos) << list[7];
        EXPECT_TRUE(shown(shots, "The documents that match your search"));  // help text 100
        ASSERT_GE(sql::execute("delete from " + std::string(t->doc_table)), 0);
    }
}

// The row the search copies is the hit-list row of the matching document, of the types of the
// table: the general reports' INTEGER page count stays an INTEGER in the row, and the SMALLINT
// global gets its value.
TEST_F(TextSearchTest, MatchingRowsAreTheHitListColumns) {
    for (int n = 1; n <= 3; ++n) file(doctypes::kGrp, n, "DISK1");
    rt::ArrayRow copied;
    answer = [&](const Searched& s) -> std::int16_t {
        if (document_of(s) == 2) return 1;
        if (document_of(s) == 3) copied = s_tbl[0];  // the match, as written during the search
        return 0;
    };
    retrieve(doctypes::kGrp, "K*<F10><F6>text<Enter><Esc><Esc>");
    ASSERT_EQ(searched.size(), 3u);
    EXPECT_EQ(searched[1].total_pages, 3);
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(copied[0].clipped(), "K0002");
    EXPECT_EQ(copied[1].clipped(), "K0002");
    EXPECT_EQ(copied[2].type, sql::Type::Date);
    EXPECT_EQ(copied[2].number, 33002);
    EXPECT_EQ(copied[3].type, sql::Type::Integer);
    EXPECT_EQ(copied[3].number, 3);
}

// F6 on an empty query list asks for nothing: "No records to search." for a second.
TEST_F(TextSearchTest, AnEmptyQueryListHasNothingToSearch) {
    file(doctypes::kInv, 1, "DISK1");
    const double start = machine().now_seconds();
    const auto shots = retrieve(doctypes::kInv, "NONE<F10><F6><Esc>");
    EXPECT_TRUE(shown(shots, "No records to search."));
    EXPECT_FALSE(shown(shots, "Enter Text String to search for: "));
    EXPECT_TRUE(searched.empty());
    EXPECT_GE(machine().now_seconds() - start, 1.0);
}

// The search text goes to the viewer side as typed: quotes, "*", "%" and backslashes are no
// pattern anywhere on the way, and leading blanks stay.
TEST_F(TextSearchTest, TheTextIsHandedOnAsTyped) {
    file(doctypes::kInv, 1, "DISK1");
    retrieve(doctypes::kInv, "K*<F10><F6>  it's \"50%\" *\\x<Enter><Esc><Esc>");
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched[0].search_text, "  it's \"50%\" *\\x");
}

// The cursor's statement of each type, word for word as the search declares it.
TEST(TextSearchStatement, EachTypeOrdersByDiskThenItsListOrder) {
    struct Case {
        const DocType* type;
        std::string_view statement;
    };
    const Case cases[] = {
        {&doctypes::kInv,
         " select * from tmptab order by od_label , number , od_dir , od_file , od_doc_offset"},
        {&doctypes::kChk,
         " select * from tmptab order by od_label , chk_number , od_dir , od_file , od_doc_offset"},
        {&doctypes::kGrp,
         " select * from tmptab order by od_label , report_name , acct_numb , rpt_date"
         " , od_dir , od_file , od_doc_offset"},
        {&doctypes::kPo,
         " select * from tmptab order by od_label , po_number , od_dir , od_file , od_doc_offset"},
        {&doctypes::kRpt,
         " select * from tmptab order by od_label , rpt_date desc , report_name ,"
         " page_no , od_dir , od_file , od_doc_offset"},
        {&doctypes::kStm,
         " select * from tmptab order by od_label , stmt_date desc , cust_name ,"
         " od_dir , od_file , od_doc_offset"},
        {&doctypes::kUb8,
         " select * from tmptab order by od_label , pnumber , apprv_date , od_dir ,"
         " od_file , od_doc_offset"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doctypes::text_search_select(*c.type), c.statement) << c.type->type_code;
    // Only the purchase orders write the heading before the captions.
    for (const DocType* t : doctypes::kAllTypes)
        EXPECT_EQ(t->text_list_heading_first, t == &doctypes::kPo);
}

}  // namespace
