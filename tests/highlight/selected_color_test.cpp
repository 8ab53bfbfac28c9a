/*
 * Checks how colour sets are layered over a token's own colours, frame and font style, and how
 * column bounds decide which vertical frame sides a piece of text shows. Merge tests follow one
 * path: Assign copies the base into the result, Merge or MergeWithBounds adds colour sets in turn,
 * and ProcessMergeInfo blends what is pending before the colours are read. Font styles are read
 * straight after Merge. Expected blends follow base + (layer - base) * alpha / 256 per channel,
 * truncated toward zero. MergeLayers and PaintPiece wrap that path for the tables of cases.
 */
#include "highlight/selected_color.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/range_error.h"

namespace vor {
namespace {

// --- Column bounds ---------------------------------------------------------

TEST(ColumnBound, SameAsLooksAtTheFirstBoundsColumns) {
    // When the first bound has a physical column, that column alone is compared, so {5, -1, 0}
    // matches {5, 7, 3}. Otherwise the logical column and its offset must both match and the
    // second bound's physical column is ignored, so {-1, 4, 0} matches {9, 4, 0}. An unset bound
    // matches nothing, not even another unset one.
    struct Case {
        TVorColumnBound a, b;
        bool same;
    };
    const TVorColumnBound unset;
    const std::vector<Case> cases = {
        {unset, unset, false},           {{5, -1, 0}, {5, -1, 0}, true},
        {{5, -1, 0}, {5, 7, 3}, true},                                     // the physical column decides
        {{5, -1, 0}, {6, -1, 0}, false}, {{0, -1, 0}, {0, -1, 0}, false},  // column 0 is no column
        {{-1, 4, 1}, {-1, 4, 1}, true},  {{-1, 4, 1}, {-1, 4, 0}, false},  // the offset counts with the logical column
        {{-1, 4, 0}, {9, 4, 0}, true},   {{5, -1, 0}, unset, false},
        {unset, {5, 5, 0}, false},       {{-1, 0, 0}, {-1, 0, 0}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a.SameAs(cases[i].b), cases[i].same);
    }
    EXPECT_FALSE(unset.IsSet());
    // Column 0 counts as set although SameAs does not match it, so IsSet alone does not promise
    // that a bound can match. The extra parentheses keep the macro from splitting the braced
    // values at their commas.
    EXPECT_TRUE((TVorColumnBound{0, -1, 0}.IsSet()));
    EXPECT_TRUE((TVorColumnBound{-1, 0, 0}.IsSet()));
}

// --- TVorSelectedColor -------------------------------------------------------

struct ChangeCounter {
    int changes = 0;
    void OnChange(TVorObject*) { ++changes; }
    // The handler carries a pointer to this counter, so the counter has to exist for as long as
    // the attributes may report a change.
    void Attach(TVorHighlighterAttributes& a) { a.SetOnChange({this, &ChangeCounter::OnChange}); }
};

TEST(SelectedColor, DefaultsAreTheSelectionColoursAndAreSaved) {
    TVorSelectedColor c;
    EXPECT_EQ(c.Background(), clHighlight);
    EXPECT_EQ(c.Foreground(), clHighlightText);
    EXPECT_EQ(c.FrameColor(), clNone);
    EXPECT_EQ(c.FrameEdges(), sfeAround);
    EXPECT_EQ(c.FrameStyle(), slsSolid);
    EXPECT_FALSE(c.FrameStartBound().IsSet());
    EXPECT_FALSE(c.FrameEndBound().IsSet());
    // With everything at its default no published property asks to be stored, yet HasValues is
    // true, so the one answer cannot be derived from the other.
    for (auto p : c.PublishedProperties()) EXPECT_FALSE(c.IsPropertyStored(p)) << AttributePropertyName(p);
    EXPECT_TRUE(c.HasValues());

    std::string caption = "Selection";
    TVorSelectedColor named(&caption, "");
    EXPECT_EQ(named.StoredName(), "Selection");
    EXPECT_EQ(named.Background(), clHighlight);
}

// SetFrameBoundsLog takes both columns first and then both offsets, so (2, 5, 1, 2) means start 2
// with offset 1 and end 5 with offset 2. Each setter replaces the whole bound: the physical
// columns 3 and 9 are back at -1 after the logical call. Clear sets the background to clNone, not
// back to the default clHighlight.
TEST(SelectedColor, FrameBoundsAreSetWithoutAChangeAndClearedByClear) {
    TVorSelectedColor c;
    ChangeCounter counter;
    counter.Attach(c);
    c.SetFrameBoundsPhys(3, 9);
    EXPECT_EQ(c.FrameStartBound(), (TVorColumnBound{3, -1, 0}));
    EXPECT_EQ(c.FrameEndBound(), (TVorColumnBound{9, -1, 0}));
    c.SetFrameBoundsLog(2, 5, 1, 2);
    EXPECT_EQ(c.FrameStartBound(), (TVorColumnBound{-1, 2, 1}));
    EXPECT_EQ(c.FrameEndBound(), (TVorColumnBound{-1, 5, 2}));
    EXPECT_EQ(counter.changes, 0);
    c.Clear();
    EXPECT_FALSE(c.FrameStartBound().IsSet());
    EXPECT_FALSE(c.FrameEndBound().IsSet());
    EXPECT_EQ(c.Background(), clNone);
}

// Both objects have the same default colours and setting bounds raises no event, so the single
// change counted comes from Assign itself, even though only the bounds differ.
TEST(SelectedColor, AssignCopiesBoundsAndAlwaysReportsAChange) {
    TVorSelectedColor src, dst;
    src.SetFrameBoundsLog(4, 8, 0, 0);
    ChangeCounter counter;
    counter.Attach(dst);
    dst.Assign(src);
    EXPECT_EQ(dst.FrameStartBound(), src.FrameStartBound());
    EXPECT_EQ(dst.FrameEndBound(), src.FrameEndBound());
    EXPECT_EQ(counter.changes, 1);

    TVorHighlighterAttributesModifier plain;
    dst.Assign(plain);  // a plain source has no bounds to give
    // The bounds taken over from src, logical 4 to 8, are still there: assigning from a type
    // without bounds leaves them alone and does not clear them.
    EXPECT_EQ(dst.FrameStartBound(), src.FrameStartBound());
}

// --- Merging ---------------------------------------------------------------

class MergeTest : public ::testing::Test {
protected:
    MergeTest() {
        // Black and white are the two ends of a channel, which keeps expected blends easy to work
        // out: over black, a layer adds just its own share. googletest builds a new fixture for
        // every test, so a test may change token freely.
        token.SetBackground(clBlack);
        token.SetForeground(clWhite);
    }

