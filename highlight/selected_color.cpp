/*
 * Holds the colour sets of markups and blends those that cover one piece of text into a single
 * result. The first merge after a reset or a resolve seeds six channels from the result's own
 * colours and frame sides; each further merge stacks colours on them, while font styles take
 * effect at once. ProcessMergeInfo then turns the stacks into final colours, so the background,
 * foreground and sides are only complete after that call. Two flags steer this: layersPending_
 * says that the channels hold unresolved work, sideCacheValid_ that the side arrays, not the own
 * frame, describe the sides.
 */
#include "highlight/selected_color.h"

#include <algorithm>

#include "base/range_error.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorSelectedColor

TVorSelectedColor::TVorSelectedColor() {
    SetAttributeLevel(kAttributeLevel);
    SetSelectionDefaults();
}

TVorSelectedColor::TVorSelectedColor(const std::string* caption, const std::string& storedName)
    : TVorHighlighterAttributesModifier(caption, storedName) {
    SetAttributeLevel(kAttributeLevel);
    SetSelectionDefaults();
}

void TVorSelectedColor::SetSelectionDefaults() {
    InUpdate([this] {
        SetBackground(clHighlight);
        SetForeground(clHighlightText);
        SetFrameColor(clNone);
        SetFrameStyle(slsSolid);
        SetFrameEdges(sfeAround);
    });
    // Comes after the setters so that the saved defaults are the selection colours and frame
    // settings just made.
    SaveDefaultValues();
}

void TVorSelectedColor::SetFrameBoundsPhys(int32_t start, int32_t end) {
    // The logical column goes back to -1, so a bound never carries both kinds of column and SameAs
    // compares the physical one alone.
    frameStartBound_ = {start, -1, 0};
    frameEndBound_ = {end, -1, 0};
    StampChange();
}

void TVorSelectedColor::SetFrameBoundsLog(int32_t start, int32_t end, int32_t startOffset, int32_t endOffset) {
    // Offsets count in the comparison: an end of column 9 with offset 1 does not match column 9
    // with offset 0.
    frameStartBound_ = {-1, start, startOffset};
    frameEndBound_ = {-1, end, endOffset};
    StampChange();
}

void TVorSelectedColor::AssignFrom(const TVorCustomTextAttributes& source) {
    TVorHighlighterAttributesModifier::AssignFrom(source);
    // A source without frame bounds leaves the present bounds as they are at this step.
    if (const auto* src = AttributesAs<TVorSelectedColor>(source)) {
        frameStartBound_ = src->frameStartBound_;
        frameEndBound_ = src->frameEndBound_;
    }
    Changed();
}

void TVorSelectedColor::DoClear() {
    TVorHighlighterAttributesModifier::DoClear();
    frameStartBound_ = TVorColumnBound::Unset();
    frameEndBound_ = TVorColumnBound::Unset();
}

// ---------------------------------------------------------------------------
// TVorSelectedColorMergeResult

namespace {

// Sides and channels are numbered differently: side 1 is the top, but the channel after
// sscFrameLeft is the right one. A plain cast of the index would swap them.
constexpr TVorSelectedColorEnum SideChannel(int32_t side) {
    switch (side) {
        case FrameSideLeft: return sscFrameLeft;
        case FrameSideTop: return sscFrameTop;
        case FrameSideRight: return sscFrameRight;
        default: return sscFrameBottom;
    }
}

// Puts one colour on a channel. An alpha of 0 means opaque here and replaces the base instead of
// joining the layers. With a base of priority 5, a colour of priority 4 is ignored and an opaque
// one of priority 5 takes over. Layers collected earlier stay in the list even when the new base
// outranks them; ResolveChannel filters them out.
void AddLayer(TVorColorMergeInfo& info, TColor color, int32_t priority, int32_t alpha) {
    if (info.BasePriority > priority || color == clNone) return;
    if (alpha == 0) {
        info.BaseColor = color;
        info.BasePriority = priority;
        return;
    }
    // Grow by a few entries at a time; emptying keeps the memory, so the
    // painter's merges stop allocating once the arrays have room.
    if (info.Items.size() == info.Items.capacity()) info.Items.reserve(info.Items.size() + 5);
    info.Items.push_back({color, alpha, priority});
}

void EmptyChannel(TVorColorMergeInfo& info) {
    info.BaseColor = clNone;
    info.BasePriority = 0;
    info.Items.clear();
}

// A colour that stands for itself (not "none" or "the surrounding default").
constexpr bool IsConcrete(TColor c) { return c != clNone && c != clDefault; }

// Weighs above by alpha / 256. From 0 towards 255 with alpha 128 gives 127, and from 255 towards 0
// gives 128, as -127.5 is cut to -127. Alpha 255 still does not quite reach the upper colour: 0
// towards 255 gives 254.
int32_t BlendComponent(int32_t below, int32_t above, int32_t alpha) {
    // Division truncates toward zero, as the blend is defined.
    return std::clamp(below + ((above - below) * alpha) / 256, 0, 255);
}

}  // namespace

