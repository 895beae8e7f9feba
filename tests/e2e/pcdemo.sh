#!/usr/bin/env bash
# The demo over the PC and terminal layers, as a user meets it in a terminal of 80x25.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
demo=${QV_PCDEMO:?QV_PCDEMO names the pcdemo program}

e2e_start "$demo"
e2e_wait_for "PC terminal demonstration"
e2e_expect_row 3 "╔══"
e2e_expect_row 10 "Glyphs:  ♫ ↑ ↓ → ← ░▒▓ ─│┌┐"

# Keys as the PC keyboard gives them: plain characters, extended keys, Alt-letters.
check_key() {  # tmux key, text expected on the key line
    e2e_keys "$1"
    e2e_wait_for "Last key: $2"
}
check_key F1 "<F1>       ch=  0 scan=3Bh"
check_key F10 "<F10>      ch=  0 scan=44h"
check_key Up "<Up>       ch=  0 scan=48h"
check_key PageDown "<PgDn>     ch=  0 scan=51h"
check_key C-PageUp "<C-PgUp>   ch=  0 scan=84h"
check_key BTab "<S-Tab>    ch=  0 scan=0Fh"
check_key M-p "<Alt-P>    ch=  0 scan=19h"
check_key Enter "<Enter>    ch= 13"
check_key BSpace "<BS>       ch=  8"
check_key C-c "<C-C>      ch=  3"
check_key a "a          ch= 97"
# A lone Esc arrives as itself, not as the start of a sequence.
check_key Escape "<Esc>      ch= 27"
check_key b "b          ch= 98"

# F5 leaves the screen for plain output; the next key brings the screen back as it was.
e2e_keys F5
e2e_wait_for "pcdemo: plain output, press a key"
e2e_wait_gone "PC terminal demonstration"
e2e_keys z
e2e_wait_for "Last key: <F5>"
e2e_expect_row 3 "╔══"

# Alt-X ends the demo, gives the terminal back and exits with 0.
e2e_keys M-x
e2e_expect_exit 0
e2e_wait_for "pcdemo: done"
echo "pcdemo: pass"

# A terminal smaller than the screen shows the part around the cursor and a notice, and a
# resize redraws.
e2e_start "$demo"
e2e_wait_for "PC terminal demonstration"
e2e_tmux resize-window -t "$E2E_SESSION" -x 40 -y 12
e2e_wait_for "PC termina"
e2e_wait_for "Terminal too small: 25x80 needed"
e2e_keys F2               # its key line (row 16) is off the terminal for now
e2e_tmux resize-window -t "$E2E_SESSION" -x 80 -y 25
e2e_wait_for "Last key: <F2>"

# SIGTERM ends it with the signal's status and the terminal back in order (primary screen).
e2e_signal TERM
e2e_expect_exit 143
e2e_wait_gone "PC terminal demonstration"
echo "pcdemo signal: pass"
