#pragma once
// A repeating timer as the editing model uses it: enabled or not, an
// interval in milliseconds, one tick handler. TVorQtTimer ticks from the
// event loop; TVorManualTimer ticks only when told, for tests that must not
// depend on the clock.

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace vor {

class TVorTimer {
public:
    virtual ~TVorTimer() = default;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // An interval of 0 keeps the timer silent while enabled.
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);

    std::function<void()> OnTimer;

protected:
    // Applies Enabled and Interval; a change restarts the period.
    virtual void Apply() = 0;
    // Whether ticks are due: enabled with a non-zero interval.
    bool Active() const { return enabled_ && interval_ > 0; }
    void Fire();

private:
    bool enabled_ = false;
    uint32_t interval_ = 1000;
};

class TVorQtTimer : public TVorTimer {
public:
    TVorQtTimer();

protected:
    void Apply() override;

private:
    QTimer timer_;
};

class TVorManualTimer : public TVorTimer {
public:
    // Runs one tick when the timer is active; returns whether it ran.
    bool Tick();
    // How often the period was started anew (enabled, interval changed).
    int Restarts() const { return restarts_; }

protected:
    void Apply() override;

private:
    int restarts_ = 0;
};

using TVorTimerFactory = std::function<std::unique_ptr<TVorTimer>()>;
// The factory that makes Qt timers.
TVorTimerFactory QtTimerFactory();

}  // namespace vor
