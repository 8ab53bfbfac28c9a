#pragma once
// Input that arrives while a window waits (for a file another program
// holds, say) and handles no events: none of it may act, in part or whole,
// once the window handles its events again. It comes from a person who saw
// no answer, so it is dropped, all of it: keys, clicks, wheel turns, touches,
// drops and close requests. What comes after the wait is type-ahead, as
// during any long action: it acts once the window handles its events again
// (when the action is over, or in a box the action opens), never in the
// middle of the action. A key whose press came during the wait is no answer
// to what follows: its repeats are dropped until it is released.
//
// Where the window runs on an X server, the wait is drawn in the server's
// own stream of events: as it begins and as it ends, a mark (a property
// change of the window) is sent through the connection the toolkit reads,
// and every input event between the two marks in that stream is dropped
// before the toolkit (or an input method it feeds) sees it, however late the
// toolkit handles it. How many keys were pressed meanwhile is known before
// any of them is handled: a connection of its own hears the keys that reach
// the program's windows and both marks, in the same order. Elsewhere (no X
// server), what is handled from the wait's start until the window has
// handled what came meanwhile is dropped, round by round, until a round
// brings no input.
//
// A window manager's question whether the window still answers
// (_NET_WM_PING) waits in the toolkit's queue with everything else while the
// window waits, and a manager that gets no answer offers to end the program,
// losing its text; some managers (openbox) go on asking a window that once
// took part even after it leaves the protocol. So on X no window of the
// program takes part: _NET_WM_PING is left out of each window's WM_PROTOCOLS
// before the window is first shown.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

struct xcb_connection_t;

namespace vor {

class TWaitInputDropper : public QObject, public QAbstractNativeEventFilter {
public:
    // `window`: the window whose X window carries the marks; not owned.
    explicit TWaitInputDropper(QWidget* window);
    ~TWaitInputDropper() override;
    TWaitInputDropper(const TWaitInputDropper&) = delete;
    TWaitInputDropper& operator=(const TWaitInputDropper&) = delete;

    // A wait begins; called again and again while it lasts. What the person
    // does from now until WaitOver is dropped when the window handles it.
    void Hold();
    // The wait is over, however it ended: called by the waiting code as it
    // ends. What comes from now on is type-ahead. Nothing is handled here.
    void WaitOver();
    // A wait runs, or one is over whose keys nobody has taken yet.
    bool Pending() const;
    // How many keys were pressed during the waits that are over (a key held
    // down counts once) and not taken before; they count as told. On X they
    // are known without handling any event; where that cannot be known, 0,
    // and OnDroppedByLoop tells them once the window handled them. Elsewhere
    // the window handles what came meanwhile now, none of it acting (timers
    // do not fire meanwhile; queued calls run, as in any dialog). A wait
    // still running is over first.
    int TakeDroppedKeys();
    // Told once the window handled a wait's input whose keys nobody took,
    // with the keys pressed during it.
    std::function<void(int keys)> OnDroppedByLoop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TXAtoms;
    struct TWatch;
    enum class TVerdict { Pass, Drop };
    enum class TMark { Begins, Over };

    // What the person does with a key, with its server time where it has
    // one (0: none): decides on it and keeps the count of keys pressed
    // during the wait.
    TVerdict PressOf(uint32_t code, uint32_t time, bool during);
    TVerdict ReleaseOf(uint32_t code, uint32_t time);
    TVerdict ButtonOf(bool press, uint32_t button, bool during);
    bool NativeEvent(void* message);
    bool MarkSeen(TMark mark);
    // A device event of the X Input extension (a generic event of it).
    bool XInputEvent(void* message, bool during);
    // The X connection with the atoms in place; null where there is none.
    xcb_connection_t* Connection();
    bool SendMark(TMark mark);
    // Starts hearing the keys that reach the program's windows; false where
    // no connection of its own can hear them.
    bool Watch();
    // Reads what the own connection heard up to the mark ending the last
    // wait; false where it cannot within a bound.
    bool ReadWatch();
    // Forgets keys taken for held down that are up now (their release went
    // to another program's window).
    void ForgetReleasedKeys();
    void LeaveOutPing(QWindow* window);
    // A window of no use for the wait's wheel turns: the toolkit learns where
    // the wheel is without scrolling anything.
    uint32_t SinkWindow();
    int ReleaseRounds();

    QPointer<QWidget> window_;
    std::unique_ptr<TXAtoms> atoms_;
    std::unique_ptr<TWatch> watch_;
    std::unique_ptr<QWindow> sink_;
    bool waiting_ = false;
    // Where no X server draws the line: a wait's input is dropped until the
    // window has handled it (ReleaseRounds).
    bool rounds_ = false;
    bool releasing_ = false;
    // The toolkit's merging of pointer motion is off while a wait's input
    // is to be handled (Hold), and was on before.
    bool mergingOff_ = false;
    bool mergedBefore_ = false;
    // Waits whose marks were sent, and seen in the toolkit's stream; the
    // keys dropped since the last mark that began a wait; the waits whose
    // keys were told, counted from the first.
    uint64_t beginsSent_ = 0;
    uint64_t oversSent_ = 0;
    uint64_t beginsSeen_ = 0;
    uint64_t oversSeen_ = 0;
    int keysSeen_ = 0;
    uint64_t toldThrough_ = 0;
    // Input seen during the current round of ReleaseRounds.
    int inputSeen_ = 0;
    // Keys whose press was dropped, until they are released: their repeats
    // are no answer to anything. By X key code, or (without a server) by the
    // toolkit's scan code; a release seen with its time, since a repeat
    // may come as a release and a press of the same time.
    std::set<uint32_t> heldKeys_;
    std::map<uint32_t, uint32_t> releasedAt_;
    // Mouse buttons whose presses were dropped, counted: their releases are
    // dropped too.
    std::map<uint32_t, int> heldButtons_;
};

}  // namespace vor
