// The folded view over a Pascal text: folding lines, the mappings, the
// window maps, the display tokens and the edits that move folds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "highlight/selected_color.h"
#include "tests/display/fold_test_support.h"

namespace vor {
namespace {

using test::TFoldTestEdit;

const char* const kSource =
    "unit U;\n"                 // 0
    "interface\n"               // 1
    "implementation\n"          // 2
    "procedure A;\n"            // 3
    "begin\n"                   // 4
    "  if X then\n"             // 5
    "  begin\n"                 // 6
    "    Y;\n"                  // 7
    "  end;\n"                  // 8
    "end;\n"                    // 9
    "\n"                        // 10
    "procedure B;\n"            // 11
    "begin\n"                   // 12
    "  Z;\n"                    // 13
    "end;\n"                    // 14
    "end.";                     // 15

// Takes the flags from the fold tree, not from the view's line mapping, so passing them to
// ExpectMappingMatches compares two separate sources. The size follows the text buffer and
// therefore grows or shrinks with edits.
std::vector<bool> Flags(TFoldTestEdit& e) {
    return test::HiddenFlags(e.View().FoldTree(), e.GetTextBuffer()->GetCount());
}

// Both ends are inclusive: HiddenRange(16, 4, 9) sets six flags. Nothing checks the bounds, so
// first must not be negative and last must stay below count; first above last leaves every flag
// false.
std::vector<bool> HiddenRange(int32_t count, int32_t first, int32_t last) {
    std::vector<bool> h(static_cast<size_t>(count), false);
    for (int32_t i = first; i <= last; ++i) h[static_cast<size_t>(i)] = true;
    return h;
}

TEST(FoldedView, WithoutFoldsEveryMappingIsTheIdentity) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    test::ExpectMappingMatches(e.View(), std::vector<bool>(16, false));
    EXPECT_EQ(e.View().TextXYToViewXY(TPoint{3, 9}), (TPoint{3, 9}));
}

TEST(FoldedView, FoldingAProcedureHidesItsBody) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(3, 0);
    EXPECT_TRUE(e.View().IsNodeFolded(3, 0));
    EXPECT_EQ(Flags(e), HiddenRange(16, 4, 9));
    test::ExpectMappingMatches(e.View(), Flags(e));
    EXPECT_EQ(e.View().TextToViewIndex(6), 3);  // a hidden line maps to its header
    EXPECT_EQ(e.View().ViewXYToTextXY(TPoint{2, 5}), (TPoint{2, 11}));
    EXPECT_EQ(e.View().TextXYToViewXY(TPoint{2, 12}), (TPoint{2, 6}));
    e.View().UnfoldLine(3, 0);
    EXPECT_EQ(Flags(e), std::vector<bool>(16, false));
}

TEST(FoldedView, NestedFoldsStayFoldedWhenTheOuterOneOpens) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(6, 0);  // the inner begin .. end
    EXPECT_EQ(Flags(e), HiddenRange(16, 7, 8));
    // The outer range 4-9 swallows the inner 7-8. The inner fold has to survive inside the tree,
    // because opening the outer one must bring back exactly 7-8.
    e.View().FoldLine(3, 0);
    EXPECT_EQ(Flags(e), HiddenRange(16, 4, 9));
    EXPECT_EQ(test::CheckFoldTree(e.View().FoldTree()), "");
    e.View().UnfoldLine(3, 0);
    EXPECT_EQ(Flags(e), HiddenRange(16, 7, 8));
    test::ExpectMappingMatches(e.View(), Flags(e));
}

TEST(FoldedView, UnfoldingANestedNodeKeepsTheEnclosingFoldOfTheSameIndex) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(6, 0);
    e.View().FoldLine(3, 0);
    // Both nodes have index 0 on their own lines, so the index alone can't tell them apart. The
    // hidden lines stay 4-9 here since the outer fold still covers them.
    e.View().UnfoldLine(6, 0);
    EXPECT_TRUE(e.View().IsNodeFolded(3, 0));
    EXPECT_FALSE(e.View().IsNodeFolded(6, 0));
    EXPECT_EQ(Flags(e), HiddenRange(16, 4, 9));
    e.View().UnfoldLine(3, 0);
    EXPECT_EQ(Flags(e), std::vector<bool>(16, false));
}

TEST(FoldedView, HidingAFoldedNestedNodeTurnsItIntoAHideInPlace) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(6, 0);
    e.View().FoldLine(3, 0);
    // The last argument 0 asks for a hide, which leaves no header line on screen. Node 6 is
    // already folded and sits inside another fold, so its entry has to change kind without
    // disturbing the outer one.
    e.View().FoldLine(6, 0, 1, false, 0);
    EXPECT_EQ(test::CheckFoldTree(e.View().FoldTree()), "");
    EXPECT_TRUE(e.View().FoldOfNode(6, 0).IsHide());
    EXPECT_TRUE(e.View().IsNodeFolded(3, 0));
    e.View().UnfoldLine(3, 0);
    EXPECT_EQ(Flags(e), HiddenRange(16, 6, 8));  // the hide covers its header line
}

