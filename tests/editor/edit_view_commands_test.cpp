// Executor commands that neither move the caret by text nor type: scrolling
// by one line or column, the ten bookmarks, font size, insert mode, the
// selection modes, sticky selection, select all and the block commands;
// and every command number in a read-only editor.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/text_area.h"
#include "edit_test_support.h"
#include "editor/edit_types.h"
#include "model/bookmark_options.h"
#include "model/edit_marks.h"
#include "model/edit_selection.h"
#include "model/editor_commands.h"
#include "platform/clipboard.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// Line i starts with its own number and goes on with 300 x's, so the text is wider than the test
// window and can scroll sideways as well as down.
TLines LongLines(int n) {
    TLines v;
    for (int i = 1; i <= n; ++i) v.push_back(std::to_string(i) + std::string(300, 'x'));
    return v;
}

// ---------------------------------------------------------------- scrolling by one

class EditScrollByOne : public ::testing::Test {
protected:
    // The window is shown and its events are processed before the text goes in, so that the row
    // and column counts come from a laid-out widget.
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 200);
        edit_ = new TVorEdit(window_.get());
        edit_->setGeometry(0, 0, 400, 200);
        window_->show();
        QApplication::processEvents();
        SetLinesText(*edit_, LongLines(100));
        ASSERT_GE(edit_->GetLinesInWindow(), 3);
        ASSERT_GE(edit_->GetCharsInWindow(), 3);
    }
    void TearDown() override {
        // Deletes the editor too, because it is a child of the window; edit_ must not be used
        // after this.
        window_.reset();
        QApplication::processEvents();
    }
    // The line on the last whole row.
    int32_t LastRowLine() { return edit_->ScreenRowToRow(edit_->GetLinesInWindow() - 1, true); }

    std::unique_ptr<QWidget> window_;
    // Owned by the window, so it is never deleted directly.
    TVorEdit* edit_ = nullptr;
};

TEST_F(EditScrollByOne, DownPullsACaretOnTheTopLineAlong) {
    edit_->SetTopLine(10);
    edit_->SetCaretXY({4, 10});
    edit_->ProcessCommand(ecScrollDown);
    EXPECT_EQ(edit_->GetTopLine(), 11);
    EXPECT_EQ(edit_->GetCaretXY(), (TPoint{4, 11}));
    // A caret further down stays where it is.
    edit_->SetCaretXY({4, 13});
    edit_->ProcessCommand(ecScrollDown);
    EXPECT_EQ(edit_->GetTopLine(), 12);
    EXPECT_EQ(edit_->GetCaretY(), 13);
}

TEST_F(EditScrollByOne, UpPullsACaretOnTheLastRowAlong) {
    edit_->SetTopLine(10);
    // Read after the top line is set, because the answer depends on it.
    const int32_t last = LastRowLine();
    edit_->SetCaretXY({2, last});
    edit_->ProcessCommand(ecScrollUp);
    EXPECT_EQ(edit_->GetTopLine(), 9);
    EXPECT_EQ(edit_->GetCaretY(), last - 1);
    // Computed again for the new top line: the caret went up by one together with the last row.
    EXPECT_EQ(edit_->GetCaretY(), LastRowLine());
    // A caret higher up stays.
    edit_->SetCaretXY({2, 10});
    edit_->ProcessCommand(ecScrollUp);
    EXPECT_EQ(edit_->GetTopLine(), 8);
    EXPECT_EQ(edit_->GetCaretY(), 10);
}

