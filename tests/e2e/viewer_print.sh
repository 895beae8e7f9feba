#!/usr/bin/env bash
# Printing and notes in the viewer, on the demo installation: invoice 100001 (three pages) is
# opened; F4, the fourth printer of the picker, pages 2 to 3, item 8: the printer's output (PRN
# goes to demo/printer.out) starts with that printer's set-up string and holds pages 2 and 3
# with their form feeds. Item 3 sends the output to the file OUTFILE, item 7 prints the line
# under the ruler into it. F4 and Esc print nothing. F5, Add, a note with quotes, a semicolon
# and a backslash, shown as typed; Esc; the key line shows the note mark; F4, item 5 prints the
# note into OUTFILE after the line.
set -euo pipefail
. "${QV_E2E_LIB:-$(dirname "$0")/lib.sh}"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
e2e_make_demo

printer=$E2E_DEMO/printer.out
outfile=$E2E_DEMO/drive_c/OUTFILE
key_line="F1=Help F2=Switch Esc=Exit"
note='Paid by "check"; ref C:\AP\100001'
rm -f "$printer" "$outfile"

# Waits until a file holds a fixed text, or fails.
wait_for_file_text() {
    local file=$1 text=$2 deadline=$((SECONDS + E2E_TIMEOUT))
    while [ $SECONDS -le $deadline ]; do
        [ -f "$file" ] && grep -qaF -- "$text" "$file" && return 0
        sleep 0.1
    done
    e2e_fail "$file does not hold: $text"
}
# Clears the six digits of a page field.
clear_field() { e2e_keys DC DC DC DC DC DC; }

e2e_run_in_demo "qvinv INVOICES 1 DEMO USER"
e2e_wait_for "Retrieve Menu"
e2e_type r
e2e_wait_for "to start query."
e2e_type 100001
e2e_keys F10
e2e_wait_for "Total Records Found: 1 "
e2e_keys F10
e2e_wait_for "$key_line"
e2e_wait_for "0001:000003"

# The fourth printer, pages 2 to 3, item 8.
e2e_keys F4
e2e_wait_for " Print Menu "
e2e_expect_row 8 "<LASER PRINTER       >"
e2e_type 1
e2e_wait_for "press <F10> to select or <Esc> to Abort."
e2e_keys Down Down Down F10
e2e_wait_for "<WIDE CARRIAGE       >"
e2e_type 4
e2e_wait_for "Starting Page: ["
clear_field
e2e_type 2
e2e_keys Enter
clear_field
e2e_type 3
e2e_keys Enter
e2e_wait_for "<000002 to 000003>"
e2e_type 8
wait_for_file_text "$printer" "231.97"
e2e_settle >/dev/null
e2e_wait_for "Enter Selection Number or <ESC> to Exit:"   # item 8 leaves the menu open
# WIDE CARRIAGE's "<027>@< 15><Esc>W<+01>", converted, with the 48 blanks that pad it to 70.
setup=$(printf '\033@\017\033W\001%48s\r' '')
[ "$(head -c ${#setup} "$printer")" = "$setup" ] || e2e_fail "the printer output does not start with the set-up string"
[ "$(tr -cd '\f' < "$printer" | wc -c)" -eq 2 ] || e2e_fail "the printer output has not two form feeds"
grep -qaF "198.14" "$printer" || e2e_fail "page 2 is not in the printer output"
grep -qaF "165.83" "$printer" && e2e_fail "page 1 is in the printer output"
grep -qa $'\r$' "$printer" || e2e_fail "the printer output has no CR LF line ends"

# To the file OUTFILE, then the highlighted line (the ruler's row 12 shows page line 12).
e2e_type 3
e2e_wait_for "Do you want to print to File or Printer (F/P)?"
e2e_type f
e2e_wait_for "Enter file name to Print to: [OUTFILE ]"
e2e_keys Enter
e2e_wait_for "<OUTFILE>"
e2e_type 7
wait_for_file_text "$outfile" "LINDA GARCIA"
e2e_wait_gone " Print Menu "
[ "$(cat "$outfile")" = $'   LINDA GARCIA\r\r' ] || e2e_fail "OUTFILE holds: $(od -c "$outfile" | head -5)"
e2e_wait_for "$key_line"

# F4 and Esc close the menu without printing.
e2e_keys F4
e2e_wait_for " Print Menu "
e2e_keys Escape
e2e_wait_gone " Print Menu "
[ "$(cat "$outfile")" = $'   LINDA GARCIA\r\r' ] || e2e_fail "Esc in the menu printed"

# A note, shown and stored as typed.
e2e_keys F5
e2e_wait_for " Notes Menu "
e2e_wait_for "No more records in that direction"
e2e_type A
e2e_wait_for "DEMO"
e2e_type "$note"
e2e_keys Enter
e2e_wait_for "Note was added to document"
e2e_wait_for "[$note"
e2e_keys Escape
e2e_wait_gone " Notes Menu "
e2e_wait_for "F5=Note♫ F6=Search"

# Item 5 prints the note into OUTFILE, after the line.
e2e_keys F4
e2e_wait_for " Print Menu "
e2e_type 5
wait_for_file_text "$outfile" "$note"
grep -qaF "DEMO            USER" "$outfile" || e2e_fail "the note's author is not in OUTFILE"
[ "$(head -c 17 "$outfile")" = $'   LINDA GARCIA\r\r' ] || e2e_fail "the notes did not go after the line"
e2e_keys Escape
e2e_wait_gone " Print Menu "
e2e_keys Escape
e2e_wait_for "QUERY BY EXAMPLE HIT LIST"
e2e_keys Escape
e2e_wait_for "Retrieve Menu"
e2e_keys Escape
e2e_expect_exit 0
echo "viewer_print: pass"
