// The document type of qvstm: the STM record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kStm;
