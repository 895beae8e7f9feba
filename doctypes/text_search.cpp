// The hit-list text search, F6 of the query's hit list: a text is asked for, every document that
// the query put into tmptab is handed to the viewer side's search of one document, disk by disk,
// and the documents whose pages hold the text are listed in a second hit list, from which F10
// opens a document as from the query list. One implementation for the seven types: the cursor's
// order, the columns copied into the list and the order of its heading and captions come from
// the type's record.
//
// The matches are written into s_tbl, the array that the query list shows, because F10 opens
// the row of s_tbl that the innermost list has current. The query's own rows are kept aside
// while the search and its list run and are put back when the search returns, however it ends,
// so that the query list goes on showing exactly what it showed before F6.
#include <array>
#include <string>
#include <utility>

#include "doctypes/doc_type.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"

namespace doctypes {

namespace {

constexpr rt::WindowOptions kRedBorder{.border = true, .attribute = rt::attr::kRed};
constexpr rt::WindowOptions kYellowBorder{.border = true, .attribute = rt::attr::kYellow};

// clang-format off
constexpr std::string_view kSearching = "Now searching hit list for text entered . . . ";
constexpr std::string_view kAborted   = "Text Search Aborted.";
constexpr std::string_view kListFull  = "The first 250 records have been retrieved.";
constexpr std::int16_t     kStopped     = 27;  // text_found: the search was stopped
constexpr std::int16_t     kFound       = 1;   // text_found: the document holds the text
// clang-format on

// Where the columns that the search reads stand in a document row of the type (from 0).
struct RowPlaces {
    std::size_t own_first;      // the first own column
    std::size_t own_count;      // how many own columns follow it
    std::size_t od_label;       // the disk label
    std::size_t od_dir;         // the page file's directory
    std::size_t od_file;        // its name
    std::size_t od_doc_offset;  // the document's first page
    std::size_t total_pages;    // its page count
};

RowPlaces row_places(const DocType& type) {
    const std::vector<DocColumn> row = document_row_columns(type);
    RowPlaces p{};
    for (std::size_t k = 0; k < row.size(); ++k) {
        const std::string_view name = row[k].name;
        if (name == "app_seq") p.own_first = k + 1;  // the own columns follow app_seq
        if (name == "od_label") p.od_label = k;      // and end before od_label
        if (name == "od_dir") p.od_dir = k;
        if (name == "od_file") p.od_file = k;
        if (name == "od_doc_offset") p.od_doc_offset = k;
        if (name == "total_pages") p.total_pages = k;
    }
    p.own_count = p.od_label - p.own_first;
    return p;
}

// An empty (NULL) document row of the type, ready to fetch "select *" of tmptab into.
std::vector<sql::Value> empty_document_row(const DocType& type) {
    std::vector<sql::Value> row;
    for (const DocColumn& c : document_row_columns(type))
        row.push_back(sql::Value::null_of(c.type, c.width));
    return row;
}

// A text without its trailing blanks.
std::string clipped(const sql::Value& v) { return v.is_null() ? std::string() : v.clipped(); }

// Hands one document row to the viewer side's search of one document; true when it holds the
// text. text_found tells 27 when the search was stopped.
bool search_document(const std::vector<sql::Value>& row, const RowPlaces& at, rt::Window& w_srch,
                     std::string_view module) {
    rt::Let(od_label, row[at.od_label]);
    look_up_drive(module);
    note_disk_opened();
    rt::Let(od_doc_offset, row[at.od_doc_offset]);
    rt::Let(total_pages, row[at.total_pages]);  // an INTEGER column converted to the SMALLINT
    set_od_path(clipped(row[at.od_dir]), clipped(row[at.od_file]));

    text_found = 0;
    rt::CallIgnoringResults(HitTextSearch, 0, rt::stack_depth());
    // The viewer side drew over the screen: the search window comes back on top.
    rt::CurrentFormWindow(w_srch);
    rt::check(module);
    return text_found == kFound;
}

// Searches the documents of tmptab into s_tbl; returns the number of matches (text_found tells
// whether the search was stopped).
int search_documents(const DocType& type, std::string_view module) {
    rt::Window w_srch;
    rt::OpenFormWindow(w_srch, 10, 10, 6, 62, kRedBorder);
    rt::check(module);
    rt::DisplayAt(2, 9, {sql::Value(kSearching)}, rt::attr::kYellow);
    rt::check(module);

    const RowPlaces at = row_places(type);
    sql::Cursor tcurs("tcurs");
    tcurs.declare(text_search_select(type));
    rt::sql_check(module);
    int list_index = 1;  // the next free row of s_tbl
    text_found = 0;
    tcurs.open();
    rt::sql_check(module);
    const std::vector<sql::Value> empty_row = empty_document_row(type);
    for (;;) {
        std::vector<sql::Value> row = empty_row;
        tcurs.fetch_next(sql::Outputs(row.begin(), row.end()));
        rt::sql_status();
        if (rt::status == sql::kNotFound) break;
        rt::check(module);

        if (search_document(row, at, w_srch, module)) {
            // The hit-list row: the own columns and total_pages as the table holds them.
            rt::ArrayRow& hit = s_tbl[static_cast<std::size_t>(list_index - 1)];
            hit.assign(row.begin() + static_cast<std::ptrdiff_t>(at.own_first),
                       row.begin() + static_cast<std::ptrdiff_t>(at.own_first + at.own_count));
            hit.push_back(row[at.total_pages]);
            ++list_index;
        }
        if (list_index > kHitListRows || text_found == kStopped) break;
    }
    tcurs.close();
    rt::sql_check(module);
    rt::CloseFormWindow(w_srch);
    rt::check(module);
    return list_index - 1;
}

// The text-search list of `count` matches until the user leaves it.
void show_text_list(const DocType& type, int count, std::string_view module) {
    rt::Window w_tlist;
    rt::SetArrayCount(count);
    rt::check(module);
    rt::OpenFormWindow(w_tlist, 2, 2, list_form(type), kYellowBorder);
    rt::check(module);
    if (type.text_list_heading_first) {
        show_list_heading("T", count);
        show_column_captions(type);
    } else {
        show_column_captions(type);
        show_list_heading("T", count);
    }

    display_hit_list(type, count, HitList::TextSearch);
    rt::CloseFormWindow(w_tlist);
    rt::check(module);
}

// Keeps the query's rows of s_tbl aside for as long as it lives and puts them back at its end.
class QueryRowsKept {
public:
    QueryRowsKept() : rows_(s_tbl) {}
    ~QueryRowsKept() { s_tbl = std::move(rows_); }
    QueryRowsKept(const QueryRowsKept&) = delete;
    QueryRowsKept& operator=(const QueryRowsKept&) = delete;

private:
    std::array<rt::ArrayRow, kHitListRows> rows_;  // the query list's rows as they were
};

}  // namespace

std::string text_search_select(const DocType& type) {
    std::string text = " select * from tmptab order by od_label";
    for (const OrderKey& k : type.list_order) {
        text.append(" , ").append(k.column);
        if (k.descending) text += " desc";
    }
    return text + " , od_dir , od_file , od_doc_offset";
}

void text_search(const DocType& type) {
    const std::string module = query_module(type);
    rt::CallForResults(get_search_text, 0, 1, module);
    std::int16_t entered = 0;
    rt::Let(entered, rt::pop());
    if (entered == 0) return;  // the prompt has shown its own notice

    const QueryRowsKept kept;
    const int count = search_documents(type, module);
    if (text_found == kStopped) {
        show_notice(kAborted, 2, module);
        return;
    }
    if (count >= kHitListRows) {
        // Left on the message line: the query list clears its own notices.
        rt::ShowMessage(kListFull);
        rt::check(module);
        rt::SleepSeconds(1);
        rt::check(module);
    }
    show_text_list(type, count, module);
}

}  // namespace doctypes
