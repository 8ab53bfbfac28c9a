#include "text/saving/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/saving/file_error.h"
#include "text/saving/file_io.h"
#include "text/saving/save_calls.h"

namespace vor {

namespace {

std::mutex gWaitingMutex;
TVorSaveLockWaiting& Waiting() {
    static TVorSaveLockWaiting waiting;
    return waiting;
}

enum class TGot { Held, Busy, Blocked, Skipped, Foreign, Again };

// Whether what `st` describes may serve as a lock file: a regular file, empty, with no other name. Anything else under
// a lock file's name (a link to another file, the file itself, a pipe, a device, a folder, a file with content) is
// somebody's, and is neither opened for writing nor changed.
bool LooksLikeLockFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == 0; }

// Whether a save holds the open lock file: a write lock on it. A read lock (a reader's, who may not write the file) is
// no save's, and while it lasts no save can hold that file.
bool SaveHolds(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

enum class TOpen { Opened, Missing, Blocked, Skipped, Foreign, Busy };

// Opens the lock file `leaf` of the folder open as `dir` that exists already, for locking (`flags`). The name is looked
// at without opening what it leads to; only a lock file is then opened, and that very file, through its descriptor,
// never through the name again (which may lead elsewhere by then). Beside a shared file (`trust` knows the file),
// whatever a user its saves do not trust put there is Foreign: in no one's way. In this user's own folder anything
// else is in the way.
TOpen OpenExisting(int dir, const std::string& leaf, const journal::TTrust& trust, int& fd, struct stat& st,
                   int flags = O_RDWR) {
    const int look = ::openat(dir, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (look < 0) return errno == ENOENT ? TOpen::Missing : TOpen::Skipped;
    const fileio::TFdGuard lookGuard(look);
    if (::fstat(look, &st) != 0) return TOpen::Skipped;
    const bool trusted = trust.Accepts(st);
    if (!trusted && trust.File) return TOpen::Foreign;
    if (!LooksLikeLockFile(st)) return TOpen::Blocked;
    if (!trusted) return TOpen::Skipped;
    // Without /proc only the name could reach the file: no lock file here.
    const std::string self = "/proc/self/fd/" + std::to_string(look);
    const int opened = ::open(self.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Not yet shared: its maker is just taking it.
    if (opened < 0) return errno == EACCES ? TOpen::Busy : TOpen::Skipped;
    fileio::TFdGuard guard(opened);
    struct stat again {};
    if (::fstat(opened, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) return TOpen::Skipped;
    fd = guard.Release();
    return TOpen::Opened;
}

// Makes the lock file `leaf` in the folder open as `dir`: 0600, so that no one else locks it before this call, which
// shares it once it holds it. Missing when another made one meanwhile.
TOpen MakeNew(int dir, const std::string& leaf, int& fd, struct stat& st) {
    const int made =
        ::openat(dir, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (made < 0) return errno == EEXIST ? TOpen::Missing : TOpen::Skipped;
    fileio::TFdGuard guard(made);
    // (Should it not tell its own identity, it stays as an idle lock file that a later opening removes.)
    if (::fstat(made, &st) != 0) return TOpen::Skipped;
    fd = guard.Release();
    return TOpen::Opened;
}

// Locks the lock file open as `fd` (`st`), `leaf` in `dir`: Held (`held` then has it) where it is still a lock file and
// still the one the name leads to, Again where its holder removed it meanwhile. One this call made (`made`, the file's
// access) is then shared like the file: whoever may write the file may take its lock.
TGot LockOpened(int dir, const std::string& leaf, int fd, const struct stat& st, const journal::TTrust& trust,
                const TVorFileAccess* made, int& held) {
    fileio::TFdGuard guard(fd);
    const journal::TLock got = journal::TryLock(fd);
    if (got == journal::TLock::Unsupported) return TGot::Skipped;
    if (got == journal::TLock::Busy) return trust.File && !SaveHolds(fd) ? TGot::Foreign : TGot::Busy;
    struct stat locked {}, now {};
    if (::fstat(fd, &locked) != 0 || !LooksLikeLockFile(locked)) return TGot::Blocked;
    if (::fstatat(dir, leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino)
        return TGot::Again;
    if (made != nullptr) fileaccess::ShareLike(fd, *made);
    held = guard.Release();
    return TGot::Held;
}

// Takes the lock of one lock file without waiting. Skipped where no lock file can be had there (a folder that takes no
// new file, another's file in this user's own folder, a file system without locks); Blocked where something else has
// the lock file's name; Foreign where a stranger's thing has it or a stranger's read lock keeps it. With `file`, a
// missing lock file is made, shared like that file; without it only an existing one is taken.
TGot TryLockFile(int dir, const std::string& leaf, const journal::TTrust& trust, const TVorFileAccess* file,
                 int& held) {
    if (dir < 0) return TGot::Skipped;
    // A lock file removed between opening and locking it is opened anew;
    // a few rounds, since every round means that a save just ended.
    for (int round = 0; round < 16; ++round) {
        int fd = -1;
        struct stat st {};
        TOpen opened = OpenExisting(dir, leaf, trust, fd, st);
        const bool made = opened == TOpen::Missing;
        if (made) {
            if (file == nullptr) return TGot::Skipped;
            opened = MakeNew(dir, leaf, fd, st);
            if (opened == TOpen::Missing) continue;
        }
        if (opened == TOpen::Blocked) return TGot::Blocked;
        if (opened == TOpen::Busy) return TGot::Busy;
        if (opened == TOpen::Foreign) return TGot::Foreign;
        if (opened != TOpen::Opened) return TGot::Skipped;
        const TGot got = LockOpened(dir, leaf, fd, st, trust, made ? file : nullptr, held);
        if (got != TGot::Again) return got;
    }
    return TGot::Busy;
}

// Where a stranger's thing has the lock file's name: a lock file `leaf`-XXXXXX under a name no one can foresee (`leaf`
// then holds it), made and locked before anyone else may open it.
TGot LockUnforeseen(int dir, std::string& leaf, const journal::TTrust& trust, const TVorFileAccess& file, int& held) {
    leaf += "-XXXXXX";
    const int fd = fileio::MakeUniqueFile(dir, leaf);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return TGot::Skipped;
    }
    const TGot got = LockOpened(dir, leaf, fd, st, trust, &file, held);
    return got == TGot::Again || got == TGot::Foreign ? TGot::Busy : got;
}

enum class TOthers { None, Wait, GiveWay };

// After taking the lock file `mine` of the folder open as `dir`: whether a save holds another lock file of the same
// file there (`fixed`, or `fixed`-XXXXXX), one of a user `trust` accepts. Of two such saves the one of the greater name
// gives way, the other waits for it.
TOthers OtherHolders(int dir, const std::string& fixed, const std::string& mine, const journal::TTrust& trust) {
    TOthers found = TOthers::None;
    for (const std::string& leaf : fileio::LeavesIn(dir)) {
        if (leaf == mine || !(leaf == fixed || leaf.starts_with(fixed + "-")) || !journal::IsLockFileName(leaf))
            continue;
        int fd = -1;
        struct stat st {};
        if (OpenExisting(dir, leaf, trust, fd, st, O_RDONLY) != TOpen::Opened) continue;
        const fileio::TFdGuard guard(fd);
        if (!SaveHolds(fd)) continue;
        if (mine > leaf) return TOthers::GiveWay;
        found = TOthers::Wait;
    }
    return found;
}

void RemoveIfStillNamed(int fd, int dir, const std::string& leaf) noexcept {
    // Only while the name still leads to the held file: whatever another put under the name since stays.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::fstatat(dir, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlinkat(dir, leaf.c_str(), 0);
}

}  // namespace

TVorSaveLockWaiting SetSaveLockWaiting(TVorSaveLockWaiting waiting) {
    const std::lock_guard<std::mutex> hold(gWaitingMutex);
    return std::exchange(Waiting(), std::move(waiting));
}

namespace journal {

namespace {
constexpr std::string_view kLockPrefix = ".vor-lock-";
}

std::string LockFileName(const std::string& dir, const TVorFileKey& key) {
    return fileio::Joined(dir, std::string(kLockPrefix) + std::to_string(key.Device) + "-" + std::to_string(key.Inode) +
                                   "-" + std::to_string(key.Birth));
}

bool IsLockFileName(std::string_view leaf) {
    if (leaf.substr(0, kLockPrefix.size()) != kLockPrefix) return false;
    leaf.remove_prefix(kLockPrefix.size());
    // Device, inode and birth: three decimal numbers, each at most as long as the largest 64-bit one, and nothing else.
    constexpr size_t kMaxDigits = 20;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (leaf.empty() || leaf.front() != '-') return false;
            leaf.remove_prefix(1);
        }
        size_t digits = 0;
        while (digits < leaf.size() && leaf[digits] >= '0' && leaf[digits] <= '9') ++digits;
        if (digits == 0 || digits > kMaxDigits) return false;
        leaf.remove_prefix(digits);
    }
    // A name no one foresees, where a stranger's thing has the first.
    return leaf.empty() || (leaf.size() == 7 && leaf[0] == '-' && std::all_of(leaf.begin() + 1, leaf.end(), [](char c) {
                                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                            }));
}

void RemoveIdleLockFiles(int dir, const TTrust& trust) {
    for (const std::string& name : fileio::LeavesIn(dir)) {
        if (!IsLockFileName(name)) continue;
        int fd = -1;
        // Only a lock file (regular, empty, one link) is taken, so only one is removed.
        if (TryLockFile(dir, name, trust, nullptr, fd) != TGot::Held) continue;
        // Removed while held, as a save gives its lock up.
        RemoveIfStillNamed(fd, dir, name);
        ::close(fd);
    }
}

}  // namespace journal

std::unique_ptr<TVorSaveLock> TVorSaveLock::Take(const TVorFileKey& key, const TVorFileAccess& file,
                                                 const std::string& folder, const std::string& fileName,
                                                 int waitMilliseconds, std::string* blockedBy) {
    const int fd = fileio::OpenFolder(folder);
    const fileio::TFdGuard guard(fd);
    return Take(key, file, fd, folder, fileName, waitMilliseconds, blockedBy);
}

std::unique_ptr<TVorSaveLock> TVorSaveLock::Take(const TVorFileKey& key, const TVorFileAccess& file, int folderFd,
                                                 const std::string& folder, const std::string& fileName,
                                                 int waitMilliseconds, std::string* blockedBy) {
    if (blockedBy != nullptr) blockedBy->clear();
    std::unique_ptr<TVorSaveLock> lock(new TVorSaveLock);
    const std::string cache = FallbackBackupFolder();
    const int cacheFd = fileio::OpenCacheFolder(true);
    const fileio::TFdGuard cacheGuard(cacheFd);
    const bool haveCache = cacheFd >= 0;
    const std::string leaf = fileio::LeafOf(journal::LockFileName(".", key));
    // Beside the file only where other users may write it too: a file only its owner may write needs no more than the
    // owner's own lock, and its folder is not touched for it.
    bool shared = (fileaccess::OthersMayWrite(file) || !haveCache) && folderFd >= 0;
    struct stat cacheSt {}, folderSt {};
    if (shared && haveCache && ::fstat(cacheFd, &cacheSt) == 0 && ::fstat(folderFd, &folderSt) == 0 &&
        cacheSt.st_dev == folderSt.st_dev && cacheSt.st_ino == folderSt.st_ino)
        shared = false;
    const std::string privatePath = haveCache ? journal::LockFileName(cache, key) : std::string();
    const std::string sharedPath = shared ? journal::LockFileName(folder, key) : std::string();
    const journal::TTrust own, sharers = journal::TTrust::Of(file);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // This user's lock first, then the one beside the file; never one of them held while waiting for the other,
        // but where a save of a greater lock file's name holds it too (that one gives way, or ends: only the look
        // again then). Something else of a trusted user's under a lock file's name counts as a lock held: it may go
        // again (its planter removing it), else the save fails naming it.
        std::string blocker;
        TGot got = TGot::Skipped;
        const bool holding = lock->shared_.Fd >= 0;
        if (haveCache && !holding) {
            got = TryLockFile(cacheFd, leaf, own, &file, lock->private_.Fd);
            if (got == TGot::Held) lock->private_.Hold(cacheFd, leaf, privatePath);
            if (got == TGot::Blocked) blocker = privatePath;
        }
        if ((got == TGot::Held || got == TGot::Skipped) && shared) {
            std::string mine = leaf;
            got = holding ? TGot::Held : TryLockFile(folderFd, mine, sharers, &file, lock->shared_.Fd);
            // A stranger's thing under the name: another name, where the other saves can find it (else it blocks).
            if (got == TGot::Foreign && fileio::LeavesIn(folderFd).empty()) got = TGot::Blocked;
            if (got == TGot::Foreign) got = LockUnforeseen(folderFd, mine, sharers, file, lock->shared_.Fd);
            if (got == TGot::Held && !holding) lock->shared_.Hold(folderFd, mine, fileio::Joined(folder, mine));
            const TOthers others =
                got == TGot::Held ? OtherHolders(folderFd, leaf, lock->shared_.Leaf, sharers) : TOthers::None;
            if (others == TOthers::GiveWay) Release(lock->shared_);
            if (others != TOthers::None) got = TGot::Busy;
            if (got == TGot::Blocked) blocker = sharedPath;
            if ((got == TGot::Busy && lock->shared_.Fd < 0) || got == TGot::Blocked) Release(lock->private_);
        }
        if (got == TGot::Held || got == TGot::Skipped) return lock;
        const auto given = [&]() -> std::unique_ptr<TVorSaveLock> {
            if (blockedBy != nullptr) *blockedBy = blocker;
            return nullptr;
        };
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited >= waitMilliseconds) return given();
        TVorSaveLockWaiting waiting;
        {
            const std::lock_guard<std::mutex> hold(gWaitingMutex);
            waiting = Waiting();
        }
        if (waiting && !waiting(fileName, waited, blocker)) return given();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TVorSaveLock::THeld::Hold(int dir, const std::string& leaf, const std::string& path) {
    // The folder stays open while the lock is held: the lock file goes
    // from that very folder, whatever its path leads to by then.
    Dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    Leaf = leaf;
    Path = path;
}

TVorSaveLock::~TVorSaveLock() {
    Release(shared_);
    Release(private_);
}

void TVorSaveLock::Release(THeld& held) noexcept {
    if (held.Fd < 0) return;
    // Removed while still held: a save waiting for it then finds the name
    // gone, or leading to a new lock file, and takes that one.
    if (held.Dir >= 0) RemoveIfStillNamed(held.Fd, held.Dir, held.Leaf);
    ::close(held.Fd);
    held.Fd = -1;
    if (held.Dir >= 0) ::close(held.Dir);
    held.Dir = -1;
    held.Leaf.clear();
    held.Path.clear();
}

namespace {

// Whether `user` is a member of `group`, as the user database tells it.
bool InGroup(uid_t user, gid_t group) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    if (found->pw_gid == group) return true;
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 4; ++attempt) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(std::max(count, 0)));
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        }
        if (count <= static_cast<int>(groups.size()) || count > 65536) return false;
        groups.resize(static_cast<size_t>(count));
    }
    return false;
}

