#!/usr/bin/env bash
# A compiler launcher that only checks a source: the compiler reads it with
# its headers and instantiates its templates (-fsyntax-only) but generates no
# code; the object file asked for is left empty, so that the build tool
# counts it as made. scripts/test.sh compiles every test source alone with it.
# A precompiled header (-x c++-header) is compiled in full.
#
# --only=PREFIX (before the compiler, may be given more than once): a source
# whose path starts with none of the prefixes is not read at all, its object
# left empty as well. The test command's optimised tree compiles those file
# by file already; the check still has to make them, as the test programs'
# sources wait for the libraries they link.
set -euo pipefail
only=()
while [ $# -gt 0 ]; do
    case "$1" in
    --only=*) only+=("${1#--only=}"); shift ;;
    *) break ;;
    esac
done
out=""
src=""
prev=""
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    [ "$prev" = "-c" ] && src=$arg
    prev=$arg
done
if [ ${#only[@]} -gt 0 ] && [ -n "$src" ]; then
    wanted=false
    for prefix in "${only[@]}"; do
        case "$src" in "$prefix"*) wanted=true ;; esac
    done
    if [ "$wanted" = false ]; then
        if [ -n "$out" ]; then : > "$out"; fi
        exit 0
    fi
fi
# A precompiled header is the one output the checks read: it is made whole.
for arg in "$@"; do
    if [ "$arg" = "c++-header" ]; then exec "$@"; fi
done
"$@" -fsyntax-only
if [ -n "$out" ]; then : > "$out"; fi
