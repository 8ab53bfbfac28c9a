// The folded view over a large Pascal text with many folded procedures:
// mapping text lines to view lines and back, folding and unfolding all, and
// one edit above every fold.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/highlight/pascal_source_gen.h"
#include "display/fold/folded_view.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_string_list.h"
#include "text/text_views_manager.h"
#include "text/undo_list.h"

namespace vor {
namespace {

bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

int32_t TargetLines() { return Small() ? 20000 : 1000000; }
int32_t TargetFolds() { return Small() ? 200 : 10000; }

// One text, its highlighter and a folded view over it, made once.
struct FoldFixture {
    TVorEditStringList store;
    std::unique_ptr<TVorTextViewsManager> manager;
    TVorEditFoldedView* view = nullptr;
    TVorPasHighlighter highlighter;
    std::vector<int32_t> headers;  // lines that open a foldable block

    FoldFixture() {
        // About 22 bytes per generated line.
        std::string text = bench::GeneratePascalSource(static_cast<size_t>(TargetLines()) * 22);
        store.SetText(text);
        while (store.GetCount() > TargetLines()) store.Delete(store.GetCount() - 1);
        store.GetUndoList()->Lock();
        manager = std::make_unique<TVorTextViewsManager>(&store, TVorTopViewChangedEvent());
        view = static_cast<TVorEditFoldedView*>(
            manager->AddTextView(std::make_unique<TVorEditFoldedView>(nullptr, nullptr)));
        highlighter.AttachToLines(&store);
        highlighter.SetCurrentLines(view->LowerLines());
        highlighter.ScanRanges();
        view->SetHighlighter(&highlighter);
        for (int32_t i = 0; i < store.GetCount(); ++i)
            if (view->FoldProvider().OpenNodeCount(i, 0) > 0) headers.push_back(i);
    }
    ~FoldFixture() {
        view->FoldProvider().SetHighlighter(nullptr);
        highlighter.DetachFromLines(&store);
    }

    // Folds `folds` blocks spread evenly over the text (the last block of
    // each chosen header line).
    void FoldSpread(int32_t folds) {
        view->UnfoldAll();
        const size_t step = std::max<size_t>(1, headers.size() / static_cast<size_t>(folds));
        int32_t done = 0;
        for (size_t i = 0; i < headers.size() && done < folds; i += step, ++done)
            view->FoldLine(headers[i], -1, 1, false, 1);
    }
};

FoldFixture& Fixture() {
    static FoldFixture f;
    return f;
}

void BM_FoldTextToViewIndex(benchmark::State& state) {
    FoldFixture& f = Fixture();
    f.FoldSpread(static_cast<int32_t>(state.range(0)));
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> line(0, f.store.GetCount() - 1);
    int64_t sum = 0;
    for (auto _ : state) sum += f.view->TextToViewIndex(line(rng));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["hidden_lines"] = f.store.GetCount() - f.view->GetViewedCount();
}
BENCHMARK(BM_FoldTextToViewIndex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

void BM_FoldViewToTextIndex(benchmark::State& state) {
    FoldFixture& f = Fixture();
    f.FoldSpread(static_cast<int32_t>(state.range(0)));
    std::mt19937 rng(2);
    std::uniform_int_distribution<int32_t> line(0, f.view->GetViewedCount() - 1);
    int64_t sum = 0;
    for (auto _ : state) sum += f.view->ViewToTextIndex(line(rng));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FoldViewToTextIndex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

// Folding every block of the outermost group, then unfolding everything.
void BM_FoldAllUnfoldAll(benchmark::State& state) {
    FoldFixture& f = Fixture();
    int64_t folds = 0;
    for (auto _ : state) {
        f.view->FoldToLevel(0);
        folds = f.store.GetCount() - f.view->GetViewedCount();
        f.view->UnfoldAll();
    }
    state.SetItemsProcessed(state.iterations() * f.store.GetCount());
    state.counters["hidden_lines"] = static_cast<double>(folds);
}
BENCHMARK(BM_FoldAllUnfoldAll)->Unit(benchmark::kMillisecond);

// One line inserted and removed again above all folds: the folds move by
// changing offsets along one path.
void BM_FoldEditAboveAllFolds(benchmark::State& state) {
    FoldFixture& f = Fixture();
    f.FoldSpread(TargetFolds());
    for (auto _ : state) {
        f.view->EditLinesInsert(1, 1, "");
        f.view->EditLinesDelete(1, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["hidden_lines"] = f.store.GetCount() - f.view->GetViewedCount();
}
BENCHMARK(BM_FoldEditAboveAllFolds)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vor
