/*
 * Checks how a selection reads, replaces and follows text, with a vector of lines and a real caret
 * standing in for an editor. The fixture wires the three together; tests fill the lines, set the
 * two ends and compare text, points or redraw ranges with literal values. Points are 1-based (byte
 * column, line). Edits go either straight to the lines, to see how the ends move, or through
 * Command, which holds both locks. A caret move can collapse or extend the selection, so the caret
 * is placed before the ends a test wants to keep.
 */
#include "model/edit_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TVectorLines;
using Lines = std::vector<std::string>;

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected columns below depend on these two settings: a tab after one character
        // covers columns 2 to 8, and a wide character takes two columns.
        lines.SetTabWidth(8);
        lines.SetWideCjk(true);
        caret = std::make_unique<TVorEditCaret>();
        caret->SetLines(&lines);
        caret->IncFollowEdits();
        sel = std::make_unique<TVorEditSelection>(&lines, true);
        sel->SetCaret(caret.get());
        // Here a TPoint is no position: x holds the first and y the last line of the reported
        // range.
        sel->SetInvalidateLinesMethod([this](int32_t a, int32_t b) { invalidated.push_back(TPoint{a, b}); });
    }
    void SetText(const Lines& text) {
        lines.Clear();
        for (const auto& s : text) lines.Add(s);
    }
    Lines Text() const {
        Lines out;
        for (int32_t i = 0; i < lines.GetCount(); ++i) out.push_back(lines.GetString(i));
        return out;
    }
    void Select(TVorSelectionMode mode, TPoint start, TPoint end) {
        // The order counts: setting the start collapses the selection onto it, so the end must be
        // set after the start.
        sel->SetSelectionMode(mode);
        sel->SetStartLineBytePos(start);
        sel->SetEndLineBytePos(end);
    }
    // As an editor command runs: selection locked before the caret, caret
    // unlocked first.
    template <class F>
    void Command(F f) {
        sel->Lock();
        caret->Lock();
        f();
        caret->Unlock();
        sel->Unlock();
    }

    // Members are destroyed in reverse order, so the selection goes before the caret and the caret
    // before the lines they both point to.
    TVectorLines lines;
    std::unique_ptr<TVorEditCaret> caret;
    std::unique_ptr<TVorEditSelection> sel;
    std::vector<TPoint> invalidated;
};

// The ends are given in the order they are set, so the start may lie behind the end. The expected
// text has CR LF between lines, whatever the selection mode.
struct SelTextCase {
    const char* name;
    Lines text;
    TVorSelectionMode mode;
    TPoint start;
    TPoint end;
    std::string expected;
};

