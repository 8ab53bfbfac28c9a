/*
 * Turns an editor's caret position into a clipped pixel rectangle and keeps it on the screen
 * through blinking, painting and scrolling. The setters store a value and end in a refresh, which
 * computes the rectangle and has the current painter create, place and show it, in that order. The
 * internal painter also registers with the blink timer, which calls it back whenever the phase
 * changes or restarts. Paints and scrolls reach the painter as begin and finish calls that must
 * come in pairs, since drawing is held back between them. Locks on the caret and the timer gather
 * work in pending bits and do it when the last lock goes.
 */
#include "model/screen_caret.h"

#include "base/debug_log.h"

namespace vor {

// ---------------------------------------------------------------------------
// Blink timer

TVorEditScreenCaretTimer::TVorEditScreenCaretTimer(std::unique_ptr<TVorTimer> timer,
                                                   std::function<int32_t()> blinkTime)
    : timer_(timer ? std::move(timer) : std::make_unique<TVorQtTimer>()),
      blinkTime_(blinkTime ? std::move(blinkTime) : std::function<int32_t()>(SystemCaretBlinkTime)) {
    // The timer stays off until a blink handler is added; ResetInterval below sets its interval
    // but finds no handler to start for.
    timer_->SetEnabled(false);
    timer_->OnTimer = [this] { BlinkStep(); };
    ResetInterval();
}

// The queued after-paint call dies with asyncCalls_.
TVorEditScreenCaretTimer::~TVorEditScreenCaretTimer() { timer_->OnTimer = nullptr; }

// Called after a removal, so that no ticks arrive once the last blink handler is gone. After-paint
// handlers do not count, as they run from the async queue and not from the ticks.
void TVorEditScreenCaretTimer::StopIfIdle() {
    if (blinkHandlers_.Count() == 0) {
        timer_->SetEnabled(false);
        running_ = false;
    }
}

// The first handler starts a cycle and, unless the timer is locked, is called at once with the
// caret in its visible phase. A handler that joins a ticking timer leaves the cycle alone and is
// first called at the next tick.
void TVorEditScreenCaretTimer::AddHandler(const TVorNotifyEvent& handler) {
    blinkHandlers_.Add(handler);
    if (!timer_->Enabled()) {
        RestartCycle();
    }
}

void TVorEditScreenCaretTimer::RemoveHandler(const TVorNotifyEvent& handler) {
    blinkHandlers_.Remove(handler);
    StopIfIdle();
}

// An object must be taken out of both lists before it is destroyed, or a later tick or after-paint
// call would reach it. A call already queued may stay, as it then finds the list without that
// object.
void TVorEditScreenCaretTimer::RemoveHandlersOf(const void* object) {
    blinkHandlers_.RemoveAllMethodsOfObject(object);
    afterPaintHandlers_.RemoveAllMethodsOfObject(object);
    StopIfIdle();
}

// One queued call serves the whole list: the first handler queues it and later ones join until
// ExecAfterPaint empties the list.
void TVorEditScreenCaretTimer::AddAfterPaintHandler(const TVorNotifyEvent& handler) {
    if (afterPaintHandlers_.Count() == 0) {
        afterPaintCall_ = asyncCalls_.Queue([this] { ExecAfterPaint(); });
    }
    afterPaintHandlers_.Add(handler);
}

void TVorEditScreenCaretTimer::ExecAfterPaint() {
    // The list is taken over before the calls: a handler that queues work
    // again finds an empty list and gets a call of its own.
    TVorNotifyEventList handlers = afterPaintHandlers_;
    afterPaintHandlers_.Clear();
    // ExecAfterPaint can also be called directly, with the queued call still waiting. Its handlers
    // are being run now, so the waiting call is withdrawn.
    if (asyncCalls_.IsPending(afterPaintCall_) && afterPaintHandlers_.Count() == 0) {
        asyncCalls_.Remove(afterPaintCall_);
    }
    handlers.CallNotifyEvents(this);
}

// The queued call is withdrawn first, so the handlers run here and not a second time from the
// event loop.
void TVorEditScreenCaretTimer::ExecAfterPaintNow() {
    asyncCalls_.Remove(afterPaintCall_);
    ExecAfterPaint();
}

void TVorEditScreenCaretTimer::IncLock() { ++lockCount_; }

// Work put off by BlinkStep and RestartCycle is done when the count reaches 0. The count does not
// go below 0, so a surplus call does not weaken a later lock.
void TVorEditScreenCaretTimer::DecLock() {
    if (lockCount_ > 0) {
        --lockCount_;
    }
    if (lockCount_ == 0) {
        const uint8_t pending = pending_;
        // Cleared before the calls below, so that bits set by a handler under a new lock are kept
        // for the end of that lock.
        pending_ = 0;
        if ((pending & 2) != 0) {
            RestartCycle();
        }
        if ((pending & 1) != 0) {
            BlinkStep();
        }
    }
}

void TVorEditScreenCaretTimer::SetInterval(uint32_t interval) {
    if (interval == timer_->Interval()) {
        return;
    }
    // Interval 0 means a steady caret: the ticks stop and the phase rests on visible. running_ is
    // left as it is, so a timer that was ticking resumes when a nonzero interval is set again.
    if (interval == 0) {
        timer_->SetEnabled(false);
        phase_ = true;
        timer_->SetInterval(0);
    } else {
        timer_->SetInterval(interval);
        timer_->SetEnabled(running_);
    }
    if (running_) {
        RestartCycle();
    }
}

void TVorEditScreenCaretTimer::ResetInterval() {
    const int32_t t = blinkTime_();
    // A negative blink time becomes interval 0: -1 gives a steady caret, while 500 gives a phase
    // change after 500 ms.
    SetInterval(t < 0 ? 0u : static_cast<uint32_t>(t));
    // SetInterval returns early for an unchanged interval, so the restart is asked for here as
    // well.
    RestartCycle();
}

void TVorEditScreenCaretTimer::RestartCycle() {
    if (lockCount_ > 0) {
        pending_ |= 2;
        return;
    }
    // Without blinking there is no cycle to start, but the handlers must still be called so that
    // they draw the caret in its steady visible phase.
    if (timer_->Interval() == 0) {
        phase_ = true;
        blinkHandlers_.CallNotifyEvents(this);
        return;
    }
    if (blinkHandlers_.Count() == 0) {
        return;
    }
    timer_->SetEnabled(false);
    running_ = false;
    // BlinkStep flips the phase, so it is set to false here for the handlers to see true. Turning
    // the timer off before and on after the step makes the visible half last a full interval,
    // however far the previous cycle had come.
    phase_ = false;
    BlinkStep();
    // A handler may have removed the last blink handler: then the timer
    // stays off.
    if (blinkHandlers_.Count() > 0) {
        timer_->SetEnabled(true);
        running_ = true;
    }
}

void TVorEditScreenCaretTimer::BlinkStep() {
    if (lockCount_ > 0) {
        // Ticks during a lock collapse into one bit: five missed ticks lead to one step at the
        // unlock.
        pending_ |= 1;
        return;
    }
    phase_ = !phase_;
    blinkHandlers_.CallNotifyEvents(this);
}

// ---------------------------------------------------------------------------
// Painter base

TVorEditScreenCaretPainter::TVorEditScreenCaretPainter(TVorCaretHost* handleOwner, TVorEditScreenCaret* owner)
    : handleOwner_(handleOwner), owner_(owner) {}

// The sums are 64-bit so that a caret near the int32 limit does not wrap round to the other side.
// An edge that touches the right or bottom border already counts as partly inside: with r.right =
// 100 and width 2, left = 97 ends at 99 and can give 0, while left = 98 ends at 100 and gives 1.
int32_t TVorEditScreenCaretPainter::RelationOf(int32_t left, int32_t top, int32_t width, int32_t height,
                                               const TRect& r) {
    const int64_t right = static_cast<int64_t>(left) + width;
    const int64_t bottom = static_cast<int64_t>(top) + height;
    if (top >= r.bottom || left >= r.right || bottom < r.top || right < r.left) {
        return 2;
    }
    if (top < r.top || left < r.left || bottom >= r.bottom || right >= r.right) {
        return 1;
    }
    return 0;
}

void TVorEditScreenCaretPainter::BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip) {
    scrollDx_ = dx;
    scrollDy_ = dy;
    scrollRect_ = rect;
    scrollClip_ = clip;
    inScroll_ = true;
}

