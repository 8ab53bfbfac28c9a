// Random folding, unfolding, edits, undo and redo on a Pascal text, checked
// after every step against plain models: the hidden flags per line for every
// mapping and the window's display lines, and a flat list of folds moved by
// the per-fold rules of the edits for the fold tree's shifting.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/highlight/pascal_source_gen.h"
#include "tests/display/fold_test_support.h"

namespace vor {
namespace {

using test::TFoldTestEdit;

// A fold as the flat model keeps it.
struct FlatFold {
    // Header is a 1-based line number. Shown is what the tree reports as ShownLines, so the first
    // line a fold hides is Header + Shown: with Shown 0 the header line is hidden too. Own counts
    // the lines of the fold's own block, not what folds inside it add.
    int32_t Header, Shown, Own, Column;
    // All four fields take part, so folds that tie on the header still get one fixed order, which
    // the sorted comparisons and set_difference need.
    friend bool operator<(const FlatFold& a, const FlatFold& b) {
        return std::tie(a.Header, a.Shown, a.Own, a.Column) < std::tie(b.Header, b.Shown, b.Own, b.Column);
    }
    friend bool operator==(const FlatFold&, const FlatFold&) = default;
    friend void PrintTo(const FlatFold& f, std::ostream* os) {
        *os << "{header " << f.Header << " shown " << f.Shown << " own " << f.Own << " col " << f.Column << "}";
    }
};

// Walks the folds at all depths and sorts them, so the comparison with the model depends neither
// on nesting nor on visiting order.
std::vector<FlatFold> FlatFolds(const TVorTextFoldAVLTree& tree) {
    std::vector<FlatFold> out;
    TVorTextFoldAVLNodeNestedIterator it(tree.FirstFold());
    // Own counts below zero are stored as 0, because the model's own counts stop at 0 too.
    for (TVorTextFoldAVLNode f = it.Current(); f.Node != nullptr; f = it.Next())
        out.push_back({f.HeaderLine(), f.ShownLines(), std::max(f.OwnLineCount(), 0), f.KeywordColumn()});
    std::sort(out.begin(), out.end());
    return out;
}

// Lines from L on came from a break at column c of line L - 1.
void FlatInsert(std::vector<FlatFold>& folds, int32_t L, int32_t n, int32_t c) {
    // A fold headed above the break, or on the broken line with its keyword left of the break,
    // keeps its header. It grows if the first new line falls in its block: header 5 hiding 6-9
    // with L 8 and n 2 gives 8 <= 9, so Own goes from 4 to 6. Other folds move down whole.
    for (FlatFold& f : folds) {
        const int32_t start = f.Header + f.Shown;
        if (f.Header < L && (f.Header != L - 1 || f.Column < c)) {
            if (L <= start + f.Own - 1) f.Own += n;
        } else {
            // The keyword's text now starts a new line, so columns count from the break: column 7
            // broken at column 3 becomes 5.
            if (f.Header == L - 1) f.Column += 1 - c;
            f.Header += n;
        }
    }
    // The shifts can change the order, and callers compare the list element by element with a
    // sorted one.
    std::sort(folds.begin(), folds.end());
}

// Lines L .. L + n - 1 were joined into line L - 1 at column c.
void FlatDelete(std::vector<FlatFold>& folds, int32_t L, int32_t n, int32_t c) {
    const int32_t last = L + n - 1;
    for (FlatFold& f : folds) {
        // The last joined line is the one whose text survives, appended at column c. A keyword at
        // column 3 joined at column 4 ends up at column 6. This must look at Header before the
        // branches below change it.
        if (c > 1 && f.Header == last) f.Column += c - 1;
        const int32_t start = f.Header + f.Shown;
        if (f.Header < L) {
            // The fold loses the overlap of the deleted lines with its block: hiding 6-9 and
            // deleting 7-8 takes away min(8, 9) - max(7, 6) + 1 = 2 lines. Without an overlap the
            // result is not positive and the outer max makes it 0.
            const int32_t ownEnd = start + f.Own - 1;
            f.Own -= std::max(0, std::min(last, ownEnd) - std::max(L, start) + 1);
        } else if (f.Header < last) {
            const int32_t k = n - (start - L);
            f.Own = std::max(f.Own - k, 0);
            f.Header = L - f.Shown;
        } else {
            // A header on the last deleted line lands on line L - 1, the line it was joined to;
            // later headers just move up.
            f.Header -= n;
        }
    }
    std::sort(folds.begin(), folds.end());
}

// A negative count is a deletion. One that swallows the keyword leaves it at the edit: column 3
// with five characters deleted from column 1 gives max(-2, 1) = 1.
void FlatColumns(std::vector<FlatFold>& folds, int32_t line, int32_t col, int32_t count) {
    for (FlatFold& f : folds)
        if (f.Header == line && f.Column >= col) f.Column = std::max(f.Column + count, col);
    std::sort(folds.begin(), folds.end());
}

// The folds only one side has, for the failure message.
std::string Difference(const std::vector<FlatFold>& tree, const std::vector<FlatFold>& model) {
    // Both lists must be sorted. Equal folds are counted, so one that is held twice on one side
    // and once on the other is still reported.
    std::vector<FlatFold> a, b;
    std::set_difference(tree.begin(), tree.end(), model.begin(), model.end(), std::back_inserter(a));
    std::set_difference(model.begin(), model.end(), tree.begin(), tree.end(), std::back_inserter(b));
    return "tree only: " + ::testing::PrintToString(a) + "; model only: " + ::testing::PrintToString(b);
}

void ExpectDisplayLines(TFoldTestEdit& e, const std::vector<bool>& hidden, int32_t top) {
    TVorEditFoldedView& v = e.View();
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < static_cast<int32_t>(hidden.size()); ++i)
        if (!hidden[static_cast<size_t>(i)]) visible.push_back(i);
    v.SetTopLine(top);
    for (int32_t row = 0; row < v.LinesInWindow(); ++row) {
        const int32_t viewIndex = top - 1 + row;
        const std::string expected = viewIndex < static_cast<int32_t>(visible.size())
                                         ? e.GetTextBuffer()->GetString(visible[static_cast<size_t>(viewIndex)])
                                         : std::string();
        ASSERT_EQ(v.GetViewedLine(row), expected) << "row " << row << " top " << top;
        if (viewIndex < static_cast<int32_t>(visible.size())) {
            const int32_t t = visible[static_cast<size_t>(viewIndex)];
            // A shown line counts as folded when the text line right below it is hidden; the last
            // line has none below. Either flag will do, since the plain flags do not tell a fold
            // from a hide.
            const bool folded = t + 1 < static_cast<int32_t>(hidden.size()) && hidden[static_cast<size_t>(t + 1)];
            ASSERT_EQ((v.RowFoldFlags(row) & (lfFolded | lfHidden)) != 0, folded) << "row " << row;
        }
    }
}

TEST(FoldRandom, FoldsEditsUndoAndRedoAgreeWithPlainModels) {
    const std::string source = bench::GeneratePascalSource(5000);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // A fixed seed lets the same build repeat a run, so the seed and step in a failure message
        // lead back to the operation.
        std::mt19937 rng(seed);
        // Both bounds are included, and lo must not exceed hi, which is why several operations
        // below check their ranges first.
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        TFoldTestEdit e;
        e.SetSource(source);
        TVorEditFoldedView& v = e.View();
        v.SetLinesInWindow(15);
        v.SetTopLine(1);
        TVorEditStrings& lines = v;
        for (int step = 0; step < 250; ++step) {
            const int32_t count = e.GetTextBuffer()->GetCount();
            const int32_t op = pick(0, 15);
            // Taken anew from the tree before each operation, so the model has to follow just one
            // edit and never the folding itself.
            std::vector<FlatFold> model = FlatFolds(v.FoldTree());
            // Stays true for the text edits alone. Folding, undo, redo and caret moves have no
            // flat rule here and rely on the checks after the unlock.
            bool edited = true;
            std::string what;
            // Edits run under the view's lock, as under the editor's paint
            // lock: the caret check waits for the unlock.
            v.Lock();
            if (op <= 3) {
                // Fold some node of a line that has one.
                for (int tries = 0; tries < 20; ++tries) {
                    // After twenty lines without a node the step folds nothing, but its checks
                    // still run.
                    const int32_t index = pick(0, count - 1);
                    const int32_t nodes = v.FoldProvider().OpenNodeCount(index, 0);
                    if (nodes == 0) continue;
                    // Now and then hidden (the header line too) instead of folded.
                    v.FoldLine(index, pick(-1, nodes - 1), pick(0, 1), pick(0, 1) == 1, pick(0, 5) == 0 ? 0 : 1);
                    what = "fold " + std::to_string(index);
                    break;
                }
                edited = false;
            } else if (op == 4) {
                const int32_t index = pick(0, count - 1);
                v.UnfoldLine(index, -1, pick(0, 1), false, pick(0, 3) == 0 ? 0 : 1);
                what = "unfold line " + std::to_string(index);
                edited = false;
            } else if (op == 5) {
                v.UnfoldCovering(pick(0, count - 1));
                what = "unfold covering";
                edited = false;
            } else if (op == 6) {
                if (pick(0, 3) == 0)
                    v.UnfoldAll();
                else
                    v.FoldToLevel(pick(0, 3));
                what = "level";
                edited = false;
            } else if (op == 7) {
                const int32_t lineNo = pick(1, count);
                const int32_t len = static_cast<int32_t>(lines.GetString(lineNo - 1).size());
                // Column len + 1 stands for an insertion behind the last character.
                const int32_t col = pick(1, len + 1);
                lines.EditInsert(col, lineNo, "xy ");
                FlatColumns(model, lineNo, col, 3);
                what = "insert text";
            } else if (op == 8) {
                const int32_t lineNo = pick(1, count);
                const int32_t len = static_cast<int32_t>(lines.GetString(lineNo - 1).size());
                // An empty line has nothing to delete and would give pick an empty range. The
                // early continue passes by the UnLock at the end of the step, so the lock is
                // released here.
                if (len == 0) {
                    v.UnLock();
                    continue;
                }
                const int32_t col = pick(1, len);
                const int32_t n = pick(1, len - col + 1);
                lines.EditDelete(col, lineNo, n);
                FlatColumns(model, lineNo, col, -n);
                what = "delete text";
            } else if (op == 9) {
                const int32_t lineNo = pick(1, count);
                const int32_t len = static_cast<int32_t>(lines.GetString(lineNo - 1).size());
                const int32_t col = pick(1, len + 1);
                lines.EditLineBreak(col, lineNo);
                FlatInsert(model, lineNo + 1, 1, col);
                what = "line break";
            } else if (op == 10) {
                if (count < 2) {
                    v.UnLock();
                    continue;
                }
                const int32_t lineNo = pick(1, count - 1);
                // Read before the join: the next line's text is appended at column len + 1, so its
                // keywords move right by len.
                const int32_t len = static_cast<int32_t>(lines.GetString(lineNo - 1).size());
                lines.EditLineJoin(lineNo, "");
                FlatDelete(model, lineNo + 1, 1, len + 1);
                what = "join";
            } else if (op == 11) {
                const int32_t lineNo = pick(1, count);
                const int32_t n = pick(1, 4);
                lines.EditLinesInsert(lineNo, n, "  Inc(Q);");
                // The store inserts empty lines, then the text into the first.
                FlatInsert(model, lineNo + 1, n, 1);
                FlatColumns(model, lineNo, 1, 9);
                what = "lines insert";
            } else if (op == 12) {
                // With lineNo at most count - 6 and n at most 5, lineNo + n stays below count, so
                // the lines the model treats as joined all exist.
                if (count < 8) {
                    v.UnLock();
                    continue;
                }
                // Often exactly at a fold's header line.
                int32_t lineNo = pick(1, count - 6);
                if (pick(0, 1) == 0) {
                    const TVorTextFoldAVLNode f = v.FoldTree().FoldAtTextLine(pick(1, count), true);
                    if (f.Node != nullptr && f.HeaderLine() >= 1 && f.HeaderLine() <= count - 6)
                        lineNo = f.HeaderLine();
                }
                const int32_t n = pick(1, 5);
                // The store empties the lines first, then removes them.
                for (int32_t l = lineNo; l < lineNo + n; ++l)
                    FlatColumns(model, l, 1, -static_cast<int32_t>(lines.GetString(l - 1).size()));
                lines.EditLinesDelete(lineNo, n);
                FlatDelete(model, lineNo + 1, n, 1);
                what = "lines delete " + std::to_string(lineNo) + " x" + std::to_string(n);
            } else if (op == 13) {
                e.UndoStep();
                what = "undo";
                edited = false;
            } else if (op == 14) {
                e.RedoStep();
                what = "redo";
                edited = false;
            } else {
                // The line may be a hidden one.
                e.GetCaret()->SetLinePos(pick(1, count));
                what = "caret";
                edited = false;
            }
            const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
            if (edited) {
                const std::vector<FlatFold> now = FlatFolds(v.FoldTree());
                // Compared before the unlock and the rescan, since the model knows only how the
                // edit shifts folds, not what later steps do to them.
                ASSERT_TRUE(now == model) << context << ": " << Difference(now, model);
            }
            v.UnLock();
            ASSERT_EQ(test::CheckFoldTree(v.FoldTree()), "") << context;
            // What the editor does after the highlighter rescanned.
            e.Rescan();
            v.RecheckFoldsInRange(0, e.GetTextBuffer()->GetCount() + 1);
            ASSERT_EQ(test::CheckFoldTree(v.FoldTree()), "") << context << " (recheck)";
            // Built after the recheck and with the line count read again, so the flags describe
            // the same state the mappings are asked about.
            const std::vector<bool> hidden = test::HiddenFlags(v.FoldTree(), e.GetTextBuffer()->GetCount());
            ASSERT_NO_FATAL_FAILURE(test::ExpectMappingMatches(v, hidden)) << context;
            const int32_t viewCount = v.GetViewedCount();
            // The lower limit of 1 keeps the range valid when no line is visible.
            ASSERT_NO_FATAL_FAILURE(ExpectDisplayLines(e, hidden, pick(1, std::max(viewCount, 1)))) << context;
        }
    }
}

}  // namespace
}  // namespace vor
