// Printing a long document into a PDF file through Qt's printing (the
// program's printer service, page layout and safe file writer): time, pages
// and the memory the job takes at its peak beyond what the process held
// before. Two sizes show whether the cost grows linearly with the lines:
// 25,000 and 100,000 lines at full size, 1,000 and 4,000 with
// VOR_BENCH_SMALL=1.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/print/print_layout.h"
#include "app/services/qt_printer_service.h"
#include "bench/app/app_bench_support.h"
#include "text/string_list.h"

namespace {

using namespace vor;
using namespace vor::app;
using vor::app::bench::EnsureApplication;
using vor::app::bench::Small;

// Resident memory now and at its peak since the last reset, in bytes.
int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::atoll(line.c_str() + length + 1) * 1024;
    return 0;
}
// Starts a new peak (Linux: "5" to clear_refs resets the peak resident size).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_PrintIntoPdf(benchmark::State& state) {
    EnsureApplication();
    const auto count = static_cast<int32_t>(state.range(0));
    TVorStringList lines;
    for (int32_t i = 0; i < count; ++i)
        lines.Add("Zeile " + std::to_string(i + 1) + ": Text mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC, der die Zeile f\xC3\xBCllt.");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("druck.pdf"));
    QtPrinterService printer;
    printer.SelectPrinterByName(kPdfPrinterName);
    printer.SetOutputFile(file);
    TVorFont font;
    font.Name = "DejaVu Sans Mono";
    font.PixelSize = 10 * printer.YDPI() / 72;  // 10 points
    const TPrintMargins margins{10, 10, 10, 15};
    const TPageLayout layout = ComputePageLayout(printer, font, margins);
    int32_t pages = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = StatusBytes("VmRSS:");
        TVorCanvas& canvas = printer.BeginDoc();
        pages = PrintPages(printer, canvas, layout, margins, font, lines);
        printer.EndDoc();
        peak = std::max<int64_t>(peak, StatusBytes("VmHWM:") - before);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["pages"] = pages;
    state.counters["pdf_MiB"] = static_cast<double>(QFileInfo(file).size()) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_PrintIntoPdf)
    ->Arg(Small() ? 1000 : 25000)
    ->Arg(Small() ? 4000 : 100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
