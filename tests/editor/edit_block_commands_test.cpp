// Tab, block indent and unindent with their undo and redo, moving and
// duplicating lines and selections.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "edit_command_test_support.h"
#include "text/text_views_manager.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// A new fixture object, and with it a new editor, is built for each test, so options and block
// widths set in one test do not reach the next. Inside a test they stay set until changed, also
// across the rounds of a loop.
class EditBlockCommands : public ::testing::Test {
protected:
    // Several expected texts end in blanks, such as the line "  " left by indenting an empty line;
    // trimming could remove them and hide what the command did.
    void SetUp() override { SetOption(edit_, eoTrimTrailingSpaces, false); }
    void Run(TVorEditorCommand command) { edit_.ProcessCommand(command); }
    // Both points are logical (byte) positions, while the caret is placed by physical column, and
    // the two differ after a tab. The conversion reads the current lines, so set the text before
    // selecting.
    void Select(TPoint start, TPoint end, TVorSelectionMode mode = smNormal) {
        edit_.PlaceCaretAndSelection(edit_.LogicalToPhysicalPos(end), start, end, mode, false);
    }
    TLines Text() { return LinesText(edit_); }
    // The index counts from 0, unlike the caret's lines, which count from 1. A missing line yields
    // a marker text, so the comparison fails with a readable message instead of reading past the
    // vector.
    std::string Line(size_t index) {
        const TLines lines = Text();
        return index < lines.size() ? lines[index] : "<no line>";
    }

    TCommandEdit edit_;
};

// ---- tab

TEST_F(EditBlockCommands, TabToTheNextStop) {
    SetOption(edit_, eoSmartTabs, false);
    SetLinesText(edit_, {"", "abcd"});
    Run(ecTab);
    EXPECT_EQ(Line(0), std::string(8, ' '));
    EXPECT_EQ(edit_.GetCaretX(), 9);
    // Stops lie at columns 1, 9 and so on. From column 5 the tab adds four blanks, not a fixed
    // eight.
    edit_.SetLogicalCaretXY({5, 2});
    Run(ecTab);
    EXPECT_EQ(Line(1), "abcd    ");
    EXPECT_EQ(edit_.GetCaretX(), 9);
    // With tabs allowed a real tab goes in.
    SetOption(edit_, eoTabsToSpaces, false);
    edit_.SetLogicalCaretXY({1, 2});
    Run(ecTab);
    EXPECT_EQ(Line(1), "\tabcd    ");
}

TEST_F(EditBlockCommands, SmartTabReachesTheNextWordAbove) {
    SetLinesText(edit_, {"if x", "", "", "end"});
    // The line directly above is empty, so the search has to go on up to "if x". Its second word
    // starts at column 4, which takes three blanks to reach.
    edit_.SetLogicalCaretXY({1, 3});
    Run(ecTab);
    EXPECT_EQ(Line(2), "   ");
    EXPECT_EQ(edit_.GetCaretX(), 4);
}

TEST_F(EditBlockCommands, TabPastTheLineEndLeavesTheCaretAfterTheTab) {
    SetOption(edit_, eoSmartTabs, false);
    SetOption(edit_, eoScrollPastEol, true);
    for (const bool trim : {false, true}) {
        SCOPED_TRACE(trim ? "trimming" : "no trimming");
        SetOption(edit_, eoTrimTrailingSpaces, trim);
        SetLinesText(edit_, {"ab", "x"});
        // The raised permission is needed just while the caret is placed beyond "ab"; each
        // increment is paired with a decrement so that it does not leak into the next round.
        edit_.GetCaret()->IncAllowPastEOL();
        edit_.SetCaretXY({6, 1});
        edit_.GetCaret()->DecAllowPastEOL();
        // Guards the premise: a caret pulled back to the line end at column 3 would also tab to
        // column 9, and the checks below would pass without testing anything past the end.
        ASSERT_EQ(edit_.GetCaretX(), 6);
        Run(ecTab);
        EXPECT_EQ(edit_.GetCaretX(), 9);
        EXPECT_EQ(edit_.GetCaretY(), 1);
    }
}