TEST_F(SelectionTest, SelTextInEveryMode) {
    // Normal mode pads an end past the line with spaces: columns 3 to 6 of "ab" give three of
    // them. Column mode goes by screen columns. In "a\tbc" the tab covers 2 to 8 and "b" is at 9,
    // so edges 4 and 10 take the tab and "b", while edges 2 and 5 end inside the tab and take
    // nothing. In the wide character row "b" is at column 4, so edges 3 and 5 take the wide
    // character and "b".
    const SelTextCase cases[] = {
        {"normal two lines", {"ab", "cd"}, smNormal, {2, 1}, {2, 2}, "b\r\nc"},
        {"normal backwards", {"ab", "cd"}, smNormal, {2, 2}, {2, 1}, "b\r\nc"},
        {"normal three lines", {"abc", "def", "ghi"}, smNormal, {3, 1}, {2, 3}, "c\r\ndef\r\ng"},
        {"normal past line end", {"ab"}, smNormal, {3, 1}, {6, 1}, "   "},
        {"normal first point past end", {"ab", "cd"}, smNormal, {5, 1}, {4, 2}, "\r\ncd "},
        {"line mode up to last line", {"ab", "cd"}, smLine, {2, 1}, {2, 2}, "ab\r\ncd"},
        {"line mode inside the text", {"ab", "cd", "ef"}, smLine, {2, 1}, {2, 2}, "ab\r\ncd\r\n"},
        {"column", {"abcd", "xy"}, smColumn, {2, 1}, {4, 2}, "bc\r\ny "},
        {"column right to left", {"abcd", "xy"}, smColumn, {4, 2}, {2, 1}, "bc\r\ny "},
        // A tab under the left edge is taken, one under the right edge is not.
        // A character under the left edge is taken, one under the right edge is not.
        {"column left edge in a tab", {"abcdefghij", "a\tbc", "abcdefghij"}, smColumn, {4, 1}, {10, 3},
         "defghi\r\n\tb\r\ndefghi"},
        {"column right edge in a tab", {"abcdefghij", "a\tbc", "abcdefghij"}, smColumn, {2, 1}, {5, 3},
         "bcd\r\n\r\nbcd"},
        {"column left edge in a wide character", {"abcdef", "a\xE4\xB8\xAD" "bc", "abcdef"}, smColumn, {3, 1},
         {5, 3}, "cd\r\n\xE4\xB8\xAD" "b\r\ncd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        Select(c.mode, c.start, c.end);
        EXPECT_TRUE(sel->SelAvail());
        EXPECT_EQ(sel->SelText(), c.expected);
    }
    SetText({"ab", "cd"});
    Select(smNormal, {2, 1}, {2, 1});
    EXPECT_EQ(sel->SelText(), "");
    sel->SetActiveSelectionMode(smCurrent);  // never stored
    EXPECT_EQ(sel->ActiveSelectionMode(), smNormal);
}

TEST_F(SelectionTest, SelAvailPerMode) {
    SetText({"abcdef", "ghijkl"});
    // The ends differ in line but share column 3, so the block has no width. Moving the end to
    // column 5 is enough to make it a selection.
    Select(smColumn, {3, 1}, {3, 2});
    EXPECT_FALSE(sel->SelAvail());  // same physical column
    sel->SetEndLineBytePos({5, 1});
    EXPECT_TRUE(sel->SelAvail());
    Select(smLine, {3, 1}, {3, 1});
    EXPECT_FALSE(sel->SelAvail());
    // Line mode with equal ends selects nothing until this flag makes it the whole line. The text
    // then includes the break, because another line follows.
    sel->SetSelectLineWhenEmpty(true);
    EXPECT_TRUE(sel->SelAvail());
    EXPECT_EQ(sel->SelText(), "abcdef\r\n");
    sel->SetHide(true);
    EXPECT_FALSE(sel->SelAvail());
}

TEST_F(SelectionTest, CollapsingReturnsToTheChosenMode) {
    SetText({"abcdef", "ghijkl"});
    sel->SetSelectionMode(smNormal);
    // Overrides the mode for the current selection without touching the chosen one. Setting a new
    // start collapses the selection and drops the override.
    sel->SetActiveSelectionMode(smColumn);
    sel->SetEndLineBytePos({4, 2});
    sel->SetStartLineBytePos({2, 2});
    EXPECT_EQ(sel->ActiveSelectionMode(), smNormal);
    EXPECT_EQ(sel->StartLineBytePos(), sel->EndLineBytePos());
}

TEST_F(SelectionTest, PointsAreMovedOntoCharacters) {
    // The wide character takes bytes 2 to 4, so columns 3 and 4 are inside it and both move back
    // to 2.
    SetText({"a\xE4\xB8\xAD" "b", "x"});
    Select(smNormal, {3, 1}, {4, 1});  // both inside the wide character
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 1}));
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{2, 1}));
    // The adjustment is reported on the diagnostics log when that is on.
    setenv("VOR_DEBUG_LOG", "1", 1);
    testing::internal::CaptureStderr();
    sel->SetEndLineBytePos({4, 1});
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("VOR_DEBUG_LOG");
    EXPECT_EQ(log, "Selection needed byte adjustment  Line=1 BytePos=4 Result=2\n");
    testing::internal::CaptureStderr();
    sel->SetEndLineBytePos({3, 1});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    sel->SetEndLineBytePos({3, 9});  // line clamped; past the end is allowed
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{3, 2}));
    // Without the allowance the column is pulled back to 2, the position right behind the single
    // character of "x".
    caret->SetAllowPastEOL(false);
    sel->SetEndLineBytePos({9, 2});
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{2, 2}));
}

// mode and the two ends describe what is selected, pasteMode how the new text is laid out; the two
// modes are independent. replace asks for overwriting, and caretAfter is also where the collapsed
// selection must end up.
struct SetTextCase {
    const char* name;
    Lines text;
    TVorSelectionMode mode;
    TPoint start;
    TPoint end;
    TVorSelectionMode pasteMode;
    std::string paste;
    bool replace;
    Lines expected;
    TPoint caretAfter;
};

