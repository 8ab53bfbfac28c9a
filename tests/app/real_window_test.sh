#!/usr/bin/env bash
# The program in a real X window, as a new user starts it: a fresh home and
# settings folder, two files on the command line. Text typed into the first
# document, Ctrl+S and closing the window through the File menu must leave
# the file on disk with the typed text. Runs on a virtual X server (tests/support/own_x_server.sh); a screenshot of
# the window is kept beside the test's files for looking at.
# Usage: real_window_test.sh PROGRAM WORKDIR
set -euo pipefail
program=$1
work=$2
. "$(dirname "$0")/real_window_support.sh"
fresh_user
start_program
import -window root "$work/screenshot.png" || true
xdotool type --delay 50 'Hallo '
wait_until "the typed text to mark the document modified" title_is "*a.txt – Vorlindo"
xdotool key ctrl+s
# The save clears the mark once the file is written.
wait_until "Ctrl+S to save the document" title_is "a.txt – Vorlindo"
grep -q 'Hallo alpha' "$work/a.txt" || fail "Ctrl+S did not write the typed text: $(cat "$work/a.txt")"
close_program
# The file keeps its own line break (LF) and its final break.
printf 'Hallo alpha\n' | cmp -s - "$work/a.txt" || fail "unexpected file content: $(od -c "$work/a.txt")"
[ "$(cat "$work/b.txt")" = 'beta' ] || fail "the second file changed"
# The settings were written at the regular close.
[ -f "$work/config/QMV/Vorlindo.ini" ] || fail "no settings file after closing"
# The saved file is the newest recent file.
grep -q "ZuletztGeoeffnet0=.*/a.txt" "$work/config/QMV/Vorlindo.ini" || fail "recent files not stored"
grep -q "ZuletztGeoeffnet1=.*/b.txt" "$work/config/QMV/Vorlindo.ini" || fail "recent files not stored"
echo "PASS"
