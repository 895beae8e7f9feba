// QVGLOBAL: the shared globals of the seven programs. The shell, the document-type modules and
// the viewer hand every piece of data across through these; they are global so that every
// module of a program reaches the same record by the same name.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "platform/sql/sql.h"

// The application and the signed-in user.
extern sql::Char<12> app_code;  // application code, argument 1; the pattern of user_app
extern std::int16_t app_seq;    // application sequence number, argument 2
extern std::int32_t user_seq;   // users_def.user_seq of the signed-in user

// The application's app_def row.
extern sql::Char<12> overlay_file;  // form overlay name, carrying ".FOV" after the check
extern std::int16_t row_offset;     // overlay position
extern std::int16_t col_offset;
extern sql::Char<1> compress;      // "Y"/"y": page files store blank runs compressed
extern sql::Char<50> description;  // the application's title

// Report destination.
extern sql::Char<1> out_dest;     // "N" none yet, "S" screen, "P" printer, "F" file, "I" interface
extern sql::Char<12> out_file;    // "NONE", or the typed name and ".prn"
extern sql::Char<300> rpt_where;  // the criteria of the last report query

// The current document, as the document modules hand it to the viewer.
extern sql::Char<11> od_label;      // disk label
extern sql::Char<64> od_path;       // page-file path, completed by the viewer
extern std::int16_t od_doc_offset;  // first page of the document in its page file
extern std::int16_t total_pages;    // page count
extern sql::Char<11> last_label;    // label of the disk opened last
extern sql::Char<1> drive;          // jukebox drive of the current disk, "0" for none
extern std::int16_t mount_flag;     // 1: the jukebox must mount another disk

// Before a document of disk od_label in drive `drive` is opened: mount_flag set (the jukebox
// mounts another disk only for a jukebox disk other than the one opened last), and the disk
// becomes the one opened last.
void note_disk_opened();
// The jukebox drive of the current disk into `drive`: the drive of the jukebox that od_catalog
// names for od_label, or "0" when the disk is in no jukebox ("N/A"), is not catalogued or its
// jukebox has no row. A failing statement ends the program naming `module` and the caller's
// line.
void look_up_drive(std::string_view module,
                   std::source_location where = std::source_location::current());

// The hit-list text search.
extern sql::Char<74> search_text;  // the text to search for
extern std::int16_t text_found;    // 1 found, 27 stopped, 0 not found