TEST_F(EditScrollByOne, StopsAtTheEnds) {
    edit_->SetTopLine(1);
    edit_->SetCaretXY({1, 1});
    edit_->ProcessCommand(ecScrollUp);
    EXPECT_EQ(edit_->GetTopLine(), 1);
    EXPECT_EQ(edit_->GetCaretY(), 1);
    // Far beyond the 100 lines. The position the editor settles on is read back and used as the
    // limit, so the test does not depend on the window's height.
    edit_->SetTopLine(1000);
    const int32_t bottom = edit_->GetTopLine();
    edit_->ProcessCommand(ecScrollDown);
    EXPECT_EQ(edit_->GetTopLine(), bottom);
    edit_->SetLeftChar(1);
    edit_->ProcessCommand(ecScrollLeft);
    EXPECT_EQ(edit_->GetLeftChar(), 1);
}

TEST_F(EditScrollByOne, SidewaysTheCaretStaysInsideTheColumns) {
    edit_->SetCaretXY({1, 1});
    edit_->ProcessCommand(ecScrollRight);
    // Column 1 has left the view, so the caret is carried to column 2, the first one still
    // visible.
    EXPECT_EQ(edit_->GetLeftChar(), 2);
    EXPECT_EQ(edit_->GetCaretX(), 2);

    // A caret in the last column of the view is pulled into the columns
    // that stay in view, and the view keeps its new position.
    const int32_t width = edit_->GetCharsInWindow();
    // With the left column at 10, the last visible column is 10 + width - 1, or 9 + width. Placing
    // the caret there scrolls the view just far enough to make 10 the left column, which the next
    // line confirms.
    edit_->SetCaretXY({9 + width, 1});
    ASSERT_EQ(edit_->GetLeftChar(), 10);
    edit_->ProcessCommand(ecScrollLeft);
    EXPECT_EQ(edit_->GetLeftChar(), 9);
    // The view now ends at column 8 + width. The caret may stand there or one column before it,
    // but not at its old place, which is out of view.
    EXPECT_LE(edit_->GetCaretX(), 8 + width);
    EXPECT_GE(edit_->GetCaretX(), 7 + width);
    // A caret inside the columns stays.
    edit_->SetCaretXY({12, 1});
    // The left column goes from 9 to 10 and back, and column 12 is inside the view both times.
    edit_->ProcessCommand(ecScrollRight);
    edit_->ProcessCommand(ecScrollLeft);
    EXPECT_EQ(edit_->GetCaretX(), 12);
}

// ---------------------------------------------------------------- bookmarks

class EditBookmarkCommands : public ::testing::Test {
protected:
    void SetUp() override {
        SetLinesText(edit_, {"one", "two", "three", "four", "five"});
        // Setting and jumping do nothing while the keys are disabled.
        edit_.BookMarkOptions().SetEnableKeys(true);
        // Both handlers write to one log, so tests can check the order of clearing and placing as
        // well as the result.
        edit_.OnPlaceBookmark = [this](TVorObject*, TVorEditMark*& m) {
            log_.push_back("place " + std::to_string(m->BookmarkNumber()) + "@" + std::to_string(m->Line()));
        };
        edit_.OnClearBookmark = [this](TVorObject*, TVorEditMark*& m) {
            log_.push_back("clear " + std::to_string(m->BookmarkNumber()));
        };
    }
    // Gives {0, 0} for an empty slot, which no bookmark can have because lines and columns count
    // from 1.
    TPoint Where(int32_t number) {
        const TVorEditMark* m = edit_.Bookmark(number);
        return m != nullptr ? TPoint{m->Column(), m->Line()} : TPoint{0, 0};
    }

    TVorEdit edit_;
    std::vector<std::string> log_;
};

