#pragma once
// The system's table of locks (/proc/locks) holds a line for every lock on
// every file of the machine, and any user may fill it with locks on files
// of their own: nothing limits them. A save must cost the same and end the
// same however full it is. For tests of that: a child process that holds
// many locks of its own, as such a user does; and a way to run a body in a
// (child) process whose table of locks is a file the test watches, so that
// it tells whether anything the body ran opened the table.

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/holding_child.h"
#include "support/locks_elsewhere.h"

namespace vor::test {

// A child process holding `count` byte-range locks on files of its own
// (LockBytesElsewhere), as any user may, until the test ends.
class TManyLocks {
public:
    explicit TManyLocks(int count = kManyLocks) : child_([count] { return LockBytesElsewhere(count); }) {}

    // Whether the child set every lock and still holds them: else a set-up
    // error that says how it ended.
    ::testing::AssertionResult StillHolds() { return child_.StillHolds(); }

private:
    THoldingChild child_;
};

// What WatchingTableOfLocks answers where the body opened the table of
// locks, and where it could not be watched (no mount namespace of its own:
// not root).
constexpr int kTableOfLocksOpened = 87;
constexpr int kTableOfLocksUnwatched = 88;

// Runs `body` in this process (a test's child: it takes a mount namespace of
// its own) with /proc/locks bound to `standIn`, an empty file the test made
// and everyone may read, watched for every open of it: the body's answer,
// or kTableOfLocksOpened where anything the body ran opened the table. The
// file is bound in this process's namespace alone, so no other program's
// open of the machine's table is counted. Before the body changes its user.
inline int WatchingTableOfLocks(const std::string& standIn, const std::function<int()>& body) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0 ||
        ::mount(standIn.c_str(), "/proc/locks", nullptr, MS_BIND, nullptr) != 0)
        return kTableOfLocksUnwatched;
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, "/proc/locks", IN_OPEN) < 0) return kTableOfLocksUnwatched;
    // The watch is on the stand-in: an open of it here proves it is watched.
    const int probe = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    char events[4096];
    const bool watched = probe >= 0 && ::read(watch, events, sizeof events) > 0;
    if (probe >= 0) ::close(probe);
    if (!watched) return kTableOfLocksUnwatched;
    const int answer = body();
    return ::read(watch, events, sizeof events) > 0 ? kTableOfLocksOpened : answer;
}

}  // namespace vor::test
