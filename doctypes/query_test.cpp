// "Retrieve" and the captions on a headless PC with a database made from the installation's
// schema and the installation's own forms: the criteria window, the no-criteria notice, the
// query into tmptab, the 250 limit, the hit list and the ways out. Each test binds the record it
// runs, so the one implementation runs over all seven records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "doctypes/doc_type.h"
#include "doctypes/test_support.h"
#include "doctypes/types/records.h"
#include "globals/crossings.h"
#include "globals/qvglobal.h"

namespace {

namespace fs = std::filesystem;
using sql::Value;

// "Retrieve" of each record, as its program binds it.
struct Bound {
    const DocType* type;
    rt::Function qbe_query;
};
template <const DocType& type>
constexpr Bound bind() {
    return {&type, doctypes::Modules<type>::qbe_query};
}
const Bound kBound[] = {bind<doctypes::kInv>(), bind<doctypes::kChk>(), bind<doctypes::kGrp>(),
                        bind<doctypes::kPo>(),  bind<doctypes::kRpt>(), bind<doctypes::kStm>(),
                        bind<doctypes::kUb8>()};

class QueryTest : public doctypes::testing::ApplicationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ApplicationTest::SetUp());
        description = "Customer Invoices";
        use(doctypes::kInv);
    }

    void use(const DocType& type) {
        const auto b = std::find_if(std::begin(kBound), std::end(kBound),
                                    [&](const Bound& x) { return x.type == &type; });
        ASSERT_NE(b, std::end(kBound));
        type_ = b->type;
        qbe_query_ = b->qbe_query;
    }

    // Inserts `count` documents of the current type, numbered from `first`: CHAR columns hold
    // a letter of the column and the number, dates count days, numbers count up. `null_column`
    // names an own column left NULL.
    void add_documents(int first, int count, std::int16_t seq, std::string_view null_column = {}) {
        std::string text = "insert into " + std::string(type_->doc_table) + " values (";
        for (int k = 0; k < doctypes::row_column_count(*type_); ++k) text += k ? ", ?" : "?";
        text += ")";
        for (int i = first; i < first + count; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%04d", i);
            sql::Inputs in{Value('K' + std::string(number)), Value(seq)};
            for (const DocColumn& c : type_->own_columns) {
                const bool null = c.name == null_column;
                switch (c.type) {
                    case sql::Type::Char:
                        in.push_back(
                            null ? Value::null_of(c.type, c.width)
                                 : Value::char_of(
                                       std::string(1, static_cast<char>(std::toupper(c.name[0]))) +
                                           number,
                                       c.width));
                        break;
                    case sql::Type::Date:
                        in.push_back(null ? Value(sql::Date{}) : Value(sql::Date{33000 + i}));
                        break;
                    case sql::Type::Decimal:
                        in.push_back(Value(sql::Decimal::from_parts(i * 100 + 5, 2)));
                        break;
                    default:
                        in.push_back(null ? Value::null_of(c.type)
                                          : Value(static_cast<std::int32_t>(i)));
                        break;
                }
            }
            for (const Value& v : {Value("ARCHIVE0001"), Value("DOCS"),
                                   Value('F' + std::string(number)), Value(std::int16_t{1}),
                                   Value(std::int16_t{3}), Value("  "), Value(sql::Date{34000})})
                in.push_back(v);
            ASSERT_GE(sql::execute(text, in), 0) << sql::sqlca.engine_message;
        }
    }
    void add_caption(std::int16_t number, std::string_view heading) {
        ASSERT_GE(sql::execute("insert into field_def values (?, ?, ?, ?)",
                               {Value(app_code), Value(app_seq), Value(number), Value(heading)}),
                  0);
    }

    // Runs "Retrieve" with the keys given (which must leave the hit list).
    void retrieve(std::string_view script) {
        keys(script);
        const int depth = rt::stack_depth();
        rt::CallIgnoringResults(qbe_query_, 0, depth);
    }
    const DocType* type_ = nullptr;     // the record under test
    rt::Function qbe_query_ = nullptr;  // its "Retrieve"
};

const std::string kNotice = "You must enter at least one search criteria to perform a Query.";
const std::string kFull = "The first 250 records have been retrieved.";

