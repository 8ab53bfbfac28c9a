/*
 * Checks work that is put off to the event loop: closures queued through a TVorAsyncCallOwner, and
 * timer callbacks. Queued closures wait as posted Qt events until RunQueued delivers them, in the
 * order they were queued. An owner bounds the life of its calls, so dropping or destroying it
 * cancels what has not run yet. The closures capture locals by reference, which therefore have to
 * outlive the delivery.
 */
#include "platform/async_calls.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/timer.h"

namespace vor {
namespace {

// A null receiver and event type 0 select posted events for any object and of any type, so no
// running event loop is needed.
void RunQueued() { QCoreApplication::sendPostedEvents(nullptr, 0); }

TEST(AsyncCalls, QueuedCallsRunLaterInOrder) {
    TVorAsyncCallOwner owner;
    std::string log;
    const auto t1 = owner.Queue([&] { log += "a"; });
    const auto t2 = owner.Queue([&] { log += "b"; });
    EXPECT_NE(t1, 0u);
    EXPECT_NE(t1, t2);
    EXPECT_TRUE(owner.HasPending());
    EXPECT_EQ(log, "");
    RunQueued();
    EXPECT_EQ(log, "ab");
    EXPECT_FALSE(owner.HasPending());
    EXPECT_FALSE(owner.Remove(t1));  // already ran
}

// The closure refers to a local of the test; the owner's destructor has to cancel it before the
// round below.
TEST(AsyncCalls, ACallForADestroyedOwnerNeverRuns) {
    int runs = 0;
    {
        TVorAsyncCallOwner owner;
        owner.Queue([&] { ++runs; });
    }
    RunQueued();
    EXPECT_EQ(runs, 0);
}

TEST(AsyncCalls, DroppingAnOwnersCallsLeavesOtherOwners) {
    TVorAsyncCallOwner a, b;
    std::string log;
    a.Queue([&] { log += "a1"; });
    b.Queue([&] { log += "b1"; });
    const auto a2 = a.Queue([&] { log += "a2"; });
    a.RemoveAll();
    EXPECT_FALSE(a.IsPending(a2));
    // Calls queued after the drop run.
    a.Queue([&] { log += "a3"; });
    RunQueued();
    EXPECT_EQ(log, "b1a3");
}

TEST(AsyncCalls, OneCallCanBeDropped) {
    TVorAsyncCallOwner owner;
    std::string log;
    owner.Queue([&] { log += "x"; });
    const auto t = owner.Queue([&] { log += "y"; });
    owner.Queue([&] { log += "z"; });
    EXPECT_TRUE(owner.Remove(t));
    // A ticket is good for one removal; the second attempt finds nothing pending.
    EXPECT_FALSE(owner.Remove(t));
    RunQueued();
    EXPECT_EQ(log, "xz");
}

TEST(AsyncCalls, ACallMayDestroyItsOwnerAndQueueMore) {
    auto owner = std::make_unique<TVorAsyncCallOwner>();
    TVorAsyncCallOwner other;
    std::string log;
    owner->Queue([&] {
        log += "first";
        // The owner goes away while its own closure is running. The closure still uses its
        // captures afterwards, so it must not be destroyed along with the owner.
        owner.reset();
        other.Queue([&] { log += "+later"; });
    });
    owner->Queue([&] { log += "never"; });
    RunQueued();
    // The second round delivers the call queued during the first, in case that one did not pick it
    // up.
    RunQueued();
    EXPECT_EQ(log, "first+later");
}

// Tick stands in for the passing of time and tells whether the callback ran.
TEST(Timers, ManualTimerTicksOnlyWhenEnabledWithAnInterval) {
    TVorManualTimer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    EXPECT_FALSE(t.Tick());
    t.SetEnabled(true);
    EXPECT_TRUE(t.Tick());
    t.SetInterval(0);
    EXPECT_FALSE(t.Tick());
    t.SetInterval(50);
    EXPECT_TRUE(t.Tick());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(t.Restarts(), 2);  // enabled, then the new interval
}

TEST(Timers, QtTimerTicksFromTheEventLoop) {
    TVorQtTimer t;
    int ticks = 0;
    t.OnTimer = [&] {
        ++ticks;
        // Disabling the timer inside its callback keeps the count at 1, however many more events
        // are processed.
        t.SetEnabled(false);
    };
    t.SetInterval(1);
    t.SetEnabled(true);
    for (int i = 0; i < 2000 && ticks == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(t.Enabled());
}

}  // namespace
}  // namespace vor
