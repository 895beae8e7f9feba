// QVMAIN, the retrieval shell: the program entry and the shell's own functions, reached by the
// program's main() and by the shell's tests. Its services for the document-type modules
// (hit_list_heading, get_search_text, view_document) are declared with the other calls that
// cross between the subsystems, in globals/crossings.h.
#pragma once

#include <string_view>

#include "globals/crossings.h"

namespace pc {
class Machine;
}

// The program entry: start-up, user check, main menu, on the machine the program built; never
// returns (every way out ends the program with an exit status).
[[noreturn]] void program_main(int argc, char** argv, pc::Machine& machine);
// The start-up before the user check: the run-time, the database, the options, arguments 1, 2.
void start_up(int argc, char** argv, pc::Machine& machine);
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
