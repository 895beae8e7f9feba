// Query by example: the condition each typed value gives, the criteria entry on a form, and the
// criteria text run through the SQL layer against a small database.
#include "platform/runtime/internal.h"
#include "platform/runtime/test_support.h"

#include <cstdlib>

namespace rt {
namespace {

TEST(Criteria, ConditionsOfTypedValues) {
    struct Case {
        const char* typed;
        const char* condition;
    };
    const Case cases[] = {
        {"Smith", "c = \"Smith\""},
        {"  Smith  ", "c = \"Smith\""},
        {"", ""},
        {"   ", ""},
        {"=", "c is null"},
        {"a|b|c", "c in (\"a\",\"b\",\"c\")"},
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
    EXPECT_EQ(detail::criteria_text({"a", "t.b", "c"}, {"", "", ""}), " 1=1");
    EXPECT_EQ(detail::criteria_text({"a", "t.b", "c"}, {"1", "", "=x"}), "a = \"1\" and c = \"x\"");
}

// The example form in a window, and a database with a few invoices.
class QueryTest : public testing::RuntimeTest {
protected:
    QueryTest() {
        copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.frm", "DEMO.frm");
        ::setenv("DBDATE", "MDY4/", 1);
        EXPECT_EQ(sql::create_database(dir() / "test.db"), 0) << sql::sqlca.engine_message;
        run("create table invoice ( number integer , name char ( 20 ) , inv_date date )");
        struct Row {
            std::int32_t number;
            const char*  name;
            Date         date;
        };
        for (Row r : {Row{1, "Smith", Date::from_ymd(1990, 1, 15)},
                      Row{2, "Smythe", Date::from_ymd(1990, 2, 1)},
                      Row{3, "O\"Brien", Date::from_ymd(1991, 3, 1)},
                      Row{4, "", Date{}},
                      Row{12, "Jones", Date::from_ymd(1992, 12, 24)}})
            run("insert into invoice values ( ? , ? , ? )",
                {Value(r.number), Value(Char<20>(r.name)), Value(r.date)});
        WindowOptions o;
        o.border = true;
        OpenFormWindow(w, 2, 2, "DEMO", o);
        EXPECT_EQ(status, 0);
    }
    ~QueryTest() override { sql::disconnect(); }
    static void run(std::string_view text, const sql::Inputs& inputs = {}) {
        ASSERT_EQ(sql::execute(text, inputs), 0) << text << ": " << sql::sqlca.engine_message;
    }
    // The numbers of the invoices the criteria select, in order; "error" when the SQL fails.
    static std::string numbers(std::string_view criteria) {
        sql::Cursor c("qcurs");
        const std::string text = "select number from invoice where " + std::string(criteria) +
                                 " order by number";
        if (c.declare(text) != 0 || c.open() != 0) return "error " + std::to_string(sql::sqlca.sqlcode);
        std::string out;
        std::int32_t n = 0;
        while (c.fetch_next({n}) == 0) out += (out.empty() ? "" : ",") + std::to_string(n);
        if (sql::sqlca.sqlcode != sql::kNotFound) return "error " + std::to_string(sql::sqlca.sqlcode);
        c.close();
        return out;
    }
    const std::vector<std::string> columns{"invoice.number", "invoice.name", "invoice.inv_date"};
    const std::vector<std::string> fields{"number", "name", "inv_date"};
    Window w;
};

TEST_F(QueryTest, EntryMovesBetweenFieldsAndEndsWithTheAcceptKey) {
    Char<300> where;
    keys("12<Tab>Sm*<Up><BS><BS>3<Down><Enter>=<S-Tab>J<F10>");
    ASSERT_EQ(ConstructQuery(where, columns, fields), 0);
    EXPECT_EQ(where.clipped(),
              "invoice.number = \"3\" and invoice.name matches \"Sm*J\" and invoice.inv_date is null");
    EXPECT_EQ(where.view().size(), 300u);

    keys("<F10>");
    ConstructQuery(where, columns, fields);
    EXPECT_EQ(where.clipped(), " 1=1");
    keys("5<C-C>");
    ConstructQuery(where, columns, fields);
    EXPECT_EQ(where.clipped(), "invoice.number = \"5\"");
}

TEST_F(QueryTest, CriteriaThatDoNotFitTheTarget) {
    Char<21> small;
    keys("1<F10>");  // invoice.number = "1": 20 characters
    EXPECT_EQ(ConstructQuery(small, columns, fields), 0);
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
    EXPECT_EQ(ConstructQuery(where, {"x"}, {"no_such_field"}), code::kNoField);
}

TEST_F(QueryTest, CriteriaSelectTheRightRowsThroughTheSqlLayer) {
    struct Case {
        const char* script;  // typed into number, name and date
        const char* numbers;
    };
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

}  // namespace
}  // namespace rt