void TVorEditScreenCaretPainter::FinishScroll(int32_t, int32_t, const TRect&, const TRect&, bool) {
    inScroll_ = false;
}

void TVorEditScreenCaretPainter::BeginPaint(const TRect& rect) {
    paintRect_ = rect;
    inPaint_ = true;
}

void TVorEditScreenCaretPainter::FinishPaint(const TRect&) { inPaint_ = false; }

bool TVorEditScreenCaretPainter::CreateCaret(int32_t width, int32_t height) {
    // A new caret has no position yet. The -1 differs from a visible target position, so
    // ShowCaretNow goes on to call SetCaretPosEx after creating it.
    left_ = -1;
    top_ = -1;
    width_ = width;
    height_ = height;
    created_ = true;
    showing_ = false;
    return true;
}

bool TVorEditScreenCaretPainter::DestroyCaret() {
    created_ = false;
    showing_ = false;
    return true;
}

bool TVorEditScreenCaretPainter::HideCaret() {
    showing_ = false;
    return true;
}

bool TVorEditScreenCaretPainter::ShowCaret() {
    showing_ = true;
    return true;
}

bool TVorEditScreenCaretPainter::SetCaretPosEx(int32_t x, int32_t y) {
    left_ = x;
    top_ = y;
    // Setting a position settles the doubt a scroll left behind; until then the internal painter
    // does not draw on a blink.
    posUnconfirmed_ = false;
    return true;
}

