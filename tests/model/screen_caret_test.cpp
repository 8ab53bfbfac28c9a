#include "model/screen_caret.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/qt_canvas.h"
#include "platform/recording_canvas.h"

namespace vor {
namespace {

// The window caret of a stand-in window: records every call and keeps the
// caret's state as a window would.
class TRecordingWindowCaret : public TVorWindowCaret {
public:
    std::vector<std::string> calls;
    bool created = false, shown = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool failShow = false;

    // A new caret starts hidden even if the previous one was shown, so the caller has to follow
    // with a position and a show.
    bool CreateCaret(int width, int height) override {
        calls.push_back("create " + std::to_string(width) + "x" + std::to_string(height));
        created = true;
        shown = false;
        w = width;
        h = height;
        return true;
    }
    // Answers whether there was a caret to destroy, and clears the shown state with it.
    bool DestroyCaret() override {
        calls.push_back("destroy");
        const bool was = created;
        created = shown = false;
        return was;
    }
    bool HideCaret() override {
        calls.push_back("hide");
        shown = false;
        return created;
    }
    bool ShowCaret() override {
        calls.push_back("show");
        // The call is recorded before this check, so a refused show still appears in the list of
        // calls.
        if (failShow || !created) return false;
        shown = true;
        return true;
    }
    // The position is stored even without a caret; the result tells the caller whether one
    // existed.
    bool SetCaretPos(int px, int py) override {
        calls.push_back("pos " + std::to_string(px) + "," + std::to_string(py));
        x = px;
        y = py;
        return created;
    }
    TRect Rect() const { return TRect{x, y, x + w, y + h}; }
};

// A window stand-in: the recording caret, a recording canvas and the
// invalidated rectangles.
class TRecordingHost : public TVorCaretHost {
public:
    // Set to false to act as a window that has no handle yet.
    bool handle = true;
    TRecordingWindowCaret caret;
    TVorRecordingCanvas canvas;
    std::vector<TRect> invalidated;

