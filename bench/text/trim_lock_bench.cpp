// The trailing-space trimmer's lock store under many edited lines: inside one
// lock (as one editor command holds it), a blank appended to each of 80,000
// lines (4,000 with VOR_BENCH_SMALL=1) front to back and back to front (the
// order of a backwards replace-all), and back to front with a line break
// typed after each blank, so that every edit also moves the entries behind
// it. Each edit should cost what it changes, in any order.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/text/view_stack.h"

namespace vor {
namespace {

bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

enum TOrder { kFrontToBack = 0, kBackToFront = 1, kBackToFrontWithBreaks = 2 };

void BM_TrimLockManyLines(benchmark::State& state) {
    const int32_t lines = SmallRun() ? 4000 : 80000;
    const auto order = static_cast<TOrder>(state.range(0));
    std::string text;
    for (int32_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        test::TViewStack s;
        s.store.SetText(text);
        s.trimmer->SetEnabled(true);
        s.caret.SetLine(1);
        TVorEditStrings& top = s.Top();
        state.ResumeTiming();
        s.trimmer->Lock();
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t y = order == kFrontToBack ? i + 1 : lines - i;
            const int32_t x = static_cast<int32_t>(top.GetString(y - 1).size()) + 1;
            top.EditInsert(x, y, " ");
            if (order == kBackToFrontWithBreaks) top.EditLineBreak(x + 1, y);
        }
        s.trimmer->UnLock();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_TrimLockManyLines)
    ->Arg(kFrontToBack)
    ->Arg(kBackToFront)
    ->Arg(kBackToFrontWithBreaks)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
