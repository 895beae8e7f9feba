// Ring menus: the menu line with its highlight, the description line, moving, choosing, help,
// hidden items, pages.
#include "platform/runtime/test_support.h"

namespace rt {
namespace {

// Drives menus with scripted keys and checks the returned key, the status and the cells on the
// screen. The fixture sets the help file and help key and opens a bordered window at row 2, column
// 2; text_at and attr count screen positions from 0, so its menu line starts at (1, 1). A test
// shows a menu, queues keys and lets GetMenuChoice take them.
class MenuTest : public testing::RuntimeTest {
protected:
    MenuTest() {
        copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.HLP", "QV/FRM/DEMO.HLP");
        SetHelpFile("\\QV\\FRM\\DEMO.HLP");
        SetHelpKey(key::kF1);
        WindowOptions o;
        o.border = true;
        o.attribute = attr::kYellow;
        OpenFormWindow(w, 2, 2, 20, 60, o);
    }
    // The last item has neither name nor description, so it is not drawn and only its key, 27,
    // chooses it.
    const Menu main_menu{"Retrieve Menu",
                         {{'r', "Retrieve", "Query By Example and View Laser Disk Pages", 2100},
                          {'o', "Output", "MENU: Reports and other Output Options", 40},
                          {'e', "Exit/Esc", "Exit this Program", 99},
                          {27, "", "", 0}}};
    Window w;
};

TEST_F(MenuTest, MenuLineWithTheCurrentItemInReverse) {
    ShowMenu(main_menu, -1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text_at(1, 1, 41), "Retrieve Menu: Retrieve  Output  Exit/Esc");
    EXPECT_EQ(text_at(2, 1, 42), "Query By Example and View Laser Disk Pages");
    // Column 16 is the window's 1 plus 15 for the title and ": "; the second name follows 8 + 2
    // columns later, at 26.
    EXPECT_EQ(attr(1, 16), 0x60);  // "Retrieve" reversed in the window's colour
    EXPECT_EQ(attr(1, 26), 0x0E);  // "Output" plain
    keys("<Right>");
    // No key in the script chooses an item, so the wait ends by exception once the script runs
    // out, after the redraw for <Right>.
    EXPECT_THROW(GetMenuChoice(), pc::KeysExhausted);
    EXPECT_EQ(attr(1, 26), 0x60);
    EXPECT_EQ(attr(1, 16), 0x0E);
    EXPECT_EQ(text_at(2, 1, 40).substr(0, 38), "MENU: Reports and other Output Options");
}

TEST_F(MenuTest, ChoosingItems) {
    struct Case {
        const char* script;
        int last_choice;
        int expected;
    };
    // Covers wrapping both ways, a space as a move, letters in either case, the hidden item, keys
    // that match nothing and are passed over, and a start on the last choice.
    for (Case c :
         {Case{"<Enter>", -1, 'r'}, Case{"<Right><Enter>", -1, 'o'},
          Case{" <Right><Enter>", -1, 'e'}, Case{"<Left><Enter>", -1, 'e'},
          Case{"<Right><Right><Right><Enter>", -1, 'r'}, Case{"O", -1, 'o'}, Case{"e", -1, 'e'},
          Case{"<Esc>", -1, 27}, Case{"x<F5><Enter>", -1, 'r'}, Case{"<Enter>", 'o', 'o'}}) {
        ShowMenu(main_menu, c.last_choice);
        keys(c.script);
        EXPECT_EQ(GetMenuChoice(), c.expected) << c.script;
    }
    EndMenu();
    EXPECT_EQ(text_at(1, 1, 20), std::string(20, ' '));
}

TEST_F(MenuTest, TheHelpKeyShowsTheCurrentItemsHelp) {
    ShowMenu(main_menu, -1);
    // The x is taken by the help window, so only <Enter> reaches the menu again, with Output still
    // current.
    keys("<Right><F1>x<Enter>");
    EXPECT_EQ(GetMenuChoice(), 'o');
    EXPECT_TRUE(console().was_shown("Choose an item with the arrow keys and Enter,"));
    // The help window is gone again and the menu is whole.
    EXPECT_EQ(text_at(1, 1, 41), "Retrieve Menu: Retrieve  Output  Exit/Esc");
}

TEST_F(MenuTest, ItemsThatDoNotFitGoOnAFurtherPage) {
    Window narrow;
    WindowOptions o;
    // Two rows are the least a menu accepts. In 40 columns the first page holds Alpha to Delta;
    // Echo and Foxtrot go on the second.
    OpenFormWindow(narrow, 23, 41, 2, 40, o);
    const Menu m{"Menu",
                 {{'a', "Alpha", "first", 0},
                  {'b', "Bravo", "second", 0},
                  {'c', "Charlie", "third", 0},
                  {'d', "Delta", "fourth", 0},
                  {'e', "Echo", "fifth", 0},
                  {'f', "Foxtrot", "sixth", 0}}};
    ShowMenu(m, -1);
    ASSERT_EQ(status, 0);
    const std::string first = text_at(22, 40, 40);
    EXPECT_EQ(first.substr(0, 6), "Menu: ");
    EXPECT_NE(first.find("..."), std::string::npos);
    EXPECT_EQ(first.find("Foxtrot"), std::string::npos);
    // Starting on 'f' has to open the second page at once, with the marker straight after the
    // title.
    ShowMenu(m, 'f');
    const std::string second = text_at(22, 40, 40);
    EXPECT_EQ(second.substr(0, 9), "Menu: ...");
    EXPECT_NE(second.find("Foxtrot"), std::string::npos);
    EXPECT_EQ(text_at(23, 40, 5), "sixth");
    keys("<Right><Enter>");
    EXPECT_EQ(GetMenuChoice(), 'a');  // round the ring to the first page
}

TEST_F(MenuTest, AMenuThatCannotBeShownAnswersMinusTwo) {
    Window tiny;
    OpenFormWindow(tiny, 24, 70, 1, 10, WindowOptions{});
    // Either reason would be enough: the window has one row, and the title with ": " needs 15 of
    // its 10 columns.
    ShowMenu(main_menu, -1);
    EXPECT_EQ(status, code::kMenuFailed);
    EXPECT_EQ(GetMenuChoice(), -2);
}

}  // namespace
}  // namespace rt
