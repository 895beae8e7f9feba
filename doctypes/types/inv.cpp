// The document type of qvinv: the INV record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kInv;
