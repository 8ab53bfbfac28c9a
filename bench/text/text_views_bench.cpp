// Calls through a stack of text views: widths and character stepping asked
// of the top of five layers, compared with asking the line list directly
// (the group targets should make the difference one forward). And the whole
// text set and read through the string-list facade.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/text/vector_lines.h"
#include "text/edit_lines.h"
#include "text/edit_strings_linked.h"
#include "text/text_views_manager.h"

namespace {

using vor::test::TVectorLines;

// Builds each fixture before the timing loop, so only the calls inside the loop are measured.
// Widths sends one and the same call either to the top view or to the line list itself, so its two
// results differ only by the path through the layers. The facade benchmarks use no views: they
// fill a TVorEditLines over a bare TVectorLines from Document. Setting VOR_BENCH_SMALL to exactly
// "1" shrinks the line to 200 bytes and the document to 2,000 lines.
bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

class TPassLayer : public vor::TVorEditStringsLinked {};

struct Stack {
    TVectorLines lines;
    // Holds a pointer to lines, so lines must stay declared above it: members are built in order
    // and destroyed in reverse.
    vor::TVorTextViewsManager manager{&lines, nullptr};
    std::string line;

    Stack() {
        line.assign(Small() ? 200 : 2000, 'x');
        lines.Add(line);
        for (int i = 0; i < 5; ++i) manager.AddTextView(std::make_unique<TPassLayer>());
    }
};

void Widths(benchmark::State& state, bool throughViews) {
    Stack s;
    vor::TVorEditStrings& target = throughViews ? static_cast<vor::TVorEditStrings&>(*s.manager.TopView())
                                                : static_cast<vor::TVorEditStrings&>(s.lines);
    std::vector<uint8_t> widths(s.line.size());
    for (auto _ : state) {
        target.DoGetPhysicalCharWidths(s.line.data(), static_cast<int32_t>(s.line.size()), 0, widths.data());
        benchmark::DoNotOptimize(widths.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WidthsDirect(benchmark::State& state) { Widths(state, false); }
void BM_WidthsThroughFiveViews(benchmark::State& state) { Widths(state, true); }
BENCHMARK(BM_WidthsDirect);
BENCHMARK(BM_WidthsThroughFiveViews);

void BM_CharSteppingThroughFiveViews(benchmark::State& state) {
    Stack s;
    vor::TVorEditStrings& top = *s.manager.TopView();
    int32_t pos = 1;
    for (auto _ : state) {
        pos = top.DoBytePosAddChars(s.line, pos, 1, 0);
        if (pos > static_cast<int32_t>(s.line.size())) pos = 1;
        benchmark::DoNotOptimize(pos);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharSteppingThroughFiveViews);

std::string Document(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "procedure Line" + std::to_string(i) + "; begin end;\r\n";
    return text;
}

void BM_FacadeSetText(benchmark::State& state) {
    const std::string text = Document(Small() ? 2000 : 50000);
    // Lives across iterations: the first SetText meets an empty list, later ones a list that
    // already holds the document.
    TVectorLines lines;
    vor::TVorEditLines facade(&lines);
    for (auto _ : state) facade.SetText(text);
    state.SetItemsProcessed(state.iterations() * lines.GetCount());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FacadeSetText);

void BM_FacadeGetText(benchmark::State& state) {
    const std::string text = Document(Small() ? 2000 : 50000);
    TVectorLines lines;
    vor::TVorEditLines facade(&lines);
    // Filled once outside the loop, so the timing covers reading alone.
    facade.SetText(text);
    for (auto _ : state) benchmark::DoNotOptimize(facade.GetText());
    state.SetItemsProcessed(state.iterations() * lines.GetCount());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FacadeGetText);

}  // namespace
