/*
 * Checks a surface's bounds, paint clipping and view changes, and an image class that draws
 * numbered glyphs from one horizontal strip. The surface tests read what a recording descendant's
 * overrides were given; the drawing tests read the calls kept by a recording canvas. The strip and
 * its measures are static state shared by the image instances, so the sharing test starts from a
 * count of zero and uses a scope to end the lives of its first two instances.
 */
#include "model/surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/internal_image.h"
#include "platform/image_list.h"
#include "platform/recording_canvas.h"
#include "platform/resource_images.h"
#include "text/display_view.h"

namespace vor {
namespace {

// A surface that records what reaches its descendant's operations.
class TRecordingSurface : public TVorSurface {
public:
    TRecordingSurface() : TVorSurface(nullptr) {}
    std::vector<std::string> log;
    std::vector<TRect> painted;

    void BoundsChanged() override { log.push_back("bounds"); }
    void DoPaint(TVorCanvas&, const TRect& rect) override { painted.push_back(rect); }
    void DoDisplayViewChanged() override { log.push_back("view"); }
};

TEST(Surface, SetBoundsNotifiesOnlyOnChange) {
    TRecordingSurface s;
    int handlerCalls = 0;
    static int tag;
    s.AddBoundsChangeHandler(TVorNotifyEvent(nullptr, &tag, [&](TVorObject* sender) {
        EXPECT_EQ(sender, &s);
        EXPECT_EQ(s.Bounds(), (TRect{1, 2, 30, 40}));  // stored before the handlers run
        ++handlerCalls;
    }));
    // SetBounds takes top, left, bottom, right, while TRect lists left, top, right, bottom; hence
    // {1, 2, 30, 40} in the handler.
    s.SetBounds(2, 1, 40, 30);
    EXPECT_EQ(s.log, (std::vector<std::string>{"bounds"}));
    EXPECT_EQ(handlerCalls, 1);
    s.SetBounds(2, 1, 40, 30);
    EXPECT_EQ(s.log.size(), 1u);
    EXPECT_EQ(handlerCalls, 1);
    // Removal works with an empty callable, so the handler is matched by the address of `tag` and
    // not by its function.
    s.RemoveBoundsChangeHandler(TVorNotifyEvent(nullptr, &tag, nullptr));
    s.SetBounds(2, 1, 40, 31);
    // The descendant's own hook still runs after the handler is gone.
    EXPECT_EQ(s.log.size(), 2u);
    EXPECT_EQ(handlerCalls, 1);
}

TEST(Surface, PaintIsCutToTheBounds) {
    TRecordingSurface s;
    s.SetBounds(10, 20, 50, 100);  // left 20, top 10, right 100, bottom 50
    TVorRecordingCanvas canvas;
    const struct {
        TRect request;
        bool paints;
        TRect cut;
    } cases[] = {
        {{0, 0, 200, 200}, true, {20, 10, 100, 50}},
        {{30, 20, 40, 30}, true, {30, 20, 40, 30}},
        {{100, 10, 120, 50}, false, {}},  // touches the right edge only
        {{0, 10, 20, 50}, false, {}},     // ends at the left edge
        {{20, 50, 100, 60}, false, {}},   // starts at the bottom
        {{20, 0, 100, 10}, false, {}},    // ends at the top
        {{99, 49, 150, 150}, true, {99, 49, 100, 50}},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the count below belongs to this request alone.
        s.painted.clear();
        s.Paint(canvas, c.request);
        if (c.paints) {
            ASSERT_EQ(s.painted.size(), 1u) << c.request.left << "," << c.request.top;
            // Right and bottom are exclusive: the request from 99,49 leaves a single pixel, while
            // one starting at 100 leaves nothing and DoPaint is not called.
            EXPECT_EQ(s.painted[0], c.cut);
        } else {
            EXPECT_TRUE(s.painted.empty()) << c.request.left << "," << c.request.top;
        }
    }
}

TEST(Surface, DisplayViewChangesAndAssign) {
    TRecordingSurface a, b;
    TVorDisplayView view;
    a.SetDisplayView(&view);
    // Setting the same view again must not notify a second time.
    a.SetDisplayView(&view);
    EXPECT_EQ(a.log, (std::vector<std::string>{"view"}));
    // Assign carries the view over and notifies the target once, as a direct change would.
    b.Assign(a);
    EXPECT_EQ(b.DisplayView(), &view);
    EXPECT_EQ(b.log, (std::vector<std::string>{"view"}));
    b.InvalidateLines(1, 5, 0);  // the base does nothing
    EXPECT_EQ(b.log.size(), 1u);
}

TEST(InternalImage, TheBuiltInBookmarkGlyphsAreCompiledIn) {
    const QImage strip = LoadResourceImage("VorEditInternalImages");
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.width() % 10, 0);
    EXPECT_TRUE(LoadResourceImage("NoSuchImage").isNull());
    EXPECT_TRUE(LoadResourceImage("").isNull());
    EXPECT_TRUE(LoadResourceImage("../VorEditInternalImages").isNull());
    // Each glyph has ink of its own, and the glyphs differ (their numbers).
    const int w = strip.width() / 10;
    std::vector<QImage> glyphs;
    for (int i = 0; i < 10; ++i) glyphs.push_back(strip.copy(i * w, 0, w, strip.height()));
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j) EXPECT_NE(glyphs[i], glyphs[j]) << i << " " << j;
}