    bool HandleAllocated() const override { return handle; }
    TVorWindowCaret& WindowCaret() override { return caret; }
    TVorCanvas& Canvas() override { return canvas; }
    // Only notes the rectangle; nothing is painted in answer.
    void InvalidateRect(const TRect& r) override { invalidated.push_back(r); }
};

// Screen caret on the recording host with a manual clock.
struct CaretFixture {
    explicit CaretFixture(int32_t blinkTime = 500,
                          TVorScreenCaretPainterClass cls = TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterSystem>())
        : caret(&host, cls) {
        // The caret owns the timer made here, while the fixture keeps a plain pointer so that
        // tests can tick it. That pointer is null until the factory has run.
        caret.SetTimerSource(
            [this] {
                auto t = std::make_unique<TVorManualTimer>();
                timer = t.get();
                return t;
            },
            [blinkTime] { return blinkTime; });
    }
    // Sets the clip rectangle too, so a test that needs another one must set it after this call.
    // The default 170 pixels hold ten lines of 17.
    void Setup(TVorCaretType type, int32_t cw = 8, int32_t lh = 17) {
        caret.SetClipRect(TRect{10, 0, 200, 170});
        caret.SetCaretType(type);
        caret.SetCharWidth(cw);
        caret.SetLineHeight(lh);
    }
    // Declared before the caret, which is given its address, so the host outlives it.
    TRecordingHost host;
    TVorManualTimer* timer = nullptr;
    TVorEditScreenCaret caret;
};

const TVorCaretType kTypes[] = {TVorCaretType::ctVerticalLine, TVorCaretType::ctHorizontalLine,
                                TVorCaretType::ctHalfBlock, TVorCaretType::ctBlock, TVorCaretType::ctCostum};

TEST(ScreenCaret, SizesFollowTheCaretType) {
    const struct {
        TVorCaretType type;
        int32_t w, h, ox, oy;
    } cases[] = {
        {TVorCaretType::ctVerticalLine, 2, 15, -1, 1}, {TVorCaretType::ctHorizontalLine, 8, 2, 0, 16},
        {TVorCaretType::ctHalfBlock, 8, 7, 0, 8},      {TVorCaretType::ctBlock, 8, 15, 0, 1},
        {TVorCaretType::ctCostum, 2, 15, -1, 1},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps sizes of one type from carrying over to the next.
        CaretFixture f;
        f.Setup(c.type);
        EXPECT_EQ(f.caret.CaretWidth(), c.w) << static_cast<int>(c.type);
        EXPECT_EQ(f.caret.CaretHeight(), c.h) << static_cast<int>(c.type);
        EXPECT_EQ(f.caret.CaretOffsetX(), c.ox) << static_cast<int>(c.type);
        EXPECT_EQ(f.caret.CaretOffsetY(), c.oy) << static_cast<int>(c.type);
    }
}

TEST(ScreenCaret, ExtraLineCharsFromTheCaretsReach) {
    CaretFixture f;
    int changes = 0;
    static int tag;
    f.caret.OnExtraLineCharsChanged = TVorNotifyEvent(nullptr, &tag, [&](TVorObject* sender) {
        EXPECT_EQ(sender, &f.caret);
        ++changes;
    });
    f.Setup(TVorCaretType::ctVerticalLine);
    EXPECT_EQ(f.caret.ExtraLineChars(), 1);
    // Setup calls four setters, yet the count of extra characters changes once and is reported
    // once.
    EXPECT_EQ(changes, 1);
    f.caret.SetCaretType(TVorCaretType::ctBlock);
    // The vertical line reaches -1 + 2 = 1 pixel past its position and needs one extra character.
    // The block reaches 0 + 8 = 8 pixels, a full character, and needs two.
    EXPECT_EQ(f.caret.ExtraLineChars(), 2);
    EXPECT_EQ(changes, 2);
    f.caret.SetCaretType(TVorCaretType::ctVerticalLine);
    f.caret.SetClipLeftOffset(10);
    EXPECT_EQ(f.caret.ExtraLineChars(), 0);
    f.caret.SetClipLeftOffset(11);  // still 0: no report
    // Reports three and four came from the return to the vertical line (2 to 1) and from the
    // offset of 10 (1 to 0).
    EXPECT_EQ(changes, 4);
}

TEST(ScreenCaret, AFreshCaretWithoutSizesIsNotShown) {
    CaretFixture f;
    f.caret.SetClipRect(TRect{0, 0, 100, 100});
    f.caret.SetVisible(true);
    f.caret.SetDisplayPos(TPoint{20, 20});
    // Neither a character width nor a line height was set, so the size stays zero and visibility
    // alone does not bring up a caret.
    EXPECT_EQ(f.caret.CaretWidth(), 0);
    EXPECT_EQ(f.caret.CaretHeight(), 0);
    EXPECT_FALSE(f.host.caret.shown);
    EXPECT_FALSE(f.caret.Painter().Showing());
}

TEST(ScreenCaret, ShownCaretHasTheTypesRectangle) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctHalfBlock);
    f.caret.SetDisplayPos(TPoint{40, 17});
    f.caret.SetVisible(true);
    EXPECT_TRUE(f.host.caret.shown);
    // The half block is 8 by 7 at offset 8, so position (40,17) gives top 17 + 8 = 25 and bottom
    // 25 + 7 = 32.
    EXPECT_EQ(f.host.caret.Rect(), (TRect{40, 25, 48, 32}));
    // Unchanged setters cost no calls.
    const size_t n = f.host.caret.calls.size();
    f.caret.SetDisplayPos(TPoint{40, 17});
    f.caret.SetVisible(true);
    f.caret.SetClipRect(TRect{10, 0, 200, 170});
    f.caret.SetCharWidth(8);
    EXPECT_EQ(f.host.caret.calls.size(), n);
}

TEST(ScreenCaret, EveryCaretTypeIsClippedToTheTextArea) {
    // The fixed seed repeats the same positions on every run. The range from -30 to 230 goes past
    // all four sides of the clip rectangle.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-30, 230);
    const TRect clip{10, 5, 200, 170};
    for (TVorCaretType type : kTypes) {
        CaretFixture f;
        f.Setup(type);
        f.caret.SetClipRect(clip);
        f.caret.SetVisible(true);
        for (int i = 0; i < 400; ++i) {
            const TPoint p{pos(rng), pos(rng)};
            f.caret.SetDisplayPos(p);
            // The unclipped rectangle.
            const int32_t x = p.x + f.caret.CaretOffsetX(), y = p.y + f.caret.CaretOffsetY();
            const int32_t r = x + f.caret.CaretWidth(), b = y + f.caret.CaretHeight();
            const bool overlaps = x < clip.right - 1 && r > clip.left && y < clip.bottom - 1 && b >= clip.top;
            if (f.host.caret.shown) {
                const TRect shown = f.host.caret.Rect();
                EXPECT_GE(shown.left, clip.left);
                EXPECT_GE(shown.top, clip.top);
                // The right and bottom edges are exclusive and still stay below the clip's, so the
                // last column and row of the clip area are left free.
                EXPECT_LT(shown.right, clip.right);
                EXPECT_LT(shown.bottom, clip.bottom);
                // Clipping may only cut: the shown rectangle has to lie within the unclipped one.
                EXPECT_GE(shown.left, x);
                EXPECT_LE(shown.right, r);
                EXPECT_GE(shown.top, y);
                EXPECT_LE(shown.bottom, b);
            } else {
                // A caret that is partly outside may be hidden, for instance when less than one
                // column is left, so only one wholly inside is required to show.
                EXPECT_FALSE(overlaps && x >= clip.left && r < clip.right && y >= clip.top && b < clip.bottom)
                    << "a caret wholly inside must show (" << p.x << "," << p.y << ")";
            }
        }
    }
}

