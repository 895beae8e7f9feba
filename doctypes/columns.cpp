// The column lists drawn from a document-type record, the text builders of the query and the
// choice of the record the query module works on.
#include <cstring>

#include "doctypes/doc_type.h"

namespace doctypes {

namespace {
const DocType* g_active = nullptr;  // null: the program's doc_type
}  // namespace

const DocType& active_type() { return g_active ? *g_active : doc_type; }
void           use_type(const DocType& type) { g_active = &type; }

int row_column_count(const DocType& type) { return static_cast<int>(type.own_columns.size()) + 9; }

std::vector<DocColumn> document_row_columns(const DocType& type) {
    std::vector<DocColumn> row{{kRowKeyColumn, sql::Type::Char, 12}, {"app_seq", sql::Type::SmallInt, 0}};
    row.insert(row.end(), type.own_columns.begin(), type.own_columns.end());
    const DocColumn frame[] = {
        {"od_label",      sql::Type::Char,      11},
        {"od_dir",        sql::Type::Char,       8},
        {"od_file",       sql::Type::Char,       8},
        {"od_doc_offset", sql::Type::SmallInt,   0},
        {"total_pages",   type.total_pages_type, 0},
        {kRowFlagColumn,  sql::Type::Char,       2},
        {"od_date",       sql::Type::Date,       0},
    };
    row.insert(row.end(), std::begin(frame), std::end(frame));
    return row;
}

std::vector<std::string> criteria_fields(const DocType& type) {
    std::vector<std::string> fields;
    for (const DocColumn& c : type.own_columns) fields.emplace_back(c.name);
    fields.emplace_back("od_label");
    fields.emplace_back("od_date");
    return fields;
}

std::vector<std::string> criteria_columns(const DocType& type) {
    std::vector<std::string> columns = criteria_fields(type);
    if (type.criteria_prefixed)
        for (std::string& c : columns) c = std::string(type.doc_table).append(".").append(c);
    return columns;
}

std::vector<DocColumn> hit_list_columns(const DocType& type) {
    std::vector<DocColumn> columns(type.own_columns.begin(), type.own_columns.end());
    columns.push_back({"total_pages", type.total_pages_type, 0});
    return columns;
}

rt::ArrayRow empty_hit_row(const DocType& type) {
    rt::ArrayRow row;
    for (const DocColumn& c : hit_list_columns(type)) row.push_back(sql::Value::null_of(c.type, c.width));
    return row;
}

std::int32_t build_query_text(const DocType& type, const sql::Char<300>& where_text,
                              std::int16_t seq, sql::Char<300>& query_text) {
    const sql::Value head(type.query_head);
    const sql::Value where(where_text.clipped());
    if (!type.seq_condition) return rt::AssignConcat(query_text, {head, where, " into temp tmptab"});
    return rt::AssignConcat(query_text,
                            {head, where, " ", sql::Value(type.seq_text), seq, " into temp tmptab"});
}

std::string hit_list_select(const DocType& type) {
    std::string text = "select ";
    bool first = true;
    for (const DocColumn& c : hit_list_columns(type)) {
        if (!first) text += ", ";
        text += c.name;
        first = false;
    }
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

CaptionLines split_caption(std::string_view caption, int width) {
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    std::string upper(w, ' '), lower(w, ' ');
    std::size_t end = caption.size();
    while (end > 0 && caption[end - 1] == ' ') --end;
    std::size_t p = 0;  // from 0
    for (std::size_t i = 0; i < end; ++i) {
        const char ch = caption[i];
        if (ch == '|') {
            upper = lower;
            lower.assign(w, ' ');
            p = 0;
        } else {
            if (p < w) lower[p] = ch == ':' ? ' ' : ch;
            ++p;
        }
    }
    auto cut = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    return {cut(upper), cut(lower)};
}

}  // namespace doctypes
