/*
 * Checks the sorted list of match ranges and the markup that paints from it, with the matches
 * entered by hand instead of found by a search. The list tests cover growth, shrinking, index
 * handling and the lookup of matches by line, which rely on matches being in text order. The
 * markup tests first prepare a row and then ask for colours and boundaries on it, because the
 * answers hold for the prepared row only. A final random test compares painted cells with a
 * separately kept map.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/markup/markup_highlight_matches.h"
#include "display/markup_test_edit.h"

namespace vor {
namespace {

using test::TMarkupTestEdit;

constexpr TColor kMatchBack = 0x0000FFFF;

TEST(MatchListTest, CapacityGrowsByDoublingAndShrinksByHalving) {
    TVorMarkupHighAllMatchList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 256);
    const uint32_t stamp = list.ChangeStamp();
    list.SetCount(1000);
    // Growing past the capacity reserves twice the new count.
    EXPECT_EQ(list.Capacity(), 2000);
    EXPECT_NE(list.ChangeStamp(), stamp);
    list.SetCount(100);
    // One call halves at most once: 4 x 100 is below 2000, so it drops to 1000, though 400 is
    // still below that.
    EXPECT_EQ(list.Capacity(), 1000);
    const uint32_t s2 = list.ChangeStamp();
    list.SetCount(100);
    // Setting the count it already has is no change, so the stamp stays and anyone comparing
    // stamps sees nothing new.
    EXPECT_EQ(list.ChangeStamp(), s2);
    list.SetCount(10);  // 4 x 10 < 1000: halved once more
    EXPECT_EQ(list.Capacity(), 500);
    list.SetCount(0);  // not above 512: kept
    EXPECT_EQ(list.Capacity(), 500);
}

TEST(MatchListTest, InsertDeleteAndLineSearches) {
    TVorMarkupHighAllMatchList list;
    list.Insert(0, {5, 3}, {2, 5});
    list.Insert(0, {1, 1}, {4, 1});
    list.Insert(1, {6, 1}, {8, 1});
    list.Insert(3, {3, 7}, {5, 7});
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.StartPoint(1), (TPoint{6, 1}));
    EXPECT_EQ(list.EndPoint(2), (TPoint{2, 5}));
    EXPECT_EQ(list.PointCount(), 8);
    // Points run through the list in pairs, with the start of match i at 2 * i and its end at 2 *
    // i + 1. Points 4 and 5 thus belong to match 2.
    EXPECT_EQ(list.Point(4), (TPoint{5, 3}));
    EXPECT_EQ(list.Point(5), (TPoint{2, 5}));
    EXPECT_THROW(list.Point(8), ERangeError);
    EXPECT_THROW(list.StartPoint(4), ERangeError);

    struct TCase {
        int32_t line, first, last;
    };
    const TCase cases[] = {{0, 0, -1}, {1, 0, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2},
                           {5, 2, 2},  {6, 3, 2}, {7, 3, 3}, {8, 4, 3}};
    for (const TCase& c : cases) {
        EXPECT_EQ(list.IndexOfFirstMatchForLine(c.line), c.first) << c.line;
        EXPECT_EQ(list.IndexOfLastMatchForLine(c.line), c.last) << c.line;
    }

    list.InsertRows(9, 2);  // past the count: ignored
    EXPECT_EQ(list.Count(), 4);
    list.Delete(4, 1);  // at the count: ignored
    EXPECT_EQ(list.Count(), 4);
    list.Delete(2, 100);  // clipped
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.EndPoint(1), (TPoint{8, 1}));
    list.InsertRows(1, 1);
    // An inserted row starts as zeros, and the match that was at index 1 moves to 2.
    EXPECT_EQ(list.StartPoint(1), (TPoint{0, 0}));
    EXPECT_EQ(list.StartPoint(2), (TPoint{6, 1}));
    TVorMarkupHighAllMatchList empty;
    EXPECT_EQ(empty.IndexOfFirstMatchForLine(3), 0);
    EXPECT_EQ(empty.IndexOfLastMatchForLine(3), -1);
}

TEST(MatchListTest, ManyInsertsAtTheFrontKeepTheOrder) {
    TVorMarkupHighAllMatchList list;
    for (int32_t i = 3000; i >= 1; --i) list.Insert(0, {1, i}, {2, i});
    ASSERT_EQ(list.Count(), 3000);
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(list.StartPoint(i).y, i + 1);
    list.Delete(0, 2990);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.StartPoint(0).y, 2991);
    EXPECT_LE(list.Capacity(), 4 * 512);
}

class HighlightMatchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        markup = new TVorEditMarkupHighlightMatches(&ed);
        markup->MarkupInfo().SetBackground(kMatchBack);
        ed.Manager().AddMarkup(markup);
    }
    std::string Row(int32_t line, int32_t cols = 12) { return ed.PaintRowBack(line, {{kMatchBack, 'M'}}, cols); }

    TMarkupTestEdit ed;
    TVorEditMarkupHighlightMatches* markup = nullptr;
};

TEST_F(HighlightMatchesTest, EmptyListIsInactive) {
    ed.SetText({"abc"});
    EXPECT_FALSE(markup->HasDisplayAbleMatches());
    EXPECT_EQ(Row(1), "............");
}

TEST_F(HighlightMatchesTest, AMatchOverSeveralLines) {
    ed.SetText({"line one", "line two", "line three", "line four", "line five"});
    markup->Matches().Insert(0, {5, 3}, {2, 5});
    EXPECT_EQ(Row(2), "............");
    // The match runs on into the next line, so the area after the text is coloured as well: "line
    // three" has 10 bytes, but columns 11 and 12 are marked too.
    EXPECT_EQ(Row(3), "....MMMMMMMM");
    EXPECT_EQ(Row(4), "MMMMMMMMMMMM");
    // The end column is exclusive, so an end at column 2 colours only column 1.
    EXPECT_EQ(Row(5), "M...........");
    // The frame bounds name the sides on this row only.
    markup->PrepareMarkupForRow(4);
    TVorSelectedColor* c = markup->GetMarkupAttributeAtRowCol(4, TVorTokenBound{3, 3, 0}, TVorTokenRtlInfo{});
    ASSERT_NE(c, nullptr);
    // -1 stands for a side that lies on another row. Row 4 is in the middle of the match and has
    // neither side, while row 3 has only the start, at column 5.
    EXPECT_EQ(c->FrameStartBound().Logical, -1);
    EXPECT_EQ(c->FrameEndBound().Logical, -1);
    markup->PrepareMarkupForRow(3);
    c = markup->GetMarkupAttributeAtRowCol(3, TVorTokenBound{6, 6, 0}, TVorTokenRtlInfo{});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FrameStartBound().Logical, 5);
    EXPECT_EQ(c->FrameEndBound().Logical, -1);
}

TEST_F(HighlightMatchesTest, BoundariesOfTwoMatchesOnOneRow) {
    ed.SetText({"ab ab ab ab"});
    markup->Matches().Insert(0, {4, 1}, {6, 1});
    markup->Matches().Insert(1, {7, 1}, {9, 1});
    markup->PrepareMarkupForRow(1);
    std::vector<int32_t> bounds;
    int32_t c = 1;
    while (true) {
        int32_t p = 0, l = 0;
        // Gives the next match edge after c, which becomes the next starting column. Without an
        // edge left, l is negative and ends the loop. Only the logical column is filled in, so p
        // stays -1.
        markup->GetNextMarkupColAfterRowCol(1, TVorTokenBound{c, c, 0}, TVorTokenRtlInfo{}, p, l);
        EXPECT_EQ(p, -1);
        if (l < 0) break;
        bounds.push_back(l);
        c = l;
    }
    EXPECT_EQ(bounds, (std::vector<int32_t>{4, 6, 7, 9}));
    EXPECT_EQ(Row(1), "...MM.MM....");
}

TEST_F(HighlightMatchesTest, RowCursorAnswersStartsThatMoveLeft) {
    ed.SetText({"abcdefghij"});
    markup->Matches().Insert(0, {2, 1}, {4, 1});
    markup->Matches().Insert(1, {6, 1}, {8, 1});
    markup->PrepareMarkupForRow(1);
    int32_t s = 0, e = 0;
    EXPECT_EQ(markup->MatchAtRowCol(1, TVorTokenBound{7, 7, 0}, s, e), 0);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 8);
    // Column 3 lies left of the column asked before, so the row cursor has to go back instead of
    // carrying on from the second match.
    EXPECT_EQ(markup->MatchAtRowCol(1, TVorTokenBound{3, 3, 0}, s, e), 0);
    EXPECT_EQ(s, 2);
    // Column 5 falls in the gap between the matches at 2..4 and 6..8.
    EXPECT_EQ(markup->MatchAtRowCol(1, TVorTokenBound{5, 5, 0}, s, e), -1);
    EXPECT_EQ(markup->MatchAtRowCol(2, TVorTokenBound{3, 3, 0}, s, e), -1);  // not the prepared row
}

// Random non-overlapping matches over random rows: every painted cell is
// marked exactly when a match covers it.
TEST_F(HighlightMatchesTest, RandomMatchesColourExactlyTheirCells) {
    std::mt19937 rng(7);
    const int32_t lines = 12, width = 16;
    std::vector<std::string> text(static_cast<size_t>(lines), std::string(static_cast<size_t>(width), 'x'));
    ed.SetText(text);
    for (int round = 0; round < 40; ++round) {
        markup->Matches().SetCount(0);
        // Walk the text placing matches at random gaps and lengths.
        std::vector<std::vector<bool>> covered(static_cast<size_t>(lines + 1),
                                               std::vector<bool>(static_cast<size_t>(width + 1), false));
        int32_t y = 1, x = 1;
        while (true) {
            const int32_t gap = static_cast<int32_t>(rng() % 30);
            int64_t pos = static_cast<int64_t>(y - 1) * width + (x - 1) + gap;
            const int32_t len = 1 + static_cast<int32_t>(rng() % 25);
            if (pos + len > static_cast<int64_t>(lines) * width) break;
            const TPoint s{static_cast<int32_t>(pos % width) + 1, static_cast<int32_t>(pos / width) + 1};
            for (int64_t k = pos; k < pos + len; ++k)
                covered[static_cast<size_t>(k / width + 1)][static_cast<size_t>(k % width + 1)] = true;
            pos += len;
            TPoint e{static_cast<int32_t>(pos % width) + 1, static_cast<int32_t>(pos / width) + 1};
            // A match ending at a line end ends after the line's last byte.
            if (e.x == 1 && e.y > 1) e = TPoint{width + 1, e.y - 1};
            markup->Matches().Insert(markup->Matches().Count(), s, e);
            y = e.y;
            x = e.x;
            if (x > width) {
                x = 1;
                ++y;
            }
        }
        for (int32_t line = 1; line <= lines; ++line) {
            const std::string row = Row(line, width);
            for (int32_t c = 1; c <= width; ++c) {
                // A match running on into the next line also colours the
                // row's area after the text; inside the text exactly the
                // covered cells are marked.
                EXPECT_EQ(row[static_cast<size_t>(c - 1)] == 'M', covered[static_cast<size_t>(line)][static_cast<size_t>(c)])
                    << "round " << round << " line " << line << " col " << c;
            }
        }
    }
}

}  // namespace
}  // namespace vor
