#!/usr/bin/env bash
# Each of the seven programs starts on the demo installation with its own application and
# sequence number 1, shows its heading and ends with status 0 on Esc; an application that is
# not defined is refused. F1 in the main menu shows the item's help in a box inside the main
# window, whose border stays whole.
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

# The help box: rows 2 to 21 and columns 2 to 77 of the pane, inside the main window's border
# (rows 1 and 22, columns 1 and 78).
e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_keys F1
e2e_wait_for "Press any key to continue"
export LC_ALL=C.UTF-8
mapfile -t pane < <(e2e_capture)
rule=$(printf '─%.0s' $(seq 76))
[ "${pane[1]:0:2}" = "│┌" ] && [ "${pane[1]:76:2}" = "┐│" ] || e2e_fail "the help box's top is not inside the main window"
[ "${pane[20]:0:2}" = "│└" ] && [ "${pane[20]:76:2}" = "┘│" ] || e2e_fail "the help box's bottom is not inside the main window"
[ "${pane[21]:0:78}" = "└${rule}┘" ] || e2e_fail "the main window's bottom border is covered"
for ((r = 1; r <= 20; r++)); do
    [ "${pane[r]:0:1}" = "│" ] && [ "${pane[r]:77:1}" = "│" ] || e2e_fail "row $((r + 1)): the main window's side border is covered"
done
e2e_keys Enter
e2e_wait_gone "Press any key to continue"
e2e_wait_for "Customer Invoices - Main Office"
e2e_keys Escape
e2e_expect_exit 0

# GUEST USER may run INVOICES only; an undefined sequence number is refused after a key.
e2e_run_in_demo "qvchk CHECKS 1 GUEST USER"
e2e_wait_for "The user name was not found."
e2e_expect_exit 0
e2e_run_in_demo "qvinv INVOICES 7 DEMO USER"
e2e_wait_for "Application has not been defined, press any key to exit program."
e2e_type q
e2e_expect_exit 0
echo "shell_programs: pass"
