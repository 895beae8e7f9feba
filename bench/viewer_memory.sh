#!/usr/bin/env bash
# Peak resident memory of qvgrp in a real terminal (tmux, 80x25) on the demo installation: once
# showing its main menu, once showing page 1,700 of the 1,750-page general ledger, side by side
# in one run. The viewer holds file positions, never page text, so the two should be close.
#   QV_BUILD_DIR=build/release bench/viewer_memory.sh
set -euo pipefail
export QV_BUILD_DIR=${QV_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/release}
export E2E_TIMEOUT=${E2E_TIMEOUT:-60}
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_make_demo

# The peak resident set (VmHWM, kB) of the program the session runs.
peak_kb() {
    local shell pid
    shell=$(cat "$E2E_DIR/pid")
    pid=$(pgrep -P "$shell" | head -1)
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}

e2e_run_in_demo "qvgrp GENREPORTS 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
menu=$(peak_kb)
e2e_keys Escape
e2e_expect_exit 0

e2e_run_in_demo "qvgrp GENREPORTS 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "Enter search criteria"
e2e_type "YEAR END*"
e2e_keys F10
e2e_wait_for "Total Records Found: 1 "
e2e_keys F10
e2e_wait_for "F1=Help F2=Switch"
e2e_type 1699
e2e_keys PgDn
e2e_wait_for "1700:001700"
e2e_wait_for "01700-001"
page=$(peak_kb)
e2e_keys Escape
e2e_wait_for "Total Records Found: 1 "
e2e_keys Escape Escape
e2e_expect_exit 0

awk -v m="$menu" -v p="$page" 'BEGIN {
    printf "peak resident memory: main menu %d kB, page 1,700 of the 1,750-page ledger %d kB, ratio %.2f\n", m, p, p / m }'
