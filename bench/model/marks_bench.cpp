// Marks following edits: inserting lines at the top of a long text and
// deleting them again, with the marks spread over the text. An edit costs a
// walk down the tree of mark lines, so the time per edit grows with the
// tree's height, not with the number of marks (compare the three sizes).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/edit_marks.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"
#include "text/text_views_manager.h"

namespace {

using namespace vor;

bool SmallRun() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small && std::strcmp(small, "1") == 0;
}

struct Fixture {
    explicit Fixture(int32_t lineCount, int32_t markCount) {
        std::string text;
        text.reserve(static_cast<size_t>(lineCount) * 12);
        for (int32_t i = 0; i < lineCount; ++i) text += "line text\n";
        store.SetText(text);
        store.GetUndoList()->Clear();
        manager = std::make_unique<TVorTextViewsManager>(&store, TVorTopViewChangedEvent());
        top = manager->AddTextView(std::make_unique<TVorEditStringsLinked>());
        marks = std::make_unique<TVorEditMarkList>(nullptr, top);
        const int32_t step = lineCount / markCount;
        for (int32_t i = 0; i < markCount; ++i) {
            auto* m = new TVorEditMark(nullptr);
            m->SetLine(1 + i * step);
            m->SetColumn(3);
            marks->Add(m);
        }
    }
    ~Fixture() {
        marks.reset();
        manager.reset();
    }
    TVorEditStringList store;
    std::unique_ptr<TVorTextViewsManager> manager;
    TVorEditStringsLinked* top = nullptr;
    std::unique_ptr<TVorEditMarkList> marks;
};

// One iteration: 1,000 single-line inserts at the top, then 1,000 single-line
// deletes there (2,000 edits).
void BM_MarksFollowLineEditsAtTheTop(benchmark::State& state) {
    const int32_t lines = SmallRun() ? 20000 : 1000000;
    const auto markCount = static_cast<int32_t>(SmallRun() ? state.range(0) / 100 : state.range(0));
    const int32_t edits = SmallRun() ? 50 : 1000;
    Fixture f(lines, markCount);
    for (auto _ : state) {
        for (int32_t i = 0; i < edits; ++i) f.top->EditLinesInsert(1, 1, "");
        for (int32_t i = 0; i < edits; ++i) f.top->EditLinesDelete(1, 1);
        state.PauseTiming();
        f.store.GetUndoList()->Clear();
        state.ResumeTiming();
    }
    if (f.marks->Count() != markCount) state.SkipWithError("marks lost");
    state.SetItemsProcessed(state.iterations() * 2 * edits);
    state.counters["marks"] = markCount;
}
BENCHMARK(BM_MarksFollowLineEditsAtTheTop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The mark list's own reaction to those edits, without the line store's
// work: one line inserted at the top and removed again per item pair.
void BM_MarkListReactsToLinesAtTheTop(benchmark::State& state) {
    const int32_t lines = SmallRun() ? 20000 : 1000000;
    const auto markCount = static_cast<int32_t>(SmallRun() ? state.range(0) / 100 : state.range(0));
    Fixture f(lines, markCount);
    for (auto _ : state) {
        f.marks->LinesEdited(f.top, 1, 1, 0, 1, "");
        f.marks->LinesEdited(f.top, 1, 1, 0, -1, "");
    }
    if (f.marks->Count() != markCount) state.SkipWithError("marks lost");
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["marks"] = markCount;
}
BENCHMARK(BM_MarkListReactsToLinesAtTheTop)->Arg(1000)->Arg(10000)->Arg(100000);

// The same edits on the text alone, for the share the marks add.
void BM_LineEditsWithoutMarks(benchmark::State& state) {
    const int32_t lines = SmallRun() ? 20000 : 1000000;
    const int32_t edits = SmallRun() ? 50 : 1000;
    Fixture f(lines, 1);
    f.marks.reset();
    for (auto _ : state) {
        for (int32_t i = 0; i < edits; ++i) f.top->EditLinesInsert(1, 1, "");
        for (int32_t i = 0; i < edits; ++i) f.top->EditLinesDelete(1, 1);
        state.PauseTiming();
        f.store.GetUndoList()->Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * edits);
}
BENCHMARK(BM_LineEditsWithoutMarks)->Unit(benchmark::kMillisecond);

}  // namespace