TEST_F(EditBlockCommands, TabWithASelection) {
    SetOption(edit_, eoTabIndent, true);
    SetLinesText(edit_, {"a", "b"});
    Select({1, 1}, {2, 2});
    Run(ecTab);
    EXPECT_EQ(Text(), (TLines{"  a", "  b"}));

    SetOption(edit_, eoTabIndent, false);
    SetOption(edit_, eoSmartTabs, false);
    SetLinesText(edit_, {"abcdef"});
    // The end column is exclusive, so this selects "bc". Replacing it puts the tab at column 2,
    // and seven blanks lead to the stop at column 9, before "def".
    Select({2, 1}, {4, 1});
    Run(ecTab);  // the overwrite-block rule replaces the selection
    EXPECT_EQ(Text(), (TLines{"a       def"}));
}

// ---- whole-line indent and unindent

TEST_F(EditBlockCommands, IndentPutsSpacesAfterTheIndentationAndTabsFirst) {
    edit_.SetBlockIndent(2);
    edit_.SetBlockTabIndent(1);
    SetLinesText(edit_, {"    x"});
    // With nothing selected the caret's line is indented. The tab goes in front, and the two
    // blanks join the four already there, giving six.
    Run(ecBlockIndent);
    EXPECT_EQ(Text(), (TLines{"\t      x"}));
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"    x"}));
    edit_.Redo();
    EXPECT_EQ(Text(), (TLines{"\t      x"}));
}

TEST_F(EditBlockCommands, IndentStopsBeforeALastLineWithoutSelectedText) {
    SetLinesText(edit_, {"a", "b", "c", "d", "e"});
    Select({1, 2}, {1, 5});
    Run(ecBlockIndent);
    EXPECT_EQ(Text(), (TLines{"a", "  b", "  c", "  d", "e"}));
}

TEST_F(EditBlockCommands, UndoOfIndentRemovesExactlyTheAddedBytes) {
    SetLinesText(edit_, {"x", "y", "\t a", "b", "   c", "z"});
    Select({1, 3}, {2, 5});
    Run(ecBlockIndent);
    EXPECT_EQ(Text(), (TLines{"x", "y", "\t   a", "  b", "     c", "z"}));
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"x", "y", "\t a", "b", "   c", "z"}));
    // Redo indents by the item's widths, whatever BlockIndent is now.
    edit_.SetBlockIndent(5);
    edit_.Redo();
    EXPECT_EQ(Text(), (TLines{"x", "y", "\t   a", "  b", "     c", "z"}));
    // The redo added two blanks per line, yet the setting still holds the 5 given before it.
    EXPECT_EQ(edit_.BlockIndent(), 5);
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"x", "y", "\t a", "b", "   c", "z"}));
}

TEST_F(EditBlockCommands, IndentAndRedoOfEmptyLastLine) {
    SetLinesText(edit_, {"a", "", "z"});
    Select({1, 1}, {1, 3});
    Run(ecBlockIndent);
    const TLines indented = Text();
    EXPECT_EQ(indented, (TLines{"  a", "  ", "z"}));
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"a", "", "z"}));
    edit_.Redo();
    EXPECT_EQ(Text(), indented);
}

struct TUnindentCase {
    const char* name;
    TLines before;
    int32_t tabIndent;
    TLines after;
    // An undo item is expected when this is true or when the two texts differ, so false matters
    // just for a case whose text stays the same.
    bool recordsItem;
};

