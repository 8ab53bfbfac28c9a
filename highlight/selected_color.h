#pragma once
// Colour sets of markups (selection, bracket and word highlights, marked
// lines, gutter parts ...) and the result into which the painter blends the
// colour sets that cover one piece of a token.
//
// A colour set is an attribute modifier plus the bounds of its frame, so that
// a frame around a range of several tokens gets its left side only where the
// range starts and its right side only where it ends.
//
// The merge result collects, per colour channel, an opaque base and the
// translucent layers over it; a layer below the base's priority is dropped,
// the rest are blended in ascending priority (equal priorities in the order
// they were merged) when the result is resolved.

#include <array>
#include <cstdint>
#include <vector>

#include "highlight/highlighter_attributes.h"

namespace vor {

// A column position: physical (screen) column from 1, or logical (byte)
// column from 1 with an offset inside the character. Unset: both -1.
struct TVorColumnBound {
    int32_t Physical = -1;
    int32_t Logical = -1;
    int32_t Offset = 0;

    static constexpr TVorColumnBound Unset() { return {}; }
    constexpr bool IsSet() const { return Physical >= 0 || Logical >= 0; }
    // Whether this bound names the same position as other. Only this bound's
    // columns decide which column is compared, so an unset bound is never
    // the same as anything.
    constexpr bool SameAs(const TVorColumnBound& other) const {
        return (Physical > 0 && Physical == other.Physical) ||
               (Logical > 0 && Logical == other.Logical && Offset == other.Offset);
    }
    friend constexpr bool operator==(const TVorColumnBound&, const TVorColumnBound&) = default;
};

// Frame sides.
inline constexpr int32_t FrameSideLeft = 0;
inline constexpr int32_t FrameSideTop = 1;
inline constexpr int32_t FrameSideRight = 2;
inline constexpr int32_t FrameSideBottom = 3;
inline constexpr int32_t FrameSideCount = 4;

// Whether a frame of the given edge kind draws the side.
constexpr bool FrameEdgesInclude(TVorFrameEdges edges, int32_t side) {
    switch (edges) {
        case sfeAround: return true;
        case sfeBottom: return side == FrameSideBottom;
        case sfeLeft: return side == FrameSideLeft;
        default: return false;
    }
}

// How an edge kind weighs when frames of equal priority compete for a side:
// a single-side frame beats a frame around.
constexpr int32_t FrameEdgesWeight(TVorFrameEdges edges) {
    switch (edges) {
        case sfeAround: return 1;
        case sfeBottom:
        case sfeLeft: return 2;
        default: return 0;
    }
}

class TVorSelectedColor : public TVorHighlighterAttributesModifier {
public:
    static constexpr TVorAttributeLevel kAttributeLevel = TVorAttributeLevel::alSelectedColor;

    // The colours of a selection (system highlight colours), no frame
    // colour; saved as the defaults.
    TVorSelectedColor();
    TVorSelectedColor(const std::string* caption, const std::string& storedName);

    const TVorColumnBound& FrameStartBound() const { return frameStartBound_; }
    const TVorColumnBound& FrameEndBound() const { return frameEndBound_; }
    // The frame's range in physical columns, or in byte columns with offsets.
    // Neither reports a change.
    void SetFrameBoundsPhys(int32_t start, int32_t end);
    void SetFrameBoundsLog(int32_t start, int32_t end, int32_t startOffset = 0, int32_t endOffset = 0);

protected:
    void AssignFrom(const TVorCustomTextAttributes& source) override;
    void DoClear() override;

private:
    void SetSelectionDefaults();

