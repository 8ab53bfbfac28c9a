#include "platform/wait_input_dropper.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlatformSurfaceEvent>
#include <QTimer>

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace vor {

namespace {

// Rounds of a release without an X server: a key held down repeats, the
// rounds end all the same.
constexpr int kMostRounds = 256;
// How long the own connection is read for the mark that ends a wait: a round
// trip to the server takes a few milliseconds; a server that never answers
// does not keep the window from its events.
constexpr int kMostMarkMilliseconds = 2000;

// The X Input extension's device events that the toolkit asks for (pointer,
// touch and gesture events; keys come as core events), as they come in a
// generic event.
constexpr uint16_t kXiButtonPress = 4;
constexpr uint16_t kXiButtonRelease = 5;
constexpr uint16_t kXiMotion = 6;
constexpr uint16_t kXiTouchBegin = 18;
constexpr uint16_t kXiTouchEnd = 20;
constexpr uint16_t kXiGestureFirst = 27;
constexpr uint16_t kXiGestureLast = 32;
// Where a device event keeps its fields, as xcb hands it over (the part past
// the first 32 bytes comes after xcb's full sequence number).
constexpr size_t kXiKindAt = 8;
constexpr size_t kXiTimeAt = 12;
constexpr size_t kXiDetailAt = 16;
constexpr size_t kXiEventWindowAt = 24;
constexpr size_t kXiChildAt = 28;
constexpr size_t kXiButtonsLengthAt = 52;
constexpr size_t kXiValuatorsLengthAt = 54;
constexpr size_t kXiButtonMaskAt = 84;

// Little-endian or not, the fields of an event are the machine's own: xcb
// hands them over as the server's structures.
template <typename T>
T FieldAt(const void* message, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(message) + offset, sizeof value);
    return value;
}

// The bytes xcb holds of an event: 32, its full sequence number, and what a
// generic event has beyond.
size_t EventSize(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return sizeof(xcb_generic_event_t);
    return sizeof(xcb_generic_event_t) + size_t{FieldAt<uint32_t>(message, 4)} * 4;
}

// Whether a device event carries a valuator beyond the pointer's two axes:
// a smooth-scrolling wheel's or a tablet's.
bool CarriesMoreThanPosition(const void* message) {
    const size_t buttons = size_t{FieldAt<uint16_t>(message, kXiButtonsLengthAt)} * 4;
    const size_t valuators = size_t{FieldAt<uint16_t>(message, kXiValuatorsLengthAt)} * 4;
    if (kXiButtonMaskAt + buttons + valuators > EventSize(message)) return false;
    const auto* mask = static_cast<const unsigned char*>(message) + kXiButtonMaskAt + buttons;
    for (size_t i = 0; i < valuators; ++i)
        if ((i == 0 ? mask[i] & ~0x03 : mask[i]) != 0) return true;
    return false;
}

xcb_connection_t* ToolkitConnection() {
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
    std::free(reply);
    return atom;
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

// Keys by X key code: one whose release came with the time of a press that
// follows is a repeat (a server that tells repeats as a release and a
// press). An event without a time (0, sent by a program) is never a repeat.
bool SameTime(uint32_t released, uint32_t pressed) { return pressed != 0 && released == pressed; }

}  // namespace

// What the X connection calls the marks and the requests a wait drops.
struct TWaitInputDropper::TXAtoms {
    xcb_connection_t* Connection = nullptr;
    uint32_t Begins = 0;
    uint32_t Over = 0;
    uint32_t WmProtocols = 0;
    uint32_t WmDeleteWindow = 0;
    uint32_t NetWmPing = 0;
    uint32_t XdndEnter = 0;
    uint32_t XdndPosition = 0;
    uint32_t XdndDrop = 0;
    // The X Input extension's major opcode; 0 where the server has none.
    uint8_t XInput = 0;
};

// A connection of the program's own to the X server that hears the keys
// reaching its windows and the marks, in the server's order: how many keys
// a wait dropped is known from it before the toolkit handles any of them.
struct TWaitInputDropper::TWatch {
    xcb_connection_t* Connection = nullptr;
    // The first wait it heard begin, counted as beginsSent_ counts.
    uint64_t FirstWait = 0;
    uint64_t BeginsHeard = 0;
    uint64_t OversHeard = 0;
    // Keys pressed during each wait it heard, by the wait's number.
    std::map<uint64_t, int> Keys;
    std::set<uint32_t> Down;
    std::map<uint32_t, uint32_t> ReleasedAt;

    TWatch() = default;
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;
    ~TWatch() {
        if (Connection != nullptr) xcb_disconnect(Connection);
    }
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
    if (mergingOff_) QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, mergedBefore_);
}

