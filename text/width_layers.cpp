/*
 * Computes per-byte cell widths for a UTF-8 line: first whether a character takes two cells, then
 * whether it belongs to a right-to-left run. Both layers work alike: the inherited method fills
 * the width bytes, then a pass over the text adjusts them in place. The passes share DecodeUtf8At
 * and a binary search over sorted range tables. The cell count sits in the low bits and the
 * direction in kWidthRtlBit; each pass leaves the other's part alone and skips bytes of width 0,
 * so neither depends on the other having run.
 */
#include "text/width_layers.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/logical_physical_convertor.h"

namespace vor {

namespace {

// Both ends are inclusive, so a single code point has first equal to last.
struct TRange {
    uint32_t first;
    uint32_t last;
};

// Sorted, not overlapping.
constexpr TRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x2705, 0x2705},
    {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},   {0x3041, 0x4DBF},   {0x4E00, 0xA4C6},
    {0xA960, 0xA97C},   {0xAC00, 0xD7E3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6B},
    {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x16FF0, 0x16FF1}, {0x17000, 0x187F7},
    {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1B000, 0x1B11E}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167},
    {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F3FE}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F685}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F978}, {0x1F97A, 0x1F9CB}, {0x1F9CD, 0x1F9FF},
    {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7A}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAA8}, {0x1FAB0, 0x1FAB6},
    {0x1FAC0, 0x1FAC2}, {0x1FAD0, 0x1FAD6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The gaps 0x06F0-0x06F9 and 0x1D7CE-0x1D7FF are entries of kNeutral. BidiClassOfCodePoint
// searches this table first, so a code point listed in both would count as right-to-left.
constexpr TRange kRightToLeft[] = {
    {0x0590, 0x06EF}, {0x06FA, 0x08FF}, {0xFB1D, 0xFDCF}, {0xFDF0, 0xFDFF},
    {0xFE70, 0xFEFF}, {0x10800, 0x1D7CD}, {0x1D800, 0x1EFFF},
};

// The lead byte of the smallest right-to-left code point.
constexpr unsigned char kFirstRightToLeftLead = 0xD6;

// Characters without a direction of their own: they join a right-to-left run only when another
// right-to-left character follows before any left-to-right one.
constexpr TRange kNeutral[] = {
    {0x09, 0x09},       {0x20, 0x2E},       {0x30, 0x40},       {0x5B, 0x60},     {0x7B, 0x7E},
    {0xB2, 0xB3},       {0xB9, 0xB9},       {0x06F0, 0x06F9},   {0x2070, 0x2070}, {0x2074, 0x2079},
    {0x2080, 0x2089},   {0x2488, 0x249B},   {0xFF10, 0xFF19},   {0x1D7CE, 0x1D7FF}, {0x1F100, 0x1F10A},
};

// Ranges may touch but not share a code point: {1, 2}, {3, 4} passes, {1, 3}, {3, 4} does not.
template <size_t N>
constexpr bool Sorted(const TRange (&ranges)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (ranges[i].first > ranges[i].last) return false;
        if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
    }
    return true;
}
// InRanges searches by halves and would miss entries in an unsorted table, so a misplaced range
// stops the build.
static_assert(Sorted(kWide) && Sorted(kRightToLeft) && Sorted(kNeutral));
// 0x0590 >> 6 is 0x16, and 0xC0 | 0x16 gives 0xD6. The formula is that of a two-byte sequence, so
// it holds only while the first entry lies below 0x800.
static_assert((0xC0 | (kRightToLeft[0].first >> 6)) == kFirstRightToLeftLead);

template <size_t N>
bool InRanges(const TRange (&ranges)[N], uint32_t cp) {
    // The first range that ends at or after cp.
    const TRange* it = std::lower_bound(std::begin(ranges), std::end(ranges), cp,
                                        [](const TRange& r, uint32_t v) { return r.last < v; });
    // The range found may start beyond cp: for 0x2330 the search stops at 0x23E9-0x23EC, whose
    // first is greater, so the answer is false.
    return it != std::end(ranges) && it->first <= cp;
}

