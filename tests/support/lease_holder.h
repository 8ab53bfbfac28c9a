#pragma once
// Another program that keeps a write lease on a file (fcntl F_SETLEASE, as a file server keeps them for its clients'
// cached copies) while a test asks about the file, and that tells at the end whether anyone started to break it.
//
// The holder is a test::THoldingChild (root, who may lease any file): it blocks SIGIO, by which the kernel tells a
// holder that someone wants the file, and never handles it, so that a break started shows as a signal still pending,
// and the lease is not given up. Once let go it asks for that signal and for its lease (F_GETLEASE, which says F_RDLCK
// or F_UNLCK while a break is under way) and ends with what it found.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/holding_child.h"

namespace vor::test {

// How the lease holder ended once let go.
enum TLeaseHolderEnd : int {
    lheKeptUntold = 0,  // it kept its write lease to the end, never told that someone wanted the file
    lheNotTaken = 1,    // set-up: it could not open the file or take the lease (then never Ready)
    lheParentGone = 2,  // set-up: the test went away before letting it go
    lheTold = 3,        // the kernel told it (SIGIO) that someone wanted the file: a break was started
    lheBreaking = 4,    // its lease is being broken or gone
};

inline std::string DescribeLeaseHolderEnd(int status) {
    switch (status) {
    case lheKeptUntold: return "kept its write lease, never told";
    case lheNotTaken: return "could not take the lease";
    case lheParentGone: return "was never let go";
    case lheTold: return "was told (SIGIO) that someone wanted the file: its lease's break was started";
    case lheBreaking: return "was not told, but its lease is no whole write lease any more";
    default: return "ended with status " + std::to_string(status);
    }
}

// The body of a THoldingChild that holds a write lease on `file`.
inline std::function<int(const THoldingChild::TPause&)> WriteLeaseHolder(const std::string& file) {
    return [file](const THoldingChild::TPause& pause) -> int {
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        if (::sigprocmask(SIG_BLOCK, &io, nullptr) != 0) return lheNotTaken;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return lheNotTaken;
        if (!pause()) return lheParentGone;
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) != 0 || sigismember(&pending, SIGIO) != 0) return lheTold;
        if (::fcntl(fd, F_GETLEASE) != F_WRLCK) return lheBreaking;
        return lheKeptUntold;
    };
}

}  // namespace vor::test
