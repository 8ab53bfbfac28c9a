#include "app/frame/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace vor::app {

namespace {

// How much of the title bar must be on a screen across for a mouse to take
// hold of it (all of it when the window is narrower).
constexpr int kGripWidth = 80;

bool TitleBarReachable(const QRect& titleBar, const QRect& available) {
    if (titleBar.top() < available.top() || titleBar.bottom() > available.bottom()) return false;
    const int across = std::min(titleBar.right(), available.right()) - std::max(titleBar.left(), available.left()) + 1;
    return across >= std::min(kGripWidth, titleBar.width());
}

// The screen a misplaced window is brought back to: the one it overlaps
// most, else the main window's, else the first.
QRect TargetScreen(const TPlacementInput& placement, const QRect& windowRect) {
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& available : placement.Screens) {
        const QRect overlap = available.intersected(windowRect);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &available;
        }
    }
    if (best != nullptr) return *best;
    for (const QRect& available : placement.Screens)
        if (available.contains(placement.MainFrame.center())) return available;
    return placement.Screens.front();
}

// The frame's margins around the client area; zero before the window system
// framed the window.
QMargins FrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

class TWindowPlaceKeeper : public QObject {
public:
    explicit TWindowPlaceKeeper(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A show or hide by the window system (minimising, restoring) is no
        // new showing.
        if (watched == &window_ && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                PlaceWindow(window_, lastPlace_);
            else if (event->type() == QEvent::Hide)
                lastPlace_ = window_.pos();
        }
        return false;
    }

private:
    QWidget& window_;
    std::optional<QPoint> lastPlace_;
};

}  // namespace

QPoint PlacedPosition(const TPlacementInput& placement) {
    const QSize& size = placement.Size;
    const QRect& owner = placement.MainFrame;
    const QPoint p = placement.Stored.value_or(QPoint(owner.x() + (owner.width() - size.width()) / 2,
                                                      owner.y() + (owner.height() - size.height()) / 2));
    if (placement.Screens.isEmpty()) return p;
    const QRect titleBar(p, QSize(size.width(), std::max(placement.TitleBarHeight, 1)));
    for (const QRect& available : placement.Screens)
        if (TitleBarReachable(titleBar, available)) return p;
    const QRect target = TargetScreen(placement, QRect(p, size));
    // Right and bottom edges first, so that a window larger than the area
    // keeps its title bar and left edge on it.
    return {std::max(target.left(), std::min(p.x(), target.right() + 1 - size.width())),
            std::max(target.top(), std::min(p.y(), target.bottom() + 1 - size.height()))};
}

void PlaceWindow(QWidget& window, std::optional<QPoint> stored, TPlaceAnchor anchor) {
    const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    QMargins margins = FrameMargins(window);
    const bool marginsKnown = !margins.isNull();
    if (!marginsKnown && owner != nullptr) margins = FrameMargins(*owner);
    if (stored && anchor == TPlaceAnchor::Inside) *stored -= QPoint(margins.left(), margins.top());
    TPlacementInput placement;
    placement.Stored = stored;
    placement.Size = window.size().grownBy(margins);
    placement.MainFrame = owner != nullptr ? owner->frameGeometry() : QRect();
    placement.TitleBarHeight = margins.top() > 0 ? margins.top() : window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const QScreen* screen : QGuiApplication::screens()) placement.Screens.append(screen->availableGeometry());
    if (!stored && owner == nullptr) return;
    QPoint position = PlacedPosition(placement);
    // A window that exists but was never framed is placed by its inside
    // (the toolkit counts the frame only once it knows it): the inside goes
    // where the estimated frame puts it. Before it exists, the toolkit
    // places the frame itself.
    if (!marginsKnown && window.testAttribute(Qt::WA_WState_Created))
        position += QPoint(margins.left(), margins.top());
    window.move(position);
}

void KeepWindowPlace(QWidget& window) { new TWindowPlaceKeeper(window); }

}  // namespace vor::app