TEST_F(EditBlockCommands, UnindentTable) {
    // Widths are counted in columns: a leading tab covers eight, so taking two away leaves six
    // blanks, and "  \tx" also starts at column 9 and ends the same. With one tab and two blanks
    // to remove, ten blanks go completely. A line with less indentation loses what it has.
    const TUnindentCase cases[] = {
        {"two spaces", {"  x"}, 0, {"x"}, true},
        {"no indentation", {"x"}, 0, {"x"}, false},
        {"three spaces", {"   x"}, 0, {" x"}, true},
        {"one space", {" x"}, 0, {"x"}, true},
        {"leading tab", {"\tx"}, 0, {"      x"}, true},
        {"spaces then tab", {"  \tx"}, 0, {"      x"}, true},
        {"blank line", {"    "}, 0, {"  "}, true},
        {"tab widths too", {"          x"}, 1, {"x"}, true},
        {"two lines, one unchanged", {"  a", "b"}, 0, {"a", "b"}, true},
    };
    for (const TUnindentCase& c : cases) {
        SCOPED_TRACE(c.name);
        edit_.SetBlockIndent(2);
        edit_.SetBlockTabIndent(c.tabIndent);
        SetLinesText(edit_, c.before);
        // Ending at column 2 keeps the last line in the range; at column 1 it would count as
        // having no selected text.
        Select({1, 1}, {2, static_cast<int32_t>(c.before.size())});
        Run(ecBlockUnindent);
        EXPECT_EQ(Text(), c.after);
        TVorEditUndoList* undo = edit_.GetTextBuffer()->GetUndoList();
        EXPECT_EQ(undo->CanUndo() && undo->GetLastChange() != nullptr, c.recordsItem || c.before != c.after);
        edit_.Undo();
        EXPECT_EQ(Text(), c.before);
        edit_.Redo();
        EXPECT_EQ(Text(), c.after);
        edit_.Undo();
        EXPECT_EQ(Text(), c.before);
    }
}

TEST_F(EditBlockCommands, UndoOfUnindentWithAnEmptyPieceLeavesThatLine) {
    SetLinesText(edit_, {"  a", "b", "  c"});
    Select({1, 1}, {2, 3});
    Run(ecBlockUnindent);
    EXPECT_EQ(Text(), (TLines{"a", "b", "c"}));
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"  a", "b", "  c"}));
}

TEST_F(EditBlockCommands, ShiftTabNeedsASelectionAndTabIndent) {
    SetOption(edit_, eoTabIndent, true);
    SetLinesText(edit_, {"  a"});
    Run(ecShiftTab);
    EXPECT_EQ(Text(), (TLines{"  a"}));
    Select({1, 1}, {4, 1});
    Run(ecShiftTab);
    EXPECT_EQ(Text(), (TLines{"a"}));
}

TEST_F(EditBlockCommands, AFailingUndoOfAnIndentLeavesTheRedoListUnlocked) {
    SetLinesText(edit_, {"a", "b"});
    Select({1, 1}, {2, 2});
    Run(ecBlockIndent);
    int tag = 0;
    bool fail = true;
    // Registered after the indent, so the undo is the first change it sees. The address of tag
    // identifies the handler for its removal.
    edit_.GetTextViewsManager()->AddHandler(
        nrLineChange, TLineRangeEvent(&tag, &tag, [&](TVorEditStrings*, int32_t, int32_t) {
            if (fail) {
                // Cleared before the throw so that the handler fails once; otherwise the later
                // undo and redo steps would throw too.
                fail = false;
                throw std::runtime_error("handler failed");
            }
        }));
    // The handler fails on the first line; the other lines are undone all
    // the same and the redo list takes items again afterwards.
    EXPECT_THROW(edit_.Undo(), std::runtime_error);
    EXPECT_FALSE(edit_.GetTextBuffer()->GetRedoList()->IsLocked());
    EXPECT_FALSE(edit_.GetTextBuffer()->GetUndoList()->IsLocked());
    EXPECT_EQ(Text(), (TLines{"a", "b"}));
    // Getting both lines back shows that the interrupted undo still recorded redo items for each.
    edit_.Redo();
    EXPECT_EQ(Text(), (TLines{"  a", "  b"}));
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"a", "b"}));
    // The handler refers to locals of this test while the editor outlives them, so it has to go
    // before the body ends.
    edit_.GetTextViewsManager()->RemoveHandlers(&tag);
}

// ---- column blocks