TEST_F(QueryTest, TheListHoldsAtMost250AndTheNoticeShowsFrom250On) {
    struct Case {
        int documents;
        int listed;
        bool notice;
    };
    for (const Case c : {Case{249, 249, false}, Case{250, 250, true}, Case{251, 250, true}}) {
        SCOPED_TRACE(c.documents);
        ASSERT_GE(sql::execute("delete from invoice"), 0);
        add_documents(1, c.documents, 1);
        add_documents(5001, 3, 2);  // another sequence number: never listed
        const std::size_t before = console().snapshots().size();
        retrieve("N*<F10><Esc>");
        std::vector<std::string> shown(console().snapshots().begin() + static_cast<long>(before),
                                       console().snapshots().end());
        auto seen = [&](const std::string& t) {
            return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) {
                return s.find(t) != std::string::npos;
            });
        };
        EXPECT_EQ(seen(kFull), c.notice);
        EXPECT_TRUE(seen("Total Records Found: " + std::to_string(c.listed) + " ")) << shown.back();
        const rt::ArrayRow& last = s_tbl[static_cast<std::size_t>(c.listed - 1)];
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(s_tbl[0][0].clipped(), "N0001");
        EXPECT_EQ(last[0].clipped(), "N0" + std::to_string(c.listed));
    }
}

TEST_F(QueryTest, EmptyCriteriaShowTheNoticeAndAskAgain) {
    add_documents(1, 2, 1);
    retrieve("<F10>N0002<F10><Esc>");
    const auto notice = picture_with(kNotice);
    ASSERT_FALSE(notice.empty());
    // The notice window lies at 10,4; its text at its row 3, column 5.
    EXPECT_EQ(at(notice, 11, 7, kNotice.size()), kNotice);
    const auto list = picture_with("Total Records Found: 1");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(at(list, 1, 1, 25), "QUERY BY EXAMPLE HIT LIST");
    EXPECT_EQ(at(list, 7, 2, 5), "N0002");
    // Both windows are closed afterwards.
    EXPECT_EQ(row(1).find("QUERY BY EXAMPLE"), std::string::npos);
}

TEST_F(QueryTest, NoHitListsNothingAndEscLeaves) {
    add_documents(1, 2, 1);
    retrieve("ZZZ<F10><F3>");
    const auto list = picture_with("Total Records Found: 0");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(at(list, 7, 2, 10), std::string(10, ' '));
}

// F6 on an empty list says so on the message line for a second and the list goes on; on a list
// with rows it leaves the list as it is.
TEST_F(QueryTest, F6OnAnEmptyListHasNothingToSearch) {
    const std::string kNothing = "No records to search.";
    auto notices = [&] {
        const std::vector<std::string>& shown = console().snapshots();
        return std::count_if(shown.begin(), shown.end(), [&](const std::string& s) {
            return s.find(kNothing) != std::string::npos;
        });
    };
    add_documents(1, 2, 1);
    const double start_s = machine().now_seconds();
    retrieve("ZZZ<F10><F6><F3>");
    EXPECT_GE(machine().now_seconds() - start_s, 1.0);
    EXPECT_EQ(console().keys_left(), 0u);
    // On the hit-list window's last row, its message line: the border follows below it.
    const auto notice = picture_with(kNothing);
    ASSERT_FALSE(notice.empty());
    std::size_t r = 0;
    while (notice[r].find(kNothing) == std::string::npos) ++r;
    ASSERT_LT(r + 1, notice.size());
    EXPECT_NE(notice[r + 1].find("\u2514"), std::string::npos) << notice[r + 1];
    // Cleared again while the list still shows.
    const std::vector<std::string>& shown = console().snapshots();
    auto last_list = std::find_if(shown.rbegin(), shown.rend(), [](const std::string& s) {
        return s.find("Total Records Found: 0") != std::string::npos;
    });
    ASSERT_NE(last_list, shown.rend());
    EXPECT_EQ(last_list->find(kNothing), std::string::npos);

    // On a list with rows F6 asks for the text to search for (Esc gives it up).
    const auto before = notices();
    retrieve("N0001<F10><F6><Esc><Esc>");
    EXPECT_TRUE(console().was_shown("Total Records Found: 1 "));
    EXPECT_TRUE(console().was_shown("Enter Text String to search for: "));
    EXPECT_EQ(notices(), before) << "F6 on a list with rows showed the notice";
    EXPECT_EQ(console().keys_left(), 0u);
}

TEST_F(QueryTest, EqualsAloneFindsTheNullColumn) {
    add_documents(1, 4, 1);
    add_documents(10, 3, 1, "contact");
    add_documents(20, 5, 2, "contact");
    // Contact is the fifth field.
    retrieve("<Tab><Tab><Tab><Tab>=<F10><Esc>");
    EXPECT_TRUE(console().was_shown("Total Records Found: 3 "));
    EXPECT_EQ(s_tbl[0][0].clipped(), "N0010");
}

