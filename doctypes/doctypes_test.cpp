// The seven document-type records as one table, what is drawn from them (names, column lists,
// the query and report texts), and their agreement with the installation's schema.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "doctypes/types/records.h"
#include "platform/sql/sql.h"
#include "platform/sql/test_support.h"

namespace {

using doctypes::kAllTypes;

// What every record must say, written out from the type tables.
struct Expected {
    // The names end at the first empty view. INV and UB8 fill all seven slots; the other types
    // leave the tail empty.
    std::string_view code, table, criteria[7];
    // Both counts follow from the number of own columns: INV has five, so its document row has 5 +
    // 9 = 14 columns and its hit list 5 + 1 = 6, the extra one being total_pages.
    int row_columns, hit_fields;
    sql::Type total_pages;
    std::string_view order;  // the dcurs order clause
};
// clang-format off
const Expected kExpected[] = {
    {"INV", "invoice", {"number", "cust_name", "cust_numb", "inv_date", "contact", "od_label", "od_date"},
     14, 6, sql::Type::SmallInt, "number"},
    {"CHK", "checks", {"checks.chk_number", "checks.chk_date", "checks.pay2name", "checks.amount",
                       "checks.od_label", "checks.od_date"},
     13, 5, sql::Type::SmallInt, "chk_number"},
    {"GRP", "general_rpt", {"general_rpt.report_name", "general_rpt.acct_numb", "general_rpt.rpt_date",
                            "general_rpt.od_label", "general_rpt.od_date"},
     12, 4, sql::Type::Integer, "report_name, acct_numb, rpt_date"},
    {"PO", "po", {"po.po_number", "po.vend_name", "po.vend_numb", "po.po_date", "po.od_label", "po.od_date"},
     13, 5, sql::Type::SmallInt, "po_number"},
    {"RPT", "reports", {"reports.page_no", "reports.report_name", "reports.acct_numb", "reports.rpt_date",
                        "reports.od_label", "reports.od_date"},
     13, 5, sql::Type::SmallInt, "rpt_date desc, report_name, page_no"},
    {"STM", "statement", {"statement.cust_name", "statement.cust_numb", "statement.stmt_date",
                          "statement.od_label", "statement.od_date"},
     12, 4, sql::Type::SmallInt, "stmt_date desc, cust_name"},
    {"UB8", "ub82", {"ub82.pnumber", "ub82.pname", "ub82.from_date", "ub82.thru_date", "ub82.apprv_date",
                     "ub82.od_label", "ub82.od_date"},
     14, 6, sql::Type::SmallInt, "pnumber, apprv_date"},
};
// clang-format on

TEST(DocTypeRecords, ColumnsNamesAndForms) {
    // The two tables are paired by index, so kExpected must keep the order of kAllTypes. Unequal
    // sizes stop the test here, before the loop could index past the end of the shorter one.
    ASSERT_EQ(std::size(kAllTypes), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const DocType& t = *kAllTypes[i];
        const Expected& e = kExpected[i];
        // One test body runs through all the types; the trace adds the type code to a failure
        // message, which otherwise would not tell which record disagrees.
        SCOPED_TRACE(e.code);
        EXPECT_EQ(t.type_code, e.code);
        EXPECT_EQ(t.doc_table, e.table);
        const std::string code(e.code);
        EXPECT_EQ(doctypes::query_module(t), "QV" + code + "QBE");
        EXPECT_EQ(doctypes::report_module(t), "QV" + code + "RPT");
        EXPECT_EQ(doctypes::criteria_form(t), "\\QV\\FRM\\AP" + code + "QBE");
        EXPECT_EQ(doctypes::list_form(t), "\\QV\\FRM\\AP" + code + "WIN");
        // seq_text is drawn for GRP as well, although seq_condition is false there and its query
        // text leaves the condition out.
        EXPECT_EQ(doctypes::seq_text(t), "AND " + std::string(e.table) + ".app_seq = ");
        EXPECT_EQ(doctypes::row_column_count(t), e.row_columns);
        EXPECT_EQ(doctypes::hit_list_columns(t).size(), static_cast<std::size_t>(e.hit_fields));
        // total_pages closes the hit-list row, so back() reaches it whatever the number of own
        // columns. GRP is the one type that expects Integer here.
        EXPECT_EQ(doctypes::hit_list_columns(t).back().type, e.total_pages);
        const auto columns = doctypes::criteria_columns(t);
        const auto fields = doctypes::criteria_fields(t);
        // The loop below checks k against columns alone and then indexes fields with it, so equal
        // sizes have to be settled first.
        ASSERT_EQ(columns.size(), fields.size());
        for (std::size_t k = 0; k < std::size(e.criteria); ++k) {
            // The first empty slot gives the expected length: for GRP it is k = 5, after three own
            // columns, od_label and od_date, so exactly five columns must have been drawn.
            if (e.criteria[k].empty()) {
                EXPECT_EQ(columns.size(), k);
                break;
            }
            ASSERT_LT(k, columns.size());
            EXPECT_EQ(columns[k], e.criteria[k]);
            // The form fields carry the bare names in every type.
            const std::string_view bare = e.criteria[k].substr(e.criteria[k].find('.') + 1);
            // For the unprefixed INV names find gives npos, and npos + 1 wraps to 0, so the whole
            // name is kept. "checks.chk_number" has its dot at 6 and is cut from 7, leaving
            // "chk_number".
            EXPECT_EQ(fields[k], bare);
        }
        const std::string select = doctypes::hit_list_select(t);
        // " order by " is 10 characters long, so the comparison starts at the first key and runs
        // to the end of the statement; any text after the last key would fail it.
        EXPECT_EQ(select.substr(select.find(" order by ") + 10), e.order);
    }
}

// Each switch is compared with a test on the type code, so the check works in both directions: the
// exceptional type must differ and the other six must not.
TEST(DocTypeRecords, SwitchesFollowTheType) {
    for (const DocType* t : kAllTypes) {
        SCOPED_TRACE(t->type_code);
        EXPECT_EQ(t->criteria_prefixed, t->type_code != "INV");
        EXPECT_EQ(t->seq_condition, t->type_code != "GRP");
        EXPECT_EQ(t->has_captions, t->type_code != "UB8");
        // The hit list shows at most as many captions as caption_columns has entries, so the flag
        // and the list have to agree: a type with captions needs positions, and one without them
        // has none.
        EXPECT_EQ(t->has_captions, !t->caption_columns.empty());
        // This flag is separate from the query's criteria_prefixed and has another exception: PO
        // is prefixed in the query but bare in the report, while INV is bare in the query but
        // prefixed in the report.
        EXPECT_EQ(t->report.criteria_prefixed, t->type_code != "PO");
        EXPECT_EQ(t->report.criteria_od_date, t->type_code != "GRP");
        EXPECT_EQ(t->report.select_prefixed, t->type_code == "CHK");
    }
}

// The report's criteria columns (as rpt_where names them) and its select text, type by type.
TEST(DocTypeRecords, ReportCriteriaAndSelect) {
    // These local names hide the Expected and kExpected of the namespace. Each entry points to its
    // record, so the order of the entries does not matter here.
    struct Expected {
        const DocType* type;
        std::string_view criteria, select;
    };
    // The criteria are the column names joined by single blanks. The select texts end in "where "
    // with its blank, because the criteria are appended directly to them.
    const Expected kExpected[] = {
        {&doctypes::kInv,
         "invoice.number invoice.cust_name invoice.cust_numb invoice.inv_date invoice.contact "
         "invoice.od_label invoice.od_date",
         "select number, cust_name, cust_numb, inv_date, contact, total_pages from invoice where "},
        {&doctypes::kChk,
         "checks.chk_number checks.chk_date checks.pay2name checks.amount checks.od_label "
         "checks.od_date",
         "select checks.chk_number, checks.chk_date, checks.pay2name, checks.amount, "
         "checks.total_pages from checks where "},
        {&doctypes::kGrp,
         "general_rpt.report_name general_rpt.acct_numb general_rpt.rpt_date general_rpt.od_label",
         "select report_name, acct_numb, rpt_date, total_pages from general_rpt where "},
        {&doctypes::kPo, "po_number vend_name vend_numb po_date od_label od_date",
         "select po_number, vend_name, vend_numb, po_date, total_pages from po where "},
        {&doctypes::kRpt,
         "reports.page_no reports.report_name reports.acct_numb reports.rpt_date reports.od_label "
         "reports.od_date",
         "select page_no, report_name, acct_numb, rpt_date, total_pages from reports where "},
        {&doctypes::kStm,
         "statement.cust_name statement.cust_numb statement.stmt_date statement.od_label "
         "statement.od_date",
         "select cust_name, cust_numb, stmt_date, total_pages from statement where "},
        {&doctypes::kUb8,
         "ub82.pnumber ub82.pname ub82.from_date ub82.thru_date ub82.apprv_date ub82.od_label "
         "ub82.od_date",
         "select pnumber, pname, from_date, thru_date, apprv_date, total_pages from ub82 where "},
    };
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.type->type_code);
        std::string criteria;
        for (const std::string& c : doctypes::report_criteria_columns(*e.type))
            criteria += (criteria.empty() ? "" : " ") + c;
        EXPECT_EQ(criteria, e.criteria);
        // The form fields are the same columns without the table prefix.
        const auto columns = doctypes::report_criteria_columns(*e.type);
        // The bare names come from the same wrap of npos + 1 to 0 when a column has no dot, which
        // is the case for all the PO columns.
        const auto fields = doctypes::report_criteria_fields(*e.type);
        ASSERT_EQ(fields.size(), columns.size());
        for (std::size_t k = 0; k < fields.size(); ++k)
            EXPECT_EQ(fields[k], columns[k].substr(columns[k].find('.') + 1));
        EXPECT_EQ(doctypes::report_select(*e.type), e.select);
    }
}

