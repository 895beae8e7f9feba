// Opening a hit on a headless PC with a database made from the installation's schema: the page
// lookup of each record (its keys, which of several rows with the same keys it takes, the
// sequence number), od_path, the not-found message, and F10 in the query's hit list. The
// viewer is a stand-in that keeps what it was handed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "doctypes/test_support.h"
#include "doctypes/types/records.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"

namespace {

// What the viewer was handed, call by call.
struct Handed {
    std::string od_label, od_path;
    std::int16_t od_doc_offset, total_pages;
    int row;  // the hit list's current row
};
std::vector<Handed> handed;

}  // namespace

int ODView(int /*nargs*/) {
    handed.push_back({std::string(od_label.clipped()), std::string(od_path.clipped()),
                      od_doc_offset, total_pages, rt::CurrentArrayRow()});
    return 0;
}

namespace {

namespace fs = std::filesystem;
using sql::Value;

class ViewHitTest : public doctypes::testing::ApplicationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ApplicationTest::SetUp());
        handed.clear();
    }

    // The own columns' values of document `n`: every document with the same n has the same
    // keys.
    static std::vector<Value> own_values(const DocType& type, int n) {
        std::vector<Value> v;
        for (const DocColumn& c : type.own_columns) {
            switch (c.type) {
                case sql::Type::Char:
                    v.push_back(Value::char_of(std::string(1, 'K') += std::to_string(n), c.width));
                    break;
                case sql::Type::Date: v.push_back(Value(sql::Date{33000 + n})); break;
                case sql::Type::Decimal: v.push_back(Value(sql::Decimal::from_int(n))); break;
                default: v.push_back(Value(static_cast<std::int32_t>(n))); break;
            }
        }
        return v;
    }
    // Files document n of the type, with the location columns given.
    void file(const DocType& type, int n, std::int16_t seq, std::string_view dir_name,
              std::string_view file_name, std::int16_t offset, sql::Date filed) {
        std::string text = "insert into " + std::string(type.doc_table) + " values (";
        for (int k = 0; k < doctypes::row_column_count(type); ++k) text += k ? ", ?" : "?";
        text += ")";
        sql::Inputs in{Value("KEY"), Value(seq)};
        for (const Value& v : own_values(type, n)) in.push_back(v);
        in.push_back(Value("DISK" + std::string(dir_name)));
        in.push_back(Value(dir_name));
        in.push_back(Value(file_name));
        in.push_back(Value(offset));
        if (type.total_pages_type == sql::Type::Integer)
            in.push_back(Value(std::int32_t{7}));
        else
            in.push_back(Value(std::int16_t{7}));
        in.push_back(Value("  "));
        in.push_back(Value(filed));
        ASSERT_GE(sql::execute(text, in), 0) << sql::sqlca.engine_message;
    }
    // Row 1 of s_tbl: the hit-list row of document n.
    static void list_row(const DocType& type, int n) {
        rt::ArrayRow row = own_values(type, n);
        row.push_back(type.total_pages_type == sql::Type::Integer ? Value(std::int32_t{7})
                                                                  : Value(std::int16_t{7}));
        s_tbl[0] = row;
    }
};

// A key filed three times: twice under the program's sequence number, once (filed last) under
// another. INV, CHK and PO open the latest of their own sequence, RPT, STM and UB8 the
// earliest, GRP the latest of all, since its lookup does not look at app_seq.
TEST_F(ViewHitTest, EachTypeTakesItsRowOfAKeyFiledTwice) {
    struct Case {
        const DocType* type;
        std::string_view dir;  // od_dir of the row opened
    };
    const Case cases[] = {
        {&doctypes::kInv, "NEW"}, {&doctypes::kChk, "NEW"}, {&doctypes::kGrp, "SEQ9"},
        {&doctypes::kPo, "NEW"},  {&doctypes::kRpt, "OLD"}, {&doctypes::kStm, "OLD"},
        {&doctypes::kUb8, "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->type_code);
        handed.clear();
        file(*c.type, 5, 1, "OLD", "FILE1", 3, sql::Date{34000});
        file(*c.type, 5, 1, "NEW", "FILE2", 9, sql::Date{34100});
        file(*c.type, 5, 9, "SEQ9", "FILE3", 11, sql::Date{34200});
        file(*c.type, 6, 1, "OTHER", "FILE4", 1, sql::Date{34300});  // other keys
        list_row(*c.type, 5);
        doctypes::view_hit(*c.type);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].od_label, std::string("DISK").append(c.dir));
        EXPECT_EQ(handed[0].od_path.substr(0, c.dir.size() + 2),
                  std::string(1, '\\').append(c.dir) += '\\');
        EXPECT_EQ(handed[0].total_pages, 7);
    }
}