xcb_connection_t* TWaitInputDropper::Connection() {
    xcb_connection_t* const connection = ToolkitConnection();
    if (connection == nullptr) return nullptr;
    if (atoms_ == nullptr || atoms_->Connection != connection) {
        auto atoms = std::make_unique<TXAtoms>();
        atoms->Connection = connection;
        atoms->Begins = Atom(connection, "_VOR_WAIT_BEGINS");
        atoms->Over = Atom(connection, "_VOR_WAIT_OVER");
        atoms->WmProtocols = Atom(connection, "WM_PROTOCOLS");
        atoms->WmDeleteWindow = Atom(connection, "WM_DELETE_WINDOW");
        atoms->NetWmPing = Atom(connection, "_NET_WM_PING");
        atoms->XdndEnter = Atom(connection, "XdndEnter");
        atoms->XdndPosition = Atom(connection, "XdndPosition");
        atoms->XdndDrop = Atom(connection, "XdndDrop");
        constexpr std::string_view xinput = "XInputExtension";
        const xcb_query_extension_cookie_t cookie =
            xcb_query_extension(connection, static_cast<uint16_t>(xinput.size()), xinput.data());
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
            if (reply->present != 0) atoms->XInput = reply->major_opcode;
            std::free(reply);
        }
        atoms_ = std::move(atoms);
    }
    return atoms_->Begins != 0 && atoms_->Over != 0 ? connection : nullptr;
}

void TWaitInputDropper::Hold() {
    if (waiting_) return;
    waiting_ = true;
    // The window handles its events again without WaitOver (the waiting
    // code ended another way): this runs first.
    QTimer::singleShot(0, this, [this] {
        if (releasing_ || !(waiting_ || rounds_)) return;
        const int keys = TakeDroppedKeys();
        if (keys > 0 && OnDroppedByLoop) OnDroppedByLoop(keys);
    });
    xcb_connection_t* const connection = Connection();
    const bool marked = connection != nullptr && !rounds_ && !window_.isNull() &&
                        window_->testAttribute(Qt::WA_WState_Created) && window_->internalWinId() != 0;
    if (!marked) {
        rounds_ = true;
        return;
    }
    // The toolkit merges pointer motion it finds queued behind more motion:
    // a wheel turn of the wait would be merged into one after it. Not while
    // a wait's input is to be handled.
    if (!mergingOff_) {
        mergedBefore_ = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
        mergingOff_ = true;
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    }
    SinkWindow();
    // The own connection hears the keys before the wait's mark is sent, so
    // that it hears the mark and every key after it.
    if (watch_ == nullptr) Watch();
    SendMark(TMark::Begins);
}

void TWaitInputDropper::WaitOver() {
    if (!waiting_) return;
    waiting_ = false;
    if (beginsSent_ > oversSent_) SendMark(TMark::Over);
}

bool TWaitInputDropper::Pending() const { return waiting_ || rounds_ || toldThrough_ < oversSent_; }

int TWaitInputDropper::TakeDroppedKeys() {
    if (releasing_) return 0;
    WaitOver();
    if (rounds_) return ReleaseRounds();
    if (toldThrough_ >= oversSent_) return 0;
    // Unknown without the own connection, or where it began after a wait
    // not told yet: told once the window handled them.
    const bool heard = watch_ != nullptr && watch_->FirstWait <= toldThrough_ + 1 && ReadWatch();
    int keys = 0;
    if (heard) {
        for (const auto& [wait, pressed] : watch_->Keys)
            if (wait > toldThrough_ && wait <= oversSent_) keys += pressed;
        toldThrough_ = oversSent_;
    }
    watch_.reset();
    return keys;
}

