// Highlight-all of a common word on a text of 1,000,000 lines (10,000 with
// VOR_BENCH_SMALL=1): the time to mark one screen for a new term, and the
// time per scroll step (one screen down, and a jump far away). The search
// here is a plain substring scan, so the figures show the markup's own cost
// around the view.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "display/markup/markup_highlight_all.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

// Drives a highlight-all markup over one shared text of four repeating phrases, three of which
// contain "the" once. Each benchmark makes its own markup with a 50-line window and a substring
// search provider, then changes the term or the top line and reads the match count. The small text
// is chosen by a VOR_BENCH_SMALL value that is not empty and does not begin with 0.
int32_t LineCount() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && *small != '\0' && *small != '0' ? 10000 : 1000000;
}

class TSubstringSearch : public TVorMarkupSearchProvider {
public:
    void Initialize(const std::string& pattern, uint32_t) override { pattern_ = pattern; }
    // Positions are 1-based and the end column is exclusive: "the" at offset 11 of "jumps over the
    // lazy dog" gives x 12 to 15. A forward search returns the first match; a backward one also
    // scans downwards, overwriting fs and fe so that the last match remains. Without a match both
    // stay untouched.
    bool FindNextMatch(TVorEditStrings& lines, TPoint start, TPoint end, bool backwards, TPoint& fs,
                       TPoint& fe) override {
        bool found = false;
        const int32_t last = std::min(end.y, lines.GetCount());
        for (int32_t y = std::max(start.y, 1); y <= last; ++y) {
            const std::string text = lines.GetString(y - 1);
            // The start column counts on the first line alone. An offset past the line's end is
            // harmless, as find then returns npos.
            size_t from = y == start.y ? static_cast<size_t>(std::max(start.x, 1) - 1) : 0;
            while (true) {
                const size_t p = text.find(pattern_, from);
                if (p == std::string::npos) break;
                const auto x = static_cast<int32_t>(p) + 1;
                const auto xe = x + static_cast<int32_t>(pattern_.size());
                // A match ending exactly at end.x still counts; later ones on this line end
                // further right, so the scan of it can stop.
                if (y == end.y && xe > end.x) break;
                fs = TPoint{x, y};
                fe = TPoint{xe, y};
                found = true;
                if (!backwards) return true;
                from = p + pattern_.size();
            }
            if (found && backwards && y == last) return true;
        }
        return found;
    }

private:
    std::string pattern_;
};

struct TText {
    TText() {
        const char* words[] = {"the quick brown fox", "jumps over the lazy dog", "and the end", "nothing here"};
        for (int32_t i = 0; i < LineCount(); ++i) lines.Add(words[i % 4]);
    }
    TVorEditStringList lines;
};

TText& Text() {
    static TText text;
    return text;
}

std::unique_ptr<TVorEditMarkupHighlightAll> MakeMarkup(int32_t top) {
    auto markup = std::make_unique<TVorEditMarkupHighlightAll>(nullptr, std::make_unique<TSubstringSearch>());
    markup->SetLines(&Text().lines);
    markup->SetLinesInWindow(50);
    markup->SetTopLine(top);
    markup->MarkupInfo().SetBackground(0x00FFFF);
    return markup;
}

void BM_HighlightAllMarkOneScreen(benchmark::State& state) {
    auto markup = MakeMarkup(LineCount() / 2);
    int64_t matches = 0;
    for (auto _ : state) {
        markup->SetSearchString("the");
        matches += markup->MatchCount();
        // Emptying the term makes the next iteration's "the" a change again; this clearing is part
        // of the measured time.
        markup->SetSearchString("");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["matches"] = benchmark::Counter(static_cast<double>(matches) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HighlightAllMarkOneScreen);

void BM_HighlightAllScrollOneScreen(benchmark::State& state) {
    auto markup = MakeMarkup(1);
    markup->SetSearchString("the");
    int32_t top = 1;
    const int32_t limit = LineCount() - 100;
    for (auto _ : state) {
        top += 50;
        // With 10000 lines the limit is 9900, so top runs 51, 101 and so on to 9851, and 9901
        // wraps to 1.
        if (top > limit) top = 1;
        markup->SetTopLine(top);
        benchmark::DoNotOptimize(markup->MatchCount());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["listed"] = static_cast<double>(markup->MatchCount());
}
BENCHMARK(BM_HighlightAllScrollOneScreen);

void BM_HighlightAllScrollJump(benchmark::State& state) {
    auto markup = MakeMarkup(1);
    markup->SetSearchString("the");
    uint32_t seed = 1;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        markup->SetTopLine(1 + static_cast<int32_t>(seed % static_cast<uint32_t>(LineCount() - 100)));
        benchmark::DoNotOptimize(markup->MatchCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HighlightAllScrollJump);

}  // namespace
}  // namespace vor
