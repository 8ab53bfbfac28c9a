// Caret movement commands through the command processor: a table of
// (text, caret, command, options) and the caret (and selection) after it,
// with tabs, wide characters, past-end-of-line options, selecting and
// column-selecting variants; and the executor's frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "editor/edit_types.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

constexpr TVorEditorOptions kPastEol{eoScrollPastEol};
constexpr TVorEditorOptions kNoPastEol{};

// One row of the table. The starting caret has two forms told apart by the sign of x, which works
// because real columns start at 1; for the same reason zero is free to mean "not checked" or "no
// selection" in the expected values.
struct TMoveCase {
    const char* name;
    TLines text;
    TPoint caret;  // (byte column, line); x <= 0: physical column -x
    TVorEditorCommand command;
    TVorEditorOptions options;
    TVorEditorOptions2 options2;
    TPoint expectCaret;      // (byte column, line)
    int32_t expectPhysX;     // 0: not checked
    TPoint expectSelBegin;   // (0, 0): no selection expected
    TPoint expectSelEnd;
};

void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.name; }

class CaretMoves : public ::testing::TestWithParam<TMoveCase> {};

// Runs one row on a fresh editor. The options go in before the text and the caret, so the start
// position is set under the same past-end rule as the command that follows.
TEST_P(CaretMoves, LandWhereTheCommandSays) {
    const TMoveCase& c = GetParam();
    TVorEdit edit;
    edit.SetOptions(c.options);
    edit.SetOptions2(c.options2);
    SetLinesText(edit, c.text);
    if (c.caret.x <= 0)
        edit.SetCaretXY({-c.caret.x, c.caret.y});
    else
        edit.SetLogicalCaretXY(c.caret);
    edit.CommandProcessor(c.command);
    EXPECT_EQ(edit.GetLogicalCaretXY(), c.expectCaret);
    // The byte column can't tell positions inside a tab apart. Stepping into the tab of "a\tb"
    // from the left and from the right both expect byte column 2, and just the physical column, 3
    // or 8, shows which cell the caret is in.
    if (c.expectPhysX != 0) {
        EXPECT_EQ(edit.GetCaretX(), c.expectPhysX);
    }
    // The block's ends are compared in text order, not in the order of movement: ecSelEditorTop
    // from {2, 2} leaves the caret at {1, 1} and expects the block {1, 1} to {2, 2}.
    if (c.expectSelBegin == TPoint{0, 0}) {
        EXPECT_FALSE(edit.SelAvail());
    } else {
        EXPECT_TRUE(edit.SelAvail());
        EXPECT_EQ(edit.GetBlockBegin(), c.expectSelBegin);
        EXPECT_EQ(edit.GetBlockEnd(), c.expectSelEnd);
    }
    // Movement never changes the text.
    EXPECT_EQ(LinesText(edit), c.text);
}

