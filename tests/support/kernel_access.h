#pragma once
// What the kernel itself lets users do with files: access(2) as each user,
// with the groups the system gives that user, in one child process forked
// as root. Tests compare the program's own rule of
// who may read and write a file with this, never with itself.

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace vor::test {

// A child process, forked once, that answers for paths what the kernel lets each of its users do with them.
class TKernelProbe {
public:
    // A user id and the groups a process of it has, its primary group first: whatever the system says of that user.
    struct TIdentity {
        uid_t User = 0;
        std::vector<gid_t> Groups;
    };

    explicit TKernelProbe(std::vector<uid_t> users) : users_(std::move(users)) {
        // Each user's groups as the system gives them, the primary group first, looked up before the child starts.
        std::vector<std::vector<gid_t>> groups;
        for (const uid_t user : users_) {
            const struct passwd* pw = ::getpwuid(user);
            std::vector<gid_t> of(1024);
            int count = static_cast<int>(of.size());
            if (pw == nullptr || ::getgrouplist(pw->pw_name, pw->pw_gid, of.data(), &count) < 0) return;
            of.resize(static_cast<size_t>(count));
            of.insert(of.begin(), pw->pw_gid);
            groups.push_back(std::move(of));
        }
        Start(groups);
    }
    // Processes of these identities, each with exactly its groups (at least one).
    explicit TKernelProbe(const std::vector<TIdentity>& identities) {
        std::vector<std::vector<gid_t>> groups;
        for (const TIdentity& identity : identities) {
            if (identity.Groups.empty()) return;
            users_.push_back(identity.User);
            groups.push_back(identity.Groups);
        }
        Start(groups);
    }
    ~TKernelProbe() {
        if (fd_ >= 0) ::close(fd_);
        if (child_ > 0) {
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    TKernelProbe(const TKernelProbe&) = delete;
    TKernelProbe& operator=(const TKernelProbe&) = delete;

    // For user u and path p, element [u * paths.size() + p]: 4 where the user may read the path, 2 where the user may
    // write it, 1 where the user may do both at once (an open for reading and writing); empty where the child failed.
    std::vector<int> Access(const std::vector<std::string>& paths) {
        std::string request;
        for (const std::string& path : paths) request += path + '\0';
        request += '\0';
        if (fd_ < 0 || ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        std::vector<int> seen;
        char buffer[256];
        while (seen.size() < paths.size() * users_.size()) {
            const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, paths.size() * users_.size() - seen.size()), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return {};
            seen.insert(seen.end(), buffer, buffer + got);
        }
        return seen;
    }

private:
    // Forks the child that answers, with each user's groups.
    void Start(const std::vector<std::vector<gid_t>>& groups) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        child_ = test::Fork();
        if (child_ == 0) {
            ::close(ends[0]);
            Serve(ends[1], groups);
            ::_exit(0);
        }
        ::close(ends[1]);
        fd_ = ends[0];
    }

    void Serve(int fd, const std::vector<std::vector<gid_t>>& groups) {
        for (;;) {
            std::vector<std::string> paths(1);
            char c = 0;
            while (::recv(fd, &c, 1, 0) == 1 && !(c == '\0' && paths.back().empty())) {
                if (c == '\0') paths.emplace_back();
                else paths.back() += c;
            }
            if (c != '\0') return;  // the test ended
            paths.pop_back();
            std::string answer;
            for (size_t u = 0; u < users_.size(); ++u) {
                // Root again (the saved user), then the user's real and effective ids, which access(2) checks.
                const std::vector<gid_t>& of = groups[u];
                if (::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) != 0 ||
                    ::setgroups(of.size() - 1, of.data() + 1) != 0 || ::setresgid(of[0], of[0], 0) != 0 ||
                    ::setresuid(users_[u], users_[u], 0) != 0)
                    return;
                for (const std::string& path : paths)
                    answer += static_cast<char>((::access(path.c_str(), R_OK) == 0 ? 4 : 0) |
                                                (::access(path.c_str(), W_OK) == 0 ? 2 : 0) |
                                                (::access(path.c_str(), R_OK | W_OK) == 0 ? 1 : 0));
            }
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) return;
        }
    }

    std::vector<uid_t> users_;
    pid_t child_ = -1;
    int fd_ = -1;
};

// Takes on `user` (real and effective ids, the groups the system gives the user) in this whole process while it lives,
// root staying the saved user; root with its own groups comes back after. Made tells whether it could.
class TAsUser {
public:
    explicit TAsUser(uid_t user) {
        groups_.resize(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        if (::getgroups(static_cast<int>(groups_.size()), groups_.data()) < 0) return;
        const struct passwd* pw = ::getpwuid(user);
        Made = pw != nullptr && ::initgroups(pw->pw_name, pw->pw_gid) == 0 &&
               ::setresgid(pw->pw_gid, pw->pw_gid, 0) == 0 && ::setresuid(user, user, 0) == 0;
    }
    ~TAsUser() {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
            std::abort();
    }
    TAsUser(const TAsUser&) = delete;
    TAsUser& operator=(const TAsUser&) = delete;
    bool Made = false;

private:
    std::vector<gid_t> groups_;
};

}  // namespace vor::test
