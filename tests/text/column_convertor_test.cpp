/*
 * Checks the conversion between byte positions in a UTF-8 line and screen columns, both counted
 * from 1. Each test fills a line list, sets its tab, CJK or Hebrew measuring, and asks the list's
 * own convertor for positions. The convertor keeps the cell widths of one line and the details of
 * its last conversion, so the order of calls matters: getters are read directly after the
 * conversion they describe. Later tests cover when widths are measured again, what a failed
 * measurement leaves behind and how the width array shrinks. The last one runs random bytes
 * through the conversions and the UTF-8 stepping functions.
 */
#include "text/logical_physical_convertor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TVectorLines;

const std::string kHebAlef = "\xD7\x90";
const std::string kHebBet = "\xD7\x91";
const std::string kCjk = "\xE4\xB8\xAD";

class ConvertorTest : public ::testing::Test {
protected:
    TVectorLines lines;
    TVorLogicalPhysicalConvertor& conv() { return lines.ColumnConvertor(); }
    // The offset is dropped here, so tests that care about the cell inside a character call the
    // convertor directly.
    int32_t L2P(int32_t logPos, int32_t mode = 2, uint32_t flags = 0, int32_t line = 0) {
        int32_t offset = 0;
        return conv().LogicalToPhysical(line, logPos, offset, static_cast<TVorColumnConvertMode>(mode), flags);
    }
    int32_t P2L(int32_t physPos, int32_t mode = 2, uint32_t flags = 0, int32_t line = 0) {
        int32_t offset = 0;
        return conv().PhysicalToLogical(line, physPos, offset, static_cast<TVorColumnConvertMode>(mode), flags);
    }
};

TEST_F(ConvertorTest, PastTheEndEveryColumnIsOneByte) {
    lines.SetText("abc");
    EXPECT_EQ(conv().LogicalToPhysicalShort(0, 6), 6);
    EXPECT_EQ(conv().PhysicalToLogicalShort(0, 6), 6);
    EXPECT_EQ(conv().LogicalToPhysicalShort(0, 0), 0);
    EXPECT_EQ(conv().PhysicalToLogicalShort(0, 0), 0);
    // A line outside the list.
    EXPECT_EQ(conv().LogicalToPhysicalShort(7, 9), 9);
    EXPECT_EQ(conv().PhysicalToLogicalShort(7, 9), 9);
    EXPECT_EQ(conv().CurrentWidths(), nullptr);
}

// One column lookup: byteCol, offset and adjustedPhys are expected after rounding, the unrounded
// pair is the position before the flags were applied.
struct RoundCase {
    const char* name;
    int32_t physPos;
    uint32_t flags;
    int32_t byteCol, offset, adjustedPhys, unroundedOffset, unroundedByteCol;
};

void CheckRounding(TVorLogicalPhysicalConvertor& conv, const RoundCase& c) {
    // Starting at -1 shows that the call writes the offset even when the result is 0.
    int32_t offset = -1;
    EXPECT_EQ(conv.PhysicalToLogical(0, c.physPos, offset, ccmDefault, c.flags), c.byteCol) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
    // The getters report on the latest conversion, so no other conversion may come between the
    // call above and these checks.
    EXPECT_EQ(conv.AdjustedPhysColumn(), c.adjustedPhys) << c.name;
    EXPECT_EQ(conv.UnroundedOffset(), c.unroundedOffset) << c.name;
    EXPECT_EQ(conv.UnroundedByteColumn(), c.unroundedByteCol) << c.name;
}

TEST_F(ConvertorTest, RoundingInsideATab) {
    lines.SetText("a\tb");
    lines.SetTabWidth(8);  // the tab is 7 cells: columns 2..8
    // Column 5 is 3 cells into the tab that starts at column 2, hence unrounded offset 3. Rounding
    // to the end moves to byte 3 at column 9. The line ends at byte 4, column 10, so column 12
    // lies two further and gives byte 6.
    const RoundCase cases[] = {
        {"to start", 5, lpfRoundToStart, 2, 0, 2, 3, 2},
        {"to end", 5, lpfRoundToEnd, 3, 0, 9, 3, 2},
        {"kept", 5, 0, 2, 3, 5, 3, 2},
        {"on the tab's first cell", 2, lpfRoundToEnd, 2, 0, 2, 0, 2},
        {"after the tab", 9, 0, 3, 0, 9, 0, 3},
        {"past the end", 12, 0, 6, 0, 12, 0, 6},
    };
    for (const auto& c : cases) CheckRounding(conv(), c);
    EXPECT_EQ(L2P(3), 9);
    EXPECT_EQ(L2P(4), 10);
}

