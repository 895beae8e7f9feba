#!/usr/bin/env bash
# Each of the seven programs starts on the demo installation with its own application and
# sequence number 1, shows its heading and ends with status 0 on Esc; an application that is
# not defined is refused.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
: "${QV_BUILD_DIR:?QV_BUILD_DIR names the build tree}"
source_dir=${QV_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

demo=$E2E_DIR/demo
"$source_dir/scripts/make-demo" "$demo" >/dev/null
run() { e2e_start "cd '$demo' && . ./env.sh && $1"; }

while read -r program code title; do
    run "$program $code 1 DEMO USER"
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
run "qvchk CHECKS 1 GUEST USER"
e2e_wait_for "The user name was not found."
e2e_expect_exit 0
run "qvinv INVOICES 7 DEMO USER"
e2e_wait_for "Application has not been defined, press any key to exit program."
e2e_type q
e2e_expect_exit 0
echo "shell_programs: pass"
