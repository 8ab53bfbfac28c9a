#pragma once
// A child process that holds something for a test (a save stopped at a
// step, a lock, a process id that the files of a save carry): it says on a
// pipe that it holds, then waits in a read until the test lets it go.
//
// It is never stopped with a signal: when the launcher of the test program
// exits first, the test's process group is orphaned, and the kernel sends
// SIGHUP and SIGCONT to every process of an orphaned group that holds a
// stopped one. The stopped saver would then die, or go on and finish its
// save, behind the test's back. A child that waits in read(2) is nothing
// the kernel looks at; and it ends by itself when the test program dies,
// since its read then finds the end of the data.
//
// A test asks StillHolds() at each moment it relies on the child still
// holding (before the opening that must find the save running, and after
// it): a child that died meanwhile is a set-up error, said as such, never a
// finding about the program.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "support/child_process.h"
#include "text/saving/text_file.h"

namespace vor::test {

class THoldingChild {
public:
    // Called by the child once it holds: tells the parent so, then waits
    // until the parent lets it go on. False where the parent is gone.
    using TPause = std::function<bool()>;

    // `body` runs in the child and calls its argument once it holds what it
    // holds. The child ends when the body returns, with the body's answer
    // as its exit status (98 for an exception).
    explicit THoldingChild(const std::function<int(const TPause& pause)>& body) { Start(body); }
    // `hold` runs in the child; once it answered true the child holds, and
    // ends when let go without giving anything up by hand, as a killed
    // program does (the system drops its locks, its files stay). False ends
    // the child at once, and Ready answers false.
    explicit THoldingChild(const std::function<bool()>& hold) {
        Start([&hold](const TPause& pause) { return hold() && pause() ? 0 : 1; });
    }
    // A child that holds nothing but its own life: a process that lives and
    // does nothing, started before whatever is made after this returns.
    static std::function<int(const TPause&)> Living() {
        return [](const TPause& pause) { return pause() ? 0 : 1; };
    }

    // Let go and reaped, whatever the test did.
    ~THoldingChild() { LetGo(); }
    THoldingChild(const THoldingChild&) = delete;
    THoldingChild& operator=(const THoldingChild&) = delete;

    // Whether the child came to hold (it said so before this was built).
    bool Ready() const { return ready_; }
    // Its process id while it was not reaped, else -1.
    pid_t Pid() const { return pid_; }

    // Whether the child still holds: it said it holds, is still alive and
    // was not let go. Where it is not, a set-up error that says how it
    // ended (a child that died is reaped here, so its id is not signalled
    // after the system may have given it again).
    ::testing::AssertionResult StillHolds() {
        if (!ready_)
            return ::testing::AssertionFailure()
                   << "set-up error: the holding child never came to hold what the test needs held"
                   << (pid_ > 0 ? "" : " (no child process could be made)");
        if (told_ || pid_ <= 0)
            return ::testing::AssertionFailure() << "set-up error: the holding child was already let go";
        int status = 0;
        pid_t got = -1;
        while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (got == 0) return ::testing::AssertionSuccess();
        const pid_t was = pid_;
        if (got == pid_) {
            status_ = status;
            pid_ = -1;
            return ::testing::AssertionFailure() << "set-up error: the child process " << was
                                                 << " that held what the test relies on is gone: " << HowEnded(status);
        }
        const int err = errno;
        return ::testing::AssertionFailure() << "set-up error: whether the holding child " << was
                                             << " lives cannot be asked: " << ::strerror(err);
    }

    // Lets the child go on (once, and only one that holds); true when it was
    // told now.
    bool Go() {
        if (go_ < 0) return false;
        // A socket end, so that a word to a child that died fails instead of
        // killing the test program with SIGPIPE.
        const bool told = ready_ && ::send(go_, "g", 1, MSG_NOSIGNAL) == 1;
        ::close(go_);
        go_ = -1;
        told_ = true;
        return told;
    }
    // Lets it go on if it still holds, and waits for its end: its exit
    // status, or -1 when it did not end by itself (killed, or never made).
    int LetGo() {
        Go();
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
            pid_ = -1;
        }
        return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
    }
    // Ends it as a crash ends a program, wherever it is: killed and reaped.
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        LetGo();
    }

private:
    void Start(const std::function<int(const TPause&)>& body) {
        // The child says on the pipe that it holds; it hears on the socket
        // that it may go on (where reading gives the end of the data once
        // the parent is gone). Both closed across an exec of the test, so
        // that no program the test starts keeps them open.
        int ready[2] = {-1, -1}, go[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        try {
            pid_ = Fork();
        } catch (...) {
            for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
            throw;
        }
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[0]);
            const int said = ready[1], hears = go[1];
            const auto pause = [said, hears]() -> bool {
                const char ok = 'y';
                if (::write(said, &ok, 1) != 1) return false;
                char byte = 0;
                ssize_t got = 0;
                while ((got = ::read(hears, &byte, 1)) < 0 && errno == EINTR) {
                }
                return got == 1;
            };
            int status = 97;
            try {
                status = body(pause);
            } catch (...) {
                status = 98;
            }
            ::_exit(status);
        }
        ::close(ready[1]);
        ::close(go[1]);
        go_ = go[0];
        char ok = 0;
        ssize_t got = 0;
        while ((got = ::read(ready[0], &ok, 1)) < 0 && errno == EINTR) {
        }
        ready_ = got == 1 && ok == 'y';
        ::close(ready[0]);
    }

    static std::string HowEnded(int status) {
        if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            return "it was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) +
                   ")";
        return "it ended with wait status " + std::to_string(status);
    }

    pid_t pid_ = -1;
    int go_ = -1;
    bool ready_ = false;
    bool told_ = false;
    std::optional<int> status_;
};

// Makes this (child) process's next save call `pause` once, holding the
// file's save lock: when it first reaches `step` (any step where none is
// given) having written at least `written` bytes there. `end`: the process
// then ends there, as a killed one would. A pause that finds the parent
// gone ends the process there too.
inline void PauseSaveAt(std::function<bool()> pause, std::optional<detail::TSaveStep> step = std::nullopt,
                        bool end = false, int64_t written = 0) {
    static std::function<bool()> pending;
    static std::optional<detail::TSaveStep> at;
    static int64_t from = 0;
    static bool ends = false;
    pending = std::move(pause);
    at = step;
    from = written;
    ends = end;
    detail::SaveCalls().Reached = [](detail::TSaveStep reached, int64_t bytes) {
        if (!pending || (at && reached != *at) || bytes < from) return;
        if (!std::exchange(pending, nullptr)() || ends) ::_exit(0);
    };
}

}  // namespace vor::test
