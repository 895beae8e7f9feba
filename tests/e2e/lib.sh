# Helpers for terminal tests: a program runs in a tmux pane of 80x25 (TERM=xterm-256color,
# LANG=C.UTF-8), keys are sent to it, and the pane is read back as text. E2E_COLS and E2E_ROWS
# set another size for the sessions started after them.
#
#   . "$QV_SOURCE_DIR/tests/e2e/lib.sh"
#   e2e_start "$QV_BUILD_DIR/path/to/program arg"   # starts the session
#   e2e_wait_for "some text"                         # waits (at most E2E_TIMEOUT s) or fails
#   e2e_keys Escape Escape                           # tmux key names (F1, Enter, M-x, C-c ...)
#   e2e_type "plain text"                            # literal characters
#   e2e_capture                                      # the pane as text
#   e2e_settle                                       # the pane once it stops changing
#   e2e_expect_screen "$picture"                     # waits for the pane to be that picture
#   e2e_wait_exit                                    # waits for the end; prints the status
#   e2e_expect_exit 0                                # waits and compares the status
#   e2e_signal TERM                                  # signals the running program
#   e2e_make_demo                                    # the demo installation in $E2E_DEMO
#   e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"     # starts a command in it
#   e2e_report_to_file NAME                          # Report Menu: the destination file NAME
# Each test uses its own tmux server, its socket in the test's temporary directory, and removes
# both at exit.

