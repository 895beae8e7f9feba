// The document type of qvchk: the CHK record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kChk;
