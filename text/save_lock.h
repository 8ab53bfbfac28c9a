#pragma once
// One save of a file at a time, among the instances of this program: every
// save (in place or by renaming a new file over it), every finish of a
// stopped save and every answer about one holds the file's save lock while
// it checks the file and writes it.
//
// The lock is not taken on the file itself: other programs lock files in
// their own ways (a file server holds a read lock for each client, a shell
// script runs `flock`), and a save must neither wait for them nor fail
// because of them. It is an open-file-description write lock on a lock
// file named after the file's key (device, inode, birth time), so that
// every link of the file leads to the same lock:
//  - in this user's cache folder (private), which every instance of this
//    user finds whatever link or folder it saves through;
//  - and beside the file, where other users may write it too (group- or
//    other-writable) and its folder takes new files, so that two users
//    saving one file shared by group exclude one another as well (the lock
//    file takes the file's group and mode, as a save's files do). A file
//    only its owner may write leaves its folder untouched.
// A lock file goes again when its lock is given up: it is removed while
// still locked, and whoever takes a lock checks afterwards that the name
// still leads to the file it locked (else it tries again), so that a
// removed lock file never lets two saves in.
//
// A save that finds the lock held waits for it, at most a bounded time,
// and calls the waiting hook meanwhile (the program keeps its window
// alive there and says what the save waits for); an opening never waits.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "text/save_journal.h"

namespace vor {

// Called while a save waits for another instance's save of the file, about
// every 20 ms, with the milliseconds waited so far; false stops the wait.
using TVorSaveLockWaiting = std::function<bool(const std::string& fileName, int64_t waitedMilliseconds)>;
// The hook every wait calls (none: the wait only sleeps). The program sets
// it once; tests set their own.
void SetSaveLockWaiting(TVorSaveLockWaiting waiting);

class TVorSaveLock {
public:
    enum class TResult { Held, Busy };
    // How long a save waits for another's at most.
    static constexpr int kWaitMilliseconds = 10000;

    // Takes the lock of the file with that key, open as `file` (its stat),
    // reached through `folder` (the folder of the name it was opened by).
    // Waits up to `waitMilliseconds` (0: not at all) while another holds
    // it, calling the waiting hook with `fileName`. Null when it is held
    // by another (Busy). Where no lock file can be made at all (no cache
    // folder, a file system without locks), the lock is held without it:
    // the process check of a save's files still tells a running save.
    static std::unique_ptr<TVorSaveLock> Take(const TVorFileKey& key, const struct stat& file, const std::string& folder,
                                              const std::string& fileName, int waitMilliseconds);
    ~TVorSaveLock();
    TVorSaveLock(const TVorSaveLock&) = delete;
    TVorSaveLock& operator=(const TVorSaveLock&) = delete;

    // The lock files held (for tests: "" where none was made).
    const std::string& PrivateLockFile() const { return private_.Path; }
    const std::string& SharedLockFile() const { return shared_.Path; }

private:
    struct THeld {
        int Fd = -1;
        std::string Path;
    };
    TVorSaveLock() = default;
    static void Release(THeld& held) noexcept;
    THeld private_, shared_;
};

namespace journal {
// The name of a file's lock file in `dir`.
std::string LockFileName(const std::string& dir, const TVorFileKey& key);
// Removes the lock files in `dir` that no save holds (a killed save's, or
// one of a file replaced since): a lock file means something only while it
// is locked. Safe against a save that is just taking one, which finds the
// name gone after it locked and makes it anew.
void RemoveIdleLockFiles(const std::string& dir, const TTrust& trust);
}  // namespace journal

}  // namespace vor
