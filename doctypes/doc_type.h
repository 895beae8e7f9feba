// The document types: the constant record that each program is built with, and the one
// implementation of the query and report modules that reads it.
//
// Seven programs, one implementation: qvinv retrieves invoices, qvchk checks, and so on. The seven
// records stand side by side in doctypes/types/records.h; a program names exactly one of them
// as its `doc_type` (in the file the build makes for it from doctypes/program_type.cpp.in),
// which binds the record to the calls the shell makes. Every query and report step that depends
// on the type is passed the record; nothing chooses a record at run time.
//
// Divisions of this header:
//   1. The record: columns, order keys, the report's values, DocType
//   2. Names and column lists drawn from the record
//   3. The query module: s_tbl, the criteria window, the query, the captions
//   4. The report module: the calling protocol, the report query, the two reports
//   5. A record bound to the application functions of its modules
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"

// ---------------------------------------------------------------------------------------------
// 1. The record
// ---------------------------------------------------------------------------------------------

// One own column of a document table, with how the two reports print it (every own column is
// a report parameter, printed in both reports in row order).
struct DocColumn {
    std::string_view name;             // column name, also the bare name of its form field
    sql::Type type;                    // SQL type
    std::int16_t width;                // CHAR width; 0 for the other types
    std::int16_t listing_column;       // listing: 1-based column of the value and its caption
    std::string_view caption;          // listing: the caption on the caption line
    std::string_view listing_picture;  // listing: USING picture; empty for CLIPPED or DBDATE
    std::string_view file_picture;     // interface file: USING picture; empty as in the listing
    bool file_quoted;                  // interface file: the value stands between quotes
};

// One key of the hit-list order.
struct OrderKey {
    std::string_view column;  // column of the hit-list row
    bool descending;          // false: ascending
};

// What the report module of a type says beside its columns.
struct ReportValues {
    std::string_view order_prompt;  // the prompt of the sort field
    std::int16_t max_field;         // highest field number the prompt accepts
    bool criteria_prefixed;         // criteria columns "table.column" (all but PO)
    bool criteria_od_date;          // the criteria end with od_date (all but GRP)
    bool select_prefixed;           // the select list names "table.column" (CHK)
    std::string_view kind_line;     // listing header line 6, at column 1 ("Invoice")
    std::string_view total_label;   // listing: the text before the count
    std::int16_t listing_line;      // line of rpt_qbe that a -4501 stop names
    std::int16_t interface_line;    // line of rpt_qbe2 that a -4501 stop names
    std::string_view field_names;   // interface file header line 3, printed as it stands
};

// How a hit is opened: the page lookup of cursor "pcurs" in the document table. The lookup
// also compares app_seq exactly when the query does (seq_condition).
struct HitLookup {
    std::span<const std::string_view> keys;  // hit-list columns compared, in this order
    bool latest_first;                       // od_date descending (else ascending)
    std::string_view not_found;              // the message when no row matches
};

// Everything of the query, hit-list and report modules that depends on the document type.
struct DocType {
    std::string_view type_code;  // "INV", "CHK", "GRP", "PO", "RPT", "STM", "UB8": also the
                                 // middle of the module and form names ("QVINVQBE", "APINVWIN")
    std::string_view doc_table;  // document table, "invoice"

    std::span<const DocColumn> own_columns;  // the type's own columns, in row order
    sql::Type total_pages_type;              // SmallInt or Integer
    std::span<const OrderKey> list_order;    // order of the hit list

    bool criteria_prefixed;  // query criteria name columns "table.column" (all but INV)
    bool seq_condition;      // the query keeps the rows of app_seq only (all but GRP)
    bool has_captions;       // forms carry the field_def captions (all but UB8)

    std::int16_t caption_row;   // criteria form: row of the first caption line
    std::int16_t caption_col;   // column of the even-numbered (left) captions
    std::int16_t caption_step;  // columns from the left to the right captions
    std::int16_t descr_row;     // position of the application description
    std::int16_t descr_col;

    std::string_view criteria_prompt;  // row 1 of the criteria window

    // Hit-list form: the column of caption k (from 0) at rows 4 and 5; captions beyond the
    // last column are read and not shown, so its size is the most captions shown. Empty for
    // a type without captions.
    std::span<const std::int16_t> caption_columns;

    ReportValues report;  // the report module's own values
    HitLookup lookup;     // opening a hit of the list