TEST_F(ConvertorTest, WideCharactersAndOffsets) {
    lines.SetText("a" + kCjk + "b");  // widths 1, 2, 0, 0, 1
    lines.SetWideCjk(true);
    // Column 3 is the second cell of the wide character at byte 2. Its end is byte 5, because the
    // character has three bytes, but column 4, because it has two cells.
    const RoundCase cases[] = {
        {"to start", 3, lpfRoundToStart, 2, 0, 2, 1, 2},
        {"to end", 3, lpfRoundToEnd, 5, 0, 4, 1, 2},
        {"kept", 3, 0, 2, 1, 3, 1, 2},
        {"b", 4, 0, 5, 0, 4, 0, 5},
    };
    for (const auto& c : cases) CheckRounding(conv(), c);
    EXPECT_EQ(L2P(2), 2);
    EXPECT_EQ(L2P(5), 4);
    // The line has 5 bytes and 4 cells, so its end is byte 6 at column 5. Beyond it each byte adds
    // one column: byte 8 gives 5 + 2 = 7.
    EXPECT_EQ(L2P(6), 5);
    EXPECT_EQ(L2P(8), 7);
    // Byte 3 lies inside the wide character.
    EXPECT_EQ(L2P(3, 2, lpfRoundToStart), 2);
    EXPECT_EQ(conv().AdjustedByteColumn(), 2);
    EXPECT_EQ(L2P(3, 2, lpfRoundToEnd), 4);
    EXPECT_EQ(conv().AdjustedByteColumn(), 5);
    // An offset into the character is clamped to its cells.
    int32_t offset = 1;
    EXPECT_EQ(conv().LogicalToPhysical(0, 2, offset, ccmDefault, 0), 3);
    // The character has 2 cells, so 1 is the largest offset inside it. The clamped value is also
    // written back to the caller's variable.
    offset = 5;
    EXPECT_EQ(conv().LogicalToPhysical(0, 2, offset, ccmDefault, 0), 3);
    EXPECT_EQ(offset, 1);
}

TEST_F(ConvertorTest, ContinuationByteRoundsBack) {
    lines.SetText("a\xC3\xA9");
    EXPECT_EQ(L2P(3, 2, lpfRoundToStart), 2);
    EXPECT_EQ(conv().AdjustedByteColumn(), 2);
    // The bytes have widths 1, 0, 0, 1: the two bytes of the mark take no cell. Byte 2 therefore
    // rounds back to e at column 1, and x is byte 4 at column 2.
    lines.SetText("e\xCC\x81x");  // the mark joins e
    EXPECT_EQ(L2P(2, 2, lpfRoundToStart), 1);
    EXPECT_EQ(conv().AdjustedByteColumn(), 1);
    EXPECT_EQ(L2P(4), 2);
    EXPECT_EQ(P2L(2), 4);
    EXPECT_EQ(P2L(3), 5);
}

struct ModeCase {
    int32_t pos, mode, expected;
};

TEST_F(ConvertorTest, RightToLeftRunBetweenLeftToRightText) {
    // a, alef, bet, b: the run takes columns 2..3, alef (logically first)
    // on the right.
    lines.SetText("a" + kHebAlef + kHebBet + "b");
    lines.SetRtlHebrew(true);
    // A position is a border between characters. Column 3 lies between bet on the left and alef on
    // the right, which is byte 4. The run's edges are ambiguous: byte 2 is both the end of a at
    // column 2 and the start of alef at column 4. The mode picks one of the two.
    const ModeCase toPhys[] = {
        {1, 2, 1}, {2, 2, 2}, {4, 2, 3}, {6, 2, 4}, {7, 2, 5}, {9, 2, 7},
        {2, 1, 4},  // mode 1: the run's first character at its right edge
        {7, 0, 5},
    };
    for (const auto& c : toPhys) EXPECT_EQ(L2P(c.pos, c.mode), c.expected) << "byte " << c.pos << " mode " << c.mode;
    // The same ambiguity in the other direction: column 4 is byte 6, where b starts, in mode 2,
    // but byte 2, where alef starts, in mode 3.
    const ModeCase toLog[] = {
        {1, 2, 1}, {2, 2, 2}, {3, 2, 4}, {4, 2, 6}, {5, 2, 7}, {8, 2, 10},
        {4, 3, 2},  // right edge counts as the run's start
        {2, 1, 6},  // left edge is the run's logical end
    };
    for (const auto& c : toLog) EXPECT_EQ(P2L(c.pos, c.mode), c.expected) << "phys " << c.pos << " mode " << c.mode;
}

