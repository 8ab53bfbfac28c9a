/*
 * Checks the markup that shows the bracket at the caret and its partner in bold. Each test sets a
 * text, moves the caret through the fixture and then reads the pair from the markup, the painted
 * cells from the editor or the list of repainted lines. The caret move is what triggers the
 * search, unless painting is locked or the editor is hidden; the markup then notes that it needs
 * an update and keeps the old pair. Columns and lines count from 1, and a pair that was not found
 * is held as -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/markup/markup_bracket.h"
#include "display/markup_test_edit.h"
#include "model/edit_caret.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;

// The editor is shown and the highlight option switched on before the markup is added, because a
// hidden editor puts the search off and a cleared option yields no pair.
class BracketMarkupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ed.show();
        ed.SetOptions(ed.Options() | TVorEditorOptions{eoBracketHighlight});
        // The markup is handed to the editor's manager. The fixture keeps a plain pointer for its
        // checks and does not delete it.
        markup = new TVorEditMarkupBracket(&ed);
        ed.Manager().AddMarkup(markup);
    }
    // Moves the caret (a move to where it is changes nothing, so the pair
    // is then recomputed directly).
    void Caret(int32_t x, int32_t y) {
        if (ed.GetCaret()->LineBytePos() == TPoint{x, y})
            markup->UpdateBracket();
        else
            ed.GetCaret()->SetLineBytePos({x, y});
    }
    // Bold cells of a row as '*'.
    std::string Bold(int32_t line, int32_t cols = 12) {
        // Column n of the text is character n - 1 of the result, so ".*" means that column 2 is
        // bold.
        std::string out;
        for (const auto& c : ed.PaintRow(line, cols)) out += c.Bold ? '*' : '.';
        return out;
    }

    TMarkupTestEdit ed;
    TVorEditMarkupBracket* markup = nullptr;
};

TEST_F(BracketMarkupTest, PairsFoundFromEitherSideOfTheCaret) {
    ed.SetText({"a(b[c]d)e", "x{", "y}"});
    struct TCase {
        TPoint caret;
        TVorEditBracketHighlightStyle style;
        TPoint a, b;
    };
    const TPoint none{-1, -1};
    const TCase cases[] = {
        {{2, 1}, sbhsBoth, {2, 1}, {8, 1}},          // on "(": right of the caret
        {{3, 1}, sbhsBoth, {2, 1}, {8, 1}},          // after "(": left of the caret
        {{9, 1}, sbhsBoth, {2, 1}, {8, 1}},          // after ")": the pair in text order
        {{5, 1}, sbhsBoth, {4, 1}, {6, 1}},          // after "[": the inner pair
        {{1, 1}, sbhsBoth, none, none},              // no bracket
        {{3, 1}, sbhsRightOfCursor, none, none},     // "b" right of the caret
        {{2, 1}, sbhsLeftOfCursor, none, none},      // "a" left of the caret
        {{2, 1}, sbhsRightOfCursor, {2, 1}, {8, 1}},
        {{3, 2}, sbhsBoth, {2, 2}, {2, 3}},          // across lines
        {{2, 3}, sbhsBoth, {2, 2}, {2, 3}},
    };
    for (const TCase& c : cases) {
        // The style is set before the caret moves, so the search that the move starts already uses
        // it.
        markup->SetHighlightStyle(c.style);
        Caret(c.caret.x, c.caret.y);
        markup->UpdateBracket();
        EXPECT_EQ(markup->BracketA(), c.a) << c.caret.x << "," << c.caret.y;
        EXPECT_EQ(markup->BracketB(), c.b) << c.caret.x << "," << c.caret.y;
    }
}

TEST_F(BracketMarkupTest, ALeftBracketIsNeverOverruledByOneOnTheRight) {
    ed.SetText({"(a)(b)", "x( (y)"});
    // The ")" at column 3 and the "(" at column 4 both touch the caret. The left one wins, which
    // gives 1 and 3 and not 4 and 6.
    Caret(4, 1);  // between ")" and "("
    EXPECT_EQ(markup->BracketA(), (TPoint{1, 1}));
    EXPECT_EQ(markup->BracketB(), (TPoint{3, 1}));
    // The only ")" on this line closes the "(" at column 4, so the one at column 2 has no partner
    // and no pair is set.
    Caret(3, 2);  // after an unmatched "(", a matched "(" right of the caret
    EXPECT_EQ(markup->BracketA().y, -1);
    EXPECT_EQ(markup->BracketB().y, -1);
}

TEST_F(BracketMarkupTest, BothBracketsArePaintedBoldAndNothingElse) {
    ed.SetText({"f(a, (b))", "{", "}"});
    Caret(3, 1);
    // The caret follows the outer "(" at column 2, whose partner is at column 9. The inner pair at
    // 6 and 8 stays plain.
    EXPECT_EQ(Bold(1), ".*......*...");
    Caret(1, 2);
    EXPECT_EQ(Bold(1), "............");
    EXPECT_EQ(Bold(2), "*...........");
    EXPECT_EQ(Bold(3), "*...........");
}

TEST_F(BracketMarkupTest, RepaintsOnlyTheLinesWhoseMarksChanged) {
    ed.SetText({"(a)(b)", "plain", "[", "]"});
    Caret(1, 2);
    ed.Repaints.clear();
    Caret(2, 1);  // both new brackets on line 1: one repaint
    // Repaints holds the requests as they were made, so this also shows that two brackets on one
    // line do not cause two requests.
    EXPECT_EQ(ed.Repaints, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    ed.Repaints.clear();
    Caret(5, 1);  // another pair on the same line
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1}));
    ed.Repaints.clear();
    Caret(2, 3);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1, 3, 4}));
    ed.Repaints.clear();
    Caret(3, 2);  // no bracket: the old lines only
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{3, 4}));
    ed.Repaints.clear();
    Caret(4, 2);
    // There was no pair before the move and there is none after it, so nothing may be repainted.
    EXPECT_TRUE(ed.Repaints.empty());
}

TEST_F(BracketMarkupTest, SwitchingTheOptionOffRemovesTheMarks) {
    ed.SetText({"(x)"});
    Caret(1, 1);
    ASSERT_EQ(markup->BracketA(), (TPoint{1, 1}));
    ed.Repaints.clear();
    TVorEditorOptions o = ed.Options();
    o.Exclude(eoBracketHighlight);
    ed.SetOptions(o);
    // With the option off, an update does not just skip the search: it drops the old pair and
    // repaints its line.
    markup->UpdateBracket();
    EXPECT_EQ(markup->BracketA().y, -1);
    EXPECT_EQ(ed.RepaintedLines(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Bold(1), "............");
}

TEST_F(BracketMarkupTest, WorkIsDeferredWhilePaintingIsLockedOrTheEditorHidden) {
    ed.SetText({"(x)", "[y]"});
    Caret(1, 1);
    ed.Manager().IncPaintLock();
    Caret(1, 2);
    EXPECT_TRUE(markup->NeedUpdate());
    // While the lock is held the old pair stays readable. Releasing the lock runs the update that
    // was put off, with no further caret move.
    EXPECT_EQ(markup->BracketA(), (TPoint{1, 1}));
    ed.Manager().DecPaintLock();
    EXPECT_FALSE(markup->NeedUpdate());
    EXPECT_EQ(markup->BracketA(), (TPoint{1, 2}));
    ed.hide();
    Caret(1, 1);
    EXPECT_TRUE(markup->NeedUpdate());
    EXPECT_EQ(markup->BracketA(), (TPoint{1, 2}));
    ed.show();
    // The notice that the editor is visible again is what catches up on the missed move.
    ed.Manager().DoVisibleChanged(true);
    EXPECT_EQ(markup->BracketA(), (TPoint{1, 1}));
}

// Nesting is counted, so each "(" gets the partner of its own level: after the "(" at column 2 the
// pair is 2 and 5, after the one at column 3 it is 3 and 4. In "(()" the first "(" stays open and
// gives no pair, while the second still finds its own.
TEST_F(BracketMarkupTest, NestedAndUnmatchedBracketsFromTheMatcher) {
    ed.SetText({"((()))", "(()", "a]b"});
    struct TCase {
        TPoint caret, a, b;
    };
    const TCase cases[] = {
        {{1, 1}, {1, 1}, {6, 1}}, {{2, 1}, {1, 1}, {6, 1}}, {{3, 1}, {2, 1}, {5, 1}},
        {{4, 1}, {3, 1}, {4, 1}}, {{7, 1}, {1, 1}, {6, 1}}, {{1, 2}, {-1, -1}, {-1, -1}},
        {{3, 2}, {2, 2}, {3, 2}}, {{3, 3}, {-1, -1}, {-1, -1}},
    };
    for (const TCase& c : cases) {
        Caret(c.caret.x, c.caret.y);
        EXPECT_EQ(markup->BracketA(), c.a) << c.caret.x << "," << c.caret.y;
        EXPECT_EQ(markup->BracketB(), c.b) << c.caret.x << "," << c.caret.y;
    }
}

}  // namespace
}  // namespace vor
