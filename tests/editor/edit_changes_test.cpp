// Change handling: the editor following its lines, caret, selection and
// marks.

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "model/edit_marks.h"

namespace vor::test {
namespace {

class EditChanges : public ::testing::Test {
protected:
    TVorEdit edit_;
    std::vector<TVorStatusChanges> status_;
    // Called after the lines are filled, so reports from the setup don't land in status_.
    void RecordStatus() {
        edit_.OnStatusChange = [this](TVorObject*, TVorStatusChanges c) { status_.push_back(c); };
    }
};

// A caret move just adds to the pending set; the handler runs when StatusChanged is called, here
// with an empty set that adds nothing of its own. The first move, {1, 1} to {2, 1}, marks X alone,
// the second adds Y, and both arrive in one report.
TEST_F(EditChanges, CaretMovesAreCollectedUntilTheNextReport) {
    SetLinesText(edit_, {"abc", "def"});
    RecordStatus();
    edit_.SetLogicalCaretXY({2, 1});
    EXPECT_TRUE(status_.empty());
    EXPECT_TRUE(edit_.PendingStatusChanges().Contains(scCaretX));
    EXPECT_FALSE(edit_.PendingStatusChanges().Contains(scCaretY));
    // The caret flag is asked for when the window is ready; without a ready window the second half
    // lets the check pass.
    EXPECT_TRUE(edit_.StateFlags().Contains(sfCaretChanged) || !edit_.IsWindowReady());
    edit_.SetLogicalCaretXY({2, 2});
    edit_.StatusChanged({});
    ASSERT_EQ(status_.size(), 1u);
    EXPECT_TRUE(status_[0].Contains(scCaretX));
    EXPECT_TRUE(status_[0].Contains(scCaretY));
}

TEST_F(EditChanges, SelectionChangesReportSelection) {
    SetLinesText(edit_, {"abc"});
    RecordStatus();
    edit_.SetBlockBegin({1, 1});
    edit_.SetBlockEnd({3, 1});
    ASSERT_FALSE(status_.empty());
    EXPECT_TRUE(status_.back().Contains(scSelection));
}

TEST_F(EditChanges, EveryRecordedEditFiresOnChange) {
    SetLinesText(edit_, {"abc"});
    int changes = 0;
    edit_.OnChange = [&](TVorObject*) { ++changes; };
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    const int afterOne = changes;
    // One edit may fire more than once, so the test asks for at least one call and then for a
    // rise, not for exact counts.
    EXPECT_GE(afterOne, 1);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "y");
    EXPECT_GT(changes, afterOne);
}

TEST_F(EditChanges, ClearingTheLinesResetsCaretSelectionAndUndo) {
    SetLinesText(edit_, {"abc", "def"});
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    edit_.SetLogicalCaretXY({2, 2});
    edit_.SetBlockBegin({1, 1});
    edit_.SetBlockEnd({2, 2});
    RecordStatus();
    edit_.Lines()->Clear();
    EXPECT_FALSE(edit_.GetCanUndo());
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
    EXPECT_FALSE(edit_.SelAvail());
    ASSERT_FALSE(status_.empty());
    const TVorStatusChanges expected{scCaretX, scCaretY, scLeftChar, scTopLine, scModified, scSelection};
    TVorStatusChanges all;
    // The changes may come in one report or in several, so they are merged before the check.
    // Masking with expected lets further flags pass.
    for (TVorStatusChanges c : status_) all |= c;
    EXPECT_EQ(all & expected, expected);
}

TEST_F(EditChanges, BookmarksAreKeptByNumberAndAnnounced) {
    SetLinesText(edit_, {"a", "b", "c"});
    std::vector<std::string> log;
    edit_.OnPlaceBookmark = [&](TVorObject*, TVorEditMark*& m) { log.push_back("place " + std::to_string(m->Line())); };
    edit_.OnClearBookmark = [&](TVorObject*, TVorEditMark*& m) { log.push_back("clear " + std::to_string(m->Line())); };
    auto* mark = new TVorEditBookMark(&edit_);
    mark->SetBookmarkNumber(3);
    // The line is set before Add because the place handler reads Line() and must log "place 2".
    mark->SetLine(2);
    edit_.GetMarks()->Add(mark);
    EXPECT_EQ(edit_.Bookmark(3), mark);
    EXPECT_EQ(edit_.Bookmark(4), nullptr);
    // Bookmark numbers run from 0 to 9; 10 raises, while an unused number within the range gives
    // null.
    EXPECT_THROW(edit_.Bookmark(10), ERangeError);
    edit_.GetMarks()->Delete(mark);
    EXPECT_EQ(edit_.Bookmark(3), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"place 2", "clear 2"}));
}

TEST_F(EditChanges, PlainMarksAreNoBookmarks) {
    SetLinesText(edit_, {"a", "b"});
    auto* mark = new TVorEditMark(&edit_);
    mark->SetLine(1);
    edit_.GetMarks()->Add(mark);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(edit_.Bookmark(i), nullptr);
}

TEST_F(EditChanges, ModifiedFlagFollowsEditsAndUndo) {
    SetLinesText(edit_, {"abc"});
    EXPECT_FALSE(edit_.GetModified());
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    EXPECT_TRUE(edit_.GetModified());
    edit_.Undo();
    EXPECT_FALSE(edit_.GetModified());
    edit_.Redo();
    EXPECT_TRUE(edit_.GetModified());
    edit_.SetModified(false);
    EXPECT_FALSE(edit_.GetModified());
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// Lines inserted before the text the window shows push that text down; the
// view follows it, so the same text stays at the top.
TEST(EditChangesTopLine, TheShownTextStaysWhenLinesGoInAboveIt) {
    struct TCase {
        const char* name;
        std::function<void(TVorEdit&)> insert;
        int32_t top;  // the top line afterwards; it was 100
    };
    const auto wholeLines = [](int32_t index) {
        return [index](TVorEdit& e) {
            for (int i = 0; i < 5; ++i) e.Lines()->Insert(index, "new");
        };
    };
    const auto breaksAt = [](TPoint at) {
        return [at](TVorEdit& e) { e.SetTextBetweenPoints(at, at, "\r\n\r\n\r\n\r\n\r\n"); };
    };
    const TCase cases[] = {
        {"whole lines two above the top", wholeLines(97), 105},
        {"whole lines right before the top line", wholeLines(99), 105},
        {"whole lines after the top line", wholeLines(100), 100},
        {"line breaks inside the line above the top", breaksAt({3, 99}), 105},
        {"line breaks at the end of the line above the top", breaksAt({8, 99}), 105},
        {"line breaks typed at the start of the top line", breaksAt({1, 100}), 100},
        {"line breaks inside the top line", breaksAt({3, 100}), 100},
    };
    std::vector<std::string> text;
    for (int i = 1; i <= 300; ++i) text.push_back("line " + std::to_string(i));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TShownEditor<TVorEdit> shown(text, 400, 300);
        TVorEdit& edit = *shown.edit;
        edit.SetTopLine(100);
        ASSERT_EQ(edit.GetTopLine(), 100);
        c.insert(edit);
        // Lets queued events run, so that work waiting for them is done before the top line is
        // read.
        QApplication::processEvents();
        EXPECT_EQ(edit.GetTopLine(), c.top);
        // Where the view moved, zero-based index 105 - 1 = 104 must hold the text that was at the
        // top. The cases that stay at 100 skip this, as breaks put into that line change what it
        // holds.
        if (c.top != 100) {
            EXPECT_EQ(edit.Lines()->GetString(edit.GetTopLine() - 1), "line 100");
        }
    }
}

}  // namespace
}  // namespace vor::test