// Byte and physical columns part where a character takes several bytes or cells. The tab rows rest
// on tab stops eight columns apart: in "a\tb" the tab covers columns 2 to 8 and b stands at 9. The
// wide characters take three bytes and two columns each, so one step right from byte column 1
// lands at byte column 4, physical column 3. Empty braces for the selection ends stand for {0, 0}.
const TMoveCase kMoveCases[] = {
    // Left and right, wrapping only without past-end options.
    {"LeftAtLineStartWithPastEolStays", {"abc", "de", "f", "g", "hi"}, {1, 5}, ecLeft, kPastEol, {}, {1, 5}, 1, {}, {}},
    {"LeftAtLineStartWrapsToPreviousEnd", {"abc", "de", "f", "g", "hi"}, {1, 5}, ecLeft, kNoPastEol, {}, {2, 4}, 2, {}, {}},
    {"LeftAtTextStartStays", {"abc"}, {1, 1}, ecLeft, kNoPastEol, {}, {1, 1}, 1, {}, {}},
    {"RightAtLineEndWrapsToNextStart", {"abc", "de"}, {4, 1}, ecRight, kNoPastEol, {}, {1, 2}, 1, {}, {}},
    {"RightAtTextEndStays", {"abc", "de"}, {3, 2}, ecRight, kNoPastEol, {}, {3, 2}, 3, {}, {}},
    {"RightPastLineEndWithPastEol", {"abc", "de"}, {4, 1}, ecRight, kPastEol, {}, {5, 1}, 5, {}, {}},
    {"RightStepsIntoTab", {"a\tb"}, {2, 1}, ecRight, kNoPastEol, {}, {2, 1}, 3, {}, {}},
    {"LeftStepsIntoTab", {"a\tb"}, {3, 1}, ecLeft, kNoPastEol, {}, {2, 1}, 8, {}, {}},
    {"RightSkipsTab", {"a\tb"}, {2, 1}, ecRight, kNoPastEol, {eoCaretSkipTab}, {3, 1}, 9, {}, {}},
    {"LeftSkipsTab", {"a\tb"}, {3, 1}, ecLeft, kNoPastEol, {eoCaretSkipTab}, {2, 1}, 2, {}, {}},
    {"RightOverWideCharacter", {"\xE6\x97\xA5\xE6\x9C\xAC"}, {1, 1}, ecRight, kNoPastEol, {}, {4, 1}, 3, {}, {}},
    {"LeftOverWideCharacter", {"\xE6\x97\xA5\xE6\x9C\xAC"}, {7, 1}, ecLeft, kNoPastEol, {}, {4, 1}, 3, {}, {}},
    {"RightOverUmlaut", {"\xC3\xA4x"}, {1, 1}, ecRight, kNoPastEol, {}, {3, 1}, 2, {}, {}},
    // Up and down keep the physical column.
    {"DownClampsIntoShortLine", {"abcdef", "ab", "abcdef"}, {5, 1}, ecDown, kNoPastEol, {}, {3, 2}, 3, {}, {}},
    {"DownPastShortLineEndWithPastEol", {"abcdef", "ab", "abcdef"}, {5, 1}, ecDown, kPastEol, {}, {5, 2}, 5, {}, {}},
    {"UpKeepsPhysicalColumnOverTab", {"\tx", "abcdefghij"}, {9, 2}, ecUp, kNoPastEol, {}, {2, 1}, 9, {}, {}},
    {"UpFromFirstLineStays", {"abc", "def"}, {2, 1}, ecUp, kNoPastEol, {}, {2, 1}, 2, {}, {}},
    {"DownFromLastLineStays", {"abc", "def"}, {2, 2}, ecDown, kNoPastEol, {}, {2, 2}, 2, {}, {}},
    // Home and End.
    {"HomeGoesToColumnOne", {"    x"}, {-8, 1}, ecLineStart, kPastEol, {}, {1, 1}, 1, {}, {}},
    {"HomeAtColumnOneGoesToText", {"    x"}, {1, 1}, ecLineStart, kPastEol, {}, {5, 1}, 5, {}, {}},
    {"EnhancedHomeGoesToText", {"    x"}, {-8, 1}, ecLineStart, {eoScrollPastEol, eoEnhanceHomeKey}, {}, {5, 1}, 5, {}, {}},
    {"EnhancedHomeAtTextGoesToColumnOne", {"    x"}, {5, 1}, ecLineStart, {eoEnhanceHomeKey}, {}, {1, 1}, 1, {}, {}},
    {"LineTextStartOnBlankLine", {"   "}, {3, 1}, ecLineTextStart, kNoPastEol, {}, {1, 1}, 1, {}, {}},
    {"HomeOnEmptyLineUsesIndent", {"    a", "", "b"}, {1, 2}, ecLineStart, {eoScrollPastEol, eoAutoIndent}, {}, {5, 2}, 5, {}, {}},
    {"EndGoesToLineEnd", {"x   "}, {1, 1}, ecLineEnd, kNoPastEol, {}, {5, 1}, 5, {}, {}},
    {"EndAtLineEndGoesAfterText", {"x   "}, {5, 1}, ecLineEnd, kNoPastEol, {}, {2, 1}, 2, {}, {}},
    {"EnhancedEndGoesAfterText", {"x   "}, {1, 1}, ecLineEnd, kNoPastEol, {eoEnhanceEndKey}, {2, 1}, 2, {}, {}},
    {"EnhancedEndAfterTextGoesToLineEnd", {"x   "}, {2, 1}, ecLineEnd, kNoPastEol, {eoEnhanceEndKey}, {5, 1}, 5, {}, {}},
    // Text start and end.
    {"EditorTop", {"abc", "def"}, {3, 2}, ecEditorTop, kNoPastEol, {}, {1, 1}, 1, {}, {}},
    {"EditorBottomAfterTab", {"x", "a\tb"}, {1, 1}, ecEditorBottom, kNoPastEol, {}, {4, 2}, 10, {}, {}},
    // Pages without a window move by one line.
    // A page of the text area (the editor's default size) reaches past both
    // ends of a short text; page right moves by the window's whole columns.
    {"PageDownStopsAtTheLastLine", {"a", "b", "c"}, {1, 1}, ecPageDown, kNoPastEol, {}, {1, 3}, 1, {}, {}},
    {"PageUpStopsAtTheFirstLine", {"a", "b", "c"}, {1, 3}, ecPageUp, kNoPastEol, {}, {1, 1}, 1, {}, {}},
    {"PageLeftStopsAtColumnOne", {"ab"}, {1, 1}, ecPageLeft, kPastEol, {}, {1, 1}, 1, {}, {}},
    // Words.
    {"WordRight", {"foo bar"}, {1, 1}, ecWordRight, kNoPastEol, {}, {5, 1}, 5, {}, {}},
    {"WordEndRight", {"foo bar"}, {1, 1}, ecWordEndRight, kNoPastEol, {}, {4, 1}, 4, {}, {}},
    {"SmartWordRightTakesStartWhenEndIsAdjacent", {"foo bar"}, {1, 1}, ecSmartWordRight, kNoPastEol, {}, {5, 1}, 5, {}, {}},
    {"SmartWordRightTakesEndWhenStartIsFar", {"foo  bar"}, {1, 1}, ecSmartWordRight, kNoPastEol, {}, {4, 1}, 4, {}, {}},
    {"WordLeftAtLineStartGoesToPreviousEnd", {"a", "b", "cd", "ef"}, {1, 4}, ecWordLeft, kNoPastEol, {}, {3, 3}, 3, {}, {}},
    {"HalfWordRightStopsAtCapital", {"camelCaseName"}, {1, 1}, ecHalfWordRight, kNoPastEol, {}, {6, 1}, 6, {}, {}},
    {"HalfWordLeftStopsAtCapital", {"camelCase"}, {10, 1}, ecHalfWordLeft, kNoPastEol, {}, {6, 1}, 6, {}, {}},
    // Selecting and column-selecting variants extend from the caret.
    {"SelRightSelects", {"abc"}, {1, 1}, ecSelRight, kNoPastEol, {}, {2, 1}, 2, {1, 1}, {2, 1}},
    {"SelWordRightSelectsWord", {"foo bar"}, {1, 1}, ecSelWordRight, kNoPastEol, {}, {5, 1}, 5, {1, 1}, {5, 1}},
    {"SelLineEndSelectsRest", {"abc", "d"}, {2, 1}, ecSelLineEnd, kNoPastEol, {}, {4, 1}, 4, {2, 1}, {4, 1}},
    {"SelDownSelectsLine", {"abc", "def"}, {2, 1}, ecSelDown, kNoPastEol, {}, {2, 2}, 2, {2, 1}, {2, 2}},
    {"SelEditorTopSelectsToStart", {"abc", "def"}, {2, 2}, ecSelEditorTop, kNoPastEol, {}, {1, 1}, 1, {1, 1}, {2, 2}},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, CaretMoves, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<TMoveCase>& info) { return info.param.name; });

