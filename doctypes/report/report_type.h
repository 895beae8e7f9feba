// The report modules of the document types: the report query (qbe_report), the listing
// (rpt_qbe) and the interface file (rpt_qbe2), written once and driven by a per-type table.
//
// Divisions of this header:
//   1. The per-type report table
//   2. The seven tables
//   3. The shared implementation
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace report {

// ---------------------------------------------------------------------------------------------
// 1. The per-type report table
// ---------------------------------------------------------------------------------------------

// One report parameter: a column of the document table as the report receives it.
struct Param {
    std::string_view name;          // column name
    sql::Type        type;          // Char, Integer, Date or Decimal
    int              width = 0;     // CHAR width
};

// One field of a listing line: a 1-based column and the parameter printed there (CLIPPED for
// CHAR, DBDATE for DATE, the picture for numbers).
struct ListField {
    int              column;        // 1-based position on the line
    int              param;         // index into `params`
    std::string_view picture;       // USING picture for numbers; empty for CHAR and DATE
};

// A caption of the listing's caption line.
struct Caption {
    int              column;        // 1-based position on the line
    std::string_view text;          // the caption
};

// One field of an interface-file line.
struct InterfaceField {
    int              param;         // index into `params`
    std::string_view picture;       // USING picture for numbers; empty for CHAR and DATE
    bool             quoted = true; // false: the last field stands without quotes
};

// Everything of one document type that the report module needs beside the criteria window.
struct ReportType {
    std::string_view module;                 // report module name for the fatal-error exit
    // The report query.
    std::string_view order_prompt;           // prompt of the sort field
    int              max_field;              // highest field number accepted
    std::span<const std::string_view> criteria_columns;  // as they appear in rpt_where
    std::string_view select_head;            // first piece of the select text
    std::string_view select_tail;            // second piece (may be empty)
    std::string_view seq_condition;          // "AND invoice.app_seq = "
    std::span<const Param> params;           // the row values, in order (own_columns)
    // The listing.
    bool             invoice_line;           // header line 6 holds "Invoice"
    std::span<const Caption>   captions;     // header line 7
    std::span<const ListField> list_fields;  // the row line
    std::string_view total_label;            // before the count
    int              listing_arg_line;       // line given with -4501 by rpt_qbe
    // The interface file.
    std::string_view field_names;            // header line 3, printed as it stands
    std::span<const InterfaceField> interface_fields;  // the row line
    int              interface_arg_line;     // line given with -4501 by rpt_qbe2
};

// ---------------------------------------------------------------------------------------------
// 2. The seven tables
// ---------------------------------------------------------------------------------------------

extern const ReportType report_inv;
extern const ReportType report_chk;
extern const ReportType report_grp;
extern const ReportType report_po;
extern const ReportType report_rpt;
extern const ReportType report_stm;
extern const ReportType report_ub8;

// ---------------------------------------------------------------------------------------------
// 3. The shared implementation
// ---------------------------------------------------------------------------------------------

// The report modes of the calling protocol: the caller pushes the mode after the values.
inline constexpr std::int16_t kModeStart  = 0;
inline constexpr std::int16_t kModeRow    = 1;
inline constexpr std::int16_t kModeFinish = 2;

// rpt_qbe and rpt_qbe2 of a type: take the mode and `nargs` values from the value stack and
// return no values.
int listing_report(const ReportType& type, int nargs);
int interface_report(const ReportType& type, int nargs);

// The report query text: select text, criteria without trailing blanks, a blank, the sequence
// condition with app_seq right-aligned in 6 characters, " order by " and the field number.
// Returns 0 or -4401 (too long for 300 characters); the text goes into `query_text`.
std::int32_t build_report_query(const ReportType& type, const sql::Char<300>& where,
                                std::int16_t seq, char order_by, sql::Char<300>& query_text);

// Whether one key answers the order prompt: a digit from 1 to max_field.
bool order_answer_ok(const ReportType& type, const sql::Char<1>& answer);

// qbe_report of a type: criteria, order, query, destination, rows, finish. `listing` and
// `interface` are the type's rpt_qbe and rpt_qbe2, called through the calling protocol.
int report_query(const ReportType& type, rt::Function listing, rt::Function interface);

}  // namespace report

// The program's own two reports (defined by its type's report module).
int rpt_qbe(int nargs);
int rpt_qbe2(int nargs);
