// Tests of QVMAIN on an emulated PC with a scripted console and a database made from the
// installation's schema: the user check, the heading, the two menus and the Destination
// dialog, the hit-list heading and the search-text prompt. The ways out of the program are
// death tests: the child checks what the screen showed and ends with the program's status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "globals/qvglobal.h"
#include "platform/pc/pc.h"
#include "platform/runtime/runtime.h"
#include "platform/sql/sql.h"
#include "platform/sql/test_support.h"
#include "platform/term/term.h"
#include "shell/qvmain.h"

// The document type's two functions, as the shell calls them: they only count their calls.
namespace {
int query_calls = 0;
int report_calls = 0;
}  // namespace
int qbe_query(int /*nargs*/) {
    ++query_calls;
    return 0;
}
int qbe_report(int /*nargs*/) {
    ++report_calls;
    return 0;
}

// The viewer's entry, as view_document calls it: it keeps what the hand-off gave it and draws
// over the screen as the viewer does.
namespace {
struct ViewerCall {
    std::string drive;            // the jukebox drive handed over
    std::int16_t mount_flag;      // and the mount flag
    std::string last_label;       // last_label while the viewer runs
    int depth;                    // the run-time's value stack depth at the call
    std::vector<pc::Cell> cells;  // the screen's corners and an inner cell at the call
};
std::vector<ViewerCall> viewer_calls;
}  // namespace
int ODView(int /*nargs*/) {
    pc::Machine& m = pc::machine();
    viewer_calls.push_back({std::string(drive.view()),
                            mount_flag,
                            std::string(last_label.clipped()),
                            rt::stack_depth(),
                            {m.cell(0, 0), m.cell(24, 79), m.cell(12, 40)}});
    for (int i = 0; i < 80 * 25; ++i) {
        m.video_memory()[2 * i] = 'V';
        m.video_memory()[2 * i + 1] = 0x1E;
    }
    return 0;
}

namespace {

namespace fs = std::filesystem;
using sql::Value;

// The headless console of the terminal layer with the readers these tests use: plain text at a
// screen position, a cell's attribute, whether some picture showed a text, and typing.
class ScriptConsole : public term::HeadlessConsole {
public:
    // Runs before each key is handed over (the picture it sees is the one the user sees).
    std::function<void(ScriptConsole&)> before_key;

    ScriptConsole() {
        set_console_streams(false, false);
        set_before_key([this](term::HeadlessConsole&) {
            if (before_key) before_key(*this);
        });
    }

    // The text at a 0-based screen row and column of the last picture, anything but printable
    // ASCII as a blank.
    std::string at(int row, int col, std::size_t n) const {
        std::string text = picture().text_at(row, col, static_cast<int>(n));
        for (char& c : text)
            if (static_cast<pc::Byte>(c) < 0x20 || static_cast<pc::Byte>(c) >= 0x7F) c = ' ';
        return text;
    }
    pc::Byte attr_at(int row, int col) const { return picture().at(row, col).attr; }
    bool showed(std::string_view text) const { return was_shown(text); }
    // "abc" as plain keys; "\x1b" Esc, "\r" Enter.
    void type(std::string_view text) {
        for (const char c : text) push(pc::Key{static_cast<pc::Byte>(c), 0});
    }
    void press_f(int n) { push(pc::Key{0, static_cast<pc::Byte>(pc::scan::kF1 + n - 1)}); }
};

ScriptConsole* exiting_console = nullptr;

// At the exit of a death test's child: every picture as plain text (each character that is not
// printable ASCII as one blank), for the parent's pattern.
void dump_pictures() {
    if (!exiting_console) return;
    for (const std::string& p : exiting_console->snapshots()) {
        std::string plain;
        for (const char c : p) {
            const auto b = static_cast<pc::Byte>(c);
            if (c == '\n' || (b >= 0x20 && b < 0x7F))
                plain += c;
            else if ((b & 0xC0) != 0x80)
                plain += ' ';  // the first byte of a UTF-8 glyph
        }
        plain += '\n';
        std::fputs(plain.c_str(), stderr);
    }
}

// The line of qvmain.cpp that holds the status test right after the statement that holds
// `marker`: the line a stop there must report.
int test_line_after(std::string_view marker) {
    std::ifstream source(sql::testing::source_dir() / "shell" / "qvmain.cpp");
    std::string line;
    bool found = false;
    for (int n = 1; std::getline(source, line); ++n) {
        if (!found) found = line.find(marker) != std::string::npos;
        if (found && line.find("check();") != std::string::npos) return n;
    }
    ADD_FAILURE() << "no status test after " << marker;
    return 0;
}

void insert(std::string_view statement, const sql::Inputs& inputs) {
    ASSERT_GE(sql::execute(statement, inputs), 0) << statement << sql::sqlca.engine_message;
}

class ShellTest : public ::testing::Test {
protected:
    fs::path dir;
    ScriptConsole console;
    std::unique_ptr<pc::Machine> machine;
    std::vector<std::string> args;
    std::vector<char*> argv;

