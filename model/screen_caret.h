#pragma once
// The caret as the user sees it: a small rectangle at a pixel position of
// the editor window, shaped by the caret type, clipped to the text area and
// blinking. The editor converts its caret into pixels and hands them over;
// this unit decides what is on the screen.
//
// Three painters put the rectangle on the screen: the base (no drawing, only
// the bookkeeping), the system painter (the window's own caret, which the
// control draws over its paint) and the internal painter (an inverted line
// drawn into the window's canvas, kept in step with painting and scrolling).
// The window is reached through TVorCaretHost, so the screen caret works with
// any window that provides it.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>

#include "base/device_context.h"
#include "base/int_helpers.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "platform/async_calls.h"
#include "platform/canvas.h"
#include "platform/caret_host.h"
#include "platform/timer.h"

namespace vor {

enum class TVorCaretType : uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock, ctCostum };

class TVorEditScreenCaret;

// The blink timer, shared by the painters of one screen caret, with its
// queue of handlers to run once the current paint is over.
class TVorEditScreenCaretTimer : public TVorObject {
public:
    // `timer` ticks the blink steps; `blinkTime` gives half a blink cycle in
    // milliseconds (-1: the desktop caret does not blink).
    explicit TVorEditScreenCaretTimer(std::unique_ptr<TVorTimer> timer = nullptr,
                                      std::function<int32_t()> blinkTime = nullptr);
    ~TVorEditScreenCaretTimer() override;

    void AddHandler(const TVorNotifyEvent& handler);
    void RemoveHandler(const TVorNotifyEvent& handler);
    void RemoveHandlersOf(const void* object);
    void AddAfterPaintHandler(const TVorNotifyEvent& handler);
    void ExecAfterPaint();
    void ExecAfterPaintNow();

    void IncLock();
    void DecLock();
    int32_t LockCount() const { return lockCount_; }

    uint32_t Interval() const { return timer_->Interval(); }
    void SetInterval(uint32_t interval);
    void ResetInterval();
    // Shows the caret at once and starts a full interval.
    void RestartCycle();

    // Whether the caret is in the visible half of the cycle.
    bool Phase() const { return phase_; }
    bool Running() const { return running_; }
    int32_t BlinkHandlerCount() const { return blinkHandlers_.Count(); }
    int32_t AfterPaintHandlerCount() const { return afterPaintHandlers_.Count(); }
    bool AfterPaintQueued() const { return asyncCalls_.IsPending(afterPaintCall_); }
    TVorTimer& Timer() { return *timer_; }

private:
    void BlinkStep();
    void StopIfIdle();

    bool phase_ = true;
    bool running_ = false;
    std::unique_ptr<TVorTimer> timer_;
    std::function<int32_t()> blinkTime_;
    TVorNotifyEventList blinkHandlers_;
    TVorNotifyEventList afterPaintHandlers_;
    int32_t lockCount_ = 0;
    uint8_t pending_ = 0;  // 1 a tick came during the lock, 2 a restart was asked
    TVorAsyncCallOwner asyncCalls_;
    TVorAsyncCallOwner::TTicket afterPaintCall_ = 0;
};

// Puts the caret rectangle on the screen. The base keeps the state only.
class TVorEditScreenCaretPainter {
public:
    TVorEditScreenCaretPainter(TVorCaretHost* handleOwner, TVorEditScreenCaret* owner);
    virtual ~TVorEditScreenCaretPainter() = default;
    TVorEditScreenCaretPainter(const TVorEditScreenCaretPainter&) = delete;
    TVorEditScreenCaretPainter& operator=(const TVorEditScreenCaretPainter&) = delete;

    virtual void Init() {}
    virtual void BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip);
    virtual void FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip, bool success);
    virtual void BeginPaint(const TRect& rect);
    virtual void FinishPaint(const TRect& rect);
    virtual void Invalidated() {}
    virtual bool CreateCaret(int32_t width, int32_t height);
    virtual bool DestroyCaret();
    virtual bool HideCaret();
    virtual bool ShowCaret();
    virtual bool SetCaretPosEx(int32_t x, int32_t y);

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Created() const { return created_; }
    bool Showing() const { return showing_; }
    bool InPaint() const { return inPaint_; }
    bool InScroll() const { return inScroll_; }
    bool PosUnconfirmed() const { return posUnconfirmed_; }
    TVorCaretHost* HandleOwner() const { return handleOwner_; }
    TVorEditScreenCaret* Owner() const { return owner_; }

