// QVMAIN: the retrieval shell that every one of the seven programs is built on. It starts the
// run-time, connects to the database, checks the user and the application, shows the main
// window's heading and runs the "Retrieve Menu" and the "Report Menu" with its Destination
// dialog; it also holds the hit-list heading and the search-text prompt that the document
// modules share. Each run-time or SQL statement is followed by its status test, so a negative
// status ends the program through the fatal-error exit with this module's name.
#include "shell/qvmain.h"

#include <source_location>
#include <string>

#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"

namespace {

using sql::Value;
namespace attr = rt::attr;

constexpr std::string_view kModule = "QVMAIN";

// Window handles of the module: each empty until its window is open and after it is closed.
rt::Window w_main;    // the main window with the heading and the menus
rt::Window w_msg;     // the refusal of a user
rt::Window w_search;  // the search-text prompt

// The main menu. Esc is a hidden item that leaves like "Exit/Esc".
// clang-format off
const rt::Menu kRetrieveMenu{
    "Retrieve Menu",
    {
        {'r', "Retrieve", "Query By Example and View Laser Disk Pages", 2100},
        {'o', "Output",   "MENU: Reports and other Output Options",     40},
        {'e', "Exit/Esc", "Exit this Program",                          99},
        {rt::key::kEsc, "", "", 0},
    }};

// The report menu of the "Output" command.
const rt::Menu kReportMenu{
    "Report Menu",
    {
        {'d', "Destination",   "Set the Output Destination for Reporting",           5000},
        {'u', "User_Selected", "Print all fields that match the selected criteria.", 5200},
        {'e', "Exit/Esc",      "Exit this menu",                                     99},
        {rt::key::kEsc, "", "", 0},
    }};
// clang-format on

// What a menu's choice asks for: the -2 of a menu that could not be shown leaves it too.
bool leaves_menu(int choice) { return choice == 'e' || choice == rt::key::kEsc || choice == -2; }

// A text for DISPLAY, in its full width.
rt::Item text(std::string_view s) { return rt::Item(Value(s)); }

// The status tests; a stop names the line of the test that found the failure, not this one.
void check(std::source_location where = std::source_location::current()) {
    rt::check(kModule, where);
}
void sql_check(std::source_location where = std::source_location::current()) {
    rt::sql_check(kModule, where);
}

// The end of every way out but the fatal one: the screen given back, the cursor on the last line.
[[noreturn]] void leave_program() {
    rt::EndScreenMode();
    rt::SetCursorPosition(24, 0);
    rt::ExitProgram(0);
}

// The user was not found, is not active or may not run the application.
[[noreturn]] void refuse_user() {
    rt::OpenFormWindow(w_msg, 10, 10, 5, 62, {.border = true, .attribute = attr::kRed});
    check();
    rt::DisplayAt(2, 17, {text("The user name was not found.")}, attr::kYellow);
    check();
    rt::DisplayAt(4, 6, {text("Or, the user is not authorized for this application.")},
                  attr::kYellow);
    check();
    rt::SleepSeconds(4);
    check();
    rt::CloseFormWindow(w_msg);
    check();
    leave_program();
}

// The application code and sequence number have no app_def row.
[[noreturn]] void refuse_application() {
    sql::Char<1> answer;
    rt::PromptStep("Application has not been defined, press any key to exit program.", answer,
                   rt::PromptKind::OneKey);
    check();
    rt::CloseFormWindow(w_main);
    check();
    leave_program();
}

// A short notice on the message line of the current window.
void notice(std::string_view message, int seconds) {
    rt::ShowMessage(message);
    check();
    rt::SleepSeconds(seconds);
    check();
    rt::ShowMessage("");
    check();
}

// Asks for the report file's name until one is typed that names a file in the current
// directory.
void ask_file_name(sql::Char<8>& file_name) {
    for (;;) {
        file_name.clear();
        rt::PromptStep("Enter 8 character file name (without an extention): ", file_name,
                       rt::PromptKind::Line);
        check();
        if (rt::length(file_name) == 0) continue;  // nothing typed: ask again
        const std::string_view refusal = file_name_refusal(file_name.clipped());
        if (refusal.empty()) return;
        notice(refusal, 2);
    }
}

// The loop of a ring menu, shared by the two menus: shows the menu with the last choice
// highlighted and hands each choice to `act` until a choice leaves the menu.
template <typename Action>
void run_menu(const rt::Menu& menu, Action act) {
    int last = -1;    // the item to highlight; -1 the first
    int choice = -1;  // -1 before the first showing
    for (;;) {
        if (choice == -1) {
            check();
        } else if (leaves_menu(choice)) {
            return;
        } else {
            act(choice);
        }
        rt::ShowMenu(menu, last);
        choice = rt::GetMenuChoice();
        if (choice >= 0 && !leaves_menu(choice)) last = choice;
    }
}

}  // namespace

