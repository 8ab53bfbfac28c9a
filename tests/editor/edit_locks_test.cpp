// Update count, paint lock, undo blocks and status changes.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "editor/edit_undo_items.h"
#include "text/trimming_list.h"

namespace vor::test {
namespace {

// Checks how nested updates hold back the editor's work until the outermost one ends: the paint
// lock, the locks on caret, selection, trimmer and screen caret, the undo block and the collected
// status changes. The fixture has one editor without a parent, and its events are written to log_
// as strings, so a test can compare both their number and their order. BeginUpdate and EndUpdate
// have to be paired; passing true also opens an undo block that joins the edits inside it into one
// step. The last test shows an editor in a window instead.
class EditLocks : public ::testing::Test {
protected:
    TRecordingEdit edit_;
    std::vector<std::string> log_;

    void RecordUpdating() {
        edit_.OnChangeUpdating = [this](TVorObject*, bool updating) {
            log_.push_back(updating ? "updating" : "done");
        };
    }
    // The set of changes is logged as its bit mask, so one report becomes one string that can be
    // compared exactly.
    void RecordStatus() {
        edit_.OnStatusChange = [this](TVorObject*, TVorStatusChanges changes) {
            log_.push_back("status:" + std::to_string(changes.Bits()));
        };
    }
    TVorEditUndoList& UndoList() { return *edit_.GetTextBuffer()->GetUndoList(); }
};

// Over the four calls the update count goes 1, 2, 1, 0, while the paint lock stays at 1 until the
// last call and then drops to 0. The locks on the parts and the buffer's update owner have to be
// gone with it.
TEST_F(EditLocks, UpdateCountDrivesThePaintLock) {
    RecordUpdating();
    edit_.BeginUpdate(false);
    EXPECT_EQ(edit_.UpdateCount(), 1);
    EXPECT_EQ(edit_.PaintLock(), 1);
    EXPECT_EQ(edit_.GetTextBuffer()->UpdateOwner(), static_cast<TVorObject*>(&edit_));
    // The parts are locked along with it.
    EXPECT_GT(edit_.Trimmer()->LockCount(), 0);
    EXPECT_TRUE(edit_.GetCaret()->Locked());
    EXPECT_TRUE(edit_.Selection()->Locked());
    EXPECT_GT(edit_.GetScreenCaret()->LockCount(), 0);
    edit_.BeginUpdate(false);
    EXPECT_EQ(edit_.UpdateCount(), 2);
    EXPECT_EQ(edit_.PaintLock(), 1);  // only the outermost update moves it
    edit_.EndUpdate();
    edit_.EndUpdate();
    EXPECT_EQ(edit_.UpdateCount(), 0);
    EXPECT_EQ(edit_.PaintLock(), 0);
    EXPECT_EQ(edit_.GetTextBuffer()->UpdateOwner(), nullptr);
    EXPECT_FALSE(edit_.GetCaret()->Locked());
    EXPECT_FALSE(edit_.Selection()->Locked());
    EXPECT_EQ(edit_.Trimmer()->LockCount(), 0);
    EXPECT_EQ(edit_.GetScreenCaret()->LockCount(), 0);
    // Changing-updating fires once on each side of the outermost lock.
    EXPECT_EQ(log_, (std::vector<std::string>{"updating", "done"}));
}

// The count must not fall below zero: from -1, the next BeginUpdate would only bring it back to 0
// and lock nothing.
TEST_F(EditLocks, EndUpdateWithoutBeginChangesNothing) {
    edit_.EndUpdate();
    EXPECT_EQ(edit_.UpdateCount(), 0);
    EXPECT_EQ(edit_.PaintLock(), 0);
}

TEST_F(EditLocks, BeginUpdateWithUndoBlockMakesOneStep) {
    SetLinesText(edit_, {"abc", "def"});
    // Caret and selection are put at places of their own before the block opens, so that Undo can
    // be seen to restore them along with the text.
    edit_.GetCaret()->SetLineBytePos({2, 1});
    edit_.Selection()->SetStartLineBytePos({2, 1});
    edit_.Selection()->SetEndLineBytePos({3, 1});
    const TPoint caretBefore = edit_.GetCaret()->LineBytePos();

    edit_.BeginUpdate(true);
    EXPECT_EQ(edit_.UndoBlockAtPaintLock(), 1);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "X");
    edit_.SetTextBetweenPoints({1, 2}, {2, 2}, "");
    edit_.SetTextBetweenPoints({3, 2}, {3, 2}, "\r\nnew");
    edit_.GetCaret()->SetLineBytePos({1, 3});
    edit_.Selection()->SetStartLineBytePos({1, 3});
    edit_.EndUpdate();
    EXPECT_EQ(edit_.UndoBlockAtPaintLock(), 0);
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"Xabc", "ef", "new"}));
    ASSERT_EQ(UndoList().GroupCount(), 1);
    EXPECT_EQ(UndoList().BlockCount(), 0);

    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(edit_.GetCaret()->LineBytePos(), caretBefore);
    EXPECT_EQ(edit_.Selection()->StartLineBytePos(), (TPoint{2, 1}));
    EXPECT_EQ(edit_.Selection()->EndLineBytePos(), (TPoint{3, 1}));
    // One Undo empties the history: the block counted as a single step, and the initial text set
    // by SetLinesText left none of its own.
    EXPECT_FALSE(edit_.GetCanUndo());
    EXPECT_TRUE(edit_.GetCanRedo());

    edit_.Redo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"Xabc", "ef", "new"}));
    EXPECT_EQ(edit_.GetCaret()->LineBytePos(), (TPoint{1, 3}));
    EXPECT_FALSE(edit_.GetCanRedo());
}

