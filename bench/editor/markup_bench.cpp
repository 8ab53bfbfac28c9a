// Highlighting every occurrence of a common word in a shown editor over a
// 1,000,000-line Pascal text (20,000 lines with VOR_BENCH_SMALL=1), through
// the editor's own highlight-all markup and its search engine: marking one
// screen for a new term, and following the view by one page when scrolling
// (with a plain scroll step, no term, as the baseline).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/editor/bench_editor_support.h"
#include "display/markup/markup_highlight_all.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace vor {
namespace {

// The word searched: common in the generated source.
const char* const kTerm = "end";

struct TMarkupEditor {
    TMarkupEditor() {
        bench::EnsureApplication();
        const int32_t lines = bench::SmallText() ? 20000 : 1000000;
        edit = std::make_unique<TVorEdit>();
        bench::ShowPascal(*edit, highlighter, lines);
        lineCount = edit->GetViewedTextBuffer()->GetCount();
        TVorSelectedColor colour;
        colour.SetBackground(clYellow);
        edit->SetHighlightAllColor(&colour);
    }
    ~TMarkupEditor() { edit->SetHighlighter(nullptr); }

    // One page down, back to the top at the end of the text.
    void ScrollOnePage() {
        int32_t top = edit->GetTopLine() + edit->GetLinesInWindow();
        if (top + edit->GetLinesInWindow() > lineCount) top = 1;
        edit->SetTopLine(top);
    }

    TVorPasHighlighter highlighter;
    std::unique_ptr<TVorEdit> edit;
    int32_t lineCount = 0;
};

TMarkupEditor& Editor() {
    static TMarkupEditor* editor = new TMarkupEditor;
    return *editor;
}

// A new term: the list is reset and the window around the view searched.
void BM_HighlightAllMarkOneScreen(benchmark::State& state) {
    TMarkupEditor& e = Editor();
    TVorEditMarkupHighlightAll& markup = *e.edit->MarkupHighlightAll();
    e.edit->SetTopLine(e.lineCount / 2);
    int64_t matches = 0;
    for (auto _ : state) {
        markup.SetSearchString("");
        markup.SetSearchString(kTerm);
        matches += markup.MatchCount();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matches"] = benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kAvgIterations);
    state.counters["lines"] = e.lineCount;
    markup.SetSearchString("");
}
BENCHMARK(BM_HighlightAllMarkOneScreen)->Unit(benchmark::kMicrosecond);

// Scrolling by one page with the term highlighted: the markup drops what
// left the window and searches what came in.
void BM_HighlightAllScrollStep(benchmark::State& state) {
    TMarkupEditor& e = Editor();
    TVorEditMarkupHighlightAll& markup = *e.edit->MarkupHighlightAll();
    e.edit->SetTopLine(1);
    markup.SetSearchString(kTerm);
    for (auto _ : state) {
        e.ScrollOnePage();
        benchmark::DoNotOptimize(markup.MatchCount());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matches_known"] = markup.MatchCount();
    markup.SetSearchString("");
}
BENCHMARK(BM_HighlightAllScrollStep)->Unit(benchmark::kMicrosecond);

// The same scroll step without a term: what the editor costs by itself.
void BM_ScrollStepWithoutTerm(benchmark::State& state) {
    TMarkupEditor& e = Editor();
    e.edit->MarkupHighlightAll()->SetSearchString("");
    e.edit->SetTopLine(1);
    for (auto _ : state) e.ScrollOnePage();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollStepWithoutTerm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vor