    void SetUp() override {
        const fs::path source = sql::testing::source_dir();
        dir = fs::temp_directory_path() /
              ("qvshell-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "c" / "QV" / "FRM");
        for (const char* f : {"APMAIN.frm", "QV_XXX.HLP"})
            fs::copy_file(source / "install" / "frm" / f, dir / "c" / "QV" / "FRM" / f);

        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir / "quorvane.db"));
        struct User {
            const char *first, *last, *status, *app;
        };
        for (const User& u :
             {User{"DEMO", "USER", "A", "INVOICES"}, User{"IDLE", "USER", "I", "INVOICES"},
              User{"GUEST", "USER", "A", "CHECKS"}}) {
            insert(
                "insert into users_def (user_seq, user_fname, user_lname, status) values (0, ?, ?, "
                "?)",
                {Value(u.first), Value(u.last), Value(u.status)});
            insert("insert into user_app (user_seq, application) values (?, ?)",
                   {Value(sql::sqlca.sqlerrd[1]), Value(u.app)});
        }
        struct App {
            const char* code;
            std::int16_t seq;
            const char* overlay;
        };
        for (const App& a : {App{"INVOICES", 1, "INVOICE"}, App{"INVOICES", 8, "ABCDEFGH"},
                             App{"INVOICES", 9, "ABCDEFGHI"}}) {
            insert(
                "insert into app_def (application, seq_number, overlay_file, row_offset, "
                "col_offset, compress, description) values (?, ?, ?, 0, 0, \"N\", ?)",
                {Value(a.code), Value(a.seq), Value(a.overlay), Value("Customer Invoices")});
        }
        sql::disconnect();
        ::setenv("DBPATH", dir.c_str(), 1);

