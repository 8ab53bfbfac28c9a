#include "text/saving/wait_bound.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "text/saving/file_io.h"

namespace vor {

namespace {

// The bound that runs on this thread: the outermost one alive.
thread_local TVorWaitBound* gRunningBound = nullptr;

std::mutex gLeaseWaitingMutex;
TVorLeaseWaiting& LeaseWaiting() {
    static TVorLeaseWaiting waiting;
    return waiting;
}

}  // namespace

TVorWaitBound::TVorWaitBound(std::string fileName) : fileName_(std::move(fileName)) {
    if (gRunningBound != nullptr) return;
    outer_ = true;
    gRunningBound = this;
}

TVorWaitBound::~TVorWaitBound() {
    if (outer_) gRunningBound = nullptr;
}

int64_t TVorWaitBound::Left(int64_t alone) {
    if (gRunningBound == nullptr) return alone;
    return std::clamp<int64_t>(fileio::kLeaseWaitMilliseconds - gRunningBound->spent_, 0, alone);
}

std::string TVorWaitBound::FileName() { return gRunningBound != nullptr ? gRunningBound->fileName_ : std::string(); }

TVorBoundedWait::TVorBoundedWait(int64_t alone)
    : start_(std::chrono::steady_clock::now()), limit_(TVorWaitBound::Left(alone)) {}

TVorBoundedWait::~TVorBoundedWait() {
    if (gRunningBound != nullptr) gRunningBound->spent_ += Waited();
}

int64_t TVorBoundedWait::Waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

TVorLeaseWaiting SetLeaseWaiting(TVorLeaseWaiting waiting) {
    const std::lock_guard<std::mutex> hold(gLeaseWaitingMutex);
    return std::exchange(LeaseWaiting(), std::move(waiting));
}

bool LeaseWaitGoesOn(int64_t waitedMilliseconds) {
    TVorLeaseWaiting waiting;
    {
        const std::lock_guard<std::mutex> hold(gLeaseWaitingMutex);
        waiting = LeaseWaiting();
    }
    return !waiting || waiting(TVorWaitBound::FileName(), waitedMilliseconds);
}

}  // namespace vor
