// The hit-list captions: each application's field_def captions written, two lines each, above
// the columns of the hit list (rows 4 and 5 of the current window).
#include "doctypes/doc_type.h"
#include "globals/qvglobal.h"

namespace doctypes {

void show_column_captions(const DocType& type) {
    if (!type.has_captions) return;
    const std::string module = query_module(type);

    // The caption width is the declared length of field_heading in the catalogue.
    std::int16_t width = 0;
    sql::select_into(" select distinct collength from syscolumns where colname = \"field_heading\"",
                     {}, {width});
    rt::sql_status();
    rt::check(module);

    sql::Cursor fdcurs2("fdcurs2");
    fdcurs2.declare(" select field_heading , fld_number from field_def where ( field_def ."
                    " application = ? ) and ( field_def . seq_number = ? ) order by fld_number");
    rt::sql_status();
    rt::check(module);
    fdcurs2.open({app_code, app_seq});
    rt::sql_status();
    rt::check(module);

    sql::Char<20> heading;
    std::int16_t  fld_number = 0;
    std::size_t   n = 0;  // captions read so far
    for (;;) {
        fdcurs2.fetch_next({heading, fld_number});
        rt::sql_status();
        if (rt::status == sql::kNotFound) break;
        rt::check(module);
        if (n < type.caption_columns.size()) {
            const int col = type.caption_columns[n];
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
        }
        ++n;  // captions beyond the last column are read and not shown
    }
    fdcurs2.close();
    rt::sql_status();
    rt::check(module);
}

}  // namespace doctypes