std::string_view file_name_refusal(std::string_view name) {
    switch (pc::file_name_fault(pc::machine(), name)) {
        case pc::FileNameFault::None: return {};
        case pc::FileNameFault::Empty: return "Enter a file name.";
        case pc::FileNameFault::DriveOrDirectory:
            return "File name must not name a drive or directory.";
        case pc::FileNameFault::Character:
            return "File name holds a character that DOS does not allow.";
        case pc::FileNameFault::Device: return "File name must not name a device.";
    }
    return {};
}

void show_heading() {
    rt::CurrentFormWindow(w_main);
    check();
    rt::DisplayAt(5, 2, {text("Retrieval Program:")});
    check();
    rt::DisplayAt(5, 22, {rt::Clipped(description)}, attr::kReverse);
    check();
    rt::DisplayAt(7, 2, {text("Output Destination..............")});
    check();
    // 18 characters, covering the label's last two dots.
    switch (out_dest[0]) {
        case 'N': rt::DisplayAt(7, 32, {text("Not Selected      ")}); break;
        case 'P': rt::DisplayAt(7, 32, {text("Printer           ")}); break;
        case 'S': rt::DisplayAt(7, 32, {text("Screen            ")}); break;
        case 'F':
        case 'I':
            rt::DisplayAt(7, 32, {text("                  ")});
            check();
            rt::DisplayAt(7, 32, {rt::Item(Value(out_file))});
            break;
        default: rt::DisplayAt(7, 32, {text("ERROR: Not Defined")}); break;
    }
    check();
}

void check_user_and_app() {
    sql::Char<15> first_name;
    sql::Char<25> last_name;
    rt::Let(first_name, rt::arg_val(3));
    rt::Let(last_name, rt::arg_val(4));

    // The application code is the pattern that user_app.application must match.
    sql::select_into(
        "select users_def.user_seq from users_def, user_app "
        "where users_def.user_fname = ? and users_def.user_lname = ? "
        "and users_def.status = \"A\" and users_def.user_seq = user_app.user_seq "
        "and user_app.application matches ?",
        {Value(first_name), Value(last_name), Value(app_code)}, {user_seq});
    sql_check();
    if (rt::status == sql::kNotFound) refuse_user();

    rt::OpenFormWindow(w_main, 2, 2, "\\QV\\FRM\\APMAIN",
                       {.border = true, .attribute = attr::kYellow});
    check();
    out_dest = "N";
    out_file = "NONE";

    sql::select_into(
        "select overlay_file, row_offset, col_offset, compress, description from app_def "
        "where application = ? and seq_number = ?",
        {Value(app_code), Value(app_seq)},
        {overlay_file, row_offset, col_offset, compress, description});
    sql_check();
    if (rt::status == sql::kNotFound) refuse_application();

    // A name of more than 8 characters does not fit with ".FOV": -4401 stops the program.
    rt::AssignConcat(overlay_file, {rt::clipped(Value(overlay_file)), Value(".FOV")});
    check();
    last_label.clear();
    show_heading();
}

void destination_dialog() {
    sql::Char<1> done("N");
    sql::Char<1> answer;
    sql::Char<8> file_name;
    while (done[0] == 'N') {
        answer.clear();
        rt::PromptStep("Send Output to (S=Screen, P=Printer, F=File, I=Interface File): ", answer,
                       rt::PromptKind::OneKey);
        check();
        answer = rt::upshift(answer.view());
        switch (answer[0]) {
            case 'S':
            case 'P':
                out_dest = answer.view();
                done = "Y";
                break;
            case 'F':
            case 'I': {
                out_dest = answer.view();
                ask_file_name(file_name);
                // DOS takes a file name without the blanks around it, so the heading and the report
                // use the name the file gets: the typed name without its leading and trailing
                // blanks (inner blanks stay).
                std::string_view name = file_name.clipped();
                name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
                rt::AssignConcat(out_file, {Value(name), Value(".prn")});
                check();
                done = "Y";
                break;
            }
            default: notice("Enter S, P, or F.", 3); break;
        }
    }
    show_heading();
}