// ---------------------------------------------------------------------------
// System painter

bool TVorEditScreenCaretPainterSystem::CreateCaret(int32_t width, int32_t height) {
    // The window caret needs an allocated handle and is not created in the middle of a paint. The
    // false result leaves the painter's state as it was.
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated() || inPaint_) {
        return false;
    }
    TVorEditScreenCaretPainter::CreateCaret(width, height);
    left_ = -1;
    top_ = -1;
    const bool ok = handleOwner_->WindowCaret().CreateCaret(width, height);
    if (!ok) {
        // The state was set before the window was asked, so a refusal has to undo it, or Created()
        // would report a caret the window does not have.
        TVorEditScreenCaretPainter::DestroyCaret();
    }
    return ok;
}

bool TVorEditScreenCaretPainterSystem::DestroyCaret() {
    // The state is cleared even when the window handle is already gone, as the caret counts as
    // destroyed either way.
    TVorEditScreenCaretPainter::DestroyCaret();
    if (handleOwner_ != nullptr && handleOwner_->HandleAllocated()) {
        handleOwner_->WindowCaret().DestroyCaret();
    }
    return true;
}

bool TVorEditScreenCaretPainterSystem::HideCaret() {
    showing_ = false;
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated()) {
        return false;
    }
    return handleOwner_->WindowCaret().HideCaret();
}

bool TVorEditScreenCaretPainterSystem::ShowCaret() {
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated()) {
        return false;
    }
    // Set before the window answers. On a false result ShowCaretNow destroys the caret, which
    // clears the flag again.
    showing_ = true;
    return handleOwner_->WindowCaret().ShowCaret();
}

bool TVorEditScreenCaretPainterSystem::SetCaretPosEx(int32_t x, int32_t y) {
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated()) {
        return false;
    }
    TVorEditScreenCaretPainter::SetCaretPosEx(x, y);
    return handleOwner_->WindowCaret().SetCaretPos(x, y);
}

void TVorEditScreenCaretPainterSystem::BeginPaint(const TRect& rect) {
    TVorEditScreenCaretPainter::BeginPaint(rect);
    // The caret is off the screen while the window paints, and is destroyed if it cannot be
    // hidden. FinishPaint does not bring it back: a later refresh of the owner does, on finding
    // that Showing() is false.
    if (showing_ && !HideCaret()) {
        DestroyCaret();
    }
}

void TVorEditScreenCaretPainterSystem::FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip,
                                                    bool success) {
    TVorEditScreenCaretPainter::FinishScroll(dx, dy, rect, clip, success);
    if (success) {
        left_ = -1;
        top_ = -1;
    }
    // After a scroll the window caret may be anywhere, so the next refresh has to place it again
    // even if the target position is unchanged.
    posUnconfirmed_ = true;
}

// ---------------------------------------------------------------------------
// Internal painter

TVorEditScreenCaretPainterInternal::~TVorEditScreenCaretPainterInternal() {
    // The caret is taken off the screen first; then nothing of this painter
    // may stay registered with the timer (HideCaret may have queued work).
    HideCaret();
    // Asking HasPaintTimer first avoids PaintTimer(), which would make a timer just to remove
    // handlers from it.
    if (owner_ != nullptr && owner_->HasPaintTimer()) {
        owner_->PaintTimer().RemoveHandlersOf(this);
    }
}

void TVorEditScreenCaretPainterInternal::Init() {
    mayDraw_ = true;
    oldTop_ = -1;
    savedPen_ = TVorPen();
}

TVorEditScreenCaretTimer& TVorEditScreenCaretPainterInternal::Timer() { return owner_->PaintTimer(); }