// Page right moves by the window's whole columns: those beside the gutter.
TEST(CaretMovesPage, PageRightPastEndMovesByTheWindowsWholeColumns) {
    TVorEdit edit;
    edit.SetOptions(kPastEol);
    SetLinesText(edit, {"ab"});
    edit.SetLogicalCaretXY({3, 1});
    const int32_t columns = edit.GetCharsInWindow();
    // With more than one column, a page can't be confused with a single step. The next check makes
    // sure that part of the client area isn't counted as text columns.
    ASSERT_GT(columns, 1);
    ASSERT_LT(columns * edit.GetCharWidth(), edit.ClientWidth());
    edit.CommandProcessor(ecPageRight);
    // The start, column 3, is already the end of "ab", so the whole move lies past the text and
    // needs kPastEol. Each character takes one byte and one cell, so byte and physical columns
    // agree.
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3 + columns, 1}));
    EXPECT_EQ(edit.GetCaretX(), 3 + columns);
    EXPECT_FALSE(edit.SelAvail());
}

// Follows one column block as it grows and shrinks. The anchor {2, 1} comes from the caret before
// the first command and stays put while the commands move the other corner.
TEST(CaretMovesColumn, ColumnSelectingCommandsBuildABlock) {
    TVorEdit edit;
    SetLinesText(edit, {"abcd", "xy", "abcd"});
    edit.SetOptions(kNoPastEol);
    edit.SetLogicalCaretXY({2, 1});
    edit.CommandProcessor(ecColSelRight);
    // Goes to the last line but keeps column 3, giving {3, 3}. The plain ecEditorBottom goes to
    // the end of the last line instead, as its table row shows with {4, 2}.
    edit.CommandProcessor(ecColSelEditorBottom);
    EXPECT_EQ(edit.SelectionMode(), smColumn);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 3}));
    EXPECT_EQ(edit.GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(edit.GetBlockEnd(), (TPoint{3, 3}));
    // The block spans column 2 up to, not including, column 3 on three lines: b of "abcd", y of
    // "xy" and b again, with line breaks between the rows and none after the last.
    EXPECT_EQ(edit.GetSelText(), "b\r\ny\r\nb");
    edit.CommandProcessor(ecColSelEditorTop);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 1}));
    EXPECT_EQ(edit.GetSelText(), "b");
}

