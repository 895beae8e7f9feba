// The document type of qvpo: the PO record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kPo;
