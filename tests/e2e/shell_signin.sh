#!/usr/bin/env bash
# The retrieval shell as a user meets it: the refusal of an inactive user, the heading after
# signing in, each report destination set through the Output menu, and leaving with Esc.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

# An inactive user sees the refusal for four seconds; the program ends with status 0.
e2e_run_in_demo "qvinv INVOICES 1 IDLE USER"
e2e_wait_for "The user name was not found."
e2e_expect_row 13 "Or, the user is not authorized for this application."
e2e_expect_exit 0

# A user who may run the application sees the heading and the main menu.
e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_expect_row 6 "Retrieval Program:  Customer Invoices - Main Office"
e2e_expect_row 8 "Output Destination............Not Selected"

e2e_type o
e2e_wait_for "Report Menu"
destination() {  # the answer's keys, then the text the heading shows
    e2e_type d
    e2e_wait_for "Send Output to (S=Screen, P=Printer, F=File, I=Interface File):"
    e2e_expect_row 12 "Send Output to"
    e2e_type "$1"
    [ $# -gt 2 ] && { e2e_wait_for "Enter 8 character file name"; e2e_type "$2"; e2e_keys Enter; shift; }
    e2e_wait_for "Output Destination............$2"
}
destination p "Printer"
destination s "Screen"
destination i IFACE "IFACE.prn"
destination f MYLIST "MYLIST.prn"

# A name that reaches another directory is refused and asked for again.
e2e_type d
e2e_wait_for "Send Output to"
e2e_type f
e2e_wait_for "Enter 8 character file name"
e2e_type '..\UP'
e2e_keys Enter
e2e_wait_for "File name must not name a drive or directory."
e2e_wait_for "Enter 8 character file name"
e2e_type OUT
e2e_keys Enter
e2e_wait_for "Output Destination............OUT.prn"

# An answer that is no destination gets the notice and the question again.
e2e_type d
e2e_wait_for "Send Output to"
e2e_type x
e2e_wait_for "Enter S, P, or F."
e2e_wait_for "Send Output to"
e2e_type s
e2e_wait_for "Output Destination............Screen"

# Esc leaves the Report Menu, then the program.
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "shell_signin: pass"
