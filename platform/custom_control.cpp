/*
 * Keeps a retained image of the client area and turns Qt's events into calls of the virtual
 * handlers. Invalidated rectangles gather in a region; a paint event or Update has Paint redraw
 * that part of the image, and the paint event then copies the image to the viewport and puts the
 * caret on top. Drawing outside a paint goes straight into the same image through a second canvas,
 * which must end before the image is painted, scrolled or replaced. Event handling runs inside a
 * busy count, so that a control released by its own handler lives until the outermost handling has
 * returned.
 */
#include "platform/custom_control.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "base/cursor_values.h"
#include "platform/key_input.h"
#include "platform/qt_canvas.h"

namespace vor {
namespace {

// An empty or inverted rectangle becomes a null QRect. The sides are subtracted in 64 bits because
// the difference may not fit 32: left -10 with right 2147483647 gives 2147483657, cut to
// 2147483647.
QRect ToQRectClamped(const TRect& r) {
    if (r.right <= r.left || r.bottom <= r.top) {
        return QRect();
    }
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    return QRect(r.left, r.top, static_cast<int>(w > INT32_MAX ? INT32_MAX : w),
                 static_cast<int>(h > INT32_MAX ? INT32_MAX : h));
}

// TRect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself, so they are built from the width and height: left 10 and width 5 give 15, where right()
// would say 14.
TRect FromQRect(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

TVorCustomControl::TVorCustomControl(QWidget* parent) : QAbstractScrollArea(parent), caret_(viewport()) {
    // Qt then does not erase the viewport before a paint event; paintEvent covers the whole
    // requested region from the image.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt emits actionTriggered when the slider position has moved but the value has not.
    // ScrollBarAction thus gets a proposal that it can still change through SetScrollInfo.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        RunGuarded([&] { ScrollBarAction(Qt::Horizontal, action, horizontalScrollBar()->sliderPosition()); });
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        RunGuarded([&] { ScrollBarAction(Qt::Vertical, action, verticalScrollBar()->sliderPosition()); });
    });
}

TVorCustomControl::~TVorCustomControl() { EndOutsideCanvas(); }

TVorCustomControl::TBusyScope::TBusyScope(TVorCustomControl& control) : control_(control) { ++control_.busy_; }

// Scopes nest when a handler causes further events; only the one that brings the count to zero
// acts on a waiting release.
TVorCustomControl::TBusyScope::~TBusyScope() {
    if (--control_.busy_ > 0 || !control_.releasePending_) return;
    // Qt may still walk the event's receivers (the viewport's filter) once
    // the handling returns: the release goes through the event loop.
    control_.releasePending_ = false;
    // Should the delete event arrive while a later handling is running, event() turns it back into
    // a waiting release.
    control_.deleteLater();
}

void TVorCustomControl::Release() {
    if (busy_ > 0) {
        releasePending_ = true;
        return;
    }
    // No member may be touched after this, by this method or by its caller.
    delete this;
}

bool TVorCustomControl::event(QEvent* event) {
    if (event->type() == QEvent::DeferredDelete && busy_ > 0) {
        // A nested event loop inside the control's own handling: the
        // control is still in use further up.
        releasePending_ = true;
        // Swallowing the event keeps QObject from deleting the control now; the outermost
        // TBusyScope posts a new one.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

int32_t TVorCustomControl::ClientWidth() const { return viewport()->width(); }
int32_t TVorCustomControl::ClientHeight() const { return viewport()->height(); }
TRect TVorCustomControl::ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

void TVorCustomControl::Invalidate() { InvalidateRect(ClientRect()); }

// Cuts the rectangle to the viewport, so parts outside it are dropped and an empty rest schedules
// nothing. A part invalidated both inside and outside a THighlightingOnly scope stays in
// repaintWhole_, whichever came first.
void TVorCustomControl::InvalidateRect(const TRect& rect) {
    const QRect r = ToQRectClamped(rect).intersected(viewport()->rect());
    if (r.isEmpty()) {
        return;
    }
    invalid_ += r;
    if (highlightingOnly_ == 0) repaintWhole_ += r;
    viewport()->update(r);
}

// Does nothing during Paint, where a second painter on the image would be opened.
void TVorCustomControl::Update() {
    if (inPaint_ || invalid_.isEmpty()) {
        return;
    }
    PaintInvalid(invalid_);
    viewport()->update(invalid_.boundingRect());
}

namespace {

// Numbers for retained pixels, unique in the process.
uint64_t NextPixelsNumber() {
    // The first number given out is 1, so the initial 0 of a control stands for pixels not yet
    // numbered.
    static uint64_t last = 0;
    return ++last;
}

}  // namespace

void TVorCustomControl::PixelsDrawnOver() { pixelsNumber_ = NextPixelsNumber(); }

// Adjusts only the regions and sizes, without making an image. Example: an 800x600 image passes
// through 500x700 to 900x600. keptSize_ becomes 500x600 and stays so, and the invalid region ends
// as the 400 columns from x = 500, though the old image had pixels up to 800.
void TVorCustomControl::NoteSize() {
    const QSize size = viewport()->size();
    if (size == notedSize_) return;
    // Drawing from now on goes to the image of the new size.
    EndOutsideCanvas();
    const QRect whole(QPoint(0, 0), size);
    if (buffer_.isNull()) {
        invalid_ = QRegion(whole);
    } else {
        // What is new is invalid; what the sizes in between cut off was
        // lost with them.
        invalid_ += QRegion(whole) - QRegion(QRect(QPoint(0, 0), notedSize_));
        // Drops invalid parts that the smaller size cut off; growing again marks them afresh.
        invalid_ &= QRegion(whole);
        keptSize_ = keptSize_.boundedTo(size);
    }
    // Rows cut off or uncovered by the change of size are drawn anew whole.
    repaintWhole_ = invalid_;
    // Set last, because the uncovered part above is computed from the previous size.
    notedSize_ = size;
    PixelsDrawnOver();
}

// Makes a new image when there is none or when the size or the pixel ratio differs. Anything that
// draws on or reads buffer_ calls this first; NoteSize at the start has the invalid region fit the
// size.
void TVorCustomControl::EnsureBuffer() {
    NoteSize();
    const QSize size = viewport()->size();
    const qreal dpr = viewport()->devicePixelRatioF();
    if (!buffer_.isNull() && buffer_.deviceIndependentSize().toSize() == size && buffer_.devicePixelRatioF() == dpr) {
        return;
    }
    // A change of pixel ratio alone passes NoteSize without ending the canvas, and its painter
    // must not outlive the image it draws on.
    EndOutsideCanvas();
    // The image is in device pixels: 800x600 at a ratio of 1.5 makes 1200x900.
    QImage fresh(size * dpr, QImage::Format_RGB32);
    fresh.setDevicePixelRatio(dpr);
    fresh.fill(Qt::white);
    if (!buffer_.isNull()) {
        // Keep what is still valid.
        QPainter p(&fresh);
        // Beyond keptSize_ the old image may hold pixels that a smaller size in between had cut
        // off; those stay white and are invalid.
        p.setClipRect(QRect(QPoint(0, 0), keptSize_));
        p.drawImage(QPoint(0, 0), buffer_);
    } else {
        invalid_ = QRegion(QRect(QPoint(0, 0), size));
    }
    invalid_ &= QRegion(QRect(QPoint(0, 0), size));
    // A fresh image keeps no row for certain.
    repaintWhole_ = invalid_;
    buffer_ = std::move(fresh);
    keptSize_ = size;
    PixelsDrawnOver();
}

// Each paint and each run of outside drawing makes its own canvas; the saved fields carry pen,
// brush, font, background and antialiasing from one to the next.
void TVorCustomControl::SaveCanvasState(const TVorCanvas& canvas) {
    savedPen_ = canvas.Pen();
    savedBrush_ = canvas.Brush();
    savedFont_ = canvas.Font();
    savedBackground_ = canvas.BackgroundColor();
    savedAntialiasing_ = canvas.AntialiasingMode();
}

void TVorCustomControl::LoadCanvasState(TVorCanvas& canvas) const {
    canvas.SetPen(savedPen_);
    canvas.SetBrush(savedBrush_);
    canvas.SetFont(savedFont_);
    canvas.SetBackgroundColor(savedBackground_);
    canvas.SetAntialiasingMode(savedAntialiasing_);
}

// Saves the state, then destroys the canvas before the painter it draws with. A reference got from
// Canvas() outside a paint is dead afterwards, so callers should not keep one across a paint, a
// scroll or a resize.
void TVorCustomControl::EndOutsideCanvas() {
    if (outsideCanvas_) {
        SaveCanvasState(*outsideCanvas_);
        outsideCanvas_.reset();
    }
    outsidePainter_.reset();
}

// During Paint this is Paint's own canvas; otherwise the outside canvas is made on first use and
// reused until EndOutsideCanvas.
TVorCanvas& TVorCustomControl::Canvas() {
    if (inPaint_ && paintCanvas_ != nullptr) {
        PixelsDrawnOver();
        return *paintCanvas_;
    }
    if (!outsideCanvas_) {
        EnsureBuffer();
        outsidePainter_ = std::make_unique<QPainter>(&buffer_);
        outsideCanvas_ = std::make_unique<TVorQtCanvas>(*outsidePainter_);
        LoadCanvasState(*outsideCanvas_);
    }
    // Whoever asks for the canvas draws: over pixels that a paint kept.
    PixelsDrawnOver();
    // What is drawn now must reach the screen.
    viewport()->update();
    return *outsideCanvas_;
}

void TVorCustomControl::PaintInvalid(const QRegion& region) {
    // Comes first so that LoadCanvasState below picks up the state of the outside drawing, and so
    // that buffer_ is free for the painter made here.
    EndOutsideCanvas();
    EnsureBuffer();
    const QRegion todo = region & invalid_;
    if (todo.isEmpty()) {
        return;
    }
    // Taken out before Paint runs: what Paint itself invalidates is added afterwards and waits for
    // the next paint.
    invalid_ -= todo;
    const QRegion whole = repaintWhole_ & todo;
    repaintWhole_ -= todo;
    QPainter painter(&buffer_);
    painter.setClipRegion(todo);
    TVorQtCanvas canvas(painter);
    // The canvas gets pointers, so pixelsNumber_ and whole have to outlive it; whole is declared
    // before it for that reason.
    canvas.SetRetainedPixels(&pixelsNumber_);
    canvas.SetRepaintedWhole(&whole);
    LoadCanvasState(canvas);
    inPaint_ = true;
    paintCanvas_ = &canvas;
    // Restores both fields even when Paint throws. With inPaint_ left true, paintEvent and Update
    // would return at once from then on, and paintCanvas_ would point to a dead canvas.
    struct Reset {
        TVorCustomControl* self;
        ~Reset() {
            self->inPaint_ = false;
            self->paintCanvas_ = nullptr;
        }
    } reset{this};
    Paint(canvas, FromQRect(todo.boundingRect()));
    SaveCanvasState(canvas);
}

void TVorCustomControl::Paint(TVorCanvas& canvas, const TRect& rect) {
    TVorBrush brush;
    brush.Color = clWindow;
    canvas.SetBrush(brush);
    canvas.FillRect(rect);
}

void TVorCustomControl::paintEvent(QPaintEvent* event) {
    // A paint event arriving while Paint runs, from a nested event loop for instance, must not
    // open a second painter on buffer_.
    if (inPaint_) {
        return;
    }
    EndOutsideCanvas();
    EnsureBuffer();
    // Everything Qt asks for that is invalid gets painted; the rest of the
    // retained image is still right.
    RunGuarded([&] { PaintInvalid(event->region()); });
    // Runs even if Paint failed, so the viewport still gets the image as far as it was drawn.
    QPainter painter(viewport());
    for (const QRect& r : event->region()) {
        // The source rectangle is in device pixels, the target in the viewport's own: at ratio 2,
        // a part at (10, 20) of 30x40 is read from (20, 40) with 60x80.
        painter.drawImage(r.topLeft(), buffer_, QRectF(r.topLeft() * buffer_.devicePixelRatioF(),
                                                       r.size() * buffer_.devicePixelRatioF()));
    }
    // Drawn on the viewport, not into buffer_, so a blink or move of the caret needs no Paint.
    caret_.PaintOver(painter);
}

void TVorCustomControl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RunGuarded([&] {
        // A window being laid out passes several sizes before it is shown:
        // the image is made once, for the size it is shown at.
        NoteSize();
        // After NoteSize, so that what an override invalidates or draws belongs to the new size.
        Resized();
    });
}

void TVorCustomControl::scrollContentsBy(int, int) {
    // The control scrolls its content itself (ScrollWindow).
}

// Example with rect and clip both covering rows 0 to 99 and dy = -20: rows 20 to 99 are copied to
// 0 to 79, and rows 80 to 99 become invalid. Rows 50 to 59, if invalid before, mark 30 to 39 too
// and stay marked themselves.
bool TVorCustomControl::ScrollWindow(int32_t dx, int32_t dy, const TRect& rect, const TRect& clip) {
    EndOutsideCanvas();
    EnsureBuffer();
    const QRect area = viewport()->rect();
    const QRect c = ToQRectClamped(clip).intersected(area);
    const QRect source = ToQRectClamped(rect).intersected(c);
    // The only case that returns false; a zero move or an empty source still refreshes the clip
    // and returns true.
    if (c.isEmpty()) {
        return false;
    }
    if (!source.isEmpty() && (dx != 0 || dy != 0)) {
        const QRect target = source.translated(dx, dy).intersected(c);
        if (!target.isEmpty()) {
            const QRect from = target.translated(-dx, -dy);
            const qreal dpr = buffer_.devicePixelRatioF();
            // Source and target usually overlap in the same image, so the pixels go through a
            // copy.
            const QImage moved = buffer_.copy(QRect(from.topLeft() * dpr, from.size() * dpr));
            QPainter p(&buffer_);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(target.topLeft(), moved);
        }
        // Invalid parts move with the pixels; what the move uncovered is
        // invalid too.
        PixelsDrawnOver();
        // Only invalid parts inside source travel, since only those pixels moved.
        const QRegion movedInvalid = (invalid_ & source).translated(dx, dy) & c;
        QRegion uncovered = QRegion(source) - QRegion(source.translated(dx, dy));
        invalid_ += movedInvalid;
        invalid_ += uncovered & c;
        // Kept rows that moved are rows of other lines now.
        repaintWhole_ = invalid_;
    }
    viewport()->update(c);
    return true;
}

void TVorCustomControl::SetScrollInfo(Qt::Orientation orientation, int32_t min, int32_t max, int32_t page,
                                      int32_t position) {
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int32_t p = page < 1 ? 1 : page;
    // Qt's maximum is the last position, not the end of the range.
    const int64_t last = static_cast<int64_t>(max) - p + 1;
    // With min 0, max 99 and page 20 the last position is 80, which shows 80 to 99. When the page
    // exceeds the range, last falls below min and the range shrinks to min alone, which lets the
    // bar hide.
    const int32_t qmax = last < min ? min : static_cast<int32_t>(last);
    bar->setRange(min, qmax);
    bar->setPageStep(p);
    bar->setSingleStep(1);
    // Qt cuts the position to the range. setValue does not emit actionTriggered, so this does not
    // call ScrollBarAction again.
    bar->setValue(position);
}

// Shown still means as needed: a bar whose range is a single position stays hidden.
void TVorCustomControl::SetScrollBarShown(Qt::Orientation orientation, bool shown) {
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (orientation == Qt::Horizontal) {
        setHorizontalScrollBarPolicy(policy);
    } else {
        setVerticalScrollBarPolicy(policy);
    }
}

void TVorCustomControl::ScrollBarAction(Qt::Orientation, int, int32_t) {}

bool TVorCustomControl::Focused() const { return hasFocus(); }
void TVorCustomControl::SetFocus() { setFocus(Qt::OtherFocusReason); }

void TVorCustomControl::SetCursorShape(Qt::CursorShape shape) { viewport()->setCursor(shape); }
Qt::CursorShape TVorCustomControl::CursorShape() const { return viewport()->cursor().shape(); }

// Changes the flag only; no mouse grab is asked of Qt.
void TVorCustomControl::SetMouseCapture(bool capture) { mouseCapture_ = capture; }

namespace {

Qt::CursorShape ShapeOfCursorValue(int32_t cursor) {
    switch (cursor) {
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass: case crSQLWait: return Qt::WaitCursor;
        case crDrag: return Qt::DragMoveCursor;
        case crMultiDrag: return Qt::DragCopyCursor;
        case crNoDrop: case crNo: return Qt::ForbiddenCursor;
        case crHSplit: return Qt::SplitHCursor;
        case crVSplit: return Qt::SplitVCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        default: return Qt::ArrowCursor;
    }
}

// Rounds down rather than toward zero, so that -0.5 becomes -1 and stays outside the client area
// instead of landing on pixel 0.
int32_t ClampedCoordinate(qreal v) {
    if (v < static_cast<qreal>(INT32_MIN)) return INT32_MIN;
    if (v > static_cast<qreal>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(std::floor(v));
}

}  // namespace

void TVorCustomControl::SetCursorValue(int32_t cursor) { SetCursorShape(ShapeOfCursorValue(cursor)); }

// Counts the click, then passes it to MouseDown. Each press is compared with the one before it,
// not with the first of the series: five quick presses in one place count 1, 2, 3, 4, 1.
void TVorCustomControl::Press(QMouseEvent* event, bool doubleClickEvent) {
    // Qt may send the second press of a double click as a double-click
    // event right after the press itself: that one is the same click.
    if (doubleClickEvent && lastEventWasPress_ && event->button() == lastPressButton_) {
        event->accept();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const quint64 time = event->timestamp();
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int distance = hints->mouseDoubleClickDistance();
    const bool near = std::abs(pos.x() - lastPressPos_.x()) <= distance &&
                      std::abs(pos.y() - lastPressPos_.y()) <= distance;
    // A timestamp that runs backwards starts a new series; the check comes first because the
    // unsigned difference would wrap.
    const bool soon = time >= lastPressTime_ &&
                      time - lastPressTime_ <= static_cast<quint64>(std::max(0, hints->mouseDoubleClickInterval()));
    if (clickCount_ > 0 && clickCount_ < 4 && event->button() == lastPressButton_ && near && soon)
        ++clickCount_;
    else
        clickCount_ = 1;
    lastPressButton_ = event->button();
    lastPressPos_ = pos;
    lastPressTime_ = time;
    lastEventWasPress_ = true;

    TShiftState shift = ShiftStateFromQt(event->modifiers(), event->buttons());
    if (clickCount_ == 2) shift.Include(ssDouble);
    if (clickCount_ == 3) shift.Include(ssTriple);
    if (clickCount_ == 4) shift.Include(ssQuad);
    // Set before MouseDown, so that a handler can give the capture up again.
    mouseCapture_ = true;
    event->accept();
    RunGuarded([&] {
        MouseDown(event->button(), shift, ClampedCoordinate(event->position().x()),
                  ClampedCoordinate(event->position().y()));
    });
}

void TVorCustomControl::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void TVorCustomControl::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void TVorCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    // A double-click event that follows a release is thus counted as a press of its own.
    lastEventWasPress_ = false;
    event->accept();
    RunGuarded([&] {
        MouseUp(event->button(), ShiftStateFromQt(event->modifiers(), event->buttons()),
                ClampedCoordinate(event->position().x()), ClampedCoordinate(event->position().y()));
    });
    // Checked after MouseUp, which therefore still sees the capture. With two buttons held,
    // releasing one keeps it. Members may be used here even if the handler called Release, because
    // that deletes through the event loop.
    if (event->buttons() == Qt::NoButton) {
        mouseCapture_ = false;
    }
}

void TVorCustomControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    RunGuarded([&] {
        MouseMove(ShiftStateFromQt(event->modifiers(), event->buttons()), ClampedCoordinate(event->position().x()),
                  ClampedCoordinate(event->position().y()));
    });
}

void TVorCustomControl::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const TShiftState shift = ShiftStateFromQt(event->modifiers(), event->buttons());
    const int32_t x = ClampedCoordinate(event->position().x());
    const int32_t y = ClampedCoordinate(event->position().y());
    bool used = false;
    const bool ran = RunGuarded([&] {
        // The call stands left of the ||, so a diagonal turn reaches MouseWheel for both axes even
        // when the first was used.
        if (angle.y() != 0) used = MouseWheel(Qt::Vertical, angle.y(), shift, x, y) || used;
        if (angle.x() != 0) used = MouseWheel(Qt::Horizontal, angle.x(), shift, x, y) || used;
    });
    // A turn whose handling failed was reported: it goes nowhere else.
    if (used || !ran) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

bool TVorCustomControl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) RunGuarded([&] { MouseLeave(); });
    return QAbstractScrollArea::viewportEvent(event);
}

void TVorCustomControl::contextMenuEvent(QContextMenuEvent* event) {
    // The starting value decides when ContextPopup leaves it alone: a mouse request counts as
    // handled, while one from the keyboard is ignored and can go on to the parent.
    bool handled = event->reason() == QContextMenuEvent::Mouse;
    RunGuarded([&] { ContextPopup(TPoint{event->pos().x(), event->pos().y()}, handled); });
    if (handled)
        event->accept();
    else
        event->ignore();
}

void TVorCustomControl::FocusChanged(bool) {}

void TVorCustomControl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RunGuarded([&] { FocusChanged(true); });
}

void TVorCustomControl::focusOutEvent(QFocusEvent* event) {
    // The base class reacts first, so FocusChanged runs after Qt's own handling of the focus.
    QAbstractScrollArea::focusOutEvent(event);
    RunGuarded([&] { FocusChanged(false); });
}

}  // namespace vor
