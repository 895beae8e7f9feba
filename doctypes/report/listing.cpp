// The two reports of every report module: the listing (rpt_qbe) and the interface file
// (rpt_qbe2), written once over the document-type record: its own columns are the report's
// parameters, printed in row order.
//
// Both follow the report calling protocol: the caller pushes the values, then the mode, and
// passes the number of values. Mode 0 starts the report (a count of 1 means a destination kind
// and name lie below the mode; 0 means standard output), mode 1 takes one row, mode 2 finishes.
// Each report keeps its own run state, apart from the other's.
//
// Divisions of this file:
//   1. Run state and the values of a row
//   2. The listing
//   3. The interface file
#include <optional>
#include <string>
#include <vector>

#include "doctypes/doc_type.h"
#include "globals/qvglobal.h"

namespace doctypes {

// ---------------------------------------------------------------------------------------------
// 1. Run state and the values of a row
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::string_view kPausePrompt = "Press <Enter> to continue...";

struct RunState {
    rt::ReportWriter writer;         // destination, line count, page breaks
    bool first_row = true;           // the first row prints the first page's header
    sql::Decimal count;              // the COUNT(*) aggregate of the listing
    std::vector<sql::Value> params;  // the values of the current row
};

RunState& listing_state() {
    static RunState state;
    return state;
}
RunState& interface_state() {
    static RunState state;
    return state;
}

// The destination that mode 0 finds below the mode: nothing for a count of 0, else the kind
// and the name (pushed in that order).
std::optional<rt::Destination> pop_destination(int nargs) {
    if (nargs == 0) return std::nullopt;
    sql::Value name = rt::pop();
    sql::Value kind = rt::pop();
    for (int i = 2; i < nargs; ++i) rt::pop();
    return rt::Destination{static_cast<int>(kind.number), name.clipped()};
}

// A row or a finish before the start (or after a finish) stops the program.
void check_started(const RunState& s, std::string_view report_name) {
    if (!s.writer.started()) rt::StopOnError(report_name, 1, rt::code::kReportNotStarted);
}

// The start of one row of either report: the count of values must be the type's parameter
// count (tested before anything else), the report must be started; the values are taken
// (pushed in parameter order, so popped last first), and the first row prints the first page's
// top margin and header.
void begin_row(RunState& s, const DocType& type, int nargs, int arg_line,
               std::string_view report_name) {
    const std::size_t n = type.own_columns.size();
    if (nargs != static_cast<int>(n))
        rt::StopOnError(report_module(type), arg_line, rt::code::kArgCount);
    check_started(s, report_name);
    s.params.assign(n, sql::Value());
    for (std::size_t i = n; i-- > 0;) s.params[i] = rt::pop();
    if (s.first_row) {
        s.first_row = false;
        s.writer.print_top_margin_and_header();
    }
}

// A parameter printed as a PRINT item: CHAR clipped, DATE in DBDATE, a number under a picture.
void print_param(rt::ReportWriter& w, const sql::Value& v, std::string_view picture) {
    if (!picture.empty()) {
        w.using_picture(v, picture);
    } else if (v.type == sql::Type::Char) {
        w.value(v, true);
    } else {
        w.value(v, false);
    }
}

sql::Value today() { return sql::Value(rt::CurrentDate()); }

// ---------------------------------------------------------------------------------------------
// 2. The listing
// ---------------------------------------------------------------------------------------------

constexpr rt::PageSettings kListingPage{.page_length = 66,
                                        .top_margin = 5,
                                        .bottom_margin = 5,
                                        .left_margin = 0,
                                        .right_margin = 80,
                                        .trailer_lines = 0};

// The listing's page header: 9 lines on every page.
void listing_header(rt::ReportWriter& w, const DocType& t) {
    w.text("Query Listing: ");
    w.value(sql::Value(description));
    w.line_end();
    w.text("Date: ");
    w.value(today());
    w.line_end();
    w.line_end();
    w.text("Search Criterion: ");
    w.value(sql::Value(rpt_where), true);
    w.line_end();
    w.line_end();
    if (!t.report.kind_line.empty()) {
        w.column(1);
        w.text(t.report.kind_line);
    }
    w.line_end();
    for (const DocColumn& c : t.own_columns) {
        w.column(c.listing_column);
        w.text(c.caption);
    }
    w.line_end();
    w.column(1);
    w.text(std::string(78, '='));
    w.line_end();
    w.line_end();
}

}  // namespace