// Whether `user` may remove entries of the folder `st` (its owner may give himself the permission).
bool MayWriteFolder(uid_t user, const struct stat& st) {
    constexpr mode_t kGroupBits = S_IWGRP | S_IXGRP, kOtherBits = S_IWOTH | S_IXOTH;
    if (user == 0 || user == st.st_uid || (st.st_mode & kOtherBits) == kOtherBits) return true;
    return (st.st_mode & kGroupBits) == kGroupBits && InGroup(user, st.st_gid);
}

struct TFolderEntry {
    struct stat St {};
    std::string Name;
};

// The entries of the open folder `fd`, looked at without following links; false where it cannot be read or holds more
// than `budget` allows (which it is lowered by).
bool EntriesOf(int fd, int& budget, std::vector<TFolderEntry>& entries) {
    const int listed = ::dup(fd);
    if (listed < 0) return false;
    DIR* folder = ::fdopendir(listed);
    if (folder == nullptr) {
        ::close(listed);
        return false;
    }
    // From its start: the descriptor shares its place with `fd`.
    ::rewinddir(folder);
    bool whole = true;
    errno = 0;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        TFolderEntry one;
        one.Name = std::string(name);
        if (--budget < 0 || ::fstatat(fd, one.Name.c_str(), &one.St, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            break;
        }
        entries.push_back(std::move(one));
    }
    if (whole && errno != 0) whole = false;
    ::closedir(folder);
    return whole;
}

