/*
 * Checks a scrollable Qt control that paints into an image it keeps, and the guard around its
 * event hooks. Invalidated parts are collected in a region and painted when the event loop runs or
 * Update is called; other repaints reuse the image. The tests record Paint calls and read back
 * pixels to tell painting apart from copying. The second half makes hooks throw, and deletes the
 * control from inside an event: errors have to end in the report function, and deletion has to
 * wait until the event is over.
 */
#include "platform/custom_control.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/palette_colors.h"

namespace vor {
namespace {

// Paints each rectangle it is asked for in the current colour and records
// the rectangles.
class TPaintingControl : public TVorCustomControl {
public:
    // One entry for each Paint call, so tests can count the calls as well as compare the
    // rectangles.
    std::vector<TRect> painted;
    TColor colour = clRed;
    // Holds the slider action and the position passed along with it.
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

// Each test starts from a control that is shown, fully painted red and has no recorded paints.
// Hidden scroll bars leave their space to the client area.
class CustomControl : public ::testing::Test {
protected:
    void SetUp() override {
        control.resize(200, 150);
        control.SetScrollBarShown(Qt::Horizontal, false);
        control.SetScrollBarShown(Qt::Vertical, false);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        // The first full paint is done here and its record cleared below, so a test sees just the
        // paints it causes itself.
        control.Update();
        QApplication::processEvents();
        control.painted.clear();
    }
    // Pending events are processed first so that invalidated parts are painted before the pixels
    // are read.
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
    // The right and bottom edges are exclusive: the rectangle covers columns 10..29 and rows
    // 20..39. So (29, 39) turns blue and (30, 39) stays red.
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

// Update paints without the event loop and empties the invalid region, so a second Update has
// nothing to do and the count stays at 1.
TEST_F(CustomControl, UpdatePaintsAtOnce) {
    control.InvalidateRect(TRect{0, 0, 5, 5});
    control.Update();
    ASSERT_EQ(control.painted.size(), 1u);
    EXPECT_TRUE(control.InvalidRegion().isEmpty());
    control.Update();
    EXPECT_EQ(control.painted.size(), 1u);
}

// Drawing straight on the canvas goes into the kept image and marks nothing invalid, so it shows
// up without a Paint call that could paint over it.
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
    // The content moves up by 10, so the lime square goes from row 20 to row 10 and the last 10
    // rows are left without valid pixels.
    ASSERT_TRUE(control.ScrollWindow(0, -10, control.ClientRect(), control.ClientRect()));
    EXPECT_EQ(control.InvalidRegion(), QRegion(QRect(0, h - 10, w, 10)));
    // Changing the colour now tells moved pixels, still red or lime, from the strip that is
    // painted anew in yellow.
    control.colour = clYellow;
    const QImage img = Grab();
    EXPECT_EQ(At(img, 20, 10), clLime);
    EXPECT_EQ(At(img, 20, 20), clRed);
    EXPECT_EQ(At(img, 20, h - 5), clYellow);
}

// Sizes passed before a paint (a window being laid out) leave what a new
// image at each of them would have left: the pixels every size covered, the
// rest invalid; drawing after the resizes reaches the screen.
TEST_F(CustomControl, ResizesKeepWhatEverySizeCovered) {
    control.colour = clBlue;
    TVorCanvas& before = control.Canvas();
    TVorBrush lime;
    lime.Color = clLime;
    before.SetBrush(lime);
    const int32_t w = control.ClientWidth(), h = control.ClientHeight();
    control.resize(control.width() - 100, control.height());
    control.resize(control.width() + 100, control.height() - 70);
    // The width went from w to w - 100 and back to w, so the right 100 columns were lost on the
    // way and are invalid again. The height ended at h - 70, which limits the strip.
    EXPECT_EQ(control.InvalidRegion(), QRegion(QRect(w - 100, 0, 100, h - 70)));
    // The canvas is fetched again after the resizes, and the lime brush set before them is still
    // in place. The square lies in the part that every size covered, so no later paint hides it.
    control.Canvas().FillRect(TRect{w - 150, 10, w - 140, 20});
    const QImage img = Grab();
    EXPECT_EQ(At(img, w - 101, 5), clRed);
    EXPECT_EQ(At(img, w - 100, 5), clBlue);
    EXPECT_EQ(At(img, w - 145, 15), clLime);
    EXPECT_EQ(At(img, w - 1, h - 71), clBlue);
}

TEST_F(CustomControl, ScrollInfoAndActionsReachTheControl) {
    control.SetScrollBarShown(Qt::Vertical, true);
    control.SetScrollInfo(Qt::Vertical, 0, 99, 10, 5);
    QScrollBar* bar = control.verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    // The bar's maximum is the last position at which a full page still fits: 99 - 10 + 1 = 90.
    EXPECT_EQ(bar->maximum(), 90);
    EXPECT_EQ(bar->pageStep(), 10);
    EXPECT_EQ(bar->value(), 5);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(control.actions.size(), 1u);
    EXPECT_EQ(control.actions[0].first, QAbstractSlider::SliderSingleStepAdd);
    // The hook receives the position the action leads to: 5 plus a single step of 1.
    EXPECT_EQ(control.actions[0].second, 6);
}

TEST_F(CustomControl, MouseCaptureIsHeldWhileAButtonIsDown) {
    EXPECT_FALSE(control.MouseCapture());
    QTest::mousePress(control.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(control.MouseCapture());
    QTest::mouseRelease(control.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(control.MouseCapture());
    control.SetMouseCapture(true);
    // Capture can also be taken by call, with no button down.
    EXPECT_TRUE(control.MouseCapture());
}

TEST_F(CustomControl, CursorAndFocus) {
    control.SetCursorShape(Qt::IBeamCursor);
    EXPECT_EQ(control.CursorShape(), Qt::IBeamCursor);
    // A widget gets the keyboard focus only in an active window, so the window is activated first
    // and the events are processed before the check.
    control.activateWindow();
    control.SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(control.Focused());
}

// The caret is 2 wide and 12 high at (30, 40), so it covers columns 30..31 and rows 40..51.
// Columns from 32 and rows from 52 on have to keep the red of the control.
TEST_F(CustomControl, SystemCaretIsDrawnInvertedAndFollowsItsState) {
    TVorSystemCaret& caret = control.SystemCaret();
    ASSERT_TRUE(caret.CreateCaret(2, 12));
    ASSERT_TRUE(caret.SetCaretPos(30, 40));
    EXPECT_EQ(At(Grab(), 30, 40), clRed);  // created hidden
    ASSERT_TRUE(caret.ShowCaret());
    QImage img = Grab();
    // Inverting each channel of red, FF 00 00, gives 00 FF FF.
    const TColor inverted = RGBColor(0x00, 0xFF, 0xFF);
    // The caret blinks with time, so its pixels can be checked only if the visible half of the
    // blink is on.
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
    // Once destroyed, the caret refuses to be shown or moved until it is created again.
    EXPECT_FALSE(caret.ShowCaret());
    EXPECT_FALSE(caret.SetCaretPos(1, 1));
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A control each of whose event hooks throws when told to, and whose
// handling can release it from inside.
class TThrowingControl : public TVorCustomControl {
public:
    // Switches the throwing on; off, the hooks do nothing of note, so setup and teardown run
    // undisturbed.
    bool fail = false;
    std::function<void()> onMouseDown;

protected:
    void Fail() {
        if (fail) throw std::runtime_error("hook failed");
    }
    // The base class paints first, so the error arises after real painting has been done.
    void Paint(TVorCanvas& canvas, const TRect& rect) override {
        TVorCustomControl::Paint(canvas, rect);
        Fail();
    }
    void Resized() override { Fail(); }
    void FocusChanged(bool) override { Fail(); }
    void ScrollBarAction(Qt::Orientation, int, int32_t) override { Fail(); }
    void MouseDown(Qt::MouseButton, TShiftState, int32_t, int32_t) override {
        // The callback runs before the possible throw, so a test can release the control from
        // inside the handler.
        if (onMouseDown) onMouseDown();
        Fail();
    }
    void MouseMove(TShiftState, int32_t, int32_t) override { Fail(); }
    void MouseUp(Qt::MouseButton, TShiftState, int32_t, int32_t) override { Fail(); }
    bool MouseWheel(Qt::Orientation, int32_t, TShiftState, int32_t, int32_t) override {
        Fail();
        return true;
    }
    void ContextPopup(TPoint, bool&) override { Fail(); }
    void MouseLeave() override { Fail(); }
};

// Installs a report function that collects messages. It refers to the fixture, so the previous one
// has to be put back before the fixture goes away.
class ControlGuard : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetErrorReport([this](const std::string& m) { reports.push_back(m); });
        control = new TThrowingControl;
        control->resize(200, 150);
        control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control));
        QApplication::processEvents();
    }
    void TearDown() override {
        // Tests may have let the control be deleted already; the QPointer is then null and the
        // delete does nothing.
        delete control.data();
        SetErrorReport(previous_);
    }
    std::vector<std::string> reports;
    QPointer<TThrowingControl> control;

private:
    TVorErrorReport previous_;
};

// Qt does not support exceptions leaving an event handler, so the control has to catch them
// itself. Each case fires one event and expects one report of the error.
TEST_F(ControlGuard, EveryEventHookIsGuarded) {
    struct TEventCase {
        const char* name;
        std::function<void(TThrowingControl&)> fire;
    };
    const TEventCase cases[] = {
        {"paint", [](TThrowingControl& c) {
             // A repaint with nothing invalid would not reach Paint, so the whole area is
             // invalidated first.
             c.Invalidate();
             c.viewport()->repaint();
         }},
        {"resize", [](TThrowingControl& c) { c.resize(c.width() + 13, c.height() + 7); }},
        {"focus in", [](TThrowingControl& c) {
             // The focus events are sent directly, so the case does not depend on whether the
             // window system really moves the focus.
             QFocusEvent e(QEvent::FocusIn);
             QApplication::sendEvent(&c, &e);
         }},
        {"focus out", [](TThrowingControl& c) {
             QFocusEvent e(QEvent::FocusOut);
             QApplication::sendEvent(&c, &e);
         }},
        {"press", [](TThrowingControl& c) { QTest::mousePress(c.viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"move", [](TThrowingControl& c) { QTest::mouseMove(c.viewport(), QPoint(9, 9)); }},
        {"release", [](TThrowingControl& c) { QTest::mouseRelease(c.viewport(), Qt::LeftButton, {}, QPoint(9, 9)); }},
        {"double click",
         [](TThrowingControl& c) { QTest::mouseDClick(c.viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"wheel", [](TThrowingControl& c) {
             // An angle delta of 120 is one notch of an ordinary wheel.
             QWheelEvent e(QPointF(5, 5), c.viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(c.viewport(), &e);
         }},
        {"context menu", [](TThrowingControl& c) {
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), c.viewport()->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(c.viewport(), &e);
         }},
        {"leave", [](TThrowingControl& c) {
             QEvent e(QEvent::Leave);
             QApplication::sendEvent(c.viewport(), &e);
         }},
        {"scroll bar", [](TThrowingControl& c) {
             // The range gives the bar room to step from 0 to 1.
             c.SetScrollInfo(Qt::Vertical, 0, 100, 10, 0);
             c.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         }},
    };
    // The cases share one control and run in order, so the press, move and release follow each
    // other as with a real mouse.
    for (const TEventCase& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Throwing is on just while the event is fired, so that events delivered later add no
        // reports.
        control->fail = true;
        EXPECT_NO_THROW(c.fire(*control));
        control->fail = false;
        EXPECT_EQ(reports, std::vector<std::string>{"hook failed"});
        // The mark for a running event has to be taken back even when the hook leaves by an
        // exception.
        EXPECT_FALSE(control->Busy());
    }
}

// The report function may throw as well, and this second error must not escape into Qt either.
// TearDown puts back the function saved in SetUp, not the collecting one replaced here.
TEST_F(ControlGuard, AFailingReportFallsBackToTheLog) {
    SetErrorReport([](const std::string&) { throw std::runtime_error("report failed"); });
    control->fail = true;
    EXPECT_NO_THROW(control->resize(150, 120));
    control->fail = false;
}

TEST_F(ControlGuard, ReleaseInsideAnEventWaitsForItsEnd) {
    bool aliveAfterRelease = false;
    control->onMouseDown = [&] {
        control->Release();
        // A nested event loop may deliver deferred deletions.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The QPointer is tested first because the control must not be touched if it was deleted.
        aliveAfterRelease = !control.isNull() && control->ReleasePending();
    };
    QTest::mousePress(control->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(aliveAfterRelease);
    // The press is over, but the deletion still waits for its deferred event, which the next line
    // delivers.
    ASSERT_FALSE(control.isNull());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control.isNull());
}

// deleteLater goes round Release, yet the control has to outlive the handler running on it just
// the same. Deferred deletions are asked for by type, since processing events in the ordinary way
// may leave them waiting.
TEST_F(ControlGuard, DeleteLaterInsideAnEventWaitsForItsEnd) {
    bool aliveInside = false;
    control->onMouseDown = [&] {
        control->deleteLater();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInside = !control.isNull();
    };
    QTest::mousePress(control->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(aliveInside);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control.isNull());
}

}  // namespace
}  // namespace vor
