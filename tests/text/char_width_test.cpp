/*
 * Pins how the bytes of a line are grouped into characters, first as a width for each byte, then
 * as byte positions that are stepped, tested and adjusted. The tests are tables of cases run
 * through the convertor's free functions, and they share no state. All of them rest on one
 * grouping: a well-formed sequence is one character, a combining mark joins the character before
 * it, and a malformed byte stands alone. A change to that grouping has to agree across all the
 * tables.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "text/logical_physical_convertor.h"

namespace vor {
namespace {

std::vector<uint8_t> BaseWidths(const std::string& s, bool utf8 = true) {
    // The filler 0xEE is neither 0 nor 1, the only widths the tables expect, so a byte the call
    // leaves unwritten fails the comparison.
    std::vector<uint8_t> w(s.size(), 0xEE);
    GetBaseCharWidths(s, utf8, w.data());
    return w;
}

struct WidthCase {
    const char* name;
    std::string text;
    // One entry per byte of the text: 1 where a character starts, 0 on its later bytes and on
    // every byte of a mark that joins its base.
    std::vector<uint8_t> widths;
};

TEST(BaseCharWidths, CharacterStartsCombiningMarksAndMalformedBytes) {
    // Neighbouring code points such as U+036F and U+0370 pin the edge of a combining range. Some
    // literals are split because a hex escape takes in every hex digit after it: "\x80a" would be
    // one escape, not two bytes.
    const WidthCase cases[] = {
        {"ascii and two-byte", "a\xC3\xA9", {1, 1, 0}},
        {"combining acute", "e\xCC\x81", {1, 0, 0}},
        {"three-byte CJK is one cell here", "\xE4\xB8\xAD", {1, 0, 0}},
        {"four-byte", "\xF0\x9F\x98\x80", {1, 0, 0, 0}},
        {"tab", "\t", {1}},
        {"stray continuation", "\x80" "a", {1, 1}},
        {"lead at line end", "\xC3", {1}},
        {"lead without continuation", "\xC3" "a", {1, 1}},
        {"sequence cut by line end", "\xE4\xB8", {1, 1}},
        {"surplus continuation", "\xC3\xA9\xA9", {1, 0, 1}},
        {"never a lead", "\xFF\x80\xC0\x80", {1, 1, 1, 1}},
        {"combining lead cut off", "\xCC", {1}},
        {"mark at line start is a character", "\xCC\x81", {1, 0}},
        {"U+036F combines", "a" "\xCD\xAF", {1, 0, 0}},
        {"U+0370 does not", "a" "\xCD\xB0", {1, 1, 0}},
        {"U+061A combines", "a" "\xD8\x9A", {1, 0, 0}},
        {"U+061B does not", "a" "\xD8\x9B", {1, 1, 0}},
        {"U+0670 combines", "a" "\xD9\xB0", {1, 0, 0}},
        {"U+0671 does not", "a" "\xD9\xB1", {1, 1, 0}},
        {"U+06DC combines", "a" "\xDB\x9C", {1, 0, 0}},
        {"U+06DD does not", "a" "\xDB\x9D", {1, 1, 0}},
        {"U+06E8 combines", "a" "\xDB\xA8", {1, 0, 0}},
        {"U+06E9 does not", "a" "\xDB\xA9", {1, 1, 0}},
        {"U+08E4 combines", "a" "\xE0\xA3\xA4", {1, 0, 0, 0}},
        {"U+08E3 does not", "a" "\xE0\xA3\xA3", {1, 1, 0, 0}},
        {"U+1DC0 combines", "a" "\xE1\xB7\x80", {1, 0, 0, 0}},
        {"U+20D0 combines", "a" "\xE2\x83\x90", {1, 0, 0, 0}},
        {"U+20CF does not", "a" "\xE2\x83\x8F", {1, 1, 0, 0}},
        {"U+FE20 combines", "a" "\xEF\xB8\xA0", {1, 0, 0, 0}},
        {"U+FE30 does not", "a" "\xEF\xB8\xB0", {1, 1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseWidths(c.text), c.widths) << c.name;
    // Without UTF-8 each byte is a character of its own, so é gives 1, 1 here and 1, 0 in the
    // table.
    EXPECT_EQ(BaseWidths("a\xC3\xA9", false), std::vector<uint8_t>({1, 1, 1}));
}

struct AddCase {
    const char* name;
    std::string line;
    // The position is a byte position counted from 1, so size + 1 is just past the end; the count
    // is in characters, negative to go back.
    int32_t logPos, count;
    uint32_t flags;
    int32_t expected;
};

TEST(Utf8BytePosAddChars, StepsOverSequencesAndCombiningMarks) {
    const std::string ae = "a\xC3\xA9";
    const std::string eAcute = "e\xCC\x81";
    // Past the end each step is one position: from 6 in the three-byte line, three steps back go
    // 5, 4, 2. Without bpfAllowPastEol a move forward stops at the last character's start, and a
    // move back stops at 1. Zero steps leave even a position inside a sequence as it is.
    const AddCase cases[] = {
        {"zero steps", ae, 3, 0, 0, 3},
        {"onto two-byte", ae, 1, 1, 0, 2},
        {"past end", ae, 2, 1, bpfAllowPastEol, 4},
        {"back over two-byte", ae, 4, -1, 0, 2},
        {"stays on last start without flag", ae, 2, 1, 0, 2},
        {"two forward", ae, 1, 2, bpfAllowPastEol, 4},
        {"further past end", ae, 4, 1, bpfAllowPastEol, 5},
        {"back from past end", ae, 6, -3, 0, 2},
        {"from inside a sequence", ae, 3, -1, 0, 2},
        {"combining mark skipped", eAcute, 1, 1, bpfAllowPastEol, 4},
        {"combining mark counted", eAcute, 1, 1, bpfAllowPastEol | bpfNoCombining, 2},
        {"back over combining", eAcute, 4, -1, bpfAllowPastEol, 1},
        {"back onto combining", eAcute, 4, -1, bpfNoCombining, 2},
        {"from the mark", eAcute, 2, 1, bpfAllowPastEol, 4},
        {"mark at line start", "\xCC\x81" "a", 1, 1, 0, 3},
        {"back to mark at line start", "\xCC\x81" "a", 3, -1, 0, 1},
        {"stray continuations", "\x80\x80", 1, 1, 0, 2},
        {"stray continuations to end", "\x80\x80", 2, 1, bpfAllowPastEol, 3},
        {"lead without continuation", "\xC3" "a\xA9", 1, 2, 0, 3},
        {"cut sequence", "\xE4\xB8", 1, 1, 0, 2},
        {"end without flag", "ab", 1, 5, 0, 2},
        {"end with flag", "ab", 1, 5, bpfAllowPastEol, 6},
        {"empty line", "", 1, 3, bpfAllowPastEol, 4},
        {"empty line back", "", 4, -5, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8BytePosAddChars(c.line, c.logPos, c.count, c.flags), c.expected) << c.name;
}

struct AtCase {
    std::string line;
    int32_t logPos;
    uint32_t flags;
    bool expected;
};

TEST(Utf8BytePosIsAtChar, Starts) {
    const std::string ae = "a\xC3\xA9";
    const std::string eAcute = "e\xCC\x81";
    // Position 4 is just past the three-byte line and counts as a start only with bpfAllowPastEol.
    // A mark's first byte counts with bpfNoCombining, or where no base precedes it.
    const AtCase cases[] = {
        {ae, 0, 0, false},          {ae, 1, 0, true},        {ae, 2, 0, true},
        {ae, 3, 0, false},          {ae, 4, 0, false},       {ae, 4, bpfAllowPastEol, true},
        {eAcute, 2, 0, false},      {eAcute, 2, bpfNoCombining, true},
        {eAcute, 3, bpfNoCombining, false},                  {"\xCC\x81", 1, 0, true},
        {"\x80\x80", 2, 0, true},   {"\xC3\xA9\xA9", 3, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8BytePosIsAtChar(c.line, c.logPos, c.flags), c.expected)
            << "pos " << c.logPos << " flags " << c.flags;
}

TEST(Utf8BytePosAdjustToChar, MovesOntoStarts) {
    const std::string ae = "a\xC3\xA9";
    const std::string eAcuteB = "e\xCC\x81" "b";
    // The count is 0 throughout and is not passed on. Position 3 lies inside é: it goes back to 2,
    // or with bpfToNext on to 4, but 4 is past the end, so without bpfAllowPastEol the answer is 2
    // again.
    const AddCase cases[] = {
        {"back onto lead", ae, 3, 0, 0, 2},
        {"next, clipped to line", ae, 3, 0, bpfToNext, 2},
        {"next past end", ae, 3, 0, bpfToNext | bpfAllowPastEol, 4},
        {"below 1 unchanged", ae, 0, 0, 0, 0},
        {"past end unchanged", ae, 5, 0, 0, 5},
        {"mark to its base", eAcuteB, 2, 0, 0, 1},
        {"mark to next", eAcuteB, 2, 0, bpfToNext, 4},
        {"mark kept", eAcuteB, 2, 0, bpfNoCombining, 2},
        {"inside mark, marks count", eAcuteB, 3, 0, bpfNoCombining, 2},
        {"inside mark to next, marks count", eAcuteB, 3, 0, bpfToNext | bpfNoCombining, 4},
        {"already a start", eAcuteB, 4, 0, bpfToNext, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8BytePosAdjustToChar(c.line, c.logPos, c.flags), c.expected) << c.name;
}

}  // namespace
}  // namespace vor