// Every record agrees with its document table in install/schema.sql: the document row column
// by column (the query copies whole rows and the text search reads them back by position), and
// the report's parameters, which the report query fetches, by name, type and CHAR width.
TEST(DocTypeRecords, EveryRecordAgreesWithTheSchema) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // database file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qv_doctypes_" + std::to_string(::getpid()) + ".db");
    // Clears a leftover file of the same name, so that the schema is created in a new database; a
    // file that does not exist is no error for remove.
    std::filesystem::remove(file);
    // A fatal failure inside the helper returns from the helper only; the macro makes it end this
    // test too, before any cursor is used on an incomplete database.
    ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(file));

    // syscolumns.coltype of each sql::Type: Char ... Serial.
    const int kColtype[] = {0, 1, 2, 5, 7, 6};
    struct SchemaColumn {
        std::string name;
        int coltype;
        std::int16_t length;
    };
    for (const DocType* t : doctypes::kAllTypes) {
        SCOPED_TRACE(t->type_code);
        std::vector<SchemaColumn> table;
        sql::Cursor columns("colcurs");
        // The order by colno delivers the columns in table order, which the comparison by position
        // further down relies on.
        ASSERT_EQ(columns.declare("select c.colname, c.coltype, c.collength from systables t, "
                                  "syscolumns c where t.tabname = ? and c.tabid = t.tabid "
                                  "order by c.colno"),
                  0);
        ASSERT_EQ(columns.open({sql::Value(t->doc_table)}), 0);
        sql::Char<18> name;
        std::int16_t coltype = 0, length = 0;
        // Any nonzero status ends the loop. The name arrives padded to 18 characters and is
        // clipped before it is stored. The mask keeps the low byte of coltype, since the catalogue
        // adds 256 for a NOT NULL column: 256 + 2 is compared as 2.
        while (columns.fetch_next({name, coltype, length}) == 0)
            table.push_back({std::string(name.clipped()), coltype & 255, length});
        columns.close();

        auto agrees = [&](const DocColumn& c, const SchemaColumn& s) {
            EXPECT_EQ(s.name, c.name);
            // The enum value serves as the index into kColtype, so that array must follow the
            // declaration order of sql::Type.
            EXPECT_EQ(s.coltype, kColtype[static_cast<int>(c.type)]) << c.name;
            // The record gives a width for CHAR alone and 0 for the other types, so a length
            // comparison would be meaningless for those.
            if (c.type == sql::Type::Char) {
                EXPECT_EQ(s.length, c.width) << c.name;
            }
        };
        const std::vector<DocColumn> row = doctypes::document_row_columns(*t);
        ASSERT_EQ(table.size(), row.size());
        for (std::size_t k = 0; k < row.size(); ++k) agrees(row[k], table[k]);

        for (const DocColumn& p : t->own_columns) {
            SCOPED_TRACE(p.name);
            // The report query names its columns instead of relying on their position, so each
            // parameter is looked up by name here.
            const auto s = std::find_if(table.begin(), table.end(),
                                        [&](const SchemaColumn& c) { return c.name == p.name; });
            ASSERT_NE(s, table.end());
            agrees(p, *s);
        }
        // The report query names only columns of the table.
        sql::Char<300> text;
        // " 1=1" stands in for the user's criteria and is true for every row, so the text becomes
        // a complete statement with sequence 1 and sort field 1.
        ASSERT_EQ(doctypes::build_report_query(*t, sql::Char<300>(" 1=1"), 1, '1', text), 0);
        sql::Prepared query;
        // Preparing lets the engine resolve the table and column names without running the query,
        // so no rows are needed; a name unknown to the schema gives a nonzero status.
        EXPECT_EQ(query.prepare(text.view()), 0) << text.view() << sql::sqlca.engine_message;
    }
    // The connection is closed before the file is removed, as some systems refuse to delete a file
    // that is still open.
    sql::disconnect();
    std::filesystem::remove(file);
}

