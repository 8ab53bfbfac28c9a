#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts Vorlindo with the
# files named on the command line (each in a document of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs" --target vorlindo
exec build/release/app/vorlindo "$@"
