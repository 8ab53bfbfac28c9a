// Undoing a keystroke whose rescan runs to the end of the text: "(*" typed at
// the start of a 5 MB highlighted Pascal text (about 170,000 lines; 1/20 of
// it with VOR_BENCH_SMALL=1) opens a comment that reaches the end, so every
// line below changes its state; undoing it closes the comment again and
// rescans the same lines. Beside it, the edit that makes the same change of
// states: "(*" typed again and its "*" taken back with Backspace. An undo
// rescans what the edit did, no more: undo_per_backspace stays at 1.
// undo_per_type is above 1 because the lines cost more to scan as code
// (after the undo) than as comment text (after the typing), not because
// more lines are scanned. Times include the window's repaint; the *_cmd_ms
// figures are the commands alone.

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
    bench::ShowPascal(*edit, highlighter, bench::SmallText() ? 8500 : 170000);

    double typeSeconds = 0;
    double undoSeconds = 0;
    double typeCmdSeconds = 0;
    double backspaceSeconds = 0;
    double undoCmdSeconds = 0;
    for (auto _ : state) {
        edit->SetLogicalCaretXY({1, 1});
        edit->Update();
        const auto start = std::chrono::steady_clock::now();
        edit->CommandProcessor(ecChar, "(");
        edit->CommandProcessor(ecChar, "*");
        const auto typedCmd = std::chrono::steady_clock::now();
        edit->Update();
        const auto typed = std::chrono::steady_clock::now();
        typeCmdSeconds += std::chrono::duration<double>(typedCmd - start).count();
        edit->CommandProcessor(ecUndo, "");
        const auto undoneCmd = std::chrono::steady_clock::now();
        edit->Update();
        const auto undone = std::chrono::steady_clock::now();
        undoCmdSeconds += std::chrono::duration<double>(undoneCmd - typed).count();
        typeSeconds += std::chrono::duration<double>(typed - start).count();
        undoSeconds += std::chrono::duration<double>(undone - typed).count();
        // The same state change made by an edit: "(*" typed again and its
        // "*" taken back with Backspace, which closes the comment and
        // rescans every line below just as the undo did.
        edit->CommandProcessor(ecChar, "(");
        edit->CommandProcessor(ecChar, "*");
        edit->Update();
        const auto backStart = std::chrono::steady_clock::now();
        edit->CommandProcessor(ecDeleteLastChar, "");
        edit->Update();
        backspaceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - backStart).count();
        edit->CommandProcessor(ecDeleteLastChar, "");
        edit->Update();
        edit->ClearUndo();
    }
    if (edit->GetViewedTextBuffer()->GetString(0).rfind("(*", 0) == 0)
        state.SkipWithError("the undo did not take the comment back");
    const double n = static_cast<double>(state.iterations());
    state.counters["lines"] = edit->GetViewedTextBuffer()->GetCount();
    state.counters["type_ms"] = typeSeconds / n * 1e3;
    state.counters["undo_ms"] = undoSeconds / n * 1e3;
    state.counters["backspace_ms"] = backspaceSeconds / n * 1e3;
    state.counters["undo_per_backspace"] = backspaceSeconds > 0 ? undoSeconds / backspaceSeconds : 0;
    state.counters["type_cmd_ms"] = typeCmdSeconds / n * 1e3;
    state.counters["undo_cmd_ms"] = undoCmdSeconds / n * 1e3;
    state.counters["undo_per_type"] = typeSeconds > 0 ? undoSeconds / typeSeconds : 0;
    edit->SetHighlighter(nullptr);
}
BENCHMARK(BM_UndoOfACommentOpenedAtTheTop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
