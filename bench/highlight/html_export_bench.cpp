// HTML export of the generated Pascal source (about 5 MB): as the
// application exports a document whose lines the highlighter has already
// scanned, and from a text the highlighter has not seen (the export then
// scans every line first).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/highlight/pascal_source_gen.h"
#include "highlight/exporter_html.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

bool SmallRun() {
    // Only the exact value "1" selects the small run; unset or anything else, such as "true",
    // gives the full size.
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

// Bytes holds the size of the Pascal source, so both benchmarks report throughput against their
// input, not against the HTML they produce.
struct TExportText {
    TVorEditStringList Lines;
    TVorPasHighlighter Highlighter{nullptr};
    int64_t Bytes = 0;
    TExportText() {
        const std::string text = bench::GeneratePascalSource(SmallRun() ? 100 * 1024 : 5 * 1024 * 1024);
        Bytes = static_cast<int64_t>(text.size());
        Lines.SetText(text);
        // Colours as a user's settings would give them.
        const TColor colours[] = {0x008000, 0x800000, 0x0000C0, 0x808000, 0x804080};
        // Only even attributes are coloured, cycling through the five entries: attribute 0 takes
        // the first, 8 the fifth, and 10 wraps to the first again.
        for (int32_t i = 0; i < Highlighter.GetAttributeCount(); ++i)
            if (i % 2 == 0) Highlighter.GetAttribute(i)->SetForeground(colours[static_cast<size_t>(i / 2) % 5]);
    }
};

TExportText& Text() {
    // Built on the first call and then shared, so changes one benchmark makes to the highlighter
    // carry over to the next.
    static TExportText text;
    return text;
}

void BM_HtmlExportScannedDocument(benchmark::State& state) {
    TExportText& t = Text();
    // Attaching and scanning happen before the loop, which keeps their cost out of the measured
    // time.
    t.Highlighter.AttachToLines(&t.Lines);
    t.Highlighter.SetCurrentLines(&t.Lines);
    t.Highlighter.ScanRanges();
    TVorExporterHTML exporter;
    exporter.SetHighlighter(&t.Highlighter);
    exporter.SetExportAsText(true);
    exporter.SetTitle("bench.pas");
    int64_t out = 0;
    for (auto _ : state) {
        exporter.ExportAll(&t.Lines);
        // Overwritten on every pass, so output_MB is the buffer size after the last export, not a
        // sum.
        out = exporter.GetBufferSize();
        benchmark::DoNotOptimize(exporter.Buffer().data());
    }
    // Balances the attach above, since the highlighter outlives this benchmark.
    t.Highlighter.DetachFromLines(&t.Lines);
    state.SetBytesProcessed(state.iterations() * t.Bytes);
    state.SetItemsProcessed(state.iterations() * t.Lines.GetCount());
    state.counters["output_MB"] = static_cast<double>(out) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HtmlExportScannedDocument)->Unit(benchmark::kMillisecond);

void BM_HtmlExportWithScan(benchmark::State& state) {
    TExportText& t = Text();
    TVorExporterHTML exporter;
    // No attach or scan comes first here, so any scanning the export does is timed with it.
    exporter.SetHighlighter(&t.Highlighter);
    exporter.SetExportAsText(true);
    for (auto _ : state) {
        exporter.ExportAll(&t.Lines);
        benchmark::DoNotOptimize(exporter.Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
    state.SetItemsProcessed(state.iterations() * t.Lines.GetCount());
}
BENCHMARK(BM_HtmlExportWithScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