void TVorSelectedColorMergeResult::SetCurrentStartX(const TVorColumnBound& bound) {
    StampChange();
    currentStartBound_ = bound;
    // An unset bound on either side of the comparison counts as different, so the left side goes
    // then too. Both stores are emptied: the cached colour would seed the next StartLayers, and
    // layers already collected would bring the side back when resolved.
    if (!bound.SameAs(FrameStartBound())) {
        sideColors_[FrameSideLeft] = clNone;
        EmptyChannel(Channel(sscFrameLeft));
    }
}

void TVorSelectedColorMergeResult::SetCurrentEndX(const TVorColumnBound& bound) {
    StampChange();
    currentEndBound_ = bound;
    if (!bound.SameAs(FrameEndBound())) {
        sideColors_[FrameSideRight] = clNone;
        EmptyChannel(Channel(sscFrameRight));
    }
}

bool TVorSelectedColorMergeResult::OwnFrameReaches(int32_t side) const {
    if (!FrameEdgesInclude(FrameEdges(), side)) return false;
    // While a piece is being coloured, the left and right sides belong only to
    // the pieces where the frame's range starts and ends.
    if (currentStartBound_.IsSet()) {
        if (side == FrameSideLeft && !currentStartBound_.SameAs(FrameStartBound())) return false;
        if (side == FrameSideRight && !currentEndBound_.SameAs(FrameEndBound())) return false;
    }
    return true;
}

TColor TVorSelectedColorMergeResult::GetFrameSideColors(int32_t side) const {
    CheckIndex(side, FrameSideCount);
    // Until the first merge fills the arrays, a side is worked out from the own frame on each
    // call, so changes to the frame or the piece bounds show at once. Afterwards the array
    // answers, because another frame may own the side.
    if (sideCacheValid_) return sideColors_[side];
    return OwnFrameReaches(side) ? FrameColor() : clNone;
}

TVorLineStyle TVorSelectedColorMergeResult::GetFrameSideStyle(int32_t side) const {
    CheckIndex(side, FrameSideCount);
    if (sideCacheValid_) return sideStyles_[side];
    return FrameEdgesInclude(FrameEdges(), side) ? FrameStyle() : slsSolid;
}

int32_t TVorSelectedColorMergeResult::GetFrameSidePriority(int32_t side) const {
    CheckIndex(side, FrameSideCount);
    if (sideCacheValid_) return sidePriorities_[side];
    return OwnFrameReaches(side) ? FramePriority() : 0;
}

TVorFrameEdges TVorSelectedColorMergeResult::GetFrameSideOrigin(int32_t side) const {
    CheckIndex(side, FrameSideCount);
    if (sideCacheValid_) return sideOrigins_[side];
    // Gives the edge kind of the whole own frame, also for a side that it does not draw; MergeSide
    // weighs competing frames against it.
    return FrameColor() == clNone ? sfeNone : FrameEdges();
}

