// The seven document-type records side by side. A program takes one of them as its `doc_type`
// (types/<type>.cpp); the tests read all seven as one table.
#pragma once

#include "doctypes/doc_type.h"

namespace doctypes {

using sql::Type;

// Own columns of each document table, in row order (positions 3 to 2 + n).
inline constexpr DocColumn kInvColumns[] = {
    {"number",      Type::Char,    10},
    {"cust_name",   Type::Char,    25},
    {"cust_numb",   Type::Char,    10},
    {"inv_date",    Type::Date,     0},
    {"contact",     Type::Char,    20},
};
inline constexpr DocColumn kChkColumns[] = {
    {"chk_number",  Type::Char,    10},
    {"chk_date",    Type::Date,     0},
    {"pay2name",    Type::Char,    25},
    {"amount",      Type::Decimal,  0},
};
inline constexpr DocColumn kGrpColumns[] = {
    {"report_name", Type::Char,    40},
    {"acct_numb",   Type::Char,    10},
    {"rpt_date",    Type::Date,     0},
};
inline constexpr DocColumn kPoColumns[] = {
    {"po_number",   Type::Char,    10},
    {"vend_name",   Type::Char,    25},
    {"vend_numb",   Type::Char,    10},
    {"po_date",     Type::Date,     0},
};
inline constexpr DocColumn kRptColumns[] = {
    {"page_no",     Type::Integer,  0},
    {"report_name", Type::Char,    30},
    {"acct_numb",   Type::Char,    10},
    {"rpt_date",    Type::Date,     0},
};
inline constexpr DocColumn kStmColumns[] = {
    {"cust_name",   Type::Char,    25},
    {"cust_numb",   Type::Char,    10},
    {"stmt_date",   Type::Date,     0},
};
inline constexpr DocColumn kUb8Columns[] = {
    {"pnumber",     Type::Integer,  0},
    {"pname",       Type::Char,    25},
    {"from_date",   Type::Date,     0},
    {"thru_date",   Type::Date,     0},
    {"apprv_date",  Type::Date,     0},
};

// Hit-list orders.
inline constexpr OrderKey kInvOrder[] = {{"number", false}};
inline constexpr OrderKey kChkOrder[] = {{"chk_number", false}};
inline constexpr OrderKey kGrpOrder[] = {{"report_name", false}, {"acct_numb", false},
                                         {"rpt_date", false}};
inline constexpr OrderKey kPoOrder[]  = {{"po_number", false}};
inline constexpr OrderKey kRptOrder[] = {{"rpt_date", true}, {"report_name", false},
                                         {"page_no", false}};
inline constexpr OrderKey kStmOrder[] = {{"stmt_date", true}, {"cust_name", false}};
inline constexpr OrderKey kUb8Order[] = {{"pnumber", false}, {"apprv_date", false}};

// Columns of the hit-list captions (rows 4 and 5 of the hit-list window).
inline constexpr std::int16_t kInvCaptionColumns[] = {2, 14, 36, 48, 58};
inline constexpr std::int16_t kChkCaptionColumns[] = {2, 16, 29, 58};
inline constexpr std::int16_t kGrpCaptionColumns[] = {2, 47, 64};
inline constexpr std::int16_t kPoCaptionColumns[]  = {6, 20, 44, 58};
inline constexpr std::int16_t kRptCaptionColumns[] = {6, 20, 44, 58};
inline constexpr std::int16_t kStmCaptionColumns[] = {6, 38, 54};

// Criteria prompts: six types share one, CHK has its own.
inline constexpr std::string_view kPrompt    = "Enter search criteria.  Then press <F10> to start query.";
inline constexpr std::string_view kChkPrompt = "Enter search criteria, press <F10> to start query.";

// clang-format off
//                               code   query       report      table          criteria form         list form
inline constexpr DocType kInv{"INV", "QVINVQBE", "QVINVRPT", "invoice",     "\\QV\\FRM\\APINVQBE", "\\QV\\FRM\\APINVWIN",
    kInvColumns, Type::SmallInt, kInvOrder,
    /*prefixed*/ false, /*seq*/ true,  /*captions*/ true,  /*caption*/ 7, 1, 33, /*descr*/ 4, 25,
    kPrompt,    "select * from invoice where ",     "AND invoice.app_seq = ",   kInvCaptionColumns};
inline constexpr DocType kChk{"CHK", "QVCHKQBE", "QVCHKRPT", "checks",      "\\QV\\FRM\\APCHKQBE", "\\QV\\FRM\\APCHKWIN",
    kChkColumns, Type::SmallInt, kChkOrder,
    /*prefixed*/ true,  /*seq*/ true,  /*captions*/ true,  /*caption*/ 7, 1, 47, /*descr*/ 4, 25,
    kChkPrompt, "select * from checks where ",      "AND checks.app_seq = ",    kChkCaptionColumns};
inline constexpr DocType kGrp{"GRP", "QVGRPQBE", "QVGRPRPT", "general_rpt", "\\QV\\FRM\\APGRPQBE", "\\QV\\FRM\\APGRPWIN",
    kGrpColumns, Type::Integer,  kGrpOrder,
    /*prefixed*/ true,  /*seq*/ false, /*captions*/ true,  /*caption*/ 7, 2, 51, /*descr*/ 4, 25,
    kPrompt,    "select * from general_rpt where ", "",                         kGrpCaptionColumns};
inline constexpr DocType kPo{"PO",   "QVPOQBE",  "QVPORPT",  "po",          "\\QV\\FRM\\APPOQBE",  "\\QV\\FRM\\APPOWIN",
    kPoColumns,  Type::SmallInt, kPoOrder,
    /*prefixed*/ true,  /*seq*/ true,  /*captions*/ true,  /*caption*/ 9, 1, 36, /*descr*/ 5, 24,
    kPrompt,    "select * from po where ",          "AND po.app_seq = ",        kPoCaptionColumns};
inline constexpr DocType kRpt{"RPT", "QVRPTQBE", "QVRPTRPT", "reports",     "\\QV\\FRM\\APRPTQBE", "\\QV\\FRM\\APRPTWIN",
    kRptColumns, Type::SmallInt, kRptOrder,
    /*prefixed*/ true,  /*seq*/ true,  /*captions*/ true,  /*caption*/ 8, 1, 30, /*descr*/ 4, 25,
    kPrompt,    "select * from reports where ",     "AND reports.app_seq = ",   kRptCaptionColumns};
inline constexpr DocType kStm{"STM", "QVSTMQBE", "QVSTMRPT", "statement",   "\\QV\\FRM\\APSTMQBE", "\\QV\\FRM\\APSTMWIN",
    kStmColumns, Type::SmallInt, kStmOrder,
    /*prefixed*/ true,  /*seq*/ true,  /*captions*/ true,  /*caption*/ 8, 1, 46, /*descr*/ 4, 25,
    kPrompt,    "select * from statement where ",   "AND statement.app_seq = ", kStmCaptionColumns};
inline constexpr DocType kUb8{"UB8", "QVUB8QBE", "QVUB8RPT", "ub82",        "\\QV\\FRM\\APUB8QBE", "\\QV\\FRM\\APUB8WIN",
    kUb8Columns, Type::SmallInt, kUb8Order,
    /*prefixed*/ true,  /*seq*/ true,  /*captions*/ false, /*caption*/ 0, 0, 0,  /*descr*/ 0, 0,
    kPrompt,    "select * from ub82 where ",        "AND ub82.app_seq = ",      {}};
// clang-format on

// The seven, in the order of the programs.
inline constexpr const DocType* kAllTypes[] = {&kInv, &kChk, &kGrp, &kPo, &kRpt, &kStm, &kUb8};

}  // namespace doctypes
