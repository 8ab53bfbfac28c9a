#pragma once
// A child process a test keeps alive (waiting, or stopped in a save) and
// ends itself: killed and reaped however the test ends, an assertion that
// returns early included, so that no child outlives its test (a stopped
// one would hold the test's output open, and the run with it).

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vor::test {

// fork(2) for a test: 0 in the child, the child's id (above 0) in the parent. Where no child can be made it throws, so
// that the test fails (GoogleTest reports the exception, a run without it ends) and never goes on with the id -1, which
// kill(2) and waitpid(2) take for every process.
inline pid_t Fork() {
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    return child;
}

class TChildGuard {
public:
    explicit TChildGuard(pid_t pid = -1) : pid_(pid) {}
    ~TChildGuard() { End(); }
    TChildGuard(const TChildGuard&) = delete;
    TChildGuard& operator=(const TChildGuard&) = delete;

    pid_t Pid() const { return pid_; }
    void Reset(pid_t pid) {
        End();
        pid_ = pid;
    }
    // Killed and reaped: its id is then free for the system to give again.
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A process that lives and does nothing until it is ended; it exists (and
// has its start time) once this returns, so whatever is made after it was
// made after the process started.
inline pid_t LivingChild() {
    const pid_t child = Fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    return child;
}

}  // namespace vor::test
