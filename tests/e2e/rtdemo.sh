#!/usr/bin/env bash
# The run-time's demo as a user meets it in a terminal of 80x25: a menu, a prompt, a criteria
# entry on a form and the array display of the rows it selects.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
demo=${QV_RTDEMO:?QV_RTDEMO names the rtdemo program}
data=${QV_SOURCE_DIR:?}/platform/runtime/testdata

work=$E2E_DIR/run
mkdir -p "$work"
cp "$data/DEMO.frm" "$data/DEMO.HLP" "$work/"
unset QV_MACHINE DBCOLOR
export DBDATE=MDY4/

e2e_start "cd '$work' && '$demo'"
e2e_wait_for "Demo Menu: Query  Prompt  Exit"
e2e_wait_for "Enter criteria and list the invoices"
e2e_expect_row 1 "┌──"

# The highlight moves with the arrows; the description follows.
e2e_keys Right
e2e_wait_for "Ask for a name"
# Help of the current item, then any key.
e2e_keys F1
e2e_wait_for "Choose an item with the arrow keys and Enter,"
e2e_keys x
e2e_wait_gone "Choose an item with the arrow keys"

# A prompt for a line on the prompt line.
e2e_keys Enter
e2e_wait_for "Your name:"
e2e_type "Ada"
e2e_keys Enter
e2e_wait_for "Hello, Ada."

# Criteria on the form: names beginning with Sm, then the list.
e2e_type "q"
e2e_wait_for "Enter criteria, then press <F10>."
e2e_keys Tab
e2e_type "Sm*"
e2e_keys F10
e2e_wait_for "Rows found: 4"
e2e_wait_for "1001 Smith"
e2e_wait_for "1008 Smalley"
e2e_keys Down Down F10
e2e_wait_for "Row 3: Smithers"
e2e_keys Escape
e2e_wait_gone "Rows found:"

# Esc leaves the menu; the program ends with 0.
e2e_keys Escape
e2e_expect_exit 0
e2e_wait_for "rtdemo: done"
echo "rtdemo: pass"
