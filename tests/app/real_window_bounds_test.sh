#!/usr/bin/env bash
# The main window's size and place under a window manager (openbox), across
# ten starts as a person meets them: first starts with an empty home, starts
# after a quit that stored a size the person chose, a window maximised by a
# double click on its title bar and back. Every start must open at the
# stored bounds (or the first start's, 150,150 and the screen less 300 each
# way), the window manager's first framing included: a window shown before
# its size was set comes up at the size of its contents and may stay so.
# Every quit must store the bounds the person left. Screenshots of the
# starts are kept beside the test's files.
# Runs on a virtual X server of 1280x1024 (tests/support/own_x_server.sh).
# Usage: real_window_bounds_test.sh PROGRAM WORKDIR
set -euo pipefail
program=$1
work=$2
ini="$work/config/QMV/Vorlindo.ini"
. "$(dirname "$0")/real_window_support.sh"
fresh_user

# The window manager, with a home of its own: its settings are the
# system's defaults (a double click on a title bar maximises), whatever the
# machine's user set.
wm_home="$work/wm"
mkdir -p "$wm_home"
HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/config" XDG_CACHE_HOME="$wm_home/cache" XDG_DATA_HOME="$wm_home/data" \
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# It announces itself on the root window once it takes over the windows
# that are mapped.
wm_running() {
    kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; fail "openbox ended"; }
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until "openbox to take over the screen" wm_running

# A new user's empty home and settings folder; the files stay.
empty_home() {
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home" "$work/config"
}

# "Left Top Width Height" of the window's inside as X has it (xdotool's
# position counts a window manager's frame twice).
bounds() {
    xwininfo -id "$window" |
        sed -n 's/^ *Absolute upper-left [XY]: *\(-\?[0-9]*\)$/\1/p; s/^ *\(Width\|Height\): *\([0-9]*\)$/\2/p' |
        tr '\n' ' ' | sed 's/ $//'
}
bounds_are() { [ "$(bounds)" = "$1" ]; }

stored() { sed -n "s/^QMV\\\\Vorlindo\\\\Global\\\\$1=//p" "$ini"; }
stored_bounds() { echo "$(stored Left) $(stored Top) $(stored Width) $(stored Height)"; }

# The frame's widths "left right top bottom", once the window manager has
# framed the window; none before.
frame_extents() {
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9, ]*\)$/\1/p' | tr -d ','
}
# Framed: the window manager has reparented the window into its frame and
# told the frame's widths. It maps the frame once it has placed and sized
# the window, and the window is looked for among the mapped ones.
framed() {
    [ -n "$(frame_extents)" ] &&
        ! xwininfo -id "$window" -tree | grep -q '^ *Parent window id: .*(the root window)'
}
maximised() {
    local state
    state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
    [[ "$state" == *_NET_WM_STATE_MAXIMIZED_VERT* && "$state" == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}
not_maximised() { ! maximised; }

# The inside of a maximised window: the work area less the frame.
maximised_bounds() {
    local area extents
    read -r -a area <<< "$(xprop -root _NET_WORKAREA | sed -n 's/.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p')"
    read -r -a extents <<< "$(frame_extents)"
    echo "$((area[0] + extents[0])) $((area[1] + extents[2])) $((area[2] - extents[0] - extents[1])) $((area[3] - extents[2] - extents[3]))"
}

# A double click in the middle of the title bar, which maximises the window
# or brings it back.
double_click_title() {
    local left top width extents
    read -r left top width _ <<< "$(bounds)"
    read -r -a extents <<< "$(frame_extents)"
    xdotool mousemove "$((left + width / 2))" "$((top - extents[2] / 2))" click --repeat 2 --delay 100 1
}

# The person sizes and moves the window through the window manager; the
# program learns of the new bounds before it sees the keys that close it.
size_and_move() {
    xdotool windowsize "$window" "$3" "$4"
    xdotool windowmove "$window" "$1" "$2"
    wait_until "the window at $1,$2 sized $3x$4" bounds_are "$*"
}

# Starts the program and checks the window as soon as the window manager
# has framed it: at $1 ("Left Top Width Height"), maximised when $2 says so.
starts=0
start_at() {
    starts=$((starts + 1))
    start_program
    wait_until "openbox to frame the window" framed
    import -window root "$work/start-$starts.png" || true
    if [ "${2:-}" = maximised ]; then
        maximised || fail "start $starts: not maximised ($(xprop -id "$window" _NET_WM_STATE))"
        [ "$(bounds)" = "$(maximised_bounds)" ] || fail "start $starts: maximised at $(bounds), not $(maximised_bounds)"
    else
        not_maximised || fail "start $starts: maximised, stored bounds $1"
        [ "$(bounds)" = "$1" ] || fail "start $starts: the window opened at $(bounds), not at $1"
    fi
}

# Quits through the File menu; the settings file must hold $1 and state $2.
quit_storing() {
    close_program
    [ -f "$ini" ] || fail "no settings file after quit $starts"
    [ "$(stored_bounds)" = "$1" ] || fail "quit $starts stored $(stored_bounds), the window was left at $1"
    [ "$(stored WindowState)" = "$2" ] || fail "quit $starts stored window state $(stored WindowState), not $2"
}

first="150 150 980 724"

# 1, 2: a first start; sized and moved, and back so.
start_at "$first"
size_and_move 200 120 700 500
quit_storing "200 120 700 500" 0
start_at "200 120 700 500"
quit_storing "200 120 700 500" 0

# 3, 4: larger than the first start's size, partly beyond the screen's edge.
start_at "200 120 700 500"
size_and_move 60 80 1000 960
quit_storing "60 80 1000 960" 0
start_at "60 80 1000 960"
quit_storing "60 80 1000 960" 0

# 5, 6, 7: a first start again; maximised, it keeps the bounds it had
# before, starts maximised and comes back to them.
empty_home
start_at "$first"
quit_storing "$first" 0
start_at "$first"
double_click_title
wait_until "the window to be maximised" maximised
wait_until "the maximised window to fill the screen" bounds_are "$(maximised_bounds)"
quit_storing "$first" 2
start_at "$first" maximised
double_click_title
wait_until "the window to be back from maximised" not_maximised
wait_until "the window back at $first" bounds_are "$first"
size_and_move 300 200 640 480
quit_storing "300 200 640 480" 0

# 8: the size left after maximising.
start_at "300 200 640 480"
quit_storing "300 200 640 480" 0

# 9, 10: first starts.
for _ in 1 2; do
    empty_home
    start_at "$first"
    quit_storing "$first" 0
done
[ "$starts" = 10 ] || fail "$starts starts instead of 10"
echo "PASS"
