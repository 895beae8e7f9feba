// QVGLOBAL: the definitions of the shared globals declared in qvglobal.h. They live for the
// whole run; each starts empty (blanks, or the NULL of its number type where that matters).
#include "globals/qvglobal.h"

#include "platform/runtime/runtime.h"

sql::Char<12> app_code;
std::int16_t app_seq = sql::kNullSmallInt;
std::int32_t user_seq = sql::kNullInteger;

sql::Char<12> overlay_file;
std::int16_t row_offset = 0;
std::int16_t col_offset = 0;
sql::Char<1> compress;
sql::Char<50> description;

sql::Char<1> out_dest("N");
sql::Char<12> out_file("NONE");
sql::Char<300> rpt_where;

sql::Char<11> od_label;
sql::Char<64> od_path;
std::int16_t od_doc_offset = 0;
std::int16_t total_pages = 0;
sql::Char<11> last_label;
sql::Char<1> drive("0");
std::int16_t mount_flag = 0;

void note_disk_opened() {
    mount_flag = (od_label.clipped() == last_label.clipped() || drive.view() == "0") ? 0 : 1;
    last_label = od_label.view();
}

sql::Char<74> search_text;
std::int16_t text_found = 0;

void look_up_drive(std::string_view module, std::source_location where) {
    sql::Char<11> jukebox_id;
    sql::select_into(" select jukebox_id from od_catalog where od_catalog . od_label = ?",
                     {sql::Value(od_label)}, {jukebox_id});
    rt::sql_check(module, where);
    if (rt::status == sql::kNotFound || jukebox_id.clipped() == "N/A") {
        drive = "0";
        return;
    }
    sql::select_into(" select drive from jukebox where jukebox . id = ?", {sql::Value(jukebox_id)},
                     {drive});
    rt::sql_check(module, where);
    if (rt::status == sql::kNotFound) drive = "0";
}
