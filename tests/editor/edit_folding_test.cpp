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

}  // namespace
}  // namespace vor::test
