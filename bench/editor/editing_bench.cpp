// Editing in the window: one typed character at line 1 of a 1,000,000-line
// highlighted Pascal text (20,000 lines with VOR_BENCH_SMALL=1), including
// the rescan and the repaint of the visible screen; and holding the
// caret-down key, the view following the caret, with painting.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/highlight/pascal_source_gen.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace vor {
namespace {

bool SmallText() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

// The widgets need an application; the benchmarks run it offscreen. It
// lives until the process ends: Qt's own devices must not be torn down
// among the exit handlers.
void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A Pascal text of about `lines` lines.
std::string PascalLines(int32_t lines) {
    // The generator writes about 30 bytes per line.
    std::string text = bench::GeneratePascalSource(static_cast<size_t>(lines) * 30);
    // Cut at the wanted line count.
    size_t pos = 0;
    for (int32_t i = 0; i < lines && pos != std::string::npos; ++i) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    if (pos != std::string::npos) text.resize(pos);
    return text;
}

// One shown editor over the large highlighted text, shared by the
// benchmarks (loading and the first scan are not what is measured).
struct TLargeEditor {
    TLargeEditor() {
        EnsureApplication();
        const int32_t lines = SmallText() ? 20000 : 1000000;
        edit = std::make_unique<TVorEdit>();
        edit->resize(1000, 800);
        edit->SetOptions(edit->Options() - TVorEditorOptions{eoGroupUndo});
        edit->Lines()->SetText(PascalLines(lines));
        edit->ClearUndo();
        edit->SetHighlighter(&highlighter);
        edit->show();
        QApplication::processEvents();
        edit->Update();
        lineCount = edit->GetViewedTextBuffer()->GetCount();
    }
    ~TLargeEditor() { edit->SetHighlighter(nullptr); }

    TVorPasHighlighter highlighter;
    std::unique_ptr<TVorEdit> edit;
    int32_t lineCount = 0;
};

// Kept to the end of the process, like the application it needs.
TLargeEditor& Large() {
    static TLargeEditor* large = new TLargeEditor;
    return *large;
}

// Type a character at line 1 and take it back with backspace: two
// keystrokes per iteration, each with its rescan and repaint.
void BM_KeystrokeAtLineOne(benchmark::State& state) {
    TLargeEditor& large = Large();
    TVorEdit& edit = *large.edit;
    edit.SetLogicalCaretXY({1, 1});
    for (auto _ : state) {
        edit.CommandProcessor(ecChar, "x");
        edit.Update();
        edit.CommandProcessor(ecDeleteLastChar);
        edit.Update();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["lines"] = large.lineCount;
    edit.ClearUndo();
}
BENCHMARK(BM_KeystrokeAtLineOne)->Unit(benchmark::kMicrosecond);

// 100,000 caret-down commands (fewer with the small text), painting after
// each as a held key would.
void BM_HoldCaretDown(benchmark::State& state) {
    TLargeEditor& large = Large();
    TVorEdit& edit = *large.edit;
    const int32_t moves = SmallText() ? 10000 : 100000;
    for (auto _ : state) {
        edit.SetLogicalCaretXY({1, 1});
        edit.Update();
        for (int32_t i = 0; i < moves; ++i) {
            edit.CommandProcessor(ecDown);
            edit.Update();
        }
        benchmark::DoNotOptimize(edit.GetCaretY());
    }
    state.SetItemsProcessed(state.iterations() * moves);
}
BENCHMARK(BM_HoldCaretDown)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vor