TEST(ScreenCaret, VerticalLineAtTheClipLeftIsOnePixelWide) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctVerticalLine);
    f.caret.SetDisplayPos(TPoint{10, 17});
    f.caret.SetVisible(true);
    EXPECT_TRUE(f.host.caret.shown);
    // The offset of -1 puts the line at x = 9, one pixel left of the clip. That column is cut off
    // and one of the two remains, from 10 to 11.
    EXPECT_EQ(f.host.caret.Rect(), (TRect{10, 18, 11, 33}));
}

TEST(ScreenCaret, ACaretOutsideIsTakenOffAndComesBack) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetVisible(true);
    f.caret.SetDisplayPos(TPoint{50, 17});
    EXPECT_TRUE(f.host.caret.shown);
    // The block would span -20 to -12, while the clip starts at 10.
    f.caret.SetDisplayPos(TPoint{-20, 17});  // wholly left of the clip
    EXPECT_FALSE(f.host.caret.shown);
    f.caret.SetDisplayPos(TPoint{50, 17});
    EXPECT_TRUE(f.host.caret.shown);
    f.caret.SetDisplayPos(TPoint{50, 169});  // top at the clip bottom
    EXPECT_FALSE(f.host.caret.shown);
    f.caret.SetDisplayPos(TPoint{50, 34});
    EXPECT_TRUE(f.host.caret.shown);
    EXPECT_EQ(f.host.caret.Rect(), (TRect{50, 35, 58, 50}));
}

TEST(ScreenCaret, ClippedHeightZeroShowsButWidthBelowOneHides) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetClipRect(TRect{10, 0, 200, 20});
    f.caret.SetVisible(true);
    // Top at 18, clip bottom 20: 18 + 15 >= 20 gives height 20 - 18 - 1 = 1;
    // at 19 the height is 0 and the caret still shows.
    f.caret.SetDisplayPos(TPoint{50, 18});
    // The block's offset of 1 puts the top at 19, so the height is 20 - 19 - 1 = 0.
    EXPECT_TRUE(f.host.caret.shown);
    EXPECT_EQ(f.host.caret.h, 0);
    // Width: x = 198, right 200: 198 + 8 >= 200 gives 1; at 199 it is 0.
    f.caret.SetDisplayPos(TPoint{198, 5});
    EXPECT_TRUE(f.host.caret.shown);
    EXPECT_EQ(f.host.caret.w, 1);
    f.caret.SetDisplayPos(TPoint{199, 5});
    // A width of 200 - 199 - 1 = 0 hides the caret, unlike a height of zero.
    EXPECT_FALSE(f.host.caret.shown);
}

TEST(ScreenCaret, ChangesInsideALockRecalculateAndRefreshOnce) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctVerticalLine);
    f.caret.SetDisplayPos(TPoint{50, 17});
    f.caret.SetVisible(true);
    f.host.caret.calls.clear();
    f.caret.Lock();
    f.caret.SetCaretType(TVorCaretType::ctBlock);
    f.caret.SetCharWidth(9);
    f.caret.SetLineHeight(20);
    f.caret.SetDisplayPos(TPoint{60, 20});
    EXPECT_TRUE(f.host.caret.calls.empty());
    f.caret.Unlock();
    // A new size needs a new caret, so the old one is destroyed first. The block is then 9 wide
    // and 20 - 2 = 18 high, at y = 20 + 1. The values set along the way leave no trace in the
    // calls.
    const std::vector<std::string> expected = {"destroy", "create 9x18", "pos 60,21", "show"};
    EXPECT_EQ(f.host.caret.calls, expected);
}

