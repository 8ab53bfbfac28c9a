#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "highlight/selected_color.h"

namespace vor {
namespace {

int64_t PieceCount() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return (small != nullptr && std::strcmp(small, "1") == 0) ? 100 : 10000;
}

// The painter's use: for every piece of a token, assign the token's
// attribute, set the piece's bounds, merge the covering colour sets (a
// translucent selection, a framed word highlight, a bold bracket mark) and
// resolve.
void BM_MergePieces(benchmark::State& state) {
    const int64_t pieces = PieceCount();
    TVorHighlighterAttributes token;
    token.SetBackground(clWhite);
    token.SetForeground(clBlack);

    TVorSelectedColor selection;
    selection.SetBackAlpha(128);
    selection.SetBackPriority(2);
    TVorSelectedColor word;
    word.SetBackground(clNone);
    word.SetForeground(clNone);
    word.SetFrameColor(clRed);
    word.SetFrameAlpha(64);
    word.SetFrameBoundsPhys(1, 40);
    TVorHighlighterAttributesModifier bracket;
    bracket.SetStyle({fsBold});
    bracket.SetStyleMask({fsBold});
    bracket.SetBackground(clYellow);
    bracket.SetBackAlpha(200);
    const std::vector<const TVorHighlighterAttributesModifier*> sets = {&selection, &word, &bracket};

    TVorSelectedColorMergeResult result;
    uint64_t checksum = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < pieces; ++i) {
            const auto start = static_cast<int32_t>(1 + (i % 10) * 4);
            const TVorColumnBound left{start, -1, 0}, right{start + 4, -1, 0};
            result.Assign(token);
            result.SetCurrentStartX(left);
            result.SetCurrentEndX(right);
            for (auto* s : sets) result.MergeWithBounds(s, left, right);
            result.ProcessMergeInfo();
            checksum += result.Background() + result.GetFrameSideColors(FrameSideTop);
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * pieces);
}
BENCHMARK(BM_MergePieces);

}  // namespace
}  // namespace vor
