// The width passes of the real view stack: tab stops, wide characters,
// combining marks, right-to-left runs with neutral stretches, and broken
// UTF-8 at the line end, each measured through the top of the stack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/view_stack.h"
#include "text/width_layers.h"

namespace vor {
namespace {

using test::TViewStack;

// Puts lines into the store at the bottom of a real view stack and checks what its top view
// answers about their widths. The main table compares the width bytes of a whole line, and later
// tests check the same rules with UTF-8 switched off, as a mapping between bytes and columns, and
// directly on single code points. One more test pins down which layer serves which group of calls,
// since the measurements depend on that order.
constexpr uint8_t R = kWidthRtlBit;

// Replaces the whole text with the one line, so a single stack can serve many cases without one
// leaking into the next.
std::vector<uint8_t> TopWidths(TViewStack& s, const std::string& line) {
    s.SetLines({line});
    std::vector<uint8_t> w;
    s.Top().GetPhysicalCharWidthsOfLine(w, 0);
    return w;
}

struct WidthCase {
    const char* name;
    std::string line;
    // One entry per byte: the first byte of a character holds its cells, with R added in a
    // right-to-left run, and its remaining bytes hold 0.
    std::vector<uint8_t> widths;
};

TEST(WidthLayers, TableThroughTheWholeStack) {
    // A neutral gets R only when the run goes on after it: the space between two Hebrew letters
    // has it, the two spaces after the last one do not. A tab in a run carries both parts, so
    // after one Hebrew cell it is 3 | R.
    const WidthCase cases[] = {
        // Tab width 4: a tab at every column of a stop.
        {"tab at column 1", "\t", {4}},
        {"tab at column 2", "a\t", {1, 3}},
        {"tab at column 3", "ab\t", {1, 1, 2}},
        {"tab at column 4", "abc\t", {1, 1, 1, 1}},
        {"tab at the next stop", "abcd\t", {1, 1, 1, 1, 4}},
        {"two tabs", "\t\t", {4, 4}},
        {"tab after a wide character", "\xE4\xB8\xAD\t", {2, 0, 0, 2}},
        {"tab after two wide characters", "\xE4\xB8\xAD\xE6\x96\x87\t", {2, 0, 0, 2, 0, 0, 4}},
        {"tab after a two-byte letter", "\xC3\xA9\t", {1, 0, 3}},
        {"tab after a combined letter", "e\xCC\x81\t", {1, 0, 0, 3}},
        // Wide characters.
        {"U+4E00", "\xE4\xB8\x80", {2, 0, 0}},
        {"U+0E00 stays narrow", "\xE0\xB8\x80", {1, 0, 0}},
        {"U+1F600 is wide", "\xF0\x9F\x98\x80", {2, 0, 0, 0}},
        {"U+1F400 stays narrow", "\xF0\x9F\x90\x80", {1, 0, 0, 0}},
        {"U+2E9A is in the list", "\xE2\xBA\x9A", {2, 0, 0}},
        {"U+D7A4 is in the list", "\xED\x9E\xA4", {2, 0, 0}},
        {"U+1100 first of the list", "\xE1\x84\x80", {2, 0, 0}},
        {"U+FFE6 last of its range", "\xEF\xBF\xA6", {2, 0, 0}},
        {"U+FFE7 after it", "\xEF\xBF\xA7", {1, 0, 0}},
        {"U+20000 plane two", "\xF0\xA0\x80\x80", {2, 0, 0, 0}},
        {"full-width A", "\xEF\xBC\xA1", {2, 0, 0}},
        {"combining mark after a wide character", "\xE4\xB8\xAD\xCC\x81", {2, 0, 0, 0, 0}},
        // Right-to-left runs and neutral stretches.
        {"hebrew between latin", "a\xD7\x90 \xD7\x91 b", {1, 1 | R, 0, 1 | R, 1 | R, 0, 1, 1}},
        {"trailing neutrals leave the run", "\xD7\x90  ", {1 | R, 0, 1, 1}},
        {"digits inside a run", "\xD7\x90 12 \xD7\x91", {1 | R, 0, 1 | R, 1 | R, 1 | R, 1 | R, 1 | R, 0}},
        {"leading neutrals stay outside", " 1\xD7\x90", {1, 1, 1 | R, 0}},
        {"solidus ends a run", "\xD7\x90/\xD7\x91", {1 | R, 0, 1, 1 | R, 0}},
        {"tab inside a run keeps the bit", "\xD7\x90\t\xD7\x91", {1 | R, 0, 3 | R, 1 | R, 0}},
        {"arabic letters", "\xD8\xA8\xD8\xA7", {1 | R, 0, 1 | R, 0}},
        {"arabic-indic digits are neutral", "a\xDB\xB1", {1, 1, 0}},
        {"wide and right-to-left (U+17000)", "\xF0\x97\x80\x80", {2 | R, 0, 0, 0}},
        // Broken UTF-8 at the line end: every byte of it is a character.
        {"cut CJK at the end", "ab\xE4\xB8", {1, 1, 1, 1}},
        {"lone lead at the end", "a\xE4", {1, 1}},
        {"cut four-byte at the end", "\xF0\x9F\x98", {1, 1, 1}},
        {"lead F1 and above is left alone", "\xF1\x80\x80\x80", {1, 0, 0, 0}},
        {"cut hebrew after a run", "\xD7\x90 \xD7", {1 | R, 0, 1, 1}},
        {"broken sequence inside", "\xE4\xB8" "a\t", {1, 1, 1, 1}},
    };
    // With tab width 4 a tab fills up to the next stop: after two cells it takes 2, after four it
    // takes a full 4. Trimming is on, yet trailing spaces are still expected to have widths.
    TViewStack s(true, 4);
    for (const auto& c : cases) EXPECT_EQ(TopWidths(s, c.line), c.widths) << c.name;
}

TEST(WidthLayers, NotUtf8LeavesOnlyTheTabs) {
    TViewStack s(true, 4);
    s.store.SetIsUtf8(false);
    // Each byte now counts as one cell, so the tab starts after three cells and has 1 left.
    EXPECT_EQ(TopWidths(s, "\xE4\xB8\xAD\t"), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(TopWidths(s, "\xD7\x90 a"), (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST(WidthLayers, PhysicalColumnsOfTabsAndWideCharacters) {
    TViewStack s(true, 8);
    // The literal is split before c because a hex escape would otherwise take the c as one more
    // digit.
    s.SetLines({"a\tb\xE4\xB8\xAD" "c"});
    // a: 1, tab: 2..8, b: 9, wide: 10..11, c: 12, end 13.
    const int32_t expected[] = {1, 2, 9, 10, 0, 0, 12, 13};
    for (int32_t byte = 1; byte <= 8; ++byte) {
        // Bytes 5 and 6 lie inside the wide character and have no column of their own. Byte 8 is
        // one past the seven bytes of the line and must give the end column, 13.
        if (expected[byte - 1] == 0) continue;
        EXPECT_EQ(s.Top().LogicalToPhysicalPos(TPoint{byte, 1}).x, expected[byte - 1]) << byte;
    }
    // Columns 2 to 8 all belong to the tab, so a column within it leads back to its byte, 2.
    EXPECT_EQ(s.Top().PhysicalToLogicalPos(TPoint{5, 1}).x, 2);   // inside the tab
    EXPECT_EQ(s.Top().PhysicalToLogicalPos(TPoint{11, 1}).x, 4);  // second cell of the wide character
}

TEST(WidthLayers, GroupTargetsOfTheStack) {
    TViewStack s;
    // Width calls go from the tabs through bidi and wide to the store and pass over the trimmer,
    // while edits go from the tabs straight to the trimmer.
    EXPECT_EQ(s.tabs->GroupTarget(lgWidths), s.bidi);
    EXPECT_EQ(s.tabs->GroupTarget(lgEdit), s.trimmer);
    EXPECT_EQ(s.tabs->GroupTarget(lgViewMapping), &s.store);
    EXPECT_EQ(s.bidi->GroupTarget(lgWidths), s.wide);
    EXPECT_EQ(s.wide->GroupTarget(lgWidths), &s.store);
    EXPECT_EQ(s.manager->TopView(), s.tabs);
    // The trimmer's display view lies directly on the store's.
    EXPECT_EQ(s.trimmer->GetDisplayView()->LowerView(), s.store.GetDisplayView());
    // The three width layers put no display view of their own in the chain, so the top answers the
    // trimmer's.
    EXPECT_EQ(s.tabs->GetDisplayView(), s.trimmer->GetDisplayView());
}

TEST(WidthLayers, CodePointClasses) {
    EXPECT_TRUE(IsDoubleWidthCodePoint(0x3097));
    // Narrow, although U+1F600 in the table above is wide: the wide set is made of ranges, not of
    // everything above some limit.
    EXPECT_FALSE(IsDoubleWidthCodePoint(0x1F43E));
    EXPECT_FALSE(IsDoubleWidthCodePoint(0x1F686));
    EXPECT_FALSE(IsDoubleWidthCodePoint(0x0E00));
    // The solidus ends a run where the full stop just before it in code order does not.
    EXPECT_EQ(BidiClassOfCodePoint(0x2F), bcLeftToRight);
    EXPECT_EQ(BidiClassOfCodePoint(0x2E), bcNeutral);
    // Digits are neutral even with right-to-left code points close by, as the next line shows.
    EXPECT_EQ(BidiClassOfCodePoint(0x06F5), bcNeutral);
    EXPECT_EQ(BidiClassOfCodePoint(0x06EF), bcRightToLeft);
    EXPECT_EQ(BidiClassOfCodePoint(0x1D7CE), bcNeutral);
    EXPECT_EQ(BidiClassOfCodePoint(0x1D800), bcRightToLeft);
}

}  // namespace
}  // namespace vor
