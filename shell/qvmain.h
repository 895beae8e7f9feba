// QVMAIN's services for the document-type modules, and the two functions each program's
// document type provides. All are application functions of the run-time's calling protocol:
// they take the number of values pushed and return the number of values they pushed.
#pragma once

// Writes the hit-list heading into the current window: takes exactly two values, the kind
// (CHAR(1): "Q" query, else text search) and the row count (SMALLINT); returns nothing.
int hit_list_heading(int nargs);
// Asks for the hit-list search text into `search_text`; no values in, one SMALLINT out:
// 1 when a non-empty text was entered, else 0.
int get_search_text(int nargs);

// Provided by the program's document-type modules: "Retrieve" and "User_Selected".
int qbe_query(int nargs);
int qbe_report(int nargs);