// The criteria-form layout, the hit-list caption columns and the criteria prompt of each type.
TEST(DocTypeRecords, LayoutsAndPrompts) {
    const std::string_view prompt = "Enter search criteria.  Then press <F10> to start query.";
    struct Layout {
        int caption_row, caption_col, caption_step, descr_row, descr_col;
        std::vector<int> caption_columns;
        std::string_view prompt;
    };
    const Layout kLayouts[] = {
        {7, 1, 33, 4, 25, {2, 14, 36, 48, 58}, prompt},
        {7, 1, 47, 4, 25, {2, 16, 29, 58}, "Enter search criteria, press <F10> to start query."},
        {7, 2, 51, 4, 25, {2, 47, 64}, prompt},
        {9, 1, 36, 5, 24, {6, 20, 44, 58}, prompt},
        {8, 1, 30, 4, 25, {6, 20, 44, 58}, prompt},
        {8, 1, 46, 4, 25, {6, 38, 54}, prompt},
        {0, 0, 0, 0, 0, {}, prompt},
    };
    ASSERT_EQ(std::size(kAllTypes), std::size(kLayouts));
    for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
        const DocType& t = *kAllTypes[i];
        const Layout& e = kLayouts[i];
        SCOPED_TRACE(t.type_code);
        // The positions have a meaning only where captions are drawn, so the row of zeros for UB8
        // is not compared.
        if (t.has_captions) {
            EXPECT_EQ(t.caption_row, e.caption_row);
            EXPECT_EQ(t.caption_col, e.caption_col);
            EXPECT_EQ(t.caption_step, e.caption_step);
            EXPECT_EQ(t.descr_row, e.descr_row);
            EXPECT_EQ(t.descr_col, e.descr_col);
        }
        // A span has no equality operator, so its values are copied into a vector of int, which
        // also widens them to the element type of the expected list.
        EXPECT_EQ(std::vector<int>(t.caption_columns.begin(), t.caption_columns.end()),
                  e.caption_columns);
        EXPECT_EQ(t.criteria_prompt, e.prompt);
    }
}

