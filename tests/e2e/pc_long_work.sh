#!/usr/bin/env bash
# What a user sees while a program works between two keys: a notice before a busy wait shows
# during the wait and the wait leaves the CPU to others; Esc stops a long scan at once.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
work=${QV_PCWORK:?QV_PCWORK names the pcwork program}

# The notice is on the terminal while the two seconds last, not only once they are over.
e2e_start "$work wait"
e2e_wait_for "Search string not found!"
e2e_capture | grep -qF "Wait over" && e2e_fail "the notice came only after the wait"
e2e_wait_for "Wait over after"
cpu=$(e2e_capture | sed -n 's/.*CPU \([0-9.]*\) s.*/\1/p')
awk -v c="$cpu" 'BEGIN { exit !(c < 1.0) }' || e2e_fail "the busy wait took $cpu s of CPU"
e2e_keys Enter
e2e_expect_exit 0
echo "pcwork wait: pass"

# A scan that tests for a key after every line shows its progress and stops at Esc well within
# a second (the machine asks the terminal every 10 ms).
e2e_start "$work scan"
e2e_wait_for "Lines scanned: "
first=$(e2e_capture | grep -F "Lines scanned: ")
deadline=$((SECONDS + E2E_TIMEOUT))
until [ "$(e2e_capture | grep -F "Lines scanned: ")" != "$first" ]; do
    [ $SECONDS -le $deadline ] || e2e_fail "the scan's progress did not show"
    sleep 0.05
done
e2e_keys x            # another key is read and the scan goes on
sleep 0.2
e2e_capture | grep -qF "Scan stopped" && e2e_fail "a key other than Esc stopped the scan"
start_ns=$(date +%s%N)
e2e_keys Escape
until e2e_capture | grep -qF "Scan stopped after"; do
    [ $(( $(date +%s%N) - start_ns )) -lt 1000000000 ] || e2e_fail "Esc did not stop the scan within a second"
    sleep 0.01
done
echo "pcwork scan: Esc answered after $(( ($(date +%s%N) - start_ns) / 1000000 )) ms (polled every 10 ms)"
e2e_keys Enter
e2e_expect_exit 0
echo "pcwork scan: pass"
