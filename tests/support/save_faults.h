#pragma once
// Faults for the safe writer, made on purpose: system calls that fail once a
// number of bytes has been written, and a child process that is killed when
// its save reaches a named step. Both go through the writer's replaceable
// calls (SaveCalls), so every run stops at the same point.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include "support/child_process.h"
#include "text/saving/text_file.h"

namespace vor::test {

using detail::TSaveStep;

// The calls a fault strikes, as bits.
enum TFaultCall : unsigned {
    fcWrite = 1,
    fcPWrite = 2,
    fcFSync = 4,  // of a file
    fcFSyncFolder = 8,
    fcFTruncate = 16,
    fcRename = 32,
    fcAllocate = 64,  // making room before the copy over the file
};

struct TSaveFault {
    unsigned Calls = fcWrite;
    int64_t AfterBytes = 0;   // the call fails once this many bytes were written
    bool Persistent = false;  // every later call fails as well, not only the first
    int Error = 0;            // the failure's errno; 0: ENOSPC for fcAllocate (a full disk), else EIO
};

// Installs a fault while it lives; the system's calls come back after.
class TFaultySaveCalls {
public:
    explicit TFaultySaveCalls(const TSaveFault& fault) {
        State() = {fault, 0, false};
        detail::TSaveCalls& calls = detail::SaveCalls();
        calls.Write = [](int fd, const void* data, size_t size) -> ssize_t {
            return Allowed(fcWrite, size, [&](size_t n) { return ::write(fd, data, n); });
        };
        calls.PWrite = [](int fd, const void* data, size_t size, off_t at) -> ssize_t {
            return Allowed(fcPWrite, size, [&](size_t n) { return ::pwrite(fd, data, n, at); });
        };
        calls.FSync = [](int fd) -> int {
            struct stat st {};
            const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
            if (Fails(folder ? fcFSyncFolder : fcFSync)) return -1;
            return ::fsync(fd);
        };
        calls.FTruncate = [](int fd, off_t size) -> int {
            return Fails(fcFTruncate) ? -1 : ::ftruncate(fd, size);
        };
        calls.Rename = [](int fromDir, const char* from, int toDir, const char* to, bool noReplace) -> int {
            return Fails(fcRename) ? -1 : detail::SystemSaveCalls().Rename(fromDir, from, toDir, to, noReplace);
        };
        calls.Allocate = [](int fd, off_t size) -> int {
            return Fails(fcAllocate) ? -1 : detail::SystemSaveCalls().Allocate(fd, size);
        };
    }
    ~TFaultySaveCalls() { detail::SaveCalls() = detail::SystemSaveCalls(); }
    TFaultySaveCalls(const TFaultySaveCalls&) = delete;
    TFaultySaveCalls& operator=(const TFaultySaveCalls&) = delete;
    // Whether the fault struck.
    static bool Fired() { return State().Fired; }

private:
    struct TState {
        TSaveFault Fault;
        int64_t Written;
        bool Fired;
    };
    static TState& State() {
        static TState state;
        return state;
    }
    static bool Strikes(TFaultCall call) {
        const TState& s = State();
        return (s.Fault.Calls & call) != 0 && (s.Fault.Persistent || !s.Fired);
    }
    static bool Armed(TFaultCall call) {
        const TState& s = State();
        return Strikes(call) && s.Written >= s.Fault.AfterBytes;
    }
    static bool Fails(TFaultCall call) {
        if (!Armed(call)) return false;
        TState& s = State();
        s.Fired = true;
        errno = s.Fault.Error != 0 ? s.Fault.Error : call == fcAllocate ? ENOSPC : EIO;
        return true;
    }
    // Writes what may still be written before the fault, then fails.
    template <class F>
    static ssize_t Allowed(TFaultCall call, size_t size, F&& write) {
        TState& s = State();
        size_t n = size;
        if (Strikes(call)) {
            if (Fails(call)) return -1;
            n = std::min<size_t>(size, static_cast<size_t>(s.Fault.AfterBytes - s.Written));
        }
        const ssize_t put = write(n);
        if (put > 0) s.Written += put;
        return put;
    }
};

// Runs `save` in a child process that kills itself with SIGKILL when the
// save reaches `step` with at least `bytes` written. True when the child
// died there; false when it ran to its end or failed otherwise.
inline bool SaveKilledAt(TSaveStep step, int64_t bytes, const std::function<void()>& save) {
    static TSaveStep killStep;
    static int64_t killBytes;
    killStep = step;
    killBytes = bytes;
    const pid_t child = test::Fork();
    if (child == 0) {
        detail::SaveCalls().Reached = [](TSaveStep reached, int64_t written) {
            if (reached == killStep && written >= killBytes) ::raise(SIGKILL);
        };
        try {
            save();
        } catch (const std::exception& e) {
            if (std::getenv("VOR_FAULT_DEBUG") != nullptr) std::fprintf(stderr, "save failed: %s\n", e.what());
            ::_exit(2);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace vor::test