TEST_F(EditBookmarkCommands, SetAndToggle) {
    edit_.SetCaretXY({3, 2});
    edit_.ProcessCommand(ecSetMarker0 + 3);
    EXPECT_EQ(Where(3), (TPoint{3, 2}));
    // Toggle on its line removes it.
    edit_.SetCaretXY({1, 2});
    edit_.ProcessCommand(ecToggleMarker0 + 3);
    EXPECT_EQ(edit_.Bookmark(3), nullptr);
    // Toggle places it; on another line it moves there.
    edit_.ProcessCommand(ecToggleMarker0 + 3);
    EXPECT_EQ(Where(3), (TPoint{1, 2}));
    edit_.SetCaretXY({2, 4});
    edit_.ProcessCommand(ecToggleMarker0 + 3);
    EXPECT_EQ(Where(3), (TPoint{2, 4}));
    // Set on its own line re-creates it at the caret's column.
    edit_.SetCaretXY({4, 4});
    edit_.ProcessCommand(ecSetMarker0 + 3);
    EXPECT_EQ(Where(3), (TPoint{4, 4}));
    EXPECT_EQ(log_, (std::vector<std::string>{"place 3@2", "clear 3", "place 3@2", "clear 3", "place 3@4", "clear 3",
                                              "place 3@4"}));
}

TEST_F(EditBookmarkCommands, ALineCarriesOneBookmark) {
    edit_.SetCaretXY({1, 3});
    edit_.ProcessCommand(ecSetMarker0 + 2);
    // Drops the entry for placing bookmark 2, leaving only what the next command causes.
    log_.clear();
    edit_.ProcessCommand(ecSetMarker0 + 5);
    EXPECT_EQ(edit_.Bookmark(2), nullptr);
    EXPECT_EQ(Where(5), (TPoint{1, 3}));
    // The bookmark already on the line is cleared before the new one is placed.
    EXPECT_EQ(log_, (std::vector<std::string>{"clear 2", "place 5@3"}));
}

TEST_F(EditBookmarkCommands, FirstAndLastNumbers) {
    edit_.SetCaretXY({1, 1});
    edit_.ProcessCommand(ecSetMarker0);
    edit_.SetCaretXY({1, 5});
    // A toggle on an empty slot places the bookmark. The named commands for 9 are used here, while
    // other tests add the number to the command for 0, so the two ways must agree.
    edit_.ProcessCommand(ecToggleMarker9);
    EXPECT_EQ(Where(0), (TPoint{1, 1}));
    EXPECT_EQ(Where(9), (TPoint{1, 5}));
    edit_.SetCaretXY({3, 3});
    edit_.ProcessCommand(ecGotoMarker9);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 5}));
    edit_.ProcessCommand(ecGotoMarker0);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
}

TEST_F(EditBookmarkCommands, GotoJumpsOnlyWithKeysAndABookmark) {
    edit_.SetCaretXY({3, 5});
    edit_.ProcessCommand(ecSetMarker0 + 1);
    edit_.SetCaretXY({1, 1});
    edit_.ProcessCommand(ecGotoMarker0 + 2);  // empty slot
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
    edit_.BookMarkOptions().SetEnableKeys(false);
    edit_.ProcessCommand(ecGotoMarker0 + 1);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
    edit_.ProcessCommand(ecSetMarker0 + 4);  // set is gated too
    EXPECT_EQ(edit_.Bookmark(4), nullptr);
    // Disabling the keys only blocked the commands: bookmark 1 was kept and can be reached again.
    edit_.BookMarkOptions().SetEnableKeys(true);
    edit_.ProcessCommand(ecGotoMarker0 + 1);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 5}));
}

// Bookmarks are not part of the text, so setting one and jumping to it still work when the text
// cannot be edited.
TEST_F(EditBookmarkCommands, ReadOnlyEditorKeepsItsBookmarkCommands) {
    edit_.SetReadOnly(true);
    edit_.SetCaretXY({2, 2});
    edit_.ProcessCommand(ecSetMarker0 + 7);
    EXPECT_EQ(Where(7), (TPoint{2, 2}));
    edit_.SetCaretXY({1, 1});
    edit_.ProcessCommand(ecGotoMarker0 + 7);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{2, 2}));
    edit_.SetReadOnly(false);
}

