// QVSTMRPT's table: the statement reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// Three criteria in the order of kParams, then od_label and od_date, which restrict the query
// without being listed.
constexpr std::string_view kCriteria[] = {"statement.cust_name", "statement.cust_numb",
                                          "statement.stmt_date", "statement.od_label",
                                          "statement.od_date"};
constexpr Param kParams[] = {
    {"cust_name", Type::Char, 25}, {"cust_numb", Type::Char, 10}, {"stmt_date", Type::Date, 0}};
constexpr Caption kCaptions[] = {{1, "Customer Name"}, {31, "Customer Number"}, {51, "Statement Date"}};
// cust_name fills columns 1 to 25 and cust_numb 31 to 40. The caption "Customer Number" is longer
// than its value and runs to 45, so the date column cannot start before 46 without touching it.
constexpr ListField kListFields[] = {{1, 0, ""}, {31, 1, ""}, {51, 2, ""}};
constexpr InterfaceField kInterfaceFields[] = {{0, ""}, {1, ""}, {2, ""}};
}  // namespace

// Here the three fields of the prompt, max_field and the listed columns agree; total_pages, the
// fourth selected column, stays outside the choice. A change to max_field needs the same change in
// the prompt's text.
const ReportType report_stm{
    .module = "QVSTMRPT",
    .order_prompt = "Order by: Field 1, Field 2 or Field 3:",
    .max_field = 3,
    .criteria_columns = kCriteria,
    .select_head = "select cust_name, cust_numb, stmt_date, ",
    .select_tail = "total_pages from statement where ",
    .seq_condition = "AND statement.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total Statement Records: ",
    .listing_arg_line = 159,
    .field_names = " Customer Name / Customer Num / Statement Date ",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 135,
};

}  // namespace report
