/*
 * Checks the search engine behind the match highlighting on a fixed three-line text, first by
 * calling the provider directly and then through the highlight-all markup that owns one. A pattern
 * and its option bits go in through Initialize, and each later FindNextMatch works with them, so a
 * test initializes before it searches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/markup/markup_highlight_all.h"
#include "editor/markup_search_engine.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

class MarkupSearchEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* s : {"Alpha beta alphabet", "x = a+b; y = a+b;", "end"}) lines.Add(s);
    }
    // Collects matches forwards by restarting at the end of the last one, which lies one past its
    // final byte: "Alpha" is {1, 1} to {6, 1}. The cap of 20 ends the loop should an empty match
    // leave `from` where it was.
    std::vector<std::pair<TPoint, TPoint>> All(const std::string& pattern, uint32_t options) {
        provider.Initialize(pattern, options);
        std::vector<std::pair<TPoint, TPoint>> out;
        TPoint from{1, 1};
        const TPoint to{4, 3};
        TPoint fs, fe;
        while (out.size() < 20 && provider.FindNextMatch(lines, from, to, false, fs, fe)) {
            out.emplace_back(fs, fe);
            from = fe;
        }
        return out;
    }

    TVorEditStringList lines;
    TVorEditSearchMarkupProvider provider;
};

TEST_F(MarkupSearchEngineTest, OptionBitsReachTheEngine) {
    using R = std::vector<std::pair<TPoint, TPoint>>;
    EXPECT_EQ(All("alpha", 0), (R{{{1, 1}, {6, 1}}, {{12, 1}, {17, 1}}}));
    EXPECT_EQ(All("alpha", kMarkupSearchMatchCase), (R{{{12, 1}, {17, 1}}}));
    EXPECT_EQ(All("alpha", kMarkupSearchWholeWord), (R{{{1, 1}, {6, 1}}}));
    EXPECT_EQ(All("a\\+b", kMarkupSearchRegExpr), (R{{{5, 2}, {8, 2}}, {{14, 2}, {17, 2}}}));
    // Without the expression bit the plus is literal; as an expression, a+b would need an a right
    // before the b and match nothing here.
    EXPECT_EQ(All("a+b", 0), (R{{{5, 2}, {8, 2}}, {{14, 2}, {17, 2}}}));
}

TEST_F(MarkupSearchEngineTest, BadPatternsFindNothingInsteadOfThrowing) {
    EXPECT_TRUE(All("(unclosed", kMarkupSearchRegExpr).empty());
    EXPECT_TRUE(All("", 0).empty());
    provider.Initialize("a", kMarkupSearchRegExpr | kMarkupSearchRegExprMultiLine);
    EXPECT_FALSE(provider.CanSearchBackwards());
    TPoint fs, fe;
    // The text does hold an a, so the refusal comes from the direction.
    EXPECT_FALSE(provider.FindNextMatch(lines, {1, 1}, {4, 3}, true, fs, fe));
}

TEST_F(MarkupSearchEngineTest, BackwardsFindsTheLastMatchInTheRange) {
    provider.Initialize("a+b", 0);
    TPoint fs, fe;
    ASSERT_TRUE(provider.FindNextMatch(lines, {1, 1}, {4, 3}, true, fs, fe));
    EXPECT_EQ(fs, (TPoint{14, 2}));
    EXPECT_EQ(fe, (TPoint{17, 2}));
}

TEST_F(MarkupSearchEngineTest, HighlightAllWithTheRealEngine) {
    TVorEditMarkupHighlightAll markup(nullptr, std::make_unique<TVorEditSearchMarkupProvider>());
    markup.SetLines(&lines);
    markup.SetLinesInWindow(10);
    markup.SetTopLine(1);
    markup.MarkupInfo().SetBackground(clYellow);
    markup.SetSearchOptions(kMarkupSearchRegExpr | kMarkupSearchMatchCase);
    markup.SetSearchString("a\\+b|alpha");
    // Matching case drops "Alpha", which leaves {12, 1}, {5, 2} and {14, 2} in text order.
    ASSERT_EQ(markup.MatchCount(), 3);
    EXPECT_EQ(markup.Matches().StartPoint(0), (TPoint{12, 1}));
    EXPECT_EQ(markup.Matches().StartPoint(2), (TPoint{14, 2}));
    // A term that does not compile finds nothing and throws nothing.
    markup.SetSearchString("(bad");
    EXPECT_EQ(markup.MatchCount(), 0);
    // A pattern matching the empty string everywhere still ends.
    markup.SetSearchString("x*");
    EXPECT_EQ(markup.MatchCount(), 1);
}

}  // namespace
}  // namespace vor
