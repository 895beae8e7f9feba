// Whole reports of the seven types compared with golden files (doctypes/report/testdata), and
// the report protocol's stops. The reports are driven directly with values through the calling
// protocol, into a file of a temporary drive, on a machine whose simulated clock fixes TODAY.
//
// QV_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "doctypes/types/records.h"
#include "globals/qvglobal.h"
#include "platform/sql/test_support.h"

namespace fs = std::filesystem;
using doctypes::kModeFinish;
using doctypes::kModeRow;
using doctypes::kModeStart;
using sql::Value;

namespace {

constexpr double kToday = 1773489600.0;  // 14 March 2026, noon UTC

// The two reports of each record, as its program binds them.
struct TypeCase {
    const char* name;  // the golden files' prefix
    const DocType* type;
    rt::Function listing;    // rpt_qbe
    rt::Function interface;  // rpt_qbe2
};
template <const DocType& type>
constexpr TypeCase bind(const char* name) {
    return {name, &type, doctypes::Modules<type>::rpt_qbe, doctypes::Modules<type>::rpt_qbe2};
}
const TypeCase kTypes[] = {bind<doctypes::kInv>("inv"), bind<doctypes::kChk>("chk"),
                           bind<doctypes::kGrp>("grp"), bind<doctypes::kPo>("po"),
                           bind<doctypes::kRpt>("rpt"), bind<doctypes::kStm>("stm"),
                           bind<doctypes::kUb8>("ub8")};
const TypeCase& kInvoices = kTypes[0];
const TypeCase& kChecks = kTypes[1];

// The value of parameter p in fixture row i: a few rows carry NULLs and the pictures' edges.
Value fixture_value(const DocColumn& p, int i) {
    switch (p.type) {
        case sql::Type::Char: {
            if (i == 1) return Value::null_of(sql::Type::Char, p.width);
            std::string text =
                std::string(p.name.substr(0, static_cast<std::size_t>(p.width) - 4)) + " " +
                std::to_string(i);
            if (i == 2) text = "O\"Neil, " + text;  // quotes and commas go out unchanged
            return Value::char_of(text, p.width);
        }
        case sql::Type::Date:
            if (i == 2) return Value::null_of(sql::Type::Date);
            return Value(sql::Date::from_ymd(2020 + i % 7, 1 + i % 12, 1 + i % 28));
        case sql::Type::Decimal: {
            static const char* const kAmounts[] = {"12345.67", "0.5",   "0",     "",
                                                   "99999999", "-12.5", "1.005", "1234567.891"};
            std::string a = kAmounts[i % 8];
            if (a.empty()) return Value::null_of(sql::Type::Decimal);
            return Value(*sql::Decimal::parse(a));
        }
        default: {
            static const std::int32_t kNumbers[] = {7,  0,        1234567890, sql::kNullInteger,
                                                    42, 123456789};
            return Value(kNumbers[i % 6]);
        }
    }
}

class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("qv_report_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pc::Config config;
        config.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir_});
        machine_ = std::make_unique<pc::Machine>(config, pc::make_simulated_clock(kToday));
        binding_ = std::make_unique<pc::MachineBinding>(*machine_);
        ::setenv("TZ", "UTC", 1);
        ::unsetenv("DBDATE");
        ::unsetenv("DBMONEY");
        description = "Accounts Payable Invoices";
        rpt_where = "invoice.cust_name matches \"A*\"";
    }
    void TearDown() override {
        binding_.reset();
        machine_.reset();
        fs::remove_all(dir_);
    }

    // Runs a whole report of `rows` fixture rows into the file "out.prn".
    std::string run(rt::Function report, const DocType& type, int rows, int first = 0) {
        int depth = rt::stack_depth();
        rt::push(Value(std::int16_t{0}));
        rt::push(Value("out.prn"));
        rt::push(Value(kModeStart));
        rt::CallIgnoringResults(report, 1, depth);
        for (int i = first; i < first + rows; ++i) {
            for (const DocColumn& p : type.own_columns) rt::push(fixture_value(p, i));
            rt::push(Value(kModeRow));
            rt::CallIgnoringResults(report, static_cast<int>(type.own_columns.size()), depth);
        }
        rt::push(Value(kModeFinish));
        rt::CallIgnoringResults(report, 0, depth);
        EXPECT_EQ(rt::stack_depth(), depth);
        return read_output();
    }

    std::string read_output() {
        for (const auto& e : fs::directory_iterator(dir_)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
        ADD_FAILURE() << "no output file";
        return {};
    }

    fs::path dir_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<pc::MachineBinding> binding_;
};

void compare_golden(const std::string& name, const std::string& output) {
    const fs::path file = sql::testing::source_dir() / "doctypes/report/testdata" / name;
    if (const char* up = std::getenv("QV_UPDATE_GOLDEN"); up && *up == '1') {
        std::ofstream(file, std::ios::binary) << output;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << file;
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), output) << "differs from " << file;
}

int count_lines(const std::string& s) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '\r' && s[i + 1] == '\n') ++n;
    return n;
}

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = s.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(s.substr(start, at - start));
    return lines;
}

}  // namespace

