// The editor following its folded view: a fold that hides the caret's line
// moves the caret to the line the view shows in its place; a caret outside
// stays; folding repaints from the fold's line on and keeps the top line
// inside the shorter view.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/text_area.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"

namespace vor::test {
namespace {

std::vector<std::string> Source(int procedures) {
    std::vector<std::string> lines = {"unit U;", "interface", "implementation"};
    for (int p = 0; p < procedures; ++p)
        for (const std::string& l : std::vector<std::string>{"procedure P" + std::to_string(p) + ";", "begin",
                                                            "  X;", "  Y;", "end;"})
            lines.push_back(l);
    lines.push_back("end.");
    return lines;
}

class EditFoldChanges : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 200);
        // The window owns the editor as its Qt child, so edit_ is a plain pointer and is not
        // deleted here.
        edit_ = new TVorEdit(window_.get());
        edit_->setGeometry(0, 0, 400, 200);
        window_->show();
        QApplication::processEvents();
        SetLinesText(*edit_, Source(20));
        edit_->SetHighlighter(&pascal_);
        edit_->Update();
        // The events run once more after the highlighter is set, so that the tests start with
        // scanned ranges and a painted window.
        QApplication::processEvents();
        view_ = edit_->GetFoldedTextBuffer();
    }
    void TearDown() override {
        // The highlighter is detached while the editor still exists. Resetting the window then
        // deletes the editor, and neither edit_ nor view_ may be used after that.
        edit_->SetHighlighter(nullptr);
        window_.reset();
        QApplication::processEvents();
    }

    TVorPasHighlighter pascal_;
    std::unique_ptr<QWidget> window_;
    TVorEdit* edit_ = nullptr;
    TVorEditFoldedView* view_ = nullptr;
};

TEST_F(EditFoldChanges, AHiddenCaretMovesToTheFoldsHeader) {
    // procedure P1: header line 9, body 10 to 13.
    edit_->SetLogicalCaretXY({3, 11});
    view_->FoldLine(8, 0);
    ASSERT_TRUE(view_->IsLineHidden(10));
    EXPECT_EQ(edit_->GetLogicalCaretXY(), (TPoint{1, 9}));
    EXPECT_FALSE(view_->IsLineHidden(edit_->GetCaretY() - 1));
}

TEST_F(EditFoldChanges, ACaretOutsideTheFoldStays) {
    edit_->SetLogicalCaretXY({2, 14});
    view_->FoldLine(8, 0);
    EXPECT_EQ(edit_->GetLogicalCaretXY(), (TPoint{2, 14}));
    // Now the caret is above the new fold, on the header of P1, which stays visible although its
    // block is folded.
    edit_->SetLogicalCaretXY({3, 9});
    view_->FoldLine(13, 0);
    EXPECT_EQ(edit_->GetLogicalCaretXY(), (TPoint{3, 9}));
}

TEST_F(EditFoldChanges, FoldingRepaintsFromItsLineOn) {
    edit_->Update();
    QApplication::processEvents();
    // Nothing may be left to paint here, or the bounding rectangle below would include areas the
    // fold did not cause.
    ASSERT_TRUE(edit_->InvalidRegion().isEmpty());
    view_->FoldLine(3, 0);  // procedure P0 at line 4
    const QRect r = edit_->InvalidRegion().boundingRect();
    const int32_t lh = edit_->GetLineHeight();
    const TRect text = edit_->TextArea()->TextBounds();
    EXPECT_LE(r.top(), text.top + 3 * lh);
    EXPECT_GT(r.top(), text.top + 2 * lh - 1);
    // QRect's bottom is the last row of pixels inside it, hence the + 1. The area has to reach the
    // last text row because every line below the fold moves up.
    EXPECT_GE(r.bottom() + 1, text.top + edit_->GetLinesInWindow() * lh);
}

