#!/usr/bin/env bash
# Runs a command (on the X server of own_x_server.sh) with an input method
# framework between the X server and the program, as on a GNOME desktop:
# a session bus of its own, ibus-daemon on it, the daemon's address file in
# a home of the command's own and QT_IM_MODULE=ibus. Qt then hands every key
# to the daemon and takes it back when the daemon answers, asynchronously.
#
# Usage: with_ibus.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "with_ibus.sh: no DISPLAY (run it under own_x_server.sh)" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/vor-ibus.XXXXXX")
bus=""
daemon=""
command=""
. "$(dirname "$0")/clean_up_at_exit.sh"
vor_clean_up_at_exit "$folder" command daemon bus

export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/.config" XDG_CACHE_HOME="$folder/home/.cache"
export XDG_RUNTIME_DIR="$folder/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The session bus, in the foreground of its own process so that its pid is
# ours to stop; it prints its address once it listens.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$folder/bus" --print-address=3 \
    3> "$folder/bus.address" > "$folder/bus.log" 2>&1 &
bus=$!
deadline=$((SECONDS + 30))
until [ -s "$folder/bus.address" ]; do
    kill -0 "$bus" 2>/dev/null || { echo "with_ibus.sh: the session bus did not start:" >&2; cat "$folder/bus.log" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "with_ibus.sh: the session bus did not report its address in 30 s" >&2; exit 1; }
    sleep 0.05
done
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$folder/bus.address")

# The daemon writes its address file under $XDG_CONFIG_HOME/ibus/bus once it
# serves; Qt's input context reads it from there.
ibus-daemon --replace --panel=disable --emoji-extension=disable > "$folder/ibus.log" 2>&1 &
daemon=$!
deadline=$((SECONDS + 30))
until compgen -G "$XDG_CONFIG_HOME/ibus/bus/*" > /dev/null && ibus address > /dev/null 2>&1; do
    kill -0 "$daemon" 2>/dev/null || { echo "with_ibus.sh: ibus-daemon ended:" >&2; cat "$folder/ibus.log" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "with_ibus.sh: ibus-daemon did not serve in 30 s:" >&2; cat "$folder/ibus.log" >&2; exit 1; }
    sleep 0.1
done
# The file is also named in the environment, where Qt looks first: a test
# program may move XDG_CONFIG_HOME to a folder of its own.
IBUS_ADDRESS_FILE=$(compgen -G "$XDG_CONFIG_HOME/ibus/bus/*" | head -n 1)
export IBUS_ADDRESS_FILE QT_IM_MODULE=ibus
unset XMODIFIERS

# The input context's log says whether keys went through the daemon at all:
# a run in which none did tested nothing of it.
export QT_LOGGING_RULES="qt.qpa.input.methods.debug=true"
"$@" 2> "$folder/stderr" &
command=$!
status=0
wait "$command" || status=$?
command=""
grep -v '^qt\.qpa\.input\.methods' "$folder/stderr" >&2 || true
if [ "$status" -eq 0 ] && ! grep -q 'filterEventFinished' "$folder/stderr"; then
    echo "with_ibus.sh: no key went through the input method (Qt did not connect to ibus-daemon)" >&2
    status=1
fi
exit "$status"
