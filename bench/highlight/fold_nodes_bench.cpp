#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/highlight/fold_test_highlighter.h"

namespace vor {
namespace {

int32_t LineCount() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return (small != nullptr && std::strcmp(small, "1") == 0) ? 1000 : 100000;
}

// Source-like text: nested blocks, blocks that close and reopen on one
// line, one-line blocks, strings and plain lines.
std::string MakeText(int32_t lines) {
    static const char* const kPattern[] = {
        "function f(a, b) {",
        "  if (a == b) {",
        "    call(\"text { not a block }\");",
        "  } | {",
        "    x = [1, 2, 3]; y = { 4 };",
        "  }",
        "  <nested <angles>>",
        "}",
        "plain line without any block",
        "",
    };
    constexpr int32_t kPatternLines = sizeof(kPattern) / sizeof(kPattern[0]);
    std::string text;
    for (int32_t i = 0; i < lines; ++i) {
        if (i > 0) text += '\n';
        text += kPattern[i % kPatternLines];
    }
    return text;
}

// The display's use: the fold nodes of every line, after one rescan.
void BM_FoldNodesEveryLine(benchmark::State& state) {
    const int32_t lines = LineCount();
    test::TBraceFixture f(MakeText(lines));
    int64_t nodes = 0;
    for (auto _ : state) {
        for (int32_t line = 0; line < lines; ++line) {
            TVorFoldNodeInfoList* list = f.Highlighter.FoldNodeInfo(line);
            nodes += list->Count();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["nodes_per_line"] =
        benchmark::Counter(static_cast<double>(nodes) / static_cast<double>(state.iterations() * lines));
}
BENCHMARK(BM_FoldNodesEveryLine)->Unit(benchmark::kMillisecond);

// The rescan that stores the interned end state of every line.
void BM_FoldScanAllRanges(benchmark::State& state) {
    const int32_t lines = LineCount();
    test::TBraceFixture f(MakeText(lines));
    for (auto _ : state) f.Highlighter.ScanAllRanges();
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["interned_states"] = static_cast<double>(f.Highlighter.RangeStore()->Count());
}
BENCHMARK(BM_FoldScanAllRanges)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
