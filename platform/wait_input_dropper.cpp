#include "platform/wait_input_dropper.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstring>
#include <string_view>

namespace vor {

namespace {

// Rounds of a release without a mark: a key held down repeats, the rounds
// end all the same.
constexpr int kMostRounds = 256;
// How long a release waits for its mark to come back: a round trip to the
// server takes a few milliseconds; a server that never answers does not
// keep the window from its events.
constexpr int kMostMarkMilliseconds = 2000;

// The X Input extension's device events, as they come in a generic event.
constexpr uint16_t kXiKeyPress = 2;
constexpr uint16_t kXiKeyRelease = 3;
constexpr uint16_t kXiButtonPress = 4;
constexpr uint16_t kXiButtonRelease = 5;
constexpr uint16_t kXiMotion = 6;
constexpr uint16_t kXiTouchBegin = 18;
constexpr uint16_t kXiTouchEnd = 20;
constexpr uint16_t kXiGestureFirst = 27;
constexpr uint16_t kXiGestureLast = 32;

xcb_connection_t* XConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    return connection != nullptr && xcb_connection_has_error(connection) == 0 ? connection : nullptr;
}

uint32_t Atom(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* const reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return 0;
    const uint32_t atom = reply->atom;
    free(reply);
    return atom;
}

// Little-endian or not, the fields of an event are the machine's own: xcb
// hands them over as the server's structures.
template <typename T>
T FieldAt(const void* message, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(message) + offset, sizeof value);
    return value;
}

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

// What the X connection calls the mark and the requests a release drops.
struct TWaitInputDropper::TXAtoms {
    uint32_t Mark = 0;
    uint32_t WmProtocols = 0;
    uint32_t WmDeleteWindow = 0;
    uint32_t XdndEnter = 0;
    uint32_t XdndPosition = 0;
    uint32_t XdndDrop = 0;
    // The X Input extension's major opcode; 0 where the server has none.
    uint8_t XInput = 0;
};

TWaitInputDropper::TWaitInputDropper(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TWaitInputDropper::~TWaitInputDropper() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        app->removeEventFilter(this);
    }
    delete atoms_;
}

void TWaitInputDropper::Hold() {
    if (holding_) return;
    holding_ = true;
    markSent_ = false;
    markSeen_ = false;
    keysPressed_ = 0;
    // The window handles its events again without a Release (the action
    // that waited ended where nobody released the hold): this runs first.
    QTimer::singleShot(0, this, [this] {
        if (!holding_ || releasing_) return;
        const int keys = Release();
        if (OnReleasedByLoop) OnReleasedByLoop(keys);
    });
}

int TWaitInputDropper::Release() {
    if (!holding_ || releasing_) return 0;
    releasing_ = true;
    if (!markSent_) markSent_ = SendMark();
    QElapsedTimer waited;
    waited.start();
    const QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers;
    if (markSent_) {
        // Everything before the mark is the wait's: handled (and dropped)
        // as the toolkit reads it, up to the mark.
        while (!markSeen_ && waited.elapsed() < kMostMarkMilliseconds) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(flags);
            if (!markSeen_) QThread::usleep(200);
        }
    } else {
        // Each round makes a round trip to the display first, where there
        // is one: what was sent before it is then in the queue.
        for (int round = 0; round < kMostRounds && holding_; ++round) {
            inputSeen_ = 0;
            QGuiApplication::sync();
            QCoreApplication::processEvents(flags);
            if (inputSeen_ == 0) break;
        }
    }
    const int keys = keysPressed_;
    EndHold();
    releasing_ = false;
    return keys;
}

void TWaitInputDropper::EndHold() {
    holding_ = false;
    keysPressed_ = 0;
}

bool TWaitInputDropper::SendMark() {
    xcb_connection_t* const connection = XConnection();
    if (connection == nullptr || window_.isNull() || !window_->testAttribute(Qt::WA_WState_Created)) return false;
    if (atoms_ == nullptr) {
        auto* atoms = new TXAtoms;
        atoms->Mark = Atom(connection, "_VOR_WAIT_OVER");
        atoms->WmProtocols = Atom(connection, "WM_PROTOCOLS");
        atoms->WmDeleteWindow = Atom(connection, "WM_DELETE_WINDOW");
        atoms->XdndEnter = Atom(connection, "XdndEnter");
        atoms->XdndPosition = Atom(connection, "XdndPosition");
        atoms->XdndDrop = Atom(connection, "XdndDrop");
        constexpr std::string_view xinput = "XInputExtension";
        const xcb_query_extension_cookie_t cookie =
            xcb_query_extension(connection, static_cast<uint16_t>(xinput.size()), xinput.data());
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
            if (reply->present != 0) atoms->XInput = reply->major_opcode;
            free(reply);
        }
        atoms_ = atoms;
    }
    if (atoms_->Mark == 0) return false;
    markWindow_ = static_cast<uint32_t>(window_->winId());
    if (markWindow_ == 0) return false;
    // Appending nothing changes no value, but the server tells the change:
    // its notice comes after every event it sent before it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, markWindow_, atoms_->Mark, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    return true;
}

TWaitInputDropper::TKeyVerdict TWaitInputDropper::PressOf(uint32_t code, uint32_t time) {
    // A repeat of a key held down: its press came earlier and no release
    // since, or a release of the very same time (a repeat told as a release
    // and a press).
    const auto released = releasedAt_.find(code);
    const bool repeat = heldKeys_.count(code) != 0 && (released == releasedAt_.end() || released->second == time);
    if (released != releasedAt_.end()) releasedAt_.erase(released);
    if (!repeat) heldKeys_.erase(code);
    if (!During()) return repeat ? TKeyVerdict::Drop : TKeyVerdict::Pass;
    if (!repeat) ++keysPressed_;
    heldKeys_.insert(code);
    return TKeyVerdict::Drop;
}

