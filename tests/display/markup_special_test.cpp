/*
 * Paints rows of a test editor with one of three markups installed (special line, selection,
 * special characters) and compares the cells as strings of letters. Each fixture creates its
 * markup, hands it to the editor's manager and keeps a plain pointer to configure it. Tests then
 * set text, caret, selection or colours and paint through the real token breaker, so the expected
 * strings are in screen cells, while caret and selection positions are in bytes. Repaint tests
 * read the editor's record of invalidated lines and clear it first, so that only the step under
 * test is counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/markup/markup_special_char.h"
#include "display/markup/markup_special_line.h"
#include "display/markup_test_edit.h"
#include "model/edit_caret.h"
#include "model/edit_selection.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;

// The three backgrounds differ from each other and from the editor's white, so each cell maps to
// one letter. A background with no letter would show as '?'.
constexpr TColor kLineBack = 0x00C0FFFF;
constexpr TColor kSelBack = 0x00FF8000;
constexpr TColor kSpecialBack = 0x000000FF;

// ---------------------------------------------------------------- special line

class SpecialLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.SetText({"one", "two", "three", "four", "five", "six", "seven"});
        markup = new TVorEditMarkupSpecialLine(&ed);
        ed.Manager().AddMarkup(markup);
    }
    // Ten cells are more than any line of the fixture's text needs, so the string also shows what
    // happens past the end of the text.
    std::string Row(int32_t line) { return ed.PaintRowBack(line, {{kLineBack, 'L'}, {kSpecialBack, 'S'}}, 10); }

    TMarkupTestEdit ed;
    TVorEditMarkupSpecialLine* markup = nullptr;
};

TEST_F(SpecialLineTest, WithoutEventsOrLineColoursItIsInactive) {
    EXPECT_FALSE(markup->RealEnabled());
    ed.GetCaret()->SetLineBytePos({1, 3});
    EXPECT_EQ(Row(3), "..........");
    // An assigned event is enough to make the markup active, even if the handler does nothing and
    // no line colour is set. Switching the markup off still overrides it.
    markup->OnSpecialLineColors = [](TVorObject*, int32_t, bool&, TColor&, TColor&) {};
    EXPECT_TRUE(markup->RealEnabled());
    markup->SetEnabled(false);
    EXPECT_FALSE(markup->RealEnabled());
}

TEST_F(SpecialLineTest, TheCaretLineIsColouredOverItsWholeWidth) {
    ed.GetCaret()->SetLineBytePos({2, 3});
    markup->LineHighlightInfo().SetBackground(kLineBack);
    EXPECT_EQ(markup->HighlightedLine(), 3);
    EXPECT_EQ(Row(3), "LLLLLLLLLL");
    EXPECT_EQ(Row(2), "..........");
    ed.GetCaret()->SetLineBytePos({1, 1});
    EXPECT_EQ(Row(3), "..........");
    EXPECT_EQ(Row(1), "LLLLLLLLLL");
}

TEST_F(SpecialLineTest, TheEventWinsOverTheCurrentLineColours) {
    markup->LineHighlightInfo().SetBackground(kLineBack);
    ed.GetCaret()->SetLineBytePos({1, 4});
    std::vector<int32_t> asked;
    markup->OnSpecialLineColors = [&](TVorObject* sender, int32_t line, bool& special, TColor& fg, TColor& bg) {
        EXPECT_EQ(sender, static_cast<TVorObject*>(&ed));
        asked.push_back(line);
        // The handler is offered no background even on the caret line: the current line colour is
        // not passed in as a starting value.
        EXPECT_EQ(bg, clNone);
        if (line == 4 || line == 6) {
            special = true;
            bg = kSpecialBack;
            fg = clWhite;
        }
    };
    EXPECT_EQ(Row(4), "SSSSSSSSSS");
    EXPECT_EQ(ed.PaintRow(4, 3)[0].Fore, clWhite);
    EXPECT_EQ(Row(6), "SSSSSSSSSS");
    EXPECT_EQ(Row(5), "..........");
    EXPECT_EQ(asked, (std::vector<int32_t>{4, 4, 6, 5}));
}

TEST_F(SpecialLineTest, TheMarkupEventFillsTheColourSetAndTheColoursEventStartsFromIt) {
    markup->OnSpecialLineMarkup = [](TVorObject*, int32_t line, bool& special, TVorSelectedColor* c) {
        if (line != 2) return;
        special = true;
        c->SetBackground(kSpecialBack);
        c->SetForeground(clGreen);
    };
    // Runs after the markup event and receives its colours. It changes only the foreground and
    // leaves the special flag alone, so the row stays special, keeps the background and turns
    // yellow in front.
    markup->OnSpecialLineColors = [](TVorObject*, int32_t line, bool&, TColor& fg, TColor& bg) {
        if (line == 2) {
            EXPECT_EQ(bg, kSpecialBack);
            EXPECT_EQ(fg, clGreen);
            fg = clYellow;
        }
    };
    EXPECT_EQ(Row(2), "SSSSSSSSSS");
    EXPECT_EQ(ed.PaintRow(2, 3)[1].Fore, clYellow);
}

TEST_F(SpecialLineTest, CaretMovesRepaintOnlyTheTwoLinesConcerned) {
    markup->LineHighlightInfo().SetBackground(kLineBack);
    ed.GetCaret()->SetLineBytePos({1, 5});
    ed.Repaints.clear();
    ed.GetCaret()->SetLineBytePos({3, 5});
    EXPECT_TRUE(ed.Repaints.empty());
    ed.GetCaret()->SetLineBytePos({1, 6});
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{5, 6}));
    ed.Repaints.clear();
    markup->LineHighlightInfo().SetBackground(kSpecialBack);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{6}));
}

// ---------------------------------------------------------------- selection

class SelectionMarkupTest : public ::testing::Test {
protected:
    void SetUp() override {
        markup = new TVorEditMarkupSelection(ed.Selection(), &ed);
        markup->MarkupInfoSelection().SetBackground(kSelBack);
        ed.Manager().AddMarkup(markup);
    }
    // Sets the mode before the two ends. The assertion returns from this helper only, so after a
    // failure the calling test still runs on.
    void Select(TPoint a, TPoint b, TVorSelectionMode mode = smNormal) {
        ed.Selection()->SetSelectionMode(mode);
        ed.Selection()->SetStartLineBytePos(a);
        ed.Selection()->SetEndLineBytePos(b);
        ASSERT_EQ(ed.Selection()->ActiveSelectionMode(), mode);
    }
    std::string Row(int32_t line, int32_t cols = 12) { return ed.PaintRowBack(line, {{kSelBack, 'S'}}, cols); }

    TMarkupTestEdit ed;
    TVorEditMarkupSelection* markup = nullptr;
};

TEST_F(SelectionMarkupTest, NormalSelectionOverThreeLines) {
    ed.SetText({"first", "second", "third", "fourth", "fifth"});
    Select({3, 2}, {5, 4});
    EXPECT_EQ(markup->MarkupInfo().Background(), kSelBack);
    EXPECT_EQ(Row(1), "............");
    EXPECT_EQ(Row(2), "..SSSSSSSSSS");
    EXPECT_EQ(Row(3), "SSSSSSSSSSSS");
    EXPECT_EQ(Row(4), "SSSS........");
    EXPECT_EQ(Row(5), "............");
    // Colour now stops one cell after the text, so "third" with five characters gets six cells.
    // Row 4 does not change, because the selection ends inside its text.
    markup->SetColorTillEol(true);
    EXPECT_EQ(Row(2), "..SSSSS.....");  // one cell past "second"
    EXPECT_EQ(Row(3), "SSSSSS......");
    EXPECT_EQ(Row(4), "SSSS........");
}

TEST_F(SelectionMarkupTest, BackwardSelectionAndOneLineSelection) {
    ed.SetText({"abcdefgh", "ijkl"});
    // The start lies after the end. Columns 2 and 7 are put in order first, which gives cells 2 to
    // 6, just as a forward selection would.
    Select({7, 1}, {2, 1});
    EXPECT_EQ(Row(1), ".SSSSS......");
    Select({3, 2}, {2, 1});
    EXPECT_EQ(Row(1), ".SSSSSSSSSSS");
    EXPECT_EQ(Row(2), "SS..........");
}

TEST_F(SelectionMarkupTest, LineModeColoursWholeRows) {
    ed.SetText({"aa", "bbbb", "cc"});
    // The columns 2 and 1 play no part in line mode: both lines touched by the selection are
    // coloured over the full width.
    Select({2, 1}, {1, 2}, smLine);
    EXPECT_EQ(Row(1), "SSSSSSSSSSSS");
    EXPECT_EQ(Row(2), "SSSSSSSSSSSS");
    EXPECT_EQ(Row(3), "............");
}

TEST_F(SelectionMarkupTest, ColumnModeFollowsTheCellsOverTabsAndWideCharacters) {
    ed.Top()->TabWidth = 4;
    // Row 2: a tab over cells 1-4; row 3: two wide characters (3 bytes,
    // 2 cells each).
    ed.SetText({"abcdefgh", "\tefgh", "\xE4\xB8\x80\xE4\xB8\x80xy"});
    // Positions are bytes. On row 3 the wide characters take bytes 1 to 6 and cells 1 to 4, x and
    // y follow at bytes 7 and 8, so byte 9 is the position after cell 6. On row 1 byte 3 is cell
    // 3.
    Select({3, 1}, {9, 3}, smColumn);  // cells 3 .. 6 on every row
    EXPECT_EQ(Row(1), "..SSSS......");
    // The tab covers cell 3 but begins at cell 1: the block takes the
    // characters that start inside it.
    const std::string r2 = Row(2);
    // Compares from cell 5 on, where e and f fall inside the block. The four cells of the tab are
    // left out of the check.
    EXPECT_EQ(r2.substr(4), "SS......");
    EXPECT_EQ(Row(3), "..SSSS......");
}

TEST_F(SelectionMarkupTest, HiddenSelectionOfAnUnfocusedEditorIsNotColoured) {
    ed.SetText({"abcdef"});
    Select({2, 1}, {4, 1});
    EXPECT_EQ(Row(1), ".SS.........");
    // Hiding takes effect because the test editor has no focus. While nothing is shown, a colour
    // change has nothing to repaint either.
    ed.SetHideSelection(true);
    ASSERT_FALSE(ed.Focused());
    EXPECT_EQ(Row(1), "............");
    ed.Repaints.clear();
    markup->MarkupInfoSelection().SetBackground(clRed);
    EXPECT_TRUE(ed.Repaints.empty());
}

TEST_F(SelectionMarkupTest, ColourChangesCopyTheActiveSetAndRepaintTheSelectedLines) {
    ed.SetText({"a", "b", "c", "d"});
    Select({1, 2}, {1, 3});
    ed.Repaints.clear();
    markup->MarkupInfoSelection().SetBackground(clRed);
    EXPECT_EQ(markup->MarkupInfo().Background(), clRed);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{2, 3}));
    // The incremental set is only stored while it is not in use. MarkupInfo holds a copy of the
    // active set and takes over the green when the switch below is made.
    markup->MarkupInfoIncr().SetBackground(clGreen);
    EXPECT_EQ(markup->MarkupInfo().Background(), clRed);
    markup->SetUseIncrementalColor(true);
    EXPECT_EQ(markup->MarkupInfo().Background(), clGreen);
}

TEST_F(SelectionMarkupTest, SelectionIsMergedOverTheCurrentLineByPriority) {
    auto* line = new TVorEditMarkupSpecialLine(&ed);
    // Inserted at the front so that the selection, later in the list, is merged over it. With
    // priorities untouched the list order decides, which leaves cells 2 and 3 to the selection.
    ed.Manager().AddMarkup(line, true);
    line->LineHighlightInfo().SetBackground(kLineBack);
    ed.SetText({"abcdef", "x"});
    ed.GetCaret()->SetLineBytePos({4, 1});
    Select({2, 1}, {4, 1});
    EXPECT_EQ(ed.PaintRowBack(1, {{kSelBack, 'S'}, {kLineBack, 'L'}}, 8), "LSSLLLLL");
    // A current line above the selection's priority wins where both apply.
    line->LineHighlightInfo().SetBackPriority(100);
    markup->MarkupInfoSelection().SetBackPriority(50);
    EXPECT_EQ(ed.PaintRowBack(1, {{kSelBack, 'S'}, {kLineBack, 'L'}}, 8), "LLLLLLLL");
}

// ---------------------------------------------------------------- special chars

class SpecialCharTest : public ::testing::Test {
protected:
    void SetUp() override {
        markup = new TVorEditMarkupSpecialChar(&ed);
        ed.Manager().AddMarkup(markup);
    }
    std::string Row(int32_t line, int32_t cols = 12) { return ed.PaintRowBack(line, {{kSpecialBack, 'X'}}, cols); }
    TMarkupTestEdit ed;
    TVorEditMarkupSpecialChar* markup = nullptr;
};

// Three conditions must hold together: a colour, a non-empty set and the enabled flag. The test
// takes each one away in turn and expects a plain row.
TEST_F(SpecialCharTest, InactiveUntilItHasColoursAndASet) {
    ed.SetText({"a  b"});
    EXPECT_FALSE(markup->HasMarkup());
    markup->SetVisibleSpecialChars({vscSpace});
    EXPECT_EQ(Row(1), "............");
    markup->MarkupInfo().SetBackground(kSpecialBack);
    EXPECT_TRUE(markup->HasMarkup());
    EXPECT_EQ(Row(1), ".XX.........");
    markup->SetVisibleSpecialChars({});
    EXPECT_EQ(Row(1), "............");
    markup->SetVisibleSpecialChars({vscSpace});
    markup->SetEnabled(false);
    EXPECT_FALSE(markup->HasMarkup());
    EXPECT_EQ(Row(1), "............");
}

TEST_F(SpecialCharTest, RunsOfSpacesAndTabs) {
    ed.Top()->TabWidth = 4;
    markup->MarkupInfo().SetBackground(kSpecialBack);
    struct TCase {
        std::string text;
        TVorVisibleSpecialChars set;
        std::string expected;
    };
    const TCase cases[] = {
        {"a  b", {vscSpace}, ".XX........."},
        {"ab ", {vscSpace}, "..X........."},
        {" ", {vscSpace}, "X..........."},
        {"a\tb", {vscSpace}, "............"},
        {"a\tb", {vscTabAtFirst}, ".XXX........"},  // the tab covers cells 2-4
        {"a\t b", {vscTabAtLast}, ".XXX........"},
        {"a\t b", {vscTabAtLast, vscSpace}, ".XXXX......."},
        {" a b  c ", {vscSpace}, "X.X.XX.X...."},
        {"\xE4\xB8\x80 x", {vscSpace}, "..X........."},
    };
    // One markup serves every case, so a new text or a new set must replace the runs found for the
    // case before.
    for (const TCase& c : cases) {
        ed.SetText({c.text});
        markup->SetVisibleSpecialChars(c.set);
        EXPECT_EQ(Row(1), c.expected) << c.text;
    }
}

TEST_F(SpecialCharTest, BoundariesFollowTheRunsOfTheRow) {
    ed.SetText({"a  b "});
    markup->MarkupInfo().SetBackground(kSpecialBack);
    markup->SetVisibleSpecialChars({vscSpace});
    // The markup is called directly here, without the manager, so the row has to be prepared by
    // hand before boundaries are asked for.
    markup->PrepareMarkupForRow(1);
    // Asks for the next boundary after column c. The markup answers in logical columns only, so
    // the physical answer must stay -1.
    auto next = [&](int32_t c) {
        int32_t p = 0, l = 0;
        markup->GetNextMarkupColAfterRowCol(1, TVorTokenBound{c, c, 0}, TVorTokenRtlInfo{}, p, l);
        EXPECT_EQ(p, -1);
        return l;
    };
    // In "a  b " the spaces are at columns 2, 3 and 5. From 1 the next boundary is the run's start
    // at 2, from 2 it is the run's end at 4, which is the first column after the run.
    EXPECT_EQ(next(1), 2);
    EXPECT_EQ(next(2), 4);
    EXPECT_EQ(markup->RunStart(), 2);
    EXPECT_EQ(markup->RunEnd(), 4);
    EXPECT_EQ(next(4), 5);
    EXPECT_EQ(next(5), 6);  // a last space: the run is just that space
    EXPECT_EQ(markup->RunStart(), 5);
    EXPECT_EQ(markup->RunEnd(), 6);
    // No run lies beyond the last space, so there is no further boundary.
    EXPECT_EQ(next(6), -1);
}

}  // namespace
}  // namespace vor
