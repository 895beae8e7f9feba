// The invoice program's screens as a user meets them, whole, with their attributes: the
// "Retrieve Menu", the "Report Menu", the criteria form over the main window and the hit list.
// The program runs on an emulated PC with a scripted console, the installation's forms and help
// file on drive C and a database made from the installation's schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/pc/pc.h"
#include "platform/sql/sql.h"
#include "platform/sql/test_support.h"
#include "platform/term/term.h"
#include "shell/qvmain.h"

namespace {

namespace fs = std::filesystem;
using sql::Value;

// The attributes of these screens: the yellow of the windows, reverse video inside them (the
// menu's highlight, the fields, the current row), plain reverse (the title), the white heading.
constexpr pc::Picture::Legend kLegend{
    {0x07, '.'}, {0x0E, 'y'}, {0x60, 'R'}, {0x70, 'r'}, {0x0F, 'w'}};

// One rendered row: the text and the attribute letters, each made 80 long (the text with
// blanks, the letters with their last one).
std::string row(std::string text, std::string attrs) {
    text.resize(80, ' ');
    attrs.resize(80, attrs.back());
    return text + '|' + attrs;
}
// A box `inner` cells wide from column 0, its text and attribute letters inside the sides; the
// rest of the row blank in the normal attribute.
std::string box_top(int inner) {
    return row("\xDA" + std::string(inner, '\xC4') + "\xBF",
               std::string(inner + 2, 'y') + std::string(78 - inner, '.'));
}
std::string box_bottom(int inner) {
    return row("\xC0" + std::string(inner, '\xC4') + "\xD9",
               std::string(inner + 2, 'y') + std::string(78 - inner, '.'));
}
std::string box_row(int inner, std::string text, std::string attrs = "y") {
    text.resize(inner, ' ');
    attrs.resize(inner, attrs.back());
    return row("\xB3" + text + "\xB3", "y" + attrs + "y" + std::string(78 - inner, '.'));
}
// The screen: the rows given, blank rows below to the 25th.
std::string screen(std::vector<std::string> rows) {
    rows.resize(25, row("", "."));
    std::string out;
    for (const std::string& r : rows) out += (out.empty() ? "" : "\n") + r;
    return out;
}

// The main window (76 columns inside) with the menu on its first line, the highlighted item's
// description, the heading and the lines on the use of the menus; nothing below the heading
// speaks of one menu's items.
std::string main_window(const std::string& menu, const std::string& menu_attrs,
                        const std::string& description) {
    const std::string rule(76, '-');
    std::vector<std::string> rows{
        box_top(76),
        box_row(76, menu, menu_attrs),
        box_row(76, description),
        box_row(76, rule),
        box_row(76, ""),
        box_row(76, " Retrieval Program:  Customer Invoices - Main Office",
                std::string(21, 'y') + std::string(31, 'r') + "y"),
        box_row(76, ""),
        box_row(76, " Output Destination............Not Selected"),
        box_row(76, ""),
        box_row(76, rule),
    };
    rows.resize(17, box_row(76, ""));
    rows.push_back(
        box_row(76, "  Arrow keys or Space move, Enter or an item's first letter chooses."));
    rows.push_back(box_row(76, "  F1 explains the highlighted item."));
    rows.push_back(box_row(76, ""));
    rows.push_back(box_row(76, ""));
    rows.push_back(box_bottom(76));
    return screen(rows);
}

class ProgramScreens : public ::testing::Test {
protected:
    fs::path dir;
    term::HeadlessConsole console;
    std::unique_ptr<pc::Machine> machine;
    // The whole screen at each wait for a key, by the number of keys still to come.
    std::map<std::size_t, std::string> at_keys_left;

    void SetUp() override {
        const fs::path source = sql::testing::source_dir();
        dir = fs::temp_directory_path() / ("qvscreens-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "c" / "QV" / "FRM");
        for (const char* f : {"APMAIN.frm", "APINVQBE.frm", "APINVWIN.frm", "QV_XXX.HLP"})
            fs::copy_file(source / "install" / "frm" / f, dir / "c" / "QV" / "FRM" / f);

        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir / "quorvane.db"));
        run("insert into users_def (user_seq, user_fname, user_lname, status) values (0, \"DEMO\", "
            "\"USER\", \"A\")");
        run("insert into user_app (user_seq, application) values (?, \"INVOICES\")",
            {Value(sql::sqlca.sqlerrd[1])});
        run("insert into app_def (application, seq_number, overlay_file, row_offset, col_offset, "
            "compress, description) values (\"INVOICES\", 1, \"INVOICE\", 0, 0, \"N\", "
            "\"Customer Invoices - Main Office\")");
        std::int16_t n = 1;
        for (const char* heading :
             {"Invoice|Number", "Customer Name", "Customer|Number", "Invoice|Date", "Contact"})
            run("insert into field_def (application, seq_number, fld_number, field_heading) "
                "values (\"INVOICES\", 1, ?, ?)",
                {Value(n++), Value(heading)});
        struct Invoice {
            const char *number, *name, *customer, *contact;
            int day;
        };
        for (const Invoice& i :
             {Invoice{"200002", "HARBOR FREIGHT LINES", "C01210", "ANN LEE", 12},
              Invoice{"200001", "JUNCTION AUTO PARTS", "C04960", "SUSAN THOMAS", 11},
              Invoice{"300001", "OTHER", "C00001", "NOBODY", 1}})
            run("insert into invoice (app_seq, number, cust_name, cust_numb, inv_date, contact, "
                "od_label, od_dir, od_file, od_doc_offset, total_pages, od_date) "
                "values (1, ?, ?, ?, ?, ?, \"ARCHIVE0001\", \"INV\", \"I0000001\", 1, 2, ?)",
                {Value(i.number), Value(i.name), Value(i.customer),
                 Value(sql::Date::from_ymd(1992, 1, i.day)), Value(i.contact),
                 Value(sql::Date::from_ymd(1992, 2, 1))});
        sql::disconnect();
        ::setenv("DBPATH", dir.c_str(), 1);
        for (const char* name : {"DBDATE", "DBCOLOR", "DBMONEY"}) ::unsetenv(name);

