// Undo and redo in the editor: caret-only steps, one step per command with
// caret and selection restored, a randomized run of typing, deleting,
// indenting, line moves, pasting and replacing undone and redone as a
// whole, and the read-only table of every text-changing command here.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "edit_command_test_support.h"
#include "edit_state_test_support.h"
#include "platform/clipboard.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

using TState = TEditState;

// Trimming is off so that typed trailing blanks stay in the text, and grouping is off so that each
// typed character is its own undo step. A test that needs either option turns it on itself.
class EditUndoRedo : public ::testing::Test {
protected:
    void SetUp() override {
        SetOption(edit_, eoTrimTrailingSpaces, false);
        SetOption(edit_, eoGroupUndo, false);
    }
    TCommandEdit edit_;
};

TEST_F(EditUndoRedo, EmptyListsDoNothing) {
    SetLinesText(edit_, {"ab"});
    int32_t updates = 0;
    // Hooked up after the text is set, so the count covers only the two calls below and not the
    // loading.
    edit_.OnChangeUpdating = [&](TVorObject*, bool) { ++updates; };
    edit_.Undo();
    edit_.Redo();
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(edit_.GetCanUndo());
    EXPECT_FALSE(edit_.GetCanRedo());
}

TEST_F(EditUndoRedo, TypingThenUndoAndRedo) {
    SetLinesText(edit_, {""});
    edit_.ProcessCommand(ecChar, "a");
    edit_.ProcessCommand(ecChar, "b");
    // Grouping comes on only after both characters were recorded without it, so each of them takes
    // its own Undo and Redo below.
    SetOption(edit_, eoGroupUndo, true);
    EXPECT_EQ(LinesText(edit_), (TLines{"ab"}));
    edit_.Undo();
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{""}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
    edit_.Redo();
    edit_.Redo();
    EXPECT_EQ(LinesText(edit_), (TLines{"ab"}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 1}));
    EXPECT_FALSE(edit_.GetCanRedo());
}

TEST_F(EditUndoRedo, TrimmedSpacesComeBackWithUndoAndGoWithRedo) {
    SetOption(edit_, eoTrimTrailingSpaces, true);
    SetLinesText(edit_, {"ab", "cd"});
    edit_.SetLogicalCaretXY({3, 1});
    edit_.ProcessCommand(ecChar, " ");
    edit_.ProcessCommand(ecChar, " ");
    edit_.SetLogicalCaretXY({1, 2});  // leaving the line trims it
    EXPECT_EQ(edit_.GetTextBuffer()->GetString(0), "ab");
    edit_.ProcessCommand(ecChar, "x");
    EXPECT_EQ(LinesText(edit_), (TLines{"ab", "xcd"}));
    while (edit_.GetCanUndo()) edit_.Undo();
    // The loop above drains the undo list instead of counting calls, so the test holds however
    // many steps the blanks and their trimming take.
    EXPECT_EQ(LinesText(edit_), (TLines{"ab", "cd"}));
    EXPECT_TRUE(edit_.GetCanRedo());
    while (edit_.GetCanRedo()) edit_.Redo();
    EXPECT_EQ(LinesText(edit_), (TLines{"ab", "xcd"}));
    EXPECT_EQ(edit_.GetTextBuffer()->GetString(0), "ab");
}

TEST_F(EditUndoRedo, SelectionIsRestoredWithItsMode) {
    SetLinesText(edit_, {"abcd", "efgh"});
    // A column block from {2, 1} to {3, 2} covers column 2 of both lines, so the delete takes "b"
    // and "f". Undo has to bring back the mode as well as the corners, because the same corners in
    // normal mode would select different text.
    edit_.PlaceCaretAndSelection({3, 2}, {2, 1}, {3, 2}, smColumn, false);
    edit_.ProcessCommand(ecBlockDelete);
    EXPECT_EQ(LinesText(edit_), (TLines{"acd", "egh"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"abcd", "efgh"}));
    EXPECT_EQ(edit_.GetBlockBegin(), (TPoint{2, 1}));
    EXPECT_EQ(edit_.GetBlockEnd(), (TPoint{3, 2}));
    EXPECT_EQ(edit_.SelectionMode(), smColumn);
}

