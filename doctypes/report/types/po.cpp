// QVPORPT's table: the purchase-order reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// These names carry no table prefix; they resolve because the select reads from po alone. A second
// table with a column of the same name would make them ambiguous.
constexpr std::string_view kCriteria[] = {"po_number", "vend_name", "vend_numb",
                                          "po_date",   "od_label",  "od_date"};
constexpr Param kParams[] = {
    {"po_number", Type::Char, 10}, {"vend_name", Type::Char, 25}, {"vend_numb", Type::Char, 10},
    {"po_date", Type::Date, 0}};
constexpr Caption kCaptions[] = {
    {1, "Po Number"}, {16, "Vender Name"}, {46, "Vender Number"}, {61, "Po Date"}};
// Index 1 is vend_name: 25 characters from column 16 end at 40, five blanks before vend_numb at
// 46.
constexpr ListField kListFields[] = {{1, 0, ""}, {16, 1, ""}, {46, 2, ""}, {61, 3, ""}};
constexpr InterfaceField kInterfaceFields[] = {{0, ""}, {1, ""}, {2, ""}, {3, ""}};
}  // namespace

// Head and tail read as one statement, so the blank after "po_date, " and the one after "where "
// keep the words apart. seq_condition starts with AND and therefore has to follow another
// condition.
const ReportType report_po{
    .module = "QVPORPT",
    .order_prompt = "Order by: Field 1, Field 2, Field 3, or Field 4:",
    .max_field = 4,
    .criteria_columns = kCriteria,
    .select_head = "select po_number, vend_name, vend_numb, po_date, ",
    .select_tail = "total_pages from po where ",
    .seq_condition = "AND po.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total Po Records: ",
    .listing_arg_line = 162,
    .field_names = " Po Number / Vender name / Vender Number / Po Date ",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 136,
};

}  // namespace report