bool TWaitInputDropper::SendMark(TMark mark) {
    xcb_connection_t* const connection = Connection();
    if (connection == nullptr || window_.isNull() || window_->internalWinId() == 0) return false;
    // Appending nothing changes no value, but the server tells the change:
    // its notice comes after every event it sent before it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window_->internalWinId()),
                        mark == TMark::Begins ? atoms_->Begins : atoms_->Over, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    ++(mark == TMark::Begins ? beginsSent_ : oversSent_);
    return true;
}

bool TWaitInputDropper::Watch() {
    auto watch = std::make_unique<TWatch>();
    watch->Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(watch->Connection) != 0) return false;
    const uint32_t markWindow = static_cast<uint32_t>(window_->internalWinId());
    bool markHeard = false;
    std::vector<std::pair<xcb_void_cookie_t, bool>> asked;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() == nullptr || window == sink_.get()) continue;
        const auto id = static_cast<uint32_t>(window->winId());
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                              (id == markWindow ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0);
        asked.emplace_back(xcb_change_window_attributes_checked(watch->Connection, id, XCB_CW_EVENT_MASK, &mask),
                           id == markWindow);
    }
    // Each answer is a round trip: once they are in, the server has what
    // the own connection asked before the mark is sent through the other.
    for (const auto& [cookie, isMarkWindow] : asked) {
        xcb_generic_error_t* const error = xcb_request_check(watch->Connection, cookie);
        if (error == nullptr && isMarkWindow) markHeard = true;
        std::free(error);
    }
    // Another server than the toolkit's (it was given another display) has
    // no such window.
    if (!markHeard) return false;
    watch->FirstWait = beginsSent_ + 1;
    watch_ = std::move(watch);
    return true;
}

bool TWaitInputDropper::ReadWatch() {
    TWatch& watch = *watch_;
    QElapsedTimer waited;
    waited.start();
    while (watch.FirstWait + watch.OversHeard <= oversSent_) {
        xcb_generic_event_t* const event = xcb_poll_for_event(watch.Connection);
        if (event == nullptr) {
            if (xcb_connection_has_error(watch.Connection) != 0) return false;
            const qint64 left = kMostMarkMilliseconds - waited.elapsed();
            if (left <= 0) return false;
            pollfd readable{xcb_get_file_descriptor(watch.Connection), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(left));
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        const bool during = watch.BeginsHeard > watch.OversHeard;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->atom == atoms_->Begins && !during) ++watch.BeginsHeard;
            if (notify->atom == atoms_->Over && during) ++watch.OversHeard;
        } else if (type == XCB_KEY_PRESS && during) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const auto released = watch.ReleasedAt.find(key->detail);
            const bool repeat = watch.Down.count(key->detail) != 0 &&
                                (released == watch.ReleasedAt.end() || SameTime(released->second, key->time));
            if (!repeat) ++watch.Keys[watch.FirstWait + watch.BeginsHeard - 1];
            watch.Down.insert(key->detail);
            if (released != watch.ReleasedAt.end()) watch.ReleasedAt.erase(released);
        } else if (type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
            if (watch.Down.count(key->detail) != 0) watch.ReleasedAt[key->detail] = key->time;
        }
        std::free(event);
    }
    return true;
}

TWaitInputDropper::TVerdict TWaitInputDropper::PressOf(uint32_t code, uint32_t time, bool during) {
    // A repeat of a key held down: its press came earlier and no release
    // since, or a release of the very same time (a repeat told as a release
    // and a press).
    const auto released = releasedAt_.find(code);
    const bool repeat =
        heldKeys_.count(code) != 0 && (released == releasedAt_.end() || SameTime(released->second, time));
    if (released != releasedAt_.end()) releasedAt_.erase(released);
    if (!during) {
        if (!repeat) heldKeys_.erase(code);
        return repeat ? TVerdict::Drop : TVerdict::Pass;
    }
    if (!repeat) ++keysSeen_;
    heldKeys_.insert(code);
    return TVerdict::Drop;
}

TWaitInputDropper::TVerdict TWaitInputDropper::ReleaseOf(uint32_t code, uint32_t time) {
    // A key whose press acted (before the wait) is let go as usual.
    if (heldKeys_.count(code) == 0) return TVerdict::Pass;
    releasedAt_[code] = time;
    return TVerdict::Drop;
}

