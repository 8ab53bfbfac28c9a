#pragma once
// Users and groups for the tests about other users, made as root under fixed
// ids where missing: who may write a file depends on the groups the system
// gives a user (its supplementary groups included), not on what a process
// took for itself, so a user that only a test's process stands for would
// be a stranger to every file.

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vor::test {

// Whether the system knows user `uid` (named vortest<uid>), its primary
// group `group` and its membership of `more`; made where it can be (root,
// useradd), retried while another test holds the user database's lock.
inline bool EnsureTestUser(uid_t uid, gid_t group, const std::vector<gid_t>& more = {}) {
    const auto has = [&] {
        const struct passwd* pw = ::getpwuid(uid);
        if (pw == nullptr || pw->pw_gid != group) return false;
        std::vector<gid_t> groups(256);
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) return false;
        groups.resize(static_cast<size_t>(count));
        return std::all_of(more.begin(), more.end(), [&](gid_t g) {
            return std::find(groups.begin(), groups.end(), g) != groups.end();
        });
    };
    if (has()) return true;
    if (::geteuid() != 0) return false;
    std::string groups, make;
    for (const gid_t g : more) groups += (groups.empty() ? "" : ",") + std::to_string(g);
    for (const gid_t g : more) make += "getent group " + std::to_string(g) + " >/dev/null || groupadd -g " +
                                       std::to_string(g) + " vortest" + std::to_string(g) + "; ";
    const std::string name = "vortest" + std::to_string(uid);
    make += "getent group " + std::to_string(group) + " >/dev/null || groupadd -g " + std::to_string(group) + " vortest" +
            std::to_string(group) + "; getent passwd " + std::to_string(uid) + " >/dev/null || useradd -M -N -u " +
            std::to_string(uid) + " -g " + std::to_string(group) + " -s /usr/sbin/nologin " + name + "; ";
    if (!groups.empty()) make += "usermod -a -G " + groups + " " + name;
    make += " >/dev/null 2>&1";
    // Test programs run side by side take turns (a user another made meanwhile is seen at once); only a program
    // outside them can still hold the user database's lock, and is waited for a while.
    const int turn = ::open("/tmp/vortest-users.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (turn >= 0 && ::flock(turn, LOCK_EX) != 0 && errno == EINTR) {
    }
    for (int attempt = 0; attempt < 50 && !has(); ++attempt) {
        if (std::system(make.c_str()) != 0) ::usleep(100000);  // another program holds the lock
    }
    if (turn >= 0) ::close(turn);
    return has();
}

// The home the user database gives `user`; "" where it gives none.
inline std::string HomeOf(uid_t user) {
    const struct passwd* pw = ::getpwuid(user);
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// The home the user database gives a user the tests made (vortest<uid>), this test's alone while it lives: the runs of
// the tests on one machine (two worktrees, two CI jobs, two shards) take turns at it through a lock beside the users'
// own, so that none sees, counts or removes what another made there. Taken, it is made anew, the user's own, 0700, in a
// folder of root's (what a run that was killed left there goes first); given back, it is removed, whatever became of the
// test, so that nothing is left there. Home() is "" where it cannot be had: not root, or a user the tests did not make
// (a home of the system's is never touched).
class THomeTurn {
public:
    explicit THomeTurn(uid_t user) : user_(user) {
        const std::string name = "vortest" + std::to_string(user), home = HomeOf(user);
        const struct passwd* pw = ::getpwuid(user);
        if (::geteuid() != 0 || pw == nullptr || name != pw->pw_name || home.size() < name.size() + 2 ||
            home[0] != '/' || !home.ends_with("/" + name))
            return;
        group_ = pw->pw_gid;
        lock_ = ::open(("/tmp/vortest-home-" + std::to_string(user) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                       0600);
        while (lock_ >= 0 && ::flock(lock_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(lock_);
            lock_ = -1;
        }
        if (lock_ < 0) return;
        home_ = home;
        if (!Renew()) home_.clear();
    }
    ~THomeTurn() {
        if (!home_.empty()) Remove();
        if (lock_ >= 0) ::close(lock_);
    }
    THomeTurn(const THomeTurn&) = delete;
    THomeTurn& operator=(const THomeTurn&) = delete;

    const std::string& Home() const { return home_; }
    // The home made anew, empty; false where it could not be.
    bool Renew() {
        if (home_.empty() || !Remove() || ::mkdir(home_.c_str(), 0700) != 0) return false;
        return ::chown(home_.c_str(), user_, group_) == 0 && ::chmod(home_.c_str(), 0700) == 0;
    }

private:
    bool Remove() const {
        std::error_code error;
        std::filesystem::remove_all(home_, error);
        return !error;
    }

    uid_t user_;
    gid_t group_ = 0;
    int lock_ = -1;
    std::string home_;
};

// Takes on `user` for good, with the groups the system gives that user (in a child: it ends with 90 where it cannot),
// its /proc files readable again as a child of the test's own.
inline void BecomeUser(uid_t user) {
    const struct passwd* pw = ::getpwuid(user);
    std::vector<gid_t> groups(1024);
    int count = static_cast<int>(groups.size());
    if (pw == nullptr || ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0 ||
        ::setgroups(static_cast<size_t>(count), groups.data()) != 0 || ::setgid(pw->pw_gid) != 0 ||
        ::setuid(user) != 0)
        ::_exit(90);
    ::prctl(PR_SET_DUMPABLE, 1);
}

}  // namespace vor::test
