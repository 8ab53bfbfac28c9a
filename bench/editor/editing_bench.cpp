// Editing in the window: one typed character at line 1 of a 1,000,000-line
// highlighted Pascal text (20,000 lines with VOR_BENCH_SMALL=1), including
// the rescan and the repaint of the visible screen (and the same for a
// keystroke that opens a comment); typing past the longest line of a 1 MB
// and a 100 MB text; and holding the caret-down key, the view following the
// caret, with painting.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/editor/bench_editor_support.h"
#include "display/text_area.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace vor {
namespace {

// One shown editor over the large highlighted text, shared by the
// benchmarks (loading and the first scan are not what is measured).
struct TLargeEditor {
    TLargeEditor() {
        bench::EnsureApplication();
        const int32_t lines = bench::SmallText() ? 20000 : 1000000;
        edit = std::make_unique<TVorEdit>();
        edit->SetOptions(edit->Options() - TVorEditorOptions{eoGroupUndo});
        bench::ShowPascal(*edit, highlighter, lines);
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

// The text rows that wait to be painted (the gutters not counted).
int32_t InvalidRows(TVorEdit& edit) {
    const int32_t lh = std::max(1, edit.GetLineHeight());
    const TRect b = edit.TextArea()->TextBounds();
    const QRegion text = edit.InvalidRegion() & QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    int32_t rows = 0;
    for (int32_t y = b.top; y < b.bottom; y += lh)
        if (text.intersects(QRect(b.left, y, b.right - b.left, lh))) ++rows;
    return rows;
}

// One keystroke and the paint it asks for; adds the rows it invalidated.
void Keystroke(TVorEdit& edit, TVorEditorCommand command, const char* character, int64_t& rows) {
    edit.CommandProcessor(command, character);
    rows += InvalidRows(edit);
    edit.Update();
}

// Types `character` at `caret` and takes it back with backspace: two
// keystrokes per iteration, each with its rescan and repaint.
void TypeAndTakeBack(benchmark::State& state, TPoint caret, const char* character) {
    TLargeEditor& large = Large();
    TVorEdit& edit = *large.edit;
    edit.SetLogicalCaretXY(caret);
    edit.Update();
    int64_t rows = 0;
    for (auto _ : state) {
        Keystroke(edit, ecChar, character, rows);
        Keystroke(edit, ecDeleteLastChar, "", rows);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["lines"] = large.lineCount;
    state.counters["rows_per_key"] =
        benchmark::Counter(static_cast<double>(rows) / static_cast<double>(std::max<int64_t>(1, state.iterations() * 2)));
    edit.ClearUndo();
}

// A character typed at line 1.
void BM_KeystrokeAtLineOne(benchmark::State& state) { TypeAndTakeBack(state, {1, 1}, "x"); }
BENCHMARK(BM_KeystrokeAtLineOne)->Unit(benchmark::kMicrosecond);

// The same inside a procedure body (line 40, "  {$ifdef DEBUG}"), where a
// typed character changes no line's end state; at line 1 it turns the
// "unit" keyword into an identifier, which changes the state of the lines
// below it.
void BM_KeystrokeInAProcedureBody(benchmark::State& state) { TypeAndTakeBack(state, {1, 40}, "x"); }
BENCHMARK(BM_KeystrokeInAProcedureBody)->Unit(benchmark::kMicrosecond);

// The worst keystroke for the rescan: "{" typed at the start of line 1 opens
// a comment, so every following line changes its state until the text's
// next closing brace; backspace takes it back (the same rescan again). The
// whole screen is repainted both times.
void BM_KeystrokeOpeningAComment(benchmark::State& state) { TypeAndTakeBack(state, {1, 1}, "{"); }
BENCHMARK(BM_KeystrokeOpeningAComment)->Unit(benchmark::kMicrosecond);

// Typing past the longest line of the text and back: at the end of line 1,
// 120 characters typed as key presses, then 120 backspaces, each key with
// its rescan and repaint. Line 1 becomes the longest line of the text (about
// 70 cells) after some 60 keys; from then on every character widens it and
// every backspace narrows it, so the editor's horizontal scroll range must
// follow the longest line. Beside the same on a 1 MB text, the cost of a key
// on a 100 MB text (2 MB with VOR_BENCH_SMALL=1) shows whether it grows with
// the file.
struct TSizedEditor {
    explicit TSizedEditor(int64_t mb) : megabytes(mb) {
        bench::EnsureApplication();
        edit = std::make_unique<TVorEdit>();
        edit->resize(1000, 800);
        edit->Lines()->SetText(bench::GeneratePascalSource(static_cast<size_t>(megabytes) << 20));
        edit->ClearUndo();
        edit->SetHighlighter(&highlighter);
        edit->show();
        QApplication::processEvents();
        edit->Update();
        lineCount = edit->GetViewedTextBuffer()->GetCount();
    }
    ~TSizedEditor() { edit->SetHighlighter(nullptr); }

    int64_t megabytes;
    TVorPasHighlighter highlighter;
    std::unique_ptr<TVorEdit> edit;
    int32_t lineCount = 0;
};

// One key press as the window gets it, and the paint it asks for.
void PressKey(TVorEdit& edit, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &release);
    edit.Update();
}

// The editor of a size (state.range(0) MB, at most 2 with the small text),
// kept to the end of the process like the application.
TSizedEditor& SizedEditor(const benchmark::State& state) {
    const int64_t megabytes = bench::SmallText() ? std::min<int64_t>(state.range(0), 2) : state.range(0);
    static std::map<int64_t, TSizedEditor*> editors;
    TSizedEditor*& sized = editors[megabytes];
    if (sized == nullptr) sized = new TSizedEditor(megabytes);
    return *sized;
}

void BM_TypingPastTheLongestLine(benchmark::State& state) {
    TSizedEditor* sized = &SizedEditor(state);
    TVorEdit& edit = *sized->edit;
    constexpr int kKeys = 120;
    edit.SetLogicalCaretXY({static_cast<int32_t>(edit.Lines()->GetString(0).size()) + 1, 1});
    edit.Update();
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) PressKey(edit, Qt::Key_X, QStringLiteral("x"));
        for (int i = 0; i < kKeys; ++i) PressKey(edit, Qt::Key_Backspace, QString());
    }
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
    state.counters["lines"] = sized->lineCount;
    state.counters["MB"] = static_cast<double>(sized->megabytes);
    edit.ClearUndo();
}
BENCHMARK(BM_TypingPastTheLongestLine)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// The other keys that change lines, at line 1 and at the end of the text:
// Enter, Backspace at a line's start (a join), a character, Ctrl+Z and
// Ctrl+Shift+Z; beside the same on a 1 MB text, as above.
void BM_LineKeysAtBothEnds(benchmark::State& state) {
    TSizedEditor* sized = &SizedEditor(state);
    TVorEdit& edit = *sized->edit;
    const auto keys = [&](TPoint caret) {
        edit.SetLogicalCaretXY(caret);
        PressKey(edit, Qt::Key_Return, QStringLiteral("\r"));
        PressKey(edit, Qt::Key_Backspace, QString());
        PressKey(edit, Qt::Key_Return, QStringLiteral("\r"));
        PressKey(edit, Qt::Key_X, QStringLiteral("x"));
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(&edit, &undo);
        edit.Update();
        QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::sendEvent(&edit, &redo);
        edit.Update();
        QApplication::sendEvent(&edit, &undo);
        edit.Update();
        QApplication::sendEvent(&edit, &undo);
        edit.Update();
    };
    for (auto _ : state) {
        keys({1, 1});
        const int32_t last = edit.Lines()->GetCount();
        keys({static_cast<int32_t>(edit.Lines()->GetString(last - 1).size()) + 1, last});
    }
    state.SetItemsProcessed(state.iterations() * 16);
    state.counters["lines"] = sized->lineCount;
    edit.ClearUndo();
}
BENCHMARK(BM_LineKeysAtBothEnds)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// 100,000 caret-down commands (fewer with the small text), painting after
// each as a held key would.
void BM_HoldCaretDown(benchmark::State& state) {
    TLargeEditor& large = Large();
    TVorEdit& edit = *large.edit;
    const int32_t moves = bench::SmallText() ? 10000 : 100000;
    int64_t rows = 0;
    for (auto _ : state) {
        edit.SetLogicalCaretXY({1, 1});
        edit.Update();
        for (int32_t i = 0; i < moves; ++i) Keystroke(edit, ecDown, "", rows);
        benchmark::DoNotOptimize(edit.GetCaretY());
    }
    state.SetItemsProcessed(state.iterations() * moves);
    state.counters["rows_per_key"] = benchmark::Counter(
        static_cast<double>(rows) / static_cast<double>(std::max<int64_t>(1, state.iterations() * moves)));
}
BENCHMARK(BM_HoldCaretDown)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vor