const TVorColorMergeInfo& TVorSelectedColorMergeResult::MergeInfo(TVorSelectedColorEnum channel) const {
    const auto index = static_cast<size_t>(channel);
    CheckIndex(index, channels_.size());
    return channels_[index];
}

void TVorSelectedColorMergeResult::ResetSideCache() {
    sideCacheValid_ = false;
    sideColors_.fill(clNone);
    sideStyles_.fill(slsSolid);
    sidePriorities_.fill(0);
    sideOrigins_.fill(sfeNone);
}

void TVorSelectedColorMergeResult::EmptyChannels() {
    for (auto& info : channels_) EmptyChannel(info);
    // With no layers pending, ProcessMergeInfo does nothing and the next merge seeds the channels
    // afresh.
    layersPending_ = false;
}

void TVorSelectedColorMergeResult::StartLayers() {
    if (!sideCacheValid_) {
        for (int32_t side = 0; side < FrameSideCount; ++side) {
            // The getters still compute from the own frame here, because the flag is off. Setting
            // it before the loop would make them return the unfilled arrays.
            sideColors_[side] = GetFrameSideColors(side);
            sideStyles_[side] = GetFrameSideStyle(side);
            sidePriorities_[side] = GetFrameSidePriority(side);
            sideOrigins_[side] = GetFrameSideOrigin(side);
        }
        sideCacheValid_ = true;
    }
    // Layers of an earlier round may still be here, since resolving leaves them in place. Without
    // this they would be blended a second time over colours that already contain them.
    for (auto& info : channels_) info.Items.clear();
    // The bases are the current colours, so merging again after ProcessMergeInfo builds on the
    // resolved result.
    Channel(sscBack).BaseColor = Background();
    Channel(sscBack).BasePriority = BackPriority();
    Channel(sscFore).BaseColor = Foreground();
    Channel(sscFore).BasePriority = ForePriority();
    for (int32_t side = 0; side < FrameSideCount; ++side) {
        auto& info = Channel(SideChannel(side));
        info.BaseColor = sideColors_[side];
        info.BasePriority = sidePriorities_[side];
    }
    layersPending_ = true;
}

void TVorSelectedColorMergeResult::MergeSide(int32_t side, const TVorHighlighterAttributesModifier& other) {
    auto& info = Channel(SideChannel(side));
    const int32_t otherWeight = FrameEdgesWeight(other.FrameEdges());
    const int32_t ownerWeight = FrameEdgesWeight(sideOrigins_[side]);
    // Without an opaque colour there is no owner to beat, and only the priority test in AddLayer
    // applies. Otherwise a higher priority wins, and a tie goes by weight: a bottom frame (2)
    // keeps the side against a frame around (1), while equal weights let the later frame in.
    if (info.BaseColor != clNone) {
        if (info.BasePriority > other.FramePriority()) return;
        if (info.BasePriority == other.FramePriority() && otherWeight < ownerWeight) return;
    }
    AddLayer(info, other.FrameColor(), other.FramePriority(), other.FrameAlpha());
    sidePriorities_[side] = other.FramePriority();
    if (otherWeight >= ownerWeight) sideStyles_[side] = other.FrameStyle();
    // Only an opaque frame becomes the owner. After a translucent one, later frames are still
    // weighed against the edge kind beneath it.
    if (other.FrameAlpha() == 0) sideOrigins_[side] = other.FrameEdges();
}

void TVorSelectedColorMergeResult::Merge(const TVorHighlighterAttributesModifier* other) {
    // Copies: the bounds are passed by reference and must not change under
    // the merge.
    const TVorColumnBound start = FrameStartBound();
    const TVorColumnBound end = FrameEndBound();
    MergeWithBounds(other, start, end);
}