TEST(ScreenCaret, SamePositionAfterAScrollStillMovesTheSystemCaret) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetDisplayPos(TPoint{50, 17});
    f.caret.SetVisible(true);
    const TRect all{0, 0, 200, 170};
    // A scroll can carry the caret along with the pixels, so the stored position no longer proves
    // where it is on the screen. Setting the same position must therefore reach the window, where
    // it would otherwise cost no call.
    f.caret.BeginScroll(0, -17, all, all);
    f.caret.FinishScroll(0, -17, all, all, true);
    f.host.caret.calls.clear();
    f.caret.SetDisplayPos(TPoint{50, 17});
    ASSERT_FALSE(f.host.caret.calls.empty());
    EXPECT_EQ(f.host.caret.calls[0], "pos 50,18");
}

TEST(ScreenCaret, SystemCaretIsHiddenForAPaintAndNotCreatedDuringOne) {
    CaretFixture f;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetDisplayPos(TPoint{50, 17});
    f.caret.SetVisible(true);
    f.caret.BeginPaint(TRect{0, 0, 200, 170});
    EXPECT_FALSE(f.host.caret.shown);
    // The width changes from 8 to 2, so the existing caret has to go; its replacement must wait
    // until the paint is over.
    f.caret.SetCaretType(TVorCaretType::ctVerticalLine);  // recreation refused in the paint
    EXPECT_FALSE(f.host.caret.created);
    f.caret.FinishPaint(TRect{0, 0, 200, 170});
    // This move after the paint makes the missing caret. With the offset of -1, position 51 gives
    // a left edge of 50.
    f.caret.SetDisplayPos(TPoint{51, 17});
    EXPECT_TRUE(f.host.caret.shown);
    EXPECT_EQ(f.host.caret.Rect(), (TRect{50, 18, 52, 33}));
}

TEST(ScreenCaret, AFailedShowDestroysTheCaretButKeepsItVisible) {
    CaretFixture f;
    f.host.caret.failShow = true;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetVisible(true);
    f.caret.SetDisplayPos(TPoint{50, 17});
    EXPECT_FALSE(f.caret.Painter().Created());
    // The caret's wish to be visible survives the failure, which lets the next position change try
    // again.
    EXPECT_TRUE(f.caret.Visible());
    f.host.caret.failShow = false;
    f.caret.SetDisplayPos(TPoint{60, 17});
    EXPECT_TRUE(f.host.caret.shown);
}

TEST(ScreenCaret, NoWindowNoCaret) {
    CaretFixture f;
    f.host.handle = false;
    f.Setup(TVorCaretType::ctBlock);
    f.caret.SetVisible(true);
    f.caret.SetDisplayPos(TPoint{50, 17});
    // Without a handle not even a hide or destroy may reach the window.
    EXPECT_TRUE(f.host.caret.calls.empty());
}

// --- blink timer ---------------------------------------------------------

struct TimerFixture {
    explicit TimerFixture(int32_t blinkTime = 500) {
        auto t = std::make_unique<TVorManualTimer>();
        // The pointer is taken before the unique_ptr is moved away, and is valid as long as the
        // timer that then owns the clock.
        clock = t.get();
        timer = std::make_unique<TVorEditScreenCaretTimer>(std::move(t), [blinkTime] { return blinkTime; });
    }
    // Builds a new event on each call. Two events with the same receiver and tag count as the same
    // handler, so a second call with that tag can remove the first.
    TVorNotifyEvent Recorder(const void* tag) {
        return TVorNotifyEvent(this, tag, [this](TVorObject*) { phases.push_back(timer->Phase()); });
    }
    TVorManualTimer* clock;
    std::unique_ptr<TVorEditScreenCaretTimer> timer;
    std::vector<bool> phases;
};

TEST(ScreenCaretTimer, AddingAHandlerShowsAtOnceThenBlinks) {
    TimerFixture f;
    static int tag;
    EXPECT_EQ(f.timer->Interval(), 500u);
    f.timer->AddHandler(f.Recorder(&tag));
    EXPECT_EQ(f.phases, (std::vector<bool>{true}));
    EXPECT_TRUE(f.timer->Running());
    f.clock->Tick();
    f.clock->Tick();
    // Adding the handler reports visible, the first tick hidden and the second visible.
    EXPECT_EQ(f.phases, (std::vector<bool>{true, false, true}));
    // A restart shows at once, whatever the phase.
    f.clock->Tick();
    f.timer->RestartCycle();
    // The third tick had left the phase hidden, so the visible phase seen here comes from the
    // restart.
    EXPECT_EQ(f.phases.back(), true);
    f.timer->RemoveHandler(f.Recorder(&tag));
    EXPECT_FALSE(f.timer->Running());
    // Removing the last handler stops the clock, and a tick on a stopped clock answers false.
    EXPECT_FALSE(f.clock->Tick());
}

