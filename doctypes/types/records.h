// The seven document-type records side by side. A program names one of them (the file the
// build makes for it from doctypes/program_type.cpp.in); the tests and the demo generator read
// all seven as one table. What follows from a record (module and form names, the query head,
// the sequence condition, the criteria and select lists) is drawn from it in columns.cpp.
#pragma once

#include "doctypes/doc_type.h"

namespace doctypes {

using sql::Type;

// clang-format off

// Own columns of each document table, in row order (positions 3 to 2 + n), with their place in
// the listing (column, caption, picture) and in the interface file (picture, quotes).
//   column         type           width  listing  caption            listing picture  file picture  quoted
inline constexpr DocColumn kInvColumns[] = {
    {"number",      Type::Char,    10,     1,      "Number",          "",              "",           true},
    {"cust_name",   Type::Char,    25,    13,      "Customer Name",   "",              "",           true},
    {"cust_numb",   Type::Char,    10,    40,      "Cust Number",     "",              "",           true},
    {"inv_date",    Type::Date,     0,    52,      "Inv date",        "",              "",           true},
    {"contact",     Type::Char,    20,    62,      "Contact",         "",              "",           true}};
inline constexpr DocColumn kChkColumns[] = {
    {"chk_number",  Type::Char,    10,     1,      "Check #",         "",              "",           true},
    {"chk_date",    Type::Date,     0,    12,      "Check Date",      "",              "",           true},
    {"pay2name",    Type::Char,    25,    25,      "Pay To Name",     "",              "",           true},
    {"amount",      Type::Decimal,  0,    55,      "Amount",          "$###,####.##",  "#######.##", false}};
inline constexpr DocColumn kGrpColumns[] = {
    {"report_name", Type::Char,    40,     1,      "Report Name",     "",              "",           true},
    {"acct_numb",   Type::Char,    10,    42,      "Account Number",  "",              "",           true},
    {"rpt_date",    Type::Date,     0,    64,      "Report Date",     "",              "",           true}};
inline constexpr DocColumn kPoColumns[] = {
    {"po_number",   Type::Char,    10,     1,      "Po Number",       "",              "",           true},
    {"vend_name",   Type::Char,    25,    16,      "Vender Name",     "",              "",           true},
    {"vend_numb",   Type::Char,    10,    46,      "Vender Number",   "",              "",           true},
    {"po_date",     Type::Date,     0,    61,      "Po Date",         "",              "",           true}};
inline constexpr DocColumn kRptColumns[] = {
    {"page_no",     Type::Integer,  0,     1,      "Page Number",     "##########",    "<<<<<<<<#",  true},
    {"report_name", Type::Char,    30,    16,      "Report Name",     "",              "",           true},
    {"acct_numb",   Type::Char,    10,    51,      "Account Number",  "",              "",           true},
    {"rpt_date",    Type::Date,     0,    66,      "Report Date",     "",              "",           true}};
inline constexpr DocColumn kStmColumns[] = {
    {"cust_name",   Type::Char,    25,     1,      "Customer Name",   "",              "",           true},
    {"cust_numb",   Type::Char,    10,    31,      "Customer Number", "",              "",           true},
    {"stmt_date",   Type::Date,     0,    51,      "Statement Date",  "",              "",           true}};
inline constexpr DocColumn kUb8Columns[] = {
    {"pnumber",     Type::Integer,  0,     1,      "Patient No.",     "##########",    "##########", true},
    {"pname",       Type::Char,    25,    16,      "Patient Name",    "",              "",           true},
    {"from_date",   Type::Date,     0,    41,      "Admit Date",      "",              "",           true},
    {"thru_date",   Type::Date,     0,    51,      "Dschg Date",      "",              "",           true},
    {"apprv_date",  Type::Date,     0,    61,      "Financial Class", "",              "",           true}};

// Hit-list orders.
inline constexpr OrderKey kInvOrder[] = {{"number",      false}};
inline constexpr OrderKey kChkOrder[] = {{"chk_number",  false}};
inline constexpr OrderKey kGrpOrder[] = {{"report_name", false}, {"acct_numb",   false}, {"rpt_date", false}};
inline constexpr OrderKey kPoOrder[]  = {{"po_number",   false}};
inline constexpr OrderKey kRptOrder[] = {{"rpt_date",    true},  {"report_name", false}, {"page_no",  false}};
inline constexpr OrderKey kStmOrder[] = {{"stmt_date",   true},  {"cust_name",   false}};
inline constexpr OrderKey kUb8Order[] = {{"pnumber",     false}, {"apprv_date",  false}};

// Columns of the hit-list captions (rows 4 and 5 of the hit-list window).
inline constexpr std::int16_t kInvCaptionColumns[] = {2, 14, 36, 48, 58};
inline constexpr std::int16_t kChkCaptionColumns[] = {2, 16, 29, 58};
inline constexpr std::int16_t kGrpCaptionColumns[] = {2, 47, 64};
inline constexpr std::int16_t kPoCaptionColumns[]  = {6, 20, 44, 58};
inline constexpr std::int16_t kRptCaptionColumns[] = {6, 20, 44, 58};
inline constexpr std::int16_t kStmCaptionColumns[] = {6, 38, 54};

// Criteria prompts: six types share one, CHK has its own. Order prompts: PO has its own comma.
inline constexpr std::string_view kPrompt    = "Enter search criteria.  Then press <F10> to start query.";
inline constexpr std::string_view kChkPrompt = "Enter search criteria, press <F10> to start query.";
inline constexpr std::string_view kOrder4    = "Order by: Field 1, Field 2, Field 3 or Field 4:";
inline constexpr std::string_view kOrder4Po  = "Order by: Field 1, Field 2, Field 3, or Field 4:";
inline constexpr std::string_view kOrder3    = "Order by: Field 1, Field 2 or Field 3:";

// The page lookup of a hit: the hit-list columns it compares.
inline constexpr std::string_view kInvLookupKeys[] = {"number"};
inline constexpr std::string_view kChkLookupKeys[] = {"chk_number"};
inline constexpr std::string_view kGrpLookupKeys[] = {"report_name", "acct_numb", "rpt_date"};
inline constexpr std::string_view kPoLookupKeys[]  = {"po_number"};
inline constexpr std::string_view kRptLookupKeys[] = {"report_name", "page_no", "rpt_date"};
inline constexpr std::string_view kStmLookupKeys[] = {"cust_name", "stmt_date"};
inline constexpr std::string_view kUb8LookupKeys[] = {"pnumber", "apprv_date"};

// The records, four lines each:
//   code, table, own columns, total_pages type, hit-list order;
//   query: criteria prefixed, seq condition, captions, caption row / col / step, description
//          row / col, criteria prompt, hit-list caption columns;
//   report: order prompt, max field, criteria prefixed, criteria with od_date, select prefixed,
//           listing header line 6;
//           total label, the -4501 lines of rpt_qbe and rpt_qbe2, interface field-names line;
//   opening a hit: lookup keys, the latest filed first, the not-found message; the text-search
//   list's heading before its captions.
inline constexpr DocType kInv{"INV", "invoice",     kInvColumns, Type::SmallInt, kInvOrder,
    false, true,  true,  7, 1, 33, 4, 25, kPrompt,    kInvCaptionColumns,
    {kOrder4,   4, true,  true,  false, "Invoice",
     "Total Invoice Records: ",        165, 137, " number / cust_name / cust_numb / inv_date / contact"},
    {kInvLookupKeys, true,  "No records found for this invoice record."}, false};
inline constexpr DocType kChk{"CHK", "checks",      kChkColumns, Type::SmallInt, kChkOrder,
    true,  true,  true,  7, 1, 47, 4, 25, kChkPrompt, kChkCaptionColumns,
    {kOrder4,   4, true,  true,  true,  "",
     "Total Check Records: ",          160, 134, "Check # / Check Date / Pay To Name / Amount"},
    {kChkLookupKeys, true,  "No records found for this checks record."}, false};
inline constexpr DocType kGrp{"GRP", "general_rpt", kGrpColumns, Type::Integer,  kGrpOrder,
    true,  false, true,  7, 2, 51, 4, 25, kPrompt,    kGrpCaptionColumns,
    {kOrder4,   4, true,  false, false, "",
     "Total General Report Records: ", 156, 132, " report_name / acct_numb / rpt_date"},
    {kGrpLookupKeys, true,  "No records found for this general_rpt record."}, false};
inline constexpr DocType kPo{"PO",   "po",          kPoColumns,  Type::SmallInt, kPoOrder,
    true,  true,  true,  9, 1, 36, 5, 24, kPrompt,    kPoCaptionColumns,
    {kOrder4Po, 4, false, true,  false, "",
     "Total Po Records: ",             162, 136, " Po Number / Vender name / Vender Number / Po Date "},
    {kPoLookupKeys, true,  "No records found for this po record."}, true};
inline constexpr DocType kRpt{"RPT", "reports",     kRptColumns, Type::SmallInt, kRptOrder,
    true,  true,  true,  8, 1, 30, 4, 25, kPrompt,    kRptCaptionColumns,
    {kOrder4,   4, true,  true,  false, "",
     "Total Reports Records: ",        162, 136, " Page Number / Report Name / Account Number / Report Date "},
    {kRptLookupKeys, false, "No records found for this reports record."}, false};
inline constexpr DocType kStm{"STM", "statement",   kStmColumns, Type::SmallInt, kStmOrder,
    true,  true,  true,  8, 1, 46, 4, 25, kPrompt,    kStmCaptionColumns,
    {kOrder3,   3, true,  true,  false, "",
     "Total Statement Records: ",      159, 135, " Customer Name / Customer Num / Statement Date "},
    {kStmLookupKeys, false, "No records found for this statement record."}, false};
inline constexpr DocType kUb8{"UB8", "ub82",        kUb8Columns, Type::SmallInt, kUb8Order,
    true,  true,  false, 0, 0, 0,  0, 0,  kPrompt,    {},
    {kOrder3,   3, true,  true,  false, "",
     "Total UB82 Records: ",           115, 87,  " Patient No. / Patient Name / Admit Date / Dschg Date / Finc Class"},
    {kUb8LookupKeys, false, "No records found for this UB82 record."}, false};

// clang-format on

// The seven, in the order of the programs.
inline constexpr const DocType* kAllTypes[] = {&kInv, &kChk, &kGrp, &kPo, &kRpt, &kStm, &kUb8};

}  // namespace doctypes