void TVorEditScreenCaretPainterInternal::DrawCaretAt(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (invalidated_) {
        // The window will be painted anew: an inverted line now would be
        // inverted again by nothing. Have the caret's area painted instead.
        handleOwner_->InvalidateRect(TRect{left_, top_, left_ + width_ + 1, top_ + height_ + 1});
        return;
    }
    TVorCanvas& canvas = handleOwner_->Canvas();
    savedPen_ = canvas.Pen();
    const TAntialiasingMode savedAntialiasing = canvas.AntialiasingMode();
    TVorPen pen;
    // With colour 0 this mode inverts the pixels below the line, so drawing the same line again
    // restores them. Erasing and showing are therefore the same operation, and drawn_ must be
    // flipped once for each drawing.
    pen.Mode = TPenMode::pmNotXor;
    pen.Style = TPenStyle::psSolid;
    pen.Color = 0;
    pen.EndCap = TPenEndCap::pecFlat;
    pen.Width = w;
    canvas.SetPen(pen);
    // Smoothed edges would blend pixels, and a second drawing would not bring those back.
    canvas.SetAntialiasingMode(TAntialiasingMode::amOff);
    // The pen is centred on the line, hence the shift by half the width: x = 10 and w = 2 put the
    // line at 11, covering 10 up to 12. The flat cap keeps the ends at y and y + h.
    canvas.Line(x + w / 2, y, x + w / 2, y + h);
    canvas.SetPen(savedPen_);
    canvas.SetAntialiasingMode(savedAntialiasing);
}

void TVorEditScreenCaretPainterInternal::Toggle() {
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated()) {
        // Without a window there are no pixels to undo, so the image is simply forgotten.
        drawn_ = false;
        return;
    }
    if (inPaint_ || inScroll_) {
        if (mayDraw_) {
            // Here the paint covers the whole caret and wipes its pixels, so flipping the flag is
            // enough: FinishPaint draws the caret according to it.
            drawn_ = !drawn_;
        } else {
            // Not drawable now: the after-paint work brings the pixels in
            // line with the blink phase once the paint or scroll is over
            // (otherwise a restart in a paint would show nothing for a
            // whole interval).
            QueueWork(0);
        }
        return;
    }
    DoPendingWork();
    drawn_ = !drawn_;
    DrawCaretAt(left_, top_, width_, height_);
}

void TVorEditScreenCaretPainterInternal::DoBlink(TVorObject*) {
    DoPendingWork();
    if (!showing_ || posUnconfirmed_) {
        return;
    }
    // The image is compared with the phase and not blindly flipped, so a second call in the same
    // phase changes nothing. With the phase true and drawn_ false the caret is drawn; a further
    // call finds both true and leaves it.
    if (drawn_ != Timer().Phase()) {
        Toggle();
    }
}

void TVorEditScreenCaretPainterInternal::DoAfterPaint(TVorObject* sender) {
    // Cleared before the work, so that a Toggle that still cannot draw registers a new after-paint
    // handler.
    pending_ &= static_cast<uint8_t>(~kAfterPaintQueued);
    DoBlink(sender);
}

// Settles what HideCaret and SetCaretPosEx had to put off. During a paint or scroll the bits stay
// set, and each is cleared before its work is done, so an image is not inverted twice.
void TVorEditScreenCaretPainterInternal::DoPendingWork() {
    if (inPaint_ || inScroll_) {
        return;
    }
    if ((pending_ & kEraseOld) != 0) {
        pending_ &= static_cast<uint8_t>(~kEraseOld);
        DrawCaretAt(oldLeft_, oldTop_, oldWidth_, oldHeight_);
    }
    if ((pending_ & kRemoveBlink) != 0) {
        pending_ &= static_cast<uint8_t>(~kRemoveBlink);
        Timer().RemoveHandler(BlinkHandler());
    }
}

// The queued bit keeps the handler from being registered twice, while the work bits of several
// calls add up for the one run.
void TVorEditScreenCaretPainterInternal::QueueWork(uint8_t bits) {
    if ((pending_ & kAfterPaintQueued) == 0) {
        Timer().AddAfterPaintHandler(AfterPaintHandler());
    }
    pending_ |= static_cast<uint8_t>(kAfterPaintQueued | bits);
}

bool TVorEditScreenCaretPainterInternal::ShowCaret() {
    if (!showing_) {
        showing_ = true;
        // A removal still waiting from an earlier HideCaret would otherwise unregister the handler
        // that is added below.
        pending_ &= static_cast<uint8_t>(~kRemoveBlink);
        // That put-off removal may have left the handler in the list, so it is taken out before
        // being added and stays registered once.
        Timer().RemoveHandler(BlinkHandler());
        Timer().AddHandler(BlinkHandler());
        Timer().RestartCycle();
    }
    return true;
}

