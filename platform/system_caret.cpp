/*
 * Keeps two states of one caret: the wanted one, which the create, destroy, show, hide and move
 * calls edit, and the one last flushed to the widget. Edits go through Changed, which queues a
 * Flush; Flush compares the two states, asks the widget to repaint the old and new rectangles and
 * restarts the blink. Blink and PaintOver use the flushed state only, so a move not yet flushed
 * cannot shift what they touch.
 */
#include "platform/system_caret.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>

namespace vor {

TVorSystemCaret::TVorSystemCaret(QWidget* surface) : surface_(surface) {
    blinkTimer_.setTimerType(Qt::CoarseTimer);
    connect(&blinkTimer_, &QTimer::timeout, this, &TVorSystemCaret::Blink);
}

TVorSystemCaret::~TVorSystemCaret() = default;

int SystemCaretBlinkTime() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return 500;
    }
    // The hint is a whole on-off cycle: 1000 gives 500. Zero or less gives -1, which
    // BlinkHalfPeriod turns into 0.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    return flash > 0 ? flash / 2 : -1;
}

int TVorSystemCaret::BlinkHalfPeriod() const {
    const int half = SystemCaretBlinkTime();
    return half > 0 ? half : 0;
}

bool TVorSystemCaret::CreateCaret(int width, int height) {
    if (surface_ == nullptr || width < 0 || height < 0) {
        return false;
    }
    // A new caret starts hidden, at the window's origin.
    created_ = true;
    showing_ = false;
    width_ = width;
    height_ = height;
    x_ = 0;
    y_ = 0;
    Changed();
    return true;
}

bool TVorSystemCaret::DestroyCaret() {
    if (!created_) {
        return false;
    }
    created_ = false;
    showing_ = false;
    Changed();
    return true;
}

bool TVorSystemCaret::HideCaret() {
    if (!created_) {
        return false;
    }
    if (showing_) {
        showing_ = false;
        Changed();
    }
    return true;
}

bool TVorSystemCaret::ShowCaret() {
    if (!created_) {
        return false;
    }
    if (!showing_) {
        showing_ = true;
        Changed();
    }
    return true;
}

bool TVorSystemCaret::SetCaretPos(int x, int y) {
    if (!created_) {
        return false;
    }
    if (x != x_ || y != y_) {
        x_ = x;
        y_ = y;
        Changed();
    }
    return true;
}

void TVorSystemCaret::Changed() {
    // Further changes share the queued Flush, which reads the members when it runs, so only the
    // final state counts.
    if (flushQueued_) {
        return;
    }
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &TVorSystemCaret::Flush, Qt::QueuedConnection);
}

void TVorSystemCaret::Flush() {
    flushQueued_ = false;
    const bool visible = Showing() && width_ > 0;
    const QRect rect = Rect();
    // Hiding and showing at the same place within one event ends here, leaving phase and timer
    // alone. While hidden, a different rectangle needs no repaint.
    if (visible == screenVisible_ && (!visible || rect == screenRect_)) {
        return;
    }
    if (surface_ != nullptr) {
        if (screenVisible_) {
            surface_->update(screenRect_);
        }
        if (visible) {
            surface_->update(rect);
        }
    }
    screenVisible_ = visible;
    screenRect_ = rect;
    // A caret that moved or came back starts its blink cycle visible.
    phase_ = true;
    const int half = BlinkHalfPeriod();
    if (visible && half > 0) {
        blinkTimer_.start(half);
    } else {
        blinkTimer_.stop();
    }
}

void TVorSystemCaret::Blink() {
    if (!screenVisible_) {
        blinkTimer_.stop();
        return;
    }
    phase_ = !phase_;
    if (surface_ != nullptr) {
        surface_->update(screenRect_);
    }
}

void TVorSystemCaret::PaintOver(QPainter& painter) const {
    if (!screenVisible_ || !phase_ || screenRect_.isEmpty()) {
        return;
    }
    painter.save();
    // Difference with white inverts each colour channel, so 200 becomes 55; save and restore keep
    // this mode from later painting.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(screenRect_, Qt::white);
    painter.restore();
}

}  // namespace vor
