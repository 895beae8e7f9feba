// QVMAIN's services for the document-type modules, and the two functions each program's
// document type provides. All are application functions of the run-time's calling protocol:
// they take the number of values pushed and return the number of values they pushed.
#pragma once

#include <string_view>

// Writes the hit-list heading into the current window: takes exactly two values, the kind
// (CHAR(1): "Q" query, else text search) and the row count (SMALLINT); returns nothing.
int hit_list_heading(int nargs);
// Asks for the hit-list search text into `search_text`; no values in, one SMALLINT out:
// 1 when a non-empty text was entered, else 0.
int get_search_text(int nargs);

// Provided by the program's document-type modules: "Retrieve" and "User_Selected".
int qbe_query(int nargs);
int qbe_report(int nargs);

// ---------------------------------------------------------------------------------------------
// The shell's own functions (QVMAIN), reached by the program entry and by the shell's tests.
// ---------------------------------------------------------------------------------------------

namespace pc {
class Machine;
}

// The program entry: start-up, user check, main menu; never returns (every way out ends the
// program with an exit status). `machine` null: the installation's machine and the terminal.
[[noreturn]] void program_main(int argc, char** argv, pc::Machine* machine = nullptr);
// The start-up before the user check: the run-time, the database, the options, arguments 1, 2.
void start_up(int argc, char** argv, pc::Machine* machine);
// The "Retrieve Menu" until the user leaves; then the program ends with status 0.
[[noreturn]] void main_menu();
// Checks the user named by arguments 3 and 4 against the application of `app_code`, opens the
// main window, loads the app_def row and shows the heading. Ends the program when refused.
void check_user_and_app();
// The heading of the main window: the application's title and the report destination.
void show_heading();
// "Report Menu": the Destination dialog and the type's report; no values in or out.
int output_menu(int nargs);
// The Destination dialog of the "Report Menu" (sets out_dest and out_file, then the heading).
void destination_dialog();
// Whether a typed file name stays in the current directory and is one DOS accepts; an empty
// string when it is, else the notice that says why not.
std::string_view file_name_refusal(std::string_view name);
