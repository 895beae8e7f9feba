// QVUB8RPT's table: the UB-82 claim reports.
#include "doctypes/report/report_type.h"

namespace report {
namespace {
using sql::Type;
// The five listed columns come first, in the order of kParams, followed by od_label and od_date as
// criteria only.
constexpr std::string_view kCriteria[] = {"ub82.pnumber",   "ub82.pname",    "ub82.from_date",
                                          "ub82.thru_date", "ub82.apprv_date", "ub82.od_label",
                                          "ub82.od_date"};
constexpr Param kParams[] = {
    {"pnumber", Type::Integer, 0},  {"pname", Type::Char, 25},     {"from_date", Type::Date, 0},
    {"thru_date", Type::Date, 0},   {"apprv_date", Type::Date, 0}};
constexpr Caption kCaptions[] = {{1, "Patient No."}, {16, "Patient Name"}, {41, "Admit Date"},
                                 {51, "Dschg Date"}, {61, "Financial Class"}};
// A full pname of 25 characters covers 16 to 40 and so ends directly before from_date at 41.
// Widening it means moving the three date columns here and their captions in kCaptions.
constexpr ListField kListFields[] = {
    {1, 0, "##########"}, {16, 1, ""}, {41, 2, ""}, {51, 3, ""}, {61, 4, ""}};
constexpr InterfaceField kInterfaceFields[] = {
    {0, "##########"}, {1, ""}, {2, ""}, {3, ""}, {4, ""}};
}  // namespace

// Ordering is offered for pnumber, pname and from_date only, though five columns are listed. The
// initializers name their members, and C++ requires them in the order in which ReportType declares
// those members, so a new entry cannot go just anywhere.
const ReportType report_ub8{
    .module = "QVUB8RPT",
    .order_prompt = "Order by: Field 1, Field 2 or Field 3:",
    .max_field = 3,
    .criteria_columns = kCriteria,
    .select_head = "select pnumber, pname, from_date, thru_date, ",
    .select_tail = "apprv_date, total_pages from ub82 where ",
    .seq_condition = "AND ub82.app_seq = ",
    .params = kParams,
    .invoice_line = false,
    .captions = kCaptions,
    .list_fields = kListFields,
    .total_label = "Total UB82 Records: ",
    .listing_arg_line = 115,
    .field_names = " Patient No. / Patient Name / Admit Date / Dschg Date / Finc Class",
    .interface_fields = kInterfaceFields,
    .interface_arg_line = 87,
};

}  // namespace report
