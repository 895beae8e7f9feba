#!/usr/bin/env bash
# Two programs view documents at once on the multi-user installation, each in its own terminal:
# every program copies the page file it shows into the cache file of QV_CACHE, which lies on the
# per-session drive L, so each has its copy to itself. A pages through the 1,750-page ledger
# while B opens an invoice; A's next pages are still the ledger's, and B sees its invoice.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=${E2E_TIMEOUT:-30}
e2e_make_demo

key_line="F1=Help F2=Switch Esc=Exit"

# Program B runs in a second session of the test's tmux server.
b_capture() { e2e_tmux capture-pane -p -t b; }
b_keys() { e2e_tmux send-keys -t b "$@"; }
b_type() { e2e_tmux send-keys -t b -l "$1"; }
b_wait_for() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ $SECONDS -le $deadline ]; do
        b_capture 2>/dev/null | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "----- pane of B -----" >&2
    b_capture >&2 || true
    e2e_fail "program B's screen did not show: $1"
}
# Checks that row N of the pane of A contains the text, waiting for it.
a_expect_row() { e2e_expect_row "$@"; }

# A: the ledger, at page 500.
e2e_start "cd '$E2E_DEMO/multiuser' && . ../env.sh && qvgrp GENREPORTS 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "to start query"
e2e_type "YEAR END*"
e2e_keys F10
e2e_wait_for "Total Records Found: 1 "
e2e_keys F10
e2e_wait_for "$key_line"
a_expect_row 25 "0001:001700"
e2e_type 499
e2e_keys PgDn
a_expect_row 25 "0500:001700"
e2e_wait_for "00500-001"

# B: an invoice, while A's view stays open.
{
    echo 'export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8'
    echo "cd '$E2E_DEMO/multiuser' && . ../env.sh && qvinv INVOICES 1 DEMO USER"
    echo "echo \$? > '$E2E_DIR/b-status'"
    echo 'exec sleep 600'
} > "$E2E_DIR/b.sh"
e2e_tmux new-session -d -s b -x 80 -y 25 "sh '$E2E_DIR/b.sh'"
b_wait_for "Retrieve Menu"
b_type r
b_wait_for "to start query"
b_type 200005
b_keys F10
b_wait_for "Total Records Found: 1 "
b_keys F10
b_wait_for "$key_line"
b_wait_for "200005"

# Each program has a cache copy of its own document.
ledger=$(find "$E2E_DEMO" -path "$E2E_DEMO/sessions" -prune -o -name '?LONG001.ODT' -print)
[ -n "$ledger" ] || e2e_fail "no ledger page file in the demo"
copies=("$E2E_DEMO"/sessions/*/QVCACHE.ODT)
[ ${#copies[@]} -eq 2 ] || e2e_fail "expected two cache copies, found: ${copies[*]}"
own=0
for c in "${copies[@]}"; do cmp -s "$c" "$ledger" && own=$((own + 1)); done
[ $own -eq 1 ] || e2e_fail "the ledger is not in exactly one cache copy"

# A goes on through the ledger: its pages, never B's invoice over them.
e2e_keys PgDn
a_expect_row 25 "0501:001700"
e2e_wait_for "00501-001"
e2e_type 9
e2e_keys PgDn
a_expect_row 25 "0510:001700"
e2e_wait_for "00510-012"
e2e_capture | grep -q "200005" && e2e_fail "program A shows program B's invoice"
e2e_keys PgUp
a_expect_row 25 "0509:001700"
e2e_wait_for "00509-001"
b_capture | grep -q "ENTRY" && e2e_fail "program B shows program A's ledger"

# Both end; their session directories go with them.
e2e_keys Escape
e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
b_keys Escape
b_wait_for "QUERY BY EXAMPLE HIT LIST"
b_keys Escape
b_wait_for "Retrieve Menu"
b_keys Escape
deadline=$((SECONDS + E2E_TIMEOUT))
until [ -s "$E2E_DIR/b-status" ]; do
    [ $SECONDS -le $deadline ] || e2e_fail "program B did not end"
    sleep 0.1
done
[ "$(cat "$E2E_DIR/b-status")" = 0 ] || e2e_fail "program B ended with $(cat "$E2E_DIR/b-status")"
[ -z "$(ls -A "$E2E_DEMO/sessions")" ] || e2e_fail "a session directory stayed: $(ls "$E2E_DEMO/sessions")"
echo "viewer_multiuser: pass"
