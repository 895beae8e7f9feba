// The viewer's screens whole, each as the user sees it with its attributes: a page with its key
// line, the print menu over it, the notes window, and the loading window of a long document.
// (The help screen and a failure box have theirs beside the key loop's and the start-up's
// tests.)
#include <initializer_list>
#include <utility>
#include <vector>

#include "viewer/test_support.h"

namespace {

using viewer_testing::PrintTest;
using viewer_testing::screen_picture;

// The viewer's attributes on a black background, as letters: the page and the bar ('.'),
// reverse video ('R'), the windows' text ('y'), the menus' and the loading window's border
// ('g') and the loading counter ('w').
const pc::Picture::Legend kLegend = {
    {0x07, '.'}, {0x70, 'R'}, {0x0E, 'y'}, {0x0A, 'g'}, {0x0F, 'w'}};

// The invoice form of the fixture with page 1 laid on it: screen rows 1 to 5.
const char* const kPage[] = {
    "+------------------+", "|Invoice: INV-1    |", "|Amount:  1.00     |",
    "|                  |", "+------------------+",
};
const std::string kKeyLine =
    "F1=Help F2=Switch Esc=Exit F4=Print F5=Note  F6=Search F7=Ruler Pg "
    "\x18\x19"
    "0001:000006";
const std::string kKeyLineMarked =
    "F1=Help F2=Switch Esc=Exit F4=Print F5=Note\x0e F6=Search "
    "F7=Ruler Pg \x18\x19"
    "0001:000006";
const std::string kKeyLineAttrs = std::string(69, 'y') + ".";

// Texts placed at their columns (from 1) of one row, blanks between them.
std::string placed(std::initializer_list<std::pair<int, std::string_view>> texts) {
    std::string row;
    for (const auto& [col, text] : texts) {
        const auto at = static_cast<std::size_t>(col - 1);
        if (row.size() < at + text.size()) row.resize(at + text.size(), ' ');
        row.replace(at, text.size(), text);
    }
    return row;
}

// The rows of a bordered window whose border's left column is `col` (from 1) and whose inner
// area is `width` cells: the top with its title, a side row with its inner text, the bottom.
std::string top(int col, int width, std::string_view title = "") {
    return std::string(static_cast<std::size_t>(col - 1), ' ') + "\xDA" + std::string(title) +
           std::string(static_cast<std::size_t>(width) - title.size(), '\xC4') + "\xBF";
}
std::string side(int col, int width, std::string inner = "") {
    inner.resize(static_cast<std::size_t>(width), ' ');
    return std::string(static_cast<std::size_t>(col - 1), ' ') + "\xB3" + inner + "\xB3";
}
std::string bottom(int col, int width) {
    return std::string(static_cast<std::size_t>(col - 1), ' ') + "\xC0" +
           std::string(static_cast<std::size_t>(width), '\xC4') + "\xD9";
}
// Attribute letters of such rows: the page's left of the window, the border's letter, the
// inner letters (filled out with `fill`), the border again, the page's to the right.
std::string border_attrs(int col, int width, char frame) {
    return std::string(static_cast<std::size_t>(col - 1), '.') +
           std::string(static_cast<std::size_t>(width) + 2, frame) + ".";
}
std::string side_attrs(int col, int width, char frame, std::string inner = "", char fill = 'y') {
    inner.resize(static_cast<std::size_t>(width), fill);
    return std::string(static_cast<std::size_t>(col - 1), '.') + frame + inner + frame + ".";
}

class Screens : public PrintTest {
protected:
    // A note of the document, by a user of its own.
    void add_note(const char* text) {
        ASSERT_EQ(sql::execute("insert into users_def values ( 0 , \"ANN\" , \"SMITH\" , \"A\" )"),
                  0);
        const std::int32_t author = sql::sqlca.sqlerrd[1];
        ASSERT_EQ(sql::execute(" insert into note_head values ( 0 , ? , ? , ? )",
                               {sql::Value(od_label), sql::Value(sql::Char<8>("TEST")),
                                sql::Value(od_doc_offset)}),
                  0);
        ASSERT_EQ(sql::execute(" insert into note_tail values ( ? , ? , ? , ? )",
                               {sql::Value(sql::sqlca.sqlerrd[1]), sql::Value(author),
                                sql::Value(sql::Date::from_ymd(1993, 3, 4)),
                                sql::Value(sql::Char<50>(text))}),
                  0);
        has_notes = 1;
    }
};

// A page on its form from the top left corner, blank beyond the form, and the key line over
// the start of the last row with the page counter after it.
TEST_F(Screens, APageWithItsKeyLine) {
    has_notes = 0;
    ShowKeyLine();
    EXPECT_EQ(shown().render(kLegend),
              screen_picture(
                  80, {
                          {kPage[0]}, {kPage[1]}, {kPage[2]}, {kPage[3]}, {kPage[4]},
                          {""},       {""},       {""},       {""},       {""},
                          {""},       {""},       {""},       {""},       {""},
                          {""},       {""},       {""},       {""},       {""},
                          {""},       {""},       {""},       {""},       {kKeyLine, kKeyLineAttrs},
                      }));
}

// The print menu over the page at (12, 7), its items and the four settings, the cursor after
// the prompt.
TEST_F(Screens, ThePrintMenu) {
    has_notes = 0;
    ShowKeyLine();
    run_keys("<Esc>", PrintMenu);
    const pc::Picture& menu = wait(0);
    const int c = 11, w = 56;
    EXPECT_EQ(
        menu.render(kLegend),
        screen_picture(
            80,
            {
                {kPage[0]},
                {kPage[1]},
                {kPage[2]},
                {kPage[3]},
                {kPage[4]},
                {top(c, w, " Print Menu "), border_attrs(c, w, 'g')},
                {side(c, w), side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "1. Select a printer"}, {33, "<DEFAULT             >"}})),
                 side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "2. Toggle Form Overlay"}, {38, "<Overlayed>    "}})),
                 side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "3. Select Output Destination"}, {38, "<printer>"}})),
                 side_attrs(c, w, 'g')},
                {side(c, w,
                      placed({{4, "4. Select Page Range to Output"}, {38, "<000001 to 000006>"}})),
                 side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "5. Print this document's notes"}})),
                 side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "6. Fax Document <Menu>"}})), side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "7. Print Highlighted Line"}})), side_attrs(c, w, 'g')},
                {side(c, w, placed({{4, "8. Print Document"}})), side_attrs(c, w, 'g')},
                {side(c, w), side_attrs(c, w, 'g')},
                {side(c, w, placed({{6, "Enter Selection Number or <ESC> to Exit:"}})),
                 side_attrs(c, w, 'g')},
                {side(c, w), side_attrs(c, w, 'g')},
                {bottom(c, w), border_attrs(c, w, 'g')},
                {""},
                {""},
                {""},
                {""},
                {""},
                {kKeyLine, kKeyLineAttrs},
            }));
    EXPECT_EQ(menu.cursor, pc::CursorShape::Underline);
    EXPECT_EQ(menu.cursor_row, 16);  // (48, 11) of the menu
    EXPECT_EQ(menu.cursor_col, 58);
}

