#!/usr/bin/env bash
# Characters beyond ASCII typed into the criteria, as a user with accented names meets them: the
# terminal sends UTF-8, the screen holds code page 437 and shows it as UTF-8 again, and the
# criteria text compares the database's code page 437 bytes. α (E0h in code page 437) is a
# character like any other, not the start of an extended key.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

# An invoice whose customer is "CAFÉ αLPHA", stored as the installation stores its names: in
# code page 437 (É 90h, α E0h).
sqlite3 "$E2E_DEMO/quorvane.db" "
    insert into invoice select 'INV90000001', 1, '700001', cast(x'4341469020E04C504841' as text),
        'C70000', 33300, 'DEMO', 'ARCHIVE0001', 'INV001', 'I0000001', 1, 1, null, 33300;"

e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"

# Retrieve by the whole name, then by a pattern: each finds the one invoice.
for criterion in 'CAFÉ αLPHA' '*É α*'; do
    e2e_type r
    e2e_wait_for "Enter search criteria."
    e2e_keys Tab
    e2e_type "$criterion"
    e2e_wait_for "$criterion"
    e2e_keys F10
    e2e_wait_for "Total Records Found: 1 "
    e2e_expect_row 8 "700001      CAFÉ αLPHA            C70000"
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
done

# A letter the name does not have finds nothing (é is not É): the notice, then Esc back.
e2e_type r
e2e_wait_for "Enter search criteria."
e2e_keys Tab
e2e_type 'CAFé*'
e2e_keys F10
e2e_wait_for "Total Records Found: 0 "
e2e_keys Escape
e2e_wait_for "Retrieve Menu"

# The listing to a file: its criterion line holds what was typed, in code page 437.
e2e_type o
e2e_wait_for "Report Menu"
e2e_report_to_file accent
e2e_type u
e2e_wait_for "Enter report search criteria."
e2e_keys Tab
e2e_type 'CAFÉ α*'
e2e_keys F10
e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
e2e_type 1
e2e_wait_for "Report Menu"
# The menu stays on the screen while the report runs: the file appears, whole, at its finish.
deadline=$((SECONDS + E2E_TIMEOUT))
until listing=$(find "$E2E_DEMO/drive_c" -maxdepth 1 -iname accent.prn -print -quit) &&
    [ -n "$listing" ]; do
    [ $SECONDS -le $deadline ] || e2e_fail "no accent.prn on drive C"
    sleep 0.1
done
grep -qa $'invoice.cust_name matches "CAF\x90 \xE0\\*"' "$listing" ||
    e2e_fail "the listing's criterion is not the code page 437 text typed"
grep -qa $'^ *700001 .*CAF\x90 \xE0LPHA' "$listing" || e2e_fail "the listing lacks the invoice"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "eight_bit_input: pass"