TEST_F(EditBlockCommands, ColumnIndentAndUnindent) {
    SetLinesText(edit_, {"ab cd", "ef gh"});
    // The block covers column 3, the blank, on both lines. Indenting inserts two blanks at its
    // left edge, making three between the words.
    Select({3, 1}, {4, 2}, smColumn);
    Run(ecBlockIndent);
    EXPECT_EQ(Text(), (TLines{"ab   cd", "ef   gh"}));
    Run(ecBlockUnindent);
    EXPECT_EQ(Text(), (TLines{"ab cd", "ef gh"}));
    edit_.Undo();
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"ab cd", "ef gh"}));
}

// ---- moving and duplicating lines

TEST_F(EditBlockCommands, MoveLineDownAndUp) {
    SetLinesText(edit_, {"a", "b", "c"});
    edit_.SetLogicalCaretXY({1, 2});
    Run(ecMoveLineDown);
    EXPECT_EQ(Text(), (TLines{"a", "c", "b"}));
    EXPECT_EQ(edit_.GetCaretY(), 3);
    Run(ecMoveLineDown);  // the last line stays
    EXPECT_EQ(Text(), (TLines{"a", "c", "b"}));
    Run(ecMoveLineUp);
    Run(ecMoveLineUp);
    EXPECT_EQ(Text(), (TLines{"b", "a", "c"}));
    EXPECT_EQ(edit_.GetCaretY(), 1);
    Run(ecMoveLineUp);  // the first line stays
    EXPECT_EQ(Text(), (TLines{"b", "a", "c"}));
    // Five moves ran, but the two blocked ones must leave no undo item: if either did, three undos
    // would stop at "a", "c", "b".
    edit_.Undo();
    edit_.Undo();
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"a", "b", "c"}));
}

TEST_F(EditBlockCommands, MoveLinesUpKeepsThemSelected) {
    SetLinesText(edit_, {"1", "2", "3", "four", "5", "6", "7", "8"});
    Select({3, 4}, {1, 7});
    Run(ecMoveLineUp);
    EXPECT_EQ(Text(), (TLines{"1", "2", "four", "5", "6", "3", "7", "8"}));
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{3, 3}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{1, 6}));
}

TEST_F(EditBlockCommands, DuplicateLine) {
    SetLinesText(edit_, {"ab", "cd"});
    edit_.SetLogicalCaretXY({2, 1});
    Run(ecDuplicateLine);
    EXPECT_EQ(Text(), (TLines{"ab", "ab", "cd"}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{2, 1}));
    // The last line gets a new last line holding its copy.
    edit_.SetLogicalCaretXY({1, 3});
    Run(ecDuplicateLine);
    EXPECT_EQ(Text(), (TLines{"ab", "ab", "cd", "cd"}));
    edit_.Undo();
    edit_.Undo();
    EXPECT_EQ(Text(), (TLines{"ab", "cd"}));
}

TEST_F(EditBlockCommands, MoveSelectionKeepsItsColumn) {
    SetOption(edit_, eoKeepCaretX, true);
    // Passing over the short line pads it; trimming takes the padding away.
    SetOption(edit_, eoTrimTrailingSpaces, true);
    SetLinesText(edit_, {"abcdefgh", "x", "12345678"});
    Select({4, 1}, {6, 1});
    Run(ecMoveSelectDown);
    EXPECT_EQ(Line(0), "abcfgh");
    EXPECT_EQ(edit_.GetSelText(), "de");
    // On the way, "de" sat at column 4 of the line "x", behind two padding blanks. Leaving that
    // line must restore plain "x" and put the block back at column 4.
    Run(ecMoveSelectDown);
    EXPECT_EQ(Text(), (TLines{"abcfgh", "x", "123de45678"}));
    EXPECT_EQ(edit_.GetSelText(), "de");
    Run(ecMoveSelectLeft);
    EXPECT_EQ(Line(2), "12de345678");
    Run(ecMoveSelectRight);
    EXPECT_EQ(Line(2), "123de45678");
}

TEST_F(EditBlockCommands, DuplicateSelection) {
    SetLinesText(edit_, {"abcd"});
    Select({2, 1}, {4, 1});
    Run(ecDuplicateSelection);
    EXPECT_EQ(Text(), (TLines{"abcbcd"}));
    EXPECT_EQ(edit_.GetSelText(), "bc");
}

}  // namespace
}  // namespace vor::test