// The notes window at (13, 8) with the newest note: the bar in the normal attribute with Add in
// reverse video, the headings, the author and the date, the note between its brackets.
TEST_F(Screens, TheNotesWindow) {
    ASSERT_NO_FATAL_FAILURE(add_note("Paid in full by check 1042"));
    ShowKeyLine();
    run_keys("E", NotesMenu);
    const pc::Picture& notes = wait(0);
    const int c = 12, w = 54;
    EXPECT_EQ(
        notes.render(kLegend),
        screen_picture(
            80, {
                    {kPage[0]},
                    {kPage[1]},
                    {kPage[2]},
                    {kPage[3]},
                    {kPage[4]},
                    {""},
                    {top(c, w, " Notes Menu "), border_attrs(c, w, 'g')},
                    {side(c, w, " Add  Next  Previous  Exit "),
                     side_attrs(c, w, 'g', "RRRRR" + std::string(22, '.'))},
                    {side(c, w), side_attrs(c, w, 'g')},
                    {side(c, w, placed({{6, "First Name"}, {20, "Last Name"}, {41, "Note Date"}})),
                     side_attrs(c, w, 'g')},
                    {side(c, w, placed({{6, "ANN"}, {20, "SMITH"}, {41, "03/04/93"}})),
                     side_attrs(c, w, 'g')},
                    {side(c, w), side_attrs(c, w, 'g')},
                    {side(c, w), side_attrs(c, w, 'g')},
                    {side(c, w, placed({{2, "["}, {3, "Paid in full by check 1042"}, {53, "]"}})),
                     side_attrs(c, w, 'g')},
                    {side(c, w), side_attrs(c, w, 'g')},
                    {side(c, w), side_attrs(c, w, 'g')},
                    {bottom(c, w), border_attrs(c, w, 'g')},
                    {""},
                    {""},
                    {""},
                    {""},
                    {""},
                    {""},
                    {""},
                    {kKeyLineMarked, kKeyLineAttrs},
                }));
    EXPECT_EQ(notes.cursor, pc::CursorShape::Hidden);
}

// Records the screen at every present (each key test and each wait for a key).
class PresentRecorder final : public pc::Console {
public:
    std::vector<pc::Picture> presents;  // oldest first

    void present(const pc::Machine& machine) override { presents.push_back(pc::capture(machine)); }
    std::optional<pc::Key> read_key(int timeout_ms) override {
        if (timeout_ms < 0) throw pc::KeysExhausted();
        return std::nullopt;
    }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
};

// The loading window of a document of 20 pages over the cleared screen, while the start of
// page 10 is looked for: at (23, 11), the counter in white.
TEST_F(Screens, TheLoadingWindow) {
    std::string pages;
    for (int p = 1; p <= 20; ++p) pages += viewer_testing::invoice_page(p);
    page_text(pages);
    total_pages = 20;
    page_count = 20;
    PresentRecorder recorder;
    machine->attach(&recorder);
    ClearWindow();
    ASSERT_TRUE(page_file->seek(0));
    IndexPages();
    ASSERT_EQ(page_count, 20);
    const pc::Picture* tenth = nullptr;  // the screen shown while page 10's start is looked for
    for (const pc::Picture& p : recorder.presents)
        if (p.text().find("loading page:  10") != std::string::npos) tenth = &p;
    ASSERT_NE(tenth, nullptr);
    const int c = 22, w = 36;
    EXPECT_EQ(tenth->render(kLegend),
              screen_picture(
                  80, {
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {top(c, w), border_attrs(c, w, 'g')},
                          {side(c, w), side_attrs(c, w, 'g')},
                          {side(c, w, placed({{2, "Please wait, loading page:"}, {28, "  10"}})),
                           side_attrs(c, w, 'g', std::string(27, 'y') + "wwww")},
                          {side(c, w), side_attrs(c, w, 'g')},
                          {bottom(c, w), border_attrs(c, w, 'g')},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                          {""},
                      }));
}

}  // namespace
