// qbe_report as the user meets it, on a scripted console: criteria on the invoice form, the
// order prompt, the query over a small database made from the installation's schema, and the
// report on each destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <strings.h>

#include "doctypes/doc_type.h"
#include "doctypes/types/records.h"
#include "globals/qvglobal.h"
#include "platform/runtime/test_support.h"
#include "platform/sql/test_support.h"

namespace {

namespace fs = std::filesystem;
using sql::Value;

using Invoices = doctypes::Modules<doctypes::kInv>;

// The run-time on a scripted console that is not the terminal, drive C with the invoice's
// criteria form, and a database made from the installation's schema with four invoices.
class ReportFlow : public rt::testing::RuntimeTest {
protected:
    void SetUp() override {
        console().set_console_streams(false, false);
        fs::create_directories(dir() / "QV" / "FRM");
        fs::copy_file(sql::testing::source_dir() / "install/frm/APINVQBE.frm",
                      dir() / "QV/FRM/APINVQBE.frm");
        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir() / "quorvane.db"));
        struct Row {
            std::int16_t seq;
            const char *number, *name;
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
        rt::SetAcceptKey(rt::key::kF10);
        ::unsetenv("DBDATE");
        app_code = "INVOICES";
        app_seq = 1;
        description = "Customer Invoices";
    }
    void TearDown() override { sql::disconnect(); }
    void type(std::string_view text) {
        for (char c : text) console().push(pc::Key{static_cast<pc::Byte>(c), 0});
    }
    void tab() { console().push(pc::Key{9, 0}); }
    void f10() { console().push(pc::Key{0, pc::scan::kF10}); }
    std::string output(const char* name) {
        for (const auto& e : fs::directory_iterator(dir())) {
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
};

// Customer names beginning with A, sorted by name (field 2); rows of another sequence number
// stay out; a key that is no field number asks again.
TEST_F(ReportFlow, CriteriaOrderAndDestinations) {
    struct Case {
        char dest;
        const char* file;
        const char* rows;  // the document lines, in order
    };
    const Case cases[] = {
        // Number at column 1, name at 13, the date at 52 (the empty customer number prints
        // nothing).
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
        Invoices::qbe_report(0);
        EXPECT_EQ(rt::stack_depth(), depth);
        EXPECT_EQ(console().keys_left(), 0u);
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
    Invoices::qbe_report(0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_GE(console().leaves(), 1);
    EXPECT_LT(out.find("I-1 "), out.find("I-2 "));
    EXPECT_LT(out.find("I-2 "), out.find("I-3 "));
    EXPECT_NE(out.find("Total Invoice Records:     3"), std::string::npos);
}

}  // namespace
