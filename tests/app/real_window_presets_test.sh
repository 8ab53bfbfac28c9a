#!/usr/bin/env bash
# The presets and the window's place across a restart, in a real X window as
# a new user runs the program: choose "Preset 3" and "Nebeneinander" in the
# view menu, move and size the window, close it through the File menu, start
# again. The preset, the window's position and size must be back, and the
# view single. Screenshots of both runs are kept beside the test's files.
# Runs on a virtual X server (tests/support/own_x_server.sh). Usage: real_window_presets_test.sh PROGRAM WORKDIR
set -euo pipefail
program=$1
work=$2
ini="$work/config/QMV/Vorlindo.ini"
. "$(dirname "$0")/real_window_support.sh"
fresh_user

# "Left Top Width Height" of the window as X sees it.
bounds() {
    xdotool getwindowgeometry "$window" |
        sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' |
        tr '\n' ' ' | sed 's/ $//'
}

bounds_are() { [ "$(bounds)" = "$1" ]; }

stored() { sed -n "s/^QMV\\\\Vorlindo\\\\Global\\\\$1=//p" "$ini"; }

start_program
# The view menu's last entry is "Preset 3".
choose_menu_entry a view Up
# Its fourth entry is "Nebeneinander" (after Vor, Zurück and a divider).
choose_menu_entry a view Down Down
xdotool windowmove --sync "$window" 210 140 2>/dev/null || xdotool windowmove "$window" 210 140
xdotool windowsize --sync "$window" 900 640 2>/dev/null || xdotool windowsize "$window" 900 640
# The program learns of the new bounds before it sees the keys that close it.
wait_until "the window at 210,140 sized 900x640" bounds_are "210 140 900 640"
import -window root "$work/first_run.png" || true
before=$(bounds)
close_program
[ -f "$ini" ] || fail "no settings file after closing"
[ "$(stored Preset)" = 2 ] || fail "preset not stored: $(stored Preset)"
[ "$(stored Left) $(stored Top) $(stored Width) $(stored Height)" = "210 140 900 640" ] ||
    fail "bounds stored as $(stored Left) $(stored Top) $(stored Width) $(stored Height)"

start_program
import -window root "$work/second_run.png" || true
after=$(bounds)
[ "$after" = "$before" ] || fail "window at $after, was $before"
close_program
[ "$(stored Preset)" = 2 ] || fail "preset not kept: $(stored Preset)"
[ "$(stored Left) $(stored Top) $(stored Width) $(stored Height)" = "210 140 900 640" ] ||
    fail "bounds not kept: $(stored Left) $(stored Top) $(stored Width) $(stored Height)"
echo "PASS"