// ---- selections met by plain movement

class CaretMovesWithSelection : public ::testing::Test {
protected:
    void SetUp() override {
        SetLinesText(edit_, {"line one", "abcdefghij"});
        edit_.SetOptions(kNoPastEol);
    }
    // Extends to the right from column 3 in five steps, so the caret ends at the block's end, {8,
    // 2}, not at its begin. The tests below depend on this: their next move is measured from
    // column 8.
    void SelectBackwardFrom8To3() {
        edit_.SetLogicalCaretXY({3, 2});
        edit_.CommandProcessor(ecSelRight);
        for (int i = 0; i < 4; ++i) edit_.CommandProcessor(ecSelRight);
        ASSERT_EQ(edit_.GetBlockBegin(), (TPoint{3, 2}));
        ASSERT_EQ(edit_.GetBlockEnd(), (TPoint{8, 2}));
        ASSERT_EQ(edit_.GetLogicalCaretXY(), (TPoint{8, 2}));
    }
    TVorEdit edit_;
};

// With eoCaretSkipsSelection one ecLeft jumps from column 8 to the other end of the block, column
// 3, instead of to 7, and the block stays selected.
TEST_F(CaretMovesWithSelection, CaretSkipsSelectionKeepsIt) {
    edit_.SetOptions2({eoCaretSkipsSelection});
    SelectBackwardFrom8To3();
    edit_.CommandProcessor(ecLeft);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 2}));
    EXPECT_TRUE(edit_.SelAvail());
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{3, 2}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{8, 2}));
}

TEST_F(CaretMovesWithSelection, SelectingCommandNeverSkips) {
    edit_.SetOptions2({eoCaretSkipsSelection});
    SelectBackwardFrom8To3();
    edit_.CommandProcessor(ecSelLeft);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{7, 2}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{7, 2}));
}

// The caret is already at the right end of the block, so ecRight spends its move on ending the
// selection and stays at 8; without the option the next test gets 9.
TEST_F(CaretMovesWithSelection, CaretMoveEndsSelectionOnlyCollapses) {
    edit_.SetOptions2({eoCaretMoveEndsSelection});
    SelectBackwardFrom8To3();
    edit_.CommandProcessor(ecRight);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{8, 2}));
    EXPECT_FALSE(edit_.SelAvail());
}