// od_path is "\" od_dir "\" od_file without their blanks; the offset and page count come along.
TEST_F(ViewHitTest, PathOfTheLookedUpRow) {
    file(doctypes::kInv, 1, 1, "ABC", "DEF", 4, sql::Date{34000});
    list_row(doctypes::kInv, 1);
    doctypes::view_hit(doctypes::kInv);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].od_path, "\\ABC\\DEF");
    EXPECT_EQ(handed[0].od_doc_offset, 4);
    EXPECT_EQ(handed[0].total_pages, 7);
}

// A row deleted after the list was filled: the type's message on the message line for two
// seconds, no view, and the document globals as they were.
TEST_F(ViewHitTest, DeletedRowGivesTheNotFoundMessage) {
    for (const DocType* t : doctypes::kAllTypes) {
        SCOPED_TRACE(t->type_code);
        file(*t, 2, 1, "GONE", "FILE", 1, sql::Date{34000});
        list_row(*t, 2);
        ASSERT_GE(sql::execute("delete from " + std::string(t->doc_table)), 0);
        od_label = "BEFORE";
        od_path = "\\KEEP\\THIS";
        const double start = machine().now_seconds();
        doctypes::view_hit(*t);
        EXPECT_GE(machine().now_seconds() - start, 2.0);
        EXPECT_TRUE(console().was_shown(t->lookup.not_found));
        EXPECT_TRUE(handed.empty());
        EXPECT_EQ(od_label.clipped(), "BEFORE");
        EXPECT_EQ(od_path.clipped(), "\\KEEP\\THIS");
        EXPECT_EQ(row(24).find("No records"), std::string::npos) << "the message line is cleared";
    }
}

// The lookup's text names the type's keys, the sequence condition where the query has one, and
// the order.
TEST_F(ViewHitTest, LookupStatements) {
    EXPECT_EQ(
        doctypes::hit_lookup_select(doctypes::kInv),
        " select od_label , od_dir , od_file , od_doc_offset , total_pages , od_date from"
        " invoice where invoice . number = ? and invoice . app_seq = ? order by od_date desc");
    EXPECT_EQ(doctypes::hit_lookup_select(doctypes::kGrp),
              " select od_label , od_dir , od_file , od_doc_offset , total_pages , od_date from"
              " general_rpt where general_rpt . report_name = ? and general_rpt . acct_numb = ?"
              " and general_rpt . rpt_date = ? order by od_date desc");
    EXPECT_EQ(doctypes::hit_lookup_select(doctypes::kUb8),
              " select od_label , od_dir , od_file , od_doc_offset , total_pages , od_date from"
              " ub82 where ub82 . pnumber = ? and ub82 . apprv_date = ? and ub82 . app_seq = ?"
              " order by od_date");
}

// F10 in the query's hit list opens the current row and the list goes on at that row; on an
// empty list F10 opens nothing.
TEST_F(ViewHitTest, F10InTheHitListOpensTheCurrentRow) {
    for (int n = 1; n <= 4; ++n)
        file(doctypes::kInv, n, 1, std::string(1, 'D') += std::to_string(n), "F", 1,
             sql::Date{34000});
    keys("K*<F10><Down><Down><F10><F10><Esc>");
    doctypes::Modules<doctypes::kInv>::qbe_query(0);
    ASSERT_EQ(handed.size(), 2u);
    for (const Handed& h : handed) {
        EXPECT_EQ(h.row, 3);
        EXPECT_EQ(h.od_path, "\\D3\\F");
    }

    handed.clear();
    keys("NOSUCH<F10><F10><F10><Esc>");
    doctypes::Modules<doctypes::kInv>::qbe_query(0);
    EXPECT_TRUE(console().was_shown("Total Records Found: 0 "));
    EXPECT_TRUE(handed.empty());
}

}  // namespace