    // A colour set that changes nothing unless told.
    static void Blank(TVorHighlighterAttributesModifier& m) {
        // A TVorSelectedColor starts with clHighlight and clHighlightText. Without this, a set
        // meant to bring only a frame would also recolour background and text.
        m.SetBackground(clNone);
        m.SetForeground(clNone);
    }

    TVorHighlighterAttributes token;
    TVorSelectedColorMergeResult result;
};

// Each channel is 0 + 255 * 128 / 256 = 127.5, cut to 127. Alpha 128 is thus exactly half, as the
// divisor is 256 and not 255.
TEST_F(MergeTest, WhiteOverBlackAtHalfAlphaGives127) {
    TVorHighlighterAttributesModifier m;
    m.SetBackground(clWhite);
    m.SetBackAlpha(128);
    result.Assign(token);
    result.Merge(&m);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), RGBColor(127, 127, 127));
    EXPECT_EQ(result.Foreground(), clWhite);
}

TEST_F(MergeTest, BlendTruncatesTowardZero) {
    // 255 + (0 - 255) * 128 / 256 = 255 - 127.5, truncated: 128.
    TVorHighlighterAttributesModifier m;
    m.SetBackground(clNone);
    m.SetForeground(clBlack);
    m.SetForeAlpha(128);
    result.Assign(token);
    result.Merge(&m);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Foreground(), RGBColor(128, 128, 128));
}