TEST_F(EditLocks, UndoBlockInsideAnOuterUpdateStaysOpenUntilTheOuterEnd) {
    SetLinesText(edit_, {"abc"});
    edit_.BeginUpdate(false);
    edit_.BeginUpdate(true);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "1");
    edit_.EndUpdate();
    // The inner EndUpdate leaves the block open, so the second insertion joins it. The text is
    // "21abc" by then, and a single Undo returns to "abc".
    EXPECT_EQ(UndoList().BlockCount(), 1);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "2");
    edit_.EndUpdate();
    EXPECT_EQ(UndoList().BlockCount(), 0);
    EXPECT_EQ(UndoList().GroupCount(), 1);
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"abc"}));
}

TEST_F(EditLocks, StatusCollectedUnderThePaintLockIsReportedOnce) {
    SetLinesText(edit_, {"abc", "def"});
    RecordStatus();
    std::vector<TVorStatusChanges> handlerCalls;
    int tag = 0;
    edit_.RegisterStatusChangedHandler(
        TVorStatusChangeEvent(&tag, &tag, [&](TVorObject*, TVorStatusChanges c) { handlerCalls.push_back(c); }),
        {scCaretY, scModified});
    edit_.BeginUpdate(false);
    edit_.SetLogicalCaretXY({1, 2});
    edit_.StatusChanged({scInsertMode});
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    EXPECT_TRUE(log_.empty());
    edit_.EndUpdate();
    ASSERT_EQ(log_.size(), 1u);
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_TRUE(handlerCalls[0].Contains(scCaretY));
    // The handler did not register for this change. Its filter decides whether it is called, but
    // the set passed to it holds everything collected under the lock.
    EXPECT_TRUE(handlerCalls[0].Contains(scInsertMode));
    EXPECT_TRUE(handlerCalls[0].Contains(scModified));
    EXPECT_TRUE(edit_.PendingStatusChanges().Empty());
}

// This lock works without an update: the two changes are merged into one set and reported once
// when it is released.
TEST_F(EditLocks, StatusLockHoldsReportsBack) {
    RecordStatus();
    edit_.IncStatusChangeLock();
    edit_.StatusChanged({scReadOnly});
    edit_.StatusChanged({scFocus});
    EXPECT_TRUE(log_.empty());
    edit_.DecStatusChangeLock();
    const TVorStatusChanges both{scReadOnly, scFocus};
    EXPECT_EQ(log_, (std::vector<std::string>{"status:" + std::to_string(both.Bits())}));
}

// The kind of item depends on the selection: a plain caret item when nothing is selected,
// otherwise one that also holds the selection's ends and mode. Items of the two kinds never
// compare equal here.
TEST_F(EditLocks, CaretUndoItemRecordsTheSelection) {
    SetLinesText(edit_, {"abc"});
    edit_.GetCaret()->SetLineBytePos({2, 1});
    auto plain = edit_.NewCaretUndoItem();
    ASSERT_NE(dynamic_cast<TVorEditUndoCaret*>(plain.get()), nullptr);
    EXPECT_EQ(static_cast<TVorEditUndoCaret&>(*plain).CaretPos(), (TPoint{2, 1}));
    edit_.Selection()->SetStartLineBytePos({1, 1});
    edit_.Selection()->SetEndLineBytePos({3, 1});
    auto withSel = edit_.NewCaretUndoItem();
    auto* s = dynamic_cast<TVorEditUndoSelCaret*>(withSel.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BeginPos(), (TPoint{1, 1}));
    EXPECT_EQ(s->EndPos(), (TPoint{3, 1}));
    EXPECT_EQ(s->Mode(), smNormal);
    EXPECT_TRUE(s->IsEqual(withSel.get()));
    EXPECT_FALSE(s->IsEqual(plain.get()));
}

TEST_F(EditLocks, AHandlerThatThrowsLeavesNoLockOpen) {
    SetLinesText(edit_, {"abc"});
    edit_.OnStatusChange = [](TVorObject*, TVorStatusChanges) { throw std::runtime_error("status"); };
    edit_.BeginUpdate(true);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    // The exception passes through to the caller, but the counts, the undo block and the caret
    // lock must be released on the way, or the editor would stay locked for good.
    EXPECT_THROW(edit_.EndUpdate(), std::runtime_error);
    EXPECT_EQ(edit_.UpdateCount(), 0);
    EXPECT_EQ(edit_.PaintLock(), 0);
    EXPECT_FALSE(edit_.IsInDecPaintLock());
    EXPECT_EQ(UndoList().BlockCount(), 0);
    EXPECT_FALSE(edit_.GetCaret()->Locked());
    // Removed before Undo, which changes the text and would otherwise report its status through
    // the same throwing handler.
    edit_.OnStatusChange = nullptr;
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"abc"}));
}

TEST(EditLocksInWindow, DeletingEveryLineLeavesTheCaretOnLineOne) {
    QWidget window;
    auto* edit = new TRecordingEdit(&window);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(edit->IsWindowReady());
    SetLinesText(*edit, {"a", "b", "c"});
    edit->SetLogicalCaretXY({1, 3});
    edit->BeginUpdate(false);
    for (int i = 0; i < 3; ++i) edit->Lines()->Delete(0);
    EXPECT_EQ(edit->GetCaret()->LinePos(), 3);
    edit->EndUpdate();
    EXPECT_EQ(edit->GetCaret()->LinePos(), 1);
}

}  // namespace
}  // namespace vor::test
