// Text between points, the replace core with its caret modes and flags,
// select-all, and the selection bounds as indexes into the whole text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// The fixture is built anew for each test, so edit_ starts out fresh and no text, selection or
// undo step carries over from one test to the next.
class EditTextAccess : public ::testing::Test {
protected:
    TVorEdit edit_;
};

// Points are (byte column, line), both counted from 1, and the later point is exclusive: {3, 1} to
// {2, 2} takes "cd" from the first line, the break, and just the "e" of the second.
TEST_F(EditTextAccess, TextBetweenPointsJoinsLinesWithCrLf) {
    SetLinesText(edit_, {"abcd", "efgh"});
    EXPECT_EQ(edit_.GetTextBetweenPoints({3, 1}, {2, 2}), "cd\r\ne");
    EXPECT_EQ(edit_.GetTextBetweenPoints({2, 2}, {3, 1}), "cd\r\ne");  // order does not matter
    EXPECT_EQ(edit_.GetTextBetweenPoints({2, 1}, {2, 1}), "");
    // A line outside the text is clamped by the selection.
    EXPECT_EQ(edit_.GetTextBetweenPoints({1, 1}, {3, 99}), "abcd\r\nef");
    // The user's selection is left alone.
    EXPECT_FALSE(edit_.SelAvail());
}

// SetLinesText empties the undo lists last, so the group count starts at 0 and the 2 below is one
// group for each call. In the second call, the range from column 2 of "abXYcd" to column 3 of
// "efgh" goes with the break in it, which joins "a" and "gh".
TEST_F(EditTextAccess, SetTextBetweenPointsIsOneUndoStep) {
    SetLinesText(edit_, {"abcd", "efgh"});
    edit_.SetTextBetweenPoints({3, 1}, {3, 1}, "XY");  // equal points insert
    EXPECT_EQ(LinesText(edit_), (TLines{"abXYcd", "efgh"}));
    edit_.SetTextBetweenPoints({2, 1}, {3, 2}, "");  // empty text deletes
    EXPECT_EQ(LinesText(edit_), (TLines{"agh"}));
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->GroupCount(), 2);
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"abXYcd", "efgh"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"abcd", "efgh"}));
}

// ---- the replace core on a table of ranges and modes

struct TReplaceCase {
    // Becomes the last part of the generated test name, so it has to be unique in the table and
    // made of letters, digits or underscores.
    const char* name;
    TLines text;
    TPoint caret;          // (byte column, line) before
    TPoint selStart;       // block selection before
    TPoint selEnd;
    // The two ends may come in either order; the BeforeInsert case gives the later point first.
    TPoint from;
    TPoint to;
    std::string value;
    TVorReplaceFlags flags;
    TVorReplaceCaretMode mode;
    TVorSelectionMode selMode;
    TLines expectText;
    TPoint expectCaret;
    TPoint expectSelStart;
    TPoint expectSelEnd;
};

// Has no editor of its own: the test body builds one for each case, so the cases stay independent.
class EditReplaceCore : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(EditReplaceCore, PlacesCaretAndSelection) {
    const TReplaceCase& c = GetParam();
    TVorEdit edit;
    SetLinesText(edit, c.text);
    edit.GetCaret()->SetLineBytePos(c.caret);
    edit.Selection()->SetStartLineBytePos(c.selStart);
    edit.Selection()->SetEndLineBytePos(c.selEnd);
    // The caret is set once more after the selection, so that the case starts from c.caret
    // whatever the two selection calls did to it.
    edit.GetCaret()->SetLineBytePos(c.caret);
    edit.ReplaceTextBetweenPoints(c.from, c.to, c.value, c.flags, c.mode, 0, c.selMode);
    EXPECT_EQ(LinesText(edit), c.expectText);
    EXPECT_EQ(edit.GetCaret()->LineBytePos(), c.expectCaret);
    EXPECT_EQ(edit.Selection()->StartLineBytePos(), c.expectSelStart);
    EXPECT_EQ(edit.Selection()->EndLineBytePos(), c.expectSelEnd);
    // One step, undone whole.
    EXPECT_EQ(edit.GetTextBuffer()->GetUndoList()->GroupCount(), 1);
    // Just the text is compared after the undo; the expected caret and selection of a case hold
    // for the state before it.
    edit.Undo();
    EXPECT_EQ(LinesText(edit), c.text);
}