TEST_F(ConvertorTest, RightToLeftRunAtLineEnd) {
    lines.SetText("a" + kHebAlef + kHebBet);
    lines.SetRtlHebrew(true);
    // With no text after the run, the line end (byte 6) still has two candidate columns: 4 after
    // all cells, or 2, where the run logically ends.
    EXPECT_EQ(L2P(6, 2), 4);
    EXPECT_EQ(L2P(6, 0), 2);  // the run's left edge
    // Past the end the direction of the run no longer matters: columns and bytes go on one to one
    // from column 4 and byte 6.
    EXPECT_EQ(L2P(7, 2), 5);
    EXPECT_EQ(P2L(4, 2), 6);
    EXPECT_EQ(P2L(2, 1), 6);
    EXPECT_EQ(P2L(5, 2), 7);
    EXPECT_EQ(P2L(6, 2), 8);
}

TEST_F(ConvertorTest, RoundingInsideAWideRightToLeftCharacter) {
    lines.SetText("a" + kHebAlef + "b");
    lines.SetRtlHebrew(true);
    lines.SetHebrewCells(2);  // alef takes columns 2..3, logical start on its right edge (4)
    // Offsets in a right-to-left character count from its right edge: column 3 is one cell left of
    // column 4. Rounding to the logical end therefore gives the smaller column, 2, together with
    // the larger byte, 4.
    const RoundCase cases[] = {
        {"to logical start", 3, lpfRoundToStart, 2, 0, 4, 1, 2},
        {"to logical end", 3, lpfRoundToEnd, 4, 0, 2, 1, 2},
        {"kept", 3, 0, 2, 1, 3, 1, 2},
    };
    for (const auto& c : cases) CheckRounding(conv(), c);
}

TEST_F(ConvertorTest, CacheFollowsLineAndBothStamps) {
    lines.SetText("a\tb\nxyz");
    lines.SetTabWidth(4);
    EXPECT_EQ(L2P(3), 5);
    // Counts are compared relative to this value, so the test does not depend on how many
    // measurements came before.
    const int32_t calls = lines.WidthCalls();
    EXPECT_EQ(P2L(5), 3);
    EXPECT_EQ(L2P(2), 2);
    EXPECT_EQ(lines.WidthCalls(), calls);  // cache hit
    EXPECT_EQ(conv().CurrentLine(), 0);
    ASSERT_NE(conv().CurrentWidths(), nullptr);
    EXPECT_EQ(conv().CurrentWidths()[1], 3);

    lines.SetTabWidth(8);  // a layer measures differently now
    // The kept widths are disowned as soon as the tab width changes, before any conversion asks
    // for them again.
    EXPECT_EQ(conv().CurrentLine(), -1);
    EXPECT_EQ(L2P(3), 9);
    EXPECT_EQ(lines.WidthCalls(), calls + 1);

    lines.SetStrings(0, "\tb");  // the text changed
    // The tab now starts the line and fills columns 1..8, so b moves to column 9. The old widths
    // would have given another column.
    EXPECT_EQ(L2P(2), 9);
    EXPECT_EQ(lines.WidthCalls(), calls + 2);

    EXPECT_EQ(L2P(2, 2, 0, 1), 2);  // another line
    EXPECT_EQ(lines.WidthCalls(), calls + 3);
    EXPECT_EQ(conv().CurrentLine(), 1);
    conv().PrepareWidthsForLine(1, true);
    EXPECT_EQ(lines.WidthCalls(), calls + 4);
}

// Measures like its base and then throws on demand, which leaves the width array already
// overwritten when the error passes through the convertor.
class FailingWidthLines : public TVectorLines {
public:
    bool Fail = false;
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t index, uint8_t* widths) override {
        TVectorLines::DoGetPhysicalCharWidths(text, len, index, widths);
        if (Fail) throw std::runtime_error("measuring failed");
    }
};

TEST(ConvertorFailure, AFailedMeasurementLeavesNoStaleCache) {
    FailingWidthLines lines;
    lines.SetText("a\tb\n\t");
    lines.SetTabWidth(4);
    auto& conv = lines.ColumnConvertor();
    EXPECT_EQ(conv.LogicalToPhysicalShort(0, 3), 5);
    lines.Fail = true;
    EXPECT_THROW(conv.LogicalToPhysicalShort(1, 2), std::runtime_error);
    lines.Fail = false;
    EXPECT_EQ(conv.CurrentLine(), -1);
    // Index -1 now matches the forgotten line: it must still measure as a
    // line outside the list (every column one byte), not as the half-done tab.
    EXPECT_EQ(conv.PhysicalToLogicalShort(-1, 3), 3);
    // Had the 4 cells of the tab survived, byte 2 would be at column 5.
    EXPECT_EQ(conv.LogicalToPhysicalShort(-1, 2), 2);
    EXPECT_EQ(conv.LogicalToPhysicalShort(0, 3), 5);
}