// An opaque layer wins when its priority is equal to or above the base's: 2 over 2 gives red, 1
// over 2 leaves black. The last row shows that clNone stays without effect even at priority 9.
TEST_F(MergeTest, OpaqueLayerReplacesTheBaseUnlessItsPriorityIsLower) {
    struct Case {
        int32_t basePriority, layerPriority;
        TColor layerColor;
        TColor expected;
    };
    const std::vector<Case> cases = {
        {2, 2, clRed, clRed},   {2, 3, clRed, clRed},    {2, 1, clRed, clBlack},
        {-5, -5, clRed, clRed}, {0, 9, clNone, clBlack},  // no colour is no layer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.basePriority << " vs " << c.layerPriority);
        // The priority must be in place before Assign copies token into the result. It is set in
        // every row because token keeps the value of the row before.
        token.SetBackPriority(c.basePriority);
        TVorHighlighterAttributesModifier m;
        m.SetBackground(c.layerColor);
        m.SetBackPriority(c.layerPriority);
        result.Assign(token);
        result.Merge(&m);
        result.ProcessMergeInfo();
        EXPECT_EQ(result.Background(), c.expected);
    }
}

// Background after merging translucent layers (colour, alpha, priority) over
// a black base of priority 0, in the given order.
struct Layer {
    TColor color;
    uint8_t alpha;
    int32_t priority;
};

TColor MergeLayers(TVorSelectedColorMergeResult& result, const TVorHighlighterAttributes& base,
                   const std::vector<Layer>& layers) {
    // Assign drops whatever an earlier call left in result, which lets the tables of cases reuse
    // one result object.
    result.Assign(base);
    for (const auto& l : layers) {
        TVorHighlighterAttributesModifier m;
        m.SetForeground(clNone);
        m.SetBackground(l.color);
        m.SetBackAlpha(l.alpha);
        m.SetBackPriority(l.priority);
        // The modifier is destroyed at the end of each pass, before ProcessMergeInfo runs, so
        // Merge has to take over colour, alpha and priority itself and must not keep a pointer to
        // the layer.
        result.Merge(&m);
    }
    result.ProcessMergeInfo();
    return result.Background();
}

// Merge order matters only between equal priorities. White first gives 127 per channel, then red
// at 64 gives 127 + 128 * 64 / 256 = 159 and 127 - 31 = 96. Red first gives (63, 0, 0), then white
// at 128 gives 63 + 96 = 159 and 127.
TEST_F(MergeTest, LayersBlendInAscendingPriorityAndTiesKeepTheirOrder) {
    const Layer whiteHalf{clWhite, 128, 3};
    const Layer redQuarter{clRed, 64, 5};
    // 3 then 5: (127,127,127), then red at 64: (159, 96, 96).
    const TColor lowThenHigh = RGBColor(159, 96, 96);
    // 5 then 3 would give (159, 127, 127).
    const TColor highThenLow = RGBColor(159, 127, 127);

    struct Case {
        const char* name;
        std::vector<Layer> layers;
        TColor expected;
    };
    // In the last row red makes (63, 0, 0), white lifts that to (159, 127, 127), and blue at 255
    // leaves 159 - 158 = 1, 127 - 126 = 1 and 127 + 127 = 254. Alpha 255 therefore falls just
    // short of fully opaque in this formula.
    const std::vector<Case> cases = {
        {"merged low first", {whiteHalf, redQuarter}, lowThenHigh},
        {"merged high first", {redQuarter, whiteHalf}, lowThenHigh},
        {"tie, white first", {whiteHalf, {clRed, 64, 3}}, lowThenHigh},
        {"tie, red first", {{clRed, 64, 3}, whiteHalf}, highThenLow},
        {"three ties keep order", {{clRed, 64, 1}, {clWhite, 128, 1}, {clBlue, 255, 1}}, RGBColor(1, 1, 254)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeLayers(result, token, c.layers), c.expected);
    }
}

