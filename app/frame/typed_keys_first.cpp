#include "app/frame/typed_keys_first.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "app/services/front_window_keeper.h"
#include "base/virtual_keys.h"
#include "platform/key_input.h"

namespace vor::app {

namespace {

// A key held down repeats: the rounds end all the same.
constexpr int kMostRounds = 256;

class TTypedKeysOnly : public QObject {
public:
    TTypedKeysOnly(QObject* mainWindow, bool dropsTaken) : mainWindow_(mainWindow), dropsTaken_(dropsTaken) {}

    std::vector<TTypedText> Typed;
    // Input events seen since the count was last reset.
    int InputSeen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Accepted, so that no shortcut of any window takes the key;
            // the key itself is taken below.
            event->accept();
            return true;
        case QEvent::KeyPress:
            // Seen once, by the window it came to: a window passes it on to
            // its control with the focus, which is never asked.
            ++InputSeen;
            Take(TypedTextOf(*static_cast<QKeyEvent*>(event)));
            return true;
        case QEvent::InputMethod: {
            ++InputSeen;
            const QString committed = static_cast<QInputMethodEvent*>(event)->commitString();
            if (!committed.isEmpty()) {
                const QKeyEvent asTyped(QEvent::KeyPress, 0, Qt::NoModifier, committed);
                Take(TypedTextOf(asTyped));
            }
            return true;
        }
        case QEvent::KeyRelease:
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
            ++InputSeen;
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            ++InputSeen;
            if (dropsTaken_ && IsMainWindow(watched)) return false;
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
    void Take(const std::vector<TTypedText>& typed) { Typed.insert(Typed.end(), typed.begin(), typed.end()); }

    bool IsMainWindow(QObject* watched) const {
        if (watched == mainWindow_) return true;
        const auto* window = qobject_cast<QWindow*>(watched);
        const auto* widget = qobject_cast<QWidget*>(mainWindow_);
        return window != nullptr && widget != nullptr && widget->windowHandle() == window;
    }

    QObject* mainWindow_;
    bool dropsTaken_;
};

bool IsTypedCharacter(const std::string& character) {
    if (character == "\t") return true;
    return !character.empty() && static_cast<unsigned char>(character[0]) >= 0x20 && character != "\x7f";
}

}  // namespace

std::vector<TTypedText> TypedTextOf(const QKeyEvent& press) {
    const TVorKeyInput input = KeyInputFromEvent(press);
    const TShiftState command = input.Shift - ShiftStateNotInKeyChords - TShiftState{ssShift};
    std::vector<TTypedText> typed;
    if (input.Key == VK_RETURN) {
        if (command.Empty()) typed.push_back(TTypedText{true, {}, false});
        return typed;
    }
    for (const std::string& character : input.Chars)
        if (IsTypedCharacter(character)) typed.push_back(TTypedText{false, character, input.Key == VK_DECIMAL});
    return typed;
}

std::vector<TTypedText> TakeKeysTypedWhileWaiting(QObject* mainWindow, bool actionOver) {
    const TFrontWindowKeeper::TFront front = TFrontWindowKeeper::Front();
    TTypedKeysOnly filter(mainWindow, actionOver);
    QCoreApplication::instance()->installEventFilter(&filter);
    // Each round makes a round trip to the display first, where the platform
    // has one (QGuiApplication::sync handles what came before its answer):
    // every key sent before it is then in the queue, and handled with it. A
    // round that brings no input ends the taking.
    for (int round = 0; round < kMostRounds; ++round) {
        filter.InputSeen = 0;
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (filter.InputSeen == 0) break;
    }
    QCoreApplication::instance()->removeEventFilter(&filter);
    if (QGuiApplication::focusObject() != front.Focus.data()) TFrontWindowKeeper::ReturnTo(front);
    return std::move(filter.Typed);
}

}  // namespace vor::app