const TReplaceCase kReplaceCases[] = {
    // The caret keeps its numeric position.
    {"IgnoreKeepsPosition", {"abcdef"}, {5, 1}, {5, 1}, {5, 1}, {1, 1}, {3, 1}, "XYZW", {}, rcmIgnore, smNormal,
     {"XYZWcdef"}, {5, 1}, {5, 1}, {5, 1}},
    // The caret follows text inserted before it.
    {"FollowMovesWithTheEdit", {"abcdef"}, {5, 1}, {5, 1}, {5, 1}, {1, 1}, {3, 1}, "XYZW", {}, rcmFollow, smNormal,
     {"XYZWcdef"}, {7, 1}, {7, 1}, {7, 1}},
    {"FollowOverLines", {"abc", "def"}, {3, 2}, {3, 2}, {3, 2}, {2, 1}, {2, 2}, "1\r\n2\r\n3", {}, rcmFollow,
     smNormal, {"a1", "2", "3ef"}, {3, 3}, {3, 3}, {3, 3}},
    {"AfterInsert", {"abc", "def"}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {3, 2}, "X\r\nY", {}, rcmAfterInsert, smNormal,
     {"aX", "Yf"}, {2, 2}, {2, 2}, {2, 2}},
    {"BeforeInsert", {"abc", "def"}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {2, 1}, "", {}, rcmBeforeInsert, smNormal,
     {"af"}, {2, 1}, {2, 1}, {2, 1}},
    // Adjust: a caret at the selection's end stays at the (new) end.
    {"AdjustAtSelectionEnd", {"abcdef"}, {4, 1}, {2, 1}, {4, 1}, {2, 1}, {4, 1}, "XYZ", {rfSelect}, rcmAdjust,
     smNormal, {"aXYZdef"}, {5, 1}, {2, 1}, {5, 1}},
    {"AdjustAtSelectionStart", {"abcdef"}, {2, 1}, {2, 1}, {4, 1}, {2, 1}, {4, 1}, "XYZ", {rfSelect}, rcmAdjust,
     smNormal, {"aXYZdef"}, {2, 1}, {2, 1}, {5, 1}},
    // Adjust without a selection follows the edit.
    {"AdjustWithoutSelectionFollows", {"abcdef"}, {5, 1}, {5, 1}, {5, 1}, {1, 1}, {1, 1}, "++", {}, rcmAdjust,
     smNormal, {"++abcdef"}, {7, 1}, {7, 1}, {7, 1}},
    // Select: the block selection covers the inserted text.
    {"SelectMultiLine", {"abc", "def"}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, "X\r\nY", {rfSelect}, rcmIgnore,
     smNormal, {"aX", "Ybc", "def"}, {1, 1}, {2, 1}, {2, 2}},
    // Line mode with select ends on the line before the internal end.
    {"SelectLineMode", {"abc", "def", "ghi"}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {2, 2}, "new\r\n", {rfSelect},
     rcmIgnore, smLine, {"abc", "new", "ghi"}, {1, 1}, {1, 2}, {2, 2}},
    // A column block is replaced line by line.
    {"ColumnBlock", {"abcd", "efgh", "ijkl"}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {4, 3}, "", {}, rcmIgnore, smColumn,
     {"ad", "eh", "il"}, {1, 1}, {1, 1}, {1, 1}},
};

// Names each test after its case instead of its index, so a failure points straight at the table
// entry.
INSTANTIATE_TEST_SUITE_P(Cases, EditReplaceCore, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<TReplaceCase>& info) { return info.param.name; });