// An opaque layer becomes the new base together with its priority. The white layer at 1 then lies
// below the blue base at 5 and no longer shows, while a white layer at 5 is still blended over the
// blue: red and green rise to 127 and blue stays 255.
TEST_F(MergeTest, TranslucentLayersBelowALaterOpaqueBaseAreDropped) {
    TVorHighlighterAttributesModifier low, opaque, equal;
    Blank(low);
    low.SetBackground(clWhite);
    low.SetBackAlpha(128);
    low.SetBackPriority(1);
    Blank(opaque);
    opaque.SetBackground(clBlue);
    opaque.SetBackPriority(5);
    Blank(equal);
    equal.SetBackground(clWhite);
    equal.SetBackAlpha(128);
    equal.SetBackPriority(5);

    result.Assign(token);
    result.Merge(&low);
    result.Merge(&opaque);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), clBlue);
    EXPECT_EQ(result.MergeInfo(sscBack).Count(), 0);

    // A layer of the base's own priority stays, even when merged before it.
    result.Assign(token);
    result.Merge(&equal);
    result.Merge(&opaque);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), RGBColor(127, 127, 255));
}

// An opaque layer hands on clHighlight as it is, since replacing needs no channel values. Blending
// does need them, so both the base and the layer are resolved at that point.
TEST_F(MergeTest, SystemColoursAreResolvedOnlyWhereBlended) {
    TVorHighlighterAttributesModifier opaque;
    opaque.SetBackground(clHighlight);
    opaque.SetForeground(clNone);
    result.Assign(token);
    result.Merge(&opaque);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), clHighlight);

    token.SetBackground(clWindow);
    EXPECT_EQ(MergeLayers(result, token, {{clBlack, 128, 0}}),
              RGBColor(128, 128, 128));  // the default window colour is white

    // With the window colour at (0, 0, 200), half white gives 127, 127 and 200 + 27 = 227.
    // Blending clWindow over itself changes nothing, which shows that both sides go through the
    // same resolver.
    SetSystemColorResolver([](TColor c) { return c == clWindow ? RGBColor(0, 0, 200) : clBlack; });
    EXPECT_EQ(MergeLayers(result, token, {{clWhite, 128, 0}}), RGBColor(127, 127, 227));
    EXPECT_EQ(MergeLayers(result, token, {{clWindow, 128, 0}}), RGBColor(0, 0, 200));
    // The resolver is set through a free function and not on result, so it would stay in force for
    // later tests if it were not cleared here. The checks above are non-fatal, so this line is
    // reached even when one of them fails.
    SetSystemColorResolver({});
}

// With clNone or clDefault below there is nothing to mix with, so the layer of lowest priority is
// taken at full strength whatever its alpha. In the second check that is red, though it was merged
// last; white at 128 over it gives (255, 127, 127).
TEST_F(MergeTest, WithoutAKnownColourBelowTheLowestLayerIsTheBottom) {
    token.SetBackground(clNone);
    EXPECT_EQ(MergeLayers(result, token, {{clRed, 128, 1}}), clRed);
    EXPECT_EQ(MergeLayers(result, token, {{clWhite, 128, 2}, {clRed, 128, 1}}), RGBColor(255, 127, 127));
    token.SetBackground(clDefault);
    EXPECT_EQ(MergeLayers(result, token, {{clRed, 128, 1}}), clRed);
    // Nothing to blend at all: the base stays what it was.
    EXPECT_EQ(MergeLayers(result, token, {}), clDefault);
}

TEST_F(MergeTest, ProcessingTwiceChangesNothingTheSecondTime) {
    TVorHighlighterAttributesModifier m;
    m.SetBackground(clWhite);
    m.SetBackAlpha(128);
    m.SetForeground(clRed);
    m.SetForeAlpha(200);
    result.Assign(token);
    result.Merge(&m);
    ChangeCounter counter;
    // Attached only now, so that events from Assign and Merge are not counted. Background and
    // foreground both change in the first resolve, yet they are reported as one change.
    counter.Attach(result);
    result.ProcessMergeInfo();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_FALSE(result.HasPendingLayers());
    const TColor back = result.Background(), fore = result.Foreground();
    result.ProcessMergeInfo();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(result.Background(), back);
    EXPECT_EQ(result.Foreground(), fore);
}

TEST_F(MergeTest, MergingNothingDoesNothing) {
    result.Assign(token);
    result.Merge(nullptr);
    EXPECT_FALSE(result.HasPendingLayers());
    EXPECT_EQ(result.Background(), clBlack);
}

