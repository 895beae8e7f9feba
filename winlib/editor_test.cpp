// The line editor, the key reader and the field strings.
#include <algorithm>
#include <cstring>

#include "winlib/test_support.h"

namespace {

using winlib_testing::WinlibTest;

// A plain key carries its character code and scan 0. X builds the opposite, character 0 with a
// scan code, and that 0 is what makes GetKey go on to read a second byte.
pc::Key C(char ch) { return {static_cast<pc::Byte>(ch), 0}; }
pc::Key X(pc::Byte scan) { return {0, scan}; }
// Only for plain characters: a "\r" in the string becomes code 13, the same key as kEnter, so
// typed text can bring its own exit key.
std::vector<pc::Key> T(std::string_view plain) {
    std::vector<pc::Key> keys;
    for (char ch : plain) keys.push_back(C(ch));
    return keys;
}
// The left operand is taken by value and extended, so a named key list used in a sum stays
// unchanged.
std::vector<pc::Key> operator+(std::vector<pc::Key> a, const std::vector<pc::Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const pc::Key kEsc = C(27), kEnter = C(13), kBackspace = C(8), kTab = C(9);
const pc::Key kIns = X(pc::scan::kIns), kDel = X(pc::scan::kDel), kHome = X(pc::scan::kHome),
              kEnd = X(pc::scan::kEnd), kLeft = X(pc::scan::kLeft), kRight = X(pc::scan::kRight),
              kUp = X(pc::scan::kUp), kDown = X(pc::scan::kDown), kPgUp = X(pc::scan::kPgUp),
              kPgDn = X(pc::scan::kPgDn), kF1 = X(pc::scan::kF1);

struct EditCase {
    // Also used as the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* initial;
    std::int16_t maxlen;
    std::int16_t pos;
    std::vector<pc::Key> keys;
    // The character code for Enter (13) and Esc (27), the scan code for the keys that leave with
    // character 0, such as 72 for Up.
    pc::Byte exit;
    const char* text;  // the edited text
    int bells;
    // Has to be exactly maxlen characters long, blanks included, because it is compared with all
    // cells of the field.
    const char* shown;  // the field's cells afterwards; nullptr: not compared
};
// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditLineTest : public WinlibTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, EditsTheFieldAndReportsTheExitKey) {
    const EditCase& c = GetParam();
    // Differs from the 0x70 handed to EditLine, so the check after the call can tell a restored
    // attribute from one left behind.
    screen_state.cur_attr = 0x1E;
    GotoXY(5, 3);
    // Each list must contain a key that ends the entry; without one EditLine would read past the
    // last key and throw pc::KeysExhausted.
    m().push_keys(c.keys);
    std::string edited = c.initial;
    ::testing::internal::CaptureStdout();
    const pc::Byte exit = EditLine(edited, c.maxlen, c.pos, 0x70);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(exit, c.exit);
    EXPECT_EQ(edited, c.text);
    // RingBell writes '\a' to standard output, so the captured text tells how many keys a full
    // field refused.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\a'), c.bells);
    if (c.shown != nullptr) {
        // text takes the row first and then the first and last column, both included: maxlen 8
        // reads columns 5 to 12. attr takes the column before the row.
        EXPECT_EQ(text(3, 5, 5 + c.maxlen - 1), c.shown);
        for (int col = 5; col < 5 + c.maxlen; ++col) EXPECT_EQ(attr(col, 3), 0x70);
    }
    EXPECT_EQ(screen_state.cur_attr, 0x1E);
    // Holds for the insert cases too, since EditLine sets cursor type 1 on its way out whatever
    // mode it was in.
    EXPECT_EQ(cursor().start, 6);  // the normal cursor again
    EXPECT_EQ(cursor().end, 7);
}

// EditLine trims the part right of the cursor at each key, never the left part. In
// BlanksBehindCursor, End and two blanks give "ab  "; the first Left moves one blank to the right
// part, the second Left trims it and moves the other, and Enter trims that one, leaving "ab". In
// BlanksBeforeCursor both stay. InsertFull counts both parts: 3 + 2 reaches 5, so Z rings.
// Overwrite mode counts only the left part, so OverwriteFull rings at the sixth letter.
// TextLongerThanField has 8 characters left of the cursor against a limit of 4: X is refused, but
// the text is not cut.
INSTANTIATE_TEST_SUITE_P(
    Table, EditLineTest,
    ::testing::Values(
        EditCase{"EscAtOnce", "abc  ", 8, 0, {kEsc}, 27, "abc", 0, "abc     "},
        EditCase{"OverwriteFromStart", "hello", 5, 0, T("HEY") + T("\r"), 13, "HEYlo", 0, "HEYlo"},
        EditCase{"OverwriteFull", "hello", 5, 0, T("ABCDEF\r"), 13, "ABCDE", 1, "ABCDE"},
        EditCase{"Insert", "abc", 5, 0, std::vector{kIns} + T("XY\r"), 13, "XYabc", 0, "XYabc"},
        EditCase{"InsertFull", "abc", 5, 0, std::vector{kIns} + T("XYZ\r"), 13, "XYabc", 1,
                 "XYabc"},
        EditCase{"InsThenOverwrite", "abc", 5, 0, std::vector{kIns, C('X'), kIns} + T("Y\r"), 13,
                 "XYbc", 0, "XYbc "},
        EditCase{"HomeAndEnd", "abc", 8, 0, std::vector{kEnd, C('d'), kHome, C('X'), kEnter}, 13,
                 "Xbcd", 0, "Xbcd    "},
        EditCase{"BackspaceMiddle", "abcd", 8, 0, std::vector{kRight, kRight, kBackspace, kEnter},
                 13, "acd", 0, "acd     "},
        EditCase{"DeleteMiddle", "abcd", 8, 0, std::vector{kRight, kDel, kDel, kEnter}, 13, "ad", 0,
                 "ad      "},
        EditCase{"NothingAtTheEdges", "ab", 8, 0,
                 std::vector{kLeft, kBackspace, kHome, kEnd, kRight, kDel, kEnter}, 13, "ab", 0,
                 "ab      "},
        // é (82h) and α (E0h) are ignored as every character from 128 up; α is a character, so the
        // key after it is read as a key, not as its scan code.
        EditCase{"IgnoredKeys", "ab", 8, 0,
                 std::vector{pc::Key{200, 0}, pc::Key{0x82, 0}, pc::Key{0xE0, 0}, kTab, kF1, C(1),
                             kEnter},
                 13, "ab", 0, "ab      "},
        EditCase{"UpEnds", "ab", 8, 0, std::vector{C('X'), kUp}, 72, "Xb", 0, "Xb      "},
        EditCase{"DownEnds", "ab", 8, 0, std::vector{C('X'), kDown}, 80, "Xb", 0, nullptr},
        EditCase{"PgUpEnds", "ab", 8, 0, std::vector{C('X'), kPgUp}, 73, "Xb", 0, nullptr},
        EditCase{"PgDnEnds", "ab", 8, 0, std::vector{C('X'), kPgDn}, 81, "Xb", 0, nullptr},
        EditCase{"EscKeepsTheEdit", "ab", 8, 0, std::vector{C('X'), kEsc}, 27, "Xb", 0, nullptr},
        EditCase{"BlanksBeforeCursor", "ab", 8, 0, std::vector{kEnd} + T("  \r"), 13, "ab  ", 0,
                 nullptr},
        EditCase{"BlanksBehindCursor", "ab", 8, 0,
                 std::vector{kEnd} + T("  ") + std::vector{kLeft, kLeft, kEnter}, 13, "ab", 0,
                 nullptr},
        EditCase{"StartsAtPos", "abcd", 8, 2, T("X\r"), 13, "abXd", 0, "abXd    "},
        EditCase{"TextLongerThanField", "abcdefgh", 4, 0, std::vector{kEnd} + T("X\r"), 13,
                 "abcdefgh", 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinlibTest, InsertModeShowsABlockCursorAndMovesTheRestRight) {
    GotoXY(5, 3);
    m().push_keys(std::vector{kIns, C('X')});
    std::string edited = "abc";
    // No exit key is queued, so the exception leaves EditLine before it resets the cursor shape,
    // and the checks below see the screen as it is during the edit.
    EXPECT_THROW(EditLine(edited, 6, 0, 0x70), pc::KeysExhausted);  // stopped in the middle
    EXPECT_EQ(text(3, 5, 10), "Xabc  ");
    EXPECT_EQ(cursor().start, 0);
    EXPECT_EQ(cursor().end, 7);
    // Counted from 0: the field starts at column 5, the X moves the cursor to column 6, which is 5
    // here, and row 3 is 2.
    EXPECT_EQ(cursor().col, 5);
    EXPECT_EQ(cursor().row, 2);
}

// A field of 6 cells from column 8 of a window 10 wide: "abc" on the first row, "def" on the
// next. The cursor after the keys, in window coordinates.
struct WrapCase {
    const char* name;
    std::vector<pc::Key> keys;
    std::int16_t x, y;
};
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class EditWrapTest : public WinlibTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(EditWrapTest, TheFieldContinuesOnTheNextRow) {
    const WrapCase& c = GetParam();
    // Window column 1 is screen column 11 and window row 1 is screen row 6, so the field's three
    // cells from column 8 are read back at screen columns 18 to 20, the rest at 11 to 13 one row
    // down. The explicit length 1 keeps the zero character, which a plain literal would lose.
    OpenWindow(11, 6, 10, 3, std::string_view("\0", 1), "", 0x0A, 0x1E);
    GotoXY(8, 1);
    m().push_keys(c.keys);
    std::string edited = "abcdef";
    EXPECT_THROW(EditLine(edited, 6, 0, 0x70), pc::KeysExhausted);
    EXPECT_EQ(text(6, 18, 20), "abc");
    EXPECT_EQ(text(7, 11, 13), "def");
    std::int16_t x = 0, y = 0;
    // Gives window coordinates, the ones EditLine itself works in, so the table needs no offset
    // for the window's place.
    WhereXY(x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

// End writes "def" into columns 1 to 3 of row 2 and leaves the cursor at 4. Three Lefts reach
// column 1; the fourth makes x 0, which turns into column 10 of the row above. Right from there
// makes x 11, past the width of 10, and so column 1 of row 2 again.
INSTANTIATE_TEST_SUITE_P(
    Table, EditWrapTest,
    ::testing::Values(WrapCase{"Start", {}, 8, 1}, WrapCase{"End", {kEnd}, 4, 2},
                      WrapCase{"BackToColumn1", {kEnd, kLeft, kLeft, kLeft}, 1, 2},
                      WrapCase{"UpToRowAbove", {kEnd, kLeft, kLeft, kLeft, kLeft}, 10, 1},
                      WrapCase{"RightWrapsDown", {kEnd, kLeft, kLeft, kLeft, kLeft, kRight}, 1, 2},
                      WrapCase{"HomeGoesBack", {kEnd, kHome}, 8, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A console that keeps the screen each time the editor waits for a key.
class StepRecorder final : public pc::Console {
public:
    std::vector<pc::Picture> waits;  // the screen at each wait, oldest first

    // The test counts on one call for each key read, extended keys included. Entry k is then the
    // screen after k keys have been handled, just before the next is taken.
    void present(const pc::Machine& machine) override { waits.push_back(pc::capture(machine)); }
    // Supplies no keys of its own; the test queues them all in the machine with push_keys.
    std::optional<pc::Key> read_key(int) override { return std::nullopt; }
    void leave_screen() override {}
    void enter_screen() override {}
    bool stdin_is_console() const override { return true; }
    bool stdout_is_console() const override { return true; }
};

// The search field of the viewer: "Text: " and 74 cells that end on the screen's last cell.
// After `typed` a's and the further keys, the screen shows the text being edited at every
// step (the field's 74 cells, and the cursor on the place edited, the last cell when the place
// lies after it), and the entry ends with the text shown.
TEST_F(WinlibTest, TheFieldOnTheWindowsLastCellShowsTheTextAtEveryStep) {
    struct Step {
        std::string field;  // the 74 cells after the key
        int cursor_col;     // the hardware cursor's column, from 1
    };
    struct Case {
        const char* name;
        int typed;                  // a's typed first
        std::vector<pc::Key> keys;  // then these keys, and Enter
        std::vector<Step> steps;    // the screen after each of these keys
    };
    // 73 and 72 are the field's 74 cells less one and less two, so each expected field below is
    // one of these plus the last cells spelled out.
    const std::string a73(73, 'a'), a72(72, 'a');
    // With 74 a's the editor's own x is 81 while the hardware cursor shows on column 80. The first
    // Left therefore brings x to 80 without a visible move, and Z replaces the last a. In the
    // insert case 73 a's leave one free cell: Left goes to column 79, and b pushes the last a into
    // column 80.
    const Case cases[] = {
        {"Left and a letter", 74, {kLeft, C('Z')}, {{a73 + "a", 80}, {a73 + "Z", 80}}},
        {"End and Backspace", 74, {kEnd, kBackspace}, {{a73 + "a", 80}, {a73 + " ", 80}}},
        {"two Lefts and Del",
         74,
         {kLeft, kLeft, kDel},
         {{a73 + "a", 80}, {a73 + "a", 79}, {a73 + " ", 79}}},
        {"insert before the last cell",
         73,
         {kIns, kLeft, C('b')},
         {{a73 + " ", 80}, {a73 + " ", 79}, {a72 + "ba", 80}}},
        {"Home and End",
         74,
         {kHome, kEnd, kBackspace, C('Y')},
         {{a73 + "a", 7}, {a73 + "a", 80}, {a73 + " ", 80}, {a73 + "Y", 80}}},
        {"a full field rings",
         74,
         {C('q'), kLeft, C('R')},
         {{a73 + "a", 80}, {a73 + "a", 80}, {a73 + "R", 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one test body, for which GoogleTest builds the fixture once, so each
        // case calls setup() itself.
        setup();
        StepRecorder recorder;
        m().attach(&recorder);
        // The six characters fill columns 1 to 6 and leave the cursor on column 7. EditLine starts
        // its field at the cursor, so 74 cells run from 7 to 80.
        WinPrintAt(1, 25, "Text: ");
        std::vector<pc::Key> keys(static_cast<std::size_t>(c.typed), C('a'));
        keys = keys + c.keys + std::vector{kEnter};
        m().push_keys(keys);
        std::string edited;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(EditLine(edited, 74, 0, 0x70), 13);
        ::testing::internal::GetCapturedStdout();
        // Detached before the ASSERT below, which returns from the test when it fails and would
        // end the life of the local recorder while still attached.
        m().attach(nullptr);
        // A fatal check, because the loops below index waits by key number. The first case has 74
        // + 2 + 1 = 77 keys; Enter adds no screen after itself.
        ASSERT_EQ(recorder.waits.size(), keys.size());
        // The a's as they are typed, the cursor after the last one.
        for (int k = 0; k <= c.typed; ++k) {
            const pc::Picture& p = recorder.waits[static_cast<std::size_t>(k)];
            std::string field(static_cast<std::size_t>(k), 'a');
            field.resize(74, ' ');
            ASSERT_EQ(p.text_at(24, 6, 74), field) << k << " a's";
            // Column 6, counted from 0, is the first cell. After 73 a's the cursor is on 79, and
            // after 74 it stays there instead of going to 80.
            EXPECT_EQ(p.cursor_col, std::min(6 + k, 79)) << k << " a's";
        }
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Entry `typed` is the screen before the first further key, so the result of step i is
            // one later: with 74 a's, step 0 is entry 75.
            const pc::Picture& p = recorder.waits[static_cast<std::size_t>(c.typed) + 1 + i];
            EXPECT_EQ(p.text_at(24, 0, 6), "Text: ") << "step " << i;
            EXPECT_EQ(p.text_at(24, 6, 74), c.steps[i].field) << "step " << i;
            EXPECT_EQ(p.cursor_col, c.steps[i].cursor_col - 1) << "step " << i;
            EXPECT_EQ(p.cursor_row, 24) << "step " << i;
        }
        std::string text = c.steps.back().field;
        // Blank cells at the end are unfilled field, not text: 73 a's and a blank stand for an
        // entry of 73 a's.
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(edited, text);
    }
}

TEST_F(WinlibTest, EditLineOnACharacterArrayNeverOverrunsIt) {
    GotoXY(1, 1);
    m().push_keys(T("ABCDEFGHIJ\r"));
    // Room for four characters and the terminator. The maxlen of 50 passed below is far larger, so
    // the array's own size has to be the limit that stops the ten letters.
    char field[5] = "ab";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(EditLine(field, 50, 0, 0x70), 13);
    ::testing::internal::GetCapturedStdout();
    EXPECT_STREQ(field, "ABCD");
}

TEST_F(WinlibTest, GetKeyGivesTheScanCodeOnlyForExtendedKeys) {
    m().push_keys(std::vector{C('q'), kF1});
    // A marker value: GetKey writes scan only when the character is 0, so it must survive the
    // plain key. EditLine starts each round with scan at 0 for the same reason.
    pc::Byte ch = 0, scan = 0x99;
    GetKey(ch, scan);
    EXPECT_EQ(ch, 'q');
    EXPECT_EQ(scan, 0x99);
    GetKey(ch, scan);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(scan, pc::scan::kF1);
    EXPECT_THROW(GetKey(ch, scan), pc::KeysExhausted);
}

struct CutCase {
    bool head;
    const char* source;
    // Too large a count is treated differently by the two: CutHead takes what there is (9 of 6
    // gives all six), CutTail takes nothing and leaves the source whole (7 of 6).
    int n;
    const char* destination;
    const char* rest;
};

TEST(FieldStrings, CutHeadAndCutTail) {
    const CutCase cases[] = {
        {true, "abcdef", 2, "ab", "cdef"},  {true, "abcdef", 9, "abcdef", ""},
        {true, "abcdef", 0, "", "abcdef"},  {true, "", 3, "", ""},
        {false, "abcdef", 2, "ef", "abcd"}, {false, "abcdef", 6, "abcdef", ""},
        {false, "abcdef", 7, "", "abcdef"}, {false, "abcdef", -1, "", "abcdef"},
    };
    for (const CutCase& c : cases) {
        // The old content shows that both functions clear the destination even when they cut
        // nothing.
        std::string source = c.source, destination = "old";
        if (c.head)
            CutHead(destination, source, c.n);
        else
            CutTail(destination, source, c.n);
        EXPECT_EQ(destination, c.destination) << c.source << " " << c.n;
        EXPECT_EQ(source, c.rest) << c.source << " " << c.n;
    }
}

TEST(FieldStrings, SubStringAndFillChars) {
    struct Case {
        int start, n;
        const char* result;
    };
    // A count past the end is clipped: 9 from position 4 gives "ef". A start at or behind the end,
    // or a count of 0, empties the destination, while a negative start returns before touching it
    // and "old" remains.
    const Case cases[] = {{0, 3, "abc"}, {4, 9, "ef"}, {6, 2, ""},
                          {9, 1, ""},    {2, 0, ""},   {-1, 2, "old"}};
    for (const Case& c : cases) {
        std::string destination = "old";
        SubString("abcdef", destination, static_cast<std::int16_t>(c.start),
                  static_cast<std::int16_t>(c.n));
        EXPECT_EQ(destination, c.result) << c.start << " " << c.n;
    }
    std::string buffer;
    FillChars(buffer, '-', 4);
    EXPECT_EQ(buffer, "----");
    // The buffer is replaced, not overwritten in part, so a count of 0 empties it rather than
    // keeping the four dashes.
    FillChars(buffer, '-', 0);
    EXPECT_EQ(buffer, "");
}

TEST(FieldStrings, TrimsRemoveBlanksOnly) {
    struct Case {
        const char *text, *left, *right, *both;
    };
    // The all-blank text is the edge case: no other character is found, and the left trim then
    // erases the whole string. The leading tab shows that the left trim stops at anything but a
    // space.
    const Case cases[] = {
        {"  ab c  ", "ab c  ", "  ab c", "ab c"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"\tx ", "\tx ", "\tx", "\tx"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        TrimLeftField(s);
        EXPECT_EQ(s, c.left);
        s = c.text;
        TrimRightField(s);
        EXPECT_EQ(s, c.right);
        s = c.text;
        TrimField(s);
        EXPECT_EQ(s, c.both);

        // Repeats the cases on the overloads that work in place on a character array. The longest
        // text has 8 characters, so 16 leaves room for the terminator, and each trim needs a fresh
        // copy because the one before changed the array.
        char a[16];
        std::strcpy(a, c.text);
        TrimLeftField(a);
        EXPECT_STREQ(a, c.left);
        std::strcpy(a, c.text);
        TrimRightField(a);
        EXPECT_STREQ(a, c.right);
        std::strcpy(a, c.text);
        TrimField(a);
        EXPECT_STREQ(a, c.both);
    }
}

}  // namespace
