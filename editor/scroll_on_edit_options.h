#pragma once
// How far the view scrolls when typing or deleting moves the caret to the
// left or right border: columns kept free between caret and border, and
// extra columns scrolled beyond the minimum. Both limits may be given as
// columns or as a percentage of the whole columns in the window (the larger
// wins); the editor computes the current values from them.

#include <cstdint>

#include "base/notify_event.h"
#include "base/object.h"

namespace vor {

// Which scroll bars the editor shows: always, or (auto) only when the text
// does not fit.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth, ssAutoHorizontal, ssAutoVertical, ssAutoBoth };
using enum TScrollStyle;

// The scroll requests of the scroll bars (the classic message codes).
inline constexpr int32_t SB_LINEUP = 0;
inline constexpr int32_t SB_LINELEFT = 0;
inline constexpr int32_t SB_LINEDOWN = 1;
inline constexpr int32_t SB_LINERIGHT = 1;
inline constexpr int32_t SB_PAGEUP = 2;
inline constexpr int32_t SB_PAGELEFT = 2;
inline constexpr int32_t SB_PAGEDOWN = 3;
inline constexpr int32_t SB_PAGERIGHT = 3;
inline constexpr int32_t SB_THUMBPOSITION = 4;
inline constexpr int32_t SB_THUMBTRACK = 5;
inline constexpr int32_t SB_TOP = 6;
inline constexpr int32_t SB_LEFT = 6;
inline constexpr int32_t SB_BOTTOM = 7;
inline constexpr int32_t SB_RIGHT = 7;
inline constexpr int32_t SB_ENDSCROLL = 8;

class TVorScrollOnEditOptions : public TVorObject {
public:
    TVorScrollOnEditOptions() = default;

    // Copies the five settings from another options object and runs the
    // change callback; any other source is ignored.
    virtual void Assign(const TVorObject* source);

    int32_t KeepBorderDistance() const { return keepBorderDistance_; }
    void SetKeepBorderDistance(int32_t value);
    int32_t KeepBorderDistancePercent() const { return keepBorderDistancePercent_; }
    void SetKeepBorderDistancePercent(int32_t value);
    int32_t ScrollExtraColumns() const { return scrollExtraColumns_; }
    void SetScrollExtraColumns(int32_t value);
    int32_t ScrollExtraMax() const { return scrollExtraMax_; }
    void SetScrollExtraMax(int32_t value);
    int32_t ScrollExtraPercent() const { return scrollExtraPercent_; }
    void SetScrollExtraPercent(int32_t value);

    TVorNotifyEvent OnChange;

    // Computed by the editor for its window width.
    int32_t CurrentBorderDistance() const { return currentBorderDistance_; }
    int32_t CurrentScrollExtra() const { return currentScrollExtra_; }
    // wholeColumns: the whole columns in the window.
    void UpdateCurrentValues(int32_t wholeColumns);

protected:
    virtual void SetDefaults() {}

    int32_t keepBorderDistance_ = 0;
    int32_t keepBorderDistancePercent_ = 0;
    int32_t scrollExtraColumns_ = 0;
    int32_t scrollExtraMax_ = 0;
    int32_t scrollExtraPercent_ = 0;
    int32_t currentBorderDistance_ = 0;
    int32_t currentScrollExtra_ = 0;
};

class TVorScrollOnEditLeftOptions : public TVorScrollOnEditOptions {
public:
    TVorScrollOnEditLeftOptions() { SetDefaults(); }

protected:
    void SetDefaults() override;
};

class TVorScrollOnEditRightOptions : public TVorScrollOnEditOptions {
public:
    TVorScrollOnEditRightOptions() { SetDefaults(); }

protected:
    void SetDefaults() override;
};

}  // namespace vor