protected:
    // Relation of the caret's rectangle to `r`: 0 wholly inside, 1 partly,
    // 2 outside.
    int32_t RelationTo(const TRect& r) const { return RelationOf(left_, top_, width_, height_, r); }
    static int32_t RelationOf(int32_t left, int32_t top, int32_t width, int32_t height, const TRect& r);

    int32_t left_ = -1;
    int32_t top_ = -1;
    int32_t height_ = 0;
    int32_t width_ = 0;
    bool created_ = false;
    bool showing_ = false;
    bool inPaint_ = false;
    bool inScroll_ = false;
    TRect paintRect_;
    int32_t scrollDx_ = 0;
    int32_t scrollDy_ = 0;
    TRect scrollRect_;
    TRect scrollClip_;
    TVorCaretHost* handleOwner_;
    TVorEditScreenCaret* owner_;
    bool posUnconfirmed_ = false;
};

// The window's own caret.
class TVorEditScreenCaretPainterSystem : public TVorEditScreenCaretPainter {
public:
    using TVorEditScreenCaretPainter::TVorEditScreenCaretPainter;

    void FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip, bool success) override;
    void BeginPaint(const TRect& rect) override;
    bool CreateCaret(int32_t width, int32_t height) override;
    bool DestroyCaret() override;
    bool HideCaret() override;
    bool ShowCaret() override;
    bool SetCaretPosEx(int32_t x, int32_t y) override;
};

// The caret drawn into the window's canvas as an inverted line, so that
// drawing it twice restores the pixels. It follows paints and scrolls: what
// a paint covers is drawn again at its end, and an image that a paint or a
// scroll left behind is erased by an after-paint handler.
class TVorEditScreenCaretPainterInternal : public TVorEditScreenCaretPainter {
public:
    using TVorEditScreenCaretPainter::TVorEditScreenCaretPainter;
    ~TVorEditScreenCaretPainterInternal() override;

    void Init() override;
    void BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip) override;
    void FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip, bool success) override;
    void BeginPaint(const TRect& rect) override;
    void FinishPaint(const TRect& rect) override;
    void Invalidated() override;
    bool CreateCaret(int32_t width, int32_t height) override;
    bool DestroyCaret() override;
    bool HideCaret() override;
    bool ShowCaret() override;
    bool SetCaretPosEx(int32_t x, int32_t y) override;

    bool Drawn() const { return drawn_; }
    bool MayDraw() const { return mayDraw_; }
    uint8_t PendingWork() const { return pending_; }

private:
    static constexpr uint8_t kAfterPaintQueued = 1;
    static constexpr uint8_t kEraseOld = 2;
    static constexpr uint8_t kRemoveBlink = 4;

    void DrawCaretAt(int32_t x, int32_t y, int32_t w, int32_t h);
    void Toggle();
    void DoBlink(TVorObject* sender);
    void DoAfterPaint(TVorObject* sender);
    void DoPendingWork();
    void QueueWork(uint8_t bits);
    TVorNotifyEvent BlinkHandler() { return TVorNotifyEvent(this, &TVorEditScreenCaretPainterInternal::DoBlink); }
    TVorNotifyEvent AfterPaintHandler() {
        return TVorNotifyEvent(this, &TVorEditScreenCaretPainterInternal::DoAfterPaint);
    }
    TVorEditScreenCaretTimer& Timer();

    bool drawn_ = false;
    TVorPen savedPen_;
    int32_t oldLeft_ = 0;
    int32_t oldTop_ = -1;
    int32_t oldWidth_ = 0;
    int32_t oldHeight_ = 0;
    uint8_t pending_ = 0;
    bool mayDraw_ = true;
    int32_t relation_ = 0;
    bool invalidated_ = false;
};

// A painter class: its type and how to make one (constructed, then Init).
struct TVorScreenCaretPainterClass {
    std::type_index Type;
    std::function<std::unique_ptr<TVorEditScreenCaretPainter>(TVorCaretHost*, TVorEditScreenCaret*)> Create;

    template <class P>
    static TVorScreenCaretPainterClass Of() {
        return {std::type_index(typeid(P)), [](TVorCaretHost* host, TVorEditScreenCaret* owner) {
                    std::unique_ptr<TVorEditScreenCaretPainter> p = std::make_unique<P>(host, owner);
                    p->Init();
                    return p;
                }};
    }
};