int listing_report(const DocType& type, int nargs) {
    RunState& s = listing_state();
    auto mode = static_cast<int>(rt::pop().number);
    switch (mode) {
        case kModeStart: {
            auto destination = pop_destination(nargs);
            s.first_row = true;
            s.count = sql::Decimal::from_int(0);
            s.writer.page_header = [&type](rt::ReportWriter& w) { listing_header(w, type); };
            s.writer.page_trailer = [](rt::ReportWriter& w) { w.pause(kPausePrompt); };
            s.writer.start(kListingPage, destination);
            break;
        }
        case kModeRow: {
            begin_row(s, type, nargs, type.report.listing_line, "report rpt_qbe");
            s.count = s.count + sql::Decimal::from_int(1);
            for (std::size_t i = 0; i < type.own_columns.size(); ++i) {
                const DocColumn& c = type.own_columns[i];
                s.writer.column(c.listing_column);
                print_param(s.writer, s.params[i], c.listing_picture);
            }
            s.writer.line_end();
            break;
        }
        case kModeFinish: {
            for (int i = 0; i < nargs; ++i) rt::pop();
            check_started(s, "report rpt_qbe");
            s.writer.line_end();
            s.writer.text(type.report.total_label);
            s.writer.using_picture(sql::Value(s.count), "#####");
            s.writer.line_end();
            s.writer.empty_lines_until(kListingPage.page_length - kListingPage.bottom_margin -
                                       kListingPage.trailer_lines);
            s.writer.finish();
            break;
        }
        default:
            for (int i = 0; i < nargs; ++i) rt::pop();
            break;
    }
    rt::status = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// 3. The interface file
// ---------------------------------------------------------------------------------------------

namespace {

constexpr rt::PageSettings kInterfacePage{.page_length = 66,
                                          .top_margin = 0,
                                          .bottom_margin = 0,
                                          .left_margin = 0,
                                          .right_margin = 80,
                                          .trailer_lines = 0};

// The interface file's page header: 4 lines on every page.
void interface_header(rt::ReportWriter& w, const DocType& t) {
    w.text("Query Listing: ");
    w.value(sql::Value(description), true);
    w.text(" Date: ");
    w.value(today());
    w.line_end();
    w.text("Search Criterion: ");
    w.value(sql::Value(rpt_where), true);
    w.line_end();
    w.text(t.report.field_names);
    w.line_end();
    w.line_end();
}

}  // namespace

int interface_report(const DocType& type, int nargs) {
    RunState& s = interface_state();
    auto mode = static_cast<int>(rt::pop().number);
    switch (mode) {
        case kModeStart: {
            auto destination = pop_destination(nargs);
            s.first_row = true;
            s.writer.page_header = [&type](rt::ReportWriter& w) { interface_header(w, type); };
            s.writer.page_trailer = nullptr;
            s.writer.start(kInterfacePage, destination);
            break;
        }
        case kModeRow: {
            begin_row(s, type, nargs, type.report.interface_line, "report rpt_qbe2");
            // Quoted fields, separated by commas; the values go out unchanged (nothing escaped).
            bool previous_quoted = false;
            for (std::size_t i = 0; i < type.own_columns.size(); ++i) {
                const DocColumn& c = type.own_columns[i];
                if (i > 0) s.writer.text(previous_quoted ? "\"," : ",");
                if (c.file_quoted) s.writer.text("\"");
                print_param(s.writer, s.params[i], c.file_picture);
                previous_quoted = c.file_quoted;
            }
            if (previous_quoted) s.writer.text("\"");
            s.writer.line_end();
            break;
        }
        case kModeFinish: {
            for (int i = 0; i < nargs; ++i) rt::pop();
            check_started(s, "report rpt_qbe2");
            s.writer.empty_lines_until(kInterfacePage.page_length);
            s.writer.finish();
            break;
        }
        default:
            for (int i = 0; i < nargs; ++i) rt::pop();
            break;
    }
    rt::status = 0;
    return 0;
}

}  // namespace doctypes