// Every type: a listing of 47 rows (page 2 holds only the total) and an interface file of 63
// rows (page 2 holds one row), with NULL names and dates and the pictures' edge values.
TEST_F(ReportFiles, EveryTypeMatchesItsGoldenFiles) {
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.name);
        std::string list = run(t.listing, *t.type, 47);
        EXPECT_EQ(count_lines(list), 132);
        compare_golden(std::string(t.name) + "_listing_47.txt", list);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string file = run(t.interface, *t.type, 63);
        EXPECT_EQ(count_lines(file), 132);
        compare_golden(std::string(t.name) + "_interface_63.txt", file);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

// The page-break cases, on the invoice reports.
TEST_F(ReportFiles, PageBreakCases) {
    struct Case {
        rt::Function report;
        int rows;
        const char* golden;  // nullptr: only the line count is checked
        int lines;
    };
    const Case cases[] = {
        {kInvoices.listing, 0, "inv_listing_0.txt", 66},
        {kInvoices.listing, 45, "inv_listing_45.txt", 132},
        {kInvoices.listing, 46, nullptr, 132},
        {kInvoices.listing, 94, nullptr, 198},
        {kInvoices.interface, 0, nullptr, 66},
        {kInvoices.interface, 62, "inv_interface_62.txt", 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        std::string out = run(c.report, doctypes::kInv, c.rows);
        EXPECT_EQ(count_lines(out), c.lines);
        if (c.golden) compare_golden(c.golden, out);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(ReportFiles, EmptyInterfaceFileIsSixtySixEmptyLines) {
    std::string expected;
    for (int i = 0; i < 66; ++i) expected += "\r\n";
    EXPECT_EQ(run(kChecks.interface, doctypes::kChk, 0), expected);
}

// The listing's lines land where the page settings put them: header lines, total line, pause.
TEST_F(ReportFiles, ListingLayout) {
    auto lines = split_lines(run(kChecks.listing, doctypes::kChk, 1));
    ASSERT_EQ(lines.size(), 66u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], "");
    EXPECT_EQ(lines[5], "Query Listing: " + std::string(description.view()));
    EXPECT_EQ(lines[6], "Date: 03/14/2026");
    EXPECT_EQ(lines[8], "Search Criterion: invoice.cust_name matches \"A*\"");
    EXPECT_EQ(lines[12], std::string(78, '='));
    EXPECT_EQ(lines[14].substr(54), "$  1,2345.67");
    EXPECT_EQ(lines[16], "Total Check Records:     1");
}

// DBDATE with a two-digit year and DBMONEY's symbols reach the printed lines.
TEST_F(ReportFiles, EnvironmentFormats) {
    ::setenv("DBDATE", "DMY2-", 1);
    ::setenv("DBMONEY", "DM,", 1);
    auto lines = split_lines(run(kChecks.interface, doctypes::kChk, 1));
    ::unsetenv("DBDATE");
    ::unsetenv("DBMONEY");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Query Listing: Accounts Payable Invoices Date: 14-03-26");
    EXPECT_EQ(lines[4], "\"chk_nu 0\",\"01-01-20\",\"pay2name 0\",  12345,67");
}

// A file destination names a file of the current directory only.
TEST_F(ReportFiles, FileOutsideCurrentDirectoryIsRefused) {
    for (const char* name : {"..\\x.prn", "d:x.prn", "sub/x.prn", "\\x.prn"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                rt::push(Value(std::int16_t{0}));
                rt::push(Value(name));
                rt::push(Value(kModeStart));
                kInvoices.listing(1);
            },
            ::testing::ExitedWithCode(1), "4505");
    }
}

// The protocol's stops: another count is -4501 with the module and the line of the type; a
// row or a finish before the start is -4519.
TEST_F(ReportFiles, ProtocolStops) {
    struct Case {
        const TypeCase& type;
        const char* module;
        int listing_line;    // rpt_qbe
        int interface_line;  // rpt_qbe2
    };
    const Case cases[] = {
        {kTypes[0], "QVINVRPT", 165, 137}, {kTypes[1], "QVCHKRPT", 160, 134},
        {kTypes[2], "QVGRPRPT", 156, 132}, {kTypes[3], "QVPORPT", 162, 136},
        {kTypes[4], "QVRPTRPT", 162, 136}, {kTypes[5], "QVSTMRPT", 159, 135},
        {kTypes[6], "QVUB8RPT", 115, 87},
    };
    for (const auto& c : cases) {
        for (bool interface_file : {false, true}) {
            const std::string pattern =
                std::string("error -4501 in ") + c.module + ", line " +
                std::to_string(interface_file ? c.interface_line : c.listing_line) + "\\.";
            SCOPED_TRACE(pattern);
            rt::Function f = interface_file ? c.type.interface : c.type.listing;
            EXPECT_EXIT(
                {
                    rt::push(Value("x"));
                    rt::push(Value(kModeRow));
                    f(1);
                },
                ::testing::ExitedWithCode(1), pattern);
        }
    }
    EXPECT_EXIT(
        {
            rt::push(Value(kModeFinish));
            kInvoices.listing(0);
        },
        ::testing::ExitedWithCode(1), "error -4519 in report rpt_qbe, line 1\\.");
    EXPECT_EXIT(
        {
            rt::push(Value(kModeFinish));
            kInvoices.interface(0);
        },
        ::testing::ExitedWithCode(1), "error -4519 in report rpt_qbe2, line 1\\.");
}