void TVorSelectedColorMergeResult::MergeWithBounds(const TVorHighlighterAttributesModifier* other,
                                                   const TVorColumnBound& leftBound,
                                                   const TVorColumnBound& rightBound) {
    if (other == nullptr) return;
    // The layers and frame sides change without a report of their own.
    StampChange();
    InUpdate([&] {
        // Seeding happens once per round; repeating it for each merge would throw away the layers
        // collected so far.
        if (!layersPending_) StartLayers();
        AddLayer(Channel(sscBack), other->Background(), other->BackPriority(), other->BackAlpha());
        AddLayer(Channel(sscFore), other->Foreground(), other->ForePriority(), other->ForeAlpha());

        if (other->FrameColor() != clNone) {
            // A plain modifier has no bounds and may take both sides. A set with bounds must share
            // them with the piece: a frame from column 3 to 9 over a piece from 3 to 5 competes
            // for the left, top and bottom, but not the right. Unset bounds match neither end.
            const auto* bounded = AttributesAs<TVorSelectedColor>(*other);
            switch (other->FrameEdges()) {
                case sfeAround:
                    if (bounded == nullptr || bounded->FrameStartBound().SameAs(leftBound))
                        MergeSide(FrameSideLeft, *other);
                    if (bounded == nullptr || bounded->FrameEndBound().SameAs(rightBound))
                        MergeSide(FrameSideRight, *other);
                    MergeSide(FrameSideBottom, *other);
                    MergeSide(FrameSideTop, *other);
                    break;
                case sfeBottom: MergeSide(FrameSideBottom, *other); break;
                case sfeLeft: MergeSide(FrameSideLeft, *other); break;
                case sfeNone: break;
            }
        }

        // Font style: per style, only when other's priority for it is not
        // below ours. Style and mask both set force the style on, mask alone
        // forces it off, style alone toggles it.
        uint32_t takingPart = 0;
        // Bit i stands for font style i, so the masks below handle all styles together.
        for (int32_t i = 0; i < FontStyleCount; ++i)
            if (other->StylePriority(i) >= StylePriority(i)) takingPart |= uint32_t{1} << i;
        const uint32_t s = other->Style().Bits() & takingPart;
        const uint32_t m = other->StyleMask().Bits() & takingPart;
        const uint32_t forcedOn = s & m;
        const uint32_t forcedOff = m & ~s;
        const uint32_t toggled = s & ~m;
        // With own bits 0011, s 0110 and m 1010, bit 1 is forced on, bit 3 forced off and bit 2
        // toggled, which gives 0111. As this is applied at once and not layered, the order of the
        // merges matters for styles.
        const uint32_t style = ((Style().Bits() ^ toggled) | forcedOn) & ~forcedOff;
        SetStyle(TFontStyles::FromBits(style & AllFontStyleBits));
    });
}

