#!/usr/bin/env bash
# Screens and terminals of different sizes, as a user meets them in tmux (which does not resize
# its window when a program asks): the second display mode of 132 x 43 on a terminal of 80 x 25,
# a program started on a terminal of 70 x 20, and terminal types that cannot show the screen.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
demo=${QV_PCDEMO:?QV_PCDEMO names the pcdemo program}

# --- The 132 x 43 mode on 80 x 25: the top of the screen, its last row, and the notice.
e2e_start "$demo"
e2e_wait_for "PC terminal demonstration"
e2e_expect_row 25 "Mode 03h: 80 x 25, row 25 of 25"
e2e_keys F3
e2e_wait_for "Terminal smaller than the screen: 43 rows x 132 columns needed"
e2e_expect_row 25 "Terminal smaller than the screen: 43 rows x 132 columns needed"
e2e_expect_row 24 "Mode 54h: 132 x 43, row 43 of 43"
e2e_expect_row 4 "PC terminal demonstration"
e2e_expect_row 16 "Last key: <F3>"
# Keys go on reaching the program, and what it shows stays in sight.
e2e_keys F1
e2e_wait_for "Last key: <F1>"
# The terminal made as large as the mode shows the whole screen without the notice.
e2e_tmux resize-window -t "$E2E_SESSION" -x 132 -y 43
e2e_wait_gone "Terminal smaller"
e2e_expect_row 43 "Mode 54h: 132 x 43, row 43 of 43"
# Back on 80 x 25, the notice again; F3 returns to the start mode, which fits.
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_for "Terminal smaller than the screen: 43 rows x 132 columns needed"
e2e_keys F3
e2e_wait_for "Mode 03h: 80 x 25, row 25 of 25"
e2e_wait_gone "Terminal smaller"
e2e_expect_row 16 "Last key: <F3>"
e2e_keys M-x
e2e_expect_exit 0
echo "terminal_size: second mode: pass"

# --- qvinv started on a terminal of 70 x 20: what fits, the notice, until it is resized.
e2e_make_demo
E2E_COLS=70 E2E_ROWS=20 e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_expect_row 20 "Terminal smaller than the screen: 25 rows x 80 columns needed"
e2e_expect_row 6 "Retrieval Program:  Customer Invoices - Main Office"
# The criteria form: the cursor stands in its first field, in sight; the criterion typed shows.
e2e_type r
e2e_wait_for "Enter search criteria."
e2e_type '1000*'
e2e_wait_for "1000*"
e2e_expect_row 20 "Terminal smaller than the screen"
# Resized to the screen's size: the whole screen, the notice gone.
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_gone "Terminal smaller"
e2e_keys F10
e2e_wait_for "Total Records Found: "
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "terminal_size: small terminal: pass"

# --- Terminal types without cursor addressing, and unknown ones: a clear message, status 1.
check_refused() {  # TERM value, message
    e2e_run_in_demo "TERM=$1 qvinv INVOICES 1 DEMO USER"
    e2e_expect_exit 1
    e2e_wait_for "$2"
    if e2e_capture | grep -q "Retrieve"; then e2e_fail "TERM=$1 drew the screen"; fi
}
check_refused dumb "the terminal type 'dumb' cannot place the cursor, which the screen needs;"
check_refused vt52-nosuch "the terminal type 'vt52-nosuch' is not known;"
echo "terminal_size: refused types: pass"
