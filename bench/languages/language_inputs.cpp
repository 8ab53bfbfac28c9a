#include "bench/languages/language_inputs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "highlight/languages/register_languages.h"

namespace vor::bench {

namespace {

std::vector<TLanguageInput>& Inputs() {
    static std::vector<TLanguageInput> inputs;
    return inputs;
}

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

void Register(TLanguageInput input) {
    Inputs().push_back(std::move(input));
    // The vector may grow; the benchmark keeps a stable copy of the record.
    const auto* stable = new TLanguageInput(Inputs().back());
    benchmark::RegisterBenchmark(("BM_ScanAndTokenWalk/" + stable->Language).c_str(), BM_ScanAndTokenWalk, stable)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ScanWithTokenWalk/" + stable->Language).c_str(), BM_ScanWithTokenWalk, stable)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

const std::vector<TLanguageInput>& LanguageInputs() { return Inputs(); }

const TLanguageInput* FindLanguageInput(std::string_view language) {
    for (const TLanguageInput& input : Inputs())
        if (input.Language == language) return &input;
    return nullptr;
}

std::string RepeatTemplate(std::string_view sourceTemplate, size_t bytes) {
    std::string text;
    text.reserve(bytes + sourceTemplate.size() + 64);
    for (int64_t n = 0; text.size() < bytes; ++n) {
        const std::string number = std::to_string(n);
        size_t from = 0;
        for (;;) {
            const size_t at = sourceTemplate.find("{N}", from);
            text.append(sourceTemplate.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
            if (at == std::string_view::npos) break;
            text += number;
            from = at + 3;
        }
    }
    return text;
}

TBenchInputRegistrar::TBenchInputRegistrar(std::string language, std::function<std::string(size_t)> generate) {
    Register({std::move(language), std::move(generate)});
}

TBenchInputRegistrar::TBenchInputRegistrar(std::string language, std::string_view sourceTemplate)
    : TBenchInputRegistrar(std::move(language),
                           [sourceTemplate](size_t bytes) { return RepeatTemplate(sourceTemplate, bytes); }) {}

namespace {

// The tokens of the current line, each with its text and attribute taken.
int64_t WalkTokens(TVorCustomHighlighter& h) {
    int64_t tokens = 0;
    while (!h.GetEol()) {
        const char* start = nullptr;
        int32_t len = 0;
        h.GetTokenRef(start, len);
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(h.GetTokenAttribute());
        ++tokens;
        h.Next();
    }
    return tokens;
}

}  // namespace

int64_t ScanAndWalk(TVorCustomHighlighter& h, TVorEditStringList& lines) {
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    const int32_t count = lines.GetCount();
    int64_t tokens = 0;
    for (int32_t i = 0; i < count; ++i) {
        h.StartAtLine(i);
        tokens += WalkTokens(h);
    }
    return tokens;
}

int64_t ScanWalkingTokens(TVorCustomHighlighter& h, TVorEditStringList& lines) {
    h.SetCurrentLines(&lines);
    const int32_t count = lines.GetCount();
    int64_t tokens = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0) h.StartAtLine(0);
        else h.ContinueNextLine();
        tokens += WalkTokens(h);
        h.StoreRangeAtLine(i);
    }
    return tokens;
}

size_t BenchInputBytes() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0 ? 100 * 1024 : 5 * 1024 * 1024;
}

}  // namespace vor::bench