// The second white layer starts from 127, not from the token's black: 127 + 128 * 128 / 256 = 191.
// Starting from the token again would give 127 a second time.
TEST_F(MergeTest, ResolvedResultCanTakeFurtherLayers) {
    // After a resolve the next merge starts over from the resolved colours.
    EXPECT_EQ(MergeLayers(result, token, {{clWhite, 128, 0}}), RGBColor(127, 127, 127));
    TVorHighlighterAttributesModifier m;
    m.SetForeground(clNone);
    m.SetBackground(clWhite);
    m.SetBackAlpha(128);
    result.Merge(&m);
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), RGBColor(191, 191, 191));
}

// The copy is taken while background and frame are still waiting to be blended, so Assign has to
// carry over the pending layers and the current bounds. Each object then resolves its own layers.
TEST_F(MergeTest, CopyOfAPendingResultResolvesTheSame) {
    TVorSelectedColor frame;
    frame.SetBackground(clWhite);
    frame.SetBackAlpha(100);
    frame.SetFrameColor(clRed);
    frame.SetFrameAlpha(128);
    frame.SetFrameBoundsPhys(1, 5);
    result.Assign(token);
    result.SetCurrentStartX({1, -1, 0});
    result.SetCurrentEndX({5, -1, 0});
    result.MergeWithBounds(&frame, {1, -1, 0}, {5, -1, 0});

    TVorSelectedColorMergeResult copy;
    copy.Assign(result);
    EXPECT_TRUE(copy.HasPendingLayers());
    EXPECT_EQ(copy.CurrentStartBound(), result.CurrentStartBound());
    result.ProcessMergeInfo();
    copy.ProcessMergeInfo();
    EXPECT_EQ(copy.Background(), result.Background());
    for (int32_t side = 0; side < FrameSideCount; ++side) {
        EXPECT_EQ(copy.GetFrameSideColors(side), result.GetFrameSideColors(side)) << side;
        // Rules out a match in which neither object has a frame at all. The piece covers exactly
        // columns 1 to 5 of the frame, so all four sides are due a colour.
        EXPECT_NE(copy.GetFrameSideColors(side), clNone) << side;
    }
}

// Assign is the start of a new piece: pending layers, current bounds and collected frame sides
// must all go, or the red frame of one piece would show up on the next.
TEST_F(MergeTest, AssignResetsWhatThePreviousPieceCollected) {
    TVorHighlighterAttributesModifier m;
    m.SetFrameColor(clRed);
    result.Assign(token);
    result.SetCurrentStartX({3, -1, 0});
    result.Merge(&m);
    result.Assign(token);
    EXPECT_FALSE(result.HasPendingLayers());
    EXPECT_FALSE(result.CurrentStartBound().IsSet());
    for (int32_t side = 0; side < FrameSideCount; ++side) EXPECT_EQ(result.GetFrameSideColors(side), clNone);
}

// --- Frames ------------------------------------------------------------------

using Sides = std::array<TColor, 4>;  // left, top, right, bottom

Sides SideColors(const TVorSelectedColorMergeResult& r) {
    return {r.GetFrameSideColors(FrameSideLeft), r.GetFrameSideColors(FrameSideTop),
            r.GetFrameSideColors(FrameSideRight), r.GetFrameSideColors(FrameSideBottom)};
}

// Colours one piece [start, end) of physical columns with the colour sets.
Sides PaintPiece(TVorSelectedColorMergeResult& r, const TVorHighlighterAttributes& base, int32_t start, int32_t end,
                 const std::vector<const TVorHighlighterAttributesModifier*>& sets) {
    const TVorColumnBound left{start, -1, 0}, right{end, -1, 0};
    // Assign comes first because it clears the current bounds, so setting them earlier would lose
    // them. The sets are merged in the order given, which decides between frames of equal weight.
    r.Assign(base);
    r.SetCurrentStartX(left);
    r.SetCurrentEndX(right);
    for (auto* s : sets) r.MergeWithBounds(s, left, right);
    r.ProcessMergeInfo();
    return SideColors(r);
}

constexpr TColor N = clNone;

