// Painting one screen of highlighted Pascal: 80 rows of 200 columns from
// line 500,000 of a 1,000,000-line text (smaller with VOR_BENCH_SMALL=1), to
// the recording canvas and to a QImage through the Qt canvas (also with
// visible blanks). The whole window with gutters and folds is measured in
// bench/editor/window_paint_bench.cpp.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../highlight/pascal_source_gen.h"
#include "display/markup/markup_manager.h"
#include "display/text_area.h"
#include "display/text_drawer.h"
#include "highlight/pascal_highlighter.h"
#include "platform/custom_control.h"
#include "platform/qt_canvas.h"
#include "platform/recording_canvas.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

// The application and the screen live until the process ends: Qt must not
// be torn down by the exit handlers.
void EnsureApp() {
    static QApplication* app = nullptr;
    if (app != nullptr || QApplication::instance() != nullptr) return;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_display";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
}

constexpr int32_t kRows = 80;
constexpr int32_t kCols = 200;

// The text, scanned once, and a text area showing kRows x kCols cells.
struct TAppFirst {
    TAppFirst() { EnsureApp(); }
};

struct TScreen {
    TScreen() {
        const int32_t lines = Small() ? 20000 : 1000000;
        const std::string source = bench::GeneratePascalSource(static_cast<size_t>(lines) * 30);
        size_t start = 0;
        while (store.GetCount() < lines) {
            size_t end = source.find('\n', start);
            if (end == std::string::npos) {
                start = 0;
                continue;
            }
            store.Add(source.substr(start, end - start));
            start = end + 1;
        }
        highlighter.AttachToLines(&store);
        highlighter.SetCurrentLines(&store);
        highlighter.ScanRanges();
        drawer = std::make_unique<TheTextDrawer>(0, &font);
        area = std::make_unique<TVorTextArea>(&control, drawer.get());
        manager.SetLines(&store);
        area->SetLinesView(&store);
        area->SetDisplayView(store.GetDisplayView());
        area->SetHighlighter(&highlighter);
        area->SetMarkupManager(&manager);
        area->SetBounds(0, 0, kRows * drawer->GetCharHeight(), kCols * drawer->GetCharWidth());
        area->SetTopLine(lines / 2);
    }
    ~TScreen() { highlighter.DetachFromLines(&store); }

    TAppFirst appFirst;  // the application exists before the first widget
    TVorEditStringList store;
    TVorPasHighlighter highlighter;
    TVorFont font;
    std::unique_ptr<TheTextDrawer> drawer;
    TVorCustomControl control;
    TVorEditMarkupManager manager;
    std::unique_ptr<TVorTextArea> area;
};

TScreen& Screen() {
    static TScreen* screen = new TScreen();
    return *screen;
}

void BM_PaintScreenRecording(benchmark::State& state) {
    TScreen& s = Screen();
    TVorRecordingCanvas canvas;
    for (auto _ : state) {
        canvas.Clear();
        s.area->Paint(canvas, s.area->Bounds());
        benchmark::DoNotOptimize(canvas.Calls.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PaintScreenRecording)->Unit(benchmark::kMillisecond);

void BM_PaintScreenImage(benchmark::State& state) {
    TScreen& s = Screen();
    QImage image(s.area->Right(), s.area->Bottom(), QImage::Format_RGB32);
    QPainter painter(&image);
    TVorQtCanvas canvas(painter);
    for (auto _ : state) {
        s.area->Paint(canvas, s.area->Bounds());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PaintScreenImage)->Unit(benchmark::kMillisecond);

// The same screen with visible blanks and tab markers ("·", "»"): every
// piece is drawn with an advance per character.
void BM_PaintScreenImageSpecialChars(benchmark::State& state) {
    TScreen& s = Screen();
    QImage image(s.area->Right(), s.area->Bottom(), QImage::Format_RGB32);
    QPainter painter(&image);
    TVorQtCanvas canvas(painter);
    s.area->SetVisibleSpecialChars({vscSpace, vscTabAtLast});
    for (auto _ : state) {
        s.area->Paint(canvas, s.area->Bounds());
        benchmark::ClobberMemory();
    }
    s.area->SetVisibleSpecialChars({});
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PaintScreenImageSpecialChars)->Unit(benchmark::kMillisecond);

// Scrolling by one page, painting each page: 1,000 pages per iteration.
void BM_ScrollPages(benchmark::State& state) {
    TScreen& s = Screen();
    QImage image(s.area->Right(), s.area->Bottom(), QImage::Format_RGB32);
    QPainter painter(&image);
    TVorQtCanvas canvas(painter);
    const int32_t pages = Small() ? 20 : 1000;
    const int32_t maxTop = s.store.GetCount() - kRows;
    for (auto _ : state) {
        int32_t top = 1;
        for (int32_t i = 0; i < pages; ++i) {
            top = top + kRows > maxTop ? 1 : top + kRows;
            s.area->SetTopLine(top);
            s.area->Paint(canvas, s.area->Bounds());
        }
        benchmark::ClobberMemory();
    }
    s.area->SetTopLine(s.store.GetCount() / 2);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
