#!/usr/bin/env bash
# The start of a view in each of the seven programs on the demo installation: F10 on a row of
# the query hit list opens the document in the viewer (the page with the key line); a document
# on the offline disk OFFLINE0001 shows the insert-disk box, and Esc there brings the hit list
# back as it was, with the same row current: F10 again asks for the same disk, which is put
# into the removable drive G while the box waits, and Enter opens the document. Then the
# multi-user copy of the installation: the page file is copied into the cache with the mount
# notice, which is gone once the page shows.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
e2e_make_demo

box="The optical disk [OFFLINE0001] is not in a drive."
key_line="F1=Help F2=Switch Esc=Exit"

# program | application | fields skipped | criterion | Downs to the offline row | its key | the
# key of the row above it
while IFS='|' read -r program code skip criterion downs offline above; do
    e2e_run_in_demo "$program $code 1 DEMO USER"
    e2e_wait_for "Retrieve Menu"
    e2e_type r
    e2e_wait_for "to start query."
    for ((k = 0; k < skip; k++)); do e2e_keys Tab; done
    e2e_type "$criterion"
    e2e_keys F10
    e2e_wait_for "Total Records Found: "
    for ((k = 0; k < downs; k++)); do e2e_keys Down; done
    list=$(e2e_settle)

    # The offline disk: the box, then Esc back to the same list.
    e2e_keys F10
    e2e_wait_for "$box"
    e2e_wait_for "Please insert the disk into a drive and press <Enter> or press <Esc> to Exit."
    e2e_keys Escape
    e2e_wait_gone "$box"
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_expect_screen "$list" "$program: the hit list is not as it was"
    # The same row is current: F10 asks for the same disk again. The disk goes into the
    # removable drive G while the box waits; Enter finds it and the document opens.
    e2e_keys F10
    e2e_wait_for "$box"
    mv "$E2E_DEMO/OFFLINE0001" "$E2E_DEMO/drive_g/"
    e2e_keys Enter
    e2e_wait_for "$key_line"
    e2e_wait_for "$offline"
    e2e_keys Escape
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    mv "$E2E_DEMO/drive_g/OFFLINE0001" "$E2E_DEMO/"

    # The row above is on a disk that is there: its page and the key line.
    e2e_keys Up F10
    e2e_wait_for "$key_line"
    e2e_wait_for "$above"
    e2e_keys Escape
    e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
    e2e_keys Escape
    e2e_wait_for "Retrieve Menu"
    e2e_keys Escape
    e2e_expect_exit 0
    echo "$program: pass"
done <<'LIST'
qvinv|INVOICES|0|2*|3|200004|200003
qvchk|CHECKS|0|2*|3|200004|200003
qvgrp|GENREPORTS|1|2*|11|200004|200002
qvpo|PURCHORDERS|0|2*|3|200004|200003
qvrpt|RPTPAGES|2|2*|3|200009|200010
qvstm|STATEMENTS|1|2*|3|200009|200010
qvub8|UB82CLAIMS|0|200001:200012|3|200004|200003
LIST

# The multi-user installation: its database lies in demo/multiuser, where the program starts.
log=$E2E_DIR/terminal.log
e2e_start "cd '$E2E_DEMO/multiuser' && . ../env.sh && qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "to start query."
e2e_type "200005"
e2e_keys F10
e2e_wait_for "Total Records Found: 1 "
e2e_tmux pipe-pane -t "$E2E_SESSION" -o "cat >> '$log'"
e2e_keys F10
e2e_wait_for "$key_line"
e2e_wait_for "200005"
e2e_tmux pipe-pane -t "$E2E_SESSION"
grep -qa "Please wait, mounting disk" "$log" || e2e_fail "the mount notice was not shown during the copy"
e2e_capture | grep -q "Please wait" && e2e_fail "the mount notice stayed open"
# The cache file L:\QVCACHE.ODT lies on the per-session drive: the program's own directory.
cache=$(ls "$E2E_DEMO"/sessions/*/QVCACHE.ODT 2>/dev/null || true)
[ -n "$cache" ] && [ -s "$cache" ] || e2e_fail "no cache copy in L:\\QVCACHE.ODT"
cmp -s "$cache" "$E2E_DEMO/drive_e/INV001/I0000021.ODT" \
    || e2e_fail "the cache copy differs from the page file"
e2e_keys Escape
e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
e2e_capture | grep -q "Please wait" && e2e_fail "a window was left behind"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
[ -z "$(ls -A "$E2E_DEMO/sessions")" ] || e2e_fail "the program's session directory stayed"
echo "viewer_start: pass"
