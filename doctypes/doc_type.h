// The document types: the constant record `doc_type` that each program is built with, and the
// one implementation of the query modules that reads it.
//
// Seven programs, one design: qvinv retrieves invoices, qvchk checks, and so on; a program
// links exactly one definition of `doc_type` (doctypes/types/<type>.cpp, library
// qv_query_<type>) and the one shared implementation (library qv_doctypes). A type differs in
// the values of its record only; the seven records stand side by side in
// doctypes/types/records.h, so that a test can check them as one table.
//
// Divisions of this header:
//   1. The record: columns, order keys, DocType, doc_type
//   2. Column lists drawn from the record (the document row, the criteria, the hit-list row)
//   3. The query module: s_tbl, the criteria window, qbe_query, show_column_captions
//   4. Text builders (pure functions of a record, used by the query and by tests)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"

// ---------------------------------------------------------------------------------------------
// 1. The record
// ---------------------------------------------------------------------------------------------

// One column of a document table.
struct DocColumn {
    std::string_view name;   // column name, also the bare name of its form field
    sql::Type        type;   // SQL type
    std::int16_t     width;  // CHAR width; 0 for the other types
};

// One key of the hit-list order.
struct OrderKey {
    std::string_view column;      // column of the hit-list row
    bool             descending;  // false: ascending
};

// Everything of the query, hit-list and report modules that depends on the document type.
struct DocType {
    std::string_view type_code;      // "INV", "CHK", "GRP", "PO", "RPT", "STM", "UB8"
    std::string_view query_module;   // module name the fatal-error exit prints, "QVINVQBE"
    std::string_view report_module;  // the same for the report module, "QVINVRPT"
    std::string_view doc_table;      // document table, "invoice"
    std::string_view criteria_form;  // criteria form path (without ".frm"), "\QV\FRM\APINVQBE"
    std::string_view list_form;      // hit-list form path, "\QV\FRM\APINVWIN"

    std::span<const DocColumn> own_columns;  // the type's own columns, in row order
    sql::Type                  total_pages_type;  // SmallInt or Integer
    std::span<const OrderKey>  list_order;        // order of the hit list

    bool criteria_prefixed;  // criteria name columns "table.column" (all but INV)
    bool seq_condition;      // the query keeps the rows of app_seq only (all but GRP)
    bool has_captions;       // forms carry the field_def captions (all but UB8)

    std::int16_t caption_row;   // criteria form: row of the first caption line
    std::int16_t caption_col;   // column of the even-numbered (left) captions
    std::int16_t caption_step;  // columns from the left to the right captions
    std::int16_t descr_row;     // position of the application description
    std::int16_t descr_col;

    std::string_view criteria_prompt;  // row 1 of the criteria window
    std::string_view query_head;       // "select * from invoice where "
    std::string_view seq_text;         // "AND invoice.app_seq = "; empty without seq_condition

    // Hit-list form: the column of caption k (from 0) at rows 4 and 5; captions beyond the
    // last column are read and not shown, so its size is the most captions shown. Empty for
    // a type without captions.
    std::span<const std::int16_t> caption_columns;
};

// The program's one document type.
extern const DocType doc_type;

// ---------------------------------------------------------------------------------------------
// 2. Column lists drawn from the record
// ---------------------------------------------------------------------------------------------

namespace doctypes {

// The columns every document row carries around the type's own (positions 3 + n to 9 + n).
inline constexpr std::string_view kRowKeyColumn   = "doc_key";   // position 1, CHAR(12)
inline constexpr std::string_view kRowFlagColumn  = "doc_flag";  // position 8 + n, CHAR(2)

// Number of columns of a document row: own columns + 9.
int row_column_count(const DocType& type);
// The whole document row in table order (what "select *" into tmptab gives, position by
// position): doc_key, app_seq, the own columns, od_label, od_dir, od_file, od_doc_offset,
// total_pages, doc_flag, od_date.
std::vector<DocColumn> document_row_columns(const DocType& type);

// The criteria columns: the form field names (bare) and the names the criteria text carries
// ("checks.chk_number", or bare for INV): own columns, then od_label, then od_date.
std::vector<std::string> criteria_fields(const DocType& type);
std::vector<std::string> criteria_columns(const DocType& type);

// The hit-list row: own columns, then total_pages of total_pages_type.
std::vector<DocColumn> hit_list_columns(const DocType& type);
// An empty (NULL) hit-list row of the type's column types, ready to fetch into.
rt::ArrayRow empty_hit_row(const DocType& type);

// The record the query module works on: doc_type unless a test chose another.
const DocType& active_type();
// Makes the query module work on another record (tests of all seven types in one program).
void use_type(const DocType& type);

}  // namespace doctypes

// ---------------------------------------------------------------------------------------------
// 3. The query module
// ---------------------------------------------------------------------------------------------

// The program array of the hit list: 250 rows, kept across calls; the query and the hit-list
// text search fill it.
inline constexpr int kHitListRows = 250;
extern std::array<rt::ArrayRow, kHitListRows> s_tbl;

// Opens the criteria window of the type (shared by the query and the report criteria): at 2,2
// with criteria_form, border, yellow; when has_captions, the captions of field_def (cursor
// "fdcurs1"), the application description and app_seq. Statuses are tested with `module`.
void open_criteria_window(rt::Window& w, std::string_view module);

// "Retrieve": criteria, the query into tmptab, the hit list. No values in or out.
// (declared in shell/qvmain.h: int qbe_query(int nargs);)

// Writes the field_def captions above the hit-list columns (rows 4 and 5 of the current
// window). No values in or out; does nothing for a type without captions.
int show_column_captions(int nargs);

// ---------------------------------------------------------------------------------------------
// 4. Text builders
// ---------------------------------------------------------------------------------------------

namespace doctypes {

// The query text into `query_text`: query head, criteria clipped, the sequence condition with
// app_seq (SMALLINT, 6 characters right-aligned) when seq_condition, " into temp tmptab".
// Returns 0, or -4401 when it does not fit 300 characters (the target is then unchanged).
std::int32_t build_query_text(const DocType& type, const sql::Char<300>& where_text,
                              std::int16_t seq, sql::Char<300>& query_text);

// The statement of cursor "dcurs": the hit-list row's columns from tmptab in list_order.
std::string hit_list_select(const DocType& type);

// The two caption lines of one field_def caption of width `width` ("|" and ":" rules), each
// without trailing blanks.
struct CaptionLines {
    std::string upper;  // row 4
    std::string lower;  // row 5
};
CaptionLines split_caption(std::string_view caption, int width);

}  // namespace doctypes
