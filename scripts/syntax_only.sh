#!/usr/bin/env bash
# A compiler launcher that only checks a source: the compiler reads it with
# its headers and instantiates its templates (-fsyntax-only) but generates no
# code; the object file asked for is left empty, so that the build tool
# counts it as made. scripts/test.sh compiles every source alone with it.
set -euo pipefail
out=""
prev=""
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    prev=$arg
done
"$@" -fsyntax-only
if [ -n "$out" ]; then : > "$out"; fi
