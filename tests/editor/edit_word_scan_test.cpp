// The word scanners on a table of (lines, caret, kind, direction) and the
// stop, including line ends, camel-case parts, deleting stops and the
// word breaker's character sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "model/word_breaker.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

struct TScanCase {
    // Ends up as the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    TLines text;
    TPoint caret;  // (byte column, line)
    WordStopKind kind;
    bool next;
    TPoint expect;
};

// GoogleTest finds this overload by the argument's namespace; without it a failure would print the
// struct's raw bytes.
void PrintTo(const TScanCase& c, std::ostream* os) { *os << c.name; }

class WordScan : public ::testing::TestWithParam<TScanCase> {};

TEST_P(WordScan, StopsWhereExpected) {
    const TScanCase& c = GetParam();
    TVorEdit edit;
    SetLinesText(edit, c.text);
    edit.SetLogicalCaretXY(c.caret);
    // If the editor put the caret elsewhere, the scan would test another case than the row states,
    // so the test ends here.
    ASSERT_EQ(edit.GetLogicalCaretXY(), c.caret);
    EXPECT_EQ(c.next ? edit.FindNextWordStop(c.kind) : edit.FindPrevWordStop(c.kind), c.expect);
}

// Columns count bytes from 1 and a line ends one past its last byte, so "foo bar" ends at {8, 1}
// and a two-byte character takes two columns. The forward wskSmart rows pin the choice between two
// stops: in "foo bar" the word end at 4 and the next start at 5 are one column apart and the start
// wins, while with two blanks the start is at 6 and the end at 4 is taken.
const TScanCase kScanCases[] = {
    {"StartFromWordStart", {"foo bar"}, {1, 1}, wskWordStart, true, {5, 1}},
    {"EndFromWordStart", {"foo bar"}, {1, 1}, wskWordEnd, true, {4, 1}},
    {"SmartPrefersStartOneColumnAway", {"foo bar"}, {1, 1}, wskSmart, true, {5, 1}},
    {"SmartTakesEndTwoColumnsBeforeStart", {"foo  bar"}, {1, 1}, wskSmart, true, {4, 1}},
    {"StartFromLastWordGoesToLineEnd", {"foo bar", "x"}, {6, 1}, wskWordStart, true, {8, 1}},
    {"StartFromLineEndWrapsToWord", {"foo", "bar"}, {4, 1}, wskWordStart, true, {1, 2}},
    {"StartFromLineEndWrapsToEmptyLine", {"foo", "", "bar"}, {4, 1}, wskWordStart, true, {1, 2}},
    {"StartFromLineEndWrapsPastBlanks", {"foo", "  bar"}, {4, 1}, wskWordStart, true, {3, 2}},
    {"NextAtTextEndStays", {"foo", "bar"}, {4, 2}, wskWordStart, true, {4, 2}},
    {"PrevAtTextStartStays", {"foo"}, {1, 1}, wskWordStart, false, {1, 1}},
    {"PrevAtLineStartGoesToPreviousEnd", {"a", "b", "cd", "ef"}, {1, 4}, wskWordStart, false, {3, 3}},
    {"PrevStartFromWordMiddle", {"foo bar"}, {7, 1}, wskWordStart, false, {5, 1}},
    {"PrevEndFromWordMiddle", {"foo bar"}, {7, 1}, wskWordEnd, false, {4, 1}},
    {"PrevSmartTakesNearerStart", {"foo bar"}, {7, 1}, wskSmart, false, {5, 1}},
    {"PrevSmartTakesEndFarAfterStart", {"foo  bar"}, {6, 1}, wskSmart, false, {4, 1}},
    {"HalfWordCamelFirstPart", {"camelCaseName"}, {1, 1}, wskHalfWord, true, {6, 1}},
    {"HalfWordCamelSecondPart", {"camelCaseName"}, {6, 1}, wskHalfWord, true, {10, 1}},
    {"HalfWordCamelLastPart", {"camelCaseName"}, {10, 1}, wskHalfWord, true, {14, 1}},
    {"HalfWordCapitalRunThenSmall", {"XMLParser"}, {1, 1}, wskHalfWord, true, {10, 1}},
    {"HalfWordUnderscore", {"my_var"}, {1, 1}, wskHalfWord, true, {4, 1}},
    {"HalfWordUmlautCapital", {"gro\xC3\x9F\xC3\x84nderung"}, {1, 1}, wskHalfWord, true, {6, 1}},
    {"HalfWordLeftToCapital", {"camelCase"}, {10, 1}, wskHalfWord, false, {6, 1}},
    {"HalfWordLeftToStart", {"camelCase"}, {6, 1}, wskHalfWord, false, {1, 1}},
    {"DeleteStopWordAndBlank", {"alpha beta"}, {1, 1}, wskDeleteStop, true, {7, 1}},
    {"DeleteStopFromBlank", {"alpha beta"}, {6, 1}, wskDeleteStop, true, {7, 1}},
    {"DeleteStopPunctuationRun", {"a;;  b"}, {2, 1}, wskDeleteStop, true, {6, 1}},
    {"DeleteStopAtLineEndJoins", {"ab", "cd"}, {3, 1}, wskDeleteStop, true, {1, 2}},
    {"DeleteStopAtLineEndTakesIndent", {"ab", "  cd"}, {3, 1}, wskDeleteStop, true, {3, 2}},
    {"HashDollarAndUmlautsAreWordCharacters", {"a#b$\xC3\xA4 x"}, {1, 1}, wskWordStart, true, {8, 1}},
    {"HyphenSplitsWords", {"ab-cd"}, {1, 1}, wskWordStart, true, {4, 1}},
    {"PeriodSplitsWords", {"ab.cd"}, {1, 1}, wskWordEnd, true, {3, 1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WordScan, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<TScanCase>& info) { return info.param.name; });

// With the hyphen taken out of the break set, "ab-cd" is one word and the next start is column 7;
// otherwise it would be column 4, as in the row HyphenSplitsWords.
TEST(WordScanSets, FollowTheWordBreakersCharacters) {
    TVorEdit edit;
    SetLinesText(edit, {"ab-cd ef"});
    TVorWordBreaker* breaker = edit.WordBreaker();
    ASSERT_NE(breaker, nullptr);
    TVorWordCharSet breaks = breaker->WordBreakChars();
    breaks.reset(static_cast<unsigned char>('-'));
    breaker->SetWordBreakChars(breaks);
    EXPECT_EQ(edit.FindNextWordStop(wskWordStart), (TPoint{7, 1}));
}

TEST(WordScanSets, EmptyTextGivesAPointTheCaretClampsToTheStart) {
    TVorEdit edit;
    edit.Lines()->Clear();
    for (const WordStopKind kind : {wskWordStart, wskWordEnd, wskSmart, wskHalfWord, wskDeleteStop}) {
        // Both stops are taken before the caret moves, so the two scans start from the same place.
        // The points themselves are left open; what the caret makes of them is checked.
        const TPoint next = edit.FindNextWordStop(kind);
        const TPoint prev = edit.FindPrevWordStop(kind);
        edit.SetLogicalCaretXY(next);
        EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{1, 1}));
        edit.SetLogicalCaretXY(prev);
        EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{1, 1}));
    }
}

