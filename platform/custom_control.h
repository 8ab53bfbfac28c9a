#pragma once
// The base of the editor window: a scroll area whose viewport is the client
// area. It paints like a classic window: the client area is a retained
// image; InvalidateRect marks parts of it, and the paint event calls Paint
// for the invalid part only, then shows the image and draws the caret over
// it. Between paints the canvas stays usable (Canvas()), so code that draws
// outside a paint (an inverted caret, a drag outline) changes the pixels on
// the screen exactly as it asks.

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>

#include <memory>
#include <utility>

#include "base/shift_state.h"
#include "platform/canvas.h"
#include "platform/caret_host.h"
#include "platform/event_guard.h"
#include "platform/system_caret.h"

class QPainter;

namespace vor {

class TVorQtCanvas;

class TVorCustomControl : public QAbstractScrollArea, public TVorCaretHost {
    Q_OBJECT
public:
    explicit TVorCustomControl(QWidget* parent = nullptr);
    ~TVorCustomControl() override;

    // The client area (the viewport) in its own pixels.
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    TRect ClientRect() const;
    // A Qt widget can be painted into at any time after its construction:
    // it counts as having its window from then on.
    bool HandleAllocated() const override { return true; }

    // Marks the whole client area, or a part of it, to be painted again.
    void Invalidate();
    void InvalidateRect(const TRect& rect) override;
    // The part still waiting for Paint.
    QRegion InvalidRegion() const { return invalid_; }
    bool InvalidatingHighlightingOnly() const { return highlightingOnly_ > 0; }
    // While one is open, what is invalidated may have changed in its
    // highlighting alone (the highlighter's state at a line end moved, and
    // with it what the fold column shows; the text, the markups and
    // everything else drawn there stayed): a painter that keeps its pixels
    // may check only the highlighting there
    // (TVorCanvas::OnlyHighlightingChanged).
    class THighlightingOnly {
    public:
        explicit THighlightingOnly(TVorCustomControl& control) : control_(control) { ++control_.highlightingOnly_; }
        ~THighlightingOnly() { --control_.highlightingOnly_; }
        THighlightingOnly(const THighlightingOnly&) = delete;
        THighlightingOnly& operator=(const THighlightingOnly&) = delete;

    private:
        TVorCustomControl& control_;
    };
    // The client area as it was painted (the caret not drawn over it).
    const QImage& RetainedImage() const { return buffer_; }
    // Paints what is invalid now instead of at the next paint event.
    void Update();
    bool InPaint() const { return inPaint_; }

    // The canvas on the client area: during Paint the one Paint was given,
    // at other times one whose drawing appears on the screen at once. Its
    // pen, brush and font carry over from one use to the next.
    TVorCanvas& Canvas() override;

    // Moves the pixels of `rect`, cut to `clip`, by (dx, dy); what the move
    // uncovers inside `clip`, and what was invalid there, is invalidated.
    // Returns whether the pixels were moved.
    bool ScrollWindow(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip);

    // Scroll bars: range, page size and position; the bar hides itself when
    // everything fits unless forced on.
    void SetScrollInfo(Qt::Orientation orientation, int32_t min, int32_t max, int32_t page, int32_t position);
    void SetScrollBarShown(Qt::Orientation orientation, bool shown);

    bool Focused() const;
    void SetFocus();
    void SetCursorShape(Qt::CursorShape shape);
    Qt::CursorShape CursorShape() const;
    // The mouse belongs to this control while it holds the capture. Set by
    // a button press, cleared when the last button is released or by
    // SetMouseCapture(false).
    bool MouseCapture() const { return mouseCapture_; }
    void SetMouseCapture(bool capture);
    // Shows the cursor of a cursor value (base/cursor_values.h) over the
    // client area.
    void SetCursorValue(int32_t cursor);

    // Frees the control: at once when none of its events or commands is
    // running, else once the outermost of them has returned (then through
    // the event loop, as Qt's deleteLater). A handler that closes the
    // control from inside its own handling (a key or command handler
    // closing its document) calls this instead of delete; the control is
    // then owned by its parent widget (or by nothing), never by a smart
    // pointer. A deleteLater that arrives while the control is busy waits
    // the same way.
    void Release();
    // Whether one of the control's events or commands is running.
    bool Busy() const { return busy_ > 0; }
    // Whether a release waits for the control's handling to end.
    bool ReleasePending() const { return releasePending_; }

