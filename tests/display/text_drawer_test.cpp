/*
 * Checks how the text drawer measures fonts, shares font records and turns drawing requests into
 * canvas calls. The fixture installs a fake measurer with chosen extents, so cell sizes and the
 * need for advance arrays follow from known numbers. Drawing goes to a recording canvas between
 * BeginDrawing and EndDrawing, where the order of fill, frame and text can be seen. The last test
 * uses the default measurer and a real image instead, to tie the same rules to an actual font.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <map>
#include <string>

#include "display/text_drawer.h"
#include "platform/qt_canvas.h"
#include "platform/recording_canvas.h"

namespace vor {
namespace {

// A measurer with chosen extents per font style: every character of a text
// advances by the style's width, with an optional extra on the first
// character (an overhang) and a kerned pair.
class TFakeMeasurer : public TVorFontMeasurer {
public:
    // The extents and the text metrics are separate, so that a test can let them disagree, as real
    // fonts do. The defaults describe a plain 8 x 15 monospaced font.
    struct TStyle {
        int32_t Width = 8;
        int32_t Height = 15;
        int32_t FirstExtra = 0;  // added once to every extent
        int32_t TmHeight = 15;
        int32_t TmMax = 8;
        bool Fail = false;
    };
    // Looking up a style that was never set adds it with the defaults, so tests fill in only the
    // styles they care about.
    std::map<uint8_t, TStyle> Styles;
    int Calls = 0;

    bool TextExtent(const TVorFont& font, std::string_view text, TSize& size) override {
        ++Calls;
        const TStyle& s = Styles[font.Style];
        // On failure the size is left untouched, so a caller must look at the result first.
        if (s.Fail) return false;
        // The length is in bytes, which equals characters for ASCII text. With width 8 and an
        // extra of 2, one character measures 10 and two measure 18.
        size.cx = static_cast<int32_t>(text.size()) * s.Width + s.FirstExtra;
        size.cy = s.Height;
        return true;
    }
    TVorTextMetric TextMetrics(const TVorFont& font) override {
        const TStyle& s = Styles[font.Style];
        return TVorTextMetric{s.TmHeight, s.TmMax, 0};
    }
};

class TextDrawerTest : public ::testing::Test {
protected:
    void SetUp() override { SetFontMeasurer(&measurer); }
    // The measurer is a global pointer to a member of the fixture, so it must be taken back before
    // the fixture is destroyed.
    void TearDown() override { SetFontMeasurer(nullptr); }

    // Equal fonts share one record, so the tests pass different names to keep their measured sizes
    // apart.
    TVorFont FontNamed(const std::string& name, int32_t size = 13) {
        TVorFont f;
        f.Name = name;
        f.PixelSize = size;
        return f;
    }
    TFakeMeasurer measurer;
};

TEST_F(TextDrawerTest, CellIsTheWidestStyleAndRegularTextThenNeedsAdvances) {
    measurer.Styles[0] = {8, 15, 0, 15, 8, false};
    measurer.Styles[vfsBold] = {9, 16, 0, 16, 9, false};
    TVorFont font = FontNamed("Wide Bold");
    TheTextDrawer drawer(0, &font);
    EXPECT_EQ(drawer.GetCharWidth(), 8);
    EXPECT_EQ(drawer.GetCharHeight(), 15);
    EXPECT_FALSE(drawer.NeedsAdvanceArray());
    // Choosing bold once makes the cell grow to 9 x 16, and going back to regular does not shrink
    // it. Text of both styles can then share one grid.
    drawer.SetBaseStyle(vfsBold);
    drawer.SetBaseStyle(0);
    EXPECT_EQ(drawer.GetCharWidth(), 9);
    EXPECT_EQ(drawer.GetCharHeight(), 16);
    drawer.SetStyle(0);
    // Regular glyphs advance by 8 in a cell of 9, so they would drift off the grid without
    // explicit advances.
    EXPECT_TRUE(drawer.NeedsAdvanceArray());

    TVorRecordingCanvas canvas;
    drawer.BeginDrawing(&canvas);
    // Three cells of 9 pixels make the width of 27.
    drawer.ExtTextOut(0, 0, ETO_OPAQUE, TRect{0, 0, 27, 16}, "abc");
    drawer.EndDrawing();
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Advances.size() >= 3, true);
    EXPECT_EQ(canvas.Calls[0].Advances[0], 9);
    EXPECT_EQ(canvas.Calls[0].Advances[2], 9);
}

TEST_F(TextDrawerTest, CharExtraNeverMakesACellNarrowerThanOnePixel) {
    TVorFont font = FontNamed("Extra");
    TheTextDrawer drawer(0, &font);
    drawer.SetCharExtra(-100);
    // The stored value itself is limited, not only the result: -100 becomes -7, which leaves 8 - 7
    // = 1 pixel.
    EXPECT_EQ(drawer.GetCharExtra(), 1 - 8);
    EXPECT_EQ(drawer.GetCharWidth(), 1);
    drawer.SetCharExtra(2);
    EXPECT_EQ(drawer.GetCharWidth(), 10);
    // Two extra pixels make the cell 10 wide while the glyphs still advance by 8.
    EXPECT_TRUE(drawer.NeedsAdvanceArray());
}

TEST_F(TextDrawerTest, EqualFontsShareOneRecordAndReleasingOneKeepsTheOthersHandles) {
    TVorFont font = FontNamed("Shared");
    const int before = FontsInfoManager()->RecordCount();
    {
        TheTextDrawer a(0, &font);
        TheSharedFontsRecord* rec = a.FontStock().SharedFonts();
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->RefCount, 1);
        a.SetBaseFont(&font);  // the same font again: still one reference
        EXPECT_EQ(rec->RefCount, 1);
        {
            // The copy lies at another address but has the same contents, so fonts are matched by
            // value.
            TVorFont copy = font;
            TheTextDrawer b(0, &copy);
            EXPECT_EQ(b.FontStock().SharedFonts(), rec);
            EXPECT_EQ(rec->RefCount, 2);
            EXPECT_EQ(FontsInfoManager()->RecordCount(), before + 1);
        }
        // Destroying the second drawer gives back one reference; the handles stay, as the first
        // drawer still uses them.
        EXPECT_EQ(rec->RefCount, 1);
        EXPECT_NE(rec->StyleFonts[0].Handle, nullptr);
        // Giving up the last handle lock frees the handles; drawing makes
        // them again.
        a.ReleaseTemporaryResources();
        EXPECT_EQ(rec->StyleFonts[0].Handle, nullptr);
        TVorRecordingCanvas canvas;
        a.BeginDrawing(&canvas);
        // The record itself survived the release, so its reference stays valid and only the handle
        // had to be made again.
        EXPECT_NE(rec->StyleFonts[0].Handle, nullptr);
        EXPECT_EQ(canvas.Font().Name, "Shared");
        a.EndDrawing();
    }
    // With the last drawer gone the record is removed too, and the count is back where it began.
    EXPECT_EQ(FontsInfoManager()->RecordCount(), before);
}

TEST_F(TextDrawerTest, NestedDrawingRestoresTheCanvasOnceAtTheOutermostEnd) {
    TVorFont font = FontNamed("Nest");
    TheTextDrawer drawer(0, &font);
    TVorRecordingCanvas canvas;
    // This colour belongs to the caller; the drawer replaces it while drawing and has to put it
    // back.
    canvas.SetBackgroundColor(clRed);
    drawer.SetBackColor(clBlue);
    drawer.BeginDrawing(&canvas);
    drawer.BeginDrawing(&canvas);
    EXPECT_EQ(canvas.BackgroundColor(), clBlue);
    // Ending the inner level only lowers the nesting count: the drawer's colour and canvas stay in
    // place for the outer level.
    drawer.EndDrawing();
    EXPECT_EQ(canvas.BackgroundColor(), clBlue);
    EXPECT_EQ(drawer.DrawDC(), &canvas);
    drawer.EndDrawing();
    EXPECT_EQ(canvas.BackgroundColor(), clRed);
    EXPECT_EQ(drawer.DrawDC(), nullptr);
}

TEST_F(TextDrawerTest, ViolatedExpectationsRaise) {
    TVorFont font = FontNamed("Assert");
    TheTextDrawer drawer(0, &font);
    TVorRecordingCanvas a, b;
    EXPECT_THROW(drawer.EndDrawing(), EheTextDrawerException);
    EXPECT_THROW(drawer.BeginDrawing(nullptr), EheTextDrawerException);
    drawer.BeginDrawing(&a);
    // Nesting is allowed on the same canvas only. The failed call leaves the first session open,
    // so it still has to be ended.
    EXPECT_THROW(drawer.BeginDrawing(&b), EheTextDrawerException);
    drawer.EndDrawing();
    // Caught by hand, because EXPECT_THROW checks the type but not the message.
    try {
        drawer.SetBaseFont(nullptr);
        FAIL();
    } catch (const EheTextDrawerException& e) {
        EXPECT_STREQ(e.what(), "SetBaseFont: 'Value' must be specified.");
    }
    EXPECT_THROW(drawer.FontStock().SetBaseFont(nullptr), EheFontStockException);
    // The lock is lowered again: a font change reaches the handlers.
    int calls = 0;
    static int tag;
    drawer.AddFontChangeHandler(TVorNotifyEvent(&drawer, &tag, [&](TVorObject*) { ++calls; }));
    TVorFont other = FontNamed("Assert2");
    // The earlier null font raised inside SetBaseFont. Had that call left the change lock up, this
    // notice would be held back and the count would stay 0.
    drawer.SetBaseFont(&other);
    EXPECT_EQ(calls, 1);
}

TEST_F(TextDrawerTest, FrameFillsFirstAndDrawsTextNeitherOpaqueNorClipped) {
    TVorFont font = FontNamed("Frame");
    TheTextDrawer drawer(0, &font);
    TVorRecordingCanvas canvas;
    drawer.BeginDrawing(&canvas);
    // Side 0 is the left and side 3 the bottom; the sides without a colour draw nothing.
    drawer.SetFrameColorSide(0, clRed);
    drawer.SetFrameColorSide(3, clRed);
    drawer.ExtTextOut(10, 20, ETO_OPAQUE | ETO_CLIPPED, TRect{10, 20, 34, 35}, "abc");
    drawer.EndDrawing();
    ASSERT_GE(canvas.Calls.size(), 4u);
    EXPECT_EQ(canvas.Calls[0].Op, TVorCanvasOp::ExtTextOut);  // the fill
    EXPECT_EQ(canvas.Calls[0].Options, ETO_OPAQUE);
    EXPECT_TRUE(canvas.Calls[0].Text.empty());
    // Left side, then bottom at bottom - 1, full width.
    EXPECT_EQ(canvas.Calls[1].Op, TVorCanvasOp::LineTo);
    EXPECT_EQ(canvas.Calls[1].From, (TPoint{10, 20}));
    EXPECT_EQ(canvas.Calls[1].To, (TPoint{10, 35}));
    // The rectangle's bottom, 35, is exclusive, so the last row inside it is 34.
    EXPECT_EQ(canvas.Calls[2].From, (TPoint{10, 34}));
    EXPECT_EQ(canvas.Calls[2].To, (TPoint{34, 34}));
    EXPECT_EQ(canvas.Calls[2].Pen.EndCap, TPenEndCap::pecFlat);
    const TVorCanvasCall& text = canvas.Calls.back();
    EXPECT_EQ(text.Text, "abc");
    // The fill has already painted the background. Opaque text drawn after the frame lines would
    // cover them.
    EXPECT_EQ(text.Options, 0u);
}

TEST_F(TextDrawerTest, FrameBottomMovesOnlyTheFrame) {
    TVorFont font = FontNamed("FrameBottom");
    TheTextDrawer drawer(0, &font);
    TVorRecordingCanvas canvas;
    drawer.BeginDrawing(&canvas);
    drawer.SetFrameColorSide(3, clGreen);
    // The extra argument is the bottom for the frame: its line lies at 12 - 1 = 11, while the fill
    // still reaches to 15.
    drawer.ExtTextOut(0, 0, ETO_OPAQUE, TRect{0, 0, 16, 15}, "ab", 12);
    drawer.EndDrawing();
    EXPECT_EQ(canvas.Calls[0].Rect, (TRect{0, 0, 16, 15}));
    EXPECT_EQ(canvas.Calls[1].From, (TPoint{0, 11}));
}

TEST_F(TextDrawerTest, WavedBottomZigZagsTwoPixelsDownFromThreeAboveTheBottom) {
    TVorFont font = FontNamed("Waved");
    TheTextDrawer drawer(0, &font);
    TVorRecordingCanvas canvas;
    drawer.BeginDrawing(&canvas);
    drawer.SetFrameColorSide(3, clRed);
    drawer.SetFrameStyle(3, slsWaved);
    drawer.ExtTextOut(0, 0, ETO_OPAQUE, TRect{0, 0, 8, 15}, "a");
    drawer.EndDrawing();
    std::vector<TPoint> ends;
    for (const auto& c : canvas.Calls)
        if (c.Op == TVorCanvasOp::LineTo) ends.push_back(c.To);
    // The wave moves 2 pixels sideways per stroke, so a width of 8 takes four, between y = 15 - 3
    // = 12 and 14.
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(canvas.Calls[1].From, (TPoint{0, 12}));
    EXPECT_EQ(ends[0], (TPoint{2, 14}));
    EXPECT_EQ(ends[1], (TPoint{4, 12}));
    EXPECT_EQ(ends[2], (TPoint{6, 14}));
    EXPECT_EQ(ends[3], (TPoint{8, 12}));
}

TEST_F(TextDrawerTest, AdvanceBufferGrowsInStepsOf128) {
    TEtoBuffer b;
    EXPECT_EQ(b.Data(), nullptr);
    // The length is rounded up to a multiple of 128 and grows only when the request exceeds it:
    // 128 still fits, 129 needs 256.
    b.EnsureLength(1);
    EXPECT_EQ(b.Length(), 128);
    b.EnsureLength(128);
    EXPECT_EQ(b.Length(), 128);
    b.EnsureLength(129);
    EXPECT_EQ(b.Length(), 256);
    // With 256 entries the last valid index is 255.
    EXPECT_THROW(b.At(256), ERangeError);
}

// One row of the measuring table: what the measurer reports, and the advance, height and
// advance-array flag that must follow.
struct TMeasureCase {
    const char* name;
    TFakeMeasurer::TStyle style;
    int32_t advance;
    int32_t height;
    bool needsAdvances;
};

TEST_F(TextDrawerTest, CalcFontAdvanceCases) {
    // The advance is the growth per character, so an overhang of 2 is not added to the 8 but does
    // call for advances. The height is the larger of extent and metrics, 16 over 13. Glyphs of 12
    // with a reported maximum of 8 give 10, and need advances. If measuring fails, the metrics
    // supply 7 and 15. If everything is zero, the height is the 13 passed in.
    const TMeasureCase cases[] = {
        {"monospaced", {8, 15, 0, 15, 8, false}, 8, 15, false},
        {"overhang on the first glyph", {8, 15, 2, 15, 10, false}, 8, 15, true},
        {"metrics taller than the extent", {8, 13, 0, 16, 8, false}, 8, 16, false},
        {"wider than the widest character", {12, 15, 0, 15, 8, false}, 10, 15, true},
        {"measuring fails", {8, 15, 0, 15, 7, true}, 7, 15, true},
        {"nothing measurable", {0, 0, 0, 0, 0, false}, 11, 13, false},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all of them share the same checks.
        SCOPED_TRACE(c.name);
        measurer.Styles[0] = c.style;
        // A fresh record per case, so that no result is carried over from the one before.
        TheStyleFontRecord rec;
        rec.FontObject = std::make_unique<TVorFont>();
        TheFontStock::CalcFontAdvance(measurer, rec, 13);
        EXPECT_EQ(rec.CharAdvance, c.advance);
        EXPECT_EQ(rec.CharHeight, c.height);
        EXPECT_EQ(rec.NeedsAdvances, c.needsAdvances);
    }
}

TEST(TextDrawerQtTest, DejaVuSansMonoCellsOnARealCanvas) {
    SetFontMeasurer(nullptr);
    TVorFont font;  // DejaVu Sans Mono, 13 px
    TheTextDrawer drawer(0, &font);
    EXPECT_EQ(drawer.GetCharWidth(), 8);
    EXPECT_GE(drawer.GetCharHeight(), 15);
    EXPECT_FALSE(drawer.NeedsAdvanceArray());
    drawer.SetBaseStyle(vfsBold);
    EXPECT_EQ(drawer.GetCharWidth(), 8);  // the bold face keeps the grid

    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block because it has to finish before the pixels of the
        // image are read.
        QPainter p(&image);
        TVorQtCanvas canvas(p);
        drawer.SetForeColor(clBlack);
        drawer.SetBackColor(clRed);
        drawer.BeginDrawing(&canvas);
        drawer.ExtTextOut(0, 0, ETO_OPAQUE, TRect{0, 0, 24, drawer.GetCharHeight()}, "MMM");
        // The end point is not painted: the line covers x from 40 to 59 and leaves 60 white.
        drawer.DrawLine(40, 5, 60, 5, clBlue);
        drawer.EndDrawing();
    }
    // The opaque cell background and some ink inside the first cell.
    EXPECT_EQ(image.pixelColor(23, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(24, 0), QColor(255, 255, 255));
    bool ink = false;
    for (int y = 0; y < drawer.GetCharHeight(); ++y)
        for (int x = 0; x < 8; ++x) ink = ink || image.pixelColor(x, y).red() < 128;
    EXPECT_TRUE(ink);
    EXPECT_EQ(image.pixelColor(40, 5), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(59, 5), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(60, 5), QColor(255, 255, 255));
}

}  // namespace
}  // namespace vor