// The flags ask for selection locks and the mode makes the caret follow the edit. Each of these
// counters has to be back at 0 when the call returns, since a count left over would go on
// affecting later edits.
TEST_F(EditTextAccess, ReplaceCoreLocksAreReleased) {
    SetLinesText(edit_, {"abc"});
    edit_.ReplaceTextBetweenPoints({1, 1}, {1, 1}, "x", {rfSelectionLock0, rfSelectionLock1, rfSelectionLock2},
                                   rcmFollow);
    EXPECT_EQ(edit_.Selection()->SelectionLockCount(), 0);
    EXPECT_EQ(edit_.GetCaret()->FollowEditsCount(), 0);
    EXPECT_EQ(edit_.UpdateCount(), 0);
}

// Columns 2 to 4 select "bc", with the end exclusive. Removing it and inserting "-" must share one
// undo group, so that a single undo brings back both.
TEST_F(EditTextAccess, SetSelTextReplacesTheSelectionInOneStep) {
    SetLinesText(edit_, {"abcdef"});
    edit_.SetBlockBegin({2, 1});
    edit_.SetBlockEnd({4, 1});
    edit_.SetSelText("-");
    EXPECT_EQ(LinesText(edit_), (TLines{"a-def"}));
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->GroupCount(), 1);
}

TEST_F(EditTextAccess, SelectAll) {
    SetLinesText(edit_, {"abc", "de"});
    edit_.SelectAll();
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 2}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 2}));
    EXPECT_EQ(edit_.SelectionMode(), smNormal);

    // An editor that was never given text must still yield a valid position: both ends and the
    // caret stay at (1, 1).
    TVorEdit empty;
    empty.SelectAll();
    EXPECT_EQ(empty.GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(empty.GetBlockEnd(), (TPoint{1, 1}));
    EXPECT_EQ(empty.GetLogicalCaretXY(), (TPoint{1, 1}));
}

TEST_F(EditTextAccess, PlaceCaretAndSelectionKeepsModeUnlessGiven) {
    SetLinesText(edit_, {"abc", "def"});
    // The first point is the caret, followed by the two ends of the selection. The caret is read
    // back through GetCaretXY; in this ASCII text its column equals the byte column.
    edit_.PlaceCaretAndSelection({2, 2}, {1, 1}, {2, 2}, smColumn);
    EXPECT_EQ(edit_.GetCaretXY(), (TPoint{2, 2}));
    EXPECT_EQ(edit_.SelectionMode(), smColumn);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{1, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{2, 2}));
}

// ---- selection indexes

TEST_F(EditTextAccess, SelectionIndexesCountLineBreaksAsTwo) {
    SetLinesText(edit_, {"abc", "defg"});
    edit_.SetLogicalCaretXY({1, 2});
    EXPECT_EQ(edit_.GetSelStart(), 6);  // 3 bytes + 2 + 1
    EXPECT_EQ(edit_.GetSelEnd(), 6);
    edit_.SetSelStart(6);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 2}));
    edit_.SetSelStart(5);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{5, 1}));  // one column past the line end
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{5, 1}));
    edit_.SetSelStart(2);
    edit_.SetSelEnd(8);
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 2}));
    EXPECT_EQ(edit_.GetSelStart(), 2);
    EXPECT_EQ(edit_.GetSelEnd(), 8);
}

// The first line is one character of two bytes in UTF-8. Counting characters would give 4 here.
TEST_F(EditTextAccess, SelectionIndexesCountBytes) {
    SetLinesText(edit_, {"\xC3\xA4", "x"});
    edit_.SetLogicalCaretXY({1, 2});
    EXPECT_EQ(edit_.GetSelStart(), 5);  // 2 bytes + 2 + 1
}

TEST_F(EditTextAccess, SelEndCountsACaretPastTheLineEnd) {
    SetLinesText(edit_, {"ab"});
    edit_.SetLogicalCaretXY({6, 1});
    // The indexes below mean something only if the editor let the caret stand past the end of the
    // line, so the test stops here if it did not.
    ASSERT_EQ(edit_.GetLogicalCaretXY(), (TPoint{6, 1}));
    // The start is held at the line end, 2 bytes + 1 = 3, while the end counts the full caret
    // column, 6. The two differ although nothing is selected.
    EXPECT_EQ(edit_.GetSelStart(), 3);
    EXPECT_EQ(edit_.GetSelEnd(), 6);
}

}  // namespace
}  // namespace vor::test
