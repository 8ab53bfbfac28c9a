// The fold tree on its own: nesting, removal, shifting with edits and the
// mappings, against hand-made cases and a randomized flat model.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "display/fold/fold_tree.h"
#include "tests/display/fold_test_support.h"

namespace vor {
namespace {

// (first hidden line, hidden count, own count, header line, keyword column)
// of every fold in visiting order, with its depth.
struct FoldFacts {
    // Hidden exceeds Own when a nested fold reaches past its parent's own block. Depth 0 is the
    // top level.
    int32_t Depth, Start, Hidden, Own, Header, Column;
    friend bool operator==(const FoldFacts&, const FoldFacts&) = default;
    friend void PrintTo(const FoldFacts& f, std::ostream* os) {
        *os << "{depth " << f.Depth << " start " << f.Start << " hidden " << f.Hidden << " own " << f.Own
            << " header " << f.Header << " col " << f.Column << "}";
    }
};

// The list is left in visiting order, an enclosing fold before those inside it, so the expected
// lists check order and nesting as well as the numbers.
std::vector<FoldFacts> Facts(const TVorTextFoldAVLTree& tree) {
    std::vector<FoldFacts> out;
    TVorTextFoldAVLNodeNestedIterator it(tree.FirstFold());
    for (TVorTextFoldAVLNode f = it.Current(); f.Node != nullptr; f = it.Next())
        out.push_back({it.Depth(), f.StartLine, f.HiddenCount(), f.OwnLineCount(), f.HeaderLine(), f.KeywordColumn()});
    return out;
}

// Takes the header line, while AddFold takes the first hidden line, hence header + 1. The 1 after
// the line count keeps the header shown; HideStartsAtItsHeader passes 0 there.
void Add(TVorTextFoldAVLTree& t, int32_t header, int32_t lines, int32_t index = 0, int32_t column = 1) {
    t.AddFold(header + 1, index, column, 5, lines, 1, foHighlighter, 0);
}

// A search that finds nothing still returns a node that can be asked: -1 for header and index, 0
// for counts. A FoldedBefore of 0 makes view and text line numbers equal.
TEST(FoldTree, EmptyTreeMapsIdentity) {
    TVorTextFoldAVLTree t;
    const TVorTextFoldAVLNode f = t.FoldAtTextLine(5, false);
    EXPECT_FALSE(f.IsFold());
    EXPECT_EQ(f.FoldedBefore, 0);
    EXPECT_EQ(f.HeaderLine(), -1);
    EXPECT_EQ(f.IndexInLine(), -1);
    EXPECT_EQ(f.HiddenCount(), 0);
    EXPECT_FALSE(f.IsHide());
    EXPECT_EQ(t.LastHiddenLine(), 0);
    EXPECT_EQ(t.FoldAtViewLine(7, false).FoldedBefore, 0);
}

// The enclosing fold comes last, so folds already in the tree have to move into its nested tree,
// and back to the top level with their lines unchanged once it is dropped.
TEST(FoldTree, FoldingAroundFoldedBlocksNestsThemAndUnfoldingPutsThemBack) {
    TVorTextFoldAVLTree t;
    Add(t, 3, 2);   // hides 4-5
    Add(t, 7, 1);   // hides 8
    Add(t, 2, 8);   // hides 3-10, encloses both
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{
                            {0, 3, 8, 8, 2, 1}, {1, 4, 2, 2, 3, 1}, {1, 8, 1, 1, 7, 1}}));
    EXPECT_EQ(test::CheckFoldTree(t), "");
    t.DropFoldsAtLine(3, 0);  // the outer one only
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 4, 2, 2, 3, 1}, {0, 8, 1, 1, 7, 1}}));
    EXPECT_EQ(test::CheckFoldTree(t), "");
}

TEST(FoldTree, NestedFoldReachingPastItsParentExtendsItAndTakesInLaterFolds) {
    TVorTextFoldAVLTree t;
    Add(t, 1, 4);    // hides 2-5
    Add(t, 8, 2);    // hides 9-10
    Add(t, 4, 6);    // starts inside the first (5) and reaches 10
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{
                            {0, 2, 9, 4, 1, 1}, {1, 5, 6, 6, 4, 1}, {2, 9, 2, 2, 8, 1}}));
    EXPECT_EQ(test::CheckFoldTree(t), "");
    // The search returns the outermost fold, even for a line past that fold's own block.
    EXPECT_EQ(t.FoldAtTextLine(10, false).StartLine, 2);
    // Nested folds are not counted again: the total is the outer fold's 9, not 9 + 6 + 2.
    EXPECT_EQ(t.HiddenLineTotal(), 9);
}