    // The text-search list writes its heading before the captions (else the captions first).
    bool text_list_heading_first;
};

// ---------------------------------------------------------------------------------------------
// 2. Names and column lists drawn from the record
// ---------------------------------------------------------------------------------------------

namespace doctypes {

// The module names the fatal-error exit prints: "QVINVQBE" and "QVINVRPT".
std::string query_module(const DocType& type);
std::string report_module(const DocType& type);
// The form paths (without ".frm"): "\QV\FRM\APINVQBE" (criteria), "\QV\FRM\APINVWIN" (hit list).
std::string criteria_form(const DocType& type);
std::string list_form(const DocType& type);
// "AND invoice.app_seq = ": the sequence condition before the number, in the query and the
// report query alike.
std::string seq_text(const DocType& type);

// The columns every document row carries around the type's own (positions 1 and 8 + n).
inline constexpr std::string_view kRowKeyColumn = "doc_key";    // position 1, CHAR(12)
inline constexpr std::string_view kRowFlagColumn = "doc_flag";  // position 8 + n, CHAR(2)

// Number of columns of a document row: own columns + 9.
int row_column_count(const DocType& type);
// The whole document row in table order (what "select *" into tmptab gives, position by
// position): doc_key, app_seq, the own columns, od_label, od_dir, od_file, od_doc_offset,
// total_pages, doc_flag, od_date.
std::vector<DocColumn> document_row_columns(const DocType& type);

// The query's criteria columns: the form field names (bare) and the names the criteria text
// carries ("checks.chk_number", or bare for INV): own columns, then od_label, then od_date.
std::vector<std::string> criteria_fields(const DocType& type);
std::vector<std::string> criteria_columns(const DocType& type);

// The hit-list row: own columns, then total_pages of total_pages_type.
std::vector<DocColumn> hit_list_columns(const DocType& type);
// An empty (NULL) hit-list row of the type's column types, ready to fetch into.
rt::ArrayRow empty_hit_row(const DocType& type);

// The report's criteria columns as rpt_where names them, and their form fields (bare): own
// columns, od_label and (but for GRP) od_date.
std::vector<std::string> report_criteria_columns(const DocType& type);
std::vector<std::string> report_criteria_fields(const DocType& type);
// The report query's select text up to its criteria: "select number, ..., total_pages from
// invoice where ".
std::string report_select(const DocType& type);

}  // namespace doctypes

// ---------------------------------------------------------------------------------------------
// 3. The query module
// ---------------------------------------------------------------------------------------------

// The program array of the hit list: 250 rows, kept across calls; the query and the hit-list
// text search fill it.
inline constexpr int kHitListRows = 250;
extern std::array<rt::ArrayRow, kHitListRows> s_tbl;

