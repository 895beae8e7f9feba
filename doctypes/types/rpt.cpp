// The document type of qvrpt: the RPT record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kRpt;
