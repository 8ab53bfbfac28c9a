#pragma once
// A child process a test makes and ends itself: killed and reaped however
// the test ends, an assertion that returns early included, so that no
// child outlives its test (one that lived on would hold the test's output
// open, and the run with it). A child that must hold something while the
// test goes on is a THoldingChild (holding_child.h).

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

}  // namespace vor::test