TEST(FoldedView, FoldingTheWholeTextLeavesTheFirstLine) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(0, 0);
    EXPECT_EQ(e.View().GetViewedCount(), 1);
    EXPECT_EQ(Flags(e), HiddenRange(16, 1, 15));  // up to the last line
    test::ExpectMappingMatches(e.View(), Flags(e));
    EXPECT_EQ(e.View().TextIndexAddVisibleLines(0, 1), 16);
    EXPECT_EQ(e.View().TextIndexAddVisibleLines(0, 3), 16);
    EXPECT_EQ(e.View().ViewToTextIndex(1), 16);
}

TEST(FoldedView, FoldToLevelAndUnfoldAll) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldToLevel(1);
    EXPECT_EQ(test::CheckFoldTree(e.View().FoldTree()), "");
    const std::vector<bool> level1 = Flags(e);
    test::ExpectMappingMatches(e.View(), level1);
    EXPECT_FALSE(level1[0]);
    EXPECT_TRUE(e.View().IsLineHidden(7));
    e.View().UnfoldAll();
    EXPECT_EQ(Flags(e), std::vector<bool>(16, false));
}

TEST(FoldedView, FoldEndMovesWithEditsInsideAndAbove) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(11, 0);  // procedure B: hides 12-14
    EXPECT_EQ(Flags(e), HiddenRange(16, 12, 14));
    e.View().EditLinesInsert(14, 2, "  W;");  // two lines inside the body
    EXPECT_EQ(Flags(e), HiddenRange(18, 12, 16));
    // An insert above the fold moves both ends: 12-16 becomes 13-17, with the length unchanged.
    e.View().EditLinesInsert(1, 1, "");  // a line above
    EXPECT_EQ(Flags(e), HiddenRange(19, 13, 17));
    e.View().EditLineBreak(5, 14);  // a break inside the body
    EXPECT_EQ(Flags(e), HiddenRange(20, 13, 18));
    // Up to here the fold moved by edit tracking alone. The rescan must come before the recheck,
    // which then compares the moved fold with fresh highlighter nodes and must leave it where it
    // is.
    e.Rescan();
    e.View().RecheckFoldsInRange(0, 20);
    EXPECT_EQ(Flags(e), HiddenRange(20, 13, 18));
    test::ExpectMappingMatches(e.View(), Flags(e));
    EXPECT_EQ(e.View().FoldOfNode(12, 0).Node->Origin(), foHighlighter);
}

TEST(FoldedView, DeletingAFoldedBlockRemovesTheFoldAtTheRecheck) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(11, 0);
    e.View().EditLinesDelete(12, 4);  // the header and the body
    e.Rescan();
    e.View().RecheckFoldsInRange(0, 12);
    EXPECT_EQ(Flags(e), std::vector<bool>(12, false));
}

TEST(FoldedView, DeletingOnlyTheKeywordKeepsTheFoldAsLost) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(11, 0);
    e.View().EditDelete(1, 12, 10);  // "procedure "
    e.Rescan();
    e.View().RecheckFoldsInRange(11, 15);
    const TVorTextFoldAVLNode f = e.View().FoldTree().FoldAtTextLine(13, false);
    ASSERT_TRUE(f.IsFold());
    EXPECT_EQ(f.Node->Origin(), foHighlighterLost);
}

TEST(FoldedView, CaretMovingIntoHiddenLinesUnfoldsThem) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(3, 0);
    e.GetCaret()->SetLinePos(7);
    EXPECT_EQ(Flags(e), std::vector<bool>(16, false));
}

TEST(FoldedView, SelectionIsOfferedAsAHideableBlock) {
    TFoldTestEdit e(false);
    e.SetSource("a\nb\nc\nd\ne\nf");
    e.SetBlockBegin(TPoint{1, 2});
    e.SetBlockEnd(TPoint{1, 4});
    TVorEditFoldProvider& p = e.View().FoldProvider();
    EXPECT_EQ(p.OpenNodeCount(1, 0), 1);
    EXPECT_EQ(p.LineFoldFlags(1), static_cast<TFoldLineFlags>(lfHideStart));
    EXPECT_EQ(p.LineFoldFlags(2), static_cast<TFoldLineFlags>(lfInside));
    EXPECT_EQ(p.LineFoldFlags(3), static_cast<TFoldLineFlags>(lfFoldEnd));
    // The length counts the lines after the starting one: the block runs over indexes 1-3, which
    // gives 2. The selection's end line belongs to the block even though the selection stops at
    // its column 1.
    EXPECT_EQ(p.FoldLength(1, 0), 2);
    e.View().FoldLine(1, 0, 1, false, 0);
    EXPECT_EQ(Flags(e), HiddenRange(6, 1, 3));
    EXPECT_EQ(e.View().TextToViewIndex(2), 0);  // the line before the hidden header
    EXPECT_EQ(e.View().FoldTree().FirstFold().Node->Origin(), foSelection);
}