TWaitInputDropper::TKeyVerdict TWaitInputDropper::ReleaseOf(uint32_t code, uint32_t time) {
    const bool held = heldKeys_.count(code) != 0;
    if (held) releasedAt_[code] = time;
    return During() || held ? TKeyVerdict::Drop : TKeyVerdict::Pass;
}

bool TWaitInputDropper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (message == nullptr || eventType != "xcb_generic_event_t") return false;
    if (!holding_ && heldKeys_.empty() && heldButtons_.empty()) return false;
    return NativeInput(message);
}

bool TWaitInputDropper::NativeInput(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    // The window handles its events again though nobody released the hold:
    // the mark goes now, and what comes before it is the wait's.
    if (holding_ && !markSent_ && !releasing_) markSent_ = SendMark();
    const bool beforeMark = During();
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (atoms_ == nullptr || !markSent_ || notify->window != markWindow_ || notify->atom != atoms_->Mark)
            return false;
        if (holding_ && !markSeen_) {
            markSeen_ = true;
            // Released by the event loop: the hold ends here.
            if (!releasing_) {
                const int keys = keysPressed_;
                EndHold();
                QTimer::singleShot(0, this, [this, keys] {
                    if (OnReleasedByLoop) OnReleasedByLoop(keys);
                });
            }
        }
        return true;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        return (type == XCB_KEY_PRESS ? PressOf(key->detail, key->time) : ReleaseOf(key->detail, key->time)) ==
               TKeyVerdict::Drop;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* button = static_cast<const xcb_button_press_event_t*>(message);
        if (beforeMark) {
            if (type == XCB_BUTTON_PRESS) heldButtons_.insert(button->detail);
            else heldButtons_.erase(button->detail);
            return true;
        }
        if (type == XCB_BUTTON_RELEASE && heldButtons_.erase(button->detail) != 0) return true;
        return false;
    }
    case XCB_MOTION_NOTIFY:
        return beforeMark;
    case XCB_CLIENT_MESSAGE: {
        if (!beforeMark || atoms_ == nullptr) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // A close request or a drop of the wait: not taken (the drag's
        // source hears no answer and ends the drag).
        if (client->type == atoms_->WmProtocols && client->format == 32)
            return client->data.data32[0] == atoms_->WmDeleteWindow;
        return client->type == atoms_->XdndEnter || client->type == atoms_->XdndPosition ||
               client->type == atoms_->XdndDrop;
    }
    case XCB_GE_GENERIC: {
        if (atoms_ == nullptr || atoms_->XInput == 0) return false;
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (generic->extension != atoms_->XInput) return false;
        // A device event: its kind, time and key or button, in the part
        // every generic event has.
        const auto kind = FieldAt<uint16_t>(message, 8);
        const auto time = FieldAt<uint32_t>(message, 12);
        const auto detail = FieldAt<uint32_t>(message, 16);
        switch (kind) {
        case kXiKeyPress:
            return PressOf(detail, time) == TKeyVerdict::Drop;
        case kXiKeyRelease:
            return ReleaseOf(detail, time) == TKeyVerdict::Drop;
        case kXiButtonPress:
            if (beforeMark) heldButtons_.insert(detail);
            return beforeMark;
        case kXiButtonRelease:
            if (beforeMark) {
                heldButtons_.erase(detail);
                return true;
            }
            return heldButtons_.erase(detail) != 0;
        case kXiMotion:
            return beforeMark;
        default:
            return beforeMark && ((kind >= kXiTouchBegin && kind <= kXiTouchEnd) ||
                                  (kind >= kXiGestureFirst && kind <= kXiGestureLast));
        }
    }
    default:
        return false;
    }
}

bool TWaitInputDropper::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        // Closing a window by its title bar during the wait: refused.
        if (!During() || !event->spontaneous()) return false;
        event->ignore();
        return true;
    }
    if (!IsInputEvent(type)) return false;
    if (!During()) {
        // After the hold: a key pressed during it is dropped until released.
        if (heldKeys_.empty() || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) return false;
        // X keys were decided on before the toolkit saw them.
        if (markSent_) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t code = key->nativeScanCode() != 0 ? key->nativeScanCode() : static_cast<uint32_t>(key->key());
        if (heldKeys_.count(code) == 0) return false;
        if (type == QEvent::KeyRelease && !key->isAutoRepeat()) heldKeys_.erase(code);
        // A fresh press of a key whose release went unseen is an answer.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            heldKeys_.erase(code);
            return false;
        }
        return true;
    }
    // During the hold nothing of it acts.
    ++inputSeen_;
    switch (type) {
    case QEvent::ShortcutOverride:
        // Accepted, so that no shortcut of any window takes the key.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t code = key->nativeScanCode() != 0 ? key->nativeScanCode() : static_cast<uint32_t>(key->key());
        if (!key->isAutoRepeat() && heldKeys_.insert(code).second) ++keysPressed_;
        return true;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t code = key->nativeScanCode() != 0 ? key->nativeScanCode() : static_cast<uint32_t>(key->key());
        if (!key->isAutoRepeat()) heldKeys_.erase(code);
        return true;
    }
    case QEvent::InputMethod:
        // What an input method composed of keys typed meanwhile.
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) ++keysPressed_;
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    default:
        return true;
    }
}

}  // namespace vor
