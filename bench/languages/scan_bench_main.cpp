// The scan benchmarks of every generated language input: its own main, which
// registers two benchmarks per input once every input has registered itself
// (the inputs do so while the program starts; the whole-process tool shares
// them without the benchmark library).

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/languages/language_inputs.h"
#include "highlight/languages/register_languages.h"

namespace vor::bench {
namespace {

// The text of one language, loaded and scanned once, for all its runs.
struct TBenchText {
    TVorEditStringList Lines;
    std::unique_ptr<TVorCustomHighlighter> Highlighter;
    int64_t Bytes = 0;
    explicit TBenchText(const TLanguageInput& input) {
        RegisterLanguageHighlighters();
        const TVorHighlighterClassInfo* info = HighlighterList().FindByLanguageName(input.Language);
        if (info == nullptr || !info->Create) throw std::runtime_error("no highlighter for " + input.Language);
        std::string text = input.Generate(BenchInputBytes());
        Bytes = static_cast<int64_t>(text.size());
        Lines.SetText(std::move(text));
        Highlighter = info->Create(nullptr);
        Highlighter->AttachToLines(&Lines);
        Highlighter->SetCurrentLines(&Lines);
        Highlighter->ScanRanges();
    }
    ~TBenchText() { Highlighter->DetachFromLines(&Lines); }
};

TBenchText& TextOf(const TLanguageInput* input) {
    static std::vector<std::pair<const TLanguageInput*, std::unique_ptr<TBenchText>>> texts;
    for (auto& [in, text] : texts)
        if (in == input) return *text;
    texts.emplace_back(input, std::make_unique<TBenchText>(*input));
    return *texts.back().second;
}

// Runs scan(highlighter, lines) over the language's text and reports bytes,
// lines and tokens per run.
void RunScan(benchmark::State& state, const TLanguageInput* input,
             int64_t (*scan)(TVorCustomHighlighter&, TVorEditStringList&)) {
    TBenchText* t = &TextOf(input);
    int64_t tokens = 0;
    for (auto _ : state) tokens += scan(*t->Highlighter, t->Lines);
    state.SetBytesProcessed(state.iterations() * t->Bytes);
    state.SetItemsProcessed(state.iterations() * t->Lines.GetCount());
    state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(t->Bytes) / 1e6;
}

// Two passes: the full rescan of the range states (as after loading), then
// the display's walk over every line.
void BM_ScanAndTokenWalk(benchmark::State& state, const TLanguageInput* input) { RunScan(state, input, ScanAndWalk); }

// One pass: every line scanned once from the state of the line before,
// every token's text and attribute taken and the line's end state stored (as
// the HTML export or a first paint of the whole text does).
void BM_ScanWithTokenWalk(benchmark::State& state, const TLanguageInput* input) {
    RunScan(state, input, ScanWalkingTokens);
}

void RegisterScanBenchmarks() {
    // The inputs are all registered by now, and their list no longer grows.
    for (const TLanguageInput& input : LanguageInputs()) {
        benchmark::RegisterBenchmark(("BM_ScanAndTokenWalk/" + input.Language).c_str(), BM_ScanAndTokenWalk, &input)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ScanWithTokenWalk/" + input.Language).c_str(), BM_ScanWithTokenWalk, &input)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace vor::bench

int main(int argc, char** argv) {
    vor::bench::RegisterScanBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