TEST_F(QueryTest, TmptabIsDroppedSoASecondRetrieveRuns) {
    add_documents(1, 5, 1);
    retrieve("N0001<F10><Esc>");
    retrieve("N000*<F10><F3>");
    EXPECT_TRUE(console().was_shown("Total Records Found: 1 "));
    EXPECT_TRUE(console().was_shown("Total Records Found: 5 "));
    EXPECT_EQ(sql::execute("select * from tmptab"), sql::err::kTableNotFound);
}

// Each record through the one implementation: the criterion on od_label (the field after the
// own columns), the sequence condition for all but GRP, and the list order.
TEST_F(QueryTest, EveryTypeListsItsSequenceInItsOrder) {
    struct Case {
        const DocType* type;
        int listed;
        std::string_view first;  // first column of the first row listed
    };
    const Case cases[] = {
        {&doctypes::kInv, 3, "N0001"}, {&doctypes::kChk, 3, "C0001"}, {&doctypes::kGrp, 4, "R0001"},
        {&doctypes::kPo, 3, "P0001"},  {&doctypes::kRpt, 3, "3"},     {&doctypes::kStm, 3, "C0003"},
        {&doctypes::kUb8, 3, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->type_code);
        use(*c.type);
        add_documents(1, 3, 1);
        add_documents(7, 1, 2);
        std::string script;
        for (std::size_t k = 0; k < c.type->own_columns.size(); ++k) script += "<Tab>";
        const std::size_t before = console().snapshots().size();
        retrieve(script + "ARCHIVE0001<F10><Esc>");
        bool seen = false;
        for (std::size_t i = before; i < console().snapshots().size(); ++i)
            seen = seen || console().snapshots()[i].find(
                               "Total Records Found: " + std::to_string(c.listed) + " ") !=
                               std::string::npos;
        EXPECT_TRUE(seen);
        EXPECT_EQ(rt::as_text(s_tbl[0][0]).substr(0, c.first.size()), c.first);
        EXPECT_EQ(s_tbl[0].back().number, 3);  // total_pages, the last field
    }
}

TEST_F(QueryTest, CriteriaFormShowsCaptionsDescriptionAndSequence) {
    add_documents(1, 1, 1);
    const std::string_view headings[] = {"Invoice|Number", "Customer Name", "Customer|Number",
                                         "Inv:Date",       "Contact",       "Sixth|Caption"};
    for (std::size_t k = 0; k < std::size(headings); ++k)
        add_caption(static_cast<std::int16_t>(k + 1), headings[k]);
    retrieve("N*<F10><Esc>");

    const auto form = picture_with("Enter search criteria.  Then press <F10> to start query.");
    ASSERT_FALSE(form.empty());
    struct Shown {
        int row, col;
        std::string_view text;
    };
    // Criteria form: two captions a line, lines two rows apart, bars as blanks.
    for (const Shown& s : {Shown{7, 1, "Invoice Number"}, Shown{7, 34, "Customer Name"},
                           Shown{9, 1, "Customer Number"}, Shown{9, 34, "Inv:Date"},
                           Shown{11, 1, "Contact"}, Shown{11, 34, "Sixth Caption"},
                           Shown{4, 25, "Customer Invoices"}, Shown{3, 42, "     1"}})
        EXPECT_EQ(at(form, s.row, s.col, s.text.size()), s.text) << s.text;

    // Hit list: upper and lower lines at rows 4 and 5 of the caption columns; the sixth caption
    // has no column.
    const auto list = picture_with("Total Records Found: 1");
    ASSERT_FALSE(list.empty());
    for (const Shown& s : {Shown{4, 2, "Invoice "}, Shown{5, 2, "Number "}, Shown{4, 14, "      "},
                           Shown{5, 14, "Customer Name"}, Shown{4, 36, "Customer"},
                           Shown{5, 48, "Inv Date"}, Shown{5, 58, "Contact"}})
        EXPECT_EQ(at(list, s.row, s.col, s.text.size()), s.text) << s.text;
    for (const std::string& r : list) EXPECT_EQ(r.find("Sixth"), std::string::npos);
}

TEST_F(QueryTest, WithoutCaptionRowsTheDescriptionStillShows) {
    add_documents(1, 1, 1);
    retrieve("N*<F10><Esc>");
    const auto form = picture_with("Enter search criteria.");
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(at(form, 4, 25, 17), "Customer Invoices");
    EXPECT_EQ(at(form, 7, 1, 20), std::string(20, ' '));
}

