#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer, UBSan and
# warnings as errors, runs the benchmarks once at a reduced size (so that they
# keep building and running), then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
jobs=$(vor_jobs)

# The optimised tree: the program, its libraries and the benchmarks, every
# source alone as a plain build (`cmake -S . -B build`: Release, file by
# file, no precompiled headers) compiles it, so that it also shows that each
# of them compiles by itself, with the warnings of an optimised build.
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_WERROR=ON -DVOR_BUILD_TESTS=OFF
cmake --build build/bench -j "$jobs"
for b in build/bench/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b (reduced size)"
    VOR_BENCH_SMALL=1 "$b" --benchmark_min_time=0.001
done

# The test sources alone, as a plain build compiles them: the sanitizer tree
# below compiles them in batches, where a header that a neighbour in the
# batch includes hides one a source forgot. Checked only
# (scripts/syntax_only.sh): no code is generated and nothing linked. The
# other sources were compiled so by the optimised tree above: the launcher
# passes them by (--only), though the test programs' sources wait for them.
# The compiler is the plain build's own (c++, g++ on Debian), so that every
# source of the plain build has met it alone. The compiler is named, as in
# the sanitizer tree below, so that a tree made earlier with another one is
# made anew rather than kept.
# Qt's and GoogleTest's headers are precompiled for it (and nothing of
# ours): a source that forgets one of those would pass here, one that
# forgets a header of ours fails.
cmake -S . -B build/includes -G Ninja -DCMAKE_CXX_COMPILER="$(command -v c++)" -DVOR_WERROR=ON -DVOR_BUILD_BENCH=OFF \
    -DVOR_PCH_TESTS_THIRD_PARTY=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$PWD/scripts/syntax_only.sh;--only=$PWD/tests/;--only=$PWD/build/includes/tests/"
ninja -C build/includes -j "$jobs" $(ninja -C build/includes -t targets all |
    sed -n 's/^\(tests\/[^:]*\.o\): CXX_COMPILER.*/\1/p')

# The sanitizer tree, with clang: it compiles these sanitized sources in
# well under half of g++'s time, the tests run as fast, and its warnings
# (errors here too) are a second opinion on every source. Line tables only
# (-g1): the sanitizers' reports still name file and line, at a fraction of
# the compile and link time of full debug information.
san_cxx=$(command -v clang++ || command -v c++)
cmake -S . -B build/test -G Ninja -DCMAKE_CXX_COMPILER="$san_cxx" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DVOR_WERROR=ON -DVOR_SANITIZE=ON -DVOR_BUILD_BENCH=OFF
cmake --build build/test -j "$jobs"

# The libFuzzer targets, briefly each, in a clang tree of their own
# (libFuzzer needs clang's coverage instrumentation): every highlighter's
# scan, the HTML export, the encodings, the settings file and the text
# transforms. Each starts from its checked-in corpus (tests/fuzz_corpus/);
# what it finds new stays in build/fuzz, an input that fails in
# build/fuzz/artifacts (keep it in the corpus as a regression case once
# fixed).
if command -v clang++ >/dev/null 2>&1; then
    CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DVOR_SANITIZE=ON -DVOR_FUZZ=ON -DVOR_BUILD_BENCH=OFF
    fuzz_targets="languages export_html encoding settings transforms"
    cmake --build build/fuzz -j "$jobs" --target $(printf 'fuzz_%s ' $fuzz_targets)
    # As many at a time as there are cores, each printing when it ends.
    fuzz_one() {
        local t=$1
        mkdir -p "build/fuzz/corpus/$t" "build/fuzz/artifacts/$t"
        local status=0
        LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan_qt.supp:print_suppressions=0" \
            "build/fuzz/tests/fuzz_$t" "build/fuzz/corpus/$t" "tests/fuzz_corpus/$t" \
            -max_total_time=10 -max_len=2048 -len_control=0 -timeout=20 -print_final_stats=1 \
            -artifact_prefix="build/fuzz/artifacts/$t/" > "build/fuzz/fuzz_$t.log" 2>&1 || status=$?
        printf '== fuzz_%s\n%s\n' "$t" "$(cat "build/fuzz/fuzz_$t.log")"
        return "$status"
    }
    export -f fuzz_one
    printf '%s\n' $fuzz_targets | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
fi

# Last, so that the test runner's summary closes the output.
ctest --test-dir build/test --output-on-failure -j "$jobs"
