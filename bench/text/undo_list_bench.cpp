// Recording many small edits into an undo list: blocks that merge into
// longer steps (typing), then trimming the list to its maximum.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "text/undo_list.h"

namespace vor {
namespace {

// Records blocks of small text items into a fresh TVorEditUndoList on each iteration, then checks
// the shape of the result. The list calls back into the benchmark: one handler counts added undo
// steps, the other builds a caret item from the current value of the local caret. Moving that
// caret between blocks is what steers which blocks may merge. SmallRun selects the reduced sizes.
bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

class TBenchTextItem : public TVorEditUndoItem {
public:
    explicit TBenchTextItem(int32_t pos) : pos_(pos) {}
    bool PerformUndo(TVorObject*) override { return pos_ >= 0; }

private:
    int32_t pos_;
};

class TBenchCaretItem : public TVorEditUndoItem {
public:
    explicit TBenchCaretItem(int32_t x) : x_(x) {}
    bool IsCaretInfo() const override { return true; }
    // The cast is unchecked, so other must be a TBenchCaretItem as well.
    bool IsEqualContent(const TVorEditUndoItem& other) const override {
        return x_ == static_cast<const TBenchCaretItem&>(other).x_;
    }
    bool PerformUndo(TVorObject*) override { return true; }

private:
    int32_t x_;
};

// range(0): 0 = trim once at the end, 1 = keep the maximum all along.
void BM_UndoListMergeAndTrim(benchmark::State& state) {
    const bool small = SmallRun();
    const int64_t items = small ? 10'000 : 1'000'000;
    const int64_t blocks = small ? 1'000 : 100'000;
    // Comes to 10 in both sizes: 10,000 / 1,000 and 1,000,000 / 100,000.
    const int64_t perBlock = items / blocks;
    constexpr int64_t kBlocksPerStep = 10;  // typing runs that merge into one step
    constexpr int32_t kMax = 1024;
    const bool trimAllAlong = state.range(0) != 0;

    for (auto _ : state) {
        TVorEditUndoList list;
        int32_t caret = 0;
        int64_t addedCalls = 0;
        list.SetGroupUndo(true);
        list.SetMaxUndoActions(trimAllAlong ? kMax : std::numeric_limits<int32_t>::max());
        list.SetOnAddedUndo(TVorEditUndoAddedEvent(&list, &addedCalls, [&](TVorEditUndoList*) { ++addedCalls; }));
        list.SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent(
            &list, &caret, [&] { return std::make_unique<TBenchCaretItem>(caret); }));

        for (int64_t b = 0; b < blocks; ++b) {
            if (b % kBlocksPerStep == 0) caret += 1000;  // the caret jumps: a new step
            list.BeginBlock();
            list.SetCurrentReason(1);
            for (int64_t i = 0; i < perBlock; ++i) list.AddChange(std::make_unique<TBenchTextItem>(caret));
            // Moves before EndBlock, so the next block of the run starts at the caret where this
            // one ended. The first run goes from 1000 to 1010, then the jump makes it 2010.
            ++caret;
            list.EndBlock();
        }
        // For range(0) = 0 this is the first real limit; otherwise it repeats the one already set.
        list.SetMaxUndoActions(kMax);

        const int64_t steps = blocks / kBlocksPerStep;
        // The small run gives 100 steps, under kMax, so all must remain and full undo stay
        // possible. The large one gives 10,000, so 1,024 must remain and full undo be impossible.
        if (list.GroupCount() != std::min<int64_t>(steps, kMax) || addedCalls != blocks ||
            (steps > kMax) != list.FullUndoImpossible()) {
            state.SkipWithError("unexpected undo list shape");
            break;
        }
        benchmark::DoNotOptimize(list.PeekItem());
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["blocks"] = static_cast<double>(blocks);
}

BENCHMARK(BM_UndoListMergeAndTrim)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
