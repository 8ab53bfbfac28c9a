// Reading and replacing a selection over many lines of the line store in
// normal and column mode, and caret moves over lines that mix tabs, wide CJK
// characters and right-to-left runs (measured by the editor's real view
// stack).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/edit_caret.h"
#include "model/edit_selection.h"
#include "tests/text/view_stack.h"
#include "text/edit_string_list.h"

namespace {

using namespace vor;

bool SmallRun() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small && std::strcmp(small, "1") == 0;
}

int32_t SelectionLines() { return SmallRun() ? 2000 : 100000; }

// Lines of 20 to 60 bytes, some with a tab, in the line store (edits are
// recorded for undo as in the editor); the undo lists start empty.
void FillPlain(TVorEditStringList& lines, int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\tindented " : " plain text ");
        text.append(static_cast<size_t>(10 + i % 40), static_cast<char>('a' + i % 26));
        text += '\n';
    }
    lines.SetText(text);
    lines.GetUndoList()->Clear();
    lines.GetRedoList()->Clear();
}

// Lines mixing ASCII, tabs, CJK and Hebrew.
void FillMixed(TVorEditStrings& lines, int32_t count) {
    lines.Clear();
    const char* pieces[] = {"abc", "\t", "\xE4\xB8\xAD\xE6\x96\x87", "\xD7\x90\xD7\x91\xD7\x92", "x y", "\t\t"};
    for (int32_t i = 0; i < count; ++i) {
        std::string s;
        for (int32_t k = 0; k < 6 + i % 7; ++k) s += pieces[(i + k) % 6];
        lines.Add(s);
    }
}

void SelectAll(TVorEditSelection& sel, TVorSelectionMode mode, int32_t count) {
    sel.SetSelectionMode(mode);
    sel.SetStartLineBytePos(TPoint{3, 1});
    sel.SetEndLineBytePos(TPoint{12, count});
}

void BM_SelText(benchmark::State& state, TVorSelectionMode mode) {
    TVorEditStringList lines;
    const int32_t count = SelectionLines();
    FillPlain(lines, count);
    TVorEditSelection sel(&lines, false);
    SelectAll(sel, mode, count);
    for (auto _ : state) {
        std::string text = sel.SelText();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SetSelText(benchmark::State& state, TVorSelectionMode mode) {
    TVorEditStringList lines;
    const int32_t count = SelectionLines();
    TVorEditSelection sel(&lines, false);
    FillPlain(lines, count);
    SelectAll(sel, mode, count);
    const std::string replacement = sel.SelText();
    for (auto _ : state) {
        state.PauseTiming();
        FillPlain(lines, count);
        SelectAll(sel, mode, count);
        state.ResumeTiming();
        sel.SetSelText(replacement);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SelTextNormal(benchmark::State& state) { BM_SelText(state, smNormal); }
void BM_SelTextColumn(benchmark::State& state) { BM_SelText(state, smColumn); }
void BM_SetSelTextNormal(benchmark::State& state) { BM_SetSelText(state, smNormal); }
void BM_SetSelTextColumn(benchmark::State& state) { BM_SetSelText(state, smColumn); }

BENCHMARK(BM_SelTextNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelTextColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSelTextNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSelTextColumn)->Unit(benchmark::kMillisecond);

// Horizontal moves of one to three characters both ways and line changes
// on a text of mixed widths: a million moves per iteration.
void BM_CaretMoves(benchmark::State& state) {
    test::TViewStack stack(false, 4);
    TVorEditStrings& lines = stack.Top();
    FillMixed(lines, 1000);
    TVorEditCaret caret;
    caret.SetLines(&lines);
    caret.SetAllowPastEOL(false);
    caret.SetKeepCaretX(true);
    const int32_t moves = SmallRun() ? 20000 : 1000000;
    for (auto _ : state) {
        caret.SetLineCharPos(TPoint{1, 1});
        int32_t line = 1;
        for (int32_t i = 0; i < moves; ++i) {
            switch (i % 8) {
                case 0: case 1: case 2: caret.MoveHoriz(1 + i % 3); break;
                case 3: caret.MoveHoriz(-1); break;
                case 4: line = line % 1000 + 1; caret.SetLinePos(line); break;
                case 5: caret.MoveHoriz(2); break;
                case 6: caret.SetCharPos(1 + i % 17); break;
                default: line = line % 1000 + 1; caret.SetLinePos(line); break;
            }
        }
        benchmark::DoNotOptimize(caret.CharPos());
    }
    state.SetItemsProcessed(state.iterations() * moves);
}

BENCHMARK(BM_CaretMoves)->Unit(benchmark::kMillisecond);

}  // namespace
