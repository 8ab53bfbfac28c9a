#pragma once
// Byte-range locks that a user of the machine holds on files of its own:
// each is a line of the system's table of locks (/proc/locks), which any
// user may fill so, as nothing limits them. Tests and benchmarks hold them
// in a process of their own while a save runs. No test framework here: the
// benchmarks use it too.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/types.h>

#include <algorithm>

namespace vor::test {

// How many locks such a user holds, for the tests and benchmarks: as many as
// made a read of the table of locks cost a save tens of seconds.
constexpr int kManyLocks = 300000;
// How many of them lie on one file: the kernel walks a file's locks at each
// new one, so one file of 300,000 would take minutes to set.
constexpr int kLocksPerFile = 500;

// Write-locks (open file description locks) `count` alternate bytes of
// unnamed files (memfd) of this process's own, kLocksPerFile to a file, each
// file from its last byte down: about a second for 300,000. The files stay
// open, and the locks held, until the process ends. False where one could
// not be had; every call is checked.
inline bool LockBytesElsewhere(int count) {
    for (int left = count; left > 0; left -= kLocksPerFile) {
        const int fd = ::memfd_create("vor-locks-elsewhere", MFD_CLOEXEC);
        if (fd < 0) return false;
        for (int n = std::min(left, kLocksPerFile) - 1; n >= 0; --n) {
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 2 * static_cast<off_t>(n);
            lock.l_len = 1;
            if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return false;
        }
    }
    return true;
}

}  // namespace vor::test
