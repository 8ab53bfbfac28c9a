/*
 * Bounds the time a thread spends waiting for files held by others and reports on those waits
 * through two process-wide hooks. Allowances form a per-thread chain from innermost to outermost.
 * A TVorWait takes its limit from the outermost one when made and charges its time there when
 * destroyed.
 */
#include "text/saving/wait_bound.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "text/saving/file_io.h"

namespace vor {

namespace {

// The innermost allowance alive on this thread; the outermost one counts.
thread_local TVorWaitAllowance* gInnermost = nullptr;

std::mutex gLeaseWaitingMutex;
TVorLeaseWaiting& LeaseWaiting() {
    static TVorLeaseWaiting waiting;
    return waiting;
}

std::mutex gWaitEndedMutex;
TVorWaitEnded& WaitEnded() {
    static TVorWaitEnded ended;
    return ended;
}

}  // namespace

TVorWaitAllowance::TVorWaitAllowance(std::string fileName)
    : enclosing_(gInnermost), fileName_(std::move(fileName)) {
    gInnermost = this;
}

// Restores the enclosing allowance, so allowances must end in reverse order of their making, on
// the thread that made them.
TVorWaitAllowance::~TVorWaitAllowance() { gInnermost = enclosing_; }

TVorWaitAllowance* TVorWaitAllowance::Outermost() {
    TVorWaitAllowance* allowance = gInnermost;
    while (allowance != nullptr && allowance->enclosing_ != nullptr) allowance = allowance->enclosing_;
    return allowance;
}

int64_t TVorWaitAllowance::Left(int64_t longest) {
    const TVorWaitAllowance* running = Outermost();
    if (running == nullptr) return longest;
    // With 300 ms left and `longest` 1000 this gives 300; with `longest` 100 it gives 100. A wait
    // may overrun its limit, so `spent_` can pass the allowance; the lower bound then gives 0.
    return std::clamp<int64_t>(fileio::kLeaseWaitMilliseconds - running->spent_, 0, longest);
}

std::string TVorWaitAllowance::FileName() { return gInnermost != nullptr ? gInnermost->fileName_ : std::string(); }

TVorWait::TVorWait(int64_t longest)
    : start_(std::chrono::steady_clock::now()), limit_(TVorWaitAllowance::Left(longest)) {}

TVorWait::~TVorWait() {
    // Charged only here, so a wait made while another still lives doesn't see that one's time in
    // its limit.
    if (TVorWaitAllowance* running = TVorWaitAllowance::Outermost()) running->spent_ += Waited();
}

void TVorWait::Ended() const {
    TVorWaitEnded ended;
    {
        const std::lock_guard<std::mutex> hold(gWaitEndedMutex);
        // Copied under the mutex but called after its release, so a hook may itself call
        // SetWaitEnded without deadlock.
        ended = WaitEnded();
    }
    // The hook may set errno; the waiting code's caller reads it.
    const int err = errno;
    if (ended) ended();
    errno = err;
}

int64_t TVorWait::Waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

TVorLeaseWaiting SetLeaseWaiting(TVorLeaseWaiting waiting) {
    const std::lock_guard<std::mutex> hold(gLeaseWaitingMutex);
    return std::exchange(LeaseWaiting(), std::move(waiting));
}

TVorWaitEnded SetWaitEnded(TVorWaitEnded ended) {
    const std::lock_guard<std::mutex> hold(gWaitEndedMutex);
    return std::exchange(WaitEnded(), std::move(ended));
}

bool LeaseWaitGoesOn(int64_t waitedMilliseconds) {
    TVorLeaseWaiting waiting;
    {
        const std::lock_guard<std::mutex> hold(gLeaseWaitingMutex);
        waiting = LeaseWaiting();
    }
    return !waiting || waiting(TVorWaitAllowance::FileName(), waitedMilliseconds);
}

}  // namespace vor