        pc::Config config;
        pc::DriveConfig c;
        c.letter = 'C';
        c.host_dir = dir / "c";
        config.drives.push_back(c);
        machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine->attach(&console);
        console.set_console_streams(false, false);
        console.set_before_key([this](term::HeadlessConsole& con) {
            at_keys_left[con.keys_left()] = con.picture().render(kLegend);
        });
    }
    void TearDown() override {
        sql::disconnect();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void run(std::string_view statement, const sql::Inputs& inputs = {}) {
        ASSERT_GE(sql::execute(statement, inputs), 0) << statement << sql::sqlca.engine_message;
    }
    // Signs in as DEMO USER on INVOICES 1 and runs the main menu until the keys are used up.
    void run_program(std::string_view keys) {
        console.push(keys);
        std::vector<std::string> args{"qvinv", "INVOICES", "1", "DEMO", "USER"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        start_up(static_cast<int>(args.size()), argv.data(), *machine);
        check_user_and_app();
        try {
            main_menu();
        } catch (const pc::KeysExhausted&) {
        }
    }
};

// The Retrieve Menu, Output and the Report Menu, Esc back, "Retrieve" with a key pattern, F10
// to the hit list, Esc back to the menu: each screen whole, as the user sees it while the
// program waits for the next key.
TEST_F(ProgramScreens, MenusCriteriaFormAndHitList) {
    run_program("o<Esc>r20000*<F10><Esc>");  // 11 keys
    ASSERT_EQ(at_keys_left.size(), 12u) << "the program did not wait for each key";

    EXPECT_EQ(at_keys_left[11], main_window("Retrieve Menu: Retrieve  Output  Exit/Esc",
                                            std::string(15, 'y') + std::string(8, 'R') + "y",
                                            "Query By Example and View Laser Disk Pages"));

    EXPECT_EQ(at_keys_left[10], main_window("Report Menu: Destination  User_Selected  Exit/Esc",
                                            std::string(13, 'y') + std::string(11, 'R') + "y",
                                            "Set the Output Destination for Reporting"));

    // Back in the Retrieve Menu, "Output" stays highlighted.
    EXPECT_EQ(at_keys_left[9], main_window("Retrieve Menu: Retrieve  Output  Exit/Esc",
                                           std::string(25, 'y') + std::string(6, 'R') + "y",
                                           "MENU: Reports and other Output Options"));

    // The criteria form covers the main window whole: no piece of its box shows below. The
    // fields are in reverse, the typed pattern in the first.
    const std::string rule(78, '-');
    const std::string two_fields = std::string(30, 'R') + "yyy" + std::string(30, 'R') + "y";
    const std::string one_field = std::string(30, 'R') + "y";
    std::vector<std::string> criteria{
        box_top(78),
        box_row(78, "Enter search criteria.  Then press <F10> to start query."),
        box_row(78, ""),
        box_row(78, "                        Sequence number:      1"),
        box_row(78, "                        Customer Invoices - Main Office"),
        box_row(78, ""),
        box_row(78, rule),
        box_row(78, "Invoice Number                   Customer Name"),
        box_row(78, "20000*", two_fields),
        box_row(78, "Customer Number                  Invoice Date"),
        box_row(78, "", two_fields),
        box_row(78, "Contact"),
        box_row(78, "", one_field),
        box_row(78, "Disk Label                       Filing Date"),
        box_row(78, "", two_fields),
    };
    criteria.resize(21, box_row(78, ""));
    criteria.push_back(box_bottom(78));
    EXPECT_EQ(at_keys_left[2], screen(criteria));

    // The hit list: the heading, the captions of field_def, the two invoices of the pattern in
    // key order, the first one's fields in reverse.
    std::vector<std::string> hits{
        box_top(78),
        box_row(78, "QUERY BY EXAMPLE HIT LIST                        Total Records Found: 2",
                std::string(25, 'w') + "y"),
        box_row(78, "Move cursor to desired record and press <F10> to view data or"),
        box_row(78, "<F6> for Text Search <F1> for HELP <Esc> to exit"),
        box_row(78, " Invoice                           Customer    Invoice"),
        box_row(78,
                " Number      Customer Name         Number      Date      Contact        Pages"),
        box_row(78, rule),
        box_row(78, " 200001      JUNCTION AUTO PARTS   C04960      01/11/1992 SUSAN THOMAS      2",
                "yRRRRRRRRRRyyRRRRRRRRRRRRRRRRRRRRRyRRRRRRRRRRyyRRRRRRRRRRyRRRRRRRRRRRRyyRRRRRy"),
        box_row(78,
                " 200002      HARBOR FREIGHT LINES  C01210      01/12/1992 ANN LEE           2"),
    };
    hits.resize(23, box_row(78, ""));
    hits.push_back(box_bottom(78));
    EXPECT_EQ(at_keys_left[1], screen(hits));

    // Esc from the list: the Retrieve Menu as it was, the query's windows gone.
    EXPECT_EQ(at_keys_left[0], main_window("Retrieve Menu: Retrieve  Output  Exit/Esc",
                                           std::string(15, 'y') + std::string(8, 'R') + "y",
                                           "Query By Example and View Laser Disk Pages"));
}

}  // namespace
