// The document type of qvgrp: the GRP record.
#include "doctypes/types/records.h"

const DocType doc_type = doctypes::kGrp;
