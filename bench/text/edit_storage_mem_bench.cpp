#include "text/edit_storage_mem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace vor {
namespace {

int64_t Rows() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return (small != nullptr && std::string(small) == "1") ? 2000 : 200000;
}

// Lines added one by one at the end, as typing does: the capacity grows by
// eight rows each time it runs out, so the cost is quadratic and the size is
// kept smaller.
template <class Storage>
void AppendRows(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(Rows() / 10);
    for (auto _ : state) {
        Storage s;
        for (int32_t i = 0; i < rows; ++i) s.InsertRows(i, 1);
        benchmark::DoNotOptimize(s.Memory());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// One line inserted and deleted again near the top of a long text: the gap
// stays at the place of the change, so nothing else moves.
template <class Storage>
void InsertNearTop(benchmark::State& state) {
    const auto rows = static_cast<int32_t>(Rows());
    Storage s;
    s.InsertRows(0, rows);
    for (auto _ : state) {
        s.InsertRows(10, 1);
        s.DeleteRows(10, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(rows));
}

BENCHMARK_TEMPLATE(AppendRows, TVorEditStorageMemPod<void*>);
BENCHMARK_TEMPLATE(AppendRows, TVorEditStorageMemT<std::string>);
BENCHMARK_TEMPLATE(InsertNearTop, TVorEditStorageMemPod<void*>);
BENCHMARK_TEMPLATE(InsertNearTop, TVorEditStorageMemT<std::string>);

}  // namespace
}  // namespace vor
