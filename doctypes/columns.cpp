// What follows from a document-type record: the module and form names, the sequence condition,
// the column lists of the document row, the criteria, the hit list and the report, and the
// text builders of the query.
#include "doctypes/doc_type.h"
#include "platform/ascii/ascii.h"

namespace doctypes {

namespace {

// "table.column" when `prefixed`, else the bare column.
std::string column_name(const DocType& type, std::string_view column, bool prefixed) {
    std::string name;
    if (prefixed) name.append(type.doc_table).append(".");
    return name.append(column);
}

// The own columns' names, then od_label and, when `with_date`, od_date.
std::vector<std::string> criteria_list(const DocType& type, bool prefixed, bool with_date) {
    // Every criteria list, bare or prefixed, is built here in the same order, so entry i of a
    // field list and entry i of the matching column list name the same column.
    std::vector<std::string> columns;
    for (const DocColumn& c : type.own_columns)
        columns.push_back(column_name(type, c.name, prefixed));
    columns.push_back(column_name(type, "od_label", prefixed));
    if (with_date) columns.push_back(column_name(type, "od_date", prefixed));
    return columns;
}

}  // namespace

std::string query_module(const DocType& type) { return "QV" + std::string(type.type_code) + "QBE"; }
std::string report_module(const DocType& type) {
    return "QV" + std::string(type.type_code) + "RPT";
}
std::string criteria_form(const DocType& type) {
    return "\\QV\\FRM\\AP" + std::string(type.type_code) + "QBE";
}
std::string list_form(const DocType& type) {
    return "\\QV\\FRM\\AP" + std::string(type.type_code) + "WIN";
}
// The text has no leading blank, so the caller must put one between the criteria and AND. The
// table name stands here whatever criteria_prefixed says.
std::string seq_text(const DocType& type) {
    return "AND " + std::string(type.doc_table) + ".app_seq = ";
}

// The 9 are the two columns before the own ones and the seven after them in document_row_columns;
// a column added there must be counted here too. A type with 3 own columns has 12.
int row_column_count(const DocType& type) { return static_cast<int>(type.own_columns.size()) + 9; }

std::vector<DocColumn> document_row_columns(const DocType& type) {
    std::vector<DocColumn> row{{kRowKeyColumn, sql::Type::Char, 12},
                               {"app_seq", sql::Type::SmallInt, 0}};
    row.insert(row.end(), type.own_columns.begin(), type.own_columns.end());
    // clang-format off
    const DocColumn frame[] = {
        {"od_label",      sql::Type::Char,      11},
        {"od_dir",        sql::Type::Char,       8},
        {"od_file",       sql::Type::Char,       8},
        {"od_doc_offset", sql::Type::SmallInt,   0},
        {"total_pages",   type.total_pages_type, 0},
        {kRowFlagColumn,  sql::Type::Char,       2},
        {"od_date",       sql::Type::Date,       0},
    };
    // clang-format on
    row.insert(row.end(), std::begin(frame), std::end(frame));
    return row;
}

// Takes the same with_date value as criteria_columns, which keeps the two lists equal in length.
std::vector<std::string> criteria_fields(const DocType& type) {
    return criteria_list(type, false, true);
}

std::vector<std::string> criteria_columns(const DocType& type) {
    return criteria_list(type, type.criteria_prefixed, true);
}

// Both report lists take the date choice from criteria_od_date; changing it in one alone would
// leave a field without its column.
std::vector<std::string> report_criteria_fields(const DocType& type) {
    return criteria_list(type, false, type.report.criteria_od_date);
}

std::vector<std::string> report_criteria_columns(const DocType& type) {
    return criteria_list(type, type.report.criteria_prefixed, type.report.criteria_od_date);
}

std::string report_select(const DocType& type) {
    std::string text = "select ";
    // Each own column brings its own comma, so total_pages can close the list without one, even
    // when there are no own columns.
    for (const DocColumn& c : type.own_columns)
        text.append(column_name(type, c.name, type.report.select_prefixed)).append(", ");
    text.append(column_name(type, "total_pages", type.report.select_prefixed));
    return text.append(" from ").append(type.doc_table).append(" where ");
}

std::vector<DocColumn> hit_list_columns(const DocType& type) {
    std::vector<DocColumn> columns(type.own_columns.begin(), type.own_columns.end());
    columns.push_back({"total_pages", type.total_pages_type, 0});
    return columns;
}

// Built from the same list as hit_list_select, so each typed null stands at the position of the
// column selected for it.
rt::ArrayRow empty_hit_row(const DocType& type) {
    rt::ArrayRow row;
    for (const DocColumn& c : hit_list_columns(type))
        row.push_back(sql::Value::null_of(c.type, c.width));
    return row;
}

std::int32_t build_query_text(const DocType& type, const sql::Char<300>& where_text,
                              std::int16_t seq, sql::Char<300>& query_text) {
    const sql::Value head("select * from " + std::string(type.doc_table) + " where ");
    const sql::Value where(where_text.clipped());
    if (!type.seq_condition)
        return rt::AssignConcat(query_text, {head, where, " into temp tmptab"});
    // The clipped criteria end without a blank, so the " " keeps AND apart from them. With seq 3
    // and table invoice the end reads "AND invoice.app_seq = ", the 3 right-aligned in six
    // characters, then " into temp tmptab".
    return rt::AssignConcat(
        query_text, {head, where, " ", sql::Value(seq_text(type)), seq, " into temp tmptab"});
}

std::string hit_list_select(const DocType& type) {
    std::string text = "select ";
    bool first = true;
    for (const DocColumn& c : hit_list_columns(type)) {
        if (!first) text += ", ";
        text += c.name;
        first = false;
    }
    // "order by" is written unconditionally, so list_order must hold at least one key.
    text += " from tmptab order by ";
    first = true;
    for (const OrderKey& k : type.list_order) {
        if (!first) text += ", ";
        text += k.column;
        if (k.descending) text += " desc";
        first = false;
    }
    return text;
}

// Text gathers in the lower line, and each '|' moves it up and starts a new lower line. With width
// 20, "Check|Number:" gives "Check" and "Number"; "Total" without a bar leaves upper empty;
// "A|B|C" keeps only "B" and "C".
CaptionLines split_caption(std::string_view caption, int width) {
    // A negative width counts as 0, which makes both lines empty.
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    std::string upper(w, ' '), lower(w, ' ');
    // Only the right end is trimmed, so the indexes still fit caption and leading blanks keep
    // their place.
    const std::size_t end = ascii::trimmed_right(caption).size();
    std::size_t p = 0;  // from 0
    for (std::size_t i = 0; i < end; ++i) {
        const char ch = caption[i];
        if (ch == '|') {
            upper = lower;
            lower.assign(w, ' ');
            p = 0;
        } else {
            // A colon becomes a blank, which the final trim removes at the end of a line but not
            // inside it. Characters beyond the width are dropped.
            if (p < w) lower[p] = ch == ':' ? ' ' : ch;
            ++p;
        }
    }
    ascii::trim_right(upper);
    ascii::trim_right(lower);
    return {upper, lower};
}

}  // namespace doctypes
