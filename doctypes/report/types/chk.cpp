// QVCHKRPT's table: the check reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// The first four criteria stand in the order of kParams. od_label and od_date follow them and can
// only narrow the selection, as they are neither selected nor listed.
constexpr std::string_view kCriteria[] = {
    "checks.chk_number", "checks.chk_date", "checks.pay2name",
    "checks.amount",     "checks.od_label", "checks.od_date"};
// The order is that of the select list, so index 3 is amount in both. Only the Char entry gives a
// width; the other types carry 0.
constexpr Param kParams[] = {
    {"chk_number", Type::Char, 10}, {"chk_date", Type::Date, 0}, {"pay2name", Type::Char, 25},
    {"amount", Type::Decimal, 0}};
constexpr Caption kCaptions[] = {{1, "Check #"}, {12, "Check Date"}, {25, "Pay To Name"}, {55, "Amount"}};
// The second number is an index from 0 into kParams and the first repeats a column of kCaptions,
// so {55, 3} puts amount under "Amount".
constexpr ListField kListFields[] = {{1, 0, ""}, {12, 1, ""}, {25, 2, ""}, {55, 3, "$###,####.##"}};
// The amount closes the line without quotes.
constexpr InterfaceField kInterfaceFields[] = {{0, ""}, {1, ""}, {2, ""}, {3, "#######.##", false}};
}  // namespace

const ReportType report_chk{
    .module = "QVCHKRPT",
    .order_prompt = "Order by: Field 1, Field 2, Field 3 or Field 4:",
    .max_field = 4,
    .criteria_columns = kCriteria,
    .select_head = "select checks.chk_number, checks.chk_date, checks.pay2name, checks.amount, "
                   "checks.total_pages from checks where ",
    .select_tail = "",
    .seq_condition = "AND checks.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total Check Records: ",
    .listing_arg_line = 160,
    .field_names = "Check # / Check Date / Pay To Name / Amount",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 134,
};

}  // namespace report
