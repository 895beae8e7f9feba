// QVINVRPT's table: the invoice reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// Five criteria match kParams one for one, then come od_label and od_date, which the listing does
// not show.
constexpr std::string_view kCriteria[] = {
    "invoice.number",   "invoice.cust_name", "invoice.cust_numb", "invoice.inv_date",
    "invoice.contact",  "invoice.od_label",  "invoice.od_date"};
// A new column belongs at the same place here and in the select list, ahead of total_pages;
// otherwise the indexes in kListFields and kInterfaceFields point at the wrong value.
constexpr Param kParams[] = {
    {"number", Type::Char, 10},   {"cust_name", Type::Char, 25}, {"cust_numb", Type::Char, 10},
    {"inv_date", Type::Date, 0},  {"contact", Type::Char, 20}};
constexpr Caption kCaptions[] = {
    {1, "Number"}, {13, "Customer Name"}, {40, "Cust Number"}, {52, "Inv date"}, {62, "Contact"}};
// Each start column equals its caption's. cust_name, 25 wide, covers 13 to 37, so two blanks
// remain before cust_numb at 40.
constexpr ListField kListFields[] = {{1, 0, ""}, {13, 1, ""}, {40, 2, ""}, {52, 3, ""}, {62, 4, ""}};
constexpr InterfaceField kInterfaceFields[] = {{0, ""}, {1, ""}, {2, ""}, {3, ""}, {4, ""}};
}  // namespace

// The only one of the seven tables that sets invoice_line. The prompt stops at Field 4, in step
// with max_field, so contact, the fifth column, is not offered for ordering.
const ReportType report_inv{
    .module = "QVINVRPT",
    .order_prompt = "Order by: Field 1, Field 2, Field 3 or Field 4:",
    .max_field = 4,
    .criteria_columns = kCriteria,
    .select_head = "select number, cust_name, cust_numb, inv_date, ",
    .select_tail = "contact, total_pages from invoice where ",
    .seq_condition = "AND invoice.app_seq = ",
    .params = kParams,
    .invoice_line = true,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total Invoice Records: ",
    .listing_arg_line = 165,
    .field_names = " number / cust_name / cust_numb / inv_date / contact",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 137,
};

}  // namespace report
