#!/usr/bin/env bash
# The disk taken out of its drive while one of its documents is shown (the demo's removable
# drive G holds OFFLINE0001): the next page move shows the page reader's box, naming the page
# file, instead of a blank page; a key ends the view and the hit list is back. A printout of the
# document stops the same way, and the printer gets no empty forms.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

# The invoice on OFFLINE0001 with the most pages.
read -r number pages < <(sqlite3 -batch -noheader -separator ' ' "$E2E_DEMO/quorvane.db" \
    "select number, total_pages from invoice where od_label = 'OFFLINE0001'
     order by total_pages desc limit 1")
[ "${pages:-0}" -ge 2 ] || e2e_fail "no invoice of two pages or more lies on OFFLINE0001"
counter=$(printf '0001:%06d' "$pages")

# Opens the invoice with the disk in drive G.
open_invoice() {
    mv "$E2E_DEMO/OFFLINE0001" "$E2E_DEMO/drive_g/"
    e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_type r
    e2e_wait_for "to start query"
    e2e_type "$number"
    e2e_keys F10
    e2e_wait_for "Total Records Found: 1 "
    e2e_keys F10
    e2e_wait_for "$counter"
}

# The box of the page that cannot be read and a key for it; then `after`, when given, the print
# menu's own box and a key; the view has ended and the program goes on.
expect_unreadable() {
    local after=${1:-}
    e2e_wait_for "could not be read"
    e2e_wait_for "Proc(ReadPage)"
    e2e_wait_for "Press any key to exit the program"
    e2e_keys Space
    if [ -n "$after" ]; then
        e2e_wait_for "$after"
        e2e_keys Space
    fi
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_capture | grep -q "F1=Help F2=Switch Esc=Exit" && e2e_fail "the view goes on"
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
    e2e_keys Escape
    e2e_expect_exit 0
}

echo "--- PgDn"
open_invoice
mv "$E2E_DEMO/drive_g/OFFLINE0001" "$E2E_DEMO/"
e2e_keys PgDn
expect_unreadable

echo "--- print"
: > "$E2E_DEMO/printer.out"
open_invoice
mv "$E2E_DEMO/drive_g/OFFLINE0001" "$E2E_DEMO/"
e2e_keys F4
e2e_wait_for "Enter Selection Number"
e2e_type 8
expect_unreadable "There was an error reading the file."
grep -q "|" "$E2E_DEMO/printer.out" && e2e_fail "the printer got forms"
echo "viewer_disk_out: pass"
