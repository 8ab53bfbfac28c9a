// The Pascal highlighter over a generated source of about 5 MB (units,
// classes, procedures, comments, strings, directives): a full rescan plus a
// token walk of every line, the fold nodes of every line, and the rescan
// cost of typing at the top of the file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/highlight/pascal_source_gen.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

struct TBenchText {
    TVorEditStringList Lines;
    TVorPasHighlighter Highlighter;
    int64_t Bytes = 0;
    TBenchText() {
        const std::string text = bench::GeneratePascalSource(Small() ? 100 * 1024 : 5 * 1024 * 1024);
        Bytes = static_cast<int64_t>(text.size());
        Lines.SetText(text);
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
    }
    ~TBenchText() { Highlighter.DetachFromLines(&Lines); }
};

TBenchText& Text() {
    static TBenchText text;
    return text;
}

// A full rescan and then the display's walk over every line: tokens and
// their attributes.
void BM_PasScanAndTokenWalk(benchmark::State& state) {
    TBenchText& t = Text();
    TVorPasHighlighter& h = t.Highlighter;
    const int32_t count = t.Lines.GetCount();
    int64_t tokens = 0;
    for (auto _ : state) {
        h.SetCurrentLines(&t.Lines);
        h.ScanAllRanges();
        for (int32_t i = 0; i < count; ++i) {
            h.StartAtLine(i);
            while (!h.GetEol()) {
                const char* start = nullptr;
                int32_t len = 0;
                h.GetTokenRef(start, len);
                benchmark::DoNotOptimize(h.GetTokenAttribute());
                ++tokens;
                h.Next();
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PasScanAndTokenWalk)->Unit(benchmark::kMillisecond);

// The scan alone (as a rescan of the whole text after a settings change).
void BM_PasScanAllRanges(benchmark::State& state) {
    TBenchText& t = Text();
    for (auto _ : state) {
        t.Highlighter.SetCurrentLines(&t.Lines);
        t.Highlighter.ScanAllRanges();
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
    state.SetItemsProcessed(state.iterations() * t.Lines.GetCount());
}
BENCHMARK(BM_PasScanAllRanges)->Unit(benchmark::kMillisecond);

// The fold node lists of every line, as the fold gutter asks for them.
void BM_PasFoldNodesOfEveryLine(benchmark::State& state) {
    TBenchText& t = Text();
    TVorPasHighlighter& h = t.Highlighter;
    h.SetCurrentLines(&t.Lines);
    h.ScanRanges();
    const int32_t count = t.Lines.GetCount();
    int64_t nodes = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) nodes += h.FoldNodeInfo(i)->CountAll();
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PasFoldNodesOfEveryLine)->Unit(benchmark::kMillisecond);

// Typing one character into an identifier at the top of the file and
// taking it back: the end state does not change, so only a few lines are
// rescanned per edit.
void BM_PasTypeAtTopSameState(benchmark::State& state) {
    TBenchText& t = Text();
    TVorPasHighlighter& h = t.Highlighter;
    h.SetCurrentLines(&t.Lines);
    h.ScanRanges();
    for (auto _ : state) {
        t.Lines.EditInsert(6, 1, "x");  // "unit Unit0;" -> "unit xUnit0;"
        h.ScanRanges();
        t.Lines.EditDelete(6, 1, 1);
        h.ScanRanges();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PasTypeAtTopSameState)->Unit(benchmark::kMicrosecond);

// Typing a comment opener at the top: every end state after it changes, so
// the rescan runs to the end of the text (and back when it is removed).
void BM_PasTypeAtTopOpensComment(benchmark::State& state) {
    TBenchText& t = Text();
    TVorPasHighlighter& h = t.Highlighter;
    h.SetCurrentLines(&t.Lines);
    h.ScanRanges();
    for (auto _ : state) {
        t.Lines.EditInsert(1, 2, "(*");
        h.ScanRanges();
        t.Lines.EditDelete(1, 2, 2);
        h.ScanRanges();
    }
    state.SetBytesProcessed(state.iterations() * 2 * t.Bytes);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PasTypeAtTopOpensComment)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
