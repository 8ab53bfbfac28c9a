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
constexpr int kGriffBreite = 80;

bool TitelleisteErreichbar(const QRect& titelleiste, const QRect& bereich) {
    if (titelleiste.top() < bereich.top() || titelleiste.bottom() > bereich.bottom()) return false;
    const int quer = std::min(titelleiste.right(), bereich.right()) - std::max(titelleiste.left(), bereich.left()) + 1;
    return quer >= std::min(kGriffBreite, titelleiste.width());
}

// The screen a misplaced window is brought back to: the one it overlaps
// most, else the main window's, else the first.
QRect ZielBildschirm(const TFensterLage& lage, const QRect& fenster) {
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& bereich : lage.Bildschirme) {
        const QRect overlap = bereich.intersected(fenster);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &bereich;
        }
    }
    if (best != nullptr) return *best;
    for (const QRect& bereich : lage.Bildschirme)
        if (bereich.contains(lage.Hauptfenster.center())) return bereich;
    return lage.Bildschirme.front();
}

// The frame's margins around the client area; zero before the window system
// framed the window.
QMargins Rahmen(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

class TFensterPlatzHalter : public QObject {
public:
    explicit TFensterPlatzHalter(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A show or hide by the window system (minimising, restoring) is no
        // new showing.
        if (watched == &window_ && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                FensterPlatzieren(window_, zuletzt_);
            else if (event->type() == QEvent::Hide)
                zuletzt_ = window_.pos();
        }
        return false;
    }

private:
    QWidget& window_;
    std::optional<QPoint> zuletzt_;
};

}  // namespace

QPoint FensterPosition(const TFensterLage& lage) {
    const QSize& groesse = lage.Groesse;
    const QRect& haupt = lage.Hauptfenster;
    const QPoint p = lage.Gespeichert.value_or(QPoint(haupt.x() + (haupt.width() - groesse.width()) / 2,
                                                      haupt.y() + (haupt.height() - groesse.height()) / 2));
    if (lage.Bildschirme.isEmpty()) return p;
    const QRect titelleiste(p, QSize(groesse.width(), std::max(lage.Titelleiste, 1)));
    for (const QRect& bereich : lage.Bildschirme)
        if (TitelleisteErreichbar(titelleiste, bereich)) return p;
    const QRect ziel = ZielBildschirm(lage, QRect(p, groesse));
    // Right and bottom edges first, so that a window larger than the area
    // keeps its title bar and left edge on it.
    return {std::max(ziel.left(), std::min(p.x(), ziel.right() + 1 - groesse.width())),
            std::max(ziel.top(), std::min(p.y(), ziel.bottom() + 1 - groesse.height()))};
}

void FensterPlatzieren(QWidget& window, std::optional<QPoint> gespeichert, TPlatzBezug bezug) {
    const QWidget* haupt = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
    QMargins rahmen = Rahmen(window);
    const bool rahmenBekannt = !rahmen.isNull();
    if (!rahmenBekannt && haupt != nullptr) rahmen = Rahmen(*haupt);
    if (gespeichert && bezug == TPlatzBezug::Innen) *gespeichert -= QPoint(rahmen.left(), rahmen.top());
    TFensterLage lage;
    lage.Gespeichert = gespeichert;
    lage.Groesse = window.size().grownBy(rahmen);
    lage.Hauptfenster = haupt != nullptr ? haupt->frameGeometry() : QRect();
    lage.Titelleiste = rahmen.top() > 0 ? rahmen.top() : window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const QScreen* screen : QGuiApplication::screens()) lage.Bildschirme.append(screen->availableGeometry());
    if (!gespeichert && haupt == nullptr) return;
    QPoint position = FensterPosition(lage);
    // A window that exists but was never framed is placed by its inside
    // (the toolkit counts the frame only once it knows it): the inside goes
    // where the estimated frame puts it. Before it exists, the toolkit
    // places the frame itself.
    if (!rahmenBekannt && window.testAttribute(Qt::WA_WState_Created))
        position += QPoint(rahmen.left(), rahmen.top());
    window.move(position);
}

void FensterPlatzHalten(QWidget& window) { new TFensterPlatzHalter(window); }

}  // namespace vor::app
