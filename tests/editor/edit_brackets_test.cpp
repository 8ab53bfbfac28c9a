// Matching brackets and quotes (with and without a highlighter, across
// lines, with neighbours, selecting), the token and the word at a point,
// and the end of the token under the caret.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "model/edit_selection.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

class EditBrackets : public ::testing::Test {
protected:
    void UsePascal() {
        edit_.SetHighlighter(&pascal_);
        pascal_.SetCurrentLines(edit_.GetTextBuffer());
        pascal_.ScanAllRanges();
    }
    TPoint Match(TPoint p, bool neighbours = false) {
        return edit_.FindMatchingBracketLogical(p, neighbours, false, false, false);
    }

    TVorPasHighlighter pascal_;
    TVorEdit edit_;
};

struct TBracketCase {
    const char* name;
    TLines text;
    TPoint from;
    bool pascal;
    bool neighbours;
    TPoint expect;
};

TEST_F(EditBrackets, TableOfMatches) {
    const TBracketCase cases[] = {
        {"nested round", {"f(a(b)c)"}, {2, 1}, false, false, {8, 1}},
        {"nested back", {"f(a(b)c)"}, {8, 1}, false, false, {2, 1}},
        {"inner pair", {"f(a(b)c)"}, {4, 1}, false, false, {6, 1}},
        {"square and curly", {"[{x}]"}, {1, 1}, false, false, {5, 1}},
        {"across lines", {"begin", "  {", "  a", "  b", "  }"}, {3, 5}, false, false, {3, 2}},
        {"across lines forward", {"(", "", ")"}, {1, 1}, false, false, {1, 3}},
        {"unmatched", {"(a"}, {1, 1}, false, false, {-1, -1}},
        {"not a bracket", {"abc"}, {2, 1}, false, false, {-1, -1}},
        {"outside the line", {"()"}, {5, 1}, false, false, {-1, -1}},
        {"line outside the text", {"()"}, {1, 3}, false, false, {-1, -1}},
        {"neighbour after close", {"(ab)x"}, {5, 1}, false, true, {1, 1}},
        {"neighbour not asked", {"(ab)x"}, {5, 1}, false, false, {-1, -1}},
        {"neighbour to the right", {"x(ab)"}, {1, 1}, false, true, {5, 1}},
        // Without a highlighter the bracket in the string counts.
        {"string without highlighter", {"a := '(' + (b);"}, {12, 1}, false, false, {14, 1}},
        {"string bracket pairs plainly", {"x := '(';  y)"}, {7, 1}, false, false, {13, 1}},
        // With the Pascal highlighter brackets in strings and comments do
        // not pair with code.
        {"string bracket is skipped", {"x := (a + '(');"}, {6, 1}, true, false, {14, 1}},
        {"string bracket alone", {"x := '(';  y)"}, {7, 1}, true, false, {-1, -1}},
        {"comment bracket is skipped", {"f(a { ) } , b)"}, {2, 1}, true, false, {14, 1}},
        {"brackets inside one comment pair", {"{ ( ) } x"}, {3, 1}, true, false, {5, 1}},
        {"across lines with comment", {"begin (", "  // )", "  x)"}, {7, 1}, true, false, {4, 3}},
        // Quotes: the highlighter's string token gives the other end.
        {"pascal string start", {"s := 'abc';"}, {6, 1}, true, false, {10, 1}},
        {"pascal string end", {"s := 'abc';"}, {10, 1}, true, false, {6, 1}},
        // Quotes without a highlighter: by counting on the line.
        {"quote 5 to 7", {"abcd\"e\"abcd\"e\""}, {5, 1}, false, false, {7, 1}},
        {"quote 7 to 5", {"abcd\"e\"abcd\"e\""}, {7, 1}, false, false, {5, 1}},
        {"quote 13 to 15", {"abcd\"e\"abcd\"e\""}, {12, 1}, false, false, {14, 1}},
        {"lonely quote", {"ab\"c"}, {3, 1}, false, false, {-1, -1}},
    };
    for (const TBracketCase& c : cases) {
        SCOPED_TRACE(c.name);
        edit_.SetHighlighter(nullptr);
        SetLinesText(edit_, c.text);
        if (c.pascal) UsePascal();
        EXPECT_EQ(Match(c.from, c.neighbours), c.expect);
    }
}

