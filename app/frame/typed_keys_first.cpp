#include "app/frame/typed_keys_first.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vor::app {

namespace {

class TTypedKeysOnly : public QObject {
public:
    explicit TTypedKeysOnly(QObject* mainWindow) : mainWindow_(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Accepted: the key goes to the control with the focus, as typed.
            event->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        case QEvent::Close:
            if (IsMainWindow(watched)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool IsMainWindow(QObject* watched) const {
        if (watched == mainWindow_) return true;
        const auto* window = qobject_cast<QWindow*>(watched);
        const auto* widget = qobject_cast<QWidget*>(mainWindow_);
        return window != nullptr && widget != nullptr && widget->windowHandle() == window;
    }

    QObject* mainWindow_;
};

}  // namespace

void HandTypedKeysToTheText(QObject* mainWindow) {
    TTypedKeysOnly filter(mainWindow);
    QCoreApplication::instance()->installEventFilter(&filter);
    // A round trip to the display first, where the platform has one: every key
    // it sent before now is then in the queue, and handled with it.
    QGuiApplication::sync();
    // Until none is left (a key event goes through more than one queue), for a
    // moment at most.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

}  // namespace vor::app