enum class TEmpty { Yes, No, Unknown };

// Whether `user` may remove everything the open folder `fd` (`st`) holds, at any depth: each folder with entries
// writable for the user, in a sticky one each entry the user's unless the folder is.
TEmpty MayEmpty(uid_t user, int fd, const struct stat& st, int& budget, int depth) {
    std::vector<TFolderEntry> entries;
    if (depth > 16 || !EntriesOf(fd, budget, entries)) return TEmpty::Unknown;
    if (entries.empty()) return TEmpty::Yes;
    if (!MayWriteFolder(user, st)) return TEmpty::No;
    const bool sticky = (st.st_mode & S_ISVTX) != 0 && user != 0 && user != st.st_uid;
    for (const TFolderEntry& entry : entries) {
        if (sticky && entry.St.st_uid != user) return TEmpty::No;
        if (!S_ISDIR(entry.St.st_mode)) continue;
        const int inner = ::openat(fd, entry.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) return TEmpty::Unknown;
        const fileio::TFdGuard guard(inner);
        struct stat innerSt {};
        if (::fstat(inner, &innerSt) != 0 || innerSt.st_dev != entry.St.st_dev || innerSt.st_ino != entry.St.st_ino)
            return TEmpty::Unknown;
        const TEmpty got = MayEmpty(user, inner, innerSt, budget, depth + 1);
        if (got != TEmpty::Yes) return got;
    }
    return TEmpty::Yes;
}