TEST_F(SelectionTest, SetSelTextPrimitiveTable) {
    const Lines five = {"L1", "abcdef", "ghij", "klmn", "L5"};
    const SetTextCase cases[] = {
        {"normal three-line join", five, smNormal, {3, 2}, {2, 4}, smNormal, "X", false, {"L1", "abXlmn", "L5"}, {4, 2}},
        {"normal delete only", five, smNormal, {3, 2}, {2, 4}, smNormal, "", false, {"L1", "ablmn", "L5"}, {3, 2}},
        {"normal multi-line paste", {"abcd"}, smNormal, {2, 1}, {4, 1}, smNormal, "X\r\nYZ\nW", false,
         {"aX", "YZ", "Wd"}, {2, 3}},
        {"normal paste ending in a break", {"abcd"}, smNormal, {2, 1}, {2, 1}, smNormal, "X\r\n", false,
         {"aX", "bcd"}, {1, 2}},
        {"normal paste past the line end", {"ab"}, smNormal, {5, 1}, {5, 1}, smNormal, "X", false, {"ab  X"}, {6, 1}},
        {"normal selection past the line end", {"ab", "cd"}, smNormal, {4, 1}, {2, 2}, smNormal, "", false,
         {"ab d"}, {4, 1}},
        {"line mode delete", {"1", "2", "3", "4"}, smLine, {2, 2}, {1, 3}, smLine, "", false, {"1", "4"}, {1, 2}},
        {"line mode delete of the last line", {"1", "2", "3"}, smLine, {1, 2}, {2, 3}, smLine, "", false,
         {"1", ""}, {1, 2}},
        {"line paste with final break", {"1", "2", "3", "4", "5", "6"}, smNormal, {1, 5}, {1, 5}, smLine,
         "a\r\nb\r\n", false, {"1", "2", "3", "4", "a", "b", "5", "6"}, {1, 7}},
        {"line paste without final break", {"1", "2", "3", "4", "5", "6"}, smNormal, {1, 5}, {1, 5}, smLine,
         "a\r\nb", false, {"1", "2", "3", "4", "a", "b5", "6"}, {2, 6}},
        {"column delete", {"abcd", "xy", "wxyz"}, smColumn, {2, 1}, {4, 3}, smColumn, "", false,
         {"ad", "x", "wz"}, {2, 1}},
        {"column replace", {"abcd", "wxyz"}, smColumn, {2, 1}, {3, 2}, smColumn, "12\r\n34", false,
         {"a12cd", "w34yz"}, {4, 2}},
        {"column paste appends and pads a line", {"abc", "xyz"}, smNormal, {10, 2}, {10, 2}, smColumn,
         "12\r\n34", false, {"abc", "xyz      12", "         34"}, {12, 3}},
        {"column paste with LF CR as one break", {"abc", "xyz"}, smNormal, {2, 1}, {2, 1}, smColumn,
         "1\n\r2", false, {"a1bc", "x2yz"}, {3, 2}},
        {"overwrite over lines", {"abcdef", "ghijkl"}, smNormal, {2, 1}, {3, 2}, smNormal, "XY\r\nZ", true,
         {"aXY", "Zijkl"}, {2, 2}},
        {"overwrite with more lines than selected", {"abc", "def"}, smNormal, {2, 1}, {3, 1}, smNormal,
         "X\r\nY\r\nZ", true, {"aX", "Y", "Zc", "def"}, {2, 3}},
        {"overwrite shorter than the selection", {"abc", "def", "ghi"}, smNormal, {2, 1}, {2, 3}, smNormal, "X",
         true, {"aXhi"}, {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        // Comes before Select, since a caret move on its own would collapse the selection just
        // made.
        caret->SetLineBytePos(c.start);
        Select(c.mode, c.start, c.end);
        Command([&] { sel->SetSelTextPrimitive(c.pasteMode, c.paste, c.replace, false); });
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(caret->LineBytePos(), c.caretAfter);
        EXPECT_FALSE(sel->SelAvail());
        // Together with the check above: the empty selection sits at the caret, not at the old
        // start.
        EXPECT_EQ(sel->StartLineBytePos(), c.caretAfter);
    }
}

TEST_F(SelectionTest, KeepTextSelectedSelectsThePaste) {
    SetText({"abcd"});
    caret->SetLineBytePos({2, 1});
    // Nothing is selected beforehand, so the paste goes in at the caret in column 2. The second
    // line does not exist yet and is added with one space of padding. Because the paste is kept
    // selected, the active mode becomes that of the paste, and reading it back leaves the padding
    // out.
    Command([&] { sel->SetSelTextPrimitive(smColumn, "X\r\nY", false, true); });
    EXPECT_EQ(Text(), (Lines{"aXbcd", " Y"}));
    EXPECT_EQ(sel->ActiveSelectionMode(), smColumn);
    EXPECT_EQ(sel->SelText(), "X\r\nY");
}

TEST_F(SelectionTest, BeforeSetTextHandlersHearModeAndText) {
    SetText({"abcd"});
    std::vector<std::string> heard;
    char tagA = 0;
    char tagB = 0;
    sel->BeforeSetSelTextHandlers().Add(TVorBeforeSetSelTextEvent(
        this, &tagA, [&](TVorObject* s, TVorSelectionMode m, const std::string& t) {
            EXPECT_EQ(s, sel.get());
            std::string entry = "A";
            entry += std::to_string(static_cast<int>(m));
            entry += t;
            heard.push_back(entry);
        }));
    sel->BeforeSetSelTextHandlers().Add(TVorBeforeSetSelTextEvent(
        this, &tagB, [&](TVorObject*, TVorSelectionMode, const std::string&) {
            heard.push_back("B");
            EXPECT_EQ(lines.GetString(0), "abcd");  // before anything changed
        }));
    Select(smNormal, {1, 1}, {3, 1});
    sel->SetSelTextPrimitive(smLine, "q", false, false);
    // The handler added last is called first. The digit in "A1q" is the numeric value of smLine,
    // so handlers receive the paste mode and not the mode of the selection.
    EXPECT_EQ(heard, (std::vector<std::string>{"B", "A1q"}));
    EXPECT_EQ(lines.UpdateStateLog, (std::vector<int32_t>{1, -1}));  // one update bracket
}

struct LockKindCase {
    const char* name;
    int32_t kind;  // -1: no lock but persistent
    int32_t insertAt;
    TPoint start;
    TPoint end;
};

TEST_F(SelectionTest, LockKindsDecideWhetherEdgeInsertsJoin) {
    // An insert strictly inside always moves the end from 6 to 8, one before the selection shifts
    // both ends by two, and one behind it moves neither. The lock kind decides at the edges. At
    // column 3, kind 2 keeps the start at 3 and takes the text in, while kinds 0 and 1 move the
    // start to 5. At column 6, kinds 0 and 2 move the end to 8, while kind 1 leaves it at 6.
    const LockKindCase cases[] = {
        {"kind 2 at start: taken in", 2, 3, {3, 1}, {8, 1}},
        {"kind 2 at end: taken in", 2, 6, {3, 1}, {8, 1}},
        {"kind 0 at start: stays outside", 0, 3, {5, 1}, {8, 1}},
        {"kind 0 at end: taken in", 0, 6, {3, 1}, {8, 1}},
        {"kind 1 at start: stays outside", 1, 3, {5, 1}, {8, 1}},
        {"kind 1 at end: stays outside", 1, 6, {3, 1}, {6, 1}},
        {"persistent at end: taken in", -1, 6, {3, 1}, {8, 1}},
        {"inside", 0, 4, {3, 1}, {8, 1}},
        {"before", 0, 1, {5, 1}, {8, 1}},
        {"after", 0, 7, {3, 1}, {6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText({"0123456789"});
        Select(smNormal, {3, 1}, {6, 1});
        if (c.kind >= 0)
            sel->IncSelectionLock(static_cast<TVorEditSelection::TLockKind>(c.kind));
        else
            sel->SetPersistent(true);
        lines.EditInsert(c.insertAt, 1, "xx");
        EXPECT_EQ(sel->StartLineBytePos(), c.start);
        EXPECT_EQ(sel->EndLineBytePos(), c.end);
        // Whatever was switched on above has to be undone before the next row, or that row would
        // run under two settings at once.
        if (c.kind >= 0)
            sel->DecSelectionLock();
        else
            sel->SetPersistent(false);
    }
}

TEST_F(SelectionTest, FollowsLineBreaksAndJoins) {
    SetText({"abcdef", "ghijkl", "mnop"});
    sel->SetPersistent(true);
    Select(smNormal, {3, 2}, {3, 3});
    // The break at column 2 takes the start along: column 3 becomes 3 - 2 + 1 = 2 on the next
    // line. The end is on a later line, so its line number goes up and its column stays.
    lines.EditLineBreak(2, 2);  // splits the start's line before it
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 3}));
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{3, 4}));
    lines.EditLineJoin(1, "");  // a join above shifts both up
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 2}));
    lines.EditLineJoin(2, "");  // the end's line is appended to the start's
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{8, 2}));
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 2}));
    lines.EditLinesInsert(1, 2, "");
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 4}));
}