TEST(FoldTree, TwoFoldsOnOneHeaderLineNestByIndex) {
    TVorTextFoldAVLTree t;
    Add(t, 5, 3, 1, 10);
    Add(t, 5, 6, 0, 1);
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 6, 6, 6, 5, 1}, {1, 6, 3, 3, 5, 10}}));
    TVorTextFoldAVLTree u;
    Add(u, 5, 6, 0, 1);
    Add(u, 5, 3, 1, 10);
    EXPECT_EQ(Facts(u), Facts(t));
}

TEST(FoldTree, AddingTheSameFoldTwiceKeepsOne) {
    TVorTextFoldAVLTree t;
    Add(t, 5, 3);
    Add(t, 5, 3);
    EXPECT_EQ(Facts(t).size(), 1u);
}

TEST(FoldTree, DropAllAtLineRemovesOuterAndInnerAndReplacesTheRest) {
    TVorTextFoldAVLTree t;
    Add(t, 1, 20);   // 2-21
    Add(t, 3, 5);    // 4-8
    Add(t, 5, 2);    // 6-7
    Add(t, 12, 3);   // 13-15
    t.DropFoldsAtLine(6, -1);
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 13, 3, 3, 12, 1}}));
    EXPECT_EQ(test::CheckFoldTree(t), "");
}

TEST(FoldTree, LineBreakInsideAFoldLengthensIt) {
    TVorTextFoldAVLTree t;
    Add(t, 5, 4);   // 6-9
    Add(t, 20, 2);  // 21-22
    t.ShiftForInsertedLines(8, 2, 1);
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 6, 6, 6, 5, 1}, {0, 23, 2, 2, 22, 1}}));
}

TEST(FoldTree, BreakBeforeTheKeywordMovesTheFoldAndItsColumn) {
    TVorTextFoldAVLTree t;
    Add(t, 5, 4, 0, 7);   // keyword at column 7 of line 5
    t.ShiftForInsertedLines(6, 1, 3);  // line 5 broken at column 3
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 7, 4, 4, 6, 5}}));
    // A break after the keyword keeps the header and lengthens the fold.
    TVorTextFoldAVLTree u;
    Add(u, 5, 4, 0, 7);
    u.ShiftForInsertedLines(6, 1, 12);
    EXPECT_EQ(Facts(u), (std::vector<FoldFacts>{{0, 6, 5, 5, 5, 7}}));
}

// One break has two effects: the outer fold contains it and grows from 20 to 21 lines, while the
// nested fold's keyword lies behind it and moves down.
TEST(FoldTree, BreakBeforeANestedKeywordMovesItToTheNewLineStart) {
    TVorTextFoldAVLTree t;
    Add(t, 1, 20);
    Add(t, 5, 4, 0, 7);  // nested
    t.ShiftForInsertedLines(6, 1, 3);
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 2, 21, 21, 1, 1}, {1, 7, 4, 4, 6, 5}}));
}

TEST(FoldTree, DeletingLines) {
    struct Case {
        const char* name;
        // Lines line to line + count - 1 are deleted and what is left of the last one joins line -
        // 1 at the given column, the arguments ShiftForDeletedLines takes.
        int32_t line, count, column;
        std::vector<FoldFacts> expected;
    };
    // The fold: header 5 (keyword column 3), hides 6-9.
    const Case cases[] = {
        {"above moves it up", 2, 2, 1, {{0, 4, 4, 4, 3, 3}}},
        {"inside shrinks it", 7, 2, 1, {{0, 6, 2, 2, 5, 3}}},
        {"the header line (not the last deleted) shrinks it", 5, 2, 1, {{0, 5, 3, 3, 4, 3}}},
        {"whole lines from the header on (count handler form)", 6, 2, 1, {{0, 6, 2, 2, 5, 3}}},
        {"all its lines leaves no own lines", 6, 5, 1, {{0, 6, 0, 0, 5, 3}}},
        {"joined header moves its keyword", 5, 1, 4, {{0, 5, 4, 4, 4, 6}}},
        {"below leaves it", 12, 3, 1, {{0, 6, 4, 4, 5, 3}}},
    };
    for (const Case& c : cases) {
        TVorTextFoldAVLTree t;
        Add(t, 5, 4, 0, 3);
        t.ShiftForDeletedLines(c.line, c.count, c.column);
        EXPECT_EQ(Facts(t), c.expected) << c.name;
    }
}