TEST_F(ConvertorTest, AdoptedWidthsServeTheirKey) {
    lines.SetText("abc");
    // The caller supplies the widths under a key that is no line index. Byte 3 then follows 1 + 5
    // cells and lands on column 7, without the list measuring anything.
    conv().AdoptWidthsForLine(-9, {1, 5, 1});
    int32_t offset = 0;
    EXPECT_EQ(conv().LogicalToPhysical(-9, 3, offset, ccmDefault, 0), 7);
    EXPECT_EQ(lines.WidthCalls(), 0);
    EXPECT_EQ(conv().CurrentWidthCount(), 3);
    // A real line measures anew.
    EXPECT_EQ(L2P(3), 3);
    EXPECT_EQ(lines.WidthCalls(), 1);
}

TEST_F(ConvertorTest, WidthArrayShrinksOnlyAfterTwentyOneOversizedPreparations) {
    lines.SetText(std::string(10000, 'x') + "\n" + std::string(100, 'y') + "\n" + std::string(100, 'z'));
    conv().PrepareWidthsForLine(0);
    EXPECT_EQ(conv().AllocatedCount(), 10000);
    conv().PrepareWidthsForLine(1, true);  // the previous length still counts
    EXPECT_EQ(conv().ShrinkCounter(), 0);
    // The loop switches between the two short lines. Counting starts only with the second short
    // preparation, so it takes 22 of them to bring the counter to 21.
    for (int32_t k = 1; k <= 20; ++k) {
        conv().PrepareWidthsForLine(1 + k % 2, true);
        EXPECT_EQ(conv().ShrinkCounter(), k);
        EXPECT_EQ(conv().AllocatedCount(), 10000);
    }
    conv().PrepareWidthsForLine(1, true);
    EXPECT_EQ(conv().ShrinkCounter(), 21);
    // The array falls to 1024 entries, not to the 100 in use, so capacity and CurrentWidthCount
    // must not be confused.
    EXPECT_EQ(conv().AllocatedCount(), 1024);
    EXPECT_EQ(conv().CurrentWidthCount(), 100);
    conv().PrepareWidthsForLine(0, true);  // grows again and resets the counter
    EXPECT_EQ(conv().AllocatedCount(), 10000);
    EXPECT_EQ(conv().ShrinkCounter(), 0);
}

