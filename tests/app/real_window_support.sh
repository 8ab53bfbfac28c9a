# Shared by the real-window scripts (sourced): a new user's fresh home and
# settings folder with the files a.txt and b.txt in $work, starting the
# program on those files and waiting for its window, closing it through the
# File menu, and failing with the program's output.
# Expects $program and $work; sets $pid and $window.

pid=""
window=""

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

# Sets $window to the main window of the program started as $pid, waiting
# up to a minute; fails with $1 in front of the message when none shows.
wait_for_main_window() {
    window=""
    for _ in $(seq 1 120); do
        # Titled "<document> – Vorlindo" (the dash keeps Qt's helper window
        # "Qt Selection Owner for vorlindo" out: the search ignores case).
        window=$(xdotool search --name ' – Vorlindo$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && return
        kill -0 "$pid" 2>/dev/null || fail "$1the program ended before showing its window"
        sleep 0.5
    done
    fail "$1no window titled Vorlindo"
}

start_program() {
    "$program" "$work/a.txt" "$work/b.txt" >> "$work/program.log" 2>&1 &
    pid=$!
    wait_for_main_window ""
    sleep 2
    xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Up from the File menu's first entry reaches its last, Exit.
close_program() {
    xdotool key alt+d
    sleep 1
    xdotool key Up
    sleep 0.5
    xdotool key Return
    for _ in $(seq 1 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the window did not close"
    fi
    wait "$pid" || fail "the program ended with an error"
}