TEST_F(CaretMovesWithSelection, PlainMoveDropsSelection) {
    SelectBackwardFrom8To3();
    edit_.CommandProcessor(ecRight);
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{9, 2}));
    EXPECT_FALSE(edit_.SelAvail());
}

// ---- the frame and the dispatch

TEST(EditExecutor, GotoXYTakesThePhysicalPointOrNothing) {
    TVorEdit edit;
    SetLinesText(edit, {"a\tb", "xyz"});
    // Physical column 9 is the b after the tab, which covers columns 2 to 8, so the byte column is
    // 3.
    TPoint target{9, 1};
    edit.CommandProcessor(ecGotoXY, {}, &target);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 1}));
    // The command takes its target by pointer; null means no target, and the caret must stay where
    // the first call put it.
    edit.CommandProcessor(ecGotoXY, {}, nullptr);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 1}));
}

// The default mode is smLine throughout. The column command overrides it for its own selection,
// and the plain selecting command after it returns to smLine instead of carrying on with smColumn.
TEST(EditExecutor, SelectingCommandClearsTheStickyFlagAndUsesTheChosenMode) {
    TVorEdit edit;
    SetLinesText(edit, {"abc", "def"});
    edit.SetDefaultSelectionMode(smLine);
    edit.CommandProcessor(ecColSelRight);
    EXPECT_EQ(edit.SelectionMode(), smColumn);
    edit.CommandProcessor(ecSelRight);
    EXPECT_EQ(edit.SelectionMode(), smLine);
}

TEST(EditExecutor, SelectionBlockAndUndoCommandsLeaveNothingOpen) {
    TVorEdit edit;
    SetLinesText(edit, {"abc"});
    // The commands share one editor, so a lock left open by one would carry over into the next.
    // Both counters must be back at zero after each command, whether or not it found something to
    // do.
    for (const TVorEditorCommand command : {ecSelectAll, ecTab, ecUndo, ecMoveLineUp, ecSetMarker3}) {
        EXPECT_NO_THROW(edit.CommandProcessor(command)) << command;
        EXPECT_EQ(edit.UpdateCount(), 0);
        EXPECT_EQ(edit.PaintLock(), 0);
    }
    // The editor goes on working.
    SetLinesText(edit, {"abc"});
    edit.SetLogicalCaretXY({1, 1});
    edit.CommandProcessor(ecRight);
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{2, 1}));
}

TEST(EditExecutor, NumbersWithoutACaseDoNothing) {
    TVorEdit edit;
    SetLinesText(edit, {"abc"});
    edit.SetLogicalCaretXY({2, 1});
    // The braces build command values straight from numbers, so no named constant is needed. The
    // caret starts at column 2 rather than 1 so that a jump to the line start would show.
    for (const TVorEditorCommand command : {TVorEditorCommand{25}, TVorEditorCommand{550}, TVorEditorCommand{650},
                                            TVorEditorCommand{999}, TVorEditorCommand{371}})
        edit.CommandProcessor(command);
    EXPECT_EQ(LinesText(edit), (TLines{"abc"}));
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{2, 1}));
}

TEST(EditExecutor, UndoGroupCarriesTheCommand) {
    TVorEdit edit;
    SetLinesText(edit, {"abc"});
    edit.SetOptions(edit.Options() - TVorEditorOptions{eoGroupUndo});
    edit.SetLogicalCaretXY({4, 1});
    edit.CommandProcessor(ecChar, "x");
    const TVorEditUndoList* undo = edit.GetTextBuffer()->GetUndoList();
    // One typed character makes one group, and filling the lines beforehand must have left none.
    // The check is fatal because the next line dereferences the top item.
    ASSERT_EQ(undo->GroupCount(), 1);
    EXPECT_EQ(undo->PeekItem()->Reason(), ecChar);
}

}  // namespace
}  // namespace vor::test
