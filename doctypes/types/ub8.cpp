// The document type of qvub8: the UB8 record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kUb8;