TWaitInputDropper::TVerdict TWaitInputDropper::ButtonOf(bool press, uint32_t button, bool during) {
    if (press) {
        if (!during) {
            // Its release of the wait went elsewhere: this one is an answer.
            heldButtons_.erase(button);
            return TVerdict::Pass;
        }
        ++heldButtons_[button];
        return TVerdict::Drop;
    }
    const auto held = heldButtons_.find(button);
    if (held == heldButtons_.end()) return TVerdict::Pass;
    if (--held->second == 0) heldButtons_.erase(held);
    return TVerdict::Drop;
}

void TWaitInputDropper::ForgetReleasedKeys() {
    xcb_connection_t* const connection = Connection();
    if (connection == nullptr) return;
    xcb_query_keymap_reply_t* const reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (reply == nullptr) return;
    for (auto key = heldKeys_.begin(); key != heldKeys_.end();) {
        const uint32_t code = *key;
        const bool down = code < 256 && (reply->keys[code / 8] & (1u << (code % 8))) != 0;
        if (down) {
            ++key;
            continue;
        }
        releasedAt_.erase(code);
        key = heldKeys_.erase(key);
    }
    std::free(reply);
}

bool TWaitInputDropper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (message == nullptr || eventType != "xcb_generic_event_t" || rounds_) return false;
    if (!waiting_ && beginsSent_ == oversSeen_ && heldKeys_.empty() && heldButtons_.empty()) return false;
    return NativeEvent(message);
}

bool TWaitInputDropper::MarkSeen(TMark mark) {
    if (mark == TMark::Begins) {
        ++beginsSeen_;
        keysSeen_ = 0;
        return true;
    }
    ++oversSeen_;
    const int keys = keysSeen_;
    keysSeen_ = 0;
    if (oversSeen_ > toldThrough_) {
        toldThrough_ = oversSeen_;
        if (keys > 0)
            QTimer::singleShot(0, this, [this, keys] {
                if (OnDroppedByLoop) OnDroppedByLoop(keys);
            });
    }
    if (oversSeen_ == beginsSent_ && !waiting_) {
        // Every wait's input is handled: the toolkit may merge motion again,
        // and nothing needs hearing.
        if (mergingOff_) QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, mergedBefore_);
        mergingOff_ = false;
        watch_.reset();
    }
    return true;
}

bool TWaitInputDropper::NativeEvent(void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    // The window handles its events again though no WaitOver came: the wait
    // is over now, and what comes before its mark is the wait's.
    if (waiting_ && !releasing_) WaitOver();
    // Between a wait's two marks in the server's stream.
    const bool during = beginsSeen_ > oversSeen_;
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (atoms_ == nullptr) return false;
        // A mark of an earlier wait that comes late ends no later wait: each
        // wait has one mark of each kind, in the order they were sent.
        if (notify->atom == atoms_->Begins) return MarkSeen(TMark::Begins);
        if (notify->atom == atoms_->Over) return MarkSeen(TMark::Over);
        return false;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        return (type == XCB_KEY_PRESS ? PressOf(key->detail, key->time, during) : ReleaseOf(key->detail, key->time)) ==
               TVerdict::Drop;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* button = static_cast<const xcb_button_press_event_t*>(message);
        return ButtonOf(type == XCB_BUTTON_PRESS, button->detail, during) == TVerdict::Drop;
    }
    case XCB_MOTION_NOTIFY:
        return during;
    case XCB_FOCUS_IN:
        // A key of the wait let go while another program's window had the
        // focus: its release never came here.
        if (!heldKeys_.empty()) ForgetReleasedKeys();
        return false;
    case XCB_CLIENT_MESSAGE: {
        if (!during || atoms_ == nullptr) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // A close request or a drop of the wait: not taken (the drag's
        // source hears no answer and ends the drag).
        if (client->type == atoms_->WmProtocols && client->format == 32)
            return client->data.data32[0] == atoms_->WmDeleteWindow;
        return client->type == atoms_->XdndEnter || client->type == atoms_->XdndPosition ||
               client->type == atoms_->XdndDrop;
    }
    case XCB_GE_GENERIC:
        return XInputEvent(message, during);
    default:
        return false;
    }
}

