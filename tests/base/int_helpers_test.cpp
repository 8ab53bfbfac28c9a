/*
 * Checks small integer, text-scanning and range-checking helpers on their boundary values. The
 * tests are independent and share no state. Two kinds of failure are told apart: a result or index
 * out of range raises ERangeError, while a divisor or tab width of zero raises std::domain_error.
 */
#include "base/int_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "base/range_error.h"

namespace vor {
namespace {

TEST(IntHelpers, ComparePointsPutsLineBeforeColumnWithReversedSign) {
    EXPECT_EQ(ComparePoints({5, 2}, {1, 3}), 1);
    EXPECT_EQ(ComparePoints({1, 3}, {5, 2}), -1);
    EXPECT_EQ(ComparePoints({4, 7}, {4, 7}), 0);
    EXPECT_EQ(ComparePoints({1, 7}, {4, 7}), 1);
    EXPECT_EQ(ComparePoints({9, 7}, {4, 7}), -1);
}

// The order of the tests shows only when low exceeds high. With bounds 9 and 5, the value 7 is
// below 9 and gives 9, while 9 passes the low test, exceeds 5 and gives 5.
TEST(IntHelpers, IntClampTestsTheLowBoundFirst) {
    struct Case { int32_t value, low, high, expected; };
    for (const Case& c : {Case{7, 1, 5, 5}, Case{0, 1, 5, 1}, Case{3, 1, 5, 3}, Case{7, 9, 5, 9},
                          Case{9, 9, 5, 5}, Case{12, 9, 5, 5}}) {
        EXPECT_EQ(IntClamp(c.value, c.low, c.high), c.expected) << c.value << " " << c.low << " " << c.high;
    }
}

TEST(IntHelpers, MinMaxSwap) {
    EXPECT_EQ(IntMax(-3, 2), 2);
    EXPECT_EQ(IntMin(-3, 2), -3);
    int32_t a = 1, b = 2;
    IntSwap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// The product may exceed 32 bits as long as the quotient fits: 2^30 * 4 / 8 passes through 2^32
// and ends at 2^29.
TEST(IntHelpers, MulDivIntComputesIn64BitsAndTruncatesTowardZero) {
    EXPECT_EQ(MulDivInt(1 << 30, 4, 8), 1 << 29);
    EXPECT_EQ(MulDivInt(-7, 1, 2), -3);
    EXPECT_EQ(MulDivInt(7, -1, 2), -3);
    EXPECT_EQ(MulDivInt(std::numeric_limits<int32_t>::max(), 2, 2), std::numeric_limits<int32_t>::max());
    EXPECT_THROW(MulDivInt(1 << 30, 4, 1), ERangeError);
    EXPECT_THROW(MulDivInt(std::numeric_limits<int32_t>::min(), -1, 1), ERangeError);
    EXPECT_THROW(MulDivInt(1, 1, 0), std::domain_error);
}

TEST(IntHelpers, CountTrailingBlanksCountsOnlySpacesAndTabs) {
    EXPECT_EQ(CountTrailingBlanks("ab \t ", 5), 3);
    EXPECT_EQ(CountTrailingBlanks("    ", 4), 4);
    EXPECT_EQ(CountTrailingBlanks("ab", 0), 0);
    EXPECT_EQ(CountTrailingBlanks("a\r\n", 3), 0);
    EXPECT_EQ(CountTrailingBlanks("a \v", 3), 0);
}

TEST(IntHelpers, FindLineEndStopsAtCrLfOrTerminator) {
    const char text[] = "ab\r\n";
    EXPECT_EQ(FindLineEnd(text), text + 2);
    EXPECT_EQ(FindLineEnd(nullptr), nullptr);
    const char empty[] = "";
    EXPECT_EQ(FindLineEnd(empty), empty);
    const char lf[] = "x\ny";
    EXPECT_EQ(FindLineEnd(lf), lf + 1);
}

// Columns count from 1, and a tab reaches the next stop. From column 3 with width 4, the first tab
// covers two columns to reach 5; of 6 columns the other four take a second tab, of 5 the remaining
// three become spaces.
TEST(IntHelpers, BuildIndentString) {
    struct Case { int32_t start, columns, tabWidth; bool tabs; const char* expected; };
    for (const Case& c : {Case{1, 8, 4, true, "\t\t"}, Case{3, 6, 4, true, "\t\t"},
                          Case{3, 5, 4, true, "\t   "}, Case{3, 1, 4, true, " "},
                          Case{3, 5, 4, false, "     "}, Case{1, 0, 4, true, ""},
                          Case{1, -2, 4, false, ""}, Case{5, 4, 4, true, "\t"}}) {
        EXPECT_EQ(BuildIndentString(c.start, c.columns, c.tabWidth, c.tabs), c.expected)
            << c.start << " " << c.columns << " " << c.tabWidth << " " << c.tabs;
    }
    EXPECT_THROW(BuildIndentString(std::numeric_limits<int32_t>::max(), 2, 4, true), ERangeError);
    EXPECT_THROW(BuildIndentString(1, 8, 0, true), std::domain_error);
    EXPECT_THROW(BuildIndentString(1, 8, -4, true), ERangeError);
    EXPECT_EQ(BuildIndentString(1, 3, -4, false), "   ");  // the width matters only with tabs
}

TEST(RangeCheck, NarrowingAndIndexesThrow) {
    EXPECT_EQ(CheckedNarrow<uint16_t>(65535), 65535);
    EXPECT_THROW(CheckedNarrow<uint16_t>(65536), ERangeError);
    EXPECT_THROW(CheckedNarrow<uint16_t>(-1), ERangeError);
    EXPECT_NO_THROW(CheckIndex(0, 1));
    EXPECT_THROW(CheckIndex(1, 1), ERangeError);
    EXPECT_THROW(CheckIndex(-1, 5), ERangeError);
}

}  // namespace
}  // namespace vor