TEST(FoldTree, ColumnsMoveOnlyOnTheHeaderLineFromTheColumnOn) {
    TVorTextFoldAVLTree t;
    Add(t, 5, 4, 0, 3);
    Add(t, 5, 2, 1, 12);
    // Column 3 lies left of the edit at 10 and stays; column 12 becomes 16.
    t.ShiftColumns(5, 10, 4, false);
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 6, 4, 4, 5, 3}, {1, 6, 2, 2, 5, 16}}));
    t.ShiftColumns(5, 1, -5, false);  // the first keyword deleted: stays at the edit
    EXPECT_EQ(Facts(t), (std::vector<FoldFacts>{{0, 6, 4, 4, 5, 1}, {1, 6, 2, 2, 5, 11}}));
}

TEST(FoldTree, HideStartsAtItsHeader) {
    TVorTextFoldAVLTree t;
    t.AddFold(4, 0, 1, 2, 3, 0, foSelection, 0);  // hides 4-6, header 4
    const TVorTextFoldAVLNode f = t.FoldAtTextLine(4, false);
    EXPECT_TRUE(f.IsHide());
    EXPECT_EQ(f.HeaderLine(), 4);
    EXPECT_EQ(t.FoldAtViewLine(4, false).FoldedBefore, 3);
}

// Random folds added and dropped; the hidden lines must be the union of the
// folds' own blocks, and every search must agree with the flags.
TEST(FoldTree, RandomFoldsAgreeWithAFlatModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        TVorTextFoldAVLTree t;
        constexpr int32_t kLines = 120;
        std::set<std::tuple<int32_t, int32_t, int32_t>> folds;  // (header, index, lines)
        for (int step = 0; step < 60; ++step) {
            // Headers stop one line short of the end, so there is always at least one line to
            // hide.
            const int32_t header = std::uniform_int_distribution<int32_t>(1, kLines - 1)(rng);
            if (rng() % 4 != 0) {
                const int32_t index = static_cast<int32_t>(rng() % 3);
                const int32_t lines = std::uniform_int_distribution<int32_t>(1, std::min(20, kLines - header))(rng);
                bool dup = false;
                // Only header and index are compared, because the set would accept the same pair
                // with another length as a new entry.
                for (const auto& [h, i, l] : folds) dup = dup || (h == header && i == index);
                // The tree has not changed since the last checked step, so skipping the checks
                // loses nothing.
                if (dup) continue;
                folds.insert({header, index, lines});
                t.AddFold(header + 1, index, 1 + index, 1, lines, 1, foHighlighter, 0);
            } else {
                // Removing every fold that covers a line, then rebuilding the
                // model from what the tree holds (the covering rule is the tree's).
                t.DropFoldsAtLine(header, -1);
                // Here header is just a random line, and after the drop no fold may cover it.
                ASSERT_FALSE(t.FoldAtTextLine(header, false).IsFold());
                folds.clear();
                // Folds of all depths go in with their own counts, since the flags below are built
                // from own blocks.
                TVorTextFoldAVLNodeNestedIterator it(t.FirstFold());
                for (TVorTextFoldAVLNode f = it.Current(); f.Node != nullptr; f = it.Next())
                    folds.insert({f.HeaderLine(), f.IndexInLine(), f.OwnLineCount()});
            }
            ASSERT_EQ(test::CheckFoldTree(t), "") << "round " << round << " step " << step;
            // The union covers stretched folds too: own blocks 2-5 and 5-10 together hide 2-10,
            // just as the outer fold does in the tree.
            std::vector<bool> hidden(kLines, false);
            for (const auto& [h, i, l] : folds)
                for (int32_t x = h + 1; x <= h + l; ++x) hidden[static_cast<size_t>(x - 1)] = true;
            int32_t before = 0;
            for (int32_t line = 1; line <= kLines; ++line) {
                const TVorTextFoldAVLNode f = t.FoldAtTextLine(line, false);
                ASSERT_EQ(f.IsFold(), hidden[static_cast<size_t>(line - 1)]) << "line " << line;
                if (!f.IsFold()) {
                    ASSERT_EQ(f.FoldedBefore, before) << "line " << line;
                    ASSERT_EQ(t.FoldAtViewLine(line - before, false).FoldedBefore, before) << "line " << line;
                }
                // Counted after the checks, so that before holds only the hidden lines above the
                // current one, and after the loop the total.
                if (hidden[static_cast<size_t>(line - 1)]) ++before;
            }
            ASSERT_EQ(t.HiddenLineTotal(), before);
        }
    }
}

}  // namespace
}  // namespace vor
