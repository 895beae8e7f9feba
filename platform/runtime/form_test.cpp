// Reading compiled form files, and windows opened with a form.
#include "platform/runtime/test_support.h"

#include <chrono>
#include <functional>

namespace rt {
namespace {

class FormTest : public testing::RuntimeTest {
protected:
    FormTest() { copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.frm", "QV/FRM/DEMO.frm"); }
};

TEST_F(FormTest, ReadsTheExampleForm) {
    Form f;
    std::string message;
    ASSERT_EQ(ReadCompiledForm("\\qv\\frm\\demo", f, message), 0) << message;
    EXPECT_EQ(f.name, "demo");
    EXPECT_EQ(f.rows, 14);
    EXPECT_EQ(f.cols, 60);
    ASSERT_EQ(f.fields.size(), 6u);
    EXPECT_EQ(f.fields[2].name, "inv_date");
    EXPECT_EQ(f.fields[2].type, sql::Type::Date);
    EXPECT_EQ(f.fields[0].type, sql::Type::Integer);
    ASSERT_EQ(f.arrays.size(), 1u);
    EXPECT_EQ(f.arrays[0].rows, 5);
    EXPECT_EQ(f.arrays[0].fields, (std::vector<std::string>{"l_number", "l_name", "l_date"}));
    EXPECT_EQ(f.texts.back().second, "A \"quoted\" word and a \\ backslash");
}

TEST_F(FormTest, MissingAndDamagedFormsGiveAStatusAndAMessage) {
    struct Case {
        const char* content;  // nullptr: no file
        int expected;
        const char* in_message;
    };
    const Case cases[] = {
        {nullptr, code::kFormOpen, "cannot be opened"},
        {"", code::kFormBad, "no \"form\""},
        {"text 1 1 \"x\"\n", code::kFormBad, "line 1"},
        {"form f 5 20\ntext 1 1 \"open\n", code::kFormBad, "line 2"},
        {"form f 5 20\ntext 6 1 \"x\"\n", code::kFormBad, "outside"},
        {"form f 5 20\nfield a 1 15 10 char\n", code::kFormBad, "outside"},
        {"form f 5 20\nfield a 1 1 5 money\n", code::kFormBad, "unknown field type"},
        {"form f 5 20\nfield a 1 1 5 char\nfield a 2 1 5 char\n", code::kFormBad, "second field"},
        {"form f 5 20\nfield a 4 1 5 char\narray s 3 a\n", code::kFormBad, "past the form"},
        {"form f 5 20\narray s 3 b\n", code::kFormBad, "unknown field"},
        {"form f x 20\n", code::kFormBad, "form NAME ROWS COLS"},
        {"form f 5 20\nbutton\n", code::kFormBad, "unknown statement"},
        {"\x01\x02\xff garbage\n", code::kFormBad, "line 1"},
        // Numbers far out of range are refused, never added up into an overflow.
        {"form f 5 20\ntext 1 2147483647 \"x\"\n", code::kFormBad, "line 2: the text lies outside"},
        {"form f 5 20\ntext -2147483648 1 \"x\"\n", code::kFormBad,
         "line 2: the text lies outside"},
        {"form f 5 20\nfield a 1 1 2147483647 char\n", code::kFormBad,
         "line 2: the field lies outside"},
        {"form f 5 20\nfield a 1 2147483647 2 char\n", code::kFormBad,
         "line 2: the field lies outside"},
        {"form f 5 20\nfield a 1 20 0 char\n", code::kFormBad, "line 2: the field lies outside"},
        {"form f 5 20\nfield a 2 1 5 char\narray s 2147483647 a\n", code::kFormBad,
         "line 3: the array runs past"},
        {"form f 5 20\nfield a 1 1 5 char\narray s 0 a\n", code::kFormBad, "line 3"},
        {"form f 2147483647 20\n", code::kFormBad, "line 1: the form's size"},
        {"form f 5 99999999999\n", code::kFormBad, "form NAME ROWS COLS"},
        {"form f 0 20\n", code::kFormBad, "line 1: the form has no rows or no columns"},
        // The standard modes show at most 25 rows and 80 columns.
        {"form f 26 80\n", code::kFormBad, "more than a screen holds (25 x 80)"},
        {"form f 25 81\n", code::kFormBad, "more than a screen holds (25 x 80)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir() / "BAD.frm");
        if (c.content) write_file("BAD.frm", c.content);
        Form f;
        std::string message;
        EXPECT_EQ(ReadCompiledForm("BAD", f, message), c.expected)
            << (c.content ? c.content : "none");
        EXPECT_NE(message.find(c.in_message), std::string::npos) << message;
    }
}

// A statement line holds up to 4096 characters; a longer one is refused as a whole, naming its
// own line, and never read as two statements.
TEST_F(FormTest, ALineLongerThan4096CharactersIsRefusedWithItsNumber) {
    auto padded = [](std::string statement, std::size_t chars) {
        statement.resize(chars, ' ');
        return statement;
    };
    struct Case {
        std::string content;
        int expected;
        std::string in_message;  // part of the message (empty: any)
    };
    const std::string head = "form f 5 20\n";
    const Case cases[] = {
        {head + padded("text 1 1 \"x\"", 4096) + "\n", 0, ""},
        {head + padded("text 1 1 \"x\"", 4096), 0, ""},  // the last line, without its end
        {head + padded("text 1 1 \"x\"", 4096) + "\r\n", 0, ""},
        {head + padded("text 1 1 \"x\"", 4097) + "\n", code::kFormBad,
         "line 2: the line is longer than 4096 characters"},
        {head + "# a comment\n" + padded("# a long comment", 5000) + "\ntext 1 1 \"x\"\n",
         code::kFormBad, "line 3: the line is longer than 4096 characters"},
        // Cut at 4096, this line's second part would be a statement of its own.
        {head + padded("text 1 1 \"x\"", 4096) + "field a 1 1 5 char\n", code::kFormBad,
         "line 2: the line is longer"},
    };
    for (const Case& c : cases) {
        write_file("LONG.frm", c.content);
        Form f;
        std::string message;
        EXPECT_EQ(ReadCompiledForm("LONG", f, message), c.expected) << message;
        EXPECT_NE(message.find(c.in_message), std::string::npos) << message;
    }
}

// Words are split as in the machine configuration: a '#' where a word begins starts a comment,
// a quoted part may stand inside a word.
TEST_F(FormTest, StatementsSplitIntoWordsAsTheConfigurationDoes) {
    write_file("WORDS.frm",
               "form words 5 20   # the head\n"
               "text 1 1 \"a # in a text\"\n"
               "field a#b 2 1 5 char #\n");
    Form f;
    std::string message;
    ASSERT_EQ(ReadCompiledForm("WORDS", f, message), 0) << message;
    EXPECT_EQ(f.name, "words");
    EXPECT_EQ(f.texts[0].second, "a # in a text");
    EXPECT_EQ(f.fields[0].name, "a#b");
}

// What lies exactly on the form's edges is inside it: the last row and column, a whole-width
// field, an array down to the last row.
TEST_F(FormTest, EverythingUpToTheEdgesIsInside) {
    write_file("EDGE.frm",
               "form edge 25 80\n"
               "text 25 80 \"x\"\n"
               "text 1 1 \"\"\n"
               "field whole 1 1 80 char\n"
               "field last 20 75 6 smallint\n"
               "array s 6 last\n");
    Form f;
    std::string message;
    ASSERT_EQ(ReadCompiledForm("EDGE", f, message), 0) << message;
    EXPECT_EQ(f.rows, 25);
    EXPECT_EQ(f.cols, 80);
    EXPECT_EQ(f.fields[0].width, 80);
    EXPECT_EQ(f.arrays[0].rows, 6);
}

TEST_F(FormTest, AWindowTakesItsFormsSizeAndTexts) {
    Window w;
    WindowOptions o;
    o.border = true;
    o.attribute = attr::kYellow;
    OpenFormWindow(w, 2, 2, "\\QV\\FRM\\DEMO", o);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(text_at(1, 1, 33), "Enter criteria, then press <F10>.");
    EXPECT_EQ(text_at(3, 2, 7), "Number:");
    EXPECT_EQ(text_at(15, 0, 2), "\xC0\xC4");  // 14 rows: the bottom border on row 15
    EXPECT_EQ(text_at(1, 61, 1), "\xB3");      // 60 columns
    DisplayToField("number", Value(std::int16_t{12}));
    EXPECT_EQ(text_at(3, 12, 8), "      12");
    DisplayToField("name", Value("Smith"));
    EXPECT_EQ(text_at(4, 12, 8), "Smith   ");
    DisplayToField("nothing", Value("x"));
    EXPECT_EQ(status, code::kNoField);

    Window missing;
    OpenFormWindow(missing, 2, 2, "\\QV\\FRM\\NOSUCH", o);
    EXPECT_EQ(status, code::kFormOpen);
    EXPECT_FALSE(missing.is_open());
    // The fatal-error exit names the file as well as the code.
    EXPECT_EXIT(check("QVMAIN"), ::testing::ExitedWithCode(1),
                "-1110 in QVMAIN.*\\\\QV\\\\FRM\\\\NOSUCH\\.frm cannot be opened");
}

// A run reads a form file once and takes the form again while the file is unchanged: an
// installed form, modified long ago. Whatever happens to the file, a read gives what it holds.
class FormCacheTest : public FormTest {
protected:
    // An hour ago: a time that the loader trusts a file's stamp to change from.
    const std::filesystem::file_time_type long_ago =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);

    // Writes a form of one text and dates its modification long ago.
    void write_form(const std::string& relative, std::string_view text) {
        write_file(relative, "form f 2 20\ntext 1 1 \"" + std::string(text) + "\"\n");
        std::filesystem::last_write_time(dir() / relative, long_ago);
    }
    // The text of the form ReadCompiledForm gives, or its message.
    std::string read_text(std::string_view dos_path) {
        Form f;
        std::string message;
        if (ReadCompiledForm(dos_path, f, message) != 0) return message;
        return f.texts.empty() ? "" : f.texts.front().second;
    }
};

TEST_F(FormCacheTest, ASettledFormIsTakenAgainWhole) {
    copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.frm", "QV/FRM/DEMO.frm");
    std::filesystem::last_write_time(dir() / "QV/FRM/DEMO.frm", long_ago);
    Form first, again;
    std::string message;
    ASSERT_EQ(ReadCompiledForm("\\qv\\frm\\demo", first, message), 0) << message;
    ASSERT_EQ(ReadCompiledForm("\\QV\\FRM\\DEMO", again, message), 0) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(again.name, first.name);
    EXPECT_EQ(again.texts, first.texts);
    ASSERT_EQ(again.fields.size(), first.fields.size());
    for (std::size_t i = 0; i < first.fields.size(); ++i)
        EXPECT_EQ(again.fields[i].name + " " + std::to_string(again.fields[i].width),
                  first.fields[i].name + " " + std::to_string(first.fields[i].width));
    ASSERT_EQ(again.arrays.size(), 1u);
    EXPECT_EQ(again.arrays[0].fields, first.arrays[0].fields);
    // Two windows of the form show it the same.
    Window w;
    for (int i = 0; i < 2; ++i) {
        OpenFormWindow(w, 2, 2, "\\QV\\FRM\\DEMO", {});
        ASSERT_EQ(status, 0);
        EXPECT_EQ(text_at(1, 1, 33), "Enter criteria, then press <F10>.");
        CloseFormWindow(w);
    }
}

TEST_F(FormCacheTest, AChangedFileIsReadAgain) {
    namespace fs = std::filesystem;
    struct Case {
        const char* change;
        std::function<void()> apply;
        const char* expected;  // the text read afterwards, or part of the message
    };
    // clang-format off
    const Case cases[] = {
        {"rewritten in place",             [this] { write_file("X.frm", "form f 2 20\ntext 1 1 \"two\"\n"); },
                                           "two"},
        {"rewritten longer, dated back",    [this] { write_form("X.frm", "three"); },
                                           "three"},
        {"replaced by another, same size", [this] { write_form("Y.frm", "six");
                                                    fs::rename(dir() / "Y.frm", dir() / "X.frm"); },
                                           "six"},
        {"removed",                        [this] { fs::remove(dir() / "X.frm"); },
                                           "cannot be opened"},
        {"damaged",                        [this] { write_file("X.frm", "form f 2 20\nbutton\n"); },
                                           "unknown statement"},
    };
    // clang-format on
    for (const Case& c : cases) {
        write_form("X.frm", "one");
        ASSERT_EQ(read_text("X"), "one");
        ASSERT_EQ(read_text("X"), "one");  // from the cache
        c.apply();
        EXPECT_NE(read_text("X").find(c.expected), std::string::npos) << c.change;
    }
}

// A file modified just now may be modified again within its file system's clock step, with the
// same size and stamp: it is read anew every time. (A file system with fine-grained stamps tells
// these changes apart by themselves; one with a coarse clock does not.)
TEST_F(FormCacheTest, AFreshFileIsReadEveryTime) {
    for (const char* text : {"aaa", "bbb", "ccc"}) {
        write_file("F.frm", "form f 2 20\ntext 1 1 \"" + std::string(text) + "\"\n");
        EXPECT_EQ(read_text("F"), text);
    }
}

// The faults a test sets act on the opens and reads themselves, also of a form read before.
TEST_F(FormCacheTest, FaultsStillAct) {
    write_form("X.frm", "one");
    ASSERT_EQ(read_text("X"), "one");
    machine().faults().vanishes_before_open("X.frm");
    EXPECT_NE(read_text("X").find("cannot be opened (DOS error 2)"), std::string::npos);
    machine().faults().clear();
    EXPECT_EQ(read_text("X"), "one");
    // A drive that is not ready is asked, not passed by.
    machine().set_drive_ready('C', false);
    EXPECT_NE(read_text("X").find("cannot be opened (DOS error 21)"), std::string::npos);
}

}  // namespace
}  // namespace rt
