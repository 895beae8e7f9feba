#!/usr/bin/env bash
# The viewer in each of the seven programs on the demo installation: F10 on a hit shows the
# document's first page over its form; PgDn, a typed step and PgDn, Ctrl-PgDn, scrolling right
# and down, the ruler, the wide display and back (in a 132x43 pane), help and a key, a search
# for a text on a later page, then Esc back to the hit list exactly as it was. Then the
# compressed statements, a document whose first line holds the application code, the branch
# office's form with its offsets, and the 1,750-page general ledger with the largest page steps
# and an extended key at the last-page notice.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=${E2E_TIMEOUT:-30}
e2e_make_demo

# The pane with its escape sequences, so that reverse video shows.
capture_attrs() { e2e_tmux capture-pane -p -e -t "$E2E_SESSION"; }

# Checks that row N (from 1) is shown in reverse video.
expect_reverse_row() {
    local n=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    until capture_attrs | sed -n "${n}p" | grep -q $'\e\\[[0-9;]*7[;m]'; do
        [ $SECONDS -le $deadline ] || e2e_fail "row $n is not in reverse video"
        sleep 0.1
    done
}

# Checks that row N (from 1) begins with the text, waiting for it as e2e_expect_row does.
expect_row_start() {
    local n=$1 text=$2 line deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        line=$(e2e_capture | sed -n "${n}p")
        case $line in "$text"*) return 0 ;; esac
        [ $SECONDS -le $deadline ] || e2e_fail "row $n is '$line', expected it to begin with '$text'"
        sleep 0.1
    done
}

