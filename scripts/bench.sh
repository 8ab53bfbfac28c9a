#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs them at
# full size. Arguments are passed to every benchmark program (for example
# --benchmark_filter=Keystroke).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
vor_install_deps "${VOR_BENCH_PACKAGES[@]}"
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=ON
cmake --build build/release -j "$jobs"
for b in build/release/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" "$@"
done
