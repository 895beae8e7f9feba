#!/usr/bin/env bash
# Each of the seven programs starts on the demo installation with its own application and
# sequence number 1, shows its heading and ends with status 0 on Esc; an application that is
# not defined is refused.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

while read -r program code title; do
    e2e_run_in_demo "$program $code 1 DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_expect_row 6 "Retrieval Program:  $title"
    e2e_keys Escape
    e2e_expect_exit 0
done <<'LIST'
qvinv INVOICES Customer Invoices - Main Office
qvchk CHECKS Accounts Payable Checks
qvgrp GENREPORTS General Ledger Reports
qvpo PURCHORDERS Purchase Orders
qvrpt RPTPAGES Month-End Report Pages
qvstm STATEMENTS Customer Statements
qvub8 UB82CLAIMS UB-82 Hospital Claims
LIST

# GUEST USER may run INVOICES only; an undefined sequence number is refused after a key.
e2e_run_in_demo "qvchk CHECKS 1 GUEST USER"
e2e_wait_for "The user name was not found."
e2e_expect_exit 0
e2e_run_in_demo "qvinv INVOICES 7 DEMO USER"
e2e_wait_for "Application has not been defined, press any key to exit program."
e2e_type q
e2e_expect_exit 0
echo "shell_programs: pass"
