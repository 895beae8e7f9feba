// The application's field_def captions: the one cursor over them that the criteria form and the
// hit list share, and the hit-list captions written, two lines each, above the columns of the
// hit list (rows 4 and 5 of the current window).
#include "doctypes/doc_type.h"
#include "globals/qvglobal.h"

namespace doctypes {

void for_each_caption(std::string_view cursor_name, std::string_view module,
                      const std::function<void(sql::Char<20>& caption, int k)>& each) {
    sql::Cursor fdcurs{std::string(cursor_name)};
    fdcurs.declare(
        " select field_heading , fld_number from field_def where ( field_def ."
        " application = ? ) and ( field_def . seq_number = ? ) order by fld_number");
    rt::sql_check(module);
    fdcurs.open({app_code, app_seq});
    rt::sql_check(module);

    sql::Char<20> caption;
    std::int16_t fld_number = 0;  // read for the order only
    for (int k = 0;; ++k) {
        fdcurs.fetch_next({caption, fld_number});
        rt::sql_status();
        if (rt::status == sql::kNotFound) break;
        rt::check(module);
        each(caption, k);
    }
    fdcurs.close();
    rt::sql_check(module);
}

void show_column_captions(const DocType& type) {
    if (!type.has_captions) return;
    const std::string module = query_module(type);

    // The caption width is the declared length of field_heading in the catalogue.
    std::int16_t width = 0;
    sql::select_into(" select distinct collength from syscolumns where colname = \"field_heading\"",
                     {}, {width});
    rt::sql_check(module);

    for_each_caption("fdcurs2", module, [&](const sql::Char<20>& heading, int k) {
        // Captions beyond the last column are read and not shown.
        if (k >= static_cast<int>(type.caption_columns.size())) return;
        const int col = type.caption_columns[static_cast<std::size_t>(k)];
        const CaptionLines lines = split_caption(heading.view(), width);
        // An empty line shows nothing: what the form has there stays.
        if (!lines.upper.empty()) {
            rt::DisplayAt(4, col, {sql::Value(lines.upper)});
            rt::check(module);
        }
        if (!lines.lower.empty()) {
            rt::DisplayAt(5, col, {sql::Value(lines.lower)});
            rt::check(module);
        }
    });
}

}  // namespace doctypes
