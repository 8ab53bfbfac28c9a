#pragma once
// The caret of a window, as the screen caret's system painter expects it
// from the toolkit: created with a size, destroyed, hidden, shown and moved
// to a pixel position. Qt has no such caret, so the control draws it: after
// its own painting it inverts the caret's rectangle while the caret is shown
// and in the visible half of its blink cycle (QStyleHints::cursorFlashTime).
//
// Calls change the wanted state only; what is on the screen follows once the
// current event is done (one queued update). So a caret that is hidden at the
// start of a paint and shown again at its end costs no further repaint.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "platform/caret_host.h"

class QPainter;
class QWidget;

namespace vor {

class TVorSystemCaret : public QObject, public TVorWindowCaret {
    Q_OBJECT
public:
    // `surface` is the widget the caret appears on (the control's viewport).
    explicit TVorSystemCaret(QWidget* surface);
    ~TVorSystemCaret() override;

    bool CreateCaret(int width, int height) override;
    bool DestroyCaret() override;
    bool HideCaret() override;
    bool ShowCaret() override;
    bool SetCaretPos(int x, int y) override;

    bool Created() const { return created_; }
    bool Showing() const { return created_ && showing_; }
    QRect Rect() const { return QRect(x_, y_, width_, height_); }
    // The rectangle the last flush put on the screen (empty when none).
    QRect ScreenRect() const { return screenVisible_ ? screenRect_ : QRect(); }
    // Whether the caret is in the visible half of its blink cycle.
    bool BlinkPhaseVisible() const { return phase_; }
    // Half a blink cycle in milliseconds; 0 when the caret does not blink.
    int BlinkHalfPeriod() const;

    // Draws the caret over what the control painted. Called from the
    // control's paint event with a painter on `surface`.
    void PaintOver(QPainter& painter) const;

    // Brings the screen in line with the wanted state now (normally done by
    // a queued call after the event that changed it).
    void Flush();

private:
    void Changed();
    void Blink();

    QPointer<QWidget> surface_;
    QTimer blinkTimer_;
    bool created_ = false;
    bool showing_ = false;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    bool flushQueued_ = false;
    bool screenVisible_ = false;
    QRect screenRect_;
    bool phase_ = true;
};

}  // namespace vor
