#!/usr/bin/env bash
# The hit-list text search in each of the seven programs on the demo installation: a query of
# three documents on three disks (one found by its label, two in the jukebox), F6 and a text
# that one of them holds; the text-search list with its heading, the query list's captions and
# the document's row; F10 there shows the document in the viewer and Esc brings the list back;
# Esc then shows the query list exactly as it was. A text that no document holds gives an empty
# list. Then a query that reaches the offline disk: Esc at the insert-disk box stops the search
# with "Text Search Aborted." and the query list as it was; and the multi-user installation,
# where every document searched is copied into the cache first.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
e2e_make_demo

key_line="F1=Help F2=Switch Esc=Exit"

# Rows 5 and 6 of the pane: the captions of the list window.
captions() { e2e_capture | sed -n '5,6p'; }

# Starts a program and lists the documents of the criterion; the pane then shows the list.
query() {
    local program=$1 code=$2 skip=$3 criterion=$4 found=$5
    e2e_run_in_demo "$program $code 1 DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_type r
    e2e_wait_for "to start query."
    for ((k = 0; k < skip; k++)); do e2e_keys Tab; done
    e2e_type "$criterion"
    e2e_keys F10
    e2e_wait_for "Total Records Found: $found "
    e2e_settle >/dev/null
}

# F6 and a search text.
text_search() {
    e2e_keys F6
    e2e_wait_for "Enter Text String to search for: "
    e2e_type "$1"
    e2e_keys Enter
}

# Leaves the query list, the menu and the program.
leave() {
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
    e2e_keys Escape
    e2e_expect_exit 0
}

# program | application | fields skipped | criterion | the key of the document that holds the text
while IFS='|' read -r program code skip criterion key; do
    query "$program" "$code" "$skip" "$criterion" 3
    list=$(e2e_capture)
    list_captions=$(captions)

    text_search "$key"
    e2e_wait_for "TEXT SEARCH HIT LIST"
    e2e_wait_for "Total Records Found: 1 "
    e2e_expect_row 3 "Move cursor to desired record and press <F10> to view the data."
    e2e_expect_row 4 "<F1> for HELP"
    e2e_expect_row 8 "$key"
    [ "$(captions)" = "$list_captions" ] || e2e_fail "$program: the captions differ from the query list's"
    e2e_capture | sed -n '9p' | grep -q "[0-9A-Z]" && e2e_fail "$program: more than one row listed"

    # F10 shows the match in the viewer; Esc brings the text-search list back.
    e2e_keys F10
    e2e_wait_for "$key_line"
    e2e_wait_for "$key"
    e2e_keys Escape
    e2e_wait_for "TEXT SEARCH HIT LIST"
    e2e_keys Escape
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_expect_screen "$list" "$program: the query list is not as it was"

    # A text that no document holds: an empty list.
    text_search "no such words"
    e2e_wait_for "TEXT SEARCH HIT LIST"
    e2e_wait_for "Total Records Found: 0 "
    e2e_keys F3
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_expect_screen "$list" "$program: the query list is not as it was after an empty search"
    leave
    echo "$program: pass"
done <<'LIST'
qvinv|INVOICES|0|20000[1-3]|200002
qvchk|CHECKS|0|20000[1-3]|200002
qvgrp|GENREPORTS|1|20000[1-3]|200002
qvpo|PURCHORDERS|0|20000[1-3]|200002
qvrpt|RPTPAGES|2|20000[1-3]|200002
qvstm|STATEMENTS|1|20000[1-3]|200002
qvub8|UB82CLAIMS|0|200001:200003|200002
LIST

# The offline disk: its documents come last in disk-label order; Esc at its box stops the whole
# search, and no list is shown.
box="The optical disk [OFFLINE0001] is not in a drive."
query qvinv INVOICES 0 "2*" 13
list=$(e2e_capture)
text_search "200002"
e2e_wait_for "$box"
e2e_keys Escape
e2e_wait_for "Text Search Aborted."
e2e_wait_gone "Text Search Aborted."
e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
e2e_expect_screen "$list" "the query list is not as it was after the stop"
leave
echo "offline disk: pass"

# The multi-user installation: each document is copied into the cache before it is searched,
# so the cache holds the page file of the last one (200003, on JUKEBOX0002).
e2e_start "cd '$E2E_DEMO/multiuser' && . ../env.sh && qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "to start query."
e2e_type "20000[1-3]"
e2e_keys F10
e2e_wait_for "Total Records Found: 3 "
text_search "200001"
e2e_wait_for "TEXT SEARCH HIT LIST"
e2e_wait_for "Total Records Found: 1 "
e2e_expect_row 8 "200001"
# The cache file L:\QVCACHE.ODT lies in the program's own directory of the per-session drive.
cmp -s "$(ls "$E2E_DEMO"/sessions/*/QVCACHE.ODT | head -1)" \
    "$E2E_DEMO/drive_j/JUKEBOX0.002/INV001/I0000021.ODT" \
    || e2e_fail "the cache does not hold the page file of the last document searched"
e2e_capture | grep -q "Please wait" && e2e_fail "the mount notice stayed open"
e2e_keys Escape
e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
leave
echo "hit_search: pass"
