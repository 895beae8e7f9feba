// The query module of the document types: the criteria window, "Retrieve" (criteria, the query
// into tmptab, the hit list) and the program array s_tbl. One implementation serves the seven
// types; everything that differs between them comes from the record.
#include "doctypes/doc_type.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"
#include "platform/ascii/ascii.h"

std::array<rt::ArrayRow, kHitListRows> s_tbl;

namespace doctypes {

namespace {

constexpr rt::WindowOptions kYellowBorder{.border = true, .attribute = rt::attr::kYellow};
constexpr rt::WindowOptions kRedBorder{.border = true, .attribute = rt::attr::kRed};

constexpr std::string_view kNoCriteria =
    "You must enter at least one search criteria to perform a Query.";
constexpr std::string_view kPleaseWait = "Please wait . . .  ";
constexpr std::string_view kListFull = "The first 250 records have been retrieved.";
constexpr std::string_view kNothingToSearch = "No records to search.";
constexpr int kHelpHitList = 100;

// The criteria entry until at least one condition is typed; the notice window in between.
void enter_criteria(const DocType& type, sql::Char<300>& where_text) {
    const std::string module = query_module(type);
    const std::vector<std::string> columns = criteria_columns(type);
    const std::vector<std::string> fields = criteria_fields(type);
    for (;;) {
        rt::DisplayAt(1, 1, {sql::Value(type.criteria_prompt)});
        rt::check(module);
        rt::ConstructQuery(where_text, columns, fields);
        rt::check(module);
        // " 1=1" is what the entry gives when no field holds a condition.
        if (where_text.clipped().size() > 4) return;
        rt::Window w_nocrit;
        rt::OpenFormWindow(w_nocrit, 10, 4, 5, 72, kRedBorder);
        rt::check(module);
        rt::DisplayAt(3, 5, {sql::Value(kNoCriteria)}, rt::attr::kYellow);
        rt::check(module);
        rt::SleepSeconds(2);
        rt::check(module);
        rt::CloseFormWindow(w_nocrit);
        rt::check(module);
    }
}

// Fills s_tbl from tmptab in list order, at most 250 rows; returns the number of rows.
int fill_hit_list(const DocType& type) {
    const std::string module = query_module(type);
    sql::Cursor dcurs("dcurs");
    dcurs.declare(hit_list_select(type), kHitListRows);
    rt::sql_check(module);
    int row_idx = 1;
    dcurs.open();
    rt::sql_check(module);
    for (;;) {
        rt::ArrayRow row = empty_hit_row(type);
        sql::Outputs outputs(row.begin(), row.end());
        dcurs.fetch_next(outputs);
        rt::sql_status();
        if (rt::status == sql::kNotFound) break;
        rt::check(module);
        s_tbl[static_cast<std::size_t>(row_idx - 1)] = std::move(row);
        ++row_idx;
        if (row_idx > kHitListRows) {
            // The notice shows as soon as the 250th row is stored; further rows stay in tmptab.
            rt::ShowMessage(kListFull);
            rt::check(module);
            rt::SleepSeconds(2);
            rt::check(module);
            break;
        }
    }
    dcurs.close();
    rt::sql_check(module);
    return row_idx - 1;
}

}  // namespace

void display_hit_list(const DocType& type, int count, HitList list) {
    const std::string module = query_module(type);
    std::vector<int> keys{rt::key::kF10, rt::key::kF3, rt::key::kEsc, rt::key::kF1};
    if (list == HitList::Query) keys.push_back(rt::key::kF6);
    rt::ArrayDisplay display("s_tbl", s_tbl, std::move(keys));
    rt::check(module);
    for (;;) {
        const int k = rt::DisplayArrayStep(display);
        rt::check(module);
        if (k == rt::key::kF10) {
            // An empty list has no row to open: s_tbl's first row is what an earlier list left.
            if (count > 0) view_hit(type);
            continue;
        }
        if (k == rt::key::kF6) {
            // The text search puts the list's rows back when it returns.
            if (count > 0) {
                text_search(type);
                continue;
            }
            show_notice(kNothingToSearch, 1, module);
            continue;
        }
        if (k == rt::key::kF1) {
            rt::ShowHelpMessage(kHelpHitList);
            rt::check(module);
            continue;
        }
        break;  // F3, Esc, or another end of the display
    }
    rt::EndDisplayArray(display);
    rt::check(module);
}

void open_criteria_window(const DocType& type, rt::Window& w, std::string_view module) {
    rt::OpenFormWindow(w, 2, 2, criteria_form(type), kYellowBorder);
    rt::check(module);
    if (!type.has_captions) return;

    for_each_caption("fdcurs1", module, [&](sql::Char<20>& caption_text, int caption_count) {
        // The criteria form shows a caption on one line: a bar becomes a blank.
        for (std::size_t i = 0; i < caption_text.width; ++i)
            if (caption_text[i] == '|') caption_text[i] = ' ';
        const int row = type.caption_row + 2 * (caption_count / 2);
        const int col = type.caption_col + type.caption_step * (caption_count % 2);
        rt::DisplayAt(row, col, {rt::Clipped(caption_text)});
        rt::check(module);
    });

    rt::DisplayAt(type.descr_row, type.descr_col, {sql::Value(description)});
    rt::check(module);
    rt::DisplayToField("app_seq", sql::Value(app_seq));
    rt::check(module);
}

void show_notice(std::string_view text, int seconds, std::string_view module) {
    rt::ShowMessage(text);
    rt::check(module);
    rt::SleepSeconds(seconds);
    rt::check(module);
    rt::ShowMessage("");
    rt::check(module);
}

void show_list_heading(std::string_view kind, int count) {
    const int depth = rt::stack_depth();
    rt::push(sql::Value(kind));
    rt::push(sql::Value(static_cast<std::int16_t>(count)));
    rt::CallIgnoringResults(hit_list_heading, 2, depth);
}

void set_od_path(std::string_view dir, std::string_view file) {
    std::string path(1, '\\');
    path += ascii::trimmed_right(dir);
    path += '\\';
    path += ascii::trimmed_right(file);
    od_path = path;
}

void query_documents(const DocType& type) {
    const std::string module = query_module(type);
    rt::Window w_qbe, w_hits;
    sql::Char<300> where_text, query_text;

    open_criteria_window(type, w_qbe, module);
    enter_criteria(type, where_text);

    rt::OpenFormWindow(w_hits, 2, 2, list_form(type), kYellowBorder);
    rt::check(module);
    show_column_captions(type);
    rt::ShowMessage(kPleaseWait);
    rt::check(module);

    build_query_text(type, where_text, app_seq, query_text);
    rt::check(module);
    sql::Prepared query;
    query.prepare(query_text.view());
    rt::sql_check(module);
    query.execute();
    rt::sql_check(module);

    const int count = fill_hit_list(type);
    rt::SetArrayCount(count);
    rt::check(module);
    show_list_heading("Q", count);
    rt::ShowMessage("");
    rt::check(module);

    display_hit_list(type, count, HitList::Query);

    // Every way out of the list comes here, so the next "Retrieve" can create tmptab again.
    sql::execute(" drop table tmptab");
    rt::sql_check(module);
    rt::CloseFormWindow(w_qbe);
    rt::check(module);
    rt::CloseFormWindow(w_hits);
    rt::check(module);
}

}  // namespace doctypes