TEST_F(EditFoldChanges, TheTopLineStaysInsideTheShorterView) {
    // 1000 is far past the 104 lines of the source, so the view is scrolled down as far as it
    // goes.
    edit_->SetTopLine(1000);
    const int32_t bottomTop = edit_->GetTopLine();
    ASSERT_GT(bottomTop, 1);
    edit_->SetLogicalCaretXY({1, 1});
    edit_->ProcessCommand(EcFoldLevel1);
    // Hiding the four lines under each of the 20 headers would leave 104 - 80 = 24 lines, well
    // below 40.
    ASSERT_LT(view_->GetViewedCount(), 40);
    EXPECT_LE(edit_->TopView(), edit_->MaxTopView());
    EXPECT_LT(edit_->GetTopLine(), bottomTop);
}

TEST_F(EditFoldChanges, AFoldStateTextFoldsTheSameBlocksAgain) {
    view_->FoldLine(8, 0);
    view_->FoldLine(18, 0);
    const std::string state = view_->GetFoldDescription(0, 1, -1, -1, true);
    ASSERT_FALSE(state.empty());
    view_->UnfoldAll();
    edit_->SetFoldState(state);
    EXPECT_TRUE(view_->IsNodeFolded(8, 0));
    EXPECT_TRUE(view_->IsNodeFolded(18, 0));
    EXPECT_FALSE(view_->IsNodeFolded(3, 0));
    EXPECT_TRUE(edit_->PendingFoldState().empty());

    // The view starts fully unfolded, so that the line count after the loop shows whether a bad
    // text folded something.
    view_->UnfoldAll();
    // Text that is no fold state folds nothing: it is refused with the
    // format error or fails its check character.
    for (const std::string& bad : {std::string("not a fold state"), state.substr(0, state.size() / 2),
                                  std::string(1, '\0'), std::string("\xff\xfe\x01", 3)}) {
        // Both outcomes pass, with or without the exception; if one is thrown, its message is
        // checked.
        try {
            edit_->SetFoldState(bad);
        } catch (const EVorEditError& e) {
            EXPECT_EQ(std::string(e.what()), "fold format error");
        }
    }
    EXPECT_EQ(view_->GetViewedCount(), edit_->GetTextBuffer()->GetCount());
    EXPECT_TRUE(edit_->PendingFoldState().empty());
}

TEST(EditFoldState, WaitsForTheRangesAndAMalformedOneIsDropped) {
    TVorPasHighlighter pascal;
    std::string state;
    // A state written by a shown editor.
    {
        QWidget window;
        auto* writer = new TVorEdit(&window);
        window.show();
        QApplication::processEvents();
        SetLinesText(*writer, Source(4));
        writer->SetHighlighter(&pascal);
        writer->GetFoldedTextBuffer()->FoldLine(8, 0);
        state = writer->GetFoldedTextBuffer()->GetFoldDescription(0, 1, -1, -1, true);
        // The highlighter outlives this block but the writer does not, so they are separated
        // before the window deletes its child.
        writer->SetHighlighter(nullptr);
    }
    ASSERT_FALSE(state.empty());
    for (const bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "malformed" : "good");
        // An editor without a window scans its ranges at idle time.
        TVorEdit edit;
        SetLinesText(edit, Source(4));
        edit.SetHighlighter(&pascal);
        const std::string text = malformed ? std::string("#bad#") : state;
        edit.SetFoldState(text);
        // The text is held back unread, so even the malformed one is accepted here without an
        // exception.
        EXPECT_EQ(edit.PendingFoldState(), text);
        // The number of event rounds the scan takes is not fixed. The loop stops once the state is
        // taken and gives up after ten rounds instead of hanging.
        for (int i = 0; i < 10 && !edit.PendingFoldState().empty(); ++i) QApplication::processEvents();
        EXPECT_TRUE(edit.PendingFoldState().empty());
        EXPECT_EQ(edit.GetFoldedTextBuffer()->IsNodeFolded(8, 0), !malformed);
        edit.SetHighlighter(nullptr);
    }
}

}  // namespace
}  // namespace vor::test
