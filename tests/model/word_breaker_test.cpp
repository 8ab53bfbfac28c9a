// Word boundaries: the documented cases, tables per search, and a sweep of
// every position of odd lines that checks each answer stays inside or just
// after the line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/word_breaker.h"

namespace vor {
namespace {

// WordChars is what remains once the break and white bytes are taken out, so control bytes and
// bytes from 0x80 up count as word bytes too. That keeps the bytes of a multibyte UTF-8 character
// inside one word.
TEST(WordBreaker, DefaultSets) {
    TVorWordBreaker w;
    EXPECT_EQ(w.IdentChars().count(), 63u);
    EXPECT_EQ(w.WhiteChars().count(), 2u);
    EXPECT_EQ(w.WordBreakChars().count(), 29u);
    // Byte 0 is not a word byte either, so the sum starts from 255 and not 256: 255 - 29 - 2 =
    // 224.
    EXPECT_EQ(w.WordChars().count(), 255u - 29u - 2u);
    // The unsigned loop variable maps '\x80' and '\xFF' to 128 and 255. As negative chars they
    // would turn into huge indexes for test().
    for (const unsigned char c : {'#', '$', '_', 'a', '0', '\x01', '\x7F', '\x80', '\xFF'})
        EXPECT_TRUE(w.WordChars().test(c)) << int(c);
    for (const unsigned char c : {'.', ',', '!', '"', '{', '~', '`', '@', ' ', '\t', '\0'})
        EXPECT_FALSE(w.WordChars().test(c)) << int(c);
}

// Setting the break characters replaces the whole set instead of adding to it: '.' turns into a
// word byte as soon as '-' is the sole break. The white characters are kept, so a blank still
// separates words.
TEST(WordBreaker, SetWordBreakCharsRecomputesWordChars) {
    TVorWordBreaker w;
    TVorWordCharSet breaks;
    breaks.set('-');
    w.SetWordBreakChars(breaks);
    EXPECT_TRUE(w.WordChars().test('.'));
    EXPECT_FALSE(w.WordChars().test('-'));
    EXPECT_FALSE(w.WordChars().test(' '));
    // With '-' as the break, "a.b" is one word in 1..3, the '-' stands at 4 and the next word
    // starts at 5.
    EXPECT_EQ(w.NextWordStart("a.b-c", 1), 5);
    w.Reset();
    // Reset brings the default breaks back, so '.' at 2 ends the first word and "b" at 3 is the
    // next start.
    EXPECT_EQ(w.NextWordStart("a.b-c", 1), 3);
}

// Positions are 1-based bytes: "foo" is 1..3, '.' is 4, "bar" is 5..7, the blanks are 8 and 9,
// "baz" is 10..12. Position 13 stands just after the line and is still valid.
const std::string kLine = "foo.bar  baz";  // 12 bytes

// A word end is the position after the last byte of the word, so "foo" ends at 4, where the '.'
// stands. For the same reason position 4 of "abc" is in the word, while in "ab." the byte before
// position 4 is a break.
TEST(WordBreaker, DocumentedCases) {
    TVorWordBreaker w;
    EXPECT_TRUE(w.IsAtWordStart(kLine, 5));
    EXPECT_EQ(w.NextWordStart(kLine, 1, false), 5);
    EXPECT_EQ(w.NextWordEnd(kLine, 1, true), 4);
    EXPECT_EQ(w.PrevWordStart(kLine, 12, false), 10);
    EXPECT_EQ(w.NextBoundary(kLine, 4, false), 5);
    EXPECT_TRUE(w.IsInWord("abc", 4));
    EXPECT_FALSE(w.IsInWord("ab.", 4));
}

// A position is in a word when the byte at it or the byte before it is a word byte. At 8 the byte
// is a blank but 'r' stands before it, so 8 is in the word and at its end; at 9 there are blanks
// on both sides. Positions 0 and 14 lie outside the line and answer false throughout.
TEST(WordBreaker, Predicates) {
    TVorWordBreaker w;
    struct Case {
        int32_t x;
        bool inWord, atStart, atEnd;
    };
    const Case cases[] = {
        {0, false, false, false},  {1, true, true, false},   {3, true, false, false}, {4, true, false, true},
        {5, true, true, false},    {8, true, false, true},   {9, false, false, false}, {10, true, true, false},
        {12, true, false, false},  {13, true, false, true},  {14, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(w.IsInWord(kLine, c.x), c.inWord);
        EXPECT_EQ(w.IsAtWordStart(kLine, c.x), c.atStart);
        EXPECT_EQ(w.IsAtWordEnd(kLine, c.x), c.atEnd);
    }
    // Position 1 of an empty line is just after the line, but no byte stands before it that could
    // end a word.
    EXPECT_FALSE(w.IsAtWordEnd("", 1));
}

// Each row runs one search over kLine. With include set, the start position itself may be the
// answer; without it the search has to move on. -1 means there is no answer in that direction.
TEST(WordBreaker, Searches) {
    TVorWordBreaker w;
    using Fn = int32_t (TVorWordBreaker::*)(std::string_view, int32_t, bool) const;
    // Calls through a member pointer get no default arguments, so each row spells out the flag.
    struct Case {
        const char* name;
        Fn fn;
        int32_t x;
        bool include;
        int32_t expected;
    };
    // Two rows worked through: NextBoundary from 8 without include skips 8 itself and the blanks
    // at 8 and 9, giving 10. PrevBoundary from 14 gives -1 even with include, because 14 lies
    // beyond the last valid position, 13.
    const Case cases[] = {
        {"next start from 5", &TVorWordBreaker::NextWordStart, 5, false, 10},
        {"next start from 5 incl", &TVorWordBreaker::NextWordStart, 5, true, 5},
        {"next start from 4 incl", &TVorWordBreaker::NextWordStart, 4, true, 5},
        {"next start at the last word", &TVorWordBreaker::NextWordStart, 10, false, -1},
        {"next start past the line", &TVorWordBreaker::NextWordStart, 13, true, -1},
        {"next start from 0", &TVorWordBreaker::NextWordStart, -1, false, -1},
        {"next end from 4", &TVorWordBreaker::NextWordEnd, 4, false, 8},
        {"next end from 4 incl", &TVorWordBreaker::NextWordEnd, 4, true, 4},
        {"next end in the last word", &TVorWordBreaker::NextWordEnd, 11, false, 13},
        {"next end at the line end", &TVorWordBreaker::NextWordEnd, 13, true, 13},
        {"next end past the line", &TVorWordBreaker::NextWordEnd, 13, false, -1},
        {"prev start from 5", &TVorWordBreaker::PrevWordStart, 5, false, 1},
        {"prev start from 5 incl", &TVorWordBreaker::PrevWordStart, 5, true, 5},
        {"prev start at the line end", &TVorWordBreaker::PrevWordStart, 13, true, 10},
        {"prev start from 1", &TVorWordBreaker::PrevWordStart, 1, false, -1},
        {"prev end from 12", &TVorWordBreaker::PrevWordEnd, 12, false, 8},
        {"prev end from 13 incl", &TVorWordBreaker::PrevWordEnd, 13, true, 13},
        {"prev end from 4", &TVorWordBreaker::PrevWordEnd, 4, false, -1},
        {"next boundary from 1", &TVorWordBreaker::NextBoundary, 1, false, 4},
        {"next boundary from 8 (blanks)", &TVorWordBreaker::NextBoundary, 8, false, 10},
        {"next boundary incl from 5", &TVorWordBreaker::NextBoundary, 5, true, 5},
        {"next boundary in the last word", &TVorWordBreaker::NextBoundary, 12, false, 13},
        {"next boundary at the line end", &TVorWordBreaker::NextBoundary, 13, false, -1},
        {"prev boundary from 12", &TVorWordBreaker::PrevBoundary, 12, false, 10},
        {"prev boundary from 10", &TVorWordBreaker::PrevBoundary, 10, false, 8},
        {"prev boundary from 5", &TVorWordBreaker::PrevBoundary, 5, false, 4},
        {"prev boundary at the line end", &TVorWordBreaker::PrevBoundary, 13, true, 13},
        {"prev boundary past the line", &TVorWordBreaker::PrevBoundary, 14, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((w.*c.fn)(kLine, c.x, c.include), c.expected);
    }
}

TEST(WordBreaker, BoundaryAtTheLineEndAfterBlanks) {
    TVorWordBreaker w;
    // The blanks before the line end form the run the end belongs to.
    EXPECT_EQ(w.PrevBoundary("ab   ", 6, true), 3);
    // The run of blanks reaches back to position 1 with nothing before it, so there is no boundary
    // to report.
    EXPECT_EQ(w.PrevBoundary("     ", 6, true), -1);
    // The last byte is a break and not a blank, so the line end itself is the answer when include
    // is set.
    EXPECT_EQ(w.PrevBoundary("ab..", 5, true), 5);
}

// Every answer of every search for every position and both flags lies in
// 1 .. length + 1 or is -1, and the searches that must move do move.
TEST(WordBreaker, AnswersStayInsideTheLine) {
    TVorWordBreaker w;
    // Positions count bytes, so in the UTF-8 line the sweep also lands in the middle of
    // characters.
    const std::vector<std::string> lines = {
        "", " ", "a", ".", "\t\t", "foo.bar  baz", "  lead", "trail  ", "x\0y", "\xC3\xA4\xC3\xB6 \xE2\x82\xAC!",
        std::string("a\0\0b", 4), "..,,;;", "#$_ \x01\x7F",
    };
    using Fn = int32_t (TVorWordBreaker::*)(std::string_view, int32_t, bool) const;
    const Fn fns[] = {&TVorWordBreaker::NextWordStart, &TVorWordBreaker::NextWordEnd,
                      &TVorWordBreaker::PrevWordStart, &TVorWordBreaker::PrevWordEnd,
                      &TVorWordBreaker::NextBoundary,  &TVorWordBreaker::PrevBoundary};
    for (const std::string& line : lines) {
        const auto len = static_cast<int32_t>(line.size());
        // The sweep starts below 1 and ends beyond length + 1, so each line, the empty one
        // included, is also asked about positions outside it.
        for (int32_t x = -2; x <= len + 3; ++x) {
            for (const bool include : {false, true}) {
                for (const Fn fn : fns) {
                    const int32_t r = (w.*fn)(line, x, include);
                    EXPECT_TRUE(r == -1 || (r >= 1 && r <= len + 1))
                        << "line \"" << line << "\" x " << x << " include " << include << " -> " << r;
                }
                // Without include the answer has to lie strictly beyond x. A caller that steps
                // from answer to answer would otherwise stay on the same position for ever.
                const int32_t next = w.NextBoundary(line, x, false);
                EXPECT_TRUE(next == -1 || next > x) << line << " " << x;
                const int32_t prev = w.PrevBoundary(line, x, false);
                EXPECT_TRUE(prev == -1 || prev < x) << line << " " << x;
                const int32_t ns = w.NextWordStart(line, x, false);
                EXPECT_TRUE(ns == -1 || ns > x) << line << " " << x;
                const int32_t ps = w.PrevWordStart(line, x, false);
                EXPECT_TRUE(ps == -1 || ps < x) << line << " " << x;
            }
        }
    }
    // Extreme positions do not overflow.
    EXPECT_EQ(w.NextWordStart(kLine, INT32_MAX, false), -1);
    EXPECT_EQ(w.NextWordEnd(kLine, INT32_MAX, false), -1);
    EXPECT_EQ(w.PrevBoundary(kLine, INT32_MIN, false), -1);
    // A start before the line is not moved up to position 1; even a forward search with include
    // set answers -1.
    EXPECT_EQ(w.NextBoundary(kLine, INT32_MIN, true), -1);
    EXPECT_EQ(w.PrevWordStart(kLine, INT32_MIN, true), -1);
}

}  // namespace
}  // namespace vor