// Reduces a channel to one colour, changing its layer list on the way. For a frame side, clNone
// with no layers must survive, as it means that the side is not drawn; a text channel takes the
// default instead.
TColor TVorSelectedColorMergeResult::ResolveChannel(TVorColorMergeInfo& info, TColor defaultColor, bool isFrame) {
    auto& items = info.Items;
    // Drop what lies below the opaque base, then order by priority; equal
    // priorities keep the order in which they were merged (insertion sort is
    // stable and the lists are short).
    size_t kept = 0;
    // The base may have risen since a layer was added: a layer of priority 3 over a base of 1 is
    // dropped once an opaque colour of priority 5 has become the base.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Priority >= info.BasePriority) items[kept++] = items[i];
    items.resize(kept);
    for (size_t i = 1; i < items.size(); ++i) {
        const auto layer = items[i];
        size_t j = i;
        while (j > 0 && items[j - 1].Priority > layer.Priority) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = layer;
    }

    TColor start = info.BaseColor;
    if (start == clNone && !isFrame) start = defaultColor;
    // With nothing to blend the colour goes back as it is, so a system colour or clDefault is not
    // turned into fixed RGB values.
    if (items.empty()) return start;
    // Translucent layers on an undrawn side need something beneath them, which is the default
    // colour passed in.
    if (start == clNone) start = defaultColor;

    // A layer of the surrounding default colour stands for the channel's
    // default.
    auto layerColor = [defaultColor](TColor c) { return c == clDefault ? defaultColor : c; };

    size_t next = 0;
    TColor rgb;
    if (IsConcrete(start)) {
        rgb = ColorToRGB(start);
    } else {
        // Nothing known lies below: the lowest layer with a real colour is
        // the bottom, the rest blend over it.
        while (next < items.size() && !IsConcrete(layerColor(items[next].Color))) ++next;
        // No layer has a real colour either, so the start value, itself not a real colour, is the
        // answer.
        if (next == items.size()) return start;
        rgb = ColorToRGB(layerColor(items[next].Color));
        ++next;
    }
    int32_t r = RedOf(rgb), g = GreenOf(rgb), b = BlueOf(rgb);
    // Each layer blends over the outcome of those below, so order counts. Over red 0, layers of
    // 255 and then 0, both with alpha 128, give 127 and then 64; the other way round they give 0
    // and then 127.
    for (; next < items.size(); ++next) {
        const TColor c = layerColor(items[next].Color);
        if (!IsConcrete(c)) continue;
        const TColor lc = ColorToRGB(c);
        const int32_t alpha = items[next].Alpha;
        r = BlendComponent(r, RedOf(lc), alpha);
        g = BlendComponent(g, GreenOf(lc), alpha);
        b = BlendComponent(b, BlueOf(lc), alpha);
    }
    return RGBColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

void TVorSelectedColorMergeResult::ProcessMergeInfo() {
    if (!layersPending_) return;
    StampChange();
    InUpdate([this] {
        SetBackground(ResolveChannel(Channel(sscBack), Background(), false));
        SetForeground(ResolveChannel(Channel(sscFore), Foreground(), false));
        // Read after the background is resolved, because translucent frame sides blend over the
        // final background and not the one from before the merges.
        const TColor back = Background();
        for (int32_t side : {FrameSideLeft, FrameSideRight, FrameSideTop, FrameSideBottom})
            sideColors_[side] = ResolveChannel(Channel(SideChannel(side)), back, true);
        // A second call now does nothing. The side cache stays valid, so the getters return the
        // resolved side colours.
        layersPending_ = false;
    });
}

void TVorSelectedColorMergeResult::AssignFrom(const TVorCustomTextAttributes& source) {
    // The resets below would wipe the sides and layers before they could be copied from the same
    // object.
    if (&source == this) {
        TVorSelectedColor::AssignFrom(source);
        return;
    }
    // Old merge state goes first, as a source that is no merge result has none to put in its
    // place; the sides then follow from the frame assigned.
    ResetSideCache();
    currentStartBound_ = TVorColumnBound::Unset();
    currentEndBound_ = TVorColumnBound::Unset();
    EmptyChannels();
    TVorSelectedColor::AssignFrom(source);
    if (const auto* src = AttributesAs<TVorSelectedColorMergeResult>(source)) {
        currentStartBound_ = src->currentStartBound_;
        currentEndBound_ = src->currentEndBound_;
        sideCacheValid_ = src->sideCacheValid_;
        sideColors_ = src->sideColors_;
        sideStyles_ = src->sideStyles_;
        sidePriorities_ = src->sidePriorities_;
        sideOrigins_ = src->sideOrigins_;
        // Without pending layers the source's channels hold nothing still needed, since the next
        // merge rebuilds them from the copied colours and sides.
        if (src->layersPending_) {
            for (size_t i = 0; i < channels_.size(); ++i) {
                const auto& from = src->channels_[i];
                auto& to = channels_[i];
                to.BaseColor = from.BaseColor;
                to.BasePriority = from.BasePriority;
                // Leaves room for three more layers, so the next merges into this copy need not
                // reallocate at once.
                to.Items.reserve(from.Items.size() + 3);
                to.Items.assign(from.Items.begin(), from.Items.end());
            }
            layersPending_ = true;
        }
    }
}

void TVorSelectedColorMergeResult::DoClear() {
    TVorSelectedColor::DoClear();
    // From here the sides derive from the own frame again, and no piece bounds limit them.
    ResetSideCache();
    currentStartBound_ = TVorColumnBound::Unset();
    currentEndBound_ = TVorColumnBound::Unset();
    EmptyChannels();
}

}  // namespace vor