TEST_F(EditBookmarkCommands, TheBookmarkFollowsItsLine) {
    edit_.SetCaretXY({2, 3});
    edit_.ProcessCommand(ecSetMarker0 + 6);
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "new\r\n");
    EXPECT_EQ(Where(6), (TPoint{2, 4}));
    edit_.SetCaretXY({1, 1});
    edit_.ProcessCommand(ecGotoMarker0 + 6);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{2, 4}));
}

// ---------------------------------------------------------------- font size

TEST(EditFontSize, SmallerAndLargerStopAtTheirBoundsAndBackRestores) {
    TVorEdit edit;
    const int32_t original = edit.Font().Height;
    // The height may be negative, and zooming changes its magnitude while keeping the sign. From
    // -13, one step smaller is -13 - (-1) = -12; from 13 it is 12.
    const int32_t sign = original < 0 ? -1 : 1;
    const int32_t lineHeight = edit.GetLineHeight();
    // Smaller, one unit of magnitude per step, down to 2.
    int32_t steps = 0;
    // The limit of 100 steps bounds the loop whatever height the editor starts with.
    while (std::abs(edit.Font().Height) > 2 && steps < 100) {
        const int32_t before = edit.Font().Height;
        edit.ProcessCommand(400);
        ASSERT_EQ(edit.Font().Height, before - sign);
        ++steps;
    }
    EXPECT_EQ(edit.Font().Height, 2 * sign);
    // One more step at the lower bound must change nothing.
    edit.ProcessCommand(400);
    EXPECT_EQ(edit.Font().Height, 2 * sign);
    // The cells shrank with the font.
    EXPECT_LT(edit.GetLineHeight(), lineHeight);
    // This is the height before the first step, not before the latest one, so a single command can
    // undo any number of steps.
    EXPECT_EQ(edit.FontHeightBeforeZoom(), original);
    edit.ProcessCommand(402);
    EXPECT_EQ(edit.Font().Height, original);
    EXPECT_EQ(edit.GetLineHeight(), lineHeight);

    // Larger up to 51.
    while (std::abs(edit.Font().Height) <= 50) edit.ProcessCommand(401);
    EXPECT_EQ(edit.Font().Height, 51 * sign);
    edit.ProcessCommand(401);
    EXPECT_EQ(edit.Font().Height, 51 * sign);
    EXPECT_GT(edit.GetLineHeight(), lineHeight);
    // Back to the original first, so that the three steps below are counted from it.
    edit.ProcessCommand(402);

    // Three steps larger, then back.
    for (int i = 0; i < 3; ++i) edit.ProcessCommand(401);
    EXPECT_EQ(edit.Font().Height, original + 3 * sign);
    edit.ProcessCommand(402);
    EXPECT_EQ(edit.Font().Height, original);
    EXPECT_EQ(edit.GetLineHeight(), lineHeight);
}

TEST(EditFontSize, WorksInAReadOnlyEditor) {
    TVorEdit edit;
    edit.SetReadOnly(true);
    // Zooming changes how the text is shown and not the text, so read-only does not stop it.
    const int32_t original = edit.Font().Height;
    edit.ProcessCommand(401);
    EXPECT_NE(edit.Font().Height, original);
    edit.ProcessCommand(402);
    EXPECT_EQ(edit.Font().Height, original);
}

// ---------------------------------------------------------------- modes and blocks

TEST(EditModeCommands, InsertAndOverwrite) {
    TVorEdit edit;
    EXPECT_TRUE(edit.InsertMode());
    // Each command here flips the mode left by the one before, so no check can pass on a leftover
    // value.
    edit.ProcessCommand(ecOverwriteMode);
    EXPECT_FALSE(edit.InsertMode());
    edit.ProcessCommand(ecToggleMode);
    EXPECT_TRUE(edit.InsertMode());
    edit.ProcessCommand(ecToggleMode);
    EXPECT_FALSE(edit.InsertMode());
    edit.ProcessCommand(ecInsertMode);
    EXPECT_TRUE(edit.InsertMode());
}

