#pragma once
// The one bound of a save's, or an opening's, waits: for another program's lease on the file (fileio::OpenPastLease)
// and for another's save of it (TVorSaveLock) together, however many opens and locks it takes and whatever leases are
// taken, given up or turned into others meanwhile. docs/saving.md ("Not a lock on the file") tells why.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vor {

// Bounds every wait of this thread while it lives: together they last at most fileio::kLeaseWaitMilliseconds. Only the
// time spent waiting counts, never a question's or the writing's. Where a bound already runs on this thread, that one
// goes on bounding (a save's steps each set one, the person's save around them). Without any, each wait is bounded by
// itself.
class TVorWaitBound {
public:
    // `fileName`: the file the save or opening is about, as the person named it (told to the waiting hook).
    explicit TVorWaitBound(std::string fileName);
    ~TVorWaitBound();
    TVorWaitBound(const TVorWaitBound&) = delete;
    TVorWaitBound& operator=(const TVorWaitBound&) = delete;

    // The milliseconds a wait of this thread may still last: what the running bound leaves, at most `alone`; `alone`
    // where none runs.
    static int64_t Left(int64_t alone);
    // The file of the running bound; "" where none runs.
    static std::string FileName();

private:
    friend class TVorBoundedWait;
    bool outer_ = false;
    std::string fileName_;
    int64_t spent_ = 0;
};

// One wait, from its start: it may last `alone` milliseconds, or less where the running bound leaves less, and counts
// what it lasted against that bound when it ends.
class TVorBoundedWait {
public:
    explicit TVorBoundedWait(int64_t alone);
    ~TVorBoundedWait();
    TVorBoundedWait(const TVorBoundedWait&) = delete;
    TVorBoundedWait& operator=(const TVorBoundedWait&) = delete;

    // The milliseconds waited so far.
    int64_t Waited() const;
    // Whether the wait may go on no longer.
    bool Over() const { return Waited() >= limit_; }

private:
    std::chrono::steady_clock::time_point start_;
    int64_t limit_;
};

// Called while a save or an opening waits for another program to give up its lease on the file, about every 20 ms,
// with the file of the running bound ("" where none runs) and the milliseconds this wait has lasted; false ends the
// wait (the open fails as leased).
using TVorLeaseWaiting = std::function<bool(const std::string& fileName, int64_t waitedMilliseconds)>;
// The hook every lease wait calls (none: the wait only sleeps). The program
// sets it once; tests set their own for a while and put back the one answered.
TVorLeaseWaiting SetLeaseWaiting(TVorLeaseWaiting waiting);
// What the hook says of this wait: true (go on) where none is set.
bool LeaseWaitGoesOn(int64_t waitedMilliseconds);

}  // namespace vor
