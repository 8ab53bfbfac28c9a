// Real clicks on the left gutter of a shown editor: the fold column folds
// and unfolds, the line-number column selects the line with the binding the
// program adds, a press belongs to the part under it (and pixels right of
// every part to the last one) until the release, and the wheel scrolls over
// the gutter too.

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_code_folding.h"
#include "display/gutter/gutter_line_number.h"
#include "edit_mouse_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "platform/popup_menu.h"

namespace vor::test {
namespace {

const std::vector<std::string> kSource = {
    "unit U;",   "interface", "implementation", "procedure A;", "begin", "  if X then", "  begin",
    "    Y;",    "  end;",    "end;",           "",             "procedure B;", "begin", "  Z;",
    "end;",      "end.",
};

// The first client x that falls on a part of the given class; -1 if none.
template <class TPart>
int32_t PartX(TCustomVorEdit& edit) {
    TVorGutter* gutter = edit.Gutter();
    for (int32_t x = 0; x < edit.TextArea()->Left(); ++x) {
        const int32_t i = gutter->PixelToPartIndex(x);
        if (i >= 0 && dynamic_cast<TPart*>(gutter->Part(i)) != nullptr) return x;
    }
    return -1;
}

class EditMouseGutter : public ::testing::Test {
protected:
    void SetUp() override {
        f_ = std::make_unique<TMouseEditFixture>(kSource, 420, 400);
        f_->edit->SetHighlighter(&pascal_);
        pascal_.SetCurrentLines(f_->edit->GetTextBuffer());
        pascal_.ScanRanges();
        QApplication::processEvents();
        ASSERT_GT(f_->edit->TextArea()->Left(), 0);
    }
    void TearDown() override {
        f_->edit->SetHighlighter(nullptr);
        f_.reset();
    }
    // A point on screen row `row` at client x.
    QPoint At(int32_t x, int32_t row) const { return QPoint(x, f_->Cell(1, row).y()); }