TEST_F(SelectionTest, CollapsesWhenALockedCaretRunsACommand) {
    SetText({"abcdef"});
    Select(smNormal, {2, 1}, {5, 1});
    // The caret lock stands for a running command. The selection is neither locked nor persistent,
    // so an edit in this state ends it instead of shifting its ends.
    caret->Lock();
    lines.EditInsert(1, 1, "x");
    EXPECT_FALSE(sel->SelAvail());
    caret->Unlock();
}

TEST_F(SelectionTest, FollowsTheCaretWhileSelecting) {
    SetText({"abcdef", "ghijkl"});
    caret->SetLineBytePos({2, 1});
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 1}));  // collapsed to the caret
    // While this is set, a caret move extends the selection instead of collapsing it: the start
    // stays at column 2 and the end goes with the caret.
    sel->SetIncludeHiddenLines(true);
    caret->SetLineBytePos({5, 1});
    EXPECT_EQ(sel->SelText(), "bcd");
    caret->SetLineBytePos({3, 2});  // the end moves with the caret
    EXPECT_EQ(sel->SelText(), "bcdef\r\ngh");
    // The start is still at column 2, so the selection now runs backwards over the "a", although
    // the text is returned in reading order.
    caret->SetLineBytePos({1, 1});  // crossing back over the start
    EXPECT_EQ(sel->SelText(), "a");
    EXPECT_TRUE(sel->IsBackwardSel());
    sel->SetIncludeHiddenLines(false);
    caret->SetLineBytePos({4, 2});  // a plain move collapses
    EXPECT_FALSE(sel->SelAvail());
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{4, 2}));

    // The sticky flag extends like the selecting commands and survives the move.
    sel->SetSticky(true);
    caret->SetLineBytePos({6, 2});
    EXPECT_EQ(sel->SelText(), "jk");
    EXPECT_TRUE(sel->Sticky());
    sel->SetSticky(false);

    // Persistent selections stay when the caret moves.
    sel->SetPersistent(true);
    caret->SetLineBytePos({1, 1});
    EXPECT_EQ(sel->SelText(), "jk");
    sel->SetPersistent(false);  // the caret is at neither end: collapse
    EXPECT_FALSE(sel->SelAvail());

    sel->IgnoreNextCaretMove();
    sel->SetEndLineBytePos({3, 1});
    caret->SetLineBytePos({5, 2});
    EXPECT_EQ(sel->SelText(), "ab");
}

