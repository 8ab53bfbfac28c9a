// Painting the whole editor window: one screen of 80 rows by 200 columns at
// line 500,000 of a 1,000,000-line highlighted Pascal text with 10,000 folded
// blocks (20,000 lines and 200 folds with VOR_BENCH_SMALL=1): the left gutter
// (marks, line numbers, change bars, separator, fold tree), the text and the
// right gutter with the line overview, to a QImage and to the recording
// canvas; and the left gutter alone for the same screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/editor/bench_editor_support.h"
#include "display/fold/fold_provider.h"
#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/gutter/gutter_line_overview.h"
#include "display/surface_manager.h"
#include "display/text_area.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "platform/qt_canvas.h"
#include "platform/recording_canvas.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

int32_t TargetLines() { return bench::SmallText() ? 20000 : 1000000; }
int32_t TargetFolds() { return bench::SmallText() ? 200 : 10000; }
constexpr int32_t kRows = 80;
constexpr int32_t kCols = 200;

// One shown editor sized to kRows x kCols text cells beside its gutters,
// with the line overview in the right gutter as the program has it.
struct TWindowScreen {
    TWindowScreen() {
        bench::EnsureApplication();
        edit = std::make_unique<TVorEdit>();
        TVorGutter* right = edit->RightGutter();
        overview = TVorObjectListItem::Create<TVorGutterLineOverview>(right->Parts());
        TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers())->SetPriority(9);
        TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers())->SetPriority(1);
        edit->Lines()->SetText(bench::PascalLines(TargetLines()));
        edit->ClearUndo();
        edit->SetHighlighter(&highlighter);
        highlighter.SetCurrentLines(edit->GetTextBuffer());
        highlighter.ScanRanges();
        edit->show();
        QApplication::processEvents();
        // The size that gives the wanted cells (the scroll bars take their
        // room once, so twice).
        for (int i = 0; i < 3; ++i) {
            const int32_t w = edit->width() - edit->ClientWidth() + edit->Gutter()->Width() + 2 +
                              kCols * edit->GetCharWidth() + right->Width();
            const int32_t h = edit->height() - edit->ClientHeight() + kRows * edit->GetLineHeight();
            edit->resize(w, h);
            QApplication::processEvents();
        }
        // Folds spread evenly over the text.
        TVorEditFoldedView& view = *edit->GetFoldedTextBuffer();
        std::vector<int32_t> headers;
        const int32_t count = edit->GetTextBuffer()->GetCount();
        for (int32_t i = 0; i < count; ++i)
            if (view.FoldProvider().OpenNodeCount(i, 0) > 0) headers.push_back(i);
        const size_t step = std::max<size_t>(1, headers.size() / static_cast<size_t>(TargetFolds()));
        for (size_t i = 0; i < headers.size() && folds < TargetFolds(); i += step, ++folds)
            view.FoldLine(headers[i], -1, 1, false, 1);
        const int32_t middle = count / 2;
        edit->SetTopLine(middle);
        edit->SetCaretXY(TPoint{3, edit->GetTopLine() + 5});
        // A few changed lines on the screen.
        for (int32_t i = 0; i < kRows; i += 7)
            edit->GetTextBuffer()->SetLineFlags(edit->ScreenRowToRow(i, true) - 1, {TVorEditStringFlag::sfModified});
        QApplication::processEvents();
        edit->Update();
        manager = edit->GetPaintArea();
        client = edit->ClientRect();
    }
    ~TWindowScreen() { edit->SetHighlighter(nullptr); }

    void Report(benchmark::State& state) const {
        state.SetItemsProcessed(state.iterations() * kRows);
        state.counters["rows"] = edit->GetLinesInWindow();
        state.counters["cols"] = edit->GetCharsInWindow();
        state.counters["folds"] = folds;
        state.counters["hidden_lines"] =
            edit->GetTextBuffer()->GetCount() - edit->GetFoldedTextBuffer()->GetViewedCount();
        state.counters["top_line"] = edit->GetTopLine();
    }

    TVorPasHighlighter highlighter;
    std::unique_ptr<TVorEdit> edit;
    TVorGutterLineOverview* overview = nullptr;
    TVorSurfaceManager* manager = nullptr;
    TRect client;
    int32_t folds = 0;
};

// Kept to the end of the process, like the application it needs.
TWindowScreen& Screen() {
    static TWindowScreen* screen = new TWindowScreen;
    return *screen;
}

// The window as the screen shows it: the editor's client area (left gutter,
// text, right gutter) and the overview's own window over its column.
void BM_WindowPaintImage(benchmark::State& state) {
    TWindowScreen& s = Screen();
    QImage image(s.client.right, s.client.bottom, QImage::Format_RGB32);
    QImage column(std::max(1, s.overview->Width()), std::max(1, s.overview->Height()), QImage::Format_RGB32);
    const TRect columnRect{0, 0, s.overview->Width(), s.overview->Height()};
    for (auto _ : state) {
        {
            QPainter painter(&image);
            TVorQtCanvas canvas(painter);
            s.manager->Paint(canvas, s.client);
        }
        {
            QPainter painter(&column);
            TVorQtCanvas canvas(painter);
            s.overview->PaintWinControl(canvas, columnRect);
        }
        benchmark::ClobberMemory();
    }
    s.Report(state);
}
BENCHMARK(BM_WindowPaintImage)->Unit(benchmark::kMillisecond);

void BM_WindowPaintRecording(benchmark::State& state) {
    TWindowScreen& s = Screen();
    TVorRecordingCanvas canvas;
    for (auto _ : state) {
        canvas.Clear();
        s.manager->Paint(canvas, s.client);
        benchmark::DoNotOptimize(canvas.Calls.data());
    }
    s.Report(state);
    state.counters["calls"] = static_cast<double>(canvas.Calls.size());
}
BENCHMARK(BM_WindowPaintRecording)->Unit(benchmark::kMillisecond);

// The left gutter of the same screen, alone.
void BM_WindowPaintLeftGutterImage(benchmark::State& state) {
    TWindowScreen& s = Screen();
    TVorSurface* area = s.manager->GetLeftGutterArea();
    QImage image(std::max(1, area->Right()), std::max(1, area->Bottom()), QImage::Format_RGB32);
    QPainter painter(&image);
    TVorQtCanvas canvas(painter);
    for (auto _ : state) {
        area->Paint(canvas, area->Bounds());
        benchmark::ClobberMemory();
    }
    s.Report(state);
}
BENCHMARK(BM_WindowPaintLeftGutterImage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vor