        pc::Config config;
        pc::DriveConfig c;
        c.letter = 'C';
        c.host_dir = dir / "c";
        config.drives.push_back(c);
        machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine->attach(&console);
        exiting_console = &console;
    }
    void TearDown() override {
        sql::disconnect();
        exiting_console = nullptr;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The start-up with the given arguments (after the program's name).
    void start(std::vector<std::string> arguments) {
        args = {"qvinv"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        argv.clear();
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        start_up(static_cast<int>(args.size()), argv.data(), *machine);
    }
    // Signed in as DEMO USER on INVOICES 1, with the heading shown.
    void sign_in() {
        start({"INVOICES", "1", "DEMO", "USER"});
        check_user_and_app();
    }
    // Main window row and column (1-based) to the screen's 0-based ones: the window's top-left
    // inner cell is at screen row 2, column 2.
    std::string main_text(int row, int col, std::size_t n) {
        machine->present();
        return console.at(row, col, n);
    }
};

// A death test's child: the pictures go to standard error at its exit.
#define EXPECT_PROGRAM_EXIT(statement, status, pattern) \
    EXPECT_EXIT(                                        \
        {                                               \
            std::atexit(dump_pictures);                 \
            statement;                                  \
        },                                              \
        ::testing::ExitedWithCode(status), pattern)

TEST_F(ShellTest, RefusesUnknownInactiveAndUnauthorisedUsers) {
    const std::vector<std::vector<std::string>> refused{
        {},                                   // no arguments at all
        {"INVOICES", "1", "NOBODY", "USER"},  // not in users_def
        {"INVOICES", "1", "IDLE", "USER"},    // status not "A"
        {"INVOICES", "1", "GUEST", "USER"},   // no user_app row for INVOICES
        {"CHECKS", "1", "DEMO", "USER"},      // nor for CHECKS
    };
    for (const auto& a : refused) {
        EXPECT_PROGRAM_EXIT(
            {
                start(a);
                check_user_and_app();
            },
            0,
            "The user name was not found.*\n(.*\n)*.*Or, the user is not authorized for this "
            "application.")
            << (a.empty() ? "(none)" : a[2]);
    }
}

TEST_F(ShellTest, RefusalWindowStandsWhereItShould) {
    // Row 2, column 17 of a window whose inner area starts at screen row 10, column 10.
    EXPECT_PROGRAM_EXIT(
        {
            start({"INVOICES", "1", "IDLE", "USER"});
            check_user_and_app();
        },
        0, "\n {25}The user name was not found\\.");
}

TEST_F(ShellTest, UndefinedApplicationPromptsAndLeaves) {
    // The application code is the pattern of the user check: "INVOIC*" lets DEMO USER in
    // through the row INVOICES, and app_def has no such application.
    const std::vector<std::vector<std::string>> undefined{{"INVOICES", "3", "DEMO", "USER"},
                                                          {"INVOIC*", "1", "DEMO", "USER"}};
    console.type("xx");
    for (const auto& a : undefined) {
        EXPECT_PROGRAM_EXIT(
            {
                start(a);
                check_user_and_app();
            },
            0, "Application has not been defined, press any key to exit program\\.")
            << a[0];
    }
}

TEST_F(ShellTest, MissingDatabaseStopsTheProgram) {
    ::setenv("DBPATH", (dir / "c").c_str(), 1);
    EXPECT_EXIT(
        start({"INVOICES", "1", "DEMO", "USER"}), ::testing::ExitedWithCode(1),
        "-329 in QVMAIN, line " + std::to_string(test_line_after("database quorvane")) + "\\.");
}

TEST_F(ShellTest, OverlayNameOfEightFitsAndNineStops) {
    EXPECT_DEATH_IF_SUPPORTED(
        {
            start({"INVOICES", "9", "DEMO", "USER"});
            check_user_and_app();
        },
        "-4401 in QVMAIN, line " + std::to_string(test_line_after("AssignConcat(overlay_file")) +
            "\\.");
    start({"INVOICES", "8", "DEMO", "USER"});
    check_user_and_app();
    EXPECT_EQ(overlay_file.view(), "ABCDEFGH.FOV");
}

TEST_F(ShellTest, HeadingAfterStart) {
    sign_in();
    EXPECT_EQ(user_seq, 1);
    EXPECT_EQ(overlay_file.view(), "INVOICE.FOV ");
    EXPECT_EQ(out_dest.view(), "N");
    EXPECT_EQ(out_file.view(), "NONE        ");
    EXPECT_EQ(main_text(5, 2, 38), "Retrieval Program:  Customer Invoices ");
    EXPECT_EQ(main_text(7, 2, 48), "Output Destination............Not Selected      ");
    // The title in reverse, the labels in the main window's yellow.
    EXPECT_EQ(console.attr_at(5, 22), rt::pc_attribute(rt::attr::kReverse));
    EXPECT_EQ(console.attr_at(5, 2), rt::pc_attribute(rt::attr::kYellow));
    EXPECT_EQ(console.attr_at(7, 32), rt::pc_attribute(rt::attr::kYellow));
}

TEST_F(ShellTest, DestinationDialogSetsTheHeading) {
    struct Case {
        std::string keys;     // answers typed
        std::string dest;     // out_dest afterwards
        std::string file;     // out_file afterwards
        std::string heading;  // row 7 from column 32, 18 characters
    };
    const Case cases[] = {
        {"p", "P", "NONE        ", "Printer           "},
        {"S", "S", "NONE        ", "Screen            "},
        {"fREPORT\r", "F", "REPORT.prn  ", "REPORT.prn        "},
        {"iABCDEFGH\r", "I", "ABCDEFGH.prn", "ABCDEFGH.prn      "},
        {"fa b  \r", "F", "a b.prn     ", "a b.prn           "},
        // Leading blanks go as DOS drops them: the heading shows the file's own name.
        {"f  ab\r", "F", "ab.prn      ", "ab.prn            "},
        {"x\rs", "S", "NONE        ", "Screen            "},  // x and Enter asked again
    };
    sign_in();
    for (const Case& c : cases) {
        out_file = "NONE";
        console.type(c.keys);
        destination_dialog();
        EXPECT_EQ(out_dest.view(), c.dest) << c.keys;
        EXPECT_EQ(out_file.view(), c.file) << c.keys;
        EXPECT_EQ(main_text(7, 32, 18), c.heading) << c.keys;
    }
    EXPECT_TRUE(console.showed("Enter S, P, or F."));
    // After F with a name, S keeps the name.
    console.type("fKEEP\r");
    destination_dialog();
    console.type("s");
    destination_dialog();
    EXPECT_EQ(out_file.view(), "KEEP.prn    ");
    EXPECT_EQ(main_text(7, 32, 18), "Screen            ");
}

TEST_F(ShellTest, FileNamesOutsideTheCurrentDirectoryAreAskedForAgain) {
    sign_in();
    // Enter alone, then names reaching another directory or drive, then an acceptable one.
    console.type("f\r..\\UP\rC:OUT\r/tmp/x\rA*\rPRN\rOUT\r");
    destination_dialog();
    EXPECT_EQ(out_dest.view(), "F");
    EXPECT_EQ(out_file.view(), "OUT.prn     ");
    EXPECT_TRUE(console.showed("File name must not name a drive or directory."));
    EXPECT_TRUE(console.showed("File name holds a character that DOS does not allow."));
    EXPECT_TRUE(console.showed("File name must not name a device."));
}

// A printer device of the installation is a device too: the report would go to the printer.
TEST_F(ShellTest, AConfiguredDeviceIsNoFileName) {
    pc::Config config = machine->config();
    config.devices.push_back(
        {"DEMOPRN", pc::DeviceConfig::Kind::File, (dir / "printer.out").string()});
    machine = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
    machine->attach(&console);
    sign_in();
    console.type("f\rdemoprn\rLPT2\rOUT\r");
    destination_dialog();
    EXPECT_EQ(out_file.view(), "OUT.prn     ");
    EXPECT_TRUE(console.showed("File name must not name a device."));
    EXPECT_FALSE(console.showed("demoprn.prn"));
}

TEST_F(ShellTest, OutputMenuMovesThePromptLineAndEscReturns) {
    sign_in();
    // Destination, answer s; User_Selected; Esc back to the caller.
    console.type("d");
    bool prompt_seen = false;
    console.before_key = [&](ScriptConsole& con) {
        // The Destination question stands on the main window's 11th line (screen row 11).
        if (con.at(11, 1, 14) == "Send Output to") prompt_seen = true;
    };
    console.type("su\x1b");
    report_calls = 0;
    EXPECT_EQ(output_menu(0), 0);
    EXPECT_TRUE(prompt_seen);
    EXPECT_EQ(report_calls, 1);
    EXPECT_EQ(out_dest.view(), "S");
}

TEST_F(ShellTest, MainMenuHighlightsTheItemUsedAndEscLeaves) {
    sign_in();
    // The menu line is the main window's first line; the item "Retrieve" follows the title.
    int picture = 0;
    pc::Byte highlighted = 0, plain = 0;
    bool output_highlighted_after_return = false;
    console.before_key = [&](ScriptConsole& con) {
        const std::string line = con.at(1, 0, 80);
        const auto retrieve = line.rfind("Retrieve");
        const auto output = line.find("Output");
        if (retrieve == std::string::npos || output == std::string::npos) return;
        if (picture == 0) {
            highlighted = con.attr_at(1, static_cast<int>(retrieve));
            plain = con.attr_at(1, static_cast<int>(output));
        } else if (picture == 1) {  // back from the Report Menu
            output_highlighted_after_return =
                highlighted != plain && con.attr_at(1, static_cast<int>(output)) == highlighted &&
                con.attr_at(1, static_cast<int>(retrieve)) == plain;
        }
        ++picture;
    };
    console.type("o\x1b\x1b");
    EXPECT_EXIT({ main_menu(); }, ::testing::ExitedWithCode(0), "");
    // The same run in this process up to the main menu's last key, to read the highlight.
    console.clear_keys();
    console.type("o\x1b");
    try {
        main_menu();
    } catch (const pc::KeysExhausted&) {
    }
    EXPECT_TRUE(output_highlighted_after_return);
}

TEST_F(ShellTest, MenuItemsShowTheirOwnHelpTexts) {
    sign_in();
    // F1 on each item in turn; any key closes the text, Right moves to the next item. The
    // title of each text shown is the first word of the help window's first line.
    std::vector<std::string> titles;
    console.before_key = [&](ScriptConsole& con) {
        if (!con.showed("Press any key to continue")) return;
        std::istringstream first_line(con.at(2, 0, 80).substr(2));
        std::string title;
        first_line >> title;
        if (titles.empty() || titles.back() != title) titles.push_back(title);
        con.clear_snapshots();
    };
    const auto help_on_each = [&](int items) {
        for (int i = 0; i < items; ++i) {
            console.press_f(1);
            console.type(" ");
            console.push(pc::Key{0, pc::scan::kRight});
        }
    };
    help_on_each(3);
    console.type("\x1b");
    output_menu(0);
    EXPECT_EQ(titles, (std::vector<std::string>{"DESTINATION", "USER_SELECTED", "EXIT"}));

    titles.clear();
    help_on_each(3);
    try {
        main_menu();
    } catch (const pc::KeysExhausted&) {
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"RETRIEVE", "OUTPUT", "EXIT"}));
}

TEST_F(ShellTest, MenusThatCannotBeShownAreLeft) {
    sign_in();
    // A window of one line is current: neither menu fits, so neither waits for a key.
    rt::Window narrow;
    rt::OpenFormWindow(narrow, 20, 2, 1, 10, {});
    ASSERT_EQ(rt::status, 0);
    EXPECT_EQ(output_menu(0), 0);
    EXPECT_EXIT(main_menu(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellTest, RetrieveCallsTheQueryAndExitLeaves) {
    sign_in();
    query_calls = 0;
    console.type("re");
    EXPECT_EXIT({ main_menu(); }, ::testing::ExitedWithCode(0), "");
    console.clear_keys();
    console.type("r");
    try {
        main_menu();
    } catch (const pc::KeysExhausted&) {
    }
    EXPECT_EQ(query_calls, 1);
}

TEST_F(ShellTest, HitListHeading) {
    sign_in();
    struct Case {
        const char* kind;
        std::int16_t count;
        std::string row1, row2, row3;
    };
    const Case cases[] = {
        {"Q", 0, "QUERY BY EXAMPLE HIT LIST",
         "Move cursor to desired record and press <F10> to view data or",
         "<F6> for Text Search <F1> for HELP <Esc> to exit             "},
        {"T", 250, "TEXT SEARCH HIT LIST",
         "Move cursor to desired record and press <F10> to view the data.", "<F1> for HELP"},
    };
    for (const Case& c : cases) {
        rt::Window w;
        rt::OpenFormWindow(w, 2, 2, 20, 76, {.border = true, .attribute = rt::attr::kCyan});
        ASSERT_EQ(rt::status, 0);
        // Row 3 filled first, so that the 13 blanks of the query heading show.
        rt::DisplayAt(3, 1, {rt::Item(Value(std::string(70, '#')))});
        rt::push(Value(c.kind));
        rt::push(Value(c.count));
        EXPECT_EQ(hit_list_heading(2), 0);
        machine->present();
        const std::string total = "Total Records Found: " + std::to_string(c.count);
        EXPECT_EQ(console.at(1, 50, total.size() + 1), total + " ") << c.kind;
        EXPECT_EQ(console.at(1, 1, c.row1.size()), c.row1);
        EXPECT_EQ(console.at(2, 1, c.row2.size()), c.row2);
        EXPECT_EQ(console.at(3, 1, c.row3.size()), c.row3);
        // The kind's line in white, the others in the window's own colour.
        EXPECT_EQ(console.attr_at(1, 1), rt::pc_attribute(rt::attr::kWhite)) << c.kind;
        EXPECT_EQ(console.attr_at(1, 50), rt::pc_attribute(rt::attr::kCyan)) << c.kind;
        EXPECT_EQ(console.attr_at(2, 1), rt::pc_attribute(rt::attr::kCyan)) << c.kind;
        rt::CloseFormWindow(w);
    }
    EXPECT_DEATH_IF_SUPPORTED(
        {
            rt::push(Value("Q"));
            hit_list_heading(1);
        },
        "-4501");
}

TEST_F(ShellTest, SearchTextPrompt) {
    sign_in();
    struct Case {
        std::string keys;
        std::int16_t result;
        bool aborted;  // "Text search aborted." shown
    };
    const std::string longest(74, 'z');
    const Case cases[] = {
        {"invoice\r", 1, false},    {"\r", 0, true}, {"   \r", 0, true}, {"abc\x1b", 0, true},
        {longest + "\r", 1, false},
    };
    // The window's inner area starts at screen row 10, column 2 (0-based 9 and 1): the label
    // on its second line in yellow, the input after four blanks on its third.
    std::string label, input;
    pc::Byte label_attr = 0;
    console.before_key = [&](ScriptConsole& con) {
        label = con.at(10, 2, 33);
        label_attr = con.attr_at(10, 2);
        input = con.at(11, 1, 12);
    };
    for (const Case& c : cases) {
        console.clear_snapshots();
        console.type(c.keys);
        const int depth = rt::stack_depth();
        ASSERT_EQ(get_search_text(0), 1);
        std::int16_t ok = -1;
        rt::Let(ok, rt::pop());
        EXPECT_EQ(rt::stack_depth(), depth);
        EXPECT_EQ(ok, c.result) << c.keys;
        EXPECT_EQ(console.showed("Text search aborted."), c.aborted) << c.keys;
        EXPECT_EQ(label, "Enter Text String to search for: ");
        EXPECT_EQ(label_attr, rt::pc_attribute(rt::attr::kYellow));
        if (c.keys == "invoice\r") {
            EXPECT_EQ(input, "    invoice ");
        }
        if (c.result == 1) {
            EXPECT_EQ(search_text.clipped(), std::string_view(c.keys).substr(0, c.keys.size() - 1));
        }
    }
}

// The hand-off of a document: the jukebox drive from od_catalog and jukebox, the mount flag
// against the disk used last, the viewing window around the viewer, and the screen as it was
// once the viewer returns.
TEST_F(ShellTest, ViewDocumentFindsTheJukeboxDriveAndTheMountFlag) {
    sign_in();
    for (const auto& [label, box] :
         {std::pair{"ONSHELF0001", "N/A"}, std::pair{"JUKE0000001", "BOX1"},
          std::pair{"JUKE0000002", "BOX1"}, std::pair{"LOWER000001", "BOX2"},
          std::pair{"LOST0000001", "BOX9"}})
        insert("insert into od_catalog (od_label, jukebox_id) values (?, ?)",
               {Value(label), Value(box)});
    insert("insert into jukebox (id, drive) values (?, ?)", {Value("BOX1"), Value("J")});
    insert("insert into jukebox (id, drive) values (?, ?)", {Value("BOX2"), Value("k")});

    struct Case {
        const char* label;
        const char* drive;
        std::int16_t mount_flag;
    };
    // In this order: the first jukebox disk after the start (last_label blank) is mounted, the
    // same disk again is not, another disk of the same jukebox is, a disk in no jukebox never.
    const Case cases[] = {
        {"JUKE0000001", "J", 1}, {"JUKE0000001", "J", 0}, {"JUKE0000002", "J", 1},
        {"ONSHELF0001", "0", 0}, {"JUKE0000002", "J", 1}, {"NOTLISTED01", "0", 0},
        {"LOST0000001", "0", 0}, {"LOWER000001", "k", 1}, {"LOWER000001", "k", 0},
    };
    viewer_calls.clear();
    machine->present();
    const std::string before = console.picture().text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        od_label = c.label;
        const int depth = rt::stack_depth();
        rt::CallIgnoringResults(view_document, 0, depth);
        ASSERT_FALSE(viewer_calls.empty());
        EXPECT_EQ(viewer_calls.back().drive, c.drive);
        EXPECT_EQ(viewer_calls.back().mount_flag, c.mount_flag);
        EXPECT_EQ(viewer_calls.back().last_label, c.label);
        EXPECT_EQ(viewer_calls.back().depth, depth);
        EXPECT_EQ(rt::stack_depth(), depth);
        // Closing the viewing window repaints what the viewer drew over.
        machine->present();
        EXPECT_EQ(console.picture().text(), before);
    }
    EXPECT_EQ(viewer_calls.size(), std::size(cases));
}

// The viewing window covers the whole 25 x 80 screen with its border while the viewer runs, in
// the colour the first word of DBCOLOR names.
TEST_F(ShellTest, ViewingWindowCoversTheScreenWhileTheViewerRuns) {
    ::setenv("DBCOLOR", "cyan/black", 1);
    sign_in();
    od_label = "ANYDISK0001";
    viewer_calls.clear();
    rt::CallIgnoringResults(view_document, 0, rt::stack_depth());
    const pc::Byte cyan = rt::pc_attribute(rt::attr::kDbColor);
    ::unsetenv("DBCOLOR");
    EXPECT_NE(cyan, rt::pc_attribute(rt::attr::kDbColor));
    ASSERT_EQ(viewer_calls.size(), 1u);
    const std::vector<pc::Cell>& seen = viewer_calls.back().cells;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].ch, ' ');  // the border's top-left corner, at 1,1
    EXPECT_NE(seen[1].ch, ' ');  // its bottom-right corner, at 25,80
    EXPECT_EQ(seen[2].ch, ' ');  // the inner area, blank
    EXPECT_EQ(seen[2].attr, cyan);
}