TEST_F(SelectionTest, InvalidatesTheChangedLines) {
    SetText({"a", "b", "c", "d"});
    Select(smNormal, {1, 1}, {1, 3});
    invalidated.clear();
    sel->SetEndLineBytePos({1, 2});
    EXPECT_EQ(invalidated, (std::vector<TPoint>{{2, 3}}));
    invalidated.clear();
    sel->SetActiveSelectionMode(smLine);
    // A change of mode is reported as the pair -1, -1 and not as a range of lines.
    EXPECT_EQ(invalidated, (std::vector<TPoint>{{-1, -1}}));
    invalidated.clear();
    sel->SetStartLineBytePos({1, 4});
    EXPECT_EQ(invalidated, (std::vector<TPoint>{{1, 4}}));
}

TEST_F(SelectionTest, ViewPositionsAndColumnEdges) {
    SetText({"a\tb", "abcdefghijk"});
    Select(smColumn, {3, 1}, {4, 2});
    EXPECT_EQ(sel->ViewedFirstLineCharPos(), (TPoint{9, 1}));
    EXPECT_EQ(sel->ViewedLastLineCharPos(), (TPoint{4, 2}));
    EXPECT_EQ(sel->ColumnStartBytePos(2), 4);
    EXPECT_EQ(sel->ColumnEndBytePos(2), 9);
    // Left edge 4 falls into the tab, which covers columns 2 to 8, so the answer is the byte of
    // the tab itself.
    EXPECT_EQ(sel->ColumnStartBytePos(1), 2);  // inside the tab: the tab
    EXPECT_TRUE(sel->LastLineHasSelText());
}

