// The calls that cross between the subsystems. Each is an application function of the run-time's
// calling protocol: it takes the number of values its caller pushed and returns the number of
// values it pushed itself. The shell, the document modules and the viewer each define some of
// them; a program links all three, so every call is resolved there, and no subsystem includes
// another's header to reach them.
//
//   shell      -> document module : qbe_query, qbe_report
//   document   -> shell           : hit_list_heading, get_search_text, view_document
//   shell      -> viewer          : ODView
//   document   -> viewer          : HitTextSearch
//
// All data crosses through the shared globals of globals/qvglobal.h.
#pragma once

// --- defined by the program's document-type modules ---

// "Retrieve": criteria, the query into tmptab, the hit list. No values in or out.
int qbe_query(int nargs);
// "User_Selected" of the "Report Menu": the type's report. No values in or out.
int qbe_report(int nargs);

// --- defined by the shell (QVMAIN) ---

// Writes the hit-list heading into the current window: takes exactly two values, the kind
// (CHAR(1): "Q" query, else text search) and the row count (SMALLINT); returns nothing.
int hit_list_heading(int nargs);
// Asks for the hit-list search text into `search_text`; no values in, one SMALLINT out:
// 1 when a non-empty text was entered, else 0.
int get_search_text(int nargs);
// Hands the document of the document globals to the viewer inside the viewing window. No
// values in or out.
int view_document(int nargs);

// --- defined by the page viewer ---

// One complete view of the current document. No values in or out.
int ODView(int nargs);
// The search of one document for `search_text`; the answer in `text_found`. No values in or out.
int HitTextSearch(int nargs);
