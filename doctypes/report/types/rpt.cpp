// QVRPTRPT's table: the report-page reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// The first four names follow kParams; od_label and od_date serve for selection only and have no
// place in the select list.
constexpr std::string_view kCriteria[] = {
    "reports.page_no",  "reports.report_name", "reports.acct_numb",
    "reports.rpt_date", "reports.od_label",    "reports.od_date"};
constexpr Param kParams[] = {
    {"page_no", Type::Integer, 0}, {"report_name", Type::Char, 30}, {"acct_numb", Type::Char, 10},
    {"rpt_date", Type::Date, 0}};
constexpr Caption kCaptions[] = {
    {1, "Page Number"}, {16, "Report Name"}, {51, "Account Number"}, {66, "Report Date"}};
// page_no is an Integer and the only field here with a picture. Its ten characters fill columns 1
// to 10, the same room a Char of width 10 would take.
constexpr ListField kListFields[] = {{1, 0, "##########"}, {16, 1, ""}, {51, 2, ""}, {66, 3, ""}};
// The indexes are those of kListFields, but page_no has its own nine-character picture here, so a
// change to the listing's format does not reach the interface line.
constexpr InterfaceField kInterfaceFields[] = {{0, "<<<<<<<<#"}, {1, ""}, {2, ""}, {3, ""}};
}  // namespace

const ReportType report_rpt{
    .module = "QVRPTRPT",
    .order_prompt = "Order by: Field 1, Field 2, Field 3 or Field 4:",
    .max_field = 4,
    .criteria_columns = kCriteria,
    .select_head = "select page_no, report_name, acct_numb, rpt_date, ",
    .select_tail = "total_pages from reports where ",
    .seq_condition = "AND reports.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total Reports Records: ",
    .listing_arg_line = 162,
    .field_names = " Page Number / Report Name / Account Number / Report Date ",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 136,
};

}  // namespace report