TEST_F(SelectionTest, DestroyedSelectionAndCaretLeaveNoHandlers) {
    SetText({"abc", "def"});
    Select(smNormal, {1, 1}, {2, 2});
    // Asking for a viewed position before the selection is freed makes sure that any handler set
    // up for such a query is covered by the zero counts below.
    EXPECT_EQ(sel->ViewedFirstLineCharPos(), (TPoint{1, 1}));
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 2);  // caret and selection
    sel.reset();
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 1);
    EXPECT_EQ(lines.HandlerCount(nrLineChange), 0);
    EXPECT_EQ(lines.HandlerCount(nrViewMappingChanged), 0);
    // Neither the lines nor the caret reach the freed selection.
    lines.EditInsert(1, 1, "xx");
    lines.EditLineBreak(2, 1);
    lines.SendNotification(nrViewMappingChanged, &lines, 0, 1);
    caret->SetLineBytePos({2, 2});

    // A caret freed before its selection: the selection lets go of it.
    TVorEditSelection other(&lines, true);
    other.SetCaret(caret.get());
    caret.reset();
    EXPECT_EQ(other.Caret(), nullptr);
    // The one handler left now belongs to the second selection, since the caret has removed its
    // own.
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 1);
    // With no caret to go to, the call must still be harmless, and so must the edit after it,
    // which the selection hears without a caret.
    other.CollapseToCaret();
    lines.EditInsert(1, 1, "yy");
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

TEST_F(SelectionTest, SwitchesAndCopies) {
    SetText({"abcdef", "ghijkl"});
    Select(smNormal, {2, 1}, {4, 2});
    int changes = 0;
    char tag = 0;
    sel->AddChangeHandler(TVorNotifyEvent(this, &tag, [&](TVorObject*) { ++changes; }));

    TVorEditSelection copy(&lines, false);
    // The copy is made before the switches are tried, as disabling the selection collapses it.
    copy.AssignFrom(*sel);
    EXPECT_EQ(copy.SelText(), "bcdef\r\nghi");

    sel->SetEnabled(false);  // collapses at the start; the end no longer moves
    EXPECT_FALSE(sel->SelAvail());
    EXPECT_EQ(changes, 1);
    sel->SetEndLineBytePos({5, 2});
    EXPECT_FALSE(sel->SelAvail());
    sel->SetEnabled(true);

    sel->SetEndLineBytePos({5, 2});
    sel->SetHide(true);
    EXPECT_EQ(sel->SelText(), "");
    sel->SetHide(false);
    sel->SetBackward(true);
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{5, 2}));
    EXPECT_EQ(sel->SelText(), "bcdef\r\nghij");
    sel->StoreLastSelEnd();
    EXPECT_EQ(sel->StoredLastSelEnd(), (TPoint{2, 1}));
}

TEST_F(SelectionTest, PointsPastAShortenedLineArePulledBack) {
    SetText({"abcdef", "ghijkl"});
    caret->SetAllowPastEOL(false);
    sel->SetPersistent(true);
    Select(smNormal, {2, 1}, {6, 2});
    lines.PutString(1, "gh");  // the line shrinks under the end
    EXPECT_EQ(sel->EndLineBytePos(), (TPoint{3, 2}));
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{2, 1}));
}