// What a folder under a lock file's name holds, and which of its owner and its folder's owner (`parent`, where it could
// be looked at) may remove it with all it holds.
void DescribeContent(const std::string& path, const struct stat& st, const struct stat* parent,
                     TVorLockBlocker& found) {
    using TContent = TVorLockBlocker::TContent;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0) {
        found.Content = TContent::Unreadable;
        return;
    }
    const fileio::TFdGuard guard(fd);
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        found.Content = TContent::Unreadable;
        return;
    }
    // Whether it holds anything: its first entry.
    std::vector<TFolderEntry> first;
    int budget = 1;
    const bool whole = EntriesOf(fd, budget, first);
    if (first.empty()) {
        if (!whole) found.Content = TContent::Unreadable;
        return;
    }
    found.Content = TContent::Holds;
    // Each of them also has to take the folder out of its own folder.
    if (parent == nullptr) return;
    std::vector<uid_t> candidates{found.Owner};
    if (found.FolderOwner != found.Owner) candidates.push_back(found.FolderOwner);
    for (const uid_t user : candidates) {
        if (user == 0 || !MayWriteFolder(user, *parent)) continue;
        budget = kBlockerEntryLimit;
        if (MayEmpty(user, fd, opened, budget, 0) == TEmpty::Yes) found.MayEmpty.push_back(user);
    }
}

}  // namespace

