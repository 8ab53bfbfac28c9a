// Undo and redo over folded text: a randomized run of typing, deleting,
// line breaks, line moves, block indent and pasting on a highlighted Pascal
// text whose blocks are folded and unfolded between the commands, then undo
// all and redo all: text, caret and selection equal the recorded states at
// each step, the caret never stands in hidden lines, and the view never
// shows more lines than the text has.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "edit_command_test_support.h"
#include "edit_state_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "platform/clipboard.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// Builds 3 + 4 * 10 + 1 = 44 lines. Each procedure has a block within a block and a comment over
// two lines, so that folds can nest. The result is the same on each call, which lets the test
// compare the text with a second call after undoing everything.
TLines Source() {
    TLines lines = {"unit U;", "interface", "implementation"};
    for (int p = 0; p < 4; ++p) {
        const std::string n = std::to_string(p);
        for (const std::string& l : TLines{"procedure P" + n + ";", "begin", "  if X then", "  begin", "    Y" + n + ";",
                                     "  end;", "  { note", "    more }", "end;", ""})
            lines.push_back(l);
    }
    lines.push_back("end.");
    return lines;
}

using TState = TEditState;

// One recorded command. Undoing it must lead back to Before and redoing it must lead to After;
// Command serves only the failure messages.
struct TStep {
    TVorEditorCommand Command;
    TState Before;
    TState After;
};

class EditUndoFolds : public ::testing::Test {
protected:
    void SetUp() override {
        SetOption(edit_, eoTrimTrailingSpaces, false);
        // With grouping off, neighbouring commands don't merge into one undo group. The test
        // depends on this, as it matches each recorded step with one Undo call.
        SetOption(edit_, eoGroupUndo, false);
        SetOption2(edit_, eoFoldedCopyPaste, true);
        edit_.SetHighlighter(&pascal_);
    }
    // Detaches the highlighter while both objects are still alive.
    void TearDown() override { edit_.SetHighlighter(nullptr); }

    // The highlighter's ranges as a shown editor keeps them after each edit.
    void Rescan() {
        // The buffer has to be the current one before the scan, as ScanRanges is given no lines of
        // its own.
        pascal_.SetCurrentLines(edit_.GetTextBuffer());
        pascal_.ScanRanges();
    }
    // Both bounds are included. Each random choice goes through here and draws from rng_, so a
    // seed replays the same run; adding, dropping or reordering a call changes everything that
    // follows it.
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
    TPoint RandomPoint() {
        const TLines text = LinesText(edit_);
        const int32_t y = Pick(1, static_cast<int32_t>(text.size()));
        // The column runs from 1 to size + 1, the position behind the last byte. An empty line
        // therefore gives column 1.
        return {Pick(1, static_cast<int32_t>(text[static_cast<size_t>(y - 1)].size()) + 1), y};
    }
    // Without a selection both ends are the same point. With one, the caret goes to b, which may
    // lie before or after a, so it can stand at either end. The points hold byte columns, so the
    // caret is converted to a physical position first.
    void Prepare(bool selection) {
        const TPoint a = RandomPoint();
        const TPoint b = selection ? RandomPoint() : a;
        edit_.PlaceCaretAndSelection(edit_.LogicalToPhysicalPos(b), a, b, smNormal, false);
    }
    // Folds or unfolds something, as the user does between commands.
    void ChangeFolds() {
        Rescan();
        TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
        const int32_t count = edit_.GetTextBuffer()->GetCount();
        // Of six equally likely picks, one unfolds everything, one folds by level and four try to
        // fold a single line, so that the text tends to be folded while it is edited.
        switch (Pick(0, 5)) {
            case 0:
                view->UnfoldAll();
                break;
            case 1:
                edit_.ProcessCommand(EcFoldLevel1 + Pick(0, 1));
                break;
            default:
                // Lines are counted from 0 here, while the caret and RandomPoint count from 1.
                view->FoldLine(Pick(0, count - 1), -1, 1);
                break;
        }
    }
    // Places the caret or selection and returns the command to run there, without running it. Only
    // ecChar fills character; the other commands leave it as the caller passed it.
    TVorEditorCommand Next(std::string& character) {
        // Eight characters, matching the Pick(0, 7) below. A typed brace can open or close a
        // Pascal comment and so change the ranges of lines far below the caret.
        static const std::string letters = "ab {}();";
        switch (Pick(0, 11)) {
            case 0:
            case 1:
            case 2:
                Prepare(false);
                character = std::string(1, letters[static_cast<size_t>(Pick(0, 7))]);
                return ecChar;
            case 3:
                Prepare(false);
                return ecDeleteLastChar;
            case 4:
                Prepare(false);
                return ecDeleteChar;
            case 5:
                Prepare(false);
                return ecLineBreak;
            case 6:
                Prepare(false);
                return ecDeleteLine;
            case 7:
                Prepare(false);
                return Pick(0, 1) == 0 ? ecMoveLineUp : ecMoveLineDown;
            case 8:
                Prepare(true);
                return ecBlockIndent;
            case 9:
                Prepare(true);
                // Copies one random range, then moves the caret to another random place, so that
                // text is mostly pasted away from its source.
                edit_.CopyToClipboard();
                Prepare(false);
                return ecPaste;
            case 10:
                Prepare(true);
                return ecCut;
            default:
                Prepare(false);
                return ecDuplicateLine;
        }
    }
    void CheckView(const char* what, size_t step) {
        TVorEditFoldedView* view = edit_.GetFoldedTextBuffer();
        const int32_t count = edit_.GetTextBuffer()->GetCount();
        ASSERT_GE(view->GetViewedCount(), 1) << what << " " << step;
        ASSERT_LE(view->GetViewedCount(), count) << what << " " << step;
        // The caret line counts from 1 and the view's lines from 0, hence the - 1.
        ASSERT_FALSE(view->IsLineHidden(edit_.GetCaretY() - 1)) << what << " " << step;
    }

