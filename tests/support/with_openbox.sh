#!/usr/bin/env bash
# Runs a command (on the X server of own_x_server.sh) under a window manager
# that asks windows whether they still answer: openbox, with a home of its
# own, so that its settings are the system's defaults whatever the machine's
# user set.
#
# Usage: with_openbox.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "with_openbox.sh: no DISPLAY (run it under own_x_server.sh)" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/vor-openbox.XXXXXX")
wm=""
command=""
. "$(dirname "$0")/clean_up_at_exit.sh"
vor_clean_up_at_exit "$folder" command wm

mkdir -p "$folder/home"
HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/config" XDG_CACHE_HOME="$folder/home/cache" \
    XDG_DATA_HOME="$folder/home/data" openbox --sm-disable > "$folder/openbox.log" 2>&1 &
wm=$!
# It announces itself on the root window once it manages the screen.
deadline=$((SECONDS + 30))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$wm" 2>/dev/null || { echo "with_openbox.sh: openbox ended:" >&2; cat "$folder/openbox.log" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "with_openbox.sh: openbox did not take over in 30 s" >&2; exit 1; }
    sleep 0.05
done

"$@" &
command=$!
status=0
wait "$command" || status=$?
command=""
exit "$status"