TEST(ScreenCaretTimer, NoBlinkingMeansVisibleAndOneCall) {
    TimerFixture f(-1);
    static int tag;
    // A blink time of -1 becomes interval 0, which means that the clock does not run.
    EXPECT_EQ(f.timer->Interval(), 0u);
    f.timer->AddHandler(f.Recorder(&tag));
    EXPECT_EQ(f.phases, (std::vector<bool>{true}));
    EXPECT_FALSE(f.clock->Tick());
    EXPECT_EQ(f.phases.size(), 1u);
}

TEST(ScreenCaretTimer, TicksAndRestartsWaitForTheLock) {
    TimerFixture f;
    static int tag;
    f.timer->AddHandler(f.Recorder(&tag));
    f.phases.clear();
    f.timer->IncLock();
    f.clock->Tick();
    f.timer->RestartCycle();
    EXPECT_TRUE(f.phases.empty());
    f.timer->DecLock();
    // The restart shows (hidden, then one step to visible), then the tick.
    EXPECT_EQ(f.phases, (std::vector<bool>{true, false}));
    f.timer->DecLock();  // unbalanced: nothing happens
    // The extra unlock leaves the count at 0 instead of taking it below.
    EXPECT_EQ(f.timer->LockCount(), 0);
}

TEST(ScreenCaretTimer, IntervalChangesRestartARunningCycle) {
    TimerFixture f;
    static int tag;
    f.timer->AddHandler(f.Recorder(&tag));
    f.clock->Tick();
    f.phases.clear();
    f.timer->SetInterval(300);
    EXPECT_EQ(f.clock->Interval(), 300u);
    // The tick before had hidden the caret; the new interval starts the cycle again at visible,
    // with one call.
    EXPECT_EQ(f.phases, (std::vector<bool>{true}));
    f.timer->SetInterval(0);
    EXPECT_FALSE(f.clock->Enabled());
    // Turning blinking off must not leave the caret stuck in its hidden phase.
    EXPECT_TRUE(f.timer->Phase());
}

TEST(ScreenCaretTimer, AfterPaintHandlersRunOnceFromTheEventLoop) {
    TimerFixture f;
    static int tagA, tagB;
    std::string log;
    f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tagA, [&](TVorObject* s) {
        EXPECT_EQ(s, f.timer.get());
        log += "a";
    }));
    f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tagB, [&](TVorObject*) { log += "b"; }));
    EXPECT_TRUE(f.timer->AfterPaintQueued());
    EXPECT_EQ(log, "");
    // A null receiver and type 0 deliver all events posted in this thread, without a running event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_EQ(log, "ba");  // the last added first
    EXPECT_EQ(f.timer->AfterPaintHandlerCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    // Handlers are used up by their run, so a second delivery adds nothing.
    EXPECT_EQ(log, "ba");
}

TEST(ScreenCaretTimer, ExecAfterPaintNowDropsTheQueuedCall) {
    TimerFixture f;
    static int tag;
    int runs = 0;
    f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tag, [&](TVorObject*) { ++runs; }));
    f.timer->ExecAfterPaintNow();
    EXPECT_EQ(runs, 1);
    // The direct run takes the queued call with it, so the delivery below does not run the handler
    // again.
    EXPECT_FALSE(f.timer->AfterPaintQueued());
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_EQ(runs, 1);
}

TEST(ScreenCaretTimer, AHandlerThatQueuesAgainGetsACallOfItsOwn) {
    TimerFixture f;
    static int tag;
    int runs = 0;
    std::function<void(TVorObject*)> again = [&](TVorObject*) {
        // Queues itself during the first run only, so the test ends after two.
        if (++runs == 1) f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tag, again));
    };
    f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tag, again));
    QCoreApplication::sendPostedEvents(nullptr, 0);
    // The handler added during the run waits for the next delivery. Running it in the same pass
    // could keep a handler that queues itself going without end.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.timer->AfterPaintQueued());
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_EQ(runs, 2);
}

