// Query by example: the condition each typed value gives, the criteria entry on a form, and the
// criteria text run through the SQL layer against a small database.
#include "platform/runtime/internal.h"
#include "platform/runtime/test_support.h"

#include <cstdlib>

namespace rt {
namespace {

// The conditions are compared as exact text, straight from criteria_condition with neither a form
// nor a database, so even a changed space in the generated SQL shows up here.
TEST(Criteria, ConditionsOfTypedValues) {
    struct Case {
        const char* typed;
        const char* condition;
    };
    // In "a\\|b" the typed text is a\|b: the escaped bar splits nothing, so one plain value a|b
    // comes out. In "a | b|" the parts are trimmed and the empty last one is dropped. One part
    // that is no plain value, as Sm* in "Sm*|=|1:5", turns the whole list from an IN test into
    // conditions joined by or.
    const Case cases[] = {
        {"Smith", "c = \"Smith\""},
        {"  Smith  ", "c = \"Smith\""},
        {"", ""},
        {"   ", ""},
        {"=", "c is null"},
        {"a|b|c", "c in (\"a\",\"b\",\"c\")"},
        {"a | b|", "c in (\"a\",\"b\")"},
        {"Sm*|=|1:5", "(c matches \"Sm*\" or c is null or c between \"1\" and \"5\")"},
        {"a\\|b", "c = \"a|b\""},
        {"1:5", "c between \"1\" and \"5\""},
        {"Sm*", "c matches \"Sm*\""},
        {"S?ith", "c matches \"S?ith\""},
        {"[ST]*", "c matches \"[ST]*\""},
        {">5", "c > \"5\""},
        {">=5", "c >= \"5\""},
        {"<5", "c < \"5\""},
        {"<=5", "c <= \"5\""},
        {"<>5", "c <> \"5\""},
        {"!=5", "c != \"5\""},
        {"<>", "c is not null"},
        {"ab\"c", "c = \"ab\"\"c\""},
        {"a\\*b", "c = \"a*b\""},
        {"x\" or \"1\"=\"1", "c = \"x\"\" or \"\"1\"\"=\"\"1\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::criteria_condition("c", c.typed), c.condition) << c.typed;
    // With no condition at all the text must still be valid after "where", hence a test that is
    // true for every row.
    EXPECT_EQ(detail::criteria_text({"a", "t.b", "c"}, {"", "", ""}), " 1=1");
    // The empty middle value adds neither a condition nor a stray " and "; the = that leads "=x"
    // is taken as the operator, not as part of the value.
    EXPECT_EQ(detail::criteria_text({"a", "t.b", "c"}, {"1", "", "=x"}), "a = \"1\" and c = \"x\"");
}

// The example form in a window, and a database with a few invoices.
class QueryTest : public testing::RuntimeTest {
protected:
    // The test framework builds a new fixture for each test, so rows that one test inserts are not
    // there for the next. The form file must be on the drive before OpenFormWindow asks for it by
    // name.
    QueryTest() {
        copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.frm", "DEMO.frm");
        ::setenv("DBDATE", "MDY4/", 1);
        // EXPECT rather than ASSERT, because a failing ASSERT executes a return, which a
        // constructor does not allow.
        EXPECT_EQ(sql::create_database(dir() / "test.db"), 0) << sql::sqlca.engine_message;
        run("create table invoice ( number integer , name char ( 20 ) , inv_date date )");
        struct Row {
            std::int32_t number;
            const char* name;
            Date date;
        };
        // The expected lists below depend on these rows. Number 12 tells a number comparison from
        // a text one (as text, "12" sorts before "2"), O"Brien needs its quote doubled, and row 4,
        // with an empty name and an empty date, is the one "is null" finds.
        for (Row r : {Row{1, "Smith", Date::from_ymd(1990, 1, 15)},
                      Row{2, "Smythe", Date::from_ymd(1990, 2, 1)},
                      Row{3, "O\"Brien", Date::from_ymd(1991, 3, 1)}, Row{4, "", Date{}},
                      Row{12, "Jones", Date::from_ymd(1992, 12, 24)}})
            run("insert into invoice values ( ? , ? , ? )",
                {Value(r.number), Value(Char<20>(r.name)), Value(r.date)});
        WindowOptions o;
        o.border = true;
        OpenFormWindow(w, 2, 2, "DEMO", o);
        EXPECT_EQ(status, 0);
    }
    ~QueryTest() override { sql::disconnect(); }
    // Returns void because ASSERT_EQ leaves the function without a value. A failure ends this
    // helper only; the calling test goes on.
    static void run(std::string_view text, const sql::Inputs& inputs = {}) {
        ASSERT_EQ(sql::execute(text, inputs), 0) << text << ": " << sql::sqlca.engine_message;
    }
    // The numbers of the invoices the criteria select, in order; "error" when the SQL fails.
    static std::string numbers(std::string_view criteria) {
        sql::Cursor c("qcurs");
        // The criteria go in unchanged, so they must form a complete condition. The fixed order
        // makes the joined numbers comparable as one string.
        const std::string text =
            "select number from invoice where " + std::string(criteria) + " order by number";
        if (c.declare(text) != 0 || c.open() != 0)
            return "error " + std::to_string(sql::sqlca.sqlcode);
        std::string out;
        std::int32_t n = 0;
        while (c.fetch_next({n}) == 0) {
            if (!out.empty()) out += ',';
            out += std::to_string(n);
        }
        // Any nonzero result ends the loop above, so the end of the rows has to be told from a
        // failed fetch here; otherwise an error would pass as a short list.
        if (sql::sqlca.sqlcode != sql::kNotFound)
            return "error " + std::to_string(sql::sqlca.sqlcode);
        c.close();
        return out;
    }
    // Columns and fields pair up by index: what is typed into fields[i] becomes the condition on
    // columns[i]. Lists of different lengths give kNoField.
    const std::vector<std::string> columns{"invoice.number", "invoice.name", "invoice.inv_date"};
    const std::vector<std::string> fields{"number", "name", "inv_date"};
    Window w;
};

TEST_F(QueryTest, EntryMovesBetweenFieldsAndEndsWithTheAcceptKey) {
    Char<300> where;
    // The number gets 12; after Sm* in the name, Up returns to the end of 12, two backspaces clear
    // it and 3 replaces it. Down and Enter both step forward to the date, which gets =. Shift-Tab
    // goes back to the end of the name, where J makes Sm*J.
    keys("12<Tab>Sm*<Up><BS><BS>3<Down><Enter>=<S-Tab>J<F10>");
    ASSERT_EQ(ConstructQuery(where, columns, fields), 0);
    EXPECT_EQ(
        where.clipped(),
        "invoice.number = \"3\" and invoice.name matches \"Sm*J\" and invoice.inv_date is null");
    // The target is filled with blanks to its full width, not cut at the end of the text.
    EXPECT_EQ(where.view().size(), 300u);

    // Each call starts with empty fields, so nothing of the entry before carries over.
    keys("<F10>");
    ConstructQuery(where, columns, fields);
    EXPECT_EQ(where.clipped(), " 1=1");
    // The interrupt key ends the entry as the accept key does: the typed value is kept, not
    // discarded.
    keys("5<C-C>");
    ConstructQuery(where, columns, fields);
    EXPECT_EQ(where.clipped(), "invoice.number = \"5\"");
}

TEST(Criteria, ValuesANumberOrDateFieldCannotHold) {
    ::setenv("DBDATE", "MDY4/", 1);
    struct Case {
        sql::Type type;
        const char* typed;
        const char* notice;  // empty: the value can stand
    };
    // Each part of a list is checked by itself: ">=-3|1:2.5|=" yields the operands -3, 1 and 2.5,
    // while = alone yields none. ":5" is a range whose lower end is empty, and empty text is no
    // number. A pattern is refused before any value is parsed, and a Char field accepts
    // everything.
    const Case cases[] = {
        {sql::Type::Integer, "12", ""},
        {sql::Type::Integer, ">=-3|1:2.5|=", ""},
        {sql::Type::Integer, "1x", "\"1x\" is not a number."},
        {sql::Type::Integer, ":5", "\"\" is not a number."},
        {sql::Type::SmallInt, "1*", "Patterns are for character fields only."},
        {sql::Type::Date, "01/15/1990:12/31/1990", ""},
        {sql::Type::Date, "<>", ""},
        {sql::Type::Date, "01/15/1990|02/30/1990", "\"02/30/1990\" is not a date."},
        {sql::Type::Date, "01/?5/1990", "Patterns are for character fields only."},
        {sql::Type::Char, "1*|x:y|>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::criteria_field_error(c.type, c.typed), c.notice) << c.typed;
}

TEST_F(QueryTest, AValueItsFieldCannotHoldKeepsTheEntryInThatField) {
    Char<300> where;
    // The number is refused first, then the date; each time the entry goes back to the field.
    keys("1x<Tab><Tab>13/45/1990<F10>");
    // The first accept key stops at the number, the first bad field in order, with the cursor at
    // the end of 1x. One backspace and 2 make it 12, and the next accept key then finds the date.
    keys("<BS>2<F10>");
    // Ten backspaces clear the ten characters of 13/45/1990, as the cursor again stands at the end
    // of the value.
    keys("<BS><BS><BS><BS><BS><BS><BS><BS><BS><BS>01/15/1990<F10>");
    ASSERT_EQ(ConstructQuery(where, columns, fields), 0);
    EXPECT_EQ(where.clipped(), "invoice.number = \"12\" and invoice.inv_date = \"01/15/1990\"");
    EXPECT_EQ(row(14).substr(1, 20), std::string(20, ' '));  // the notice is gone
}

TEST_F(QueryTest, CriteriaThatDoNotFitTheTarget) {
    Char<21> small;
    keys("1<F10>");  // invoice.number = "1": 20 characters
    EXPECT_EQ(ConstructQuery(small, columns, fields), 0);
    // The column and " = " take 17 characters and the quoted 12 takes 4, which fills the 21
    // exactly. With 123 the text has 22 and is refused before the target is touched.
    keys("12<F10>");
    EXPECT_EQ(ConstructQuery(small, columns, fields), 0);
    EXPECT_EQ(small.view(), "invoice.number = \"12\"");
    keys("123<F10>");
    EXPECT_EQ(ConstructQuery(small, columns, fields), code::kCriteriaTooLong);
    EXPECT_EQ(status, code::kCriteriaTooLong);
    EXPECT_EQ(small.view(), "invoice.number = \"12\"");  // unchanged
}

TEST_F(QueryTest, FieldsTheFormDoesNotHave) {
    Char<300> where;
    // No keys are queued: the field names are looked up before the entry reads its first key.
    EXPECT_EQ(ConstructQuery(where, {"x"}, {"no_such_field"}), code::kNoField);
}

TEST_F(QueryTest, CriteriaSelectTheRightRowsThroughTheSqlLayer) {
    struct Case {
        const char* script;  // typed into number, name and date
        const char* numbers;
    };
    // <Lt> types a less-than sign, since a plain one opens a key name in the script; "<Lt>>3" is
    // therefore <>3. Both ends of a range count, so 2:4 includes 2 and 4. Conditions of two fields
    // must both hold: numbers below 2 and names like Sm* leave row 1. The quotes in the x" case
    // are doubled, so the whole entry is compared as one name, which no row has.
    const Case cases[] = {
        {"<F10>", "1,2,3,4,12"},
        {"12<F10>", "12"},
        {">2<F10>", "3,4,12"},
        {"2:4<F10>", "2,3,4"},
        {"1|12|7<F10>", "1,12"},
        {"<Lt>>3<F10>", "1,2,4,12"},
        {"<Tab>Smith<F10>", "1"},
        {"<Tab>Sm*<F10>", "1,2"},
        {"<Tab>Sm?th<F10>", "1"},
        {"<Tab>[JO]*<F10>", "3,12"},
        {"<Tab>O\"Brien<F10>", "3"},
        {"<Tab>=<F10>", "4"},
        {"<Tab><Tab>01/15/1990<F10>", "1"},
        {"<Tab><Tab>>=01/01/1991<F10>", "3,12"},
        {"<Tab><Tab>01/01/1990:12/31/1990<F10>", "1,2"},
        {"<Lt>2<Tab>Sm*<F10>", "1"},
        // Nothing typed can leave its literal.
        {"<Tab>x\" or \"1\"=\"1<F10>", ""},
        {"<Tab>x'; drop table invoice<F10>", ""},
    };
    for (const Case& c : cases) {
        Char<300> where;
        keys(c.script);
        ASSERT_EQ(ConstructQuery(where, columns, fields), 0) << c.script;
        EXPECT_EQ(numbers(where.clipped()), c.numbers) << c.script << " -> " << where.clipped();
    }
    EXPECT_EQ(numbers(" 1=1"), "1,2,3,4,12");  // the table is still there
}

TEST_F(QueryTest, OperatorsPatternsAndEscapesThroughTheSqlLayer) {
    // The first element spells out std::pair because the bare braces after it give the compiler no
    // type to deduce. The names hold the pattern characters and a backslash themselves, so an
    // escape that is lost selects other rows.
    for (auto [n, name] : {std::pair{5, "A*B"}, {6, "A?B"}, {7, "A[1]"}, {8, "back\\slash"}})
        run("insert into invoice values ( ? , ? , ? )",
            {Value(std::int32_t{n}), Value(Char<20>(name)), Value(Date{})});
    struct Case {
        const char* script;  // typed into number, name and date
        const char* numbers;
    };
    // A plain value loses its backslashes before it becomes a literal, but a pattern keeps them
    // for the SQL layer to read. Typed A\*B is thus an equality with A*B, while A\** matches names
    // that begin with A*. Row 4 is missing from [^S]* because a null name matches no pattern.
    const Case cases[] = {
        {"!=12<F10>", "1,2,3,4,5,6,7,8"},
        {"<Lt>=2<F10>", "1,2"},
        {"<Lt>4<Tab>Sm*<F10>", "1,2"},
        {"<Tab>Smith|Jones<F10>", "1,12"},
        {"<Tab>Sm*|J*<F10>", "1,2,12"},
        {"<Tab>=|A*<F10>", "4,5,6,7"},
        {"1:2|>=8<F10>", "1,2,8,12"},
        {"<Tab>A:B<F10>", "5,6,7"},
        {"<Tab>[^S]*<F10>", "3,5,6,7,8,12"},
        {"<Tab>?[a-m]*<F10>", "1,2,8"},
        {"<Tab>[^a-z]*<F10>", "1,2,3,5,6,7,12"},
        // A backslash takes the next character as it stands.
        {"<Tab>A\\*B<F10>", "5"},
        {"<Tab>A\\**<F10>", "5"},
        {"<Tab>A\\?*<F10>", "6"},
        {"<Tab>A\\[*<F10>", "7"},
        {"<Tab>*\\\\*<F10>", "8"},
        {"<Tab>back\\\\slash<F10>", "8"},
        {"<Tab><Tab>=<F10>", "4,5,6,7,8"},
        {"=<F10>", ""},
    };
    for (const Case& c : cases) {
        Char<300> where;
        keys(c.script);
        ASSERT_EQ(ConstructQuery(where, columns, fields), 0) << c.script;
        EXPECT_EQ(numbers(where.clipped()), c.numbers) << c.script << " -> " << where.clipped();
    }
}

TEST_F(QueryTest, EightBitCharactersAreTypedAndCompared) {
    // Names in code page 437 as the installation stores them: é 82h, ü 81h, α E0h.
    for (auto [n, name] :
         {std::pair{20, "Caf\x82"}, {21, "\xE0lpha"}, {22, "M\x81ller"}, {23, "Muller"}})
        run("insert into invoice values ( ? , ? , ? )",
            {Value(std::int32_t{n}), Value(Char<20>(name)), Value(Date{})});
    struct Case {
        const char* script;  // typed into number, name and date, as the terminal gives it
        const char* where;
        const char* numbers;
    };
    // The script's accented letters reach the criteria as single code page 437 bytes: é becomes
    // 82h. That is why ? in M?ller stands for ü as well as u, and why one backspace removes one
    // letter.
    const Case cases[] = {
        {"<Tab>Café<F10>", "invoice.name = \"Caf\x82\"", "20"},
        {"<Tab>αlpha<F10>", "invoice.name = \"\xE0lpha\"", "21"},
        {"<Tab>Müller<F10>", "invoice.name = \"M\x81ller\"", "22"},
        {"<Tab>M?ller<F10>", "invoice.name matches \"M?ller\"", "22,23"},
        {"<Tab>*é|α*<F10>", "(invoice.name matches \"*\x82\" or invoice.name matches \"\xE0*\")",
         "20,21"},
        {"<Tab>Cafe<BS>é<F10>", "invoice.name = \"Caf\x82\"", "20"},
    };
    for (const Case& c : cases) {
        Char<300> where;
        keys(c.script);
        ASSERT_EQ(ConstructQuery(where, columns, fields), 0) << c.script;
        EXPECT_EQ(where.clipped(), c.where) << c.script;
        EXPECT_EQ(numbers(where.clipped()), c.numbers) << c.script << " -> " << where.clipped();
    }
    // The field shows what was typed, in code page 437, while the entry runs.
    keys("<Tab>Café");
    Char<300> where;
    // Without an accept key the entry runs out of keys and throws while its fields are still on
    // show, which lets the next check look at the display during the entry.
    EXPECT_THROW(ConstructQuery(where, columns, fields), pc::KeysExhausted);
    EXPECT_TRUE(console().was_shown("Café"));
}

TEST_F(QueryTest, DatesAreTypedInTheDbdateForm) {
    struct Case {
        const char* dbdate;
        const char* script;  // typed into the date field
        const char* numbers;
    };
    // The same digits mean different days under different settings: with Y2DM0, 900102 is year 90,
    // day 01, month 02, so it finds the row of February 1, 1990, not one of January 2.
    const Case cases[] = {
        {"DMY4-", "15-01-1990", "1"},           {"DMY4-", ">=01-03-1991", "3,12"},
        {"DMY2/", "15/01/90|24/12/92", "1,12"}, {"Y4MD.", "1990.01.01:1990.12.31", "1,2"},
        {"MDY40", "<Lt>02011990", "1"},         {"Y2DM0", "900102|922412", "2,12"},
    };
    for (const Case& c : cases) {
        ::setenv("DBDATE", c.dbdate, 1);
        Char<300> where;
        // Two tabs pass the number and the name, which stay empty and add no condition.
        keys(std::string("<Tab><Tab>") + c.script + "<F10>");
        ASSERT_EQ(ConstructQuery(where, columns, fields), 0) << c.script;
        EXPECT_EQ(numbers(where.clipped()), c.numbers) << c.dbdate << " " << c.script;
    }
    ::setenv("DBDATE", "MDY4/", 1);
}

}  // namespace
}  // namespace rt