    TVorPasHighlighter pascal_;
    std::unique_ptr<TMouseEditFixture> f_;
};

TEST_F(EditMouseGutter, AClickOnTheFoldColumnFoldsAndAnotherUnfolds) {
    TVorEditFoldedView* view = f_->edit->GetFoldedTextBuffer();
    const int32_t x = PartX<TVorGutterCodeFolding>(*f_->edit);
    ASSERT_GE(x, 0);
    const int32_t before = view->GetViewedCount();
    // Line 7 ("  begin") opens the inner block.
    f_->Click(At(x + 1, 7));
    EXPECT_TRUE(view->IsNodeFolded(6, 0));
    EXPECT_LT(view->GetViewedCount(), before);
    // The text stays as it is and no selection was started.
    EXPECT_FALSE(f_->edit->SelAvail());
    f_->Click(At(x + 1, 7));
    EXPECT_FALSE(view->IsNodeFolded(6, 0));
    EXPECT_EQ(view->GetViewedCount(), before);
}

TEST_F(EditMouseGutter, AClickOnTheLineNumbersSelectsTheLineWithTheProgramsBinding) {
    TCustomVorEdit& edit = *f_->edit;
    // As the program sets up its editors: a gutter click switches the user
    // bindings on, and the left gutter's user binding selects the line.
    edit.Gutter()->ResetMouseActions();
    edit.Gutter()->GetMouseActions()->AddCommand(emcSelectLine, true, mbLeft, ccSingle, cdUp, {}, {}, 1);
    int clicks = 0;
    edit.SetOnGutterClick([&](TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) {
        ++clicks;
        TVorEditorMouseOptions o = edit.MouseOptions();
        o.Include(emUseMouseActions);
        edit.SetMouseOptions(o);
    });
    const int32_t x = PartX<TVorGutterLineNumber>(edit);
    ASSERT_GE(x, 0);
    f_->Click(At(x + 1, 6));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit.GetBlockBegin(), (TPoint{1, 6}));
    EXPECT_EQ(edit.GetBlockEnd(), (TPoint{static_cast<int32_t>(kSource[5].size()) + 1, 6}));
    EXPECT_EQ(edit.GetSelText(), kSource[5]);
}

TEST_F(EditMouseGutter, APressBelongsToThePartUnderItAndPixelsRightOfAllPartsToTheLast) {
    TVorGutter* gutter = f_->edit->Gutter();
    const int32_t count = gutter->PartCount();
    ASSERT_GT(count, 1);
    std::vector<int32_t> clicked;
    for (int32_t i = 0; i < count; ++i)
        gutter->Part(i)->SetOnGutterClick(
            [&clicked, i](TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) { clicked.push_back(i); });
    // Widen the gutter beyond its parts.
    int32_t partsWidth = 0;
    for (int32_t i = 0; i < count; ++i)
        if (gutter->Part(i)->Visible()) partsWidth += gutter->Part(i)->FullWidth();
    gutter->SetAutoSize(false);
    gutter->SetWidth(partsWidth + 40);
    QApplication::processEvents();
    const int32_t areaLeft = f_->edit->TextArea()->Left();
    ASSERT_GT(areaLeft, partsWidth + 10);
    f_->Click(At(areaLeft - 3, 2));
    EXPECT_EQ(gutter->MouseDownPart(), count - 1);
    // A press on the line numbers keeps them as the target of moves and
    // the release even when the mouse leaves the part.
    const int32_t lineNumbers = gutter->PixelToPartIndex(PartX<TVorGutterLineNumber>(*f_->edit));
    f_->Press(At(PartX<TVorGutterLineNumber>(*f_->edit) + 1, 2));
    EXPECT_EQ(gutter->MouseDownPart(), lineNumbers);
    f_->Move(At(areaLeft - 3, 3));
    f_->Release(At(areaLeft - 3, 3));
    EXPECT_EQ(gutter->MouseDownPart(), lineNumbers);
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(clicked.back(), lineNumbers);
}

TEST_F(EditMouseGutter, TheWheelScrollsOverTheGutterAndAPressThereStartsNoTextSelection) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
    f_->edit->SetHighlighter(nullptr);
    SetLinesText(*f_->edit, lines);
    QApplication::processEvents();
    const int32_t x = PartX<TVorGutterLineNumber>(*f_->edit);
    ASSERT_GE(x, 0);
    f_->Wheel(At(x + 1, 2), QPoint(0, -120));
    EXPECT_GT(f_->edit->TopView(), 1);
    f_->Press(At(x + 1, 2));
    f_->Move(f_->Cell(5, 4));
    f_->Release(f_->Cell(5, 4));
    EXPECT_FALSE(f_->edit->SelAvail());
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

class EditMouseGutterMenu : public EditMouseGutter {};

TEST_F(EditMouseGutterMenu, ARightClickOnAFoldBoxShowsTheFoldMenuAndAnItemFolds) {
    TVorEditFoldedView* view = f_->edit->GetFoldedTextBuffer();
    const int32_t x = PartX<TVorGutterCodeFolding>(*f_->edit);
    ASSERT_GE(x, 0);
    auto* fold = f_->edit->Gutter()->Parts()->ByClass<TVorGutterCodeFolding>(0);
    ASSERT_NE(fold, nullptr);
    // The application's own context menu is not asked for the fold menu.
    int contextPopups = 0;
    f_->edit->OnContextPopup = [&](TVorObject*, TPoint, bool&) { ++contextPopups; };
    // Line 7 ("  begin") opens the inner block, inside the procedure.
    f_->Click(At(x + 1, 7), 1, Qt::RightButton);
    ASSERT_NE(fold->FoldMenu(), nullptr);
    QMenu& menu = fold->FoldMenu()->Menu();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(contextPopups, 0);
    std::vector<std::string> captions;
    for (QAction* a : menu.actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"   7 begin: \t  begin", "-", "   5 begin: \tbegin",
                                                  "   4 procedure: \tprocedure A;",
                                                  "   3 implementation: \timplementation", "   1 unit: \tunit U;"}));
    // Choosing the procedure's begin folds it.
    menu.actions().at(2)->trigger();
    menu.hide();
    EXPECT_TRUE(view->IsNodeFolded(4, 0));
    EXPECT_FALSE(view->IsNodeFolded(6, 0));
}

}  // namespace
}  // namespace vor::test