# Checks that row N (from 1) is the text and nothing more, waiting for it.
expect_row_exactly() {
    local n=$1 text=$2 line deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        line=$(e2e_capture | sed -n "${n}p")
        [ "${line%"${line##*[! ]}"}" = "$text" ] && return 0
        [ $SECONDS -le $deadline ] || e2e_fail "row $n is '$line', expected '$text'"
        sleep 0.1
    done
}

# The rows shown in reverse video, with their text.
highlight() {
    local n=0 line
    while IFS= read -r line; do
        n=$((n + 1))
        case $line in *$'\e['*7m*) echo "$n: $(printf '%s' "$line" | sed 's/\x1b\[[0-9;]*m//g')" ;; esac
    done < <(capture_attrs)
}

# Runs the query for one key and opens its only hit; leaves the hit list's picture in $list.
open_hit() {
    local program=$1 code=$2 skip=$3 key=$4 seq=${5:-1}
    # The last program's server must be gone before the next one starts.
    e2e_tmux kill-server >/dev/null 2>&1 || true
    while e2e_tmux has-session 2>/dev/null; do sleep 0.1; done
    sleep 0.2
    e2e_run_in_demo "$program $code $seq DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_type r
    e2e_wait_for "to start query"
    for ((k = 0; k < skip; k++)); do e2e_keys Tab; done
    e2e_type "$key"
    e2e_keys F10
    e2e_wait_for "Total Records Found: 1 "
    list=$(e2e_settle)
    list_highlight=$(highlight)
    [ -n "$list_highlight" ] || e2e_fail "no row of the hit list is highlighted"
    e2e_keys F10
    e2e_wait_for "F1=Help F2=Switch Esc=Exit F4=Print F5=Note"
}

# Leaves the viewer with Esc and checks that the hit list is back as it was; ends the program.
back_to_list() {
    e2e_keys Escape
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_expect_screen "$list" "the hit list's rows are not as they were before the view"
    [ "$(highlight)" = "$list_highlight" ] || e2e_fail "the highlight is not on the row it was on"
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
    e2e_keys Escape
    e2e_expect_exit 0
}

# program | application | fields skipped to the key | form title
while IFS='|' read -r program code skip title; do
    echo "--- $program"
    open_hit "$program" "$code" "$skip" 200005
    # The first page over its form: the letterhead and title from the overlay, the key's value
    # in its box from the page text.
    e2e_expect_row 2 "QUORVANE SUPPLY CORPORATION"
    e2e_expect_row 2 "$title"
    e2e_wait_for "200005"
    e2e_expect_row 25 "0001:000018"
    e2e_keys PgDn
    e2e_wait_for "0002:000018"
    e2e_type 5
    e2e_keys PgDn
    e2e_wait_for "0007:000018"
    e2e_keys C-PgDn
    e2e_wait_for "0018:000018"
    # Scrolling: one column right, then one row down.
    e2e_keys Right
    expect_row_start 1 "-----------"
    expect_row_start 2 " QUORVANE SUPPLY CORPORATION"
    e2e_keys Down
    expect_row_start 1 " QUORVANE SUPPLY CORPORATION"
    e2e_keys Home
    expect_row_start 1 "+-----------"
    # The ruler on row 12 and off again.
    e2e_keys F7
    expect_reverse_row 12
    e2e_keys F7
    # The wide display in a pane of its size, and back.
    e2e_tmux resize-window -t "$E2E_SESSION" -x 132 -y 43
    e2e_keys F2
    e2e_expect_row 43 "F1=Help F2=Switch"
    e2e_expect_row 43 "0018:000018"
    e2e_keys F2
    e2e_expect_row 25 "F1=Help F2=Switch"
    e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
    # Help, and any key back to the page.
    e2e_keys F1
    e2e_wait_for "HELP:  Screen  Resume"
    e2e_wait_for "Leave the document and go back to the list."
    e2e_keys Space
    e2e_wait_for "0018:000018"
    # A text on a later page: page 12's page number and count stand only on its last line.
    e2e_keys C-PgUp
    e2e_wait_for "0001:000018"
    e2e_keys F6
    e2e_wait_for "Text:"
    e2e_type "12       18"
    e2e_keys Enter
    e2e_wait_for "0012:000018"
    back_to_list
done <<'LIST'
qvinv|INVOICES|0|I N V O I C E
qvchk|CHECKS|0|C H E C K   S T U B
qvgrp|GENREPORTS|1|G E N E R A L   L E D G E R
qvpo|PURCHORDERS|0|P U R C H A S E   O R D E R
qvrpt|RPTPAGES|2|R E P O R T   P A G E
qvstm|STATEMENTS|1|S T A T E M E N T
qvub8|UB82CLAIMS|0|U B - 8 2   C L A I M
LIST

# A document whose first line holds the application code: the two header lines are not shown.
echo "--- header"
open_hit qvinv INVOICES 0 200006
e2e_expect_row 1 "+------"
e2e_expect_row 2 "QUORVANE SUPPLY CORPORATION"
capture_attrs | grep -q "INVOICES   INV DOCUMENT" && e2e_fail "the header line is shown"
# The search field ends on the screen's last cell: what is typed there shows as it is edited.
e2e_keys F6
e2e_wait_for "Text:"
e2e_type "$(printf 'a%.0s' {1..74})"
e2e_keys Left
e2e_type Z
expect_row_exactly 25 "Text: $(printf 'a%.0s' {1..73})Z"
e2e_keys End BSpace
expect_row_exactly 25 "Text: $(printf 'a%.0s' {1..73})"
e2e_keys Escape
e2e_wait_for "F1=Help F2=Switch Esc=Exit F4=Print F5=Note"
back_to_list

# The branch office's form: two rows and four columns further in, the values in their boxes.
echo "--- offsets"
open_hit qvinv INVOICES 0 300001 2
e2e_expect_row 1 "BRANCH OFFICE COPY"
e2e_expect_row 3 "    +------"
e2e_expect_row 4 "QUORVANE SUPPLY CORPORATION"
e2e_expect_row 8 "|  300001"
back_to_list

# The 1,750-page general ledger: the viewer shows its first 1,700 pages.
echo "--- long report"
open_hit qvgrp GENREPORTS 0 "YEAR END*"
e2e_expect_row 25 "0001:001700"
e2e_keys C-PgDn
e2e_wait_for "1700:001700"
e2e_wait_for "01700-001"
e2e_type 49
e2e_keys PgUp
e2e_wait_for "1651:001700"
# The largest typed steps stop at the first and the last page.
e2e_type 2147483647
e2e_keys PgUp
e2e_wait_for "0001:001700"
e2e_type 2147483647
e2e_keys PgDn
e2e_wait_for "1700:001700"
# Alt-X answers the last-page notice and does nothing more: the page stays as it was.
page=$(e2e_settle)
e2e_keys PgDn
e2e_wait_for "YOU HAVE REACHED THE LAST PAGE!"
e2e_keys M-x
e2e_wait_gone "YOU HAVE REACHED THE LAST PAGE!"
e2e_expect_screen "$page" "the key that answered the notice moved the page"
back_to_list

echo "viewer_show: pass"
