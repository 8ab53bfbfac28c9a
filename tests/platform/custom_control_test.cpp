#include "platform/custom_control.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "platform/palette_colors.h"

namespace vor {
namespace {

// Paints each rectangle it is asked for in the current colour and records
// the rectangles.
class TPaintingControl : public TVorCustomControl {
public:
    std::vector<TRect> painted;
    TColor colour = clRed;
    std::vector<std::pair<int, int32_t>> actions;

protected:
    void Paint(TVorCanvas& canvas, const TRect& rect) override {
        painted.push_back(rect);
        TVorBrush b;
        b.Color = colour;
        canvas.SetBrush(b);
        canvas.FillRect(rect);
    }
    void ScrollBarAction(Qt::Orientation, int action, int32_t position) override {
        actions.emplace_back(action, position);
    }
};

class CustomControl : public ::testing::Test {
protected:
    void SetUp() override {
        control.resize(200, 150);
        control.SetScrollBarShown(Qt::Horizontal, false);
        control.SetScrollBarShown(Qt::Vertical, false);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        control.Update();
        QApplication::processEvents();
        control.painted.clear();
    }
    QImage Grab() {
        QApplication::processEvents();
        return control.viewport()->grab().toImage();
    }
    TPaintingControl control;
};

TColor At(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }

TEST_F(CustomControl, InvalidatedPartIsPaintedOnceAndShown) {
    EXPECT_EQ(Grab().pixelColor(5, 5), QColor(Qt::red));
    control.colour = clBlue;
    control.InvalidateRect(TRect{10, 20, 30, 40});
    QImage img = Grab();
    ASSERT_EQ(control.painted.size(), 1u);
    EXPECT_EQ(control.painted[0], (TRect{10, 20, 30, 40}));
    EXPECT_EQ(At(img, 10, 20), clBlue);
    EXPECT_EQ(At(img, 29, 39), clBlue);
    EXPECT_EQ(At(img, 30, 39), clRed);
    EXPECT_EQ(At(img, 9, 20), clRed);
    // A repaint Qt asks for by itself paints nothing: the image is kept.
    control.painted.clear();
    control.viewport()->repaint();
    EXPECT_TRUE(control.painted.empty());
}

TEST_F(CustomControl, UpdatePaintsAtOnce) {
    control.InvalidateRect(TRect{0, 0, 5, 5});
    control.Update();
    ASSERT_EQ(control.painted.size(), 1u);
    EXPECT_TRUE(control.InvalidRegion().isEmpty());
    control.Update();
    EXPECT_EQ(control.painted.size(), 1u);
}

TEST_F(CustomControl, DrawingOutsidePaintReachesTheScreen) {
    TVorCanvas& c = control.Canvas();
    TVorBrush b;
    b.Color = clLime;
    c.SetBrush(b);
    c.FillRect(TRect{50, 50, 52, 52});
    const QImage img = Grab();
    EXPECT_EQ(At(img, 50, 50), clLime);
    EXPECT_EQ(At(img, 52, 52), clRed);
    EXPECT_TRUE(control.painted.empty());
    // The canvas keeps its brush for the next use.
    EXPECT_EQ(control.Canvas().Brush().Color, clLime);
}

TEST_F(CustomControl, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredPart) {
    TVorCanvas& c = control.Canvas();
    TVorBrush b;
    b.Color = clLime;
    c.SetBrush(b);
    c.FillRect(TRect{20, 20, 22, 22});
    Grab();
    const int32_t w = control.ClientWidth(), h = control.ClientHeight();
    ASSERT_TRUE(control.ScrollWindow(0, -10, control.ClientRect(), control.ClientRect()));
    EXPECT_EQ(control.InvalidRegion(), QRegion(QRect(0, h - 10, w, 10)));
    control.colour = clYellow;
    const QImage img = Grab();
    EXPECT_EQ(At(img, 20, 10), clLime);
    EXPECT_EQ(At(img, 20, 20), clRed);
    EXPECT_EQ(At(img, 20, h - 5), clYellow);
}

TEST_F(CustomControl, ScrollInfoAndActionsReachTheControl) {
    control.SetScrollBarShown(Qt::Vertical, true);
    control.SetScrollInfo(Qt::Vertical, 0, 99, 10, 5);
    QScrollBar* bar = control.verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(bar->value(), 5);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(control.actions.size(), 1u);
    EXPECT_EQ(control.actions[0].first, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(control.actions[0].second, 6);
}

TEST_F(CustomControl, MouseCaptureIsHeldWhileAButtonIsDown) {
    EXPECT_FALSE(control.MouseCapture());
    QTest::mousePress(control.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(control.MouseCapture());
    QTest::mouseRelease(control.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(control.MouseCapture());
    control.SetMouseCapture(true);
    EXPECT_TRUE(control.MouseCapture());
}

TEST_F(CustomControl, CursorAndFocus) {
    control.SetCursorShape(Qt::IBeamCursor);
    EXPECT_EQ(control.CursorShape(), Qt::IBeamCursor);
    control.activateWindow();
    control.SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(control.Focused());
}

TEST_F(CustomControl, SystemCaretIsDrawnInvertedAndFollowsItsState) {
    TVorSystemCaret& caret = control.SystemCaret();
    ASSERT_TRUE(caret.CreateCaret(2, 12));
    ASSERT_TRUE(caret.SetCaretPos(30, 40));
    EXPECT_EQ(At(Grab(), 30, 40), clRed);  // created hidden
    ASSERT_TRUE(caret.ShowCaret());
    QImage img = Grab();
    const TColor inverted = RGBColor(0x00, 0xFF, 0xFF);
    if (caret.BlinkPhaseVisible()) {
        EXPECT_EQ(At(img, 30, 40), inverted);
        EXPECT_EQ(At(img, 31, 51), inverted);
    }
    EXPECT_EQ(At(img, 32, 40), clRed);
    EXPECT_EQ(At(img, 30, 52), clRed);
    // Hidden and shown again before the screen follows: no change, no paint.
    caret.HideCaret();
    caret.ShowCaret();
    control.painted.clear();
    img = Grab();
    EXPECT_TRUE(control.painted.empty());
    ASSERT_TRUE(caret.SetCaretPos(60, 40));
    img = Grab();
    EXPECT_EQ(At(img, 30, 40), clRed);
    EXPECT_EQ(At(img, 60, 40), inverted);  // a move starts the visible half
    ASSERT_TRUE(caret.DestroyCaret());
    img = Grab();
    EXPECT_EQ(At(img, 60, 40), clRed);
    EXPECT_FALSE(caret.ShowCaret());
    EXPECT_FALSE(caret.SetCaretPos(1, 1));
}

}  // namespace
}  // namespace vor