TEST_F(EditBrackets, QuotesAtColumnsFiveSevenThirteenFifteen) {
    SetLinesText(edit_, {"abcd\"f\"hijkl\"n\"pq"});
    EXPECT_EQ(Match({5, 1}), (TPoint{7, 1}));
    EXPECT_EQ(Match({7, 1}), (TPoint{5, 1}));
    EXPECT_EQ(Match({13, 1}), (TPoint{15, 1}));
    EXPECT_EQ(Match({15, 1}), (TPoint{13, 1}));
}

TEST_F(EditBrackets, MatchMovesTheCaretOrSelectsThePair) {
    SetLinesText(edit_, {"x(abc)y"});
    edit_.SetLogicalCaretXY({2, 1});
    EXPECT_EQ(edit_.FindMatchingBracket(), (TPoint{6, 1}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{6, 1}));

    edit_.SetLogicalCaretXY({4, 1});
    EXPECT_EQ(edit_.FindMatchingBracketLogical({6, 1}, false, true, true, false), (TPoint{2, 1}));
    EXPECT_EQ(edit_.GetSelText(), "(abc)");
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{4, 1}));  // left where it was
}

TEST_F(EditBrackets, PhysicalFormConvertsTabs) {
    SetLinesText(edit_, {"\t(a)"});
    // The tab covers columns 1 to 8: '(' is at physical column 9.
    EXPECT_EQ(edit_.FindMatchingBracketPhys({9, 1}, false, false, false, false), (TPoint{11, 1}));
    EXPECT_EQ(edit_.FindMatchingBracketPhys({3, 1}, false, false, false, false), (TPoint{-1, -1}));
}

TEST_F(EditBrackets, TokenAtPoint) {
    SetLinesText(edit_, {"x := 'abc'; { note }"});
    std::string token;
    int32_t kind = 0;
    int32_t start = 0;
    TVorHighlighterAttributes* attri = nullptr;
    EXPECT_FALSE(edit_.GetTokenAtPoint({1, 1}, token, kind, start, attri));  // no highlighter
    EXPECT_EQ(kind, -1);
    UsePascal();
    ASSERT_TRUE(edit_.GetTokenAtPoint({8, 1}, token, kind, start, attri));
    EXPECT_EQ(token, "'abc'");
    EXPECT_EQ(start, 6);
    EXPECT_NE(attri, nullptr);
    const int32_t stringKind = kind;
    ASSERT_TRUE(edit_.GetTokenAtPoint({14, 1}, token, kind, start, attri));
    EXPECT_EQ(token, "{ note }");
    EXPECT_NE(kind, stringKind);
    EXPECT_FALSE(edit_.GetTokenAtPoint({0, 1}, token, kind, start, attri));
    EXPECT_FALSE(edit_.GetTokenAtPoint({40, 1}, token, kind, start, attri));
    EXPECT_FALSE(edit_.GetTokenAtPoint({1, 2}, token, kind, start, attri));
}

TEST_F(EditBrackets, WordAtPoint) {
    SetLinesText(edit_, {"ab   cd", "foo.bar"});
    EXPECT_EQ(edit_.GetWordAt({4, 1}), "");    // middle blank
    EXPECT_EQ(edit_.GetWordAt({3, 1}), "ab");  // the blank right after ab
    EXPECT_EQ(edit_.GetWordAt({1, 1}), "ab");
    EXPECT_EQ(edit_.GetWordAt({8, 1}), "cd");  // line end touches cd
    EXPECT_EQ(edit_.GetWordAt({6, 2}), "bar");
    EXPECT_EQ(edit_.GetWordAt({1, 9}), "");
    int32_t s = 0;
    int32_t e = 0;
    edit_.GetWordBoundsAt({2, 2}, s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 4);
    edit_.GetWordBoundsAt({4, 1}, s, e);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 4);
}