// ---- randomized

struct TStep {
    TVorEditorCommand Command;
    // Taken after the random caret and selection are in place, so it is exactly what one Undo must
    // return to.
    TState Before;
    TState After;
};

// Drives one editor from a seeded generator, so a failing seed can be run again by itself. It only
// refers to the editor, which must outlive it.
class TRandomSession {
public:
    TRandomSession(TCommandEdit& edit, uint32_t seed) : edit_(edit), rng_(seed) {}

    // Both ends are included, and lo must not be greater than hi.
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

    // Needs at least one line of text. The column runs to one past the last character: "end."
    // gives 1 to 5.
    TPoint RandomPoint() {
        const TLines text = LinesText(edit_);
        const int32_t y = Pick(1, static_cast<int32_t>(text.size()));
        const int32_t x = Pick(1, static_cast<int32_t>(text[static_cast<size_t>(y - 1)].size()) + 1);
        return {x, y};
    }

    // Places the caret, and sometimes a selection, at random.
    void Prepare(bool needSelection) {
        // Without needSelection, one call in three still selects. The two points may come in
        // either order or coincide, so even a requested selection can be empty.
        if (needSelection || Pick(0, 2) == 0) {
            const TPoint a = RandomPoint();
            const TPoint b = RandomPoint();
            // The caret is passed as a physical position, the block ends as logical ones; the
            // caret sits at the second point.
            edit_.PlaceCaretAndSelection(edit_.LogicalToPhysicalPos(b), a, b, smNormal, false);
        } else {
            // Begin and end are equal here, so the block is empty; the logical move that follows
            // decides where the caret finally stands.
            edit_.PlaceCaretAndSelection(edit_.LogicalToPhysicalPos(RandomPoint()), {1, 1}, {1, 1}, smNormal,
                                         false);
            edit_.SetLogicalCaretXY(RandomPoint());
        }
    }

    // Chooses the next command and, as a side effect, places the caret and selection for it. The
    // character is written only for ecChar, so the caller passes in an empty string each time.
    TVorEditorCommand Next(std::string& character) {
        static const std::string letters = "abc xyz(){}";
        switch (Pick(0, 13)) {
            case 0:
            case 1:
            case 2:
                Prepare(false);
                // The index limit 10 matches the 11 characters of the string above; change both
                // together.
                character = std::string(1, letters[static_cast<size_t>(Pick(0, 10))]);
                return ecChar;
            case 3:
                Prepare(false);
                return ecDeleteLastChar;
            case 4:
                Prepare(false);
                return ecLineBreak;
            case 5:
                Prepare(false);
                return ecBlockIndent;
            case 6:
                Prepare(false);
                return ecBlockUnindent;
            case 7:
                Prepare(false);
                return Pick(0, 1) == 0 ? ecMoveLineUp : ecMoveLineDown;
            case 8:
                Prepare(false);
                return ecDuplicateLine;
            case 9: {
                // Copy something, then paste it (over a selection: a replace).
                Prepare(true);
                // The copy runs here directly and not as the returned command. The second Prepare
                // then picks the target, so the paste may land elsewhere or over another
                // selection.
                edit_.CopyToClipboard();
                Prepare(false);
                return ecPaste;
            }
            case 10:
                Prepare(false);
                return ecTab;
            case 11:
                Prepare(true);
                return Pick(0, 1) == 0 ? ecMoveSelectRight : ecDuplicateSelection;
            case 12:
                Prepare(true);
                return ecBlockDelete;
            default:
                Prepare(true);
                character = "R";
                return ecChar;  // typing over a selection replaces it
        }
    }

private:
    TCommandEdit& edit_;
    std::mt19937 rng_;
};