E2E_TIMEOUT=${E2E_TIMEOUT:-10}
E2E_SOCKET=${E2E_SOCKET:-qv-e2e-$$-$RANDOM}
E2E_SESSION=e2e
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qv-e2e.XXXXXX")
# The tmux server's socket lies in the test's own directory and goes with it.
export TMUX_TMPDIR=$E2E_DIR
E2E_STATUS_FILE=$E2E_DIR/exit-status
# The source tree (QV_SOURCE_DIR, else the tree this file is in) and the test's demo installation.
E2E_SOURCE_DIR=${QV_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
E2E_DEMO=$E2E_DIR/demo

# The test's own server, without a status line, so that the pane is the whole 80x25 from the
# program's first byte.
printf 'set -g status off\nset -g escape-time 0\n' > "$E2E_DIR/tmux.conf"
e2e_tmux() { tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"; }

e2e_cleanup() {
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# Fails the test with a message and the pane as it is.
e2e_fail() {
    echo "FAIL: $*" >&2
    echo "----- pane -----" >&2
    e2e_capture >&2 || true
    echo "----------------" >&2
    exit 1
}

# Starts the command (a shell command line) in a fresh 80x25 session (E2E_COLS x E2E_ROWS when
# set). The command's exit status is written to a file when it ends; the pane stays so that its
# last screen can be read.
e2e_start() {
    local cols=${E2E_COLS:-80} rows=${E2E_ROWS:-25}
    e2e_tmux kill-server >/dev/null 2>&1 || true
    rm -f "$E2E_STATUS_FILE"
    { echo "echo \$\$ > '$E2E_DIR/pid'"; printf '%s\n' "$1"; } > "$E2E_DIR/run.sh"
    {
        echo 'export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8'
        echo "sh '$E2E_DIR/run.sh'"
        echo "echo \$? > '$E2E_STATUS_FILE'"
        echo 'exec sleep 600'
    } > "$E2E_DIR/wrap.sh"
    # A server that kill-server ended a moment ago may still hold the socket: try again then.
    local tries=0
    until e2e_tmux new-session -d -s "$E2E_SESSION" -x "$cols" -y "$rows" "sh '$E2E_DIR/wrap.sh'"; do
        tries=$((tries + 1))
        [ "$tries" -lt 10 ] || e2e_fail "tmux could not start"
        sleep 0.2
    done
    e2e_tmux resize-window -t "$E2E_SESSION" -x "$cols" -y "$rows" >/dev/null 2>&1 || true
}

# Sends a signal (TERM, HUP, ...) to the program the command started.
e2e_signal() {
    local sig=$1 shell kids
    shell=$(cat "$E2E_DIR/pid" 2>/dev/null) || e2e_fail "no program is running"
    kids=$(pgrep -P "$shell" || true)
    if [ -n "$kids" ]; then kill -s "$sig" $kids; else kill -s "$sig" "$shell"; fi
}

# The pane's text, one line per row.
e2e_capture() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }

# The pane once it has settled: two captures 100 ms apart agree (at most E2E_TIMEOUT s). Options
# of capture-pane may be given, such as -e for the attributes.
e2e_settle() {
    local last now deadline=$((SECONDS + E2E_TIMEOUT))
    last=$(e2e_tmux capture-pane -p "$@" -t "$E2E_SESSION")
    while :; do
        sleep 0.1
        now=$(e2e_tmux capture-pane -p "$@" -t "$E2E_SESSION")
        if [ "$now" = "$last" ] || [ $SECONDS -gt $deadline ]; then
            printf '%s\n' "$now"
            return 0
        fi
        last=$now
    done
}

# Waits until the pane is exactly the picture (a capture taken before), or fails with both.
e2e_expect_screen() {
    local want=$1 what=${2:-the screen is not as it was} got deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        got=$(e2e_capture)
        [ "$got" = "$want" ] && return 0
        [ $SECONDS -le $deadline ] || break
        sleep 0.1
    done
    echo "----- expected -----" >&2
    printf '%s\n' "$want" >&2
    e2e_fail "$what"
}

# Named keys, as tmux names them.
e2e_keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# Literal text.
e2e_type() { e2e_tmux send-keys -t "$E2E_SESSION" -l "$1"; }

# Waits until the pane shows the text (a fixed string), or fails after E2E_TIMEOUT seconds.
e2e_wait_for() {
    local text=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    while [ $SECONDS -le $deadline ]; do
        e2e_capture 2>/dev/null | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    e2e_fail "the screen did not show: $text"
}

# Waits until the pane no longer shows the text.
e2e_wait_gone() {
    local text=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    while [ $SECONDS -le $deadline ]; do
        e2e_capture 2>/dev/null | grep -qF -- "$text" || return 0
        sleep 0.1
    done
    e2e_fail "the screen still shows: $text"
}

# Waits for the program to end and prints its exit status; fails after E2E_TIMEOUT seconds.
e2e_wait_exit() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while [ $SECONDS -le $deadline ]; do
        if [ -s "$E2E_STATUS_FILE" ]; then
            cat "$E2E_STATUS_FILE"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "the program did not end"
}

# Waits for the end and checks the exit status.
e2e_expect_exit() {
    local want=$1 got
    got=$(e2e_wait_exit) || exit 1
    [ "$got" = "$want" ] || e2e_fail "exit status $got, expected $want"
}

# Checks that row N (from 1) of the pane contains the text, waiting for it as e2e_wait_for does:
# the screen is shown while a program works, so a row may still be drawn after another appeared.
e2e_expect_row() {
    local n=$1 text=$2 line deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        line=$(e2e_capture | sed -n "${n}p")
        case $line in
            *"$text"*) return 0 ;;
        esac
        [ $SECONDS -le $deadline ] || e2e_fail "row $n is '$line', expected it to contain '$text'"
        sleep 0.1
    done
}

# Makes the demo installation in $E2E_DEMO from the programs of the build tree QV_BUILD_DIR.
e2e_make_demo() {
    : "${QV_BUILD_DIR:?QV_BUILD_DIR names the build tree}"
    "$E2E_SOURCE_DIR/scripts/make-demo" "$E2E_DEMO" >/dev/null
}

# Starts the command (a shell command line) in the demo installation, with its environment.
e2e_run_in_demo() { e2e_start "cd '$E2E_DEMO' && . ./env.sh && $1"; }

# In a program's Report Menu: "Destination", F, and the name of the file (without ".prn").
e2e_report_to_file() {
    e2e_type d
    e2e_wait_for "Send Output to"
    e2e_type F
    e2e_wait_for "Enter 8 character file name"
    e2e_type "$1"
    e2e_keys Enter
    e2e_wait_for "$1.prn"
}