TEST(ScreenCaretTimer, ADestroyedTimersQueuedCallNeverRuns) {
    // Lives outside the block because the handler refers to it and the fixture is gone when the
    // events are delivered.
    int runs = 0;
    {
        TimerFixture f;
        static int tag;
        f.timer->AddAfterPaintHandler(TVorNotifyEvent(nullptr, &tag, [&](TVorObject*) { ++runs; }));
    }
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_EQ(runs, 0);
}

TEST(ScreenCaret, TheTimerMadeInALockStartsLocked) {
    CaretFixture f;
    f.caret.Lock();
    TVorEditScreenCaretTimer& t = f.caret.PaintTimer();
    // The timer is made on this first request and takes over the caret's lock depth. Otherwise the
    // Unlock below would have no matching lock on the timer.
    EXPECT_EQ(t.LockCount(), 1);
    f.caret.Unlock();
    EXPECT_EQ(t.LockCount(), 0);
}

// --- internal painter ----------------------------------------------------

TEST(ScreenCaretInternal, DrawsAnInvertedLineWithTheCaretsWidth) {
    CaretFixture f(500, TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterInternal>());
    f.Setup(TVorCaretType::ctBlock);
    TVorPen userPen;
    // A pen unlike the caret's own, so that a pen left behind by the drawing would be noticed.
    userPen.Color = clRed;
    f.host.canvas.SetPen(userPen);
    f.caret.SetDisplayPos(TPoint{50, 17});
    f.caret.SetVisible(true);
    ASSERT_EQ(f.host.canvas.Calls.size(), 1u);
    const TVorCanvasCall& c = f.host.canvas.Calls[0];
    EXPECT_EQ(c.Op, TVorCanvasOp::LineTo);
    // One thick line draws the whole block: with the left edge at 50 and a pen 8 wide, its middle
    // is at 50 + 4 = 54.
    EXPECT_EQ(c.From, (TPoint{54, 18}));
    EXPECT_EQ(c.To, (TPoint{54, 33}));
    // With colour 0 this mode inverts the pixels beneath, so the same line drawn again restores
    // them. Flat ends and no antialiasing keep the inverted area to exact pixels.
    EXPECT_EQ(c.Pen.Mode, TPenMode::pmNotXor);
    EXPECT_EQ(c.Pen.Width, 8);
    EXPECT_EQ(c.Pen.EndCap, TPenEndCap::pecFlat);
    EXPECT_EQ(c.Pen.Color, 0u);
    EXPECT_EQ(c.Antialiasing, TAntialiasingMode::amOff);
    EXPECT_EQ(f.host.canvas.Pen(), userPen);  // the canvas pen is given back
    // Blinking draws at the same place; each tick is one drawing.
    f.timer->Tick();
    f.timer->Tick();
    EXPECT_EQ(f.host.canvas.Calls.size(), 3u);
    // Hiding takes a drawn caret off; then ticks draw nothing.
    f.caret.SetVisible(false);
    // Drawings cancel in pairs, so an even number means that no caret is left on the canvas.
    EXPECT_EQ(f.host.canvas.Calls.size() % 2, 0u);
    const size_t n = f.host.canvas.Calls.size();
    f.timer->Tick();
    EXPECT_EQ(f.host.canvas.Calls.size(), n);
}

// A window whose pixels are an image: painting a rectangle fills it white
// (clipped to it), between the screen caret's paint brackets.
class TImageHost : public TVorCaretHost {
public:
    TImageHost() : image(120, 60, QImage::Format_RGB32) {
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TVorQtCanvas>(*painter);
    }
    ~TImageHost() override {
        // The canvas refers to the painter and the painter to the image, so they are taken down in
        // that order.
        canvas.reset();
        painter.reset();
    }
    bool HandleAllocated() const override { return true; }
    TVorWindowCaret& WindowCaret() override { return caret; }
    TVorCanvas& Canvas() override { return *canvas; }
    void InvalidateRect(const TRect& r) override { invalid.push_back(r); }

