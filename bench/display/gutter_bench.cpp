// Painting the left gutter (marks, line numbers, change bars, separator and
// fold tree) of one screen in the middle of a large Pascal text with many
// folds, into a real Qt image.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/highlight/pascal_source_gen.h"
#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/text_drawer.h"
#include "highlight/pascal_highlighter.h"
#include "model/edit_marks.h"
#include "model/internal_image.h"
#include "platform/qt_canvas.h"
#include "tests/display/gutter_fold_test_editor.h"
#include "text/undo_list.h"

namespace vor {
namespace {

// Times a full repaint of the gutter area over one prepared screen. A single static fixture loads,
// trims and scans generated Pascal, folds blocks from the top down, puts changed lines and
// bookmarks near the middle, and then builds the drawer, gutter, area and an image as wide as the
// gutter. The benchmark repeats just the area's Paint, so this setup stays out of the timed loop.
// VOR_BENCH_SMALL must be exactly "1" to get the smaller text and fold count.
bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

int32_t TargetLines() { return Small() ? 20000 : 1000000; }
int32_t TargetFolds() { return Small() ? 200 : 10000; }

QApplication& App() {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that; a value already in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "bench_display";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

constexpr int32_t kLineHeight = 16;
constexpr int32_t kRows = 50;

// The fold-column test editor (folded view, Pascal highlighter, a text
// area's metrics) with a window of kRows rows.
class TBenchEdit : public test::TGutterFoldTestEdit {
public:
    TBenchEdit() {
        lineHeight = kLineHeight;
        linesInWindow = kRows;
    }
    // Surplus lines are cut from the end before the scan, so the ranges cover just the kept text.
    // The fixture looks for fold headers after this, once the scan is done.
    void Load(const std::string& text, int32_t lines) {
        GetTextBuffer()->SetText(text);
        while (GetTextBuffer()->GetCount() > lines) GetTextBuffer()->Delete(GetTextBuffer()->GetCount() - 1);
        GetTextBuffer()->GetUndoList()->Lock();
        GetHighlighter()->SetCurrentLines(View().LowerLines());
        GetHighlighter()->ScanRanges();
    }
    void ShowFrom(int32_t line) {
        topLine = line;
        SyncWindow();
    }
};

struct GutterFixture {
    // Declared before the drawer, which is given its address, so the font is destroyed after it.
    TVorFont font;
    std::unique_ptr<TBenchEdit> edit;
    std::unique_ptr<TheTextDrawer> drawer;
    std::unique_ptr<TVorGutter> gutter;
    std::unique_ptr<TVorGutterArea> area;
    std::vector<std::unique_ptr<TVorEditMark>> marks;
    QImage image;

    GutterFixture() {
        // Finishing the application's static before the fixture's own makes the fixture go first
        // at exit.
        App();
        // The shared glyph strip's bookkeeping is made before this fixture,
        // so that it is still there when the fixture goes at exit.
        { TVorInternalImage warm("VorEditInternalImages", 10); }
        edit = std::make_unique<TBenchEdit>();
        edit->Load(bench::GeneratePascalSource(static_cast<size_t>(TargetLines()) * 22), TargetLines());
        // Fold blocks spread evenly over the text.
        TVorEditFoldedView& view = edit->View();
        std::vector<int32_t> headers;
        for (int32_t i = 0; i < edit->GetTextBuffer()->GetCount(); ++i)
            if (view.FoldProvider().OpenNodeCount(i, 0) > 0) headers.push_back(i);
        // Integer division, at least 1: 25000 headers for 10000 folds give step 2, so headers 0 to
        // 19998 are folded and the rest stay open. A step of 0 would fold the same header again
        // and again.
        const size_t step = std::max<size_t>(1, headers.size() / static_cast<size_t>(TargetFolds()));
        int32_t done = 0;
        for (size_t i = 0; i < headers.size() && done < TargetFolds(); i += step, ++done)
            view.FoldLine(headers[i], -1, 1, false, 1);
        const int32_t middle = TargetLines() / 2;
        edit->ShowFrom(middle);
        edit->SetCaretXY(TPoint{1, middle + 3});
        // Some changed lines and bookmarks on the screen.
        for (int32_t i = 0; i < kRows; i += 3)
            edit->GetTextBuffer()->SetLineFlags(middle + i, {TVorEditStringFlag::sfModified});
        for (int32_t i = 0; i < 10; ++i) {
            auto m = std::make_unique<TVorEditBookMark>(edit.get());
            m->SetLine(middle + 4 * i + 1);
            m->SetImageIndex(i);
            m->SetVisible(true);
            m->SetInternalImage(true);
            // The editor's list gets a raw pointer; the marks vector keeps ownership.
            edit->GetMarks()->Add(m.get());
            marks.push_back(std::move(m));
        }
        drawer = std::make_unique<TheTextDrawer>(0, &font);
        gutter = TVorGutter::Create(edit.get(), 0, drawer.get());
        area = std::make_unique<TVorGutterArea>(edit.get());
        area->SetGutter(gutter.get());
        // Height comes before width here, the reverse of the TRect used for painting.
        area->SetBounds(0, 0, kRows * kLineHeight, gutter->Width());
        image = QImage(gutter->Width(), kRows * kLineHeight, QImage::Format_RGB32);
    }
    ~GutterFixture() {
        // The area goes before the gutter it points to, and the marks go while the editor that
        // lists them still exists.
        area.reset();
        gutter.reset();
        marks.clear();
    }
};

GutterFixture& Fixture() {
    static GutterFixture f;
    return f;
}

void BM_GutterPaintScreen(benchmark::State& state) {
    GutterFixture& f = Fixture();
    QPainter painter(&f.image);
    TVorQtCanvas canvas(painter);
    const TRect all{0, 0, f.gutter->Width(), kRows * kLineHeight};
    for (auto _ : state) f.area->Paint(canvas, all);
    // Items are rows, so the reported rate is per gutter row, not per screen.
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["rows"] = kRows;
    state.counters["hidden_lines"] = f.edit->GetTextBuffer()->GetCount() - f.edit->View().GetViewedCount();
}
BENCHMARK(BM_GutterPaintScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vor