TEST_F(SelectionTest, LineModeTakesInTheLineUnderTheCaret) {
    SetText({"ab", "cd", "ef"});
    sel->SetSelectionMode(smLine);
    sel->SetIncludeHiddenLines(true);
    caret->SetLineBytePos({1, 1});
    caret->SetLineBytePos({1, 2});
    EXPECT_EQ(sel->SelText(), "ab\r\ncd\r\n");
    EXPECT_TRUE(sel->LastLineHasSelText());
    // A new start collapses the selection on the last line. The flag then selects that line,
    // without a break, since there is none behind it.
    sel->SetStartLineBytePos({1, 3});
    sel->SetSelectLineWhenEmpty(true);
    EXPECT_EQ(sel->SelText(), "ef");
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A word selection (as a double click leaves it) remembers its end; dragging
// the caret back over the word keeps the whole word selected on either side.
TEST_F(SelectionTest, WordSelectionKeepsTheWordWhenTheCaretCrossesBack) {
    SetText({"one two three"});
    Command([&] {
        caret->SetLineBytePos({8, 1});
        sel->SetStartLineBytePos({5, 1});
        sel->SetEndLineBytePos({8, 1});
        // Keeps column 8 as the far side of the word. When the caret crosses to the left, the
        // start jumps from 5 to 8, and when it crosses back, the start returns to 5; "two" stays
        // inside both ways.
        sel->StoreLastSelEnd();
    });
    ASSERT_EQ(sel->SelText(), "two");
    sel->SetIncludeHiddenLines(true);
    caret->SetLineBytePos({2, 1});  // left of the word
    EXPECT_EQ(sel->SelText(), "ne two");
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{8, 1}));
    caret->SetLineBytePos({11, 1});  // and right of it again
    EXPECT_EQ(sel->SelText(), "two th");
    EXPECT_EQ(sel->StartLineBytePos(), (TPoint{5, 1}));

    // Without a stored end the start stays where it was.
    sel->SetIncludeHiddenLines(false);
    // Selects the same word again without storing its end. The end stored earlier no longer counts
    // after the new start, so the caret at column 2 gives columns 2 to 5, "ne ", without the word.
    Command([&] {
        caret->SetLineBytePos({8, 1});
        sel->SetStartLineBytePos({5, 1});
        sel->SetEndLineBytePos({8, 1});
    });
    sel->SetIncludeHiddenLines(true);
    caret->SetLineBytePos({2, 1});
    EXPECT_EQ(sel->SelText(), "ne ");
}

// Lines whose listed text indexes are hidden under a fold.
class TFoldedLines : public test::TVectorLines {
public:
    // 0-based text indexes, while the points of a selection count lines from 1.
    std::vector<int32_t> Hidden;
    int32_t TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) override {
        const int32_t step = lineOffset < 0 ? -1 : 1;
        // Counts down to zero in either direction and after each step passes over hidden indexes,
        // so only visible lines use up the offset. With 2 and 3 hidden, one line down from index 1
        // goes to 2, 3 and stops at 4. An offset of zero returns the index unchanged.
        for (int32_t n = lineOffset; n != 0; n -= step) {
            textIndex += step;
            while (std::find(Hidden.begin(), Hidden.end(), textIndex) != Hidden.end()) textIndex += step;
        }
        return textIndex;
    }
};

struct FoldCase {
    const char* name;
    bool includeHidden;
    int32_t startLine;
    int32_t endLine;  // 0: collapsed, then SelectLineWhenEmpty
    std::string expected;
};

