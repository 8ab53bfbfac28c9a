// The line store: assigning a large text through the whole-text setter (time
// and memory of the store: its own count of the bytes it allocated, and the
// growth of the process's resident memory), and typing, undoing and redoing
// many single characters as separate undo steps.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "text/edit_string_list.h"
#include "text/undo_redo.h"

namespace vor {
namespace {

bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// About `bytes` of text in lines of 1 to 70 characters (35 on average) ended
// by CR LF, so 37 bytes per line on average.
std::string MakeText(size_t bytes) {
    std::string text;
    text.reserve(bytes + 128);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(1, 69);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz    (){};=+-0123456789";
    size_t c = 0;
    while (text.size() < bytes) {
        const int n = len(rng);
        for (int i = 0; i < n; ++i) text += kChars[(c++ * 7 + static_cast<size_t>(i)) % (sizeof(kChars) - 1)];
        text += "\r\n";
    }
    return text;
}

// Resident memory of the process (Linux), in bytes; 0 where unknown.
int64_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long long size = 0;
    long long resident = 0;
    const int n = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

void BM_AssignWholeText(benchmark::State& state) {
    const std::string text = MakeText(SmallRun() ? (size_t{1} << 20) : size_t{100} * 1000 * 1000);
    int64_t lineCount = 0;
    int64_t ownBytes = 0;
    int64_t residentBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t residentBefore = ResidentBytes();
        auto lines = std::make_unique<TVorEditStringList>();
        state.ResumeTiming();
        lines->SetText(text);
        state.PauseTiming();
        lineCount = lines->Count();
        ownBytes = lines->LineMemory().AllocatedBytes();
        residentBytes = ResidentBytes() - residentBefore;
        lines.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["lines"] = static_cast<double>(lineCount);
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["store_MB"] = static_cast<double>(ownBytes) / 1e6;
    state.counters["resident_MB"] = static_cast<double>(residentBytes) / 1e6;
    state.counters["bytes_per_line"] = static_cast<double>(ownBytes) / static_cast<double>(lineCount);
    state.counters["store_to_text"] = static_cast<double>(ownBytes) / static_cast<double>(text.size());
}
BENCHMARK(BM_AssignWholeText)->Unit(benchmark::kMillisecond);

// 10,000 characters typed as separate undo steps into a text of 1,000
// lines, then all undone, then all redone.
void BM_TypeUndoRedo(benchmark::State& state) {
    const int32_t chars = SmallRun() ? 500 : 10000;
    const std::string text = MakeText(37 * 1000);
    for (auto _ : state) {
        state.PauseTiming();
        TVorEditStringList lines;
        lines.SetText(text);
        lines.GetUndoList()->SetMaxUndoActions(chars + 1);
        lines.GetRedoList()->SetMaxUndoActions(chars + 1);
        TVorUndoRedoHooks hooks;
        hooks.IncreaseUpdateCount = [&lines]() { lines.BeginUpdate(&lines); };
        hooks.DecreaseUpdateCount = [&lines]() { lines.EndUpdate(&lines); };
        state.ResumeTiming();
        for (int32_t i = 0; i < chars; ++i) {
            InternalBeginUndoBlock(*lines.GetUndoList(), hooks);
            lines.EditInsert(1 + i % 200, 500, "x");
            InternalEndUndoBlock(*lines.GetUndoList(), hooks);
        }
        for (int32_t i = 0; i < chars; ++i) PerformUndoStep(lines, hooks);
        for (int32_t i = 0; i < chars; ++i) PerformRedoStep(lines, hooks);
        benchmark::DoNotOptimize(lines.Count());
    }
    state.SetItemsProcessed(state.iterations() * 3 * static_cast<int64_t>(chars));
}
BENCHMARK(BM_TypeUndoRedo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
