// qbe_report as the user meets it, on a scripted console: criteria on the invoice form, the
// order prompt, the query over a small database made from the installation's schema, and the
// report on each destination.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>
#include <unistd.h>

#include "doctypes/report/report_type.h"
#include "shell/qvglobal.h"

namespace {

namespace fs = std::filesystem;
using sql::Value;

// Hands over scripted keys; the screen is not looked at.
class ScriptConsole : public pc::Console {
public:
    std::deque<pc::Key> keys;
    void present(const pc::Machine&) override {}
    std::optional<pc::Key> read_key(int) override {
        if (keys.empty()) throw pc::KeysExhausted();
        pc::Key k = keys.front();
        keys.pop_front();
        return k;
    }
    void leave_screen() override { ++leaves; }
    void enter_screen() override {}
    bool stdin_is_console() const override { return false; }
    bool stdout_is_console() const override { return false; }
    int  leaves = 0;
};

void load_schema(const fs::path& file) {
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::string statement, line;
    while (std::getline(in, line)) {
        if (auto dash = line.find("--"); dash != std::string::npos) line.erase(dash);
        statement += line + '\n';
        if (line.find(';') != std::string::npos) {
            statement.erase(statement.find_last_of(';'));
            if (statement.find_first_not_of(" \n\t\r") != std::string::npos) {
                ASSERT_GE(sql::execute(statement), 0) << statement << sql::sqlca.engine_message;
            }
            statement.clear();
        }
    }
}

int listing(int nargs) { return report::listing_report(report::report_inv, nargs); }
int interface(int nargs) { return report::interface_report(report::report_inv, nargs); }

class ReportFlow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* src = std::getenv("QV_SOURCE_DIR");
        source_ = src ? src : fs::path(__FILE__).parent_path().parent_path().parent_path();
        dir_ = fs::temp_directory_path() /
               ("qv_rflow_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "c" / "QV" / "FRM");
        fs::copy_file(source_ / "install/frm/APINVQBE.frm", dir_ / "c/QV/FRM/APINVQBE.frm");
        ASSERT_GE(sql::create_database(dir_ / "quorvane.db"), 0);
        load_schema(source_ / "install/schema.sql");
        struct Row {
            std::int16_t seq;
            const char * number, *name;
        };
        for (const Row& r : {Row{1, "I-3", "Adams"}, Row{1, "I-1", "Baker"}, Row{1, "I-2", "Allen"},
                             Row{2, "I-9", "Abbot"}}) {
            ASSERT_GE(sql::execute("insert into invoice (app_seq, number, cust_name, inv_date, "
                                   "total_pages) values (?, ?, ?, ?, 1)",
                                   {Value(r.seq), Value(r.number), Value(r.name),
                                    Value(sql::Date::from_ymd(2024, 5, 17))}),
                      0)
                << sql::sqlca.engine_message;
        }
        pc::Config config;
        config.drives.push_back(pc::DriveConfig{.letter = 'C', .host_dir = dir_ / "c"});
        machine_ = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        machine_->attach(&console_);
        char  name[] = "qvinv";
        char* argv[] = {name, nullptr};
        rt::StartProgram(1, argv, machine_.get());
        rt::SetAcceptKey(rt::key::kF10);
        ::unsetenv("DBDATE");
        app_code = "INVOICES";
        app_seq = 1;
        description = "Customer Invoices";
    }
    void TearDown() override {
        sql::disconnect();
        fs::remove_all(dir_);
    }
    void type(std::string_view text) {
        for (char c : text) console_.keys.push_back({static_cast<pc::Byte>(c), 0});
    }
    void tab() { console_.keys.push_back({9, 0}); }
    void f10() { console_.keys.push_back({0, pc::scan::kF10}); }
    std::string output(const char* name) {
        for (const auto& e : fs::directory_iterator(dir_ / "c")) {
            std::string file = e.path().filename().string();
            if (strcasecmp(file.c_str(), name) != 0) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        }
        ADD_FAILURE() << "no file " << name;
        return {};
    }

    fs::path                     source_, dir_;
    ScriptConsole                console_;
    std::unique_ptr<pc::Machine> machine_;
};

// Customer names beginning with A, sorted by name (field 2); rows of another sequence number
// stay out; a key that is no field number asks again.
TEST_F(ReportFlow, CriteriaOrderAndDestinations) {
    struct Case {
        char        dest;
        const char* file;
        const char* rows;  // the document lines, in order
    };
    const Case cases[] = {
        // Number at column 1, name at 13, the date at 52 (the empty customer number prints nothing).
        {'F', "rflow.prn",
         "I-3         Adams                                  05/17/2024\r\n"
         "I-2         Allen                                  05/17/2024\r\n"},
        {'I', "rflow.prn",
         "\"I-3\",\"Adams\",\"\",\"05/17/2024\",\"\"\r\n"
         "\"I-2\",\"Allen\",\"\",\"05/17/2024\",\"\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        out_dest = std::string(1, c.dest);
        out_file = c.file;
        tab();
        type("A*");
        f10();
        type("9x2");
        int depth = rt::stack_depth();
        report::report_query(report::report_inv, listing, interface);
        EXPECT_EQ(rt::stack_depth(), depth);
        EXPECT_TRUE(console_.keys.empty());
        EXPECT_EQ(std::string(rpt_where.clipped()), "invoice.cust_name matches \"A*\"");
        std::string out = output(c.file);
        EXPECT_NE(out.find(c.rows), std::string::npos) << out;
        EXPECT_EQ(out.find("Abbot"), std::string::npos);
        EXPECT_EQ(out.find("Baker"), std::string::npos);
    }
}

// No destination chosen yet: the listing goes to standard output, after the screen was left.
TEST_F(ReportFlow, NoDestinationGoesToStandardOutput) {
    out_dest = "N";
    f10();
    type("1");
    ::testing::internal::CaptureStdout();
    report::report_query(report::report_inv, listing, interface);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_GE(console_.leaves, 1);
    EXPECT_LT(out.find("I-1 "), out.find("I-2 "));
    EXPECT_LT(out.find("I-2 "), out.find("I-3 "));
    EXPECT_NE(out.find("Total Invoice Records:     3"), std::string::npos);
}

}  // namespace