// Lines 3 and 4 are folded under line 2: selecting whole lines over the fold
// takes in its hidden lines, whichever way the selection runs.
TEST(SelectionOverFolds, LineModeTakesInTheHiddenLines) {
    const FoldCase cases[] = {
        {"down onto the fold", true, 1, 2, "L1\r\nL2\r\nL3\r\nL4\r\n"},
        {"up from the fold", true, 2, 1, "L1\r\nL2\r\nL3\r\nL4\r\n"},
        {"below the fold", true, 1, 5, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n"},
        {"the fold stays out without IncludeHiddenLines", false, 1, 2, "L1\r\nL2\r\n"},
        {"empty selection of the folded line", true, 2, 0, "L2\r\nL3\r\nL4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFoldedLines lines;
        for (const char* s : {"L1", "L2", "L3", "L4", "L5", "L6"}) lines.Add(s);
        lines.Hidden = {2, 3};
        // No caret is attached, so the ends move only through the setters below.
        TVorEditSelection sel(&lines, true);
        sel.SetInvalidateLinesMethod([](int32_t, int32_t) {});
        sel.SetSelectionMode(smLine);
        sel.SetIncludeHiddenLines(c.includeHidden);
        sel.SetStartLineBytePos({1, c.startLine});
        if (c.endLine > 0)
            sel.SetEndLineBytePos({1, c.endLine});
        else
            sel.SetSelectLineWhenEmpty(true);
        EXPECT_EQ(sel.SelText(), c.expected);
    }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A command that holds the selection's change lock while it puts the caret
// on an end of the selection (as block indenting does) keeps the selection;
// the same caret move without the lock collapses it.
TEST_F(SelectionTest, CaretPutOnAnEndUnderTheChangeLockKeepsTheSelection) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        SetText({"abcdef", "ghijkl"});
        caret->SetLineBytePos({1, 2});
        Command([&] {
            sel->SetStartLineBytePos({2, 1});
            sel->SetEndLineBytePos({5, 1});
        });
        ASSERT_EQ(sel->SelText(), "bcd");
        // A separate command from the one that made the selection, so the effect seen is that of
        // the caret move alone. The change lock is counted and released before the caret lock
        // ends.
        Command([&] {
            if (locked) sel->IncSelectionLock(TVorEditSelection::slkCountOnly);
            caret->SetLineBytePos({5, 1});
            if (locked) sel->DecSelectionLock();
        });
        EXPECT_EQ(sel->SelText(), locked ? "bcd" : "");
        EXPECT_EQ(caret->LineBytePos(), (TPoint{5, 1}));
    }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A column selection's cached edges follow every change of its lines, also
// a write without a line edit (as through the Lines facade) and a new tab
// width: SelText is that of a selection made afresh.
TEST_F(SelectionTest, ColumnEdgesFollowLineWritesWithoutALineEdit) {
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    // The start is at column 2 and the end, the "z" behind the tab, at column 9. Writing "\txy"
    // puts byte 4 at column 11, writing "\tabcd" moves the left edge to 9, and tab width 4 puts
    // "z" at 5. Edges kept from before the change would thus give the wrong block.
    const std::vector<Row> rows = {
        {"write of the last line", [&] { lines.PutString(1, "\txy"); }},
        {"write of the first line", [&] { lines.PutString(0, "\tabcd"); }},
        {"tab width", [&] { lines.SetTabWidth(4); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last row changes the tab width, so it is set again for every row.
        lines.SetTabWidth(8);
        SetText({"abcd\tefgh", "xy\tz"});
        Select(smColumn, {2, 1}, {4, 2});
        (void)sel->SelText();  // the edges are cached here
        row.change();
        // Made after the change, so it has no earlier edges to fall back on and serves as the
        // reference.
        TVorEditSelection fresh(&lines, false);
        fresh.SetSelectionMode(smColumn);
        fresh.SetStartLineBytePos({2, 1});
        fresh.SetEndLineBytePos({4, 2});
        EXPECT_EQ(sel->SelText(), fresh.SelText());
    }
}

// A selection change handler that throws while the selection follows the
// caret: the exception reaches the caller, and the selection and the caret
// are both where the move put them, with no lock left open.
TEST_F(SelectionTest, ThrowingChangeHandlerWhileFollowingTheCaret) {
    SetText({"abcdef", "ghijkl"});
    Select(smNormal, {2, 1}, {4, 1});
    char tag = 0;
    bool armed = true;
    // Added after Select, whose own changes would otherwise already throw. The flag lets the same
    // handler stay registered and go quiet later.
    sel->AddChangeHandler(TVorNotifyEvent(this, &tag, [&](TVorObject*) {
        if (armed) throw std::runtime_error("handler failed");
    }));
    // The move goes to another line, so the selection collapses and calls the handler from inside
    // the caret's own notification. The exception has to pass through both objects without leaving
    // either half updated.
    EXPECT_THROW(caret->SetLineBytePos({5, 2}), std::runtime_error);
    EXPECT_EQ(caret->LineBytePos(), (TPoint{5, 2}));
    EXPECT_FALSE(caret->Locked());
    EXPECT_FALSE(sel->SelAvail());  // collapsed onto the caret all the same
    EXPECT_EQ(sel->FirstLineBytePos(), (TPoint{5, 2}));
    armed = false;
    // A second, undisturbed move shows that the selection still follows the caret after the
    // exception.
    caret->SetLineBytePos({1, 1});
    EXPECT_EQ(sel->FirstLineBytePos(), (TPoint{1, 1}));
}

}  // namespace
}  // namespace vor
