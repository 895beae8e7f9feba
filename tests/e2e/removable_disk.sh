#!/usr/bin/env bash
# The demo's removable drive G: empty at first, so the disk OFFLINE0001 is asked for; moved into
# the drive's directory while the program waits at the prompt, it is found at the next Enter.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
work=${QV_PCWORK:?QV_PCWORK names the pcwork program}
e2e_make_demo

# A disk in a fixed drive is found by its label at once.
e2e_run_in_demo "'$work' find ARCHIVE0001"
e2e_wait_for "The optical disk [ARCHIVE0001] is in drive E:."
e2e_keys Enter
e2e_expect_exit 0

e2e_run_in_demo "'$work' find OFFLINE0001"
e2e_wait_for "The optical disk [OFFLINE0001] is not in a drive."
e2e_keys Enter                      # not inserted yet: asked again
e2e_wait_for "Asked 2 times."
mv "$E2E_DEMO/OFFLINE0001" "$E2E_DEMO/drive_g/"
e2e_keys Enter
e2e_wait_for "The optical disk [OFFLINE0001] is in drive G:."
e2e_expect_row 12 "Its first entry: CHK001"   # the label file is not listed
e2e_keys Enter
e2e_expect_exit 0

# Taken out again, the disk is missing; Esc at the prompt gives up.
mv "$E2E_DEMO/drive_g/OFFLINE0001" "$E2E_DEMO/"
e2e_run_in_demo "'$work' find OFFLINE0001"
e2e_wait_for "The optical disk [OFFLINE0001] is not in a drive."
e2e_keys Escape
e2e_expect_exit 1
echo "removable_disk: pass"