int output_menu(int /*nargs*/) {
    // Prompts of the main window, and of every window opened later without a prompt line of
    // its own, appear on their 11th line from now on; the report query relies on it.
    rt::SetPromptLine(10);
    check();
    run_menu(kReportMenu, [](int choice) {
        switch (choice) {
            case 'd': destination_dialog(); break;
            case 'u': rt::CallIgnoringResults(qbe_report, 0, rt::stack_depth()); break;
            default: break;
        }
    });
    rt::EndMenu();
    check();
    return 0;
}

int hit_list_heading(int nargs) {
    rt::CheckArgCount(nargs, 2, kModule);
    sql::Char<1> kind;
    std::int16_t count = 0;
    rt::Let(count, rt::pop());  // the last value pushed comes first
    rt::Let(kind, rt::pop());
    const bool query = kind.view() == "Q";

    rt::DisplayAt(1, 50, {text("Total Records Found: "), rt::Item(Value(count))});
    check();
    rt::DisplayAt(1, 1, {text(query ? "QUERY BY EXAMPLE HIT LIST" : "TEXT SEARCH HIT LIST")},
                  attr::kWhite);
    check();
    rt::DisplayAt(
        2, 1,
        {text(query ? "Move cursor to desired record and press <F10> to view data or"
                    : "Move cursor to desired record and press <F10> to view the data.")});
    check();
    rt::DisplayAt(3, 1,
                  {text(query ? "<F6> for Text Search <F1> for HELP <Esc> to exit             "
                              : "<F1> for HELP")});
    check();
    return 0;
}

int get_search_text(int /*nargs*/) {
    rt::OpenFormWindow(w_search, 10, 2, 4, 78,
                       {.border = true, .attribute = attr::kCyan, .prompt_line = 2});
    check();
    rt::DisplayAt(2, 2, {text("Enter Text String to search for: ")}, attr::kYellow);
    check();
    std::int16_t ok = 1;
    const int key = rt::PromptStep("    ", search_text, rt::PromptKind::Line, {rt::key::kEsc});
    check();
    if (key == rt::key::kEsc) ok = 0;
    rt::CloseFormWindow(w_search);
    check();
    if (ok == 1 && search_text.is_null()) ok = 0;
    if (ok == 0) notice("Text search aborted.", 2);
    rt::push(Value(ok));
    return 1;
}

void start_up(int argc, char** argv, pc::Machine& machine) {
    rt::StartProgram(argc, argv, machine);

    sql::execute("database quorvane");
    sql_check();

    rt::SetHelpFile("\\QV\\FRM\\QV_XXX.HLP");
    check();
    rt::SetHelpKey(rt::key::kF1);
    check();
    rt::SetInsertKey(rt::key::kF2);
    check();
    rt::SetAcceptKey(rt::key::kF10);
    check();
    rt::SetMessageLine(rt::kLastLine);
    check();
    rt::SetPromptLine(rt::kLastLine + 1);
    check();

    rt::Let(app_code, rt::arg_val(1));
    rt::Let(app_seq, rt::arg_val(2));
}

void main_menu() {
    run_menu(kRetrieveMenu, [](int choice) {
        switch (choice) {
            case 'r': rt::CallIgnoringResults(qbe_query, 0, rt::stack_depth()); break;
            case 'o': rt::CallIgnoringResults(output_menu, 0, rt::stack_depth()); break;
            default: break;
        }
    });
    rt::EndMenu();
    check();
    rt::CloseFormWindow(w_main);
    check();
    leave_program();
}

void program_main(int argc, char** argv, pc::Machine& machine) {
    start_up(argc, argv, machine);
    check_user_and_app();
    main_menu();
}

// ---------------------------------------------------------------------------------------------
// The viewer hand-off
// ---------------------------------------------------------------------------------------------

namespace {

rt::Window w_view;  // the viewing window, open only while the viewer runs

}  // namespace

int view_document(int /*nargs*/) {
    look_up_drive(kModule);
    note_disk_opened();

    rt::OpenFormWindow(w_view, 2, 2, 23, 78, {.border = true, .attribute = attr::kDbColor});
    check();
    rt::CallIgnoringResults(ODView, 0, rt::stack_depth());
    rt::CloseFormWindow(w_view);
    check();
    return 0;
}
