// A small program built only on the run-time: a ring menu, a prompt, a form with a criteria
// entry and an array display of the rows the criteria select. It runs in the current directory,
// which holds DEMO.frm and DEMO.HLP (platform/runtime/testdata); it creates the database
// rtdemo.db there on its first start.
//
//   rtdemo            then: Q (query), P (prompt), E or Esc (exit)
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/term/term.h"

namespace {

// Runs a menu loop in which one choice turns criteria typed into a form into a select and lists
// the rows it finds, and another reads a name and greets it. Outcomes travel through state shared
// in the run-time: a call leaves its status there and rt::check(kModule) looks at it before the
// next step. SQL calls need rt::sql_status first, to carry their outcome over. The run-time must
// be started on the host machine before the database and the windows are opened.
constexpr std::string_view kModule = "RTDEMO";

rt::Window w_main;

void sql_check() {
    rt::sql_status();
    rt::check(kModule);
}

// The database of the demo: a few invoices.
void open_database() {
    const std::filesystem::path file = std::filesystem::current_path() / "rtdemo.db";
    // The file's existence alone decides: a database already there is used as it is, so a change
    // to the rows below shows only after the file is deleted.
    if (std::filesystem::exists(file)) {
        sql::connect(file.string());
        sql_check();
        return;
    }
    sql::create_database(file);
    sql_check();
    sql::execute("create table invoice ( number integer , name char ( 20 ) , inv_date date )");
    sql_check();
    struct Row {
        std::int32_t number;
        const char* name;
        int y, m, d;
    };
    const Row rows[] = {{1001, "Smith", 1990, 1, 15},     {1002, "Smythe", 1990, 2, 1},
                        {1003, "Jones", 1991, 3, 1},      {1004, "Brown", 1991, 6, 30},
                        {1005, "Smithers", 1992, 12, 24}, {1006, "Baker", 1993, 1, 2},
                        {1007, "Carter", 1993, 5, 5},     {1008, "Smalley", 1994, 7, 7}};
    for (const Row& r : rows) {
        sql::execute("insert into invoice values ( ? , ? , ? )",
                     {sql::Value(r.number), sql::Value(sql::Char<20>(r.name)),
                      sql::Value(sql::Date::from_ymd(r.y, r.m, r.d))});
        sql_check();
    }
}

// Criteria on the form, then the matching rows in its screen array.
void query() {
    rt::Window w_form;
    rt::WindowOptions o;
    o.border = true;
    o.attribute = rt::attr::kCyan;
    rt::OpenFormWindow(w_form, 3, 5, "DEMO", o);
    rt::check(kModule);
    sql::Char<300> where;
    rt::ConstructQuery(where, {"number", "name", "inv_date"}, {"number", "name", "inv_date"});
    rt::check(kModule);

    std::vector<rt::ArrayRow> rows;
    sql::Cursor c("dcurs");
    // The criteria text becomes the whole condition after "where", so the column names given to
    // ConstructQuery must be columns of invoice.
    c.declare("select number , name , inv_date from invoice where " + std::string(where.clipped()) +
              " order by number");
    sql_check();
    c.open();
    sql_check();
    std::int32_t number = 0;
    sql::Char<20> name;
    sql::Date date;
    while (c.fetch_next({number, name, date}) == 0) rows.push_back({number, name, date});
    // The loop stops at the first non-zero fetch. kNotFound is the normal end of the rows and is
    // passed over; any other status goes to rt::check. This comes before the close so that the
    // status tested is the fetch's.
    rt::sql_status();
    if (rt::status != sql::kNotFound) rt::check(kModule);
    c.close();

    rt::DisplayAt(1, 1,
                  {"Rows found: ", rt::Value(static_cast<std::int16_t>(rows.size())),
                   "  <F10> show, <Esc> leave     "});
    rt::check(kModule);
    rt::SetArrayCount(static_cast<int>(rows.size()));
    rt::ArrayDisplay display("s_tbl", rows, {rt::key::kF10, rt::key::kEsc});
    display.help = 100;
    rt::check(kModule);
    for (;;) {
        const int k = rt::DisplayArrayStep(display);
        rt::check(kModule);
        // Screen rows count from 1 and the vector from 0. With 1007 and 1008 selected, F10 on row
        // 2 reads rows[1] and shows "Row 2: Smalley". The empty test keeps the index off a list
        // without rows.
        if (k == rt::key::kF10 && !rows.empty()) {
            const rt::ArrayRow& r = rows[static_cast<std::size_t>(rt::CurrentArrayRow() - 1)];
            rt::ShowMessage("Row " + std::to_string(rt::CurrentArrayRow()) + ": " + r[1].clipped());
            rt::check(kModule);
            continue;
        }
        // F10 on an empty list ends up here and the display goes on; any other returned key leaves
        // the loop.
        if (k == rt::key::kF10) continue;
        break;
    }
    rt::EndDisplayArray(display);
    rt::CloseFormWindow(w_form);
    rt::check(kModule);
}

void prompt() {
    sql::Char<20> name;
    const int k = rt::PromptStep("Your name: ", name, rt::PromptKind::Line, {rt::key::kEsc});
    rt::check(kModule);
    // After Esc the name is ignored, whatever was typed.
    rt::ShowMessage(k == rt::key::kEsc ? std::string("No name.")
                                       : "Hello, " + std::string(name.clipped()) + ".");
    rt::check(kModule);
}

}  // namespace

int main(int argc, char** argv) {
    // Held until the end of main, because the run-time works on the machine it owns.
    const term::HostMachine host = term::make_host_machine();
    rt::StartProgram(argc, argv, *host.machine);
    open_database();
    rt::SetHelpFile("DEMO.HLP");
    rt::SetHelpKey(rt::key::kF1);
    rt::SetAcceptKey(rt::key::kF10);
    rt::SetMessageLine(rt::kLastLine);
    rt::SetPromptLine(rt::kLastLine + 1);

    rt::WindowOptions o;
    o.border = true;
    o.attribute = rt::attr::kYellow;
    rt::OpenFormWindow(w_main, 2, 2, 23, 78, o);
    rt::check(kModule);
    rt::DisplayAt(5, 3, {"Run-time demonstration"});
    rt::check(kModule);

    const rt::Menu menu{"Demo Menu",
                        {{'q', "Query", "Enter criteria and list the invoices", 40},
                         {'p', "Prompt", "Ask for a name", 40},
                         {'e', "Exit", "Leave the demonstration", 40},
                         {27, "", "", 0}}};
    // Carries the last choice back into ShowMenu on the next round; -1 stands for none yet.
    int choice = -1;
    for (;;) {
        rt::ShowMenu(menu, choice);
        rt::check(kModule);
        choice = rt::GetMenuChoice();
        if (choice == 'q')
            query();
        else if (choice == 'p')
            prompt();
        else if (choice == 'e' || choice == 27 || choice == -2)
            break;
    }
    // Screen mode ends before the closing line is written, so that it appears as plain output.
    rt::EndMenu();
    rt::CloseFormWindow(w_main);
    rt::EndScreenMode();
    rt::SetCursorPosition(24, 0);
    sql::disconnect();
    std::fputs("rtdemo: done\n", stdout);
    rt::ExitProgram(0);
}