TEST(FileNameRefusal, StaysInTheCurrentDirectory) {
    pc::Config config;
    config.devices.push_back({"DEMOPRN", pc::DeviceConfig::Kind::Command, "cat >/dev/null"});
    pc::Machine machine(config, pc::make_simulated_clock());
    pc::MachineBinding binding(machine);
    struct Case {
        std::string_view name;
        bool accepted;
    };
    const Case cases[] = {
        {"REPORT", true},   {"a b", true},      {" LEAD", true},     {"R-1_$~!", true},
        {"12345678", true}, {"out  ", true},    {"..", false},       {"A..B", false},
        {"C:X", false},     {"C:", false},      {"\\TMP\\X", false}, {"/etc/pw", false},
        {"..\\X", false},   {"A/B", false},     {"X.TXT", false},    {"A*", false},
        {"A?", false},      {"A|B", false},     {"A\"B", false},     {"A<B", false},
        {"A>B", false},     {"A;B", false},     {"A,B", false},      {"A=B", false},
        {"A+B", false},     {"A[B]", false},    {"A\tB", false},     {"PRN", false},
        {"con", false},     {"Lpt1", false},    {"NUL  ", false},    {"", false},
        {"    ", false},    {"LPT2", false},    {"com3", false},     {"AUX", false},
        {"CLOCK$", false},  {"DEMOPRN", false}, {"DemoPrn ", false}, {"LPT4", true},
        {"DEMOPRN2", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_name_refusal(c.name).empty(), c.accepted) << '"' << c.name << '"';
    }
}

}  // namespace
