#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts the main job. The
# editor window does not exist yet: until it does, this builds everything and
# runs the benchmarks at full size.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs"
echo "The editor window is not built yet; running the benchmarks instead."
for b in build/release/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b"
done