    TVorColumnBound frameStartBound_;
    TVorColumnBound frameEndBound_;
};

// The six colour channels of a merge.
enum class TVorSelectedColorEnum : uint8_t {
    sscBack,
    sscFore,
    sscFrameLeft,
    sscFrameRight,
    sscFrameTop,
    sscFrameBottom,
};
using enum TVorSelectedColorEnum;
inline constexpr int32_t SelectedColorChannelCount = 6;

// One channel of a merge: the opaque base and the translucent layers over it.
struct TVorColorMergeInfo {
    struct TLayer {
        TColor Color = clNone;
        int32_t Alpha = 0;  // 1 to 255
        int32_t Priority = 0;
    };
    TColor BaseColor = clNone;
    int32_t BasePriority = 0;
    // The layers in use (Count is their number); emptying keeps the memory.
    std::vector<TLayer> Items;

    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
};

class TVorSelectedColorMergeResult : public TVorSelectedColor {
public:
    static constexpr TVorAttributeLevel kAttributeLevel = TVorAttributeLevel::alMergeResult;

    TVorSelectedColorMergeResult() { SetAttributeLevel(kAttributeLevel); }
    TVorSelectedColorMergeResult(const std::string* caption, const std::string& storedName)
        : TVorSelectedColor(caption, storedName) {
        SetAttributeLevel(kAttributeLevel);
    }

    const TVorColumnBound& CurrentStartBound() const { return currentStartBound_; }
    const TVorColumnBound& CurrentEndBound() const { return currentEndBound_; }
    // The bounds of the token piece being coloured. A piece that does not
    // start where the frame starts has no left side of this result's own
    // frame (likewise the end and the right side).
    void SetCurrentStartX(const TVorColumnBound& bound);
    void SetCurrentEndX(const TVorColumnBound& bound);

    // Blends other over this result, with this result's own frame bounds as
    // the piece's bounds.
    void Merge(const TVorHighlighterAttributesModifier* other);
    // Blends other over the piece between leftBound and rightBound: its
    // colours become layers of the channels, its frame competes for the
    // sides, its font style is applied. Nothing happens for a null other.
    void MergeWithBounds(const TVorHighlighterAttributesModifier* other, const TVorColumnBound& leftBound,
                         const TVorColumnBound& rightBound);
    // Resolves the collected layers into Background, Foreground and the
    // four side colours. Nothing happens when no layers are pending.
    void ProcessMergeInfo();
    bool HasPendingLayers() const { return layersPending_; }

    // Per side (FrameSideLeft ... FrameSideBottom): the frame colour (clNone:
    // not drawn), its line style, the priority and edge kind of the frame
    // that owns it.
    TColor GetFrameSideColors(int32_t side) const;
    TVorLineStyle GetFrameSideStyle(int32_t side) const;
    int32_t GetFrameSidePriority(int32_t side) const;
    TVorFrameEdges GetFrameSideOrigin(int32_t side) const;

    // The collected layers of a channel (for tests and diagnostics).
    const TVorColorMergeInfo& MergeInfo(TVorSelectedColorEnum channel) const;

protected:
    void AssignFrom(const TVorCustomTextAttributes& source) override;
    void DoClear() override;

private:
    bool OwnFrameReaches(int32_t side) const;
    void ResetSideCache();
    void EmptyChannels();
    void StartLayers();
    void MergeSide(int32_t side, const TVorHighlighterAttributesModifier& other);
    TColor ResolveChannel(TVorColorMergeInfo& info, TColor defaultColor, bool isFrame);
    TVorColorMergeInfo& Channel(TVorSelectedColorEnum channel) { return channels_[static_cast<size_t>(channel)]; }

    bool layersPending_ = false;
    TVorColumnBound currentEndBound_;
    TVorColumnBound currentStartBound_;
    bool sideCacheValid_ = false;
    std::array<TColor, FrameSideCount> sideColors_ = {clNone, clNone, clNone, clNone};
    std::array<TVorLineStyle, FrameSideCount> sideStyles_ = {slsSolid, slsSolid, slsSolid, slsSolid};
    std::array<int32_t, FrameSideCount> sidePriorities_ = {0, 0, 0, 0};
    std::array<TVorFrameEdges, FrameSideCount> sideOrigins_ = {sfeNone, sfeNone, sfeNone, sfeNone};
    std::array<TVorColorMergeInfo, SelectedColorChannelCount> channels_;
};

}  // namespace vor
