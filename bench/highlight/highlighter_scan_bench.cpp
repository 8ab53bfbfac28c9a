#include "highlight/highlighter_base.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/highlight/comment_highlighter.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::string(small) == "1";
}

// 2.7 million lines of about 37 bytes (100 MB); 27,000 when small.
int32_t LineCount() { return Small() ? 27000 : 2700000; }
// Where the line breaks go: the middle of the text.
int32_t EditLine() { return LineCount() / 2; }

// Source-like lines, 36 bytes and a line feed each; every hundred lines a
// block comment spans three lines.
const std::string& SourceText() {
    static const std::string text = [] {
        std::string t;
        const int32_t n = LineCount();
        t.reserve(static_cast<size_t>(n) * 37);
        char buf[64];
        for (int32_t i = 0; i < n; ++i) {
            switch (i % 100) {
                case 0: std::snprintf(buf, sizeof buf, "/* block comment number %010d", i); break;
                case 1: std::snprintf(buf, sizeof buf, "   still inside the comment here  "); break;
                case 2: std::snprintf(buf, sizeof buf, "   ends */ value_%08d = 1;     ", i); break;
                default: std::snprintf(buf, sizeof buf, "    ident_%08d = val + 42; # c", i); break;
            }
            std::string line(buf);
            line.resize(36, ' ');
            t += line;
            t += '\n';
        }
        return t;
    }();
    return text;
}

// A store with the whole text, the highlighter attached and current.
struct Fixture {
    TVorEditStringList lines;
    test::TCommentHighlighter hl;
    Fixture() {
        lines.SetText(SourceText());
        hl.AttachToLines(&lines);
        hl.SetCurrentLines(&lines);
    }
    ~Fixture() {
        while (lines.GetRange(hl.GetRangeKey()) != nullptr) hl.DetachFromLines(&lines);
    }
};

// The whole text rescanned at once (as after loading a file).
void BM_ScanRangesWholeText(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.hl.CurrentRanges()->InvalidateAll();
        f.hl.ScanRanges();
    }
    state.SetItemsProcessed(state.iterations() * f.lines.GetCount());
    state.counters["bytes_per_line"] = static_cast<double>(SourceText().size()) / f.lines.GetCount();
}

// The value below which the given share (0..1) of the samples lie.
double Percentile(std::vector<double> samples, double share) {
    if (samples.empty()) return 0;
    const auto at = static_cast<size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// The whole text rescanned in idle steps; how long a step takes bounds how
// long the window waits. The median and the 99th percentile describe the
// steps; a single maximum would measure the machine's preemption instead.
void BM_ScanRangesChunkSteps(benchmark::State& state) {
    Fixture f;
    std::vector<double> stepUs;
    for (auto _ : state) {
        f.hl.CurrentRanges()->InvalidateAll();
        bool more = true;
        while (more) {
            const auto t0 = std::chrono::steady_clock::now();
            more = f.hl.ScanRangesChunk();
            const auto t1 = std::chrono::steady_clock::now();
            stepUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        f.hl.ScanRanges();  // clears a span left at the end of the text
    }
    state.SetItemsProcessed(state.iterations() * f.lines.GetCount());
    state.counters["median_step_us"] = Percentile(stepUs, 0.5);
    state.counters["p99_step_us"] = Percentile(stepUs, 0.99);
    state.counters["steps"] = static_cast<double>(stepUs.size()) / static_cast<double>(state.iterations());
}

// 1,000 line breaks in the middle of the text with the range list attached:
// every break opens a row in the line store and in the range list.
// With rescan: each edit is followed by the rescan the editor runs.
void LineBreaks(benchmark::State& state, bool rescan, bool attached = true) {
    constexpr int32_t kEdits = 1000;
    double editUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto f = std::make_unique<Fixture>();
        f->hl.ScanRanges();
        if (!attached) f->hl.DetachFromLines(&f->lines);
        const int32_t logY = EditLine() + 1;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kEdits; ++i) {
            f->lines.EditLineBreak(10, logY);
            if (rescan) f->hl.ScanRanges();
        }
        editUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
    state.counters["us_per_edit"] = editUs / static_cast<double>(state.iterations() * kEdits);
}

void BM_LineBreaksInTheMiddle(benchmark::State& state) { LineBreaks(state, false); }
void BM_LineBreaksInTheMiddleWithRescan(benchmark::State& state) { LineBreaks(state, true); }
// The same edits without a range list: the line store's own share.
void BM_LineBreaksInTheMiddleNoRangeList(benchmark::State& state) { LineBreaks(state, false, false); }

BENCHMARK(BM_ScanRangesWholeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanRangesChunkSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineBreaksInTheMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineBreaksInTheMiddleWithRescan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineBreaksInTheMiddleNoRangeList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