TEST(InternalImage, SharedByAllInstancesAndFreedWithTheLast) {
    // The count is shared by the whole process, so no other instance may be alive here.
    EXPECT_EQ(TVorInternalImage::InstanceCount(), 0);
    {
        TVorInternalImage first("VorEditInternalImages", 10);
        EXPECT_EQ(TVorInternalImage::GlyphCount(), 10);
        // The width is rounded to the nearest pixel: a strip of 164 gives 16, one of 165 gives 17.
        EXPECT_EQ(TVorInternalImage::GlyphWidth(), (TVorInternalImage::Bitmap().width() + 5) / 10);
        EXPECT_EQ(TVorInternalImage::GlyphHeight(), TVorInternalImage::Bitmap().height());
        const qint64 key = TVorInternalImage::Bitmap().cacheKey();
        TVorInternalImage second("NoSuchImage", 3);  // name and count unused
        EXPECT_EQ(TVorInternalImage::InstanceCount(), 2);
        EXPECT_EQ(TVorInternalImage::GlyphCount(), 10);
        // An unchanged cache key shows that the second instance did not load or copy the strip
        // anew.
        EXPECT_EQ(TVorInternalImage::Bitmap().cacheKey(), key);
    }
    EXPECT_EQ(TVorInternalImage::InstanceCount(), 0);
    EXPECT_TRUE(TVorInternalImage::Bitmap().isNull());
    // A missing bitmap gives no glyphs and draws nothing.
    TVorInternalImage missing("NoSuchImage", 10);
    EXPECT_EQ(TVorInternalImage::GlyphCount(), 0);
    TVorRecordingCanvas canvas;
    missing.Draw(canvas, 0, 0, 0, 20);
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST(InternalImage, DrawCentresTheGlyphOnTheLine) {
    TVorInternalImage img("VorEditInternalImages", 10);
    const int32_t gw = TVorInternalImage::GlyphWidth();
    const int32_t gh = TVorInternalImage::GlyphHeight();
    // The lower line below is gh - 3 high, so the glyph must be tall enough to leave a visible
    // part.
    ASSERT_GT(gh, 4);
    TVorRecordingCanvas canvas;
    // A higher line: the whole glyph, (line - glyph) div 2 below the top.
    img.Draw(canvas, 3, 5, 100, gh + 9);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Op, TVorCanvasOp::DrawImage);
    // The line is 9 higher than the glyph, and 9 div 2 = 4, so the top moves from 100 to 104.
    EXPECT_EQ(canvas.Calls[0].From, (TPoint{5, 104}));
    EXPECT_EQ(canvas.Calls[0].Rect, (TRect{3 * gw, 0, 4 * gw, gh}));
    EXPECT_EQ(canvas.Calls[0].ImageKey, TVorInternalImage::Bitmap().cacheKey());
    // A lower line: the middle part of the line's height.
    canvas.Clear();
    img.Draw(canvas, 9, 0, 7, gh - 3);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].From, (TPoint{0, 7}));
    // The line is 3 lower than the glyph, and 3 div 2 = 1, so one row is cut above and two below.
    // The target stays at the line's top.
    EXPECT_EQ(canvas.Calls[0].Rect, (TRect{9 * gw, 1, 10 * gw, 1 + gh - 3}));
    // Numbers outside the strip draw nothing.
    canvas.Clear();
    // Ten glyphs are numbered 0 to 9, so 10 and -1 are the nearest numbers outside on each side.
    img.Draw(canvas, 10, 0, 0, 20);
    img.Draw(canvas, -1, 0, 0, 20);
    EXPECT_TRUE(canvas.Calls.empty());
}

}  // namespace
}  // namespace vor
