// The editor control with its folded view on top: the fold commands reach
// the view through its command hook, edits under the paint lock keep the
// folds in step, and a new highlighter unfolds everything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"

namespace vor::test {
namespace {

const std::vector<std::string> kSource = {
    "unit U;",   "interface", "implementation", "procedure A;", "begin", "  if X then", "  begin",
    "    Y;",    "  end;",    "end;",           "",             "procedure B;", "begin", "  Z;",
    "end;",      "end.",
};

class EditFolding : public ::testing::Test {
protected:
    void SetUp() override {
        SetLinesText(edit_, kSource);
        edit_.SetHighlighter(&pascal_);
        pascal_.SetCurrentLines(edit_.GetTextBuffer());
        pascal_.ScanRanges();
    }
    void TearDown() override { edit_.SetHighlighter(nullptr); }

    TVorPasHighlighter pascal_;
    TVorEdit edit_;
};

TEST_F(EditFolding, TheFoldedViewIsTheTopView) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(static_cast<TVorEditStrings*>(view), edit_.GetViewedTextBuffer());
    EXPECT_EQ(view->GetViewedCount(), 16);
}

TEST_F(EditFolding, FoldCommandsGoToTheView) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    edit_.ProcessCommand(EcFoldLevel1);
    EXPECT_LT(view->GetViewedCount(), 16);
    EXPECT_TRUE(view->IsLineHidden(7));
    edit_.ProcessCommand(EcFoldLevel0);
    EXPECT_EQ(view->GetViewedCount(), 16);
}

TEST_F(EditFolding, FoldCurrentFoldsTheBlockAroundTheCaret) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    edit_.SetCaretXY(TPoint{5, 8});  // inside the inner begin .. end
    edit_.ProcessCommand(EcFoldCurrent);
    EXPECT_TRUE(view->IsNodeFolded(6, 0));
    EXPECT_EQ(edit_.GetCaretY(), 7);
    edit_.ProcessCommand(EcUnFoldCurrent);
    EXPECT_FALSE(view->IsNodeFolded(6, 0));
}

TEST_F(EditFolding, EditsUnderThePaintLockMoveTheFolds) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    view->FoldLine(11, 0);  // procedure B hides 12-14
    edit_.BeginUpdate();
    EXPECT_EQ(view->LockCount(), 1);
    view->EditLinesInsert(2, 2, "// x");
    edit_.EndUpdate();
    EXPECT_EQ(view->LockCount(), 0);
    EXPECT_TRUE(view->IsNodeFolded(13, 0));
    EXPECT_EQ(view->GetViewedCount(), 15);
}

TEST_F(EditFolding, ANewHighlighterUnfoldsEverything) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    view->FoldLine(3, 0);
    TVorPasHighlighter other;
    edit_.SetHighlighter(&other);
    EXPECT_EQ(view->GetViewedCount(), 16);
    edit_.SetHighlighter(&pascal_);
}

// The fold state of the whole text as text: written by the view, read back
// through the editor.
TEST_F(EditFolding, AFoldStateTextFoldsTheWholeTextAgain) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    view->FoldLine(6, 0);   // the inner begin .. end
    view->FoldLine(11, 0);  // procedure B
    const std::string state = view->GetFoldDescription(0, 1, -1, -1, true);
    ASSERT_FALSE(state.empty());
    view->UnfoldAll();
    ASSERT_EQ(view->GetViewedCount(), 16);

    edit_.SetFoldState(state);
    EXPECT_TRUE(view->IsNodeFolded(6, 0));
    EXPECT_TRUE(view->IsNodeFolded(11, 0));
    EXPECT_FALSE(view->IsNodeFolded(3, 0));
}

TEST_F(EditFolding, AMalformedFoldStateFoldsNothingAndKeepsTheText) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    view->FoldLine(11, 0);
    const std::vector<std::string> text = LinesText(edit_);
    EXPECT_THROW(edit_.SetFoldState("abc]2"), EVorEditError);
    for (const std::string& bad : {std::string("abc]2"), std::string("\x01\x02 garbage"), std::string(" h{{{{{{{"),
                                   std::string(4096, '~')}) {
        SCOPED_TRACE(bad.substr(0, 16));
        // A broken back-reference throws; a wrong check character is
        // passed over quietly. Either way nothing is folded or unfolded.
        try {
            edit_.SetFoldState(bad);
        } catch (const EVorEditError&) {
        }
        EXPECT_TRUE(view->IsNodeFolded(11, 0));
        EXPECT_FALSE(view->IsNodeFolded(6, 0));
        EXPECT_EQ(LinesText(edit_), text);
    }
}

TEST_F(EditFolding, AFoldStateWaitsForTheHighlightersScan) {
    TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
    view->FoldLine(11, 0);
    const std::string state = view->GetFoldDescription(0, 1, -1, -1, true);
    view->UnfoldAll();

    // Inside the paint lock the edit's rescan waits, so the state does too.
    edit_.BeginUpdate();
    view->EditInsert(1, 1, "x");
    edit_.SetFoldState(state);
    EXPECT_FALSE(view->IsNodeFolded(11, 0));
    edit_.EndUpdate();
    // (A hidden editor scans at idle time; the test scans at once.)
    pascal_.ScanRanges();
    EXPECT_TRUE(view->IsNodeFolded(11, 0));

    // A waiting state that does not read is dropped without an exception.
    view->UnfoldAll();
    edit_.BeginUpdate();
    view->EditInsert(1, 1, "y");
    edit_.SetFoldState("abc]2");
    edit_.EndUpdate();
    EXPECT_NO_THROW(pascal_.ScanRanges());
    EXPECT_FALSE(view->IsNodeFolded(11, 0));
    EXPECT_EQ(LinesText(edit_)[0], "yxunit U;");
}

}  // namespace
}  // namespace vor::test
