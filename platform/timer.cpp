/*
 * The base class holds the enabled flag and interval and passes each real change to the subclass's
 * Apply: one starts or stops a QTimer, the other counts restarts. Ticks of both go through Fire,
 * which checks the state again before calling the handler.
 */
#include "platform/timer.h"

#include "platform/event_guard.h"

namespace vor {

void TVorTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    Apply();
}

void TVorTimer::SetInterval(uint32_t interval) {
    if (interval == interval_) {
        return;
    }
    interval_ = interval;
    Apply();
}

void TVorTimer::Fire() {
    if (Active() && OnTimer) {
        OnTimer();
    }
}

TVorQtTimer::TVorQtTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { RunEventGuarded([this] { Fire(); }); });
}

void TVorQtTimer::Apply() {
    if (Active()) {
        const uint32_t ms = Interval();
        // QTimer takes a signed int, so 3000000000 is capped at 2147483647.
        timer_.start(ms > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(ms));
    } else {
        timer_.stop();
    }
}

bool TVorManualTimer::Tick() {
    if (!Active()) {
        return false;
    }
    Fire();
    return true;
}

void TVorManualTimer::Apply() {
    if (Active()) {
        ++restarts_;
    }
}

TVorTimerFactory QtTimerFactory() {
    return [] { return std::make_unique<TVorQtTimer>(); };
}

}  // namespace vor
