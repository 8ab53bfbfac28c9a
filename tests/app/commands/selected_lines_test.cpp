// Transforms applied to the whole selected lines of an editor: which lines
// are taken, how the list is written back, and that one undo restores the
// text.

#include <gtest/gtest.h>

#include <QLocale>

#include <string>
#include <vector>

#include "app/commands/selected_lines.h"
#include "editor/edit.h"
#include "tests/editor/edit_test_support.h"

namespace vor {
namespace {

using test::LinesText;
using test::SetLinesText;

// Runs one table of texts and selections through reading the selected lines, transforming them as
// a list and sorting them in place, and compares the whole document after each change and each
// undo. Prepare loads a case into the fixture's editor, which the cases of a test share, so it has
// to run before each command under test. Two further tests set up their own text, for a transform
// that throws and for a replacement with more lines than were selected.
struct TSelectedLinesCase {
    const char* Name;
    std::vector<std::string> Text;
    // Selection start and end as (byte column, line); equal points: no
    // selection, the caret there.
    TPoint SelStart;
    TPoint SelEnd;
    // Only the lines taken, while Sorted and Commented hold the whole document, with the lines
    // around the selection.
    TLineList Read;
    std::vector<std::string> Sorted;     // after sorting ascending
    std::vector<std::string> Commented;  // after commenting with "//"
};

// Each line the selection touches is taken whole, and only an empty last one is dropped: {1, 1} to
// {1, 3} over "b", "a", "" reads two entries, yet the empty line between "b" and "a" in a later
// case is kept and sorts first.
const TSelectedLinesCase kCases[] = {
    {"middle of line 3 to middle of line 5",
     {"z", "y", "c3", "b4", "a5", "x"},
     {2, 3},
     {2, 5},
     {"c3", "b4", "a5"},
     {"z", "y", "a5", "b4", "c3", "x"},
     {"z", "y", "//c3", "//b4", "//a5", "x"}},
    {"ending at column 1 of line 6 takes line 6 too",
     {"z", "y", "c3", "b4", "a5", "a6", "x"},
     {1, 3},
     {1, 6},
     {"c3", "b4", "a5", "a6"},
     {"z", "y", "a5", "a6", "b4", "c3", "x"},
     {"z", "y", "//c3", "//b4", "//a5", "//a6", "x"}},
    {"an empty last line is no entry and stays",
     {"b", "a", "", "q"},
     {1, 1},
     {1, 3},
     {"b", "a"},
     {"a", "b", "", "q"},
     {"//b", "//a", "", "q"}},
    {"an empty line inside is commented",
     {"b", "", "a"},
     {1, 1},
     {2, 3},
     {"b", "", "a"},
     {"", "a", "b"},
     {"//b", "//", "//a"}},
    {"no selection: the caret's line", {"b", "a", "c"}, {1, 2}, {1, 2}, {"a"}, {"b", "a", "c"}, {"b", "//a", "c"}},
    {"a lone empty line changes nothing", {"b", "", "c"}, {1, 2}, {1, 2}, {}, {"b", "", "c"}, {"b", "", "c"}},
    {"the last line of the text", {"b", "d", "c"}, {1, 2}, {2, 3}, {"d", "c"}, {"b", "c", "d"}, {"b", "//d", "//c"}},
    {"selected backwards", {"b", "d", "c"}, {2, 3}, {1, 1}, {"b", "d", "c"}, {"b", "c", "d"}, {"//b", "//d", "//c"}},
};

class SelectedLinesTest : public ::testing::Test {
protected:
    void Prepare(const TSelectedLinesCase& c) {
        SetLinesText(edit_, c.Text);
        edit_.SetLogicalCaretXY(c.SelEnd);
        if (c.SelStart != c.SelEnd) {
            edit_.SetBlockBegin(c.SelStart);
            edit_.SetBlockEnd(c.SelEnd);
        }
    }
    TVorEdit edit_;
};

TEST_F(SelectedLinesTest, ReadsTheWholeSelectedLines) {
    for (const TSelectedLinesCase& c : kCases) {
        Prepare(c);
        EXPECT_EQ(MarkierteZeilenHolen(edit_), c.Read) << c.Name;
    }
}

TEST_F(SelectedLinesTest, SortAndCommentAreOneUndoStepEach) {
    // A fixed locale keeps the expected order independent of the machine's settings.
    const QLocale de(QLocale::German, QLocale::Germany);
    for (const TSelectedLinesCase& c : kCases) {
        Prepare(c);
        TransformSelectedLines(edit_, [&](TLineList& lines) { SortLines(lines, false, de); });
        EXPECT_EQ(LinesText(edit_), c.Sorted) << c.Name;
        edit_.Undo();
        EXPECT_EQ(LinesText(edit_), c.Text) << c.Name;

        // Loaded afresh so that commenting starts from the case's own caret and selection, not
        // from what the undone sort left.
        Prepare(c);
        TransformSelectedLines(edit_, [](TLineList& lines) { CommentLines(lines, {"//", ""}); });
        EXPECT_EQ(LinesText(edit_), c.Commented) << c.Name;
        edit_.Undo();
        EXPECT_EQ(LinesText(edit_), c.Text) << c.Name;
        // One undo must have emptied the history, so neither the transform nor loading the text
        // may leave a further step. This also holds for the lone empty line, where nothing was
        // changed.
        EXPECT_FALSE(edit_.GetCanUndo()) << c.Name;
    }
}

// The sort command's own way (the lines read into one text, their sorted
// texts swapped into the same lines) gives what the list transform gives.
TEST_F(SelectedLinesTest, SortingInPlaceGivesTheListTransformsResultInOneUndoStep) {
    const QLocale de(QLocale::German, QLocale::Germany);
    for (const TSelectedLinesCase& c : kCases) {
        Prepare(c);
        SortSelectedLines(edit_, false, de);
        EXPECT_EQ(LinesText(edit_), c.Sorted) << c.Name;
        edit_.Undo();
        EXPECT_EQ(LinesText(edit_), c.Text) << c.Name;
        // Asked before the redo, which puts the step back on the undo history.
        EXPECT_FALSE(edit_.GetCanUndo()) << c.Name;
        edit_.Redo();
        EXPECT_EQ(LinesText(edit_), c.Sorted) << c.Name;
    }
}

TEST_F(SelectedLinesTest, ATransformThatFailsLeavesTheTextAndCloses) {
    SetLinesText(edit_, {"b", "a"});
    edit_.SetBlockBegin({1, 1});
    edit_.SetBlockEnd({2, 2});
    EXPECT_THROW(TransformSelectedLines(edit_, [](TLineList&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    // The selection has to survive the exception too: the swap below sets none of its own and
    // reads lines[1], so both lines must still be taken.
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"b", "a"}));
    // The editor still takes a transform as one step afterwards.
    TransformSelectedLines(edit_, [](TLineList& lines) { std::swap(lines[0], lines[1]); });
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"a", "b"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"b", "a"}));
}

TEST_F(SelectedLinesTest, ALongerOrShorterListReplacesTheLines) {
    SetLinesText(edit_, {"head", "one", "two", "tail"});
    edit_.SetBlockBegin({2, 2});
    edit_.SetBlockEnd({2, 3});
    MarkierteZeilenErsetzen(edit_, {"1", "2", "3"});
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"head", "1", "2", "3", "tail"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"head", "one", "two", "tail"}));
}

}  // namespace
}  // namespace vor
