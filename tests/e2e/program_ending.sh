#!/usr/bin/env bash
# How a program ends when it cannot go on: started without QV_MACHINE it says what to set and
# ends with status 1; when its terminal goes away under it (the pty's other side closed while it
# waits for a key, SIGHUP ignored as under nohup) it gives the terminal back, says why on
# standard error and ends with status 1, without a crash.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
e2e_make_demo

# Without QV_MACHINE.
e2e_run_in_demo "unset QV_MACHINE; qvinv INVOICES 1 DEMO USER"
e2e_wait_for "QV_MACHINE is not set"
e2e_tmux capture-pane -p -J -t "$E2E_SESSION" | grep -qF "QV_MACHINE=DIR/machine.conf" || e2e_fail "the message does not say what QV_MACHINE names"
e2e_capture | grep -q "error -1110" && e2e_fail "the form error is shown instead"
e2e_expect_exit 1

# The terminal's input gone: the pane (the pty's master) is killed while the menu waits.
err=$E2E_DIR/stderr
ended=$E2E_DIR/ended
e2e_run_in_demo "trap '' HUP; qvinv INVOICES 1 DEMO USER 2>'$err'; echo \$? > '$ended'"
e2e_wait_for "Retrieve Menu"
e2e_tmux kill-server
deadline=$((SECONDS + 3 * E2E_TIMEOUT))
until [ -s "$ended" ]; do
    if [ $SECONDS -gt $deadline ]; then
        echo "FAIL: the program did not end; its standard error:" >&2
        cat "$err" >&2
        ps -o pid,stat,wchan:20,cmd -u "$(id -u)" | grep -F "qvinv INVOICES" | grep -v grep >&2 || true
        exit 1
    fi
    sleep 0.1
done
[ "$(cat "$ended")" = 1 ] || { echo "FAIL: exit status $(cat "$ended"), expected 1" >&2; exit 1; }
grep -qF "qvinv: the terminal's input has ended" "$err" ||
    { echo "FAIL: no message on standard error:" >&2; cat "$err" >&2; exit 1; }
if grep -q "terminate called" "$err"; then
    echo "FAIL: the program crashed:" >&2
    cat "$err" >&2
    exit 1
fi
echo "program_ending: pass"
