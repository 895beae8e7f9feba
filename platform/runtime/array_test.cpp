// Array display: the program array in the screen array, the current row, scrolling by rows and
// pages, the key list before the accept key, going on after an action, nested displays.
#include "platform/runtime/test_support.h"

namespace rt {
namespace {

class ArrayTest : public testing::RuntimeTest {
protected:
    ArrayTest() {
        copy_to_drive(std::string(QV_RUNTIME_TESTDATA) + "/DEMO.frm", "DEMO.frm");
        ::setenv("DBDATE", "MDY4/", 1);
        for (int i = 1; i <= 12; ++i)
            rows.push_back({Value(std::int32_t{i * 10}),
                            Value(Char<20>("name " + std::to_string(i))),
                            Value(Date::from_ymd(1990, 1, i))});
        WindowOptions o;
        o.border = true;
        o.attribute = attr::kYellow;
        OpenFormWindow(w, 2, 2, "DEMO", o);
    }
    // The screen line of record k (0-based) of the screen array: form row 8 is screen row 8.
    std::string record(int k) { return text_at(8 + k, 2, 40); }
    // The program row shown in the first record.
    int first_shown() { return std::stoi(record(0).substr(14, 2)); }
    bool highlighted(int k) { return attr(8 + k, 12) == 0x60; }
    std::vector<ArrayRow> rows;
    Window w;
};

TEST_F(ArrayTest, ShowsRowsInTheirFieldsWithTheCurrentRowReversed) {
    SetArrayCount(3);
    ArrayDisplay d("s_tbl", rows, {key::kF10});
    keys("<F10>");
    EXPECT_EQ(DisplayArrayStep(d), key::kF10);
    EXPECT_EQ(record(0), "      10 name 1               01/01/1990");
    EXPECT_EQ(record(2), "      30 name 3               01/03/1990");
    EXPECT_EQ(record(3), std::string(40, ' '));  // beyond the count: blank
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(1));
    EXPECT_EQ(CurrentArrayRow(), 1);
    keys("<Down><Down><Down><F10>");  // stops at the last filled row
    EXPECT_EQ(DisplayArrayStep(d), key::kF10);
    EXPECT_EQ(CurrentArrayRow(), 3);
    EXPECT_TRUE(highlighted(2));
}

TEST_F(ArrayTest, ScrollsByRowsAndByPages) {
    SetArrayCount(12);
    ArrayDisplay d("s_tbl", rows, {key::kF10});
    struct Step {
        const char* script;
        int current;
        int first;  // the row in the first record
    };
    for (Step s : {Step{"<Down><Down><Down><Down><Down>", 6, 2}, Step{"<PgDn>", 11, 7},
                   Step{"<PgDn>", 12, 8}, Step{"<PgUp>", 7, 3}, Step{"<Up><Up><Up><Up><Up>", 2, 2},
                   Step{"<PgUp>", 1, 1}, Step{"<End>", 12, 8}, Step{"<Home>", 1, 1}}) {
        keys(std::string(s.script) + "<F10>");
        EXPECT_EQ(DisplayArrayStep(d), key::kF10);
        EXPECT_EQ(CurrentArrayRow(), s.current) << s.script;
        EXPECT_EQ(first_shown(), s.first) << s.script;
        EXPECT_TRUE(highlighted(s.current - s.first)) << s.script;
    }
}

TEST_F(ArrayTest, KeyListBeforeTheAcceptKeyAndTheEnds) {
    SetArrayCount(5);
    {
        ArrayDisplay d("s_tbl", rows, {key::kF10, key::kEsc});
        keys("<F10>");
        EXPECT_EQ(DisplayArrayStep(d), key::kF10);  // F10 is the accept key, but listed
        keys("<Esc>");
        EXPECT_EQ(DisplayArrayStep(d), key::kEsc);
        EndDisplayArray(d);
    }
    for (const char* end : {"<F10>", "<C-C>"}) {
        ArrayDisplay d("s_tbl", rows, {key::kF6});
        keys(end);
        EXPECT_EQ(DisplayArrayStep(d), -1) << end;
        EndDisplayArray(d);
    }
}

TEST_F(ArrayTest, GoesOnWithTheSameCountAndRowAfterAnotherDisplay) {
    SetArrayCount(8);
    ArrayDisplay outer("s_tbl", rows, {key::kF6});
    keys("<Down><Down><Down><Down><Down><Down><F6>");
    EXPECT_EQ(DisplayArrayStep(outer), key::kF6);
    EXPECT_EQ(CurrentArrayRow(), 7);
    {
        // The action runs a display of its own over the same screen array.
        Window inner_w;
        WindowOptions o;
        o.border = true;
        OpenFormWindow(inner_w, 2, 2, "DEMO", o);
        std::vector<ArrayRow> other{{Value(std::int32_t{99}), Value("other"), Value(Date{})}};
        SetArrayCount(1);
        ArrayDisplay inner("s_tbl", other, {key::kF3});
        keys("<Down><F3>");
        EXPECT_EQ(DisplayArrayStep(inner), key::kF3);
        EXPECT_EQ(CurrentArrayRow(), 1);
        EndDisplayArray(inner);
        CloseFormWindow(inner_w);
    }
    EXPECT_EQ(CurrentArrayRow(), 7);
    keys("<Down><Down><Down><F6>");
    EXPECT_EQ(DisplayArrayStep(outer), key::kF6);
    EXPECT_EQ(CurrentArrayRow(), 8);  // the count is still 8
    EXPECT_EQ(record(4).substr(9, 6), "name 8");
}

TEST_F(ArrayTest, AnEmptyListHasRowOne) {
    SetArrayCount(0);
    ArrayDisplay d("s_tbl", rows, {key::kF10});
    keys("<Down><PgDn><F10>");
    EXPECT_EQ(DisplayArrayStep(d), key::kF10);
    EXPECT_EQ(CurrentArrayRow(), 1);
    EXPECT_EQ(record(0), std::string(40, ' '));
    EXPECT_FALSE(highlighted(0));
}

TEST_F(ArrayTest, AScreenArrayTheFormDoesNotHave) {
    SetArrayCount(1);
    ArrayDisplay d("no_such", rows, {});
    EXPECT_EQ(status, code::kNoField);
    EXPECT_EQ(DisplayArrayStep(d), -1);
    EXPECT_EQ(status, code::kNoField);
}

}  // namespace
}  // namespace rt