TEST_F(EditBrackets, TokenEndAtCaret) {
    SetLinesText(edit_, {"abc  def", "   next"});
    edit_.SetLogicalCaretXY({1, 1});
    EXPECT_EQ(edit_.TokenEndAtCaret(), (TPoint{6, 1}));  // past the word and the blanks
    edit_.SetLogicalCaretXY({7, 1});
    EXPECT_EQ(edit_.TokenEndAtCaret(), (TPoint{9, 1}));
    edit_.GetCaret()->IncAllowPastEOL();
    edit_.SetLogicalCaretXY({12, 1});
    EXPECT_EQ(edit_.TokenEndAtCaret(), (TPoint{4, 2}));  // first non-blank of the next line
    edit_.GetCaret()->DecAllowPastEOL();

    SetLinesText(edit_, {"x := 12;"});
    UsePascal();
    edit_.SetLogicalCaretXY({1, 1});
    EXPECT_EQ(edit_.TokenEndAtCaret(), (TPoint{2, 1}));
    edit_.SetLogicalCaretXY({6, 1});
    EXPECT_EQ(edit_.TokenEndAtCaret(), (TPoint{8, 1}));
}

// The markup's bounded search: a partner up to the distance is found in
// both directions, one line further is not; without a bound it always is.
TEST_F(EditBrackets, ADistanceBoundStopsTheSearch) {
    TLines text(1202, "x := 1;");
    text[0] = "f(a,";
    text[1001] = "  b);";
    text[1002] = "g(c,";
    text[1201] = "); [";
    SetLinesText(edit_, text);
    UsePascal();
    EXPECT_EQ(edit_.FindMatchingBracketLogical({2, 1}, false, false, false, false, 1001), (TPoint{4, 1002}));
    EXPECT_EQ(edit_.FindMatchingBracketLogical({2, 1}, false, false, false, false, 1000), (TPoint{-1, -1}));
    EXPECT_EQ(edit_.FindMatchingBracketLogical({4, 1002}, false, false, false, false, 1001), (TPoint{2, 1}));
    EXPECT_EQ(edit_.FindMatchingBracketLogical({4, 1002}, false, false, false, false, 1000), (TPoint{-1, -1}));
    EXPECT_EQ(Match({2, 1}), (TPoint{4, 1002}));
    // An unmatched bracket near the end finds nothing either way.
    EXPECT_EQ(edit_.FindMatchingBracketLogical({4, 1202}, false, false, false, false, 10), (TPoint{-1, -1}));
    EXPECT_EQ(Match({4, 1202}), (TPoint{-1, -1}));
}

// With only visible lines asked for, a partner scrolled out of the window
// (above or below) is not found, nor is one for a bracket outside it.
TEST(EditBracketsShown, OnlyVisibleLinesAreSearched) {
    TLines text(60, "x := 1;");
    text[1] = "  {";
    text[4] = "  }";
    text[6] = "f(a,";
    text[49] = "  b);";
    TShownEditor<TVorEdit> shown(text, 400, 12 * 20);
    TVorEdit& edit = *shown.edit;
    const int32_t rows = edit.GetLinesInWindow();
    ASSERT_GE(rows, 6);
    ASSERT_LT(rows, 40);
    auto find = [&](TPoint p, bool onlyVisible) {
        return edit.FindMatchingBracketLogical(p, false, false, false, onlyVisible);
    };
    edit.SetTopLine(1);
    EXPECT_EQ(find({3, 5}, true), (TPoint{3, 2}));
    EXPECT_EQ(find({2, 7}, true), (TPoint{-1, -1}));  // line 50 lies below the window
    EXPECT_EQ(find({2, 7}, false), (TPoint{4, 50}));
    edit.SetTopLine(3);
    ASSERT_EQ(edit.GetTopLine(), 3);
    EXPECT_EQ(find({3, 5}, true), (TPoint{-1, -1}));  // line 2 is scrolled out
    EXPECT_EQ(find({3, 5}, false), (TPoint{3, 2}));
    EXPECT_EQ(find({3, 2}, true), (TPoint{-1, -1}));  // the bracket itself is out of view
    edit.SetTopLine(45);
    EXPECT_EQ(find({4, 50}, true), (TPoint{-1, -1}));  // line 7 is scrolled out
    EXPECT_EQ(find({4, 50}, false), (TPoint{2, 7}));
}

}  // namespace
}  // namespace vor::test