TEST(EditModeCommands, SelectionModesSetTheChosenAndTheActiveMode) {
    TVorEdit edit;
    const struct {
        TVorEditorCommand command;
        TVorSelectionMode mode;
    } cases[] = {{ecColumnSelect, smColumn}, {ecLineSelect, smLine}, {ecNormalSelect, smNormal}};
    for (const auto& c : cases) {
        edit.ProcessCommand(c.command);
        EXPECT_EQ(edit.DefaultSelectionMode(), c.mode);
        EXPECT_EQ(edit.SelectionMode(), c.mode);
    }
}

TEST(EditModeCommands, StickySelectionGrowsWithPlainMovesUntilStopped) {
    TVorEdit edit;
    SetLinesText(edit, {"abcdef", "ghijkl", "mnopqr"});
    edit.SetLogicalCaretXY({2, 1});
    edit.ProcessCommand(ecStickySelectionCol);
    EXPECT_EQ(edit.SelectionMode(), smColumn);
    EXPECT_TRUE(edit.Selection()->Sticky());
    edit.ProcessCommand(ecDown);
    edit.ProcessCommand(ecRight);
    edit.ProcessCommand(ecRight);
    EXPECT_EQ(edit.GetSelText(), "bc\r\nhi");
    edit.ProcessCommand(ecStickySelectionStop);
    EXPECT_FALSE(edit.Selection()->Sticky());
    edit.ProcessCommand(ecDown);
    EXPECT_NE(edit.GetSelText(), "bc\r\nhi\r\nno");

    edit.SetLogicalCaretXY({3, 1});
    edit.ProcessCommand(ecStickySelectionLine);
    EXPECT_EQ(edit.SelectionMode(), smLine);
    edit.ProcessCommand(ecDown);
    // In line mode the columns do not matter: both lines are taken whole, with the break after the
    // second one.
    EXPECT_EQ(edit.GetSelText(), "abcdef\r\nghijkl\r\n");
    // Starting the normal kind while the line kind is running switches the mode directly, without
    // a stop in between.
    edit.ProcessCommand(ecStickySelection);
    EXPECT_EQ(edit.SelectionMode(), smNormal);
    edit.ProcessCommand(ecStickySelectionStop);
}

TEST(EditModeCommands, SelectAllCoversTheText) {
    TVorEdit edit;
    SetLinesText(edit, {"ab", "cde"});
    edit.ProcessCommand(ecSelectAll);
    EXPECT_EQ(edit.GetBlockBegin(), (TPoint{1, 1}));
    // One past the "e" of "cde", on the last line.
    EXPECT_EQ(edit.GetBlockEnd(), (TPoint{4, 2}));
    EXPECT_EQ(edit.GetSelText(), "ab\r\ncde");
    edit.SetReadOnly(true);
    edit.SetLogicalCaretXY({1, 1});
    // Selecting changes no text, so it works in a read-only editor as well.
    edit.ProcessCommand(ecSelectAll);
    EXPECT_EQ(edit.GetSelText(), "ab\r\ncde");
}

