// Opening a hit: F10 on a row of the hit list looks up where the document's pages lie (one row
// of the document table through the cursor "pcurs"), puts that location into the shared
// globals and hands the document to the viewer. One implementation for the seven types: the
// keys compared, the order that picks one of several rows with the same keys and the not-found
// message come from the type's record.
#include <string>

#include "doctypes/doc_type.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"

namespace doctypes {

namespace {

constexpr int kNotFoundSeconds = 2;  // how long the not-found message stands

// The position of a hit-list column in an s_tbl row.
std::size_t hit_column(const DocType& type, std::string_view name) {
    const std::vector<DocColumn> columns = hit_list_columns(type);
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k].name == name) return k;
    return columns.size();
}

}  // namespace

std::string hit_lookup_select(const DocType& type) {
    std::string text =
        " select od_label , od_dir , od_file , od_doc_offset , total_pages , od_date"
        " from " +
        std::string(type.doc_table) + " where ";
    bool first = true;
    for (const std::string_view key : type.lookup.keys) {
        if (!first) text += " and ";
        text += std::string(type.doc_table) + " . " + std::string(key) + " = ?";
        first = false;
    }
    if (type.seq_condition) text += " and " + std::string(type.doc_table) + " . app_seq = ?";
    text += " order by od_date";
    if (type.lookup.latest_first) text += " desc";
    return text;
}

void view_hit(const DocType& type) {
    const std::string module = query_module(type);
    const rt::ArrayRow& hit = s_tbl[static_cast<std::size_t>(rt::CurrentArrayRow() - 1)];

    sql::Inputs keys;
    for (const std::string_view key : type.lookup.keys) {
        const std::size_t k = hit_column(type, key);
        keys.push_back(k < hit.size() ? hit[k] : sql::Value());
    }
    if (type.seq_condition) keys.push_back(sql::Value(app_seq));

    sql::Char<8> dir, file;
    sql::Date filed;
    sql::Cursor pcurs("pcurs");
    pcurs.declare(hit_lookup_select(type));
    rt::sql_check(module);
    pcurs.open(keys);
    rt::sql_check(module);
    pcurs.fetch_next({od_label, dir, file, od_doc_offset, total_pages, filed});
    rt::sql_status();
    if (rt::status == sql::kNotFound) {
        show_notice(type.lookup.not_found, kNotFoundSeconds, module);
        pcurs.close();
        rt::sql_check(module);
        return;
    }
    rt::check(module);
    pcurs.close();
    rt::sql_check(module);

    set_od_path(dir.view(), file.view());
    rt::CallIgnoringResults(view_document, 0, rt::stack_depth());
}

}  // namespace doctypes
