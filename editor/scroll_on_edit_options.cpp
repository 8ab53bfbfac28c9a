/*
 * Holds the settings for scrolling near the left and right borders and derives the column counts
 * in force from them. The setters force each value into its range, and UpdateCurrentValues
 * computes both counts for a given window width. Neither the setters nor Assign touch those
 * counts, so a change shows only after UpdateCurrentValues runs again.
 */
#include "editor/scroll_on_edit_options.h"

#include <algorithm>

namespace vor {

namespace {
int32_t Clamp(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }
}  // namespace

void TVorScrollOnEditOptions::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorScrollOnEditOptions*>(source);
    if (src == nullptr) return;
    keepBorderDistance_ = src->keepBorderDistance_;
    keepBorderDistancePercent_ = src->keepBorderDistancePercent_;
    scrollExtraColumns_ = src->scrollExtraColumns_;
    scrollExtraMax_ = src->scrollExtraMax_;
    scrollExtraPercent_ = src->scrollExtraPercent_;
    if (OnChange) OnChange(this);
}

void TVorScrollOnEditOptions::SetKeepBorderDistance(int32_t value) { keepBorderDistance_ = Clamp(value, 1000); }
void TVorScrollOnEditOptions::SetKeepBorderDistancePercent(int32_t value) {
    keepBorderDistancePercent_ = Clamp(value, 100);
}
void TVorScrollOnEditOptions::SetScrollExtraColumns(int32_t value) { scrollExtraColumns_ = Clamp(value, 1000); }
void TVorScrollOnEditOptions::SetScrollExtraMax(int32_t value) { scrollExtraMax_ = Clamp(value, 1000); }
void TVorScrollOnEditOptions::SetScrollExtraPercent(int32_t value) { scrollExtraPercent_ = Clamp(value, 100); }

void TVorScrollOnEditOptions::UpdateCurrentValues(int32_t wholeColumns) {
    const int32_t w = std::max(wholeColumns, 0);
    // Caps both results below half the width: 80 columns give 39, and 0 or 1 give 0.
    const int32_t half = std::max(0, w - 1) / 2;
    // Multiplied in 64 bits, since a large width times 100 could overflow int32_t.
    const int64_t keepPct = int64_t{w} * keepBorderDistancePercent_ / 100;
    currentBorderDistance_ =
        static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(keepBorderDistance_, keepPct), half));
    const int64_t extraPct = int64_t{w} * scrollExtraPercent_ / 100;
    // The larger of columns and percentage, cut to the maximum. At 80 columns the left defaults
    // give max(5, 16), cut to 10; the right ones give max(10, 24) = 24, within 25.
    const int64_t extra = std::min<int64_t>(std::max<int64_t>(scrollExtraColumns_, extraPct), scrollExtraMax_);
    currentScrollExtra_ = static_cast<int32_t>(std::min<int64_t>(extra, half));
}

void TVorScrollOnEditLeftOptions::SetDefaults() {
    keepBorderDistance_ = 2;
    keepBorderDistancePercent_ = 0;
    scrollExtraColumns_ = 5;
    scrollExtraPercent_ = 20;
    scrollExtraMax_ = 10;
}

void TVorScrollOnEditRightOptions::SetDefaults() {
    keepBorderDistance_ = 0;
    keepBorderDistancePercent_ = 0;
    scrollExtraColumns_ = 10;
    scrollExtraPercent_ = 30;
    scrollExtraMax_ = 25;
}

}  // namespace vor