TEST(FoldedView, WindowMapsMarkRowsAndDeliverLines) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    TVorEditFoldedView& v = e.View();
    EXPECT_EQ(v.RowFoldFlags(0), 0u);  // no maps before the window size is known
    v.FoldLine(3, 0);
    v.SetLinesInWindow(5);
    // The window starts at text index 2, so its rows show texts 2, 3, 10 and 11. Row 1 is the
    // folded header, and the row after it skips six lines.
    v.SetTopLine(3);  // view line 3 = text index 2
    EXPECT_EQ(v.GetViewedLine(0), "implementation");
    EXPECT_EQ(v.GetViewedLine(1), "procedure A;");
    EXPECT_EQ(v.GetViewedLine(2), "");  // text index 10
    EXPECT_EQ(v.GetViewedLine(3), "procedure B;");
    EXPECT_NE(v.RowFoldFlags(1) & lfFolded, 0u);
    EXPECT_NE(v.RowFoldFlags(1) & lfFoldStart, 0u);
    EXPECT_EQ(v.RowFoldFlags(2) & lfFolded, 0u);
    // Origins come as a bit set with one bit per origin value, so the expected value is a shifted
    // 1 and not the enum value itself.
    EXPECT_EQ(v.RowOrigins(1), 1u << foHighlighter);
    EXPECT_EQ(v.RowFoldFlags(99), 0u);
    EXPECT_EQ(v.TopTextLine(), 2);
    // Unfolding keeps the first text line on screen.
    v.UnfoldAll();
    EXPECT_EQ(v.TopTextLine(), 2);
    EXPECT_EQ(v.GetViewedLine(2), "begin");
}

TEST(FoldedView, EveryFoldChangeReportsTheMappingChange) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    std::vector<int32_t> lines;
    // Only the address matters: together with &lines it is handed to the event, and the value is
    // never read.
    static int tag;
    e.View().AddChangeHandler(nrViewMappingChanged,
                              TLineRangeEvent(&lines, &tag, [&](TVorEditStrings* sender, int32_t index, int32_t) {
                                  EXPECT_EQ(sender, &e.View());
                                  lines.push_back(index);
                              }));
    e.View().FoldLine(3, 0);
    e.View().UnfoldAll();
    // Each change reports the first affected text index: 3 for the single fold, 0 for opening
    // everything.
    EXPECT_EQ(lines, (std::vector<int32_t>{3, 0}));
}

TEST(FoldedView, FoldedRowEndsWithTheMarker) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    TVorEditFoldedView& v = e.View();
    v.FoldLine(3, 0);
    v.SetLinesInWindow(10);
    v.SetTopLine(1);
    TVorDisplayView* d = v.GetDisplayView();
    // The highlighter has to read the unfolded lines below the view, and has to be set to them
    // before the tokens are started.
    e.Pascal()->SetCurrentLines(v.LowerLines());
    d->InitHighlighterTokens(e.Pascal());
    int32_t line = 0, start = 0, len = 0;
    d->SetHighlighterTokensLine(3, line, start, len);
    EXPECT_EQ(line, 3);
    std::string text;
    std::vector<std::string> tokens;
    TVorViewToken t;
    TVorHighlighterAttributes* markerAttr = nullptr;
    while (d->GetNextHighlighterToken(t)) {
        // An empty token ends the line. The text is copied into strings, and markerAttr is left
        // holding the attribute of the last real token, the marker.
        if (t.TextStart == nullptr || t.ByteLength == 0) break;
        tokens.emplace_back(t.TextStart, static_cast<size_t>(t.ByteLength));
        markerAttr = t.Attr;
    }
    d->FinishHighlighterTokens();
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_EQ(tokens[tokens.size() - 2], "   ");
    EXPECT_EQ(tokens.back(), "...");
    ASSERT_NE(markerAttr, nullptr);
    EXPECT_EQ(markerAttr->Foreground(), TColor(0x808080));
    std::string joined;
    // Leaves out the two marker tokens. Writing i + 2 on the left avoids an unsigned wrap that
    // size() - 2 would risk on a short list.
    for (size_t i = 0; i + 2 < tokens.size(); ++i) joined += tokens[i];
    EXPECT_EQ(joined, "procedure A;");
    EXPECT_EQ(d->GetLinesCount(), 10);
    // Ten view lines remain of 16. View index 4 is the first one after the fold, so it maps to 4 +
    // 6 = 10.
    EXPECT_EQ(d->ViewToTextIndex(4), 10);
}

TEST(FoldedView, ChangingTheHighlighterUnfoldsEverything) {
    TFoldTestEdit e;
    e.SetSource(kSource);
    e.View().FoldLine(3, 0);
    e.View().SetHighlighter(e.Pascal());
    EXPECT_EQ(e.View().GetViewedCount(), 16);
}

}  // namespace
}  // namespace vor