TEST(QueryText, EachTypeJoinsHeadCriteriaAndSequence) {
    // The criteria are padded with blanks to 300 characters, and the expected texts hold them
    // clipped. Sequence 12 takes six places, four blanks and two digits, after the blank that ends
    // "app_seq = ", hence five blanks behind the equals sign.
    const sql::Char<300> where("cust_name = \"ACME\"");
    const std::string w = "cust_name = \"ACME\"";
    // clang-format off
    const std::pair<const DocType*, std::string> cases[] = {
        {&doctypes::kInv, "select * from invoice where " + w + " AND invoice.app_seq =     12 into temp tmptab"},
        {&doctypes::kChk, "select * from checks where " + w + " AND checks.app_seq =     12 into temp tmptab"},
        {&doctypes::kGrp, "select * from general_rpt where " + w + " into temp tmptab"},
        {&doctypes::kPo,  "select * from po where " + w + " AND po.app_seq =     12 into temp tmptab"},
        {&doctypes::kRpt, "select * from reports where " + w + " AND reports.app_seq =     12 into temp tmptab"},
        {&doctypes::kStm, "select * from statement where " + w + " AND statement.app_seq =     12 into temp tmptab"},
        {&doctypes::kUb8, "select * from ub82 where " + w + " AND ub82.app_seq =     12 into temp tmptab"},
    };
    // clang-format on
    for (const auto& [type, expected] : cases) {
        SCOPED_TRACE(type->type_code);
        sql::Char<300> text;
        EXPECT_EQ(doctypes::build_query_text(*type, where, 12, text), 0);
        EXPECT_EQ(text.clipped(), expected);
    }
}