TEST_F(QueryTest, ClaimsShowNoDescriptionAndNoCaptions) {
    use(doctypes::kUb8);
    app_code = "UB82CLAIMS";
    add_caption(1, "Not|Shown");
    add_documents(1, 1, 1);
    retrieve("1<F10><Esc>");
    EXPECT_FALSE(console().was_shown("Customer Invoices"));
    EXPECT_FALSE(console().was_shown("Shown"));
    EXPECT_TRUE(console().was_shown("Total Records Found: 1 "));
}

// The installation's forms meet what the programs need of them: the criteria fields in the
// order of the criteria columns, app_seq and room for the prompt, the description and the
// captions; a hit-list array of the hit-list row's fields and types below the heading rows.
TEST_F(QueryTest, FormsCarryWhatTheProgramsNeed) {
    for (const DocType* t : doctypes::kAllTypes) {
        SCOPED_TRACE(t->type_code);
        rt::Form qbe, list;
        std::string message;
        ASSERT_EQ(rt::ReadCompiledForm(doctypes::criteria_form(*t), qbe, message), 0) << message;
        ASSERT_EQ(rt::ReadCompiledForm(doctypes::list_form(*t), list, message), 0) << message;
        for (const rt::Form* f : {&qbe, &list}) {
            EXPECT_LE(f->rows, 23);
            EXPECT_LE(f->cols, 78);
        }
        auto field = [](const rt::Form& f, std::string_view name) -> const rt::FormField* {
            for (const rt::FormField& x : f.fields)
                if (x.name == name) return &x;
            return nullptr;
        };
        // Criteria fields, in order, below the prompt and clear of the caption places.
        const std::vector<std::string> names = doctypes::criteria_fields(*t);
        int last_row = 0, last_col = 0;
        for (const std::string& n : names) {
            const rt::FormField* f = field(qbe, n);
            ASSERT_NE(f, nullptr) << n;
            EXPECT_TRUE(f->row > last_row || (f->row == last_row && f->col > last_col)) << n;
            EXPECT_GT(f->row, 1) << n;
            last_row = f->row;
            last_col = f->col;
        }
        EXPECT_EQ(field(qbe, "app_seq") != nullptr, t->has_captions);
        for (const auto& [pos, text] : qbe.texts) EXPECT_GT(pos.first, 1) << text;
        if (t->has_captions) {
            EXPECT_LE(t->descr_col + 49, qbe.cols);
            for (int k = 0; k < static_cast<int>(t->own_columns.size()); ++k) {
                const int row = t->caption_row + 2 * (k / 2),
                          col = t->caption_col + t->caption_step * (k % 2);
                for (const rt::FormField& f : qbe.fields)
                    EXPECT_FALSE(f.row == row && f.col + f.width > col && f.col < col + 20)
                        << f.name;
                for (const auto& [pos, text] : qbe.texts)
                    EXPECT_FALSE(pos.first == row && pos.second >= col && pos.second < col + 20)
                        << text;
                if (row == t->descr_row) ADD_FAILURE() << "caption on the description row";
            }
        }
        // The hit-list array.
        ASSERT_EQ(list.arrays.size(), 1u);
        const rt::ScreenArray& a = list.arrays.front();
        EXPECT_EQ(a.name, "s_tbl");
        const std::vector<DocColumn> row = doctypes::hit_list_columns(*t);
        ASSERT_EQ(a.fields.size(), row.size());
        for (std::size_t k = 0; k < row.size(); ++k) {
            const rt::FormField* f = field(list, a.fields[k]);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->name, row[k].name);
            EXPECT_EQ(f->type, row[k].type) << f->name;
            EXPECT_GE(f->row, 6);
            EXPECT_LT(f->row + a.rows - 1, list.rows) << "the last row is the message line";
        }
        for (const auto& [pos, text] : list.texts) EXPECT_GE(pos.first, 4) << text;
    }
}

// The query head and the sequence condition leave 226 characters for the criteria of an
// invoice query: three full lists give 229 and stop the program.
TEST_F(QueryTest, CriteriaTooLongForTheQueryTextStop) {
    const std::string list = "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o";
    EXPECT_EXIT(retrieve(list + "<Tab>" + list + "<Tab>" + list + "<F10>"),
                ::testing::ExitedWithCode(1), "-4401 in QVINVQBE");
}

}  // namespace