// When the image can be undone now, or there is none, the handler goes and Toggle erases.
// Otherwise both steps are queued and drawn_ is cleared at once, as the leftover pixels now belong
// to the erase bit.
bool TVorEditScreenCaretPainterInternal::HideCaret() {
    showing_ = false;
    if (mayDraw_ || !drawn_) {
        if (owner_ != nullptr) {
            Timer().RemoveHandler(BlinkHandler());
        }
        if (drawn_) {
            Toggle();
        }
    } else {
        QueueWork(kEraseOld | kRemoveBlink);
        drawn_ = false;
    }
    return true;
}

// The old image is erased at the old position before the base stores the new one, then drawn again
// there. The closing restart puts the caret in its visible phase, so it does not vanish while it
// is being moved.
bool TVorEditScreenCaretPainterInternal::SetCaretPosEx(int32_t x, int32_t y) {
    if (!mayDraw_ && drawn_) {
        QueueWork(kEraseOld);
        drawn_ = false;
    }
    const bool wasDrawn = drawn_;
    if (drawn_) {
        Toggle();
    }
    TVorEditScreenCaretPainter::SetCaretPosEx(x, y);
    if (inPaint_) {
        // The relation follows the caret, so that the paint's end draws a
        // caret that moved into the painted area.
        relation_ = RelationTo(paintRect_);
        mayDraw_ = relation_ == 0;
    }
    if (wasDrawn) {
        Toggle();
    }
    Timer().RestartCycle();
    return true;
}

bool TVorEditScreenCaretPainterInternal::CreateCaret(int32_t width, int32_t height) {
    // Hides the old image while its position and size are still known; the base call below
    // overwrites them.
    DestroyCaret();
    TVorEditScreenCaretPainter::CreateCaret(width, height);
    if (inPaint_) {
        // The relation follows the caret, so that the paint's end draws a
        // caret that moved into the painted area.
        relation_ = RelationTo(paintRect_);
        mayDraw_ = relation_ == 0;
    }
    return true;
}

bool TVorEditScreenCaretPainterInternal::DestroyCaret() {
    HideCaret();
    return TVorEditScreenCaretPainter::DestroyCaret();
}

void TVorEditScreenCaretPainterInternal::BeginPaint(const TRect& rect) {
    relation_ = RelationTo(rect);
    // A caret wholly inside the paint is wiped by it, so changes need no drawing until the end.
    // One that is partly or wholly outside keeps pixels on the screen, and changes to it must be
    // queued.
    mayDraw_ = relation_ == 0;
    invalidated_ = false;
    if ((pending_ & kEraseOld) == 0) {
        // Remembers where the image is now, in case the caret moves or hides during the paint and
        // the erase has to be done afterwards.
        oldLeft_ = left_;
        oldTop_ = top_;
        oldWidth_ = width_;
        oldHeight_ = height_;
    } else if (relation_ != 0) {
        // An image of an earlier position still waits to be erased and this
        // paint does not cover the caret. When it covers the old image, the
        // paint itself removes it; otherwise both places are painted anew,
        // so that no image stays behind wherever the caret went meanwhile.
        if (RelationOf(oldLeft_, oldTop_, oldWidth_, oldHeight_, rect) != 0) {
            handleOwner_->InvalidateRect(TRect{left_, top_, left_ + width_ + 1, top_ + height_ + 1});
            handleOwner_->InvalidateRect(
                TRect{oldLeft_, oldTop_, oldLeft_ + oldWidth_ + 1, oldTop_ + oldHeight_ + 1});
            VorDebugLn("TVorEditScreenCaretPainterInternal.BeginPaint Invalidate for psCleanOld");
        }
        pending_ &= static_cast<uint8_t>(~kEraseOld);
        oldLeft_ = left_;
        oldTop_ = top_;
        oldWidth_ = width_;
        oldHeight_ = height_;
    }
    TVorEditScreenCaretPainter::BeginPaint(rect);
}

void TVorEditScreenCaretPainterInternal::FinishPaint(const TRect& rect) {
    if ((pending_ & kEraseOld) != 0) {
        DrawCaretAt(oldLeft_, oldTop_, oldWidth_, oldHeight_);
    }
    // A caret outside the painted area kept its pixels, and inverting them again would wipe it
    // out. For the others drawn_ tells the state wanted, including changes made during the paint.
    if (drawn_ && relation_ != 2) {
        DrawCaretAt(left_, top_, width_, height_);
    }
    TVorEditScreenCaretPainter::FinishPaint(rect);
    mayDraw_ = true;
}