TEST(QueryText, NullSequenceAndOverflow) {
    sql::Char<300> text;
    // A null sequence still fills its six places, with blanks: between "=" and "into" stand 1 + 6
    // + 1 = 8 of them. The leading blank of the criteria is kept, which gives two after "where".
    ASSERT_EQ(doctypes::build_query_text(doctypes::kInv, sql::Char<300>(" 1=1"), sql::kNullSmallInt,
                                         text),
              0);
    EXPECT_EQ(text.clipped(),
              "select * from invoice where  1=1 AND invoice.app_seq =        into temp tmptab");

    // INV adds 28 + 1 + 22 + 6 + 17 = 74 characters around the criteria.
    const sql::Char<300> fits(std::string(226, 'x'));
    // 226 + 74 is exactly 300 and still fits; one character more makes 301.
    const sql::Char<300> too_long(std::string(227, 'x'));
    EXPECT_EQ(doctypes::build_query_text(doctypes::kInv, fits, 1, text), 0);
    EXPECT_EQ(text.clipped().size(), 300u);
    sql::Char<300> untouched("before");
    // The target starts with known content, so the next check can show that a refused text leaves
    // it as it was, not cut or half written.
    EXPECT_EQ(doctypes::build_query_text(doctypes::kInv, too_long, 1, untouched), -4401);
    EXPECT_EQ(untouched.clipped(), "before");
}

TEST(CaptionLines, BarAndColonRules) {
    // The last bar divides upper from lower, and text before an earlier bar is lost. Without a bar
    // the caption goes to the lower line. A colon inside becomes a blank, and one at the end
    // disappears.
    struct Case {
        std::string_view caption, upper, lower;
    };
    const Case cases[] = {
        {"Invoice|Number", "Invoice", "Number"},
        {"Customer Name", "", "Customer Name"},
        {"Amount|", "Amount", ""},
        {"Dropped|Upper|Lower", "Upper", "Lower"},
        {"Date:", "", "Date"},
        {"Inv:Date", "", "Inv Date"},
        {"Long|Shorter   ", "Long", "Shorter"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Width 20 is the size of a field_def caption, so none of these cases is cut and the bar
        // and colon rules are tested alone.
        const doctypes::CaptionLines lines = doctypes::split_caption(c.caption, 20);
        EXPECT_EQ(lines.upper, c.upper);
        EXPECT_EQ(lines.lower, c.lower);
    }
    // The lines hold W characters; a narrower catalogue width cuts the caption.
    EXPECT_EQ(doctypes::split_caption("Customer|Number", 4).upper, "Cust");
}

}  // namespace