// The left side appears only on the piece starting at the frame's column 1, and the right side
// only on the one ending at its column 10. The middle piece, 4 to 7, keeps just top and bottom, so
// the three pieces together look like one box.
TEST_F(MergeTest, FrameAroundThreePiecesGivesEachPieceItsSides) {
    TVorSelectedColor frame;
    Blank(frame);
    frame.SetFrameColor(clRed);
    frame.SetFrameBoundsPhys(1, 10);
    const TColor R = clRed;
    EXPECT_EQ(PaintPiece(result, token, 1, 4, {&frame}), (Sides{R, R, N, R}));
    EXPECT_EQ(PaintPiece(result, token, 4, 7, {&frame}), (Sides{N, R, N, R}));
    EXPECT_EQ(PaintPiece(result, token, 7, 10, {&frame}), (Sides{N, R, R, R}));
    EXPECT_EQ(PaintPiece(result, token, 1, 10, {&frame}), (Sides{R, R, R, R}));
}

// The piece and the frame both end at logical column 8, but with offsets 0 and 1. These are
// different places, so the right side is not drawn.
TEST_F(MergeTest, FrameBoundsInByteColumnsCompareOffsetsToo) {
    TVorSelectedColor frame;
    Blank(frame);
    frame.SetFrameColor(clRed);
    frame.SetFrameBoundsLog(3, 8, 0, 1);
    result.Assign(token);
    const TVorColumnBound left{-1, 3, 0}, right{-1, 8, 0};
    result.SetCurrentStartX(left);
    result.SetCurrentEndX(right);
    result.MergeWithBounds(&frame, left, right);
    result.ProcessMergeInfo();
    EXPECT_EQ(SideColors(result), (Sides{clRed, clRed, N, clRed}));
}

// A TVorSelectedColor with unset bounds matches neither edge of the piece and so loses its left
// and right sides. A plain modifier has no bounds to compare, and its frame closes around every
// piece.
TEST_F(MergeTest, FrameWithoutBoundsDrawsTopAndBottomOnlyButAPlainModifierDrawsAround) {
    TVorSelectedColor unbounded;
    Blank(unbounded);
    unbounded.SetFrameColor(clRed);
    EXPECT_EQ(PaintPiece(result, token, 1, 4, {&unbounded}), (Sides{N, clRed, N, clRed}));

    TVorHighlighterAttributesModifier plain;
    plain.SetFrameColor(clBlue);
    EXPECT_EQ(PaintPiece(result, token, 1, 4, {&plain}), (Sides{clBlue, clBlue, clBlue, clBlue}));
}

// A single-side frame needs no matching bounds to draw its side. With sfeNone nothing is drawn,
// although a frame colour is set.
TEST_F(MergeTest, SingleSideFramesDrawTheirSide) {
    TVorHighlighterAttributesModifier bottom, left, none;
    bottom.SetFrameColor(clRed);
    bottom.SetFrameEdges(sfeBottom);
    left.SetFrameColor(clBlue);
    left.SetFrameEdges(sfeLeft);
    none.SetFrameColor(clLime);
    none.SetFrameEdges(sfeNone);
    EXPECT_EQ(PaintPiece(result, token, 1, 2, {&bottom}), (Sides{N, N, N, clRed}));
    EXPECT_EQ(PaintPiece(result, token, 1, 2, {&left}), (Sides{clBlue, N, N, N}));
    EXPECT_EQ(PaintPiece(result, token, 1, 2, {&none}), (Sides{N, N, N, N}));
}

