#!/usr/bin/env bash
# The program as a whole beside other editors, each a whole process under
# Xvfb: start-up with an empty document (beside gedit, FeatherPad, Geany and
# Kate), and opening a 100 MB UTF-8 text (beside FeatherPad with 95 MiB, as it
# refuses files over 100 MiB, Geany and Kate), each until its window is shown
# and the process has gone idle. Prints, per program, the best of three runs
# in seconds and the peak memory of that run in MiB.
#
# Every program runs as an ordinary user (one of the peers refuses to run as
# root) with a HOME of its own that a first, uncounted run has seeded (so
# first-run questions and caches are behind it) and a session bus of its own.
# Installs what is missing, the peers too (only here, never for the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
vor_install_window_peers
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs" --target vorlindo

user=vorbench
id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
tmp=$(mktemp -d /tmp/vor-window-bench.XXXXXX)
chmod 755 "$tmp"
display=:97
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    pkill -u "$user" >/dev/null 2>&1 || true
    kill "$xvfb" >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

install -m 755 build/release/app/vorlindo "$tmp/vorlindo"
line='Zeile mit Umlauten äöü und Text, der die Breite füllt, so wie ein Mensch ihn schreibt.'
{ yes "$line" || true; } | head -c $((100 << 20)) >"$tmp/big.txt"
head -c $((95 << 20)) "$tmp/big.txt" >"$tmp/big95.txt"
chmod 644 "$tmp"/*.txt

now() { date +%s.%N; }
# CPU ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo gone; }

# One run: prints "seconds peak-MiB" of the program started by the command
# line, from its start until its first visible window exists and the
# process's CPU time has not moved for 300 ms.
run_once() {  # home, command...
    local home=$1
    shift
    local t0 wid="" pid prev cur last same=0 peak
    t0=$(now)
    runuser -u "$user" -- env -i HOME="$home" DISPLAY="$display" LANG=C.UTF-8 PATH=/usr/bin:/bin \
        XDG_RUNTIME_DIR="$home/run" dbus-run-session -- "$@" >/dev/null 2>&1 &
    local launcher=$!
    until [ -n "$wid" ]; do
        wid=$(xdotool search --onlyvisible --class '.' 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] || sleep 0.01
        if ! kill -0 "$launcher" 2>/dev/null || awk -v a="$t0" -v b="$(now)" 'BEGIN { exit !(b - a > 120) }'; then
            pkill -u "$user" >/dev/null 2>&1 || true
            echo "failed 0"
            return
        fi
    done
    pid=$(xdotool getwindowpid "$wid" 2>/dev/null || true)
    if [ -z "$pid" ]; then
        echo "failed 0"
        return
    fi
    prev=$(ticks "$pid")
    last=$(now)
    while [ "$same" -lt 6 ]; do
        sleep 0.05
        cur=$(ticks "$pid")
        if [ "$cur" = "$prev" ]; then
            same=$((same + 1))
        else
            same=0
            prev=$cur
            last=$(now)
        fi
    done
    peak=$(awk '/^VmHWM:/ { printf "%d", $2 / 1024 }' "/proc/$pid/status")
    pkill -u "$user" >/dev/null 2>&1 || true
    while pgrep -u "$user" >/dev/null 2>&1; do sleep 0.05; done
    awk -v a="$t0" -v b="$last" -v p="$peak" 'BEGIN { printf "%.3f %s\n", b - a, p }'
}

# Best of three counted runs after one seeding run; prints "seconds MiB".
measure() {  # name, command...
    local name=$1
    shift
    local home="$tmp/home-$name"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    chown -R "$user" "$home"
    run_once "$home" "$@" >/dev/null
    local best="" r
    for _ in 1 2 3; do
        r=$(run_once "$home" "$@")
        if [ -z "$best" ] || awk -v a="${r% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$r; fi
    done
    echo "$best"
}

report() {  # what, ours, then name=figure pairs of the peers
    local what=$1 ours=$2
    shift 2
    echo "== $what: Vorlindo ${ours% *} s, ${ours#* } MiB"
    local peer
    for peer in "$@"; do
        local name=${peer%%=*} fig=${peer#*=}
        awk -v n="$name" -v o="${ours% *}" -v t="${fig% *}" -v m="${fig#* }" \
            'BEGIN { printf "   %s %.3f s, %s MiB: ours takes %.2fx its time\n", n, t, m, o / t }'
    done
}

ours=$(measure vorlindo "$tmp/vorlindo")
gd=$(measure gedit gedit)
fp=$(measure featherpad featherpad)
ge=$(measure geany geany)
ka=$(measure kate kate)
report "start-up, empty document" "$ours" "gedit=$gd" "featherpad=$fp" "geany=$ge" "kate=$ka"

ours=$(measure vorlindo "$tmp/vorlindo" "$tmp/big.txt")
ours95=$(measure vorlindo "$tmp/vorlindo" "$tmp/big95.txt")
fp=$(measure featherpad featherpad "$tmp/big95.txt")
ge=$(measure geany geany "$tmp/big.txt")
ka=$(measure kate kate "$tmp/big.txt")
report "open 100 MB" "$ours" "geany=$ge" "kate=$ka"
report "open 95 MiB" "$ours95" "featherpad=$fp"
