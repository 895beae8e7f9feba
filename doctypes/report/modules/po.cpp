// QVPORPT: the report module of this program's document type.
#include "doctypes/report/report_type.h"
#include "globals/crossings.h"

int rpt_qbe(int nargs) { return report::listing_report(report::report_po, nargs); }
int rpt_qbe2(int nargs) { return report::interface_report(report::report_po, nargs); }
int qbe_report(int /*nargs*/) { return report::report_query(report::report_po, rpt_qbe, rpt_qbe2); }
