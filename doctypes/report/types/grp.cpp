// QVGRPRPT's table: the general-report reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// The first three criteria run parallel to kParams; od_label is extra, a criterion that the select
// does not return.
constexpr std::string_view kCriteria[] = {
    "general_rpt.report_name", "general_rpt.acct_numb", "general_rpt.rpt_date",
    "general_rpt.od_label"};
// total_pages is selected after these three and has no entry here, so indexes 0 to 2 mean the same
// column in kParams and in the select list.
constexpr Param kParams[] = {
    {"report_name", Type::Char, 40}, {"acct_numb", Type::Char, 10}, {"rpt_date", Type::Date, 0}};
constexpr Caption kCaptions[] = {{1, "Report Name"}, {42, "Account Number"}, {64, "Report Date"}};
// A full report_name of 40 characters fills columns 1 to 40, which leaves column 41 blank before
// acct_numb at 42. A wider name would need the later columns moved here and in kCaptions.
constexpr ListField kListFields[] = {{1, 0, ""}, {42, 1, ""}, {64, 2, ""}};
constexpr InterfaceField kInterfaceFields[] = {{0, ""}, {1, ""}, {2, ""}};
}  // namespace

const ReportType report_grp{
    .module = "QVGRPRPT",
    .order_prompt = "Order by: Field 1, Field 2, Field 3 or Field 4:",
    .max_field = 4,
    .criteria_columns = kCriteria,
    .select_head = "select report_name, acct_numb, rpt_date, ",
    .select_tail = "total_pages from general_rpt where ",
    .seq_condition = "AND general_rpt.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total General Report Records: ",
    .listing_arg_line = 156,
    .field_names = " report_name / acct_numb / rpt_date",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 132,
};

}  // namespace report
