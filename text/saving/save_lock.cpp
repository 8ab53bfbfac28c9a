#include "text/saving/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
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

#include "text/saving/file_access.h"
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

std::string& ChosenLockFolder() {
    static std::string folder;  // "": the machine's
    return folder;
}

// What a look at a lock file, or a try to take it, found: Opened and Missing are the looks' own.
enum class TGot { Held, Busy, Blocked, Skipped, Foreign, Again, Opened, Missing };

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

// Opens the lock file `leaf` of the folder open as `dir` that exists already, for locking (`flags`). It is judged by
// its owner before anything is opened: whatever a user its saves do not trust (`trust`: who may write the file) put
// there, of any kind, is Foreign, in no one's way, and so is a file with other names, which anyone who may read and
// write one of them may have linked there. Only a lock file of a trusted user is then opened, and that very file,
// through its descriptor, never through the name again (which may lead elsewhere by then). Where this saver may not
// open it as asked, a look decides: held (Busy) where a save holds it or it cannot be read at all, else Foreign.
TGot OpenExisting(int dir, const std::string& leaf, const journal::TTrust& trust, int& fd, struct stat& st,
                  int flags = O_RDWR) {
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? TGot::Missing : TGot::Skipped;
    if (!trust.Accepts(st) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return TGot::Foreign;
    if (!LooksLikeLockFile(st)) return TGot::Blocked;
    const fileio::TFdGuard look(::openat(dir, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat seen {};
    // Gone or replaced since it was looked at: looked at anew.
    if (::fstat(look.Get(), &seen) != 0 || seen.st_dev != st.st_dev || seen.st_ino != st.st_ino) return TGot::Missing;
    // Without /proc only the name could reach the file: no lock file here.
    const std::string self = "/proc/self/fd/" + std::to_string(look.Get());
    const auto open = [&](int how) { return ::open(self.c_str(), how | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); };
    fileio::TFdGuard guard(open(flags));
    if (guard.Get() < 0 && errno == EACCES && flags != O_RDONLY) {
        const fileio::TFdGuard reading(open(O_RDONLY));
        return reading.Get() >= 0 && !SaveHolds(reading.Get()) ? TGot::Foreign : TGot::Busy;
    }
    // Not yet readable: its maker is just taking it.
    if (guard.Get() < 0) return errno == EACCES ? TGot::Busy : TGot::Skipped;
    if (::fstat(guard.Get(), &seen) != 0 || seen.st_dev != st.st_dev || seen.st_ino != st.st_ino) return TGot::Skipped;
    fd = guard.Release();
    return TGot::Opened;
}

// Makes the lock file `leaf` in the folder open as `dir`: 0600, so that no one else locks it before this call, which
// opens it to readers once it holds it. Missing when another made one meanwhile.
TGot MakeNew(int dir, const std::string& leaf, int& fd, struct stat& st) {
    const int made =
        ::openat(dir, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (made < 0) return errno == EEXIST ? TGot::Missing : TGot::Skipped;
    fileio::TFdGuard guard(made);
    // (Should it not tell its own identity, it stays as an idle lock file that a later opening removes.)
    if (::fstat(made, &st) != 0) return TGot::Skipped;
    fd = guard.Release();
    return TGot::Opened;
}

// Locks the lock file open as `fd` (`st`), `leaf` in `dir`: Held (`held` then has it) where it is still a lock file and
// still the one the name leads to, Again where its holder removed it meanwhile, Foreign where only a reader's lock
// keeps it. One this call made (`made`) then becomes readable by everyone, so that every saver can tell it held, and
// stays writable by its maker alone.
TGot LockOpened(int dir, const std::string& leaf, int fd, const struct stat& st, bool made, int& held) {
    fileio::TFdGuard guard(fd);
    const journal::TLock got = journal::TryLock(fd);
    if (got == journal::TLock::Unsupported) return TGot::Skipped;
    if (got == journal::TLock::Busy) return SaveHolds(fd) ? TGot::Busy : TGot::Foreign;
    struct stat locked {}, now {};
    if (::fstat(fd, &locked) != 0 || !LooksLikeLockFile(locked)) return TGot::Blocked;
    if (::fstatat(dir, leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino)
        return TGot::Again;
    if (made) fileaccess::OnlyItsMode(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    held = guard.Release();
    return TGot::Held;
}

// Takes the lock of one lock file without waiting. Skipped where no lock file can be had there (a folder that takes no
// new file, a file system without locks); Blocked where something else of a trusted user's has the lock file's name;
// Foreign where a stranger's thing has it, or an idle lock file this saver may not take. With `make`, a missing lock
// file is made; without it only an existing one is taken.
TGot TryLockFile(int dir, const std::string& leaf, const journal::TTrust& trust, bool make, int& held) {
    if (dir < 0) return TGot::Skipped;
    // A lock file removed between opening and locking it is opened anew;
    // a few rounds, since every round means that a save just ended.
    for (int round = 0; round < 16; ++round) {
        int fd = -1;
        struct stat st {};
        TGot opened = OpenExisting(dir, leaf, trust, fd, st);
        const bool made = opened == TGot::Missing;
        if (made) {
            if (!make) return TGot::Skipped;
            opened = MakeNew(dir, leaf, fd, st);
            if (opened == TGot::Missing) continue;
        }
        if (opened != TGot::Opened) return opened;
        const TGot got = LockOpened(dir, leaf, fd, st, made, held);
        if (got != TGot::Again) return got;
    }
    return TGot::Busy;
}

// Where a stranger's thing has the lock file's name: a lock file `leaf`-XXXXXX under a name no one can foresee (`leaf`
// then holds it), made and locked before anyone else may open it.
TGot LockUnforeseen(int dir, std::string& leaf, int& held) {
    leaf += "-XXXXXX";
    const int fd = fileio::MakeUniqueFile(dir, leaf);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return TGot::Skipped;
    }
    const TGot got = LockOpened(dir, leaf, fd, st, true, held);
    return got == TGot::Again || got == TGot::Foreign ? TGot::Busy : got;
}

// Whether the folder open as `dir` can be listed (an O_PATH descriptor cannot be read: one of its own).
bool Listable(int dir) { return fileio::TFdGuard(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Get() >= 0; }

enum class TOthers { None, Wait, GiveWay };

// After taking the lock file `mine` of the folder open as `dir`: whether a save holds another lock file of the same
// file there (`fixed`, or `fixed`-XXXXXX), one of a user `trust` accepts; a trusted one this saver cannot read counts
// as held. Of two such saves the one of the greater name gives way, the other waits for it. Everyone else's entries
// cost a look at their owner.
TOthers OtherHolders(int dir, const std::string& fixed, const std::string& mine, const journal::TTrust& trust) {
    TOthers found = TOthers::None;
    for (const std::string& leaf : fileio::LeavesIn(dir)) {
        if (leaf == mine || !leaf.starts_with(fixed) || (leaf.size() > fixed.size() && leaf[fixed.size()] != '-') ||
            !journal::IsLockFileName(leaf))
            continue;
        int fd = -1;
        struct stat st {};
        const TGot seen = OpenExisting(dir, leaf, trust, fd, st, O_RDONLY);
        const fileio::TFdGuard guard(fd);
        if (seen != TGot::Busy && (seen != TGot::Opened || !SaveHolds(fd))) continue;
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

void RemoveIdleLockFiles(int dir, const TTrust& trust, std::string_view prefix) {
    for (const std::string& name : fileio::LeavesIn(dir)) {
        if (!IsLockFileName(name) || !name.starts_with(prefix)) continue;
        int fd = -1;
        // Only a lock file (regular, empty, one link) is taken, so only one is removed.
        if (TryLockFile(dir, name, trust, false, fd) != TGot::Held) continue;
        // Removed while held, as a save gives its lock up.
        RemoveIfStillNamed(fd, dir, name);
        ::close(fd);
    }
}

int OpenLockFolder(std::string& path) {
    const std::string& chosen = ChosenLockFolder();
    const std::vector<std::string> machine{"/run/lock", "/dev/shm", "/tmp"};
    for (const std::string& folder : chosen.empty() ? machine : std::vector<std::string>{chosen}) {
        fileio::TFdGuard fd(::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        constexpr mode_t kOpen = S_ISVTX | S_IWOTH | S_IXOTH;
        if (fd.Get() < 0 || (chosen.empty() && (::fstat(fd.Get(), &st) != 0 || st.st_uid != 0 || (st.st_mode & kOpen) != kOpen)))
            continue;
        path = folder;
        return fd.Release();
    }
    return -1;
}

}  // namespace journal

void SetSaveLockFolder(const std::string& folder) { ChosenLockFolder() = folder; }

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
    std::string machine;
    const fileio::TFdGuard meeting(journal::OpenLockFolder(machine));
    const std::string leaf = fileio::LeafOf(journal::LockFileName(".", key));
    // Beside the file too where other users may write it (peers on other machines of a network file system meet only
    // there), or where this machine has no meeting folder; never twice in one folder.
    struct stat meetingSt {}, folderSt {};
    const bool inMeeting = ::fstat(meeting.Get(), &meetingSt) == 0 && ::fstat(folderFd, &folderSt) == 0 &&
                           meetingSt.st_dev == folderSt.st_dev && meetingSt.st_ino == folderSt.st_ino;
    const bool beside = (fileaccess::OthersMayWrite(file) || meeting.Get() < 0) && !inMeeting;
    const journal::TTrust sharers = journal::TTrust::Of(file);
    const struct {
        int Dir;
        const std::string& Path;
        THeld& Held;
    } places[] = {{meeting.Get(), machine, lock->meeting_}, {beside ? folderFd : -1, folder, lock->shared_}};
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The meeting folder's lock first, then the one beside the file, by the same rules; never one of them held
        // while waiting for the other, but where a save of a greater lock file's name holds it too (that one gives way,
        // or ends: only the look again then). Something else of a trusted user's under a lock file's name counts as a
        // lock held: it may go again (its planter removing it), else the save fails naming it.
        std::string blocker;
        TGot got = TGot::Skipped;
        for (const auto& place : places) {
            if (place.Dir < 0) continue;
            std::string mine = leaf;
            const bool holding = place.Held.Fd >= 0;
            got = holding ? TGot::Held : TryLockFile(place.Dir, mine, sharers, true, place.Held.Fd);
            // A stranger's thing under the name: another name, where the other saves can find it (else it blocks).
            if (got == TGot::Foreign) got = Listable(place.Dir) ? LockUnforeseen(place.Dir, mine, place.Held.Fd) : TGot::Blocked;
            if (got == TGot::Held && !holding) place.Held.Hold(place.Dir, mine, fileio::Joined(place.Path, mine));
            const TOthers others =
                got == TGot::Held ? OtherHolders(place.Dir, leaf, place.Held.Leaf, sharers) : TOthers::None;
            if (others == TOthers::GiveWay) Release(place.Held);
            if (others != TOthers::None) got = TGot::Busy;
            if (got == TGot::Blocked) blocker = journal::LockFileName(place.Path, key);
            if (got != TGot::Busy && got != TGot::Blocked) continue;
            if (got == TGot::Blocked || place.Held.Fd < 0) Release(lock->meeting_), Release(lock->shared_);
            break;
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
    Release(meeting_);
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

// Whether `user` may remove entries of the folder `st` (its owner may give himself the permission).
bool MayWriteFolder(uid_t user, const struct stat& st) {
    constexpr mode_t kGroupBits = S_IWGRP | S_IXGRP, kOtherBits = S_IWOTH | S_IXOTH;
    if (user == 0 || user == st.st_uid || (st.st_mode & kOtherBits) == kOtherBits) return true;
    const std::vector<gid_t> groups = fileaccess::GroupsOf(user);
    return (st.st_mode & kGroupBits) == kGroupBits && std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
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