TEST(WordScanSets, WordPositionsArePhysical) {
    TVorEdit edit;
    SetLinesText(edit, {"\tfoo bar"});
    edit.SetLogicalCaretXY({2, 1});
    // The caret is set in byte columns but the answer is in screen columns. The tab fills columns
    // 1 to 8, so foo starts at 9 and bar at 13, against 2 and 6 in bytes.
    EXPECT_EQ(edit.NextWordPos(), (TPoint{13, 1}));
    edit.SetLogicalCaretXY({6, 1});
    EXPECT_EQ(edit.PrevWordPos(), (TPoint{9, 1}));
}

// Every scan on random lines stops inside the text and moves in its
// direction (or stays at the text's edge).
TEST(WordScanSets, RandomLinesStopInsideTheTextInTheirDirection) {
    // Some entries are two or three bytes long, so the byte columns tried below also fall inside a
    // character.
    const std::string alphabet[] = {"a", "B", "_", " ", "\t", "-", ".", "#", "\xC3\xA4", "\xC3\x84", "\xE6\x97\xA5", "1"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        // The fixed seed and arithmetic that wraps at 32 bits give the same lines on every run, so
        // a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after short periods, so they are shifted out
        // first.
        return (seed >> 8) % bound;
    };
    TVorEdit edit;
    for (int round = 0; round < 60; ++round) {
        TLines lines;
        const uint32_t lineCount = 1 + next(3);
        for (uint32_t l = 0; l < lineCount; ++l) {
            std::string line;
            const uint32_t len = next(9);
            for (uint32_t i = 0; i < len; ++i) line += alphabet[next(std::size(alphabet))];
            lines.push_back(line);
        }
        SetLinesText(edit, lines);
        for (uint32_t y = 1; y <= lineCount; ++y) {
            const std::string& line = lines[y - 1];
            for (int32_t x = 1; x <= static_cast<int32_t>(line.size()) + 1; ++x) {
                edit.SetLogicalCaretXY({x, static_cast<int32_t>(y)});
                // Read back because the caret need not stand at the column asked for; directions
                // are judged from where it is.
                const TPoint at = edit.GetLogicalCaretXY();
                for (const WordStopKind kind : {wskWordStart, wskWordEnd, wskSmart, wskHalfWord, wskDeleteStop}) {
                    const TPoint n = edit.FindNextWordStop(kind);
                    // The line is checked before the column, since a wrong n.y would index outside
                    // the vector below.
                    ASSERT_GE(n.y, 1);
                    ASSERT_LE(n.y, static_cast<int32_t>(lineCount));
                    ASSERT_GE(n.x, 1);
                    ASSERT_LE(n.x, static_cast<int32_t>(lines[n.y - 1].size()) + 1);
                    // The line decides first and the column counts only on the same line, so from
                    // {4, 1} a stop at {1, 2} passes.
                    ASSERT_TRUE(n.y > at.y || (n.y == at.y && n.x >= at.x)) << "next " << static_cast<int>(kind);
                    // Delete stops are checked forwards only, like the table's rows for them.
                    if (kind == wskDeleteStop) continue;
                    const TPoint p = edit.FindPrevWordStop(kind);
                    ASSERT_GE(p.y, 1);
                    ASSERT_GE(p.x, 1);
                    ASSERT_LE(p.x, static_cast<int32_t>(lines[p.y - 1].size()) + 1);
                    ASSERT_TRUE(p.y < at.y || (p.y == at.y && p.x <= at.x)) << "prev " << static_cast<int>(kind);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vor::test