// Plain char may be signed; without the cast a byte such as 0xD6 could turn negative and fail the
// comparisons with lead bytes.
unsigned char ByteAt(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

// The lowest entry of kWide is 0x1100, so the comparison spares smaller code points the search. An
// entry below 0x1000 would never be found.
bool IsDoubleWidthCodePoint(uint32_t codePoint) { return codePoint >= 0x1000 && InRanges(kWide, codePoint); }

// The classes of the ASCII characters, looked up without a search.
constexpr auto kAsciiBidiClasses = [] {
    // Filled at compile time from kNeutral alone, since kRightToLeft has nothing below 0x80.
    // Letters, control characters other than tab, and '/' come out as left-to-right.
    std::array<TVorBidiClass, 128> classes{};
    for (uint32_t c = 0; c < 128; ++c) {
        classes[c] = bcLeftToRight;
        for (const TRange& r : kNeutral)
            if (r.first <= c && c <= r.last) classes[c] = bcNeutral;
    }
    return classes;
}();

TVorBidiClass BidiClassOfCodePoint(uint32_t codePoint) {
    if (codePoint < kAsciiBidiClasses.size()) return kAsciiBidiClasses[codePoint];
    if (InRanges(kRightToLeft, codePoint)) return bcRightToLeft;
    if (InRanges(kNeutral, codePoint)) return bcNeutral;
    return bcLeftToRight;
}

// When the answer is false, codePoint keeps its former value, so callers must test the result
// before using it.
bool DecodeUtf8At(std::string_view text, size_t index, uint32_t& codePoint) {
    if (index >= text.size()) return false;
    const unsigned char b0 = ByteAt(text, index);
    if (b0 < 0x80) {
        codePoint = b0;
        return true;
    }
    // Utf8CharLenAt answers 1 for a sequence that is broken or cut by the
    // line end, so nothing past the line is read.
    const int32_t len = Utf8CharLenAt(text, index);
    if (len < 2) return false;
    // The mask strips the length bits of the lead byte, then each following byte adds six bits: E1
    // 84 80 gives 0x1, 0x44 and finally 0x1100.
    uint32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int32_t k = 1; k < len; ++k) cp = (cp << 6) | (ByteAt(text, index + static_cast<size_t>(k)) & 0x3F);
    codePoint = cp;
    return true;
}

void ApplyDoubleWidths(std::string_view text, uint8_t* widths) {
    // Wide characters start at 0xE1 or above.
    if (MaxByteOf(text) < 0xE1) return;
    for (size_t i = 0; i < text.size(); ++i) {
        // A byte that the layers below gave no cells must stay at 0, even if a wide character
        // starts there.
        if (widths[i] == 0) continue;
        const unsigned char b = ByteAt(text, i);
        // Lead byte 0xF0 reaches up to 0x3FFFF, which covers the last entry of kWide. An entry
        // from 0x40000 on would need a higher limit here.
        if (b < 0xE1 || b > 0xF0) continue;
        uint32_t cp = 0;
        if (!DecodeUtf8At(text, i, cp)) continue;
        // Replaces the cell count but keeps the direction bit: 0x01 becomes 0x02, and 0x81 becomes
        // 0x82.
        if (IsDoubleWidthCodePoint(cp)) widths[i] = static_cast<uint8_t>((widths[i] & kWidthRtlBit) | 2);
    }
}

// Marks neutrals inside a run at once and takes the mark back if the run ends without another
// right-to-left character. With R for a two-byte right-to-left character, "a R, R b" has its Rs at
// bytes 2 and 6: the comma and space at 4 and 5 stay marked, while the space at 8 is marked and
// then cleared when b arrives.
void ApplyBidiRuns(std::string_view text, uint8_t* widths) {
    // The first right-to-left code point, U+0590, starts with 0xD6: without
    // such a byte no run starts, and a line without a run keeps its widths.
    if (MaxByteOf(text) < kFirstRightToLeftLead) return;
    bool inRun = false;
    constexpr size_t kNone = static_cast<size_t>(-1);
    // Start of the neutrals seen since the last character with a direction, or kNone when there
    // are none.
    size_t neutralStart = kNone;
    const auto clearFrom = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) widths[k] = static_cast<uint8_t>(widths[k] & ~kWidthRtlBit);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes without cells neither get the mark nor change the state, so they do not interrupt
        // a run.
        if (widths[i] == 0) continue;
        uint32_t cp = 0;
        // A byte of a broken sequence has no code point: it reads as a
        // left-to-right character of its own.
        const TVorBidiClass cls = DecodeUtf8At(text, i, cp) ? BidiClassOfCodePoint(cp) : bcLeftToRight;
        switch (cls) {
            case bcRightToLeft:
                widths[i] |= kWidthRtlBit;
                // The neutrals before this character now lie inside the run, so their marks become
                // final. Neutrals that came before the run's first character were never marked and
                // stay so.
                neutralStart = kNone;
                inRun = true;
                break;
            case bcNeutral:
                if (neutralStart == kNone) neutralStart = i;
                if (inRun) widths[i] |= kWidthRtlBit;
                break;
            case bcLeftToRight:
                if (inRun && neutralStart != kNone) clearFrom(neutralStart, i);
                neutralStart = kNone;
                inRun = false;
                break;
        }
    }
    // The line end closes a run as a left-to-right character would, so trailing spaces or
    // punctuation lose their mark.
    if (inRun && neutralStart != kNone) clearFrom(neutralStart, text.size());
}

void VorEditStringDoubleWidthChars::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex,
                                                           uint8_t* widths) {
    TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
    // The length is tested before the cast to size_t, which would turn a negative value into a
    // huge one.
    if (len <= 0 || !GetIsUtf8()) return;
    ApplyDoubleWidths(std::string_view(text, static_cast<size_t>(len)), widths);
}

void TVorEditStringBidiChars::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex,
                                                     uint8_t* widths) {
    TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
    if (len <= 0 || !GetIsUtf8()) return;
    ApplyBidiRuns(std::string_view(text, static_cast<size_t>(len)), widths);
}

}  // namespace vor