    // The window caret that the system painter of the screen caret uses.
    TVorSystemCaret& SystemCaret() { return caret_; }
    TVorWindowCaret& WindowCaret() override { return caret_; }

protected:
    // Raised while an event or a command of the control runs; when the
    // outermost one ends, a release asked meanwhile takes place.
    class TBusyScope {
    public:
        explicit TBusyScope(TVorCustomControl& control);
        ~TBusyScope();
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TVorCustomControl& control_;
    };
    // Runs the handling of one event: busy, and guarded so that no
    // exception reaches Qt (it goes to the error report). Returns whether
    // the handling ran to its end.
    template <class F>
    bool RunGuarded(F&& body) {
        const TBusyScope busy(*this);
        return RunEventGuarded(std::forward<F>(body));
    }

    // Paints `rect` (the bounding box of what is invalid; drawing outside
    // the invalid part is cut off). The default fills it with clWindow.
    virtual void Paint(TVorCanvas& canvas, const TRect& rect);
    // The client area changed its size.
    virtual void Resized() {}
    // To be called after Paint drew over pixels in a way that the
    // painters of its parts do not know of: they paint all anew next time
    // instead of keeping what they drew before.
    void PixelsDrawnOver();
    // A scroll bar action (QAbstractSlider::SliderAction) with the position
    // the bar proposes; the control decides and sets the position with
    // SetScrollInfo.
    virtual void ScrollBarAction(Qt::Orientation orientation, int action, int32_t position);
    virtual void FocusChanged(bool focused);

    // Mouse input in client pixels. The shift state holds the modifiers,
    // the buttons held and, on a press, the click count as ssDouble,
    // ssTriple or ssQuad (counted here: presses of one button in quick
    // succession close to each other; a fifth starts again at one).
    virtual void MouseDown(Qt::MouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void MouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void MouseUp(Qt::MouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {}
    // One wheel turn (delta in 1/120 notch); true when it was used, else
    // the scroll area's own handling gets it.
    virtual bool MouseWheel(Qt::Orientation /*orientation*/, int32_t /*delta*/, TShiftState /*shift*/,
                            int32_t /*x*/, int32_t /*y*/) {
        return false;
    }
    // A context-menu request (by mouse or keyboard) at a client point;
    // handled tells whether the control used it.
    virtual void ContextPopup(TPoint /*pos*/, bool& /*handled*/) {}
    // The mouse left the client area.
    virtual void MouseLeave() {}
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Brings the invalid region to the viewport's size at once; the retained
    // image follows in EnsureBuffer, when something draws or shows it.
    void NoteSize();
    void EnsureBuffer();
    void EndOutsideCanvas();
    void SaveCanvasState(const TVorCanvas& canvas);
    void LoadCanvasState(TVorCanvas& canvas) const;
    void PaintInvalid(const QRegion& region);

    QImage buffer_;
    // The size the invalid region was last brought to, and the part of the
    // retained image that every size since it was made has covered (what a
    // new image keeps of it).
    QSize notedSize_;
    QSize keptSize_;
    // The number of the retained image's pixels (TVorCanvas::RetainedPixels):
    // renewed whenever something other than the painting of Paint changes
    // them (a new image, a scroll, drawing through Canvas()).
    uint64_t pixelsNumber_ = 0;
    QRegion invalid_;
    // The part of invalid_ that was invalidated otherwise than inside a
    // THighlightingOnly scope (or whose pixels moved since).
    QRegion repaintWhole_;
    int32_t highlightingOnly_ = 0;
    bool inPaint_ = false;
    TVorQtCanvas* paintCanvas_ = nullptr;
    std::unique_ptr<QPainter> outsidePainter_;
    std::unique_ptr<TVorQtCanvas> outsideCanvas_;
    TVorPen savedPen_;
    TVorBrush savedBrush_;
    TVorFont savedFont_;
    TColor savedBackground_ = clWhite;
    TAntialiasingMode savedAntialiasing_ = TAntialiasingMode::amDontCare;
    bool mouseCapture_ = false;
    int32_t busy_ = 0;
    bool releasePending_ = false;
    // Click counting.
    void Press(QMouseEvent* event, bool doubleClickEvent);
    Qt::MouseButton lastPressButton_ = Qt::NoButton;
    QPoint lastPressPos_;
    quint64 lastPressTime_ = 0;
    int clickCount_ = 0;
    bool lastEventWasPress_ = false;
    TVorSystemCaret caret_;
};

}  // namespace vor