TVorLockBlocker DescribeLockBlocker(const std::string& path) {
    using TKind = TVorLockBlocker::TKind;
    TVorLockBlocker found;
    found.Path = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        found.HaveOwner = true;
        found.Owner = st.st_uid;
        if (S_ISDIR(st.st_mode)) found.Kind = TKind::Folder;
        else if (S_ISLNK(st.st_mode)) found.Kind = TKind::SymbolicLink;
        else if (S_ISFIFO(st.st_mode)) found.Kind = TKind::Pipe;
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) found.Kind = TKind::Device;
        else if (S_ISSOCK(st.st_mode)) found.Kind = TKind::Socket;
        else if (S_ISREG(st.st_mode) && st.st_nlink > 1) found.Kind = TKind::LinkedFile;
        else if (S_ISREG(st.st_mode) && st.st_size > 0) found.Kind = TKind::FileWithContent;
    }
    struct stat folder {};
    if (::stat(fileio::FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        found.HaveFolder = true;
        found.FolderOwner = folder.st_uid;
        found.FolderSticky = (folder.st_mode & S_ISVTX) != 0;
    }
    if (found.Kind == TKind::Folder) DescribeContent(path, st, found.HaveFolder ? &folder : nullptr, found);
    return found;
}

EVorSaveLockBlocked::EVorSaveLockBlocked(const std::string& fileName, std::string blocker)
    : EVorFileError("Cannot save file " + fileio::Quoted(fileName) +
                        ": something other than a lock file has its lock file's name: " + blocker,
                    ffSystem, EBUSY),
      Blocker(std::move(blocker)) {}

}  // namespace vor
