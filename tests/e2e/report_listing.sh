#!/usr/bin/env bash
# The invoice listing as a user makes it: "Output", "Destination" F with a name (typed after two
# blanks, which neither the heading nor the file keeps), "User_Selected"
# with a criterion on the number and the customer name as sort field; the file on drive C is compared with the expected listing
# (the date line, which holds today's date, is compared apart). Then the same report to the
# screen, which stops after each page until Enter.
#   QV_UPDATE_GOLDEN=1 rewrites the expected listing from this run.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo
expected=$E2E_SOURCE_DIR/doctypes/report/testdata/e2e_inv_listing.txt
e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"

# Destination: a file.
e2e_type o
e2e_wait_for "Report Menu"
e2e_type d
e2e_wait_for "Send Output to"
e2e_type F
e2e_wait_for "Enter 8 character file name"
e2e_type "  rlist"
e2e_keys Enter
e2e_wait_for "rlist.prn"
e2e_capture | grep -qF "Output Destination............rlist.prn" ||
    e2e_fail "the heading does not show the file's name as rlist.prn"

# The report: the invoices whose number begins with 2, sorted by customer name.
run_report() {
    e2e_type u
    e2e_wait_for "Enter report search criteria."
    e2e_type '2*'
    e2e_keys F10
    e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
    e2e_type 9    # not a field: asked again
    e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
    e2e_type 2
}
run_report
e2e_wait_for "Report Menu"

# The screen is shown while the report is written: the listing is complete once its total
# stands in it and its last page is full.
listing_complete() {
    listing=$(find "$E2E_DEMO/drive_c" -maxdepth 1 -iname rlist.prn -print -quit)
    [ -n "$listing" ] && grep -q "^Total Invoice Records:" "$listing" &&
        [ $(( $(wc -l < "$listing") % 66 )) -eq 0 ]
}
deadline=$((SECONDS + E2E_TIMEOUT))
until listing_complete; do
    [ $SECONDS -le $deadline ] || e2e_fail "no complete rlist.prn on drive C"
    sleep 0.1
done
[ "$(wc -l < "$listing")" -eq 66 ] || [ "$(wc -l < "$listing")" -eq 132 ] ||
    e2e_fail "the listing is not made of 66-line pages"
grep -q $'^Date: [0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]\r$' "$listing" ||
    e2e_fail "no date line in the listing"
without_date() { sed 's|^Date: [0-9/]*\r$|Date: TODAY\r|' "$1"; }
if [ "${QV_UPDATE_GOLDEN:-0}" = 1 ]; then
    without_date "$listing" > "$expected"
fi
diff <(without_date "$listing") "$expected" >&2 || e2e_fail "the listing differs from $expected"

# The same report to the printer that DBPRINT names.
e2e_type d
e2e_wait_for "Send Output to"
e2e_type P
e2e_wait_for "Printer"
run_report
e2e_wait_for "Report Menu"
total=$(grep -a "^Total Invoice Records:" "$listing")
deadline=$((SECONDS + E2E_TIMEOUT))
until grep -qF "$total" "$E2E_DEMO/printer.out" 2>/dev/null; do
    [ $SECONDS -le $deadline ] || e2e_fail "the printer did not receive the listing"
    sleep 0.1
done

# The same report to the screen: the first page stops with the pause; Enter goes on. An
# interrupt (SIGINT, sent to the program alone) at the first pause does not end the program: the
# next character typed ends the pause, and the rest of that line does not reach the menu (an
# Enter there would start the report query again).
e2e_type d
e2e_wait_for "Send Output to"
e2e_type S
e2e_wait_for "Screen"
run_report
pages=$(( $(wc -l < "$listing") / 66 ))
for page in $(seq "$pages"); do
    e2e_wait_for "Press <Enter> to continue..."
    before=$(e2e_capture)
    if [ "$page" -eq 1 ]; then
        e2e_signal INT
        e2e_type x
    fi
    e2e_keys Enter
    deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$(e2e_capture)" = "$before" ]; do
        [ $SECONDS -le $deadline ] || e2e_fail "Enter did not end the pause"
        sleep 0.1
    done
done
e2e_wait_for "Report Menu"
e2e_type d
e2e_wait_for "Send Output to"
e2e_type S
e2e_wait_for "Screen"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "report_listing: pass"
