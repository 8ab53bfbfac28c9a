#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts Vorlindo. With a file
# name it opens that file; without one it shows a generated Pascal sample.
# (Until the application's own windows exist this is one editor window with
# the Pascal highlighter.)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs" --target vorlindo
exec build/release/app/vorlindo "$@"