TEST(EditModeCommands, BlockBeginEndHideShowAndGoto) {
    TVorEdit edit;
    // The block commands work on a block that stays while the caret moves.
    TVorEditorOptions2 options = edit.Options2();
    options.Include(eoPersistentBlock);
    edit.SetOptions2(options);
    SetLinesText(edit, {"0123456789", "abcdefghij"});
    edit.SetBlockBegin({3, 1});
    edit.SetBlockEnd({6, 1});
    ASSERT_TRUE(edit.SelAvail());
    // Begin set after the end: hidden.
    edit.SetLogicalCaretXY({8, 1});
    // The new begin, column 8, lies after the end at column 6, so there is no block to show.
    edit.ProcessCommand(ecBlockSetBegin);
    EXPECT_TRUE(edit.Selection()->Hide());
    EXPECT_FALSE(edit.SelAvail());
    edit.ProcessCommand(ecBlockShow);
    EXPECT_FALSE(edit.Selection()->Hide());
    // End set after the begin: shown, from the begin to the caret.
    edit.SetLogicalCaretXY({2, 1});
    edit.ProcessCommand(ecBlockSetBegin);
    edit.SetLogicalCaretXY({5, 2});
    edit.ProcessCommand(ecBlockSetEnd);
    EXPECT_TRUE(edit.SelAvail());
    // Column 2 of the first line is "1", and the end at column 5 of the second line is not
    // included, which leaves "abcd".
    EXPECT_EQ(edit.GetSelText(), "123456789\r\nabcd");
    // End set before the begin: hidden.
    edit.SetLogicalCaretXY({1, 1});
    // The end at {1, 1} now lies before the begin at {2, 1}.
    edit.ProcessCommand(ecBlockSetEnd);
    EXPECT_TRUE(edit.Selection()->Hide());
    edit.ProcessCommand(ecBlockToggleHide);
    EXPECT_FALSE(edit.Selection()->Hide());
    edit.ProcessCommand(ecBlockHide);
    EXPECT_TRUE(edit.Selection()->Hide());
    edit.ProcessCommand(ecBlockToggleHide);
    EXPECT_FALSE(edit.Selection()->Hide());

    // A new block in the right order, because the commands above left its end before its begin.
    edit.SetBlockBegin({3, 1});
    edit.SetBlockEnd({4, 2});
    edit.SetLogicalCaretXY({1, 1});
    edit.ProcessCommand(ecBlockGotoEnd);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{4, 2}));
    // The jump to the end moved the caret without dropping the block, so its begin can still be
    // found.
    edit.ProcessCommand(ecBlockGotoBegin);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 1}));
}

// ---------------------------------------------------------------- read-only

TEST(EditReadOnly, NoCommandNumberChangesTheText) {
    TVorEdit edit;
    edit.BookMarkOptions().SetEnableKeys(true);
    // Tries every number in the range, whether or not a command is assigned to it. One editor
    // serves all passes, so a mode or font size changed by one number stays in force for the next
    // ones; the text, caret and selection are set again each time.
    for (int32_t number = 1; number <= 1000; ++number) {
        const auto command = static_cast<TVorEditorCommand>(number);
        SCOPED_TRACE("command " + std::to_string(number));
        edit.SetReadOnly(false);
        SetLinesText(edit, {"  one", "  two", "", "  three"});
        // Something to undo and something to redo.
        edit.SetLogicalCaretXY({3, 1});
        edit.ProcessCommand(ecChar, "x");
        edit.ProcessCommand(ecChar, "y");
        edit.Undo();
        const TLines before = LinesText(edit);
        // The counts are read and not assumed, because this test leaves the grouping option as it
        // is, so "x" and "y" may or may not share a step.
        const int32_t undo = edit.GetTextBuffer()->GetUndoList()->GroupCount();
        const int32_t redo = edit.GetTextBuffer()->GetRedoList()->GroupCount();
        TVorClipboard().SetAsText("CLIP\r\nBOARD");
        edit.PlaceCaretAndSelection({4, 4}, {2, 2}, {4, 4}, smNormal, false);
        edit.SetReadOnly(true);
        // Every command is given a character, so those that insert one have something to insert.
        edit.ProcessCommand(command, "z");
        EXPECT_EQ(LinesText(edit), before);
        // Equal text alone would miss a command that records an empty step or drops the redo list,
        // so both counts must stay the same too.
        EXPECT_EQ(edit.GetTextBuffer()->GetUndoList()->GroupCount(), undo);
        EXPECT_EQ(edit.GetTextBuffer()->GetRedoList()->GroupCount(), redo);
    }
    edit.SetReadOnly(false);
}

}  // namespace
}  // namespace vor::test
