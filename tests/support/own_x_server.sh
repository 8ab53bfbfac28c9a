#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and stops the server when
# the command ends, however it ends.
#
# The server chooses its display itself (-displayfd): it takes the first
# number whose lock file and socket it can create and reports it once it
# accepts connections. Tests run side by side, other test suites and a
# desktop's own X server on the same machine therefore never share a
# display, as they could when each picked a number from the lock files it
# saw before starting. The server admits only clients that present a
# random cookie from a private authority file, which the command gets as
# XAUTHORITY.
#
# Usage: own_x_server.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/vor-x.XXXXXX")
server=""
command=""
stop_server() {
    if [ -n "$command" ]; then
        kill "$command" 2>/dev/null || true
        wait "$command" 2>/dev/null || true
    fi
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
    rm -rf "$folder"
}
trap stop_server EXIT
# A test run that is stopped (ctest's timeout, Ctrl+C) stops the server too.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The server reads its cookies from the file whatever display they name;
# the client entry for the display it chose is added once that is known.
export XAUTHORITY="$folder/Xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: > "$XAUTHORITY"
xauth -q add :0 . "$cookie"

# -noreset: the server stays as it is when its last client goes (a script
# may start the program many times in a row).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3> "$folder/display" > "$folder/server.log" 2>&1 &
server=$!

# A minute is far more than a loaded machine needs to start the server.
number=""
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    # The server writes "N\n" once it accepts connections.
    if [ "$(tail -c 1 "$folder/display")" = "" ] && [ -s "$folder/display" ]; then
        number=$(head -n 1 "$folder/display")
        break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "own_x_server.sh: Xvfb did not start (waited up to 60 s for its display number):" >&2
    cat "$folder/server.log" >&2 || true
    exit 1
fi
xauth -q remove :0
xauth -q add ":$number" . "$cookie"
export DISPLAY=":$number"
# The command belongs to this server, not to the desktop the tests may have
# been started from: no Wayland, no desktop's theme, scaling, input method
# or global menu, no session bus (Qt would otherwise find the desktop's
# through XDG_RUNTIME_DIR).
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION \
    KDE_FULL_SESSION QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_IM_MODULE XMODIFIERS \
    QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    QT_SCALE_FACTOR_ROUNDING_POLICY QT_USE_PHYSICAL_DPI QT_FONT_DPI
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-session-bus"

# Not exec: the server is stopped when the command is done. The command
# runs in the background so that a signal to this script is handled at
# once (it stops the command too) rather than when the command ends.
"$@" &
command=$!
status=0
wait "$command" || status=$?
command=""
if ! kill -0 "$server" 2>/dev/null; then
    echo "own_x_server.sh: the X server on $DISPLAY ended before the command:" >&2
    cat "$folder/server.log" >&2 || true
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