// Random byte lines, biased toward the bytes that matter: continuation bytes,
// lead bytes, combining leads, Hebrew, CJK and tabs.
std::string RandomLine(std::mt19937& rng, size_t maxLen) {
    static const unsigned char kPool[] = {'a', 'b', ' ', '\t', 0x80, 0x81, 0x90, 0xA9, 0xB8, 0xBF, 0xC0, 0xC3, 0xCC,
                                          0xCD, 0xD7, 0xD9, 0xE0, 0xE2, 0xE4, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x00};
    std::uniform_int_distribution<size_t> lenDist(0, maxLen);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<size_t> poolDist(0, sizeof(kPool) - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    const size_t len = lenDist(rng);
    std::string s;
    // About one byte in four is arbitrary, the others come from the pool. The result is often
    // invalid UTF-8, and may be empty.
    for (size_t i = 0; i < len; ++i)
        s.push_back(static_cast<char>(pick(rng) == 0 ? anyByte(rng) : kPool[poolDist(rng)]));
    return s;
}

TEST(ColumnConversionProperties, RandomBytesStayInsideAndRoundTrip) {
    // The fixed seed repeats the same lines on every run with the same standard library, so the
    // round number in a failure message is enough to find the line again.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 2000; ++round) {
        TVectorLines lines;
        const std::string text = RandomLine(rng, 40);
        lines.Add(text);
        // The three settings change with different periods to mix them. Right-to-left rounds are
        // odd and wide CJK rounds even, so these two never meet. With tab width 0 a tab must still
        // take at least one cell, as the width check below demands.
        lines.SetTabWidth(round % 3 == 0 ? 0 : 4);
        lines.SetWideCjk(round % 2 == 0);
        lines.SetRtlHebrew(round % 4 == 1);
        // The stepping routines get an exactly sized heap copy, so that a
        // read past the line's end is caught by the address sanitizer.
        const auto buf = std::make_unique<char[]>(text.size() + 1);
        std::copy(text.begin(), text.end(), buf.get());
        const std::string_view line(buf.get(), text.size());
        const int32_t n = static_cast<int32_t>(text.size());

        std::vector<uint8_t> widths;
        lines.GetPhysicalCharWidthsOfLine(widths, 0);
        int32_t cells = 0;
        for (int32_t i = 0; i < n; ++i) {
            const bool start = Utf8IsCharStartAt(line, static_cast<size_t>(i));
            // every character start that is not a combining mark takes a cell
            if (start && !Utf8IsCombiningMarkAt(line, static_cast<size_t>(i))) {
                ASSERT_GE(WidthCells(widths[static_cast<size_t>(i)]), 1) << "round " << round << " byte " << i;
            }
            if (!start) {
                ASSERT_EQ(WidthCells(widths[static_cast<size_t>(i)]), 0);
            }
            cells += WidthCells(widths[static_cast<size_t>(i)]);
        }

        auto& conv = lines.ColumnConvertor();
        for (int32_t logPos = 1; logPos <= n + 3; ++logPos) {
            const int32_t phys = conv.LogicalToPhysicalShort(0, logPos);
            ASSERT_GE(phys, 1);
            // cells + 1 is the column of the line end. Only bytes beyond n + 1 may go further, one
            // column each.
            ASSERT_LE(phys, cells + 1 + std::max(0, logPos - n - 1)) << "round " << round;
            // Bytes without a cell share their column with another byte, so only bytes that own a
            // cell, and positions past the end, can be expected to come back unchanged.
            const bool stop = logPos > n || WidthCells(widths[static_cast<size_t>(logPos - 1)]) > 0;
            if (stop) {
                ASSERT_EQ(conv.PhysicalToLogicalShort(0, phys), logPos) << "round " << round << " pos " << logPos;
            }
        }
        for (int32_t physPos = 1; physPos <= cells + 3; ++physPos) {
            for (uint32_t flags : {0u, lpfRoundToStart, lpfRoundToEnd}) {
                for (int32_t mode = 0; mode <= 3; ++mode) {
                    int32_t offset = 0;
                    const int32_t logPos = conv.PhysicalToLogical(0, physPos, offset, static_cast<TVorColumnConvertMode>(mode), flags);
                    ASSERT_GE(logPos, 1);
                    if (physPos <= cells) {
                        // Rounding to the end of the last character may give n + 1, the line end,
                        // but nothing beyond it while the column is still on the text.
                        ASSERT_LE(logPos, n + 1) << "round " << round;
                    }
                    ASSERT_GE(offset, 0);
                }
            }
        }
        // Stepping: forward from 1 visits every caret stop, backward the same.
        std::vector<int32_t> forward{1};
        while (forward.back() <= n) {
            // The last step has to land on n + 1, hence the flag. The check that each step
            // advances also keeps this loop from running forever.
            const int32_t next = Utf8BytePosAddChars(line, forward.back(), 1, bpfAllowPastEol);
            ASSERT_GT(next, forward.back()) << "round " << round;
            forward.push_back(next);
        }
        ASSERT_EQ(forward.back(), n + 1);
        // The first and last entries are left out: byte 1 may be a stray continuation byte, and n
        // + 1 has no character.
        for (size_t k = 1; k + 1 < forward.size(); ++k)
            ASSERT_TRUE(Utf8BytePosIsAtChar(line, forward[k], 0)) << "round " << round;
        std::vector<int32_t> backward{n + 1};
        while (backward.back() > 1) backward.push_back(Utf8BytePosAddChars(line, backward.back(), -1, 0));
        ASSERT_EQ(std::vector<int32_t>(backward.rbegin(), backward.rend()), forward) << "round " << round;
        for (int32_t pos = 0; pos <= n + 1; ++pos) {
            // Runs through every combination of the three lowest flag bits.
            for (uint32_t flags = 0; flags < 8; ++flags) {
                const int32_t adjusted = Utf8BytePosAdjustToChar(line, pos, flags);
                if (pos >= 1 && pos <= n && adjusted <= n) {
                    ASSERT_TRUE(Utf8BytePosIsAtChar(line, adjusted, flags & bpfNoCombining)) << "round " << round;
                }
                for (int32_t count : {-2, 1, 3}) {
                    const int32_t moved = Utf8BytePosAddChars(line, pos, count, flags);
                    // Position 0 is allowed as input and may stay 0, but a move from 1 or more
                    // must not fall below 1.
                    ASSERT_GE(moved, std::min(pos, 1));
                }
            }
        }
    }
}

}  // namespace
}  // namespace vor
