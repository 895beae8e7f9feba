#!/usr/bin/env bash
# The terminal is given back on every signal that ends a program: the pane leaves the alternate
# screen, the terminal's modes are those of a shell again (canonical input, echo), and the
# program ends with the signal's status. A report that meets the user's file-size limit stops
# the program with the output error -4507 and its cause, as a full disk does, instead of the
# signal ending it, and leaves no part of the report file.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
demo=${QV_PCDEMO:?QV_PCDEMO names the pcdemo program}
modes=$E2E_DIR/stty

# Whether the pane shows the alternate screen (1) or the shell's own (0).
alternate_screen() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{alternate_on}'; }

# Runs a command line, then records the terminal's modes as the shell finds them afterwards;
# the status is the command's.
start_and_record() {
    e2e_start "ulimit -c 0; $1; s=\$?; stty -a > '$modes'; exit \$s"
}

expect_terminal_back() {  # what ended the program, for the messages
    [ "$(alternate_screen)" = 0 ] || e2e_fail "$1: the pane is still in the alternate screen"
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ -s "$modes" ]; do
        [ $SECONDS -le $deadline ] || e2e_fail "$1: the terminal's modes were not recorded"
        sleep 0.1
    done
    grep -qE '(^| )icanon( |$)' "$modes" || e2e_fail "$1: the terminal is left without canonical input"
    grep -qE '(^| )echo( |$)' "$modes" || e2e_fail "$1: the terminal is left without echo"
    rm -f "$modes"
}

# signal | exit status (128 + its number)
while IFS='|' read -r sig status; do
    start_and_record "$demo"
    e2e_wait_for "PC terminal demonstration"
    [ "$(alternate_screen)" = 1 ] || e2e_fail "the demo does not use the alternate screen"
    e2e_signal "$sig"
    e2e_expect_exit "$status"
    expect_terminal_back "SIG$sig"
done <<'LIST'
USR1|138
USR2|140
ALRM|142
VTALRM|154
PROF|155
XCPU|152
SYS|159
PIPE|141
HUP|129
LIST
echo "terminal_signals: signals: pass"

# The invoice listing of 2300 invoices (the demo's and 2000 more) into a file, under a limit of
# 40 KiB on the size of the files the program writes.
e2e_make_demo
sqlite3 "$E2E_DEMO/quorvane.db" "
    with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
    insert into invoice select printf('BLK%08d', i), 1, printf('9%05d', i), 'BULK SUPPLY COMPANY',
        'C99999', 33300, 'BULK CONTACT', 'ARCHIVE0001', 'INV001', 'I0000001', 1, 1, null, 33300
    from n;"
start_and_record "cd '$E2E_DEMO' && . ./env.sh && bash -c 'ulimit -f 40 && exec qvinv INVOICES 1 DEMO USER'"
e2e_wait_for "Retrieve Menu"
e2e_type o
e2e_wait_for "Report Menu"
e2e_report_to_file big
e2e_type u
e2e_wait_for "Enter report search criteria."
e2e_type '*'
e2e_keys F10
e2e_wait_for "Order by: Field 1, Field 2, Field 3 or Field 4:"
e2e_type 1
e2e_expect_exit 1
e2e_wait_for "The program was stopped by error -4507."
e2e_wait_for "The report output cannot be written out."
e2e_wait_for "The file has reached the largest size a file may have."
expect_terminal_back "the file-size limit"
# The report that could not be written whole leaves no part of itself.
[ -z "$(find "$E2E_DEMO/drive_c" -maxdepth 1 -iname '*big.prn*' -print -quit)" ] \
    || e2e_fail "a part of the report file was left: $(ls -a "$E2E_DEMO/drive_c")"
echo "terminal_signals: file-size limit: pass"
