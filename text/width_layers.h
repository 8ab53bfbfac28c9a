#pragma once
// Two view layers that refine the width bytes of a line between the
// trailing-space trimmer and the tab expander: VorEditStringDoubleWidthChars
// gives East Asian wide and full-width characters two cells, and
// TVorEditStringBidiChars marks the bytes of right-to-left runs (bit 7) so
// that the column conversion places them from right to left. Both let the
// layers below fill the widths first and leave lines that are not UTF-8
// alone.

#include <cstdint>
#include <string_view>

#include "text/edit_strings_linked.h"

namespace vor {

// Whether the code point takes two cells (the editor's own list: close to,
// but not the same as, the Unicode wide and full-width classes).
bool IsDoubleWidthCodePoint(uint32_t codePoint);

enum class TVorBidiClass : uint8_t { bcLeftToRight, bcRightToLeft, bcNeutral };
using enum TVorBidiClass;
TVorBidiClass BidiClassOfCodePoint(uint32_t codePoint);

// The code point of the complete, well-formed sequence that starts at byte
// `index` (0-based) of `text`; a byte that starts no complete sequence (a
// broken or cut one) yields false and is a character of its own.
bool DecodeUtf8At(std::string_view text, size_t index, uint32_t& codePoint);

// The two passes on width bytes already filled for `text` (text.size() bytes).
void ApplyDoubleWidths(std::string_view text, uint8_t* widths);
void ApplyBidiRuns(std::string_view text, uint8_t* widths);

class VorEditStringDoubleWidthChars : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override;
    // Wide characters start at a byte above 0x80: ASCII keeps its widths.
    bool PlainAsciiHasUnitWidths() override { return LowerPlainAsciiHasUnitWidths(); }
};

class TVorEditStringBidiChars : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override;
    // A run needs a right-to-left character, which ASCII has none of.
    bool PlainAsciiHasUnitWidths() override { return LowerPlainAsciiHasUnitWidths(); }
};

static_assert(LinkedGroupsOverriddenBy<VorEditStringDoubleWidthChars>() == VorEditStringDoubleWidthChars::kGroups);
static_assert(LinkedGroupsOverriddenBy<TVorEditStringBidiChars>() == TVorEditStringBidiChars::kGroups);

}  // namespace vor