namespace doctypes {

// Opens the criteria window of the type (shared by the query and the report criteria): at 2,2
// with the criteria form, border, yellow; when has_captions, the captions of field_def (cursor
// "fdcurs1"), the application description and app_seq. Statuses are tested with `module`.
void open_criteria_window(const DocType& type, rt::Window& w, std::string_view module);

// "Retrieve": criteria, the query into tmptab, the hit list.
void query_documents(const DocType& type);

// Reads the running application's field_def captions (app_code, app_seq) in fld_number order
// through the cursor `cursor_name` ("fdcurs1" for the criteria form, "fdcurs2" for the hit
// list) and hands each, counted from 0, to `each`. Statuses are tested with `module`.
void for_each_caption(std::string_view cursor_name, std::string_view module,
                      const std::function<void(sql::Char<20>& caption, int k)>& each);

// Writes the field_def captions above the hit-list columns (rows 4 and 5 of the current
// window); does nothing for a type without captions.
void show_column_captions(const DocType& type);

// The query text into `query_text`: "select * from <table> where ", the criteria clipped, the
// sequence condition with app_seq (SMALLINT, 6 characters right-aligned) when seq_condition,
// " into temp tmptab". Returns 0, or -4401 when it does not fit 300 characters (the target is
// then unchanged).
std::int32_t build_query_text(const DocType& type, const sql::Char<300>& where_text,
                              std::int16_t seq, sql::Char<300>& query_text);

// The statement of cursor "dcurs": the hit-list row's columns from tmptab in list_order.
std::string hit_list_select(const DocType& type);

// F10 on a hit: looks up the page file of the current row of s_tbl (cursor "pcurs"), sets the
// document globals and od_path, and hands the document to the viewer (view_document); when the
// row no longer matches a document, the type's not-found message for 2 seconds instead.
void view_hit(const DocType& type);
// The statement of cursor "pcurs": the location columns of the rows whose keys equal those of
// a hit, first the one to show.
std::string hit_lookup_select(const DocType& type);

// Which hit list is shown: the query's, where F6 searches its documents, or the text search's.
enum class HitList { Query, TextSearch };
// The array display of s_tbl in the current window's form, `count` rows, until the user leaves
// it: F10 opens the current row (nothing on an empty list), F1 shows help text 100, F3, Esc and
// the interrupt leave; in the query's list F6 runs the text search ("No records to search." on
// an empty list).
void display_hit_list(const DocType& type, int count, HitList list);

// F6 in the hit list: asks for a text, searches every document of tmptab (also those beyond
// the 250 listed) for it, disk by disk, and lists those that hold it, at most 250, in s_tbl;
// F10 there opens a document. When it returns, s_tbl holds the query's rows again, so the query
// list goes on as it was.
void text_search(const DocType& type);
// The statement of cursor "tcurs": every column of tmptab, ordered by od_label, the type's
// list order, od_dir, od_file and od_doc_offset.
std::string text_search_select(const DocType& type);

// A notice on the message line for `seconds` seconds, then the line cleared; statuses are
// tested with `module`.
void show_notice(std::string_view text, int seconds, std::string_view module);
// The heading of a hit list through the application side's hit_list_heading: `kind` "Q" for
// the query's list, "T" for the text search's, and the number of rows.
void show_list_heading(std::string_view kind, int count);
// od_path of a document: "\<dir>\<file>" from its od_dir and od_file, trailing blanks cut.
void set_od_path(std::string_view dir, std::string_view file);

// The two caption lines of one field_def caption of width `width` ("|" and ":" rules), each
// without trailing blanks.
struct CaptionLines {
    std::string upper;  // row 4
    std::string lower;  // row 5
};
CaptionLines split_caption(std::string_view caption, int width);

// ---------------------------------------------------------------------------------------------
// 4. The report module
// ---------------------------------------------------------------------------------------------

// The report modes of the calling protocol: the caller pushes the mode after the values.
// clang-format off
inline constexpr std::int16_t kModeStart  = 0;
inline constexpr std::int16_t kModeRow    = 1;
inline constexpr std::int16_t kModeFinish = 2;
// clang-format on

// rpt_qbe and rpt_qbe2 of a type: take the mode and `nargs` values from the value stack and
// return no values.
int listing_report(const DocType& type, int nargs);
int interface_report(const DocType& type, int nargs);

// The report query text: select text, criteria without trailing blanks, a blank, the sequence
// condition with app_seq right-aligned in 6 characters, " order by " and the field number.
// Returns 0 or -4401 (too long for 300 characters); the text goes into `query_text`.
std::int32_t build_report_query(const DocType& type, const sql::Char<300>& where, std::int16_t seq,
                                char order_by, sql::Char<300>& query_text);

// Whether one key answers the order prompt: a digit from 1 to max_field.
bool order_answer_ok(const DocType& type, const sql::Char<1>& answer);

// qbe_report of a type: criteria, order, query, destination, rows, finish. `listing` and
// `interface` are the type's rpt_qbe and rpt_qbe2, called through the calling protocol.
void report_query(const DocType& type, rt::Function listing, rt::Function interface);

// ---------------------------------------------------------------------------------------------
// 5. A record bound to the application functions of its modules
// ---------------------------------------------------------------------------------------------

// The application functions of one type's query module and report module, each a plain
// function of the calling protocol. A program binds its one record (qbe_query and qbe_report
// of globals/crossings.h); the tests bind each of the seven.
template <const DocType& type>
struct Modules {
    // "Retrieve". No values in or out.
    static int qbe_query(int /*nargs*/) {
        query_documents(type);
        return 0;
    }
    // "User_Selected" of the "Report Menu". No values in or out.
    static int qbe_report(int /*nargs*/) {
        report_query(type, rpt_qbe, rpt_qbe2);
        return 0;
    }
    // The listing and the interface file of the type.
    static int rpt_qbe(int nargs) { return listing_report(type, nargs); }
    static int rpt_qbe2(int nargs) { return interface_report(type, nargs); }
};

}  // namespace doctypes
