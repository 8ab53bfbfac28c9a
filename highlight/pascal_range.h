#pragma once
// The state of the Pascal highlighter at a line end, and its range list,
// which keeps the levels of the conditional-directive and region folds per
// line beside the interned state.

#include <cstdint>
#include <memory>

#include "base/int_helpers.h"
#include "highlight/fold_range.h"
#include "highlight/highlighter_range_list.h"
#include "highlight/pascal_types.h"

namespace vor {

// Adds an int16 delta that stops at the type's bounds instead of wrapping:
// a text with tens of thousands of unmatched openers must still scan.
constexpr int16_t SaturatingAdd16(int16_t value, int32_t delta) {
    const int32_t r = static_cast<int32_t>(value) + delta;
    if (r > INT16_MAX) return INT16_MAX;
    if (r < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(r);
}

class TVorPasHighlighterRange : public TVorCustomHighlighterRange {
public:
    TVorPasHighlighterRange() = default;

    std::unique_ptr<TVorCustomHighlighterRange> NewInstance() const override;
    int Compare(const TVorCustomHighlighterRange& other) const override;
    int32_t MaxFoldLevel() const override { return 100; }
    // The base fields, bracket level, both fixes and token state; the mode,
    // nested comments and type helpers keep their values.
    void Clear() override;
    void Assign(const TVorCustomHighlighterRange* source) override;
    uint64_t OwnFieldsHash() const override;

    TPascalCompilerMode Mode = pcmDelphi;
    bool NestedComments = false;
    int32_t BracketNestLevel = 0;
    // 0, or minus the blocks this line closed for the line before, counted
    // in nest levels and in fold levels.
    int32_t LastLineNestFix = 0;
    int16_t LastLineFoldFix = 0;
    bool TypeHelpers = false;
    TPasTokenState TokenState = ptsNone;
};

// Per line, beside the state: the conditional-directive level at the line
// end and its minimum on the line, the region level and its minimum.
struct TVorPasDirectiveLevels {
    int16_t IfDefEnd = 0;
    int16_t IfDefMin = 0;
    int16_t RegionEnd = 0;
    int16_t RegionMin = 0;
    friend bool operator==(const TVorPasDirectiveLevels&, const TVorPasDirectiveLevels&) = default;
};

// The levels are the extra value of the list's table entries, so a line
// still holds one small index.
class TVorHighlighterPasRangeList : public TVorHighlighterRangeList {
public:
    TVorHighlighterPasRangeList() = default;

    // All zeros outside 0 .. Count() - 1.
    TVorPasDirectiveLevels DirectiveLevels(int32_t index) const;
    void SetDirectiveLevels(int32_t index, const TVorPasDirectiveLevels& levels);
    // The state and the levels of a line at once; answers whether either
    // changed.
    bool SetRangeAndLevels(int32_t index, TVorRangeValue value, const TVorPasDirectiveLevels& levels);
};

}  // namespace vor