bool TWaitInputDropper::XInputEvent(void* message, bool during) {
    if (atoms_ == nullptr || atoms_->XInput == 0) return false;
    const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
    if (generic->extension != atoms_->XInput || EventSize(message) < kXiButtonMaskAt) return false;
    const auto kind = FieldAt<uint16_t>(message, kXiKindAt);
    switch (kind) {
    case kXiButtonPress:
    case kXiButtonRelease:
        return ButtonOf(kind == kXiButtonPress, FieldAt<uint32_t>(message, kXiDetailAt), during) == TVerdict::Drop;
    case kXiMotion: {
        if (!during) return false;
        // The toolkit takes a smooth wheel's turn as the change of its
        // valuator since the last one it saw: a turn of the wait goes to a
        // window of no use, so that the toolkit knows where the wheel stands
        // and the first turn after the wait scrolls by its own amount only.
        const uint32_t sink = CarriesMoreThanPosition(message) ? SinkWindow() : 0;
        if (sink == 0) return true;
        const uint32_t none = 0;
        std::memcpy(static_cast<char*>(message) + kXiEventWindowAt, &sink, sizeof sink);
        std::memcpy(static_cast<char*>(message) + kXiChildAt, &none, sizeof none);
        return false;
    }
    default:
        return during && ((kind >= kXiTouchBegin && kind <= kXiTouchEnd) ||
                          (kind >= kXiGestureFirst && kind <= kXiGestureLast));
    }
}

uint32_t TWaitInputDropper::SinkWindow() {
    if (sink_ == nullptr) {
        sink_ = std::make_unique<QWindow>();
        sink_->setObjectName(QStringLiteral("WaitWheelSink"));
        sink_->create();
    }
    return sink_->handle() != nullptr ? static_cast<uint32_t>(sink_->winId()) : 0;
}

void TWaitInputDropper::LeaveOutPing(QWindow* window) {
    xcb_connection_t* const connection = Connection();
    if (connection == nullptr || atoms_->WmProtocols == 0 || atoms_->NetWmPing == 0) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, atoms_->WmProtocols, XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* const reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) return;
    std::vector<uint32_t> kept;
    bool left = false;
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const int count = xcb_get_property_value_length(reply) / 4;
        const auto* protocols = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < count; ++i) {
            if (protocols[i] == atoms_->NetWmPing)
                left = true;
            else
                kept.push_back(protocols[i]);
        }
    }
    std::free(reply);
    if (!left) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms_->WmProtocols, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(kept.size()), kept.data());
    xcb_flush(connection);
}

int TWaitInputDropper::ReleaseRounds() {
    releasing_ = true;
    keysSeen_ = 0;
    // Each round makes a round trip to the display first, where there is
    // one: what was sent before it is then in the queue.
    for (int round = 0; round < kMostRounds; ++round) {
        inputSeen_ = 0;
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
        if (inputSeen_ == 0) break;
    }
    const int keys = keysSeen_;
    keysSeen_ = 0;
    rounds_ = false;
    releasing_ = false;
    return keys;
}

bool TWaitInputDropper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        // Created, not shown yet: a window manager reads the protocols as it
        // takes the window over.
        auto* window = qobject_cast<QWindow*>(watched);
        if (window != nullptr && window->isTopLevel() && window != sink_.get()) LeaveOutPing(window);
        return false;
    }
    // On X the server's stream decided.
    const bool during = rounds_;
    if (type == QEvent::Close) {
        // Closing a window by its title bar during the wait: refused.
        if (!during || !event->spontaneous()) return false;
        event->ignore();
        return true;
    }
    if (!IsInputEvent(type)) return false;
    if (!during) {
        // After the hold: a key pressed during it is dropped until released.
        if (heldKeys_.empty() || (type != QEvent::KeyPress && type != QEvent::KeyRelease) || beginsSent_ > 0)
            return false;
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
        if (!key->isAutoRepeat() && heldKeys_.insert(code).second) ++keysSeen_;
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
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) ++keysSeen_;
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
