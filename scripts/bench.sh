#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks optimised and runs them at
# full size. Arguments are passed to every benchmark program (for example
# --benchmark_filter=Keystroke).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
vor_install_deps
vor_install_bench_peers
jobs=$(vor_jobs)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=ON
cmake --build build/release -j "$jobs"
for b in build/release/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $b"
    "$b" "$@"
done

# The language highlighters against other highlighting programs, as whole
# processes on the same generated 5 MB source: theirs write HTML of it, ours
# reads it, scans it and walks every token with its attribute (verb scan), or
# exports it as the program's HTML export does and writes the file (verb
# export). The peers are installed by vor_install_bench_peers above (never
# for the tests). Each figure is the best of three runs.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
best_of_three() {
    local best="" t
    for _ in 1 2 3; do
        t=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>&1; } 2>&1 )
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
compare_with_peers() {  # verb, language, file extension, highlight syntax, source-highlight language
    local verb=$1
    shift
    local input="$tmp/input.$2"
    local ours_command=(build/release/bench/bench_language_file "$verb" "$1" "$input")
    if [ "$verb" = export ]; then ours_command+=("$tmp/ours.html"); fi
    build/release/bench/bench_language_file generate "$1" "$input" 5
    local ours theirs_h theirs_s
    ours=$(best_of_three "${ours_command[@]}")
    theirs_h=$(best_of_three highlight --syntax="$3" -i "$input" -o "$tmp/h.html")
    theirs_s=$(best_of_three source-highlight -s "$4" -i "$input" -o "$tmp/s.html")
    echo "== $1 ($verb), 5 MB, whole processes (seconds): ours $ours, highlight $theirs_h, source-highlight $theirs_s"
    awk -v o="$ours" -v h="$theirs_h" -v s="$theirs_s" \
        'BEGIN { printf "   faster than highlight: %.1fx, than source-highlight: %.1fx\n", h / o, s / o }'
    "${ours_command[@]}"
}
compare_language() { compare_with_peers scan "$@"; }
compare_language ObjectPascal pas pas pascal
compare_language C++ cpp cpp cpp
compare_language Python py python python
compare_language Perl pl perl perl
compare_language "Visual Basic" bas vb vbscript
compare_language "MS-DOS batch language" bat bat bat
compare_language "INI file" ini ini properties
compare_language "po language files" po po po
compare_language "Diff File" diff diff diff
compare_language Java java java java
compare_language "Cascading style sheets" css css css
compare_language SQL sql sql sql
compare_language "XML document" xml xml xml
compare_language Javascript js js javascript
compare_language PHP php php php
compare_language "HTML document" html html html
# The HTML export of a 5 MB Pascal file beside the peers writing HTML of it.
compare_with_peers export ObjectPascal pas pas pascal

# Replace-all through the replace window beside vim's :%s and sed -i on the
# same 100 MB text (the line bench_replace_window.cpp repeats), as whole
# processes for the peers; best of three each. The window's own figures are
# BM_ReplaceWindowReplaceAll (replacement alone) and
# BM_ReplaceWindowOpenReplaceSave (open, replace, save) of bench_app above.
replace_text="$tmp/replace.txt"
python3 - "$replace_text" <<'PY'
import sys
line = b"Der Wert word steht hier neben word und noch etwas mehr Text.\r\n"
n = (100 << 20) // len(line) + 1
with open(sys.argv[1], "wb") as f:
    f.write(line * n)
PY
peer_replace() {  # command...; runs on a fresh copy each time
    local best="" t
    for _ in 1 2 3; do
        cp "$replace_text" "$tmp/peer.txt"
        t=$( { TIMEFORMAT=%R; time "$@" "$tmp/peer.txt" >/dev/null 2>&1; } 2>&1 )
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
vim_replace() { vim -u NONE -es -c '%s/word/other/g' -c 'wq' "$1"; }
sed_replace() { sed -i 's/word/other/g' "$1"; }
ours_json="$tmp/ours.json"
build/release/bench/bench_app --benchmark_filter='BM_ReplaceWindow' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_out="$ours_json" --benchmark_out_format=json >/dev/null
ours_replace=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([b["real_time"]/1000 for b in d["benchmarks"] if b["name"].startswith("BM_ReplaceWindowReplaceAll") and b.get("aggregate_name")=="mean"][0])' "$ours_json")
ours_job=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([b["real_time"]/1000 for b in d["benchmarks"] if b["name"].startswith("BM_ReplaceWindowOpenReplaceSave") and b.get("aggregate_name")=="mean"][0])' "$ours_json")
vim_time=$(peer_replace vim_replace)
sed_time=$(peer_replace sed_replace)
echo "== replace all of a frequent word, 100 MB (seconds): window replace $ours_replace, window open+replace+save $ours_job, vim $vim_time, sed -i $sed_time"
awk -v o="$ours_replace" -v j="$ours_job" -v v="$vim_time" -v s="$sed_time" \
    'BEGIN { printf "   replace vs vim %.2fx (goal <= 0.5x), vs sed %.2fx (goal <= 2x); open+replace+save vs vim %.2fx, vs sed %.2fx\n", o / v, o / s, j / v, j / s }'

# The match list beside grep on the same 100 MB file: every occurrence of a
# word listed into the shown window (in-process, the text already loaded;
# BM_MatchListFirstList the first list of a fresh process, whose memory is
# all new to it) and grep -n / grep -in as whole processes in de_DE.UTF-8
# (writing their lines to a file), in the same run; and the sort command on
# 1,000,000 lines beside GNU sort -f on the same lines.
build/release/bench/bench_app --benchmark_filter='MatchList|GrepSameText|SortCommand|GnuSortSameDocument' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