    // Paints `r`; `during` runs inside the paint, before the fill.
    void Paint(TVorEditScreenCaret& sc, const TRect& r, const std::function<void()>& during = nullptr) {
        sc.BeginPaint(r);
        if (during) during();
        // The clip stays set through FinishPaint, so a caret drawn there touches just the painted
        // part, as in a real window paint.
        canvas->IntersectClipRect(r);
        TVorBrush b;
        b.Color = clWhite;
        canvas->SetBrush(b);
        canvas->FillRect(r);
        sc.FinishPaint(r);
        canvas->ClearClipRect();
    }
    // Scrolls the whole window by dy: the pixels move, the uncovered band
    // is to be painted.
    void Scroll(TVorEditScreenCaret& sc, int32_t dy) {
        const TRect all{0, 0, image.width(), image.height()};
        sc.BeginScroll(0, dy, all, all);
        canvas.reset();
        // An image can have one active painter at a time, so this one must end before another is
        // opened below. The inner block closes that one before this painter begins again.
        painter->end();
        const QImage copy = image.copy();
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.drawImage(QPoint(0, dy), copy);
        }
        painter->begin(&image);
        canvas = std::make_unique<TVorQtCanvas>(*painter);
        // What was waiting to be painted moves with the pixels (as in the
        // control's ScrollWindow).
        const size_t waiting = invalid.size();
        // The bound is fixed beforehand because the loop appends to the same vector, and the
        // rectangle is copied because appending may move the elements. The unshifted rectangles
        // stay in the list as well.
        for (size_t i = 0; i < waiting; ++i) {
            const TRect r = invalid[i];
            invalid.push_back(TRect{r.left, r.top + dy, r.right, r.bottom + dy});
        }
        // Scrolling by -17 uncovers rows 43 to 60 of the 60 rows; scrolling by 17 uncovers rows 0
        // to 17.
        invalid.push_back(dy < 0 ? TRect{0, image.height() + dy, image.width(), image.height()}
                                 : TRect{0, 0, image.width(), dy});
        // Comes after the canvas is rebuilt, since drawing done from here goes through Canvas().
        sc.FinishScroll(0, dy, all, all, true);
    }
    // Runs what the invalidations asked for.
    void PaintInvalid(TVorEditScreenCaret& sc) {
        // Painting may ask for further rectangles. Taking the list out first keeps the loop on a
        // fixed set and leaves new requests for the next call.
        auto todo = std::move(invalid);
        invalid.clear();
        for (const TRect& r : todo) Paint(sc, r);
    }
    // The bounding rectangle of the pixels that are not white.
    TRect Ink() {
        // Painting is ended while the pixels are read and begun again afterwards, so a test can
        // look at the ink between any two steps.
        canvas.reset();
        painter->end();
        // Starts inside out, so that the first coloured pixel sets all four edges. The + 1 below
        // makes right and bottom exclusive.
        TRect r{image.width(), image.height(), 0, 0};
        bool any = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    any = true;
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        painter->begin(&image);
        canvas = std::make_unique<TVorQtCanvas>(*painter);
        // A white image gives the empty rectangle, which is also what Expected returns for a
        // hidden caret.
        return any ? r : TRect{};
    }

    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TVorQtCanvas> canvas;
    TRecordingWindowCaret caret;
    std::vector<TRect> invalid;
};

struct InternalFixture {
    InternalFixture() : caret(&host, TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterInternal>()) {
        caret.SetTimerSource(
            [this] {
                auto t = std::make_unique<TVorManualTimer>();
                timer = t.get();
                return t;
            },
            [] { return 500; });
        caret.SetClipRect(TRect{0, 0, 120, 60});
        caret.SetCaretType(TVorCaretType::ctBlock);
        caret.SetCharWidth(8);
        caret.SetLineHeight(17);
    }
    // What the screen must show now.
    TRect Expected() {
        // A visible caret in the dark half of its blink must leave no ink either.
        if (!caret.Visible() || !caret.PaintTimer().Phase()) return TRect{};
        const TPoint p = caret.DisplayPos();
        // A block caret for 8 by 17 cells: position (16,0) gives 16,1 to 24,16. There is no
        // clipping here, so the tests keep to positions that fit into the image.
        return TRect{p.x, p.y + 1, p.x + 8, p.y + 16};
    }
    TImageHost host;
    TVorManualTimer* timer = nullptr;
    TVorEditScreenCaret caret;
};

