// Column conversion on a long mixed line: ASCII, tabs, CJK (two cells) and
// combining marks. Once on one line (the width cache hits), once alternating
// between two lines (every conversion measures its line anew).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/text/view_stack.h"
#include "text/logical_physical_convertor.h"

namespace {

using vor::test::TViewStack;

// Times conversions between byte positions and display columns in both directions. Each benchmark
// builds its own fixture, which adds two lines to the view stack and prepares the positions to ask
// for, so the timed loop only converts and steps through that list. One item is one conversion.
size_t LineBytes() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return (small != nullptr && std::strcmp(small, "1") == 0) ? 1000 : 10000;
}

// Strings the six chunks together in turn and puts the letter after chunks 0, 7, 14 and so on,
// then cuts the text to exactly the given number of bytes. Two lines made with different ASCII
// letters therefore have the same byte layout.
std::string MixedLine(size_t bytes, char letter) {
    static const char* const kChunks[] = {"word ", "\t", "\xE4\xB8\xAD\xE6\x96\x87", "e\xCC\x81", "x = 1;", " "};
    std::string s;
    for (size_t k = 0; s.size() < bytes; ++k) {
        s += kChunks[k % 6];
        if (k % 7 == 0) s += letter;
    }
    s.resize(bytes);
    return s;
}

// Measured through the editor's real view stack (tab width 4).
struct Fixture {
    // Must stay declared before lines, which is bound to this object's top view when the members
    // are initialized in order.
    TViewStack stack{false, 4};
    vor::TVorEditStrings& lines = stack.Top();
    std::vector<int32_t> logPositions;   // character starts spread over the line
    std::vector<int32_t> physPositions;  // columns spread over the line

    Fixture() {
        const size_t bytes = LineBytes();
        lines.Add(MixedLine(bytes, 'a'));
        lines.Add(MixedLine(bytes, 'b'));
        const std::string line = lines.Strings(0);
        // Positions count from 1, so 1, 38, 75 and so on are taken, 271 of them for 10000 bytes.
        // Each is adjusted to a character, as a step of 37 bytes can land inside a multi-byte one.
        for (int32_t p = 1; p <= static_cast<int32_t>(line.size()); p += 37)
            logPositions.push_back(vor::Utf8BytePosAdjustToChar(line, p, 0));
        auto& conv = lines.ColumnConvertor();
        // The position just past the last byte gives the column where the line ends, which bounds
        // the columns sampled below.
        const int32_t lastCol = conv.LogicalToPhysicalShort(0, static_cast<int32_t>(line.size()) + 1);
        for (int32_t c = 1; c <= lastCol; c += 41) physPositions.push_back(c);
    }
};

void BM_LogicalToPhysical_CacheHit(benchmark::State& state) {
    Fixture f;
    auto& conv = f.lines.ColumnConvertor();
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.LogicalToPhysicalShort(0, f.logPositions[k]));
        // Wraps the index without a division in the timed loop; the list must not be empty, as its
        // first entry is read before any check.
        if (++k == f.logPositions.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PhysicalToLogical_CacheHit(benchmark::State& state) {
    Fixture f;
    auto& conv = f.lines.ColumnConvertor();
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.PhysicalToLogicalShort(0, f.physPositions[k]));
        if (++k == f.physPositions.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogicalToPhysical_AlternatingLines(benchmark::State& state) {
    Fixture f;
    auto& conv = f.lines.ColumnConvertor();
    size_t k = 0;
    int32_t line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.LogicalToPhysicalShort(line, f.logPositions[k]));
        line ^= 1;
        if (++k == f.logPositions.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PhysicalToLogical_AlternatingLines(benchmark::State& state) {
    Fixture f;
    auto& conv = f.lines.ColumnConvertor();
    size_t k = 0;
    int32_t line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conv.PhysicalToLogicalShort(line, f.physPositions[k]));
        line ^= 1;
        if (++k == f.physPositions.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LogicalToPhysical_CacheHit);
BENCHMARK(BM_PhysicalToLogical_CacheHit);
BENCHMARK(BM_LogicalToPhysical_AlternatingLines);
BENCHMARK(BM_PhysicalToLogical_AlternatingLines);

}  // namespace
