// Line breaks in a text of about three million lines with the Pascal
// highlighter's range list attached: one break (and the join that takes it
// back) at the first line, in the middle and at the end; and 100,000 breaks
// spread over the text from front to back in one undo step, then undone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "highlight/pascal_highlighter.h"
#include "text/edit_string_list.h"
#include "text/undo_redo.h"

namespace vor {
namespace {

bool SmallText() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

// A Pascal source of `lines` lines (a procedure repeated).
std::string PascalLines(int32_t lines) {
    static const char* const kBody[] = {
        "procedure TWidget.Step(A, B: Integer; const S: string);",
        "var",
        "  I, J: Integer;",
        "begin",
        "  { a block comment }",
        "  for I := 0 to A - 1 do",
        "  begin",
        "    if (I mod 3 = 0) and (B > $FF) then",
        "      J := I * 2 + 1",
        "    else",
        "      J := I; // a line comment",
        "    WriteLn('step ', J, ' of ', S);",
        "  end;",
        "end;",
        "",
    };
    constexpr int32_t kBodyLines = static_cast<int32_t>(sizeof(kBody) / sizeof(kBody[0]));
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 36);
    for (int32_t i = 0; i < lines; ++i) {
        text += kBody[i % kBodyLines];
        text += "\r\n";
    }
    return text;
}

struct TBigText {
    TVorEditStringList Lines;
    TVorPasHighlighter Highlighter;
    TVorUndoRedoHooks Hooks;
    TBigText() {
        Lines.SetText(PascalLines(SmallText() ? 30000 : 3000000));
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
        Lines.GetUndoList()->SetMaxUndoActions(1 << 20);
        Lines.GetRedoList()->SetMaxUndoActions(1 << 20);
        Hooks.IncreaseUpdateCount = [this]() { Lines.BeginUpdate(&Lines); };
        Hooks.DecreaseUpdateCount = [this]() { Lines.EndUpdate(&Lines); };
    }
    ~TBigText() { Highlighter.DetachFromLines(&Lines); }
};

TBigText& BigText() {
    static TBigText text;
    return text;
}

// state.range(0): 0 the first line, 1 the middle, 2 the last line.
void BM_LineBreakAndJoin(benchmark::State& state) {
    TBigText& t = BigText();
    const int32_t count = t.Lines.GetCount();
    const int32_t line = state.range(0) == 0 ? 1 : state.range(0) == 1 ? count / 2 : count - 1;
    const int32_t column = 3;
    for (auto _ : state) {
        t.Lines.EditLineBreak(column, line);
        t.Lines.EditLineJoin(line, std::string());
    }
    t.Lines.GetUndoList()->Clear();
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["lines"] = static_cast<double>(count);
    state.counters["us_per_edit"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LineBreakAndJoin)->Arg(0)->Arg(1)->Arg(2);

// 100,000 line breaks at column 1, evenly spread from the first line to the
// last, as one undo step (what a replace-all does), then that step undone.
void BM_SpreadLineBreaksAndUndo(benchmark::State& state) {
    TBigText& t = BigText();
    const int32_t breaks = SmallText() ? 1000 : 100000;
    const int32_t count = t.Lines.GetCount();
    const int32_t stride = count / breaks;
    double insertSeconds = 0;
    double undoSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        InternalBeginUndoBlock(*t.Lines.GetUndoList(), t.Hooks);
        for (int32_t i = 0; i < breaks; ++i) t.Lines.EditLineBreak(1, 1 + i * stride + i);
        InternalEndUndoBlock(*t.Lines.GetUndoList(), t.Hooks);
        const auto middle = std::chrono::steady_clock::now();
        PerformUndoStep(t.Lines, t.Hooks);
        const auto end = std::chrono::steady_clock::now();
        insertSeconds += std::chrono::duration<double>(middle - start).count();
        undoSeconds += std::chrono::duration<double>(end - middle).count();
        if (t.Lines.GetCount() != count) state.SkipWithError("the undo did not restore the line count");
        t.Lines.GetRedoList()->Clear();
    }
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(breaks));
    const auto n = static_cast<double>(state.iterations());
    state.counters["breaks"] = breaks;
    state.counters["insert_s"] = insertSeconds / n;
    state.counters["undo_s"] = undoSeconds / n;
}
BENCHMARK(BM_SpreadLineBreaksAndUndo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