void TVorEditScreenCaretPainterInternal::BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip) {
    // An erase still owed must happen before the scroll moves the pixels away from the remembered
    // place.
    DoPendingWork();
    if (!showing_) {
        return;
    }
    relation_ = RelationTo(rect);
    // The image may stay during the scroll if it moves as a whole or not at all: its relation to
    // the scrolled area, to the clip and to the clip after the move must agree and not be partial.
    bool keep = RelationTo(clip) == relation_ && relation_ != 1 &&
                RelationOf(left_ + dx, top_ + dy, width_, height_, clip) == relation_;
    if (keep) {
        int32_t y = top_ + dy;
        int32_t h = owner_->CaretHeight();
        owner_->ClipVertical(y, h);
        // The caret must also keep its height at the new place. With a clip bottom of 100, a caret
        // 14 high that lands at y = 90 would be cut to 9, so it is hidden instead.
        keep = y == top_ + dy && h == height_;
    }
    if (!keep) {
        // Comes before mayDraw_ is cleared, so that outside a paint the image is erased at once
        // and not carried along by the scroll.
        HideCaret();
        left_ = -1;
        top_ = -1;
    }
    mayDraw_ = false;
    TVorEditScreenCaretPainter::BeginScroll(dx, dy, rect, clip);
}

void TVorEditScreenCaretPainterInternal::FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip,
                                                      bool success) {
    if (!showing_) {
        if (inScroll_) {
            TVorEditScreenCaretPainter::FinishScroll(dx, dy, rect, clip, success);
            // The caret was hidden when the scroll began: drawing is
            // allowed again now, or its next hiding would only queue an
            // erase that a later scroll sends to the wrong place.
            mayDraw_ = true;
        }
        return;
    }
    TVorEditScreenCaretPainter::FinishScroll(dx, dy, rect, clip, success);
    mayDraw_ = true;
    if (top_ >= 0 && relation_ != 2) {
        // The image travelled with the window's pixels, so the painter's position and the owner's
        // display position are moved to match without any drawing: top 60 with dy = -16 becomes
        // 44. After a failed scroll the place is in doubt, and the next refresh sets it again.
        if (success) {
            left_ += dx;
            top_ += dy;
            owner_->MoveDisplayPos(dx, dy);
        } else {
            posUnconfirmed_ = true;
        }
    }
    Timer().RestartCycle();
}

void TVorEditScreenCaretPainterInternal::Invalidated() { invalidated_ = true; }

// ---------------------------------------------------------------------------
// Screen caret

TVorEditScreenCaret::TVorEditScreenCaret(TVorCaretHost* handleOwner)
    : TVorEditScreenCaret(handleOwner, TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterSystem>()) {}

TVorEditScreenCaret::TVorEditScreenCaret(TVorCaretHost* handleOwner,
                                         const TVorScreenCaretPainterClass& painterClass)
    : handleOwner_(handleOwner), painterType_(painterClass.Type) {
    painter_ = painterClass.Create(handleOwner_, this);
}

TVorEditScreenCaret::~TVorEditScreenCaret() {
    DestroyCaret(false);
    // The painter goes before the timer, because its destructor still removes its handlers there.
    painter_.reset();
    ownedTimer_.reset();
}

void TVorEditScreenCaret::ChangePainter(const TVorScreenCaretPainterClass& painterClass) {
    // visible_ is kept, so that the refresh at the end shows the caret through the new painter.
    // The old one is destroyed before the new one is made, which takes its image and handlers away
    // first.
    DestroyCaret(true);
    painter_.reset();
    painter_ = painterClass.Create(handleOwner_, this);
    painterType_ = painterClass.Type;
    Refresh();
}

void TVorEditScreenCaret::SetCharWidth(int32_t value) {
    if (value == charWidth_) {
        return;
    }
    charWidth_ = value;
    UpdateSize();
}

void TVorEditScreenCaret::SetLineHeight(int32_t value) {
    if (value == lineHeight_) {
        return;
    }
    lineHeight_ = value;
    UpdateSize();
}

void TVorEditScreenCaret::SetCaretType(TVorCaretType value) {
    if (value == caretType_) {
        return;
    }
    caretType_ = value;
    UpdateSize();
}

void TVorEditScreenCaret::SetDisplayPos(const TPoint& value) {
    // An unchanged position is still acted on when the painter has fallen out of step, for
    // instance after the system painter hid its caret for a paint or a scroll left the position
    // unconfirmed.
    if (value == displayPos_ && painter_->Showing() == visible_ && !painter_->PosUnconfirmed()) {
        return;
    }
    displayPos_ = value;
    Refresh();
}