TEST_F(EditUndoRedo, RandomCommandsUndoneAndRedoneStepByStep) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetLinesText(edit_, {"program p;", "begin", "  x := (1 + 2);", "end."});
        // Keeps text copied under one seed from being pasted under the next.
        TVorClipboard().Clear();
        TRandomSession session(edit_, seed);
        std::vector<TStep> steps;
        for (int i = 0; i < 60; ++i) {
            std::string character;
            // Must come before the capture and the group count, since it moves the caret and
            // selection that the command starts from.
            const TVorEditorCommand command = session.Next(character);
            const TState before = Capture(edit_);
            const int32_t groups = edit_.GetTextBuffer()->GetUndoList()->GroupCount();
            edit_.ProcessCommand(command, character);
            const int32_t added = edit_.GetTextBuffer()->GetUndoList()->GroupCount() - groups;
            // A command may leave one undo group or none, but never split into several.
            ASSERT_LE(added, 1) << "command " << command;
            // A command that adds no group, such as one with nothing to change, is not a step. The
            // After of one step and the Before of the next can differ in caret and selection,
            // because Next moves them in between; that is why both are stored.
            if (added == 1) steps.push_back({command, before, Capture(edit_)});
        }
        const TState end = Capture(edit_);
        // Counts down from the last step to 0 without the unsigned index wrapping: the test is
        // made before the decrement.
        for (size_t i = steps.size(); i-- > 0;) {
            edit_.Undo();
            const TState now = Capture(edit_);
            // Stops at the first mismatch, as every earlier step would be compared from a wrong
            // state.
            ASSERT_TRUE(now == steps[i].Before) << "undo of step " << i << " (command " << steps[i].Command
                                                << ")\nexpected " << Describe(steps[i].Before) << "\ngot "
                                                << Describe(now);
        }
        EXPECT_FALSE(edit_.GetCanUndo());
        for (size_t i = 0; i < steps.size(); ++i) {
            edit_.Redo();
            const TState now = Capture(edit_);
            ASSERT_TRUE(now == steps[i].After) << "redo of step " << i << " (command " << steps[i].Command
                                               << ")\nexpected " << Describe(steps[i].After) << "\ngot "
                                               << Describe(now);
        }
        EXPECT_FALSE(edit_.GetCanRedo());
        // Only the text is compared: caret moves after the last recorded step belong to no undo
        // group, so redo cannot bring them back.
        EXPECT_EQ(Capture(edit_).Text, end.Text);
    }
}

// ---- read-only

TEST_F(EditUndoRedo, ReadOnlyTableOfTextChangingCommands) {
    const TVorEditorCommand commands[] = {
        ecBlockMove,      ecBlockCopy,      ecBlockDelete,     ecUndo,           ecRedo,
        ecCut,            ecPaste,          611,               ecCutAdd,         ecCutCurrentLine,
        ecCutAddCurrentLine, ecBlockIndent, ecBlockUnindent,   ecBlockIndentMove, ecBlockUnindentMove,
        ecTab,            ecShiftTab,       ecMoveLineUp,      ecMoveLineDown,   ecDuplicateLine,
        ecMoveSelectUp,   ecMoveSelectDown, ecMoveSelectLeft,  ecMoveSelectRight, ecDuplicateSelection,
    };
    SetOption(edit_, eoTabIndent, true);
    for (const TVorEditorCommand command : commands) {
        SCOPED_TRACE("command " + std::to_string(command));
        // The previous pass left the editor read-only, and the preparation below has to type.
        edit_.SetReadOnly(false);
        SetLinesText(edit_, {"  one", "  two", "  three"});
        // Something to undo and something to redo.
        edit_.SetLogicalCaretXY({1, 1});
        edit_.ProcessCommand(ecChar, "x");
        edit_.ProcessCommand(ecChar, "y");
        edit_.Undo();
        const TLines before = LinesText(edit_);
        TVorClipboard().SetAsText("CLIP");
        // A selection over two lines gives the cut, move, indent and duplicate commands something
        // to work on.
        edit_.PlaceCaretAndSelection({4, 3}, {2, 2}, {4, 3}, smNormal, false);
        edit_.SetReadOnly(true);
        edit_.ProcessCommand(command);
        EXPECT_EQ(LinesText(edit_), before);
    }
    edit_.SetReadOnly(false);
}

}  // namespace
}  // namespace vor::test