    // Declared before edit_ and so destroyed after it: the highlighter outlives the editor that
    // uses it.
    TVorPasHighlighter pascal_;
    TCommandEdit edit_;
    std::mt19937 rng_;
};

TEST_F(EditUndoFolds, RandomEditsOnFoldedTextUndoneAndRedoneStepByStep) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rng_.seed(seed);
        SetLinesText(edit_, Source());
        edit_.GetFoldedTextBuffer()->UnfoldAll();
        // The clipboard is shared by all seeds. Clearing it keeps a seed from pasting what the one
        // before it copied.
        TVorClipboard().Clear();
        std::vector<TStep> steps;
        for (int i = 0; i < 60; ++i) {
            if (Pick(0, 2) == 0) {
                ChangeFolds();
                CheckView("folds", steps.size());
            }
            std::string character;
            const TVorEditorCommand command = Next(character);
            // Taken after Next has placed the caret and selection, since this is the state that
            // undo has to restore.
            const TState before = Capture(edit_);
            const int32_t groups = edit_.GetTextBuffer()->GetUndoList()->GroupCount();
            edit_.ProcessCommand(command, character);
            Rescan();
            const int32_t added = edit_.GetTextBuffer()->GetUndoList()->GroupCount() - groups;
            ASSERT_LE(added, 1) << "command " << command;
            // A command that changed nothing, such as a backspace at the very start of the text,
            // adds no group and isn't recorded. This keeps steps[i] in line with the i-th undo
            // group.
            if (added == 1) steps.push_back({command, before, Capture(edit_)});
            CheckView("command", steps.size());
        }
        // Counts down safely with an unsigned index: with 3 steps, i is 2, 1 and 0 in the body.
        for (size_t i = steps.size(); i-- > 0;) {
            // The folds now differ from those at recording time. The state holds no folds, so it
            // must come out equal whichever lines are folded.
            if (Pick(0, 3) == 0) {
                ChangeFolds();
                CheckView("folds before undo", i);
            }
            edit_.Undo();
            Rescan();
            const TState now = Capture(edit_);
            ASSERT_TRUE(now == steps[i].Before) << "undo of step " << i << " (command " << steps[i].Command
                                                << ")\nexpected " << Describe(steps[i].Before) << "\ngot "
                                                << Describe(now);
            CheckView("undo", i);
        }
        // SetLinesText left the undo list empty, so nothing may remain once each recorded step is
        // undone.
        EXPECT_FALSE(edit_.GetCanUndo());
        EXPECT_EQ(LinesText(edit_), Source());
        // Redo runs forward and is compared with After. The fold changes in between must not cost
        // any redo step, or a later comparison would fail.
        for (size_t i = 0; i < steps.size(); ++i) {
            if (Pick(0, 3) == 0) {
                ChangeFolds();
                CheckView("folds before redo", i);
            }
            edit_.Redo();
            Rescan();
            const TState now = Capture(edit_);
            ASSERT_TRUE(now == steps[i].After) << "redo of step " << i << " (command " << steps[i].Command
                                               << ")\nexpected " << Describe(steps[i].After) << "\ngot "
                                               << Describe(now);
            CheckView("redo", i);
        }
        EXPECT_FALSE(edit_.GetCanRedo());
    }
}

}  // namespace
}  // namespace vor::test