void TVorEditScreenCaret::SetVisible(bool value) {
    if (value == visible_) {
        return;
    }
    visible_ = value;
    Refresh();
}

void TVorEditScreenCaret::SetClipRect(const TRect& value) {
    if (value == ClipRect()) {
        return;
    }
    clipLeft_ = value.left;
    clipTop_ = value.top;
    clipRight_ = value.right;
    clipBottom_ = value.bottom;
    Refresh();
}

void TVorEditScreenCaret::SetClipLeftOffset(int32_t value) {
    if (value == clipLeftOffset_) {
        return;
    }
    clipLeftOffset_ = value;
    UpdateExtraLineChars();
    Refresh();
}

void TVorEditScreenCaret::UpdateExtraLineChars() {
    if (charWidth_ == 0) {
        return;
    }
    // Counts the characters needed past the line end for the caret to fit. With a character width
    // of 8 and no left offset, the vertical line gives (1 + 8) / 8 = 1 and a block gives (8 + 8) /
    // 8 = 2. A negative reach counts as 0, and listeners are told just of a changed result.
    const int64_t reach = static_cast<int64_t>(extraLinePixel_) - clipLeftOffset_ + charWidth_;
    const int64_t chars = (reach > 0 ? reach : 0) / charWidth_;
    const int32_t value = static_cast<int32_t>(chars < INT32_MIN ? INT32_MIN : chars > INT32_MAX ? INT32_MAX : chars);
    if (value == extraLineChars_) {
        return;
    }
    extraLineChars_ = value;
    if (OnExtraLineCharsChanged) {
        OnExtraLineCharsChanged(this);
    }
}

// Derives size and offset within the character cell from the caret type. For a line height of 16,
// the block is 14 high from row 1, and the half block is 7 high from row 8, so both end at the
// same row. Under a lock the old values stay in force until Unlock.
void TVorEditScreenCaret::UpdateSize() {
    if (lockCount_ > 0) {
        pending_ |= 2;
        return;
    }
    const int32_t lh = lineHeight_;
    const int32_t cw = charWidth_;
    switch (caretType_) {
        case TVorCaretType::ctHorizontalLine:
            caretWidth_ = cw;
            caretHeight_ = 2;
            offsetX_ = 0;
            offsetY_ = lh - 1;
            extraLinePixel_ = cw;
            break;
        case TVorCaretType::ctHalfBlock:
            caretWidth_ = cw;
            caretHeight_ = (lh - 2) / 2;
            offsetX_ = 0;
            offsetY_ = caretHeight_ + 1;
            extraLinePixel_ = cw;
            break;
        case TVorCaretType::ctBlock:
            caretWidth_ = cw;
            caretHeight_ = lh - 2;
            offsetX_ = 0;
            offsetY_ = 1;
            extraLinePixel_ = cw;
            break;
        case TVorCaretType::ctVerticalLine:
        case TVorCaretType::ctCostum:
            caretWidth_ = 2;
            caretHeight_ = lh - 2;
            offsetX_ = -1;
            offsetY_ = 1;
            extraLinePixel_ = 1;
            break;
    }
    UpdateExtraLineChars();
    DestroyCaret(true);
    Refresh();
}

void TVorEditScreenCaret::Lock() {
    ++lockCount_;
    if (paintTimer_ != nullptr) {
        paintTimer_->IncLock();
    }
}

void TVorEditScreenCaret::Unlock() {
    if (lockCount_ > 0) {
        --lockCount_;
    }
    if (lockCount_ == 0 && pending_ != 0) {
        const uint8_t pending = pending_;
        pending_ = 0;
        // A size recalculation ends with a refresh of its own.
        if ((pending & 2) != 0) {
            UpdateSize();
        } else if ((pending & 1) != 0) {
            Refresh();
        }
    }
    // The timer is unlocked after the refresh above, so the restarts which that refresh asks for
    // collapse into a single one.
    if (paintTimer_ != nullptr) {
        paintTimer_->DecLock();
    }
}

void TVorEditScreenCaret::DestroyCaret(bool keepVisible) {
    if (painter_->Created()) {
        painter_->DestroyCaret();
    }
    if (!keepVisible) {
        visible_ = false;
    }
}

void TVorEditScreenCaret::UpdateDisplay() {
    if (handleOwner_ != nullptr && handleOwner_->HandleAllocated() && painter_->Created() && painter_->Showing()) {
        if (!painter_->HideCaret()) {
            DestroyCaret(true);
        }
    }
}

