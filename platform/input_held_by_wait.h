#pragma once
// Input that arrives while a window waits (for a file another program
// holds, say) and handles no events: none of it may act, in part or whole,
// once the window handles its events again. It comes from a person who saw
// no answer, so it is dropped, all of it: keys, clicks, wheel turns, touches,
// drops and close requests. What comes after the wait acts as usual, but a
// key whose press came during the wait is no answer to what follows: its
// repeats are dropped until it is released.
//
// Where the window runs on an X server, the line between the wait's input
// and the rest is drawn in the server's own stream of events: once the wait
// is over, a mark (a property change of the window) is sent through the
// connection the toolkit reads, and every input event before the mark in
// that stream is dropped before the toolkit (or an input method it feeds)
// sees it. A box that opens after the mark hears its keys and clicks, however
// late the toolkit handles the wait's input. Elsewhere (no X server), what
// is handled while the hold is released is dropped, round by round, until a
// round brings no input.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace vor {

class TInputHeldByWait : public QObject, public QAbstractNativeEventFilter {
public:
    // `window`: the window whose X window carries the mark; not owned.
    explicit TInputHeldByWait(QWidget* window);
    ~TInputHeldByWait() override;
    TInputHeldByWait(const TInputHeldByWait&) = delete;
    TInputHeldByWait& operator=(const TInputHeldByWait&) = delete;

    // A wait begins: the input that arrives from now on is dropped when it
    // is handled. Where no Release comes before the window handles its
    // events again, the hold is released then (OnReleasedByLoop tells).
    void Hold();
    bool Holding() const { return holding_; }
    // The wait is over: handles what arrived meanwhile, none of it acting,
    // and ends the hold. Timers with a time do not run meanwhile; queued
    // calls do, as in any dialog, a zero-time single shot among them (the
    // toolkit makes it a queued call). Returns how many keys were pressed
    // during the hold (a key held down counts once); 0 where nothing was
    // held.
    int Release();
    // Told when a hold was released by the event loop rather than by a call
    // of Release, with the keys pressed during it.
    std::function<void(int keys)> OnReleasedByLoop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct TXAtoms;
    enum class TKeyVerdict { Pass, Drop };

    // The key's press or release, with its server time where it has one:
    // decides on it and keeps the count of keys pressed during the hold.
    TKeyVerdict PressOf(uint32_t code, uint32_t time);
    TKeyVerdict ReleaseOf(uint32_t code, uint32_t time);
    bool NativeInput(const void* message);
    // Sends the mark through the X connection; false where there is none.
    bool SendMark();
    void EndHold();
    // Input handled now is the wait's: held, and its mark (where one was
    // sent) not yet back.
    bool During() const { return holding_ && !markSeen_; }

    QPointer<QWidget> window_;
    bool holding_ = false;
    bool releasing_ = false;
    // The mark was sent for this hold; it came back.
    bool markSent_ = false;
    bool markSeen_ = false;
    // The X window the mark was sent to, and the atoms; 0 where unknown.
    uint32_t markWindow_ = 0;
    TXAtoms* atoms_ = nullptr;
    // Input seen during the current round of a release without a mark.
    int inputSeen_ = 0;
    int keysPressed_ = 0;
    // Keys whose press was dropped, until they are released: their repeats
    // are no answer to anything. By X key code, or (without a server) by the
    // toolkit's scan code; a release seen with its time, since a repeat
    // may come as a release and a press of the same time.
    std::set<uint32_t> heldKeys_;
    std::map<uint32_t, uint32_t> releasedAt_;
    // Mouse buttons whose press was dropped: their release is dropped too.
    std::set<uint32_t> heldButtons_;
};

}  // namespace vor