TEST(ScreenCaretInternal, PixelsStayRightThroughPaintsMovesAndBlinks) {
    InternalFixture f;
    f.caret.SetDisplayPos(TPoint{16, 0});
    f.caret.SetVisible(true);
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // A paint over the caret: drawn again at its end.
    f.host.Paint(f.caret, TRect{0, 0, 120, 60});
    // The fill has wiped the old caret, so exactly one new drawing is due.
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // A paint beside it leaves it alone.
    f.host.Paint(f.caret, TRect{60, 30, 120, 60});
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // Blink off and on.
    f.timer->Tick();
    EXPECT_EQ(f.host.Ink(), TRect{});
    f.timer->Tick();
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // Moving outside a paint.
    f.caret.SetDisplayPos(TPoint{40, 17});
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // A paint that covers half of the caret.
    f.host.Paint(f.caret, TRect{0, 0, 44, 60});
    // The caret spans 40 to 48 and the fill wipes it up to 44. The new drawing must be limited to
    // that half, as inverting the untouched half again would erase it.
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // Moving during a paint that does not cover the old place: the old image
    // is erased after the paint.
    f.host.Paint(f.caret, TRect{0, 0, 30, 30}, [&] { f.caret.SetDisplayPos(TPoint{8, 0}); });
    // Runs the work put off by the paint, which may invalidate rectangles; painting those
    // afterwards removes what is left of the old image.
    f.caret.ExecQueuedPaint();
    f.host.PaintInvalid(f.caret);
    EXPECT_EQ(f.host.Ink(), f.Expected());
    // Hidden: nothing left.
    f.caret.SetVisible(false);
    f.caret.ExecQueuedPaint();
    f.host.PaintInvalid(f.caret);
    EXPECT_EQ(f.host.Ink(), TRect{});
}

TEST(ScreenCaretInternal, RandomSequencesLeaveNoCaretImageBehind) {
    // With a fixed seed, a failing round and step can be reached again by running the test once
    // more.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        InternalFixture f;
        f.caret.SetVisible(true);
        for (int step = 0; step < 60; ++step) {
            const unsigned op = rng() % 7;
            switch (op) {
                case 0:
                    // The largest position is (104,34), so the caret ends at 112 and 50, inside
                    // the 120 by 60 image.
                    f.caret.SetDisplayPos(TPoint{static_cast<int32_t>(rng() % 14) * 8,
                                                 static_cast<int32_t>(rng() % 3) * 17});
                    break;
                case 1: {
                    const int32_t l = static_cast<int32_t>(rng() % 100), t = static_cast<int32_t>(rng() % 50);
                    // At least one pixel in size, and allowed to run past the image: a left edge
                    // of 99 can give a right edge of 159.
                    const TRect pr{l, t, l + 1 + static_cast<int32_t>(rng() % 60), t + 1 + static_cast<int32_t>(rng() % 40)};
                    f.host.Paint(f.caret, pr);
                    break;
                }
                case 2:
                    f.timer->Tick();
                    break;
                case 3:
                    // Shows the caret in two cases out of three, so that most steps have something
                    // to draw.
                    f.caret.SetVisible(rng() % 3 != 0);
                    break;
                case 4: {
                    // A move during a paint.
                    const TRect r{0, 0, static_cast<int32_t>(rng() % 120) + 1, 60};
                    const TPoint p{static_cast<int32_t>(rng() % 14) * 8, 17};
                    // The painted area starts at the left and has a random width, so it can cover,
                    // cut or miss both the old place and the new one.
                    f.host.Paint(f.caret, r, [&] { f.caret.SetDisplayPos(p); });
                    break;
                }
                case 5: {
                    // Scrolling by whole lines; the editor then sets the
                    // position it computes anew.
                    const int32_t dy = (rng() % 2 == 0 ? -17 : 17);
                    f.host.Scroll(f.caret, dy);
                    const TPoint p = f.caret.DisplayPos();
                    // The same position again, but the scroll has moved the pixels, so the caret
                    // must be put back at its place on the screen.
                    f.caret.SetDisplayPos(TPoint{p.x, p.y});
                    break;
                }
                default:
                    // Delivers the calls queued for after a paint at a random moment, so other
                    // steps also meet them still waiting.
                    QCoreApplication::sendPostedEvents(nullptr, 0);
                    break;
            }
            // Compares after every fifth step, leaving work pending in between. The pointer is
            // null until the caret has asked for its timer.
            if (f.timer != nullptr && step % 5 == 4) {
                // Settle: queued work and asked-for paints, then compare.
                f.caret.ExecQueuedPaint();
                // Painting can queue more work for after the paint, which is why the queue is run
                // both before and after it.
                f.host.PaintInvalid(f.caret);
                f.caret.ExecQueuedPaint();
                ASSERT_EQ(f.host.Ink(), f.Expected()) << "round " << round << " step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace vor