// At equal priority a bottom-only frame beats a frame around on the bottom side in either merge
// order. Raising the priority of the frame around to 1 gives it colour and origin, but the bottom
// stays dashed, so style and colour of one side may come from different sets. The top is red and
// dotted in every row.
TEST_F(MergeTest, EqualPriorityBottomFrameTakesTheBottomFromAFrameAround) {
    TVorHighlighterAttributesModifier around, bottom, strongAround;
    around.SetFrameColor(clRed);
    around.SetFrameStyle(slsDotted);
    bottom.SetFrameColor(clBlue);
    bottom.SetFrameEdges(sfeBottom);
    bottom.SetFrameStyle(slsDashed);
    strongAround.Assign(around);
    strongAround.SetFramePriority(1);

    struct Case {
        const char* name;
        std::vector<const TVorHighlighterAttributesModifier*> sets;
        TColor bottomColor;
        TVorLineStyle bottomStyle;
        TVorFrameEdges bottomOrigin;
    };
    const std::vector<Case> cases = {
        {"around, then bottom", {&around, &bottom}, clBlue, slsDashed, sfeBottom},
        {"bottom, then around", {&bottom, &around}, clBlue, slsDashed, sfeBottom},
        // The stronger frame takes the colour; the line style stays with the
        // single-side kind, which outweighs a frame around.
        {"bottom, then stronger around", {&bottom, &strongAround}, clRed, slsDashed, sfeAround},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sides sides = PaintPiece(result, token, 1, 2, c.sets);
        EXPECT_EQ(sides[FrameSideBottom], c.bottomColor);
        EXPECT_EQ(sides[FrameSideTop], clRed);
        EXPECT_EQ(result.GetFrameSideStyle(FrameSideBottom), c.bottomStyle);
        EXPECT_EQ(result.GetFrameSideOrigin(FrameSideBottom), c.bottomOrigin);
        EXPECT_EQ(result.GetFrameSideStyle(FrameSideTop), slsDotted);
    }
}

// The token's own frame competes like a merged one: priority 2 loses against its 3, while an equal
// 3 replaces it on all four sides.
TEST_F(MergeTest, LowerPriorityFrameLosesToTheTokensOwnFrame) {
    token.SetFrameColor(clGreen);
    token.SetFramePriority(3);
    TVorHighlighterAttributesModifier weak, strong;
    weak.SetFrameColor(clRed);
    weak.SetFramePriority(2);
    strong.SetFrameColor(clBlue);
    strong.SetFramePriority(3);
    result.Assign(token);
    result.Merge(&weak);
    result.ProcessMergeInfo();
    EXPECT_EQ(SideColors(result), (Sides{clGreen, clGreen, clGreen, clGreen}));
    result.Assign(token);
    result.Merge(&strong);  // equal priority, equal edge kind: the later wins
    result.ProcessMergeInfo();
    EXPECT_EQ(SideColors(result), (Sides{clBlue, clBlue, clBlue, clBlue}));
    EXPECT_EQ(result.GetFrameSidePriority(FrameSideTop), 3);
}

TEST_F(MergeTest, OwnFrameLosesItsLeftAndRightSidesOffItsBounds) {
    token.SetFrameColor(clGreen);
    token.SetFrameStyle(slsWaved);
    result.Assign(token);
    // The sides of an own frame can be read right after Assign, without Merge or ProcessMergeInfo.
    // As long as no current bounds are set, all four are there.
    EXPECT_EQ(SideColors(result), (Sides{clGreen, clGreen, clGreen, clGreen}));
    EXPECT_EQ(result.GetFrameSideStyle(FrameSideLeft), slsWaved);
    EXPECT_EQ(result.GetFrameSideOrigin(FrameSideLeft), sfeAround);
    result.SetCurrentStartX({2, -1, 0});
    result.SetCurrentEndX({6, -1, 0});
    // This base has no frame bounds, so once the piece has real edges neither of them matches, and
    // left and right drop out.
    EXPECT_EQ(SideColors(result), (Sides{N, clGreen, N, clGreen}));
    EXPECT_EQ(result.GetFrameSidePriority(FrameSideLeft), 0);

    // A bottom-only own frame: style and priority belong to the bottom only.
    token.SetFrameEdges(sfeBottom);
    token.SetFramePriority(4);
    result.Assign(token);
    // The top reports slsSolid and 0 although the token has slsWaved and 4, because a side the
    // frame does not cover must not pass on its style or priority.
    EXPECT_EQ(result.GetFrameSideStyle(FrameSideTop), slsSolid);
    EXPECT_EQ(result.GetFrameSidePriority(FrameSideTop), 0);
    EXPECT_EQ(result.GetFrameSidePriority(FrameSideBottom), 4);
    EXPECT_THROW(result.GetFrameSideColors(4), ERangeError);
    EXPECT_THROW(result.GetFrameSideStyle(-1), ERangeError);
}

