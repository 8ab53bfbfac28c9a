#include "text/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/file_io.h"
#include "text/text_file.h"

namespace vor {

namespace {

std::mutex gWaitingMutex;
TVorSaveLockWaiting& Waiting() {
    static TVorSaveLockWaiting waiting;
    return waiting;
}

enum class TGot { Held, Busy, Skipped };

// Takes the lock of one lock file without waiting. Skipped where no lock
// file can be had there (a folder that takes no new file, a file of
// someone this file's saves do not trust, a file system without locks).
// With `file`, a missing lock file is made, shared like that file; without
// it only an existing one is taken.
TGot TryLockFile(const std::string& path, const journal::TTrust& trust, const struct stat* file, int& held) {
    // A lock file removed between opening and locking it is opened anew;
    // a few rounds, since every round means that a save just ended.
    const int create = file != nullptr ? O_CREAT : 0;
    for (int round = 0; round < 16; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | create | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0) return TGot::Skipped;
        fileio::TFdGuard guard(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !trust.Accepts(st)) return TGot::Skipped;
        // Whoever may write the file may take its lock.
        if (file != nullptr && st.st_uid == ::geteuid()) journal::ShareLikeFile(fd, *file);
        const journal::TLock got = journal::TryLock(fd);
        if (got == journal::TLock::Unsupported) return TGot::Skipped;
        if (got == journal::TLock::Busy) return TGot::Busy;
        struct stat now {};
        if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            held = guard.Release();
            return TGot::Held;
        }
    }
    return TGot::Busy;
}

}  // namespace

void SetSaveLockWaiting(TVorSaveLockWaiting waiting) {
    const std::lock_guard<std::mutex> hold(gWaitingMutex);
    Waiting() = std::move(waiting);
}

namespace journal {

namespace {
constexpr std::string_view kLockPrefix = ".vor-lock-";
}

std::string LockFileName(const std::string& dir, const TVorFileKey& key) {
    return fileio::Joined(dir, std::string(kLockPrefix) + std::to_string(key.Device) + "-" + std::to_string(key.Inode) +
                                   "-" + std::to_string(key.Birth));
}

void RemoveIdleLockFiles(const std::string& dir, const TTrust& trust) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(folder))
        if (std::string_view(entry->d_name).substr(0, kLockPrefix.size()) == kLockPrefix) names.emplace_back(entry->d_name);
    ::closedir(folder);
    for (const std::string& name : names) {
        const std::string path = fileio::Joined(dir, name);
        int fd = -1;
        if (TryLockFile(path, trust, nullptr, fd) != TGot::Held) continue;
        // Removed while held, as a save gives its lock up.
        ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace journal

std::unique_ptr<TVorSaveLock> TVorSaveLock::Take(const TVorFileKey& key, const struct stat& file,
                                                 const std::string& folder, const std::string& fileName,
                                                 int waitMilliseconds) {
    std::unique_ptr<TVorSaveLock> lock(new TVorSaveLock);
    const std::string cache = FallbackBackupFolder();
    const bool haveCache = !cache.empty() && fileio::MakePrivateFolder(cache) == 0;
    const std::string privatePath = haveCache ? journal::LockFileName(cache, key) : std::string();
    // Beside the file only where other users may write it too: a file only
    // its owner may write needs no more than the owner's own lock, and its
    // folder is not touched for it.
    const bool shared = (file.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !haveCache;
    std::string sharedPath = shared ? journal::LockFileName(folder, key) : std::string();
    struct stat cacheSt {}, folderSt {};
    if (haveCache && ::stat(cache.c_str(), &cacheSt) == 0 && ::stat(folder.c_str(), &folderSt) == 0 &&
        cacheSt.st_dev == folderSt.st_dev && cacheSt.st_ino == folderSt.st_ino)
        sharedPath.clear();
    const journal::TTrust own{::geteuid(), ::getegid(), false};
    const journal::TTrust sharers = journal::TTrust::Of(file);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // This user's lock first, then the one beside the file; never one
        // of them held while waiting for the other.
        TGot got = TGot::Skipped;
        if (!privatePath.empty()) {
            got = TryLockFile(privatePath, own, &file, lock->private_.Fd);
            if (got == TGot::Held) lock->private_.Path = privatePath;
        }
        if (got != TGot::Busy && !sharedPath.empty()) {
            got = TryLockFile(sharedPath, sharers, &file, lock->shared_.Fd);
            if (got == TGot::Held) lock->shared_.Path = sharedPath;
            if (got == TGot::Busy) Release(lock->private_);
        }
        if (got != TGot::Busy) return lock;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited >= waitMilliseconds) return nullptr;
        TVorSaveLockWaiting waiting;
        {
            const std::lock_guard<std::mutex> hold(gWaitingMutex);
            waiting = Waiting();
        }
        if (waiting && !waiting(fileName, waited)) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TVorSaveLock::~TVorSaveLock() {
    Release(shared_);
    Release(private_);
}

void TVorSaveLock::Release(THeld& held) noexcept {
    if (held.Fd < 0) return;
    // Removed while still held: a save waiting for it then finds the name
    // gone, or leading to a new lock file, and takes that one.
    if (!held.Path.empty()) ::unlink(held.Path.c_str());
    ::close(held.Fd);
    held.Fd = -1;
    held.Path.clear();
}

}  // namespace vor