class TVorEditScreenCaret : public TVorObject {
public:
    explicit TVorEditScreenCaret(TVorCaretHost* handleOwner);
    TVorEditScreenCaret(TVorCaretHost* handleOwner, const TVorScreenCaretPainterClass& painterClass);
    ~TVorEditScreenCaret() override;

    void ChangePainter(const TVorScreenCaretPainterClass& painterClass);
    TVorEditScreenCaretPainter& Painter() { return *painter_; }
    std::type_index PainterClass() const { return painterType_; }

    int32_t CharWidth() const { return charWidth_; }
    void SetCharWidth(int32_t value);
    int32_t LineHeight() const { return lineHeight_; }
    void SetLineHeight(int32_t value);
    TVorCaretType CaretType() const { return caretType_; }
    void SetCaretType(TVorCaretType value);
    TPoint DisplayPos() const { return displayPos_; }
    void SetDisplayPos(const TPoint& value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    TRect ClipRect() const { return TRect{clipLeft_, clipTop_, clipRight_, clipBottom_}; }
    void SetClipRect(const TRect& value);
    int32_t ClipLeftOffset() const { return clipLeftOffset_; }
    void SetClipLeftOffset(int32_t value);
    int32_t ExtraLineChars() const { return extraLineChars_; }
    TVorNotifyEvent OnExtraLineCharsChanged;

    int32_t CaretWidth() const { return caretWidth_; }
    int32_t CaretHeight() const { return caretHeight_; }
    int32_t CaretOffsetX() const { return offsetX_; }
    int32_t CaretOffsetY() const { return offsetY_; }
    TVorCaretHost* HandleOwner() const { return handleOwner_; }

    void Lock();
    void Unlock();
    int32_t LockCount() const { return lockCount_; }

    void DestroyCaret(bool keepVisible);
    void UpdateDisplay();

    void BeginScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip);
    void FinishScroll(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip, bool success);
    void BeginPaint(const TRect& rect);
    void FinishPaint(const TRect& rect);
    void Invalidated();

    // The blink timer, made on first use (with the current lock count) by
    // the timer source below, unless one was given with SetPaintTimer.
    TVorEditScreenCaretTimer& PaintTimer();
    bool HasPaintTimer() const { return paintTimer_ != nullptr; }
    // Uses a timer that someone else owns; it must outlive the caret.
    void SetPaintTimer(TVorEditScreenCaretTimer* timer);
    // Where a timer made on first use takes its clock and blink time from
    // (the event loop and the desktop's setting unless set).
    void SetTimerSource(TVorTimerFactory factory, std::function<int32_t()> blinkTime);
    void ExecQueuedPaint();

    // The vertical clip of the showing rule for a caret top `y` and height
    // `h` (both changed in place).
    void ClipVertical(int32_t& y, int32_t& h) const;

private:
    friend class TVorEditScreenCaretPainterInternal;
    void MoveDisplayPos(int32_t dx, int32_t dy) {
        displayPos_.x += dx;
        displayPos_.y += dy;
    }
    void UpdateSize();
    void UpdateExtraLineChars();
    void Refresh();
    void ShowCaretNow();

    int32_t lineHeight_ = 0;
    int32_t charWidth_ = 0;
    int32_t clipRight_ = 0;
    int32_t clipBottom_ = 0;
    int32_t clipLeft_ = 0;
    int32_t clipTop_ = 0;
    TPoint displayPos_;
    TVorCaretType caretType_ = TVorCaretType::ctVerticalLine;
    int32_t extraLinePixel_ = 0;
    int32_t extraLineChars_ = 0;
    bool visible_ = false;
    TVorCaretHost* handleOwner_;
    std::unique_ptr<TVorEditScreenCaretPainter> painter_;
    std::type_index painterType_;
    TVorEditScreenCaretTimer* paintTimer_ = nullptr;
    std::unique_ptr<TVorEditScreenCaretTimer> ownedTimer_;
    TVorTimerFactory timerFactory_;
    std::function<int32_t()> blinkTime_;
    int32_t clipLeftOffset_ = 0;
    int32_t caretWidth_ = 0;
    int32_t caretHeight_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    int32_t lockCount_ = 0;
    uint8_t pending_ = 0;  // 1 refresh, 2 size recalculation
};

}  // namespace vor
