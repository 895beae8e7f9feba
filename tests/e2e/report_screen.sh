#!/usr/bin/env bash
# A report to the screen stands on the program's own screen: a document row whose customer name
# holds terminal control sequences (a title change, a colour) is shown as the PC shows those
# bytes, the pane's title and colours stay as they were, the pause waits there, and after the
# report and after the program's end the terminal shows nothing of it.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo
sqlite3 "$E2E_DEMO/quorvane.db" "update invoice set cust_name = char(27) || ']0;PWNED' ||
    char(7) || char(27) || '[31m' || cast(x'9b' as text) || '2J' where number = '100045' and app_seq = 1"

e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_tmux select-pane -t "$E2E_SESSION" -T KEEPTITLE
title() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}'; }
e2e_type o
e2e_wait_for "Report Menu"
e2e_type d
e2e_wait_for "Send Output to"
e2e_type S
e2e_wait_for "Output Destination............Screen"

# 30 invoices by number: the last 24 lines of the page stand on the screen at the pause, the
# row with the sequences among them.
e2e_type u
e2e_wait_for "Enter report search criteria."
e2e_type "100020:100049"
e2e_keys F10
e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
e2e_type 1
e2e_wait_for "Press <Enter> to continue..."
e2e_expect_row 25 "Press <Enter> to continue..."
e2e_expect_row 3 "100045"
e2e_expect_row 3 "←]0;PWNED←[31m¢2J"
e2e_expect_row 9 "Total Invoice Records:    30"
[ "$(title)" = KEEPTITLE ] || e2e_fail "the pane's title changed to '$(title)'"
# The row's cells keep the screen's colours: no red among the pane's own colour sequences.
e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | sed -n 3p |
    grep -qP '\x1b\[([0-9;]*;)?(31|91|38;5;(1|9))(;[0-9;]*)?m' && e2e_fail "the row turned red"

# Ctrl-C at the pause does not end the program: the line typed after it ends the pause, and the
# menu's screen comes back over the report.
e2e_keys C-c
e2e_wait_for "continue...^C"
e2e_type x
e2e_keys Enter
e2e_wait_for "Report Menu"
e2e_wait_gone "PWNED"
e2e_wait_gone "Press <Enter> to continue..."
[ "$(title)" = KEEPTITLE ] || e2e_fail "the pane's title changed to '$(title)'"

e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
after=$(e2e_capture)
for text in PWNED "Press <Enter>" "Total Invoice Records" "Query Listing"; do
    case $after in
        *"$text"*) e2e_fail "the terminal still shows '$text' after the program ended" ;;
    esac
done
echo "report_screen: pass"
