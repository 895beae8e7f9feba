#!/usr/bin/env bash
# "Retrieve" in each of the seven programs on the demo installation: a criterion typed into the
# criteria form, F10 runs the query, the hit list shows its heading, its captions and its first
# row; Esc returns to the menu. Then F10 on empty criteria shows the notice, after which the
# criteria are asked for again. Last, F6 on an empty hit list says that there is nothing to
# search, and on a list with rows asks for the text to search for.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

prompt="Enter search criteria.  Then press <F10> to start query."
chk_prompt="Enter search criteria, press <F10> to start query."
notice="You must enter at least one search criteria to perform a Query."

# program | application | sequence | fields skipped | criterion | count | caption on row 5 | on
# row 6 | first row
while IFS='|' read -r program code seq skip criterion count upper lower first; do
    e2e_run_in_demo "$program $code $seq DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_type r
    if [ "$program" = qvchk ]; then e2e_wait_for "$chk_prompt"; else e2e_wait_for "$prompt"; fi
    # The criteria form covers the main window: nothing of the menu's panel shows below it.
    e2e_settle | grep -qF "F1 explains the highlighted item." &&
        e2e_fail "$program: the main window shows under the criteria form"
    for ((k = 0; k < skip; k++)); do e2e_keys Tab; done
    e2e_type "$criterion"
    e2e_keys F10
    e2e_wait_for "Total Records Found: $count "
    e2e_expect_row 2 "QUERY BY EXAMPLE HIT LIST"
    e2e_expect_row 3 "Move cursor to desired record and press <F10> to view data or"
    e2e_expect_row 5 "$upper"
    e2e_expect_row 6 "$lower"
    e2e_expect_row 8 "$first"
    if [ "$count" = 250 ]; then
        e2e_wait_gone "The first 250 records have been retrieved."
    fi
    e2e_keys Escape
    e2e_wait_gone "QUERY BY EXAMPLE HIT LIST"
    e2e_wait_for "Retrieve Menu"

    # Empty criteria: the notice, then the same form again; a second query after the first
    # (the temporary table was dropped).
    e2e_type r
    e2e_wait_for "Enter search criteria"
    e2e_keys F10
    e2e_wait_for "$notice"
    e2e_wait_gone "$notice"
    for ((k = 0; k < skip; k++)); do e2e_keys Tab; done
    e2e_type "$criterion"
    e2e_keys F10
    e2e_wait_for "Total Records Found: $count "
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
    e2e_keys Escape
    e2e_expect_exit 0
done <<'LIST'
qvinv|INVOICES|1|0|1*|250|Invoice|Number      Customer Name|100001      CENTRAL OFFICE MART
qvinv|INVOICES|2|0|3000*|15|Invoice|Number      Customer Name|300001      KESTREL PRINTING
qvchk|CHECKS|1|0|200007|2|Check|Number        Check Date|200007        
qvgrp|GENREPORTS|1|1|3*|30|Account|Report Name|ACCOUNTS RECEIVABLE AGING
qvpo|PURCHORDERS|1|0|2*|13|P.O.|Number|200001
qvrpt|RPTPAGES|1|1|MONTH*|250|Page|Number|300      MONTH END SUMMARY
qvstm|STATEMENTS|1|1|2*|13|Customer|Customer Name|BAYSIDE LUMBER
qvub8|UB82CLAIMS|1|0|100001:100010|10|Patient|Number|100001  SUSAN THOMAS
LIST
# F6: an empty list has no records to search; the notice stands on the message line (the row
# above the hit-list window's bottom border) for a second and the list goes on.
nothing="No records to search."
e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "$prompt"
e2e_type "NOSUCH*"
e2e_keys F10
e2e_wait_for "Total Records Found: 0 "
e2e_keys F6
e2e_wait_for "$nothing"
row=$(e2e_capture | grep -nF "$nothing" | cut -d: -f1)
e2e_capture | sed -n "$((row + 1))p" | grep -q "└" || e2e_fail "the notice is not on the window's last row"
e2e_wait_gone "$nothing"
e2e_expect_row 2 "QUERY BY EXAMPLE HIT LIST"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
# A list with rows: F6 asks for the text to search for, and Esc there gives the search up.
e2e_type r
e2e_wait_for "$prompt"
e2e_type "100001"
e2e_keys F10
e2e_wait_for "Total Records Found: 1 "
e2e_keys F6
e2e_wait_for "Enter Text String to search for: "
e2e_capture | grep -qF "$nothing" && e2e_fail "F6 on a list with rows showed: $nothing"
e2e_keys Escape
e2e_wait_for "Text search aborted."
e2e_wait_gone "Text search aborted."
e2e_expect_row 2 "QUERY BY EXAMPLE HIT LIST"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "query_programs: pass"
