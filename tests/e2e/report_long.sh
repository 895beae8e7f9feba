#!/usr/bin/env bash
# A long report to a file, as a user makes it on an installation with many invoices: once the
# order key is given, the criteria window is gone from the screen while the report is still being
# written, instead of standing there until the report is done as if the program had hung.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=120
e2e_make_demo

# 300,000 invoices more, of sequence number 1, stored as the programs store them.
sqlite3 -batch "$E2E_DEMO/quorvane.db" <<'SQL'
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)
INSERT INTO invoice (doc_key, app_seq, number, cust_name, cust_numb, inv_date, contact,
                     od_label, od_dir, od_file, od_doc_offset, total_pages)
SELECT printf('B%011d', i), 1, printf('B%09d', i), 'BULK CUSTOMER', printf('C%07d', i % 1000),
       33000 + i % 3000, 'BULK CONTACT', 'DISK_B', 'BULK', 'F00001', 1, 1
FROM n;
SQL

e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type o
e2e_wait_for "Report Menu"
e2e_report_to_file long

# Every invoice, sorted by number.
e2e_type u
e2e_wait_for "Enter report search criteria."
e2e_keys F10
e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
e2e_type 1
e2e_wait_gone "Enter report search criteria."
listing=$(find "$E2E_DEMO/drive_c" -maxdepth 1 -iname long.prn -print -quit)
if [ -n "$listing" ] && grep -qa "^Total Invoice Records:" "$listing"; then
    e2e_fail "the criteria window stood on the screen until the report was done"
fi

# The report goes on to its end, and the menu is there again.
deadline=$((SECONDS + E2E_TIMEOUT))
until [ -n "$listing" ] && grep -qa "^Total Invoice Records:" "$listing"; do
    [ $SECONDS -le $deadline ] || e2e_fail "the report did not finish"
    sleep 0.2
    listing=$(find "$E2E_DEMO/drive_c" -maxdepth 1 -iname long.prn -print -quit)
done
bulk=$(grep -ac '^B[0-9]\{9\} ' "$listing")
[ "$bulk" -eq 300000 ] || e2e_fail "the listing holds $bulk of the 300000 invoices added"
e2e_wait_for "Report Menu"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "PASS: the criteria window is gone while a long report runs"
