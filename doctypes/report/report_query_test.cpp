// The report query's own decisions: the query text and the order prompt's answers.
#include <gtest/gtest.h>

#include <string>

#include "doctypes/doc_type.h"
#include "doctypes/types/records.h"

namespace {

// Checks the query builder and the order-key test by direct calls, with no database or console.
// Complete statements are compared character for character, so blanks count as much as words. The
// other tests cover a text that does not fit and the highest sort field of several types.
TEST(ReportQuery, QueryTextByType) {
    struct Case {
        const DocType* type;
        const char* where;
        std::int16_t seq;
        char order_by;
        const char* expected;
    };
    // The sequence number fills six characters: 12 gets four blanks before it and -300 gets two.
    // The leading blank of " 1=1" survives, since clipping removes trailing blanks only.
    const Case cases[] = {
        {&doctypes::kInv, " 1=1", 12, '2',
         "select number, cust_name, cust_numb, inv_date, contact, total_pages from invoice where "
         " 1=1 AND invoice.app_seq =     12 order by 2"},
        {&doctypes::kChk, "checks.amount > 5", 1, '4',
         "select checks.chk_number, checks.chk_date, checks.pay2name, checks.amount, "
         "checks.total_pages from checks where checks.amount > 5 AND checks.app_seq =      1 "
         "order by 4"},
        // General reports are limited to the sequence number, too.
        {&doctypes::kGrp, " 1=1", -300, '4',
         "select report_name, acct_numb, rpt_date, total_pages from general_rpt where  1=1 "
         "AND general_rpt.app_seq =   -300 order by 4"},
        {&doctypes::kUb8, "ub82.pname = \"X\"", 3, '1',
         "select pnumber, pname, from_date, thru_date, apprv_date, total_pages from ub82 where "
         "ub82.pname = \"X\" AND ub82.app_seq =      3 order by 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        sql::Char<300> where(c.where), text;
        EXPECT_EQ(doctypes::build_report_query(*c.type, where, c.seq, c.order_by, text), 0);
        EXPECT_EQ(std::string(text.clipped()), c.expected);
    }
}

TEST(ReportQuery, QueryTextTooLongIsStringOverflow) {
    // The 280 characters fit in the criteria but not beside the invoice select text, so the second
    // join fails; the preset text shows that a failed join leaves the target alone.
    sql::Char<300> where(std::string(280, 'x')), text("unchanged");
    EXPECT_EQ(doctypes::build_report_query(doctypes::kInv, where, 1, '1', text),
              rt::code::kStringOverflow);
    EXPECT_EQ(std::string(text.clipped()), "unchanged");
}

// Refusing "0" matters to report_query, which starts from that value and prompts until an answer
// passes. The limit belongs to the type: "4" passes for kInv but not for kStm.
TEST(ReportQuery, OrderAnswers) {
    struct Case {
        const DocType* type;
        const char* answer;
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {&doctypes::kInv, "1", true},  {&doctypes::kInv, "4", true},
        {&doctypes::kInv, "0", false}, {&doctypes::kInv, "5", false},
        {&doctypes::kInv, "a", false}, {&doctypes::kInv, " ", false},
        {&doctypes::kStm, "3", true},  {&doctypes::kStm, "4", false},
        {&doctypes::kUb8, "4", false}, {&doctypes::kGrp, "4", true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(doctypes::order_answer_ok(*c.type, sql::Char<1>(c.answer)), c.ok);
    }
}

}  // namespace
