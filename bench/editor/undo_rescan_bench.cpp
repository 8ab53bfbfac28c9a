// Undoing a keystroke whose rescan runs to the end of the text: "(*" typed at
// the start of a 5 MB highlighted Pascal text (about 170,000 lines; 1/20 of
// it with VOR_BENCH_SMALL=1) opens a comment that reaches the end, so every
// line below changes its state; undoing it closes the comment again. An undo
// rescans what the edit did, no more: the figure to watch is undo_per_type,
// the undo's time over the typing's (both with the window's repaint).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <string>

#include "bench/editor/bench_editor_support.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace vor {
namespace {

void BM_UndoOfACommentOpenedAtTheTop(benchmark::State& state) {
    bench::EnsureApplication();
    TVorPasHighlighter highlighter;
    auto edit = std::make_unique<TVorEdit>();
    edit->resize(1000, 800);
    const int32_t lines = bench::SmallText() ? 8500 : 170000;
    edit->Lines()->SetText(bench::PascalLines(lines));
    edit->ClearUndo();
    edit->SetHighlighter(&highlighter);
    edit->show();
    QApplication::processEvents();
    edit->Update();

    double typeSeconds = 0;
    double undoSeconds = 0;
    for (auto _ : state) {
        edit->SetLogicalCaretXY({1, 1});
        edit->Update();
        const auto start = std::chrono::steady_clock::now();
        edit->CommandProcessor(ecChar, "(");
        edit->CommandProcessor(ecChar, "*");
        edit->Update();
        const auto typed = std::chrono::steady_clock::now();
        edit->CommandProcessor(ecUndo, "");
        edit->Update();
        const auto undone = std::chrono::steady_clock::now();
        typeSeconds += std::chrono::duration<double>(typed - start).count();
        undoSeconds += std::chrono::duration<double>(undone - typed).count();
        edit->ClearUndo();
    }
    if (edit->GetViewedTextBuffer()->GetString(0).rfind("(*", 0) == 0)
        state.SkipWithError("the undo did not take the comment back");
    const double n = static_cast<double>(state.iterations());
    state.counters["lines"] = edit->GetViewedTextBuffer()->GetCount();
    state.counters["type_ms"] = typeSeconds / n * 1e3;
    state.counters["undo_ms"] = undoSeconds / n * 1e3;
    state.counters["undo_per_type"] = typeSeconds > 0 ? undoSeconds / typeSeconds : 0;
    edit->SetHighlighter(nullptr);
}
BENCHMARK(BM_UndoOfACommentOpenedAtTheTop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
