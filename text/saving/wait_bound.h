#pragma once
// The one allowance of a save's, or an opening's, waits: for another program's lease on the file
// (fileio::OpenPastLease), for another's save of it (TVorSaveLock) and for another opening's look at the save's own
// files (journal::LockForSave) together, however many opens and locks it takes and whatever leases are taken, given
// up or turned into others meanwhile. docs/saving.md ("Not a lock on the file") tells why.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vor {

// While it lives, every wait of this thread takes from one allowance of fileio::kLeaseWaitMilliseconds. What counts
// is the time spent waiting: from the first try that found the file held to the try that got it or gave up, never
// the tries that got it at once, a question's time or the writing's. Where an allowance already runs on this thread,
// that one goes on counting (a save's steps each set one, the person's save around them); the inner one only names
// the file its waits are for while it lives. Without any, each wait is bounded by itself.
class TVorWaitAllowance {
public:
    // `fileName`: the file waited for, as the person named it (told to the waiting hooks).
    explicit TVorWaitAllowance(std::string fileName);
    ~TVorWaitAllowance();
    TVorWaitAllowance(const TVorWaitAllowance&) = delete;
    TVorWaitAllowance& operator=(const TVorWaitAllowance&) = delete;

    // The milliseconds a wait of this thread may still last: what the running allowance leaves, at most `longest`;
    // `longest` where none runs.
    static int64_t Left(int64_t longest);
    // The file the innermost allowance names; "" where none runs.
    static std::string FileName();

private:
    friend class TVorWait;
    // The allowance that counts: the outermost one alive on this thread; null where none runs.
    static TVorWaitAllowance* Outermost();
    TVorWaitAllowance* enclosing_ = nullptr;
    std::string fileName_;
    int64_t spent_ = 0;
};

// One wait, counted from when it is made (once a try found the file held): it may last `longest` milliseconds, or
// less where the running allowance leaves less, and takes what it lasted from that allowance when it ends.
class TVorWait {
public:
    explicit TVorWait(int64_t longest);
    ~TVorWait();
    TVorWait(const TVorWait&) = delete;
    TVorWait& operator=(const TVorWait&) = delete;

    // The milliseconds waited so far.
    int64_t Waited() const;
    // Whether the wait may go on no longer.
    bool Over() const { return Waited() >= limit_; }
    // The wait has ended, whatever came of it (the file or the lock got, or given up): tells the hook SetWaitEnded
    // set. The waiting code calls it on each way out of a wait that called a waiting hook; the destructor never does.
    void Ended() const;

private:
    std::chrono::steady_clock::time_point start_;
    int64_t limit_;
};

// Called while a save or an opening waits for another program to give up its lease on the file, about every 20 ms,
// with the file the running allowance names ("" where none runs) and the milliseconds this wait has lasted; false
// ends the wait (the open fails as leased).
using TVorLeaseWaiting = std::function<bool(const std::string& fileName, int64_t waitedMilliseconds)>;
// The hook every lease wait calls (none: the wait only sleeps). The program
// sets it once; tests set their own for a while and put back the one answered.
TVorLeaseWaiting SetLeaseWaiting(TVorLeaseWaiting waiting);
// What the hook says of this wait: true (go on) where none is set.
bool LeaseWaitGoesOn(int64_t waitedMilliseconds);

// Called on the waiting thread as a wait that called a waiting hook (a lease's, or the save lock's) ends, however it
// ended: what the person does from then on is no longer done during the wait.
using TVorWaitEnded = std::function<void()>;
// The hook every such wait calls as it ends (none: nothing is called). The program sets it once; tests set their own
// for a while and put back the one answered.
TVorWaitEnded SetWaitEnded(TVorWaitEnded ended);

}  // namespace vor
