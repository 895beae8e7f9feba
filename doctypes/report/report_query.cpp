// qbe_report: the report query of a document type. It takes report criteria on the type's
// criteria form, asks for the field to sort by, prepares the report query over the document
// table (limited to the application's sequence number), starts the listing or the interface
// file on the destination that out_dest and out_file name, hands it every matching row and
// finishes it.
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "globals/qvglobal.h"

namespace doctypes {

namespace {

constexpr std::string_view kCriteriaPrompt =
    "Enter report search criteria.  Then press <F10> to start query.";

// Calls a report through the calling protocol: the values, then the mode, and their count.
void call_report(rt::Function report, std::int16_t mode, int count,
                 std::initializer_list<sql::Value> values) {
    int depth = rt::stack_depth();
    for (const auto& v : values) rt::push(v);
    rt::push(sql::Value(mode));
    rt::CallIgnoringResults(report, count, depth);
}

}  // namespace

void report_query(const DocType& type, rt::Function listing, rt::Function interface) {
    const std::string module = report_module(type);

    // Prompts of this window and of the later ones stand on their second line.
    rt::SetPromptLine(1);
    sql::Char<1> order_by("0");

    rt::Window w_rqbe;
    open_criteria_window(type, w_rqbe, module);
    rt::DisplayAt(1, 1, {sql::Value(kCriteriaPrompt)});
    rt::check(module);

    rt::ConstructQuery(rpt_where, report_criteria_columns(type), report_criteria_fields(type));
    rt::check(module);

    while (!order_answer_ok(type, order_by)) {
        rt::PromptStep(type.report.order_prompt, sql::Out(order_by), rt::PromptKind::OneKey);
        rt::check(module);
    }

    sql::Char<300> query_text;
    rt::status = build_report_query(type, rpt_where, app_seq, order_by[0], query_text);
    rt::check(module);

    sql::Prepared statement;
    statement.prepare(query_text.view());
    rt::sql_check(module);
    sql::Cursor qbe_curs("qbe_curs");
    qbe_curs.declare(statement);
    rt::sql_check(module);

    rt::CloseFormWindow(w_rqbe);
    rt::check(module);

    // The report and its destination, tested in the order P, I, F; anything else is the screen.
    rt::Window w_rscr;
    rt::Function report = listing;
    switch (out_dest[0]) {
        case 'P':
            call_report(listing, kModeStart, 1, {sql::Value(std::int16_t{1}), sql::Value("lpr")});
            break;
        case 'I':
            report = interface;
            call_report(interface, kModeStart, 1,
                        {sql::Value(std::int16_t{0}), sql::Value(out_file)});
            break;
        case 'F':
            call_report(listing, kModeStart, 1,
                        {sql::Value(std::int16_t{0}), sql::Value(out_file)});
            break;
        default:
            rt::OpenFormWindow(w_rscr, 1, 1, 24, 79, rt::WindowOptions{});
            rt::check(module);
            call_report(listing, kModeStart, 0, {});
            break;
    }

    // Rows: the own columns are fetched; total_pages is selected but not fetched.
    std::vector<sql::Value> values;
    for (const DocColumn& c : type.own_columns)
        values.push_back(sql::Value::null_of(c.type, c.width));
    sql::Outputs outputs;
    for (auto& v : values) outputs.emplace_back(v);

    qbe_curs.open();
    rt::sql_check(module);
    for (;;) {
        std::int32_t rc = qbe_curs.fetch_next(outputs);
        rt::sql_status();
        if (rc == sql::kNotFound) break;
        rt::check(module);
        int depth = rt::stack_depth();
        for (const auto& v : values) rt::push(v);
        rt::push(sql::Value(kModeRow));
        rt::CallIgnoringResults(report, static_cast<int>(values.size()), depth);
    }
    qbe_curs.close();
    rt::sql_check(module);

    call_report(report, kModeFinish, 0, {});

    if (w_rscr.is_open()) {
        rt::CloseFormWindow(w_rscr);
        rt::check(module);
    }
    rt::status = 0;
}

}  // namespace doctypes