void TVorEditScreenCaret::Refresh() {
    if (lockCount_ > 0) {
        pending_ |= 1;
        return;
    }
    if (visible_) {
        ShowCaretNow();
    } else {
        UpdateDisplay();
    }
}

// The cut bottom ends one pixel before the clip's bottom, which is what RelationOf needs to call
// it inside: y = 90 and h = 14 with a bottom of 100 give h = 9, ending at 99. A cut at the top
// moves y down and shortens h by the same amount.
void TVorEditScreenCaret::ClipVertical(int32_t& y, int32_t& h) const {
    if (static_cast<int64_t>(y) + h >= clipBottom_) {
        h = clipBottom_ - y - 1;
    }
    if (y < clipTop_) {
        h -= clipTop_ - y;
        y = clipTop_;
    }
}

void TVorEditScreenCaret::ShowCaretNow() {
    if (handleOwner_ == nullptr || !handleOwner_->HandleAllocated()) {
        return;
    }
    int32_t x = SaturatingAdd32(displayPos_.x, offsetX_);
    int32_t y = SaturatingAdd32(displayPos_.y, offsetY_);
    int32_t w = caretWidth_;
    int32_t h = caretHeight_;
    ClipVertical(y, h);
    if (static_cast<int64_t>(x) + w >= clipRight_) {
        w = clipRight_ - x - 1;
    }
    // In the first column the vertical line starts at -1 because of its offset: with a clip left
    // of 0, a width of 2 becomes 1 and x becomes 0.
    if (x < clipLeft_) {
        w -= clipLeft_ - x;
        x = clipLeft_;
    }
    // Nothing of the caret is left to show, so it is hidden. visible_ stays set, and a later
    // position or clip change can bring it back.
    if (w < 1 || h < 0 || x < clipLeft_ || x >= clipRight_ || y < clipTop_ || y >= clipBottom_) {
        UpdateDisplay();
        return;
    }
    if (!painter_->Created() || painter_->Width() != w || painter_->Height() != h) {
        painter_->CreateCaret(w, h);
    }
    // The position is set before ShowCaret, since the internal painter can draw from within that
    // call.
    if (x != painter_->Left() || y != painter_->Top() || painter_->PosUnconfirmed()) {
        painter_->SetCaretPosEx(x, y);
    }
    if (!painter_->Showing()) {
        if (!painter_->ShowCaret()) {
            DestroyCaret(true);
        }
    }
}

void TVorEditScreenCaret::BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip) {
    painter_->BeginScroll(dx, dy, rect, clip);
}

void TVorEditScreenCaret::FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip, bool success) {
    painter_->FinishScroll(dx, dy, rect, clip, success);
}

void TVorEditScreenCaret::BeginPaint(const TRect& rect) { painter_->BeginPaint(rect); }
void TVorEditScreenCaret::FinishPaint(const TRect& rect) { painter_->FinishPaint(rect); }
void TVorEditScreenCaret::Invalidated() { painter_->Invalidated(); }

TVorEditScreenCaretTimer& TVorEditScreenCaret::PaintTimer() {
    if (paintTimer_ == nullptr) {
        std::unique_ptr<TVorTimer> timer = timerFactory_ ? timerFactory_() : nullptr;
        ownedTimer_ = std::make_unique<TVorEditScreenCaretTimer>(std::move(timer), blinkTime_);
        paintTimer_ = ownedTimer_.get();
        // A timer made during a lock takes over the locks already held, so that the coming Unlock
        // calls match its count.
        for (int32_t i = 0; i < lockCount_; ++i) {
            paintTimer_->IncLock();
        }
    }
    return *paintTimer_;
}

void TVorEditScreenCaret::SetPaintTimer(TVorEditScreenCaretTimer* timer) {
    if (timer == paintTimer_) {
        return;
    }
    // The painter's handlers leave the old timer before an owned one is freed below.
    if (paintTimer_ != nullptr) {
        paintTimer_->RemoveHandlersOf(painter_.get());
    }
    paintTimer_ = timer;
    if (ownedTimer_ && ownedTimer_.get() != timer) {
        ownedTimer_.reset();
    }
}

// Takes effect for a timer made later by PaintTimer; one that exists keeps its source.
void TVorEditScreenCaret::SetTimerSource(TVorTimerFactory factory, std::function<int32_t()> blinkTime) {
    timerFactory_ = std::move(factory);
    blinkTime_ = std::move(blinkTime);
}

void TVorEditScreenCaret::ExecQueuedPaint() {
    if (paintTimer_ != nullptr) {
        paintTimer_->ExecAfterPaintNow();
    }
}

}  // namespace vor