// Black at 128 over white gives 255 - 127 = 128, so the frame is mixed with the background and not
// with the text colour.
TEST_F(MergeTest, TranslucentFrameBlendsOverTheNewBackground) {
    token.SetBackground(clWhite);
    TVorHighlighterAttributesModifier m;
    m.SetBackground(clNone);
    m.SetForeground(clNone);
    m.SetFrameColor(clBlack);
    m.SetFrameAlpha(128);
    result.Assign(token);
    result.Merge(&m);
    result.ProcessMergeInfo();
    const TColor grey = RGBColor(128, 128, 128);
    EXPECT_EQ(SideColors(result), (Sides{grey, grey, grey, grey}));
    // A translucent frame does not take over the side's edge kind.
    EXPECT_EQ(result.GetFrameSideOrigin(FrameSideTop), sfeNone);
}

// Merge is given no piece, so the bounds that Assign copied from base, 1 to 9, serve as one. The
// frame runs from 1 to 5: its start matches and its end does not, which leaves out the right side.
TEST_F(MergeTest, MergeUsesTheResultsOwnFrameBounds) {
    TVorSelectedColor base;
    base.SetBackground(clBlack);
    base.SetFrameBoundsPhys(1, 9);
    TVorSelectedColor frame;
    Blank(frame);
    frame.SetFrameColor(clRed);
    frame.SetFrameBoundsPhys(1, 5);
    result.Assign(base);
    result.Merge(&frame);
    result.ProcessMergeInfo();
    EXPECT_EQ(SideColors(result), (Sides{clRed, clRed, N, clRed}));
}

// --- Font style -------------------------------------------------------------

TEST_F(MergeTest, FontStyleIsForcedOrToggledByStyleAndMask) {
    struct Case {
        const char* name;
        TFontStyles base, style, mask;
        int32_t basePriority, otherPriority;
        TFontStyles expected;
    };
    const std::vector<Case> cases = {
        {"mask alone removes bold", {fsBold}, {}, {fsBold}, 0, 0, {}},
        {"style alone toggles italic on", {}, {fsItalic}, {}, 0, 0, {fsItalic}},
        {"style alone toggles italic off", {fsItalic}, {fsItalic}, {}, 0, 0, {}},
        {"both force underline on", {}, {fsUnderline}, {fsUnderline}, 0, 0, {fsUnderline}},
        {"both keep underline on", {fsUnderline}, {fsUnderline}, {fsUnderline}, 0, 0, {fsUnderline}},
        {"neither leaves it", {fsBold}, {}, {}, 0, 0, {fsBold}},
        {"lower priority takes no part", {fsBold}, {}, {fsBold}, 5, 4, {fsBold}},
        {"equal priority takes part", {fsBold}, {}, {fsBold}, 5, 5, {}},
        {"all at once", {fsBold, fsItalic}, {fsItalic, fsStrikeOut}, {fsBold, fsStrikeOut}, 0, 0, {fsStrikeOut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token.SetStyle(c.base);
        token.SetStyleMask({fsItalic});  // the result's own mask plays no part
        token.SetAllPriorities(c.basePriority);
        TVorHighlighterAttributesModifier m;
        m.SetStyle(c.style);
        m.SetStyleMask(c.mask);
        m.SetAllPriorities(c.otherPriority);
        result.Assign(token);
        result.Merge(&m);
        EXPECT_EQ(result.Style(), c.expected);
        EXPECT_EQ(result.StyleMask(), TFontStyles({fsItalic}));
        EXPECT_EQ(result.BoldPriority(), c.basePriority);
    }
}

// Bold at 4 against 5 is left alone, while italic, whose priority is untouched on both sides, is
// forced off by the same Merge call.
TEST_F(MergeTest, StylePrioritiesApplyPerStyle) {
    token.SetStyle({fsBold, fsItalic});
    token.SetBoldPriority(5);
    TVorHighlighterAttributesModifier m;
    m.SetStyleMask({fsBold, fsItalic});  // force both off
    m.SetBoldPriority(4);
    result.Assign(token);
    result.Merge(&m);
    EXPECT_EQ(result.Style(), TFontStyles({fsBold}));
}

}  // namespace
}  // namespace vor
