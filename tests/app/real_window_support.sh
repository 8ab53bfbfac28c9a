# Shared by the real-window scripts (sourced): a new user's fresh home and
# settings folder with the files a.txt and b.txt in $work, starting the
# program on those files and waiting for its window, choosing menu entries,
# closing it through the File menu, and failing with the program's output.
# Expects $program and $work; sets $pid and $window.
#
# No step sleeps for a fixed time: each waits for what shows that the
# program has done it (a window, a title, a file), up to $wait_limit seconds.
# The limit is far beyond what a loaded machine needs; reaching it means
# something is wrong, and the failure says what was awaited. Keys reach the
# program in the order they are pressed: a key that leaves no trace of its
# own needs no wait when a later step waits for its own trace.

pid=""
window=""
wait_limit=60

fresh_user() {
    rm -rf "$work"
    mkdir -p "$work/home" "$work/config"
    printf 'alpha\n' > "$work/a.txt"
    printf 'beta\n' > "$work/b.txt"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
}

fail() {
    echo "FAIL: $*" >&2
    cat "$work/program.log" >&2 || true
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    exit 1
}

# wait_until WHAT COMMAND [ARGUMENT...]: runs the command until it succeeds.
# Fails naming WHAT after $wait_limit seconds, or at once when the program
# ended in the meantime (unless its end is what the command waits for).
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + wait_limit))
    until "$@"; do
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            # It may have ended just after the command looked: one more look
            # tells whether its end is what was awaited.
            "$@" && return 0
            fail "the program ended while waiting for $what"
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "waited $wait_limit s for $what"
        sleep 0.1
    done
}

# Prints the shown window of the program titled exactly $1. xdotool's own
# search takes a pattern and ignores case, so each title is compared here.
shown_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

window_shown() { shown_window "$1" > /dev/null; }
window_gone() { ! window_shown "$1"; }

# Whether the main window's title is exactly $1: "<document> – Vorlindo",
# with a "*" in front while the document is modified.
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }

program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# Sets $window to the main window once it shows the document $1 unmodified.
wait_for_main_window() {
    wait_until "the main window showing $1" main_window_shows "$1"
}
main_window_shows() { window=$(shown_window "$1 – Vorlindo"); }

# Starts the program on a.txt and b.txt; the first is shown once both are read.
start_program() {
    "$program" "$work/a.txt" "$work/b.txt" >> "$work/program.log" 2>&1 &
    pid=$!
    wait_for_main_window a.txt
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Opens the main window's menu Alt+$1 ($2 names it), presses the keys that
# follow and Return, and waits until the menu has closed. A menu's window
# has no title of its own: it carries the program's name. The menu closes
# when it hands its entry to the program, and later keys reach the program
# only after that entry's command.
choose_menu_entry() {
    local key=$1 what=$2
    shift 2
    xdotool key "alt+$key"
    wait_until "the $what menu to open" window_shown Vorlindo
    xdotool key "$@" Return
    wait_until "the $what menu to close" window_gone Vorlindo
}

# Up from the File menu's first entry reaches its last, Exit.
close_program() {
    choose_menu_entry d File Up
    wait_until "the program to end after File, Exit" program_ended
    wait "$pid" || fail "the program ended with an error"
    pid=""
}
