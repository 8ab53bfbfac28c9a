#include "text/saving/save_calls.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vor {

namespace {

std::string gFallbackBackupFolder;  // empty: the default below

int SystemRename(int fromDir, const char* from, int toDir, const char* to, bool noReplace) {
    if (!noReplace) return ::renameat(fromDir, from, toDir, to);
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that flag: a hard link is made only where no name is; without hard links either, the unique
    // part of the name keeps it apart.
    if (::linkat(fromDir, from, toDir, to, 0) == 0) return ::unlinkat(fromDir, from, 0);
    if (errno == EEXIST) return -1;
    return ::renameat(fromDir, from, toDir, to);
}

int SystemUnlink(int dir, const char* name) { return ::unlinkat(dir, name, 0); }

int SystemSetAcl(int fd, const char* acl, size_t size) {
    constexpr const char* kName = "system.posix_acl_access";
    // No ACL: the one the file has goes.
    if (size == 0) return ::fremovexattr(fd, kName);
    return ::fsetxattr(fd, kName, acl, size, 0);
}

uint64_t SystemDeviceOf(const struct stat& st) { return static_cast<uint64_t>(st.st_dev); }

uint64_t SystemBirthOf(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0) return 0;
    return static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
}

int SystemAllocate(int fd, off_t size) {
    if (size <= 0) return 0;
    // The call itself, not posix_fallocate: where a file system cannot reserve room, its emulation would write into the
    // file. The length stays: a copy stopped half-way leaves only old and new bytes.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : -1;
}

int SystemWriteLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from the start, to the end (a length of 0)
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

constexpr detail::TSaveCalls kSystemSaveCalls{::write,         ::pwrite,       ::fsync,      ::ftruncate, SystemRename,
                                              SystemDeviceOf,  SystemBirthOf,  SystemUnlink, SystemAllocate,
                                              ::fchown,        SystemSetAcl,   ::fchmod,     SystemWriteLock,
                                              nullptr};
detail::TSaveCalls gSaveCalls = kSystemSaveCalls;

}  // namespace

detail::TSaveCalls& detail::SaveCalls() { return gSaveCalls; }
const detail::TSaveCalls& detail::SystemSaveCalls() { return kSystemSaveCalls; }

namespace {

// The home the user database gives this process's user; "" where it gives none.
std::string DatabaseHome() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    const bool known = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
    return known && found->pw_dir != nullptr ? found->pw_dir : std::string();
}

std::string CacheBelow(const std::string& home) { return home.starts_with('/') ? home + "/.cache/QMV/Vorlindo" : ""; }

}  // namespace

std::string FallbackBackupFolder(size_t* own, bool database) {
    if (own != nullptr) *own = gFallbackBackupFolder.empty() ? 2 : 1;
    if (!gFallbackBackupFolder.empty()) return database ? std::string() : gFallbackBackupFolder;
    if (database) return CacheBelow(DatabaseHome());
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/QMV/Vorlindo";
    const char* home = std::getenv("HOME");
    return CacheBelow(home != nullptr && home[0] == '/' ? home : DatabaseHome());
}

void SetFallbackBackupFolder(const std::string& folder) { gFallbackBackupFolder = folder; }

}  // namespace vor
