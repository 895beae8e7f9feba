#!/usr/bin/env bash
# Each program carries exactly one document-type record, its own: the symbols of the seven
# programs name no other type's record or modules.
#   program_type_test.sh NM BIN_DIR
set -euo pipefail
nm=$1
bin=$2
status=0
for type in Inv Chk Grp Po Rpt Stm Ub8; do
    program=$bin/qv$(echo "$type" | tr '[:upper:]' '[:lower:]')
    others=$("$nm" -C "$program" | grep -oE 'doctypes::k(Inv|Chk|Grp|Po|Rpt|Stm|Ub8)\b' |
             sort -u | grep -v "doctypes::k$type\$" || true)
    if [ -n "$others" ]; then
        echo "$program carries other records: $others"
        status=1
    fi
done
exit $status
