#include "text/saving/save_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "text/saving/file_access.h"
#include "text/saving/file_error.h"
#include "text/saving/file_io.h"

namespace vor {

namespace {

std::mutex gWaitingMutex;
TVorSaveLockWaiting& Waiting() {
    static TVorSaveLockWaiting waiting;
    return waiting;
}

std::string gLockFolder;  // "": the machine's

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

// Opens the lock file `leaf` of the folder open as `dir` that exists already, for locking (`flags`), judged by its owner
// before anything is opened: whatever a user its saves do not trust (`trust`) put there is Foreign, in no one's way, as
// is a file with other names, which anyone who may read and write one of them may have linked there. Only a trusted
// lock file is opened, through its descriptor, never the name again. One this saver may not open as asked counts as
// held (Busy) where a save holds it or it cannot be read at all, else as Foreign.
TGot OpenExisting(int dir, const std::string& leaf, const journal::TTrust& trust, int& fd, struct stat& st,
                  int flags = O_RDWR) {
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? TGot::Missing : TGot::Skipped;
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

// Makes the lock file `leaf` in the folder open as `dir` (`unique`: `leaf`-XXXXXX, no one can foresee it): 0600, so
// that no one else locks it before this call, which then opens it to readers. Missing when another made one meanwhile.
TGot MakeNew(int dir, std::string& leaf, int& fd, struct stat& st, bool unique = false) {
    if (unique) leaf += "-XXXXXX";
    fileio::TFdGuard guard(unique ? fileio::MakeUniqueFile(dir, leaf)
                                  : ::openat(dir, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                                                                    O_NOCTTY | O_NONBLOCK, 0600));
    if (guard.Get() < 0) return errno == EEXIST && !unique ? TGot::Missing : TGot::Skipped;
    // (Should it not tell its own identity, it stays as an idle lock file that a later opening removes.)
    if (::fstat(guard.Get(), &st) != 0) return TGot::Skipped;
    fd = guard.Release();
    return TGot::Opened;
}

// Locks the lock file open as `fd` (`st`), `leaf` in `dir`: Held (`held` then has it) where it is still a lock file and
// still the one the name leads to, Again where its holder removed it meanwhile, Foreign where only a reader's lock
// keeps it. One this call made (`made`) becomes readable by everyone (who can then tell it held), writable by its maker.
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
TGot TryLockFile(int dir, std::string leaf, const journal::TTrust& trust, bool make, int& held) {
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
    int fd = -1;
    struct stat st {};
    const TGot made = MakeNew(dir, leaf, fd, st, true);
    const TGot got = made == TGot::Opened ? LockOpened(dir, leaf, fd, st, true, held) : made;
    return got == TGot::Again || got == TGot::Foreign ? TGot::Busy : got;
}

// Whether the folder open as `dir` can be listed (an O_PATH descriptor cannot be read: one of its own).
bool Listable(int dir) { return fileio::TFdGuard(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Get() >= 0; }

// The inodes a write lock is held on now, as the system's table of locks tells them: nothing where it cannot be read.
std::optional<std::set<uint64_t>> WriteLocked() {
    std::ifstream table("/proc/locks");
    std::set<uint64_t> inodes;
    // "1: OFDLCK ADVISORY WRITE -1 fe:00:9805861 0 EOF"; a waiter's line ("1: -> POSIX ...") holds nothing.
    for (std::string line, number, kind, advisory, mode, pid, where; std::getline(table, line);)
        if (std::istringstream(line) >> number >> kind >> advisory >> mode >> pid >> where && kind != "->" &&
            mode == "WRITE")
            inodes.insert(std::strtoull(where.substr(where.rfind(':') + 1).c_str(), nullptr, 10));
    return table.eof() ? std::optional(inodes) : std::nullopt;
}

enum class TOthers { None, Wait, GiveWay };

// After taking the lock file `mine` (open as `own`) of the folder open as `dir`: whether a save holds another lock file
// of the same file there (`fixed`, or `fixed`-XXXXXX), one of a user `trust` accepts; a trusted one this saver cannot
// read counts as held. Of two such saves the one of the greater name gives way, the other waits for it. Where the
// table of locks shows this saver's own lock under the inode the listing gives its name, a name whose inode no write
// lock is held on is passed by unlooked at: whatever anyone left there costs no more than the listing.
TOthers OtherHolders(int dir, const std::string& fixed, const std::string& mine, int own, const journal::TTrust& trust) {
    std::vector<uint64_t> inodes;
    const std::vector<std::string> leaves = fileio::LeavesIn(dir, &inodes);
    std::optional<std::set<uint64_t>> locked = WriteLocked();
    const size_t self = std::find(leaves.begin(), leaves.end(), mine) - leaves.begin();
    struct stat st {};
    if (self == leaves.size() || ::fstat(own, &st) != 0 || inodes[self] != st.st_ino || !locked ||
        !locked->count(st.st_ino))
        locked.reset();
    TOthers found = TOthers::None;
    for (size_t i = 0; i < leaves.size(); ++i) {
        const std::string& leaf = leaves[i];
        if (i == self || !leaf.starts_with(fixed) || (leaf.size() > fixed.size() && leaf[fixed.size()] != '-') ||
            (locked && !locked->count(inodes[i])) || !journal::IsLockFileName(leaf))
            continue;
        int fd = -1;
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
    if (!leaf.starts_with(kLockPrefix)) return false;
    leaf.remove_prefix(kLockPrefix.size());
    // Device, inode and birth: three decimal numbers, each at most as long as the largest 64-bit one; then perhaps a
    // dash and six letters or digits, a name no one foresees where a stranger's thing has the first.
    for (int part = 0; part < 3; ++part) {
        if (part > 0 && !leaf.starts_with('-')) return false;
        leaf.remove_prefix(part > 0 ? 1 : 0);
        const size_t digits = std::min(leaf.find_first_not_of("0123456789"), leaf.size());
        if (digits == 0 || digits > 20) return false;
        leaf.remove_prefix(digits);
    }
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
    for (const std::string machine : {"/run/lock", "/dev/shm", "/tmp"}) {
        const std::string& folder = gLockFolder.empty() ? machine : gLockFolder;
        fileio::TFdGuard fd(::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        constexpr mode_t kOpen = S_ISVTX | S_IWOTH | S_IXOTH;
        if (fd.Get() >= 0 && (!gLockFolder.empty() || (::fstat(fd.Get(), &st) == 0 && st.st_uid == 0 &&
                                                       (st.st_mode & kOpen) == kOpen)))
            return path = folder, fd.Release();
    }
    return -1;
}

}  // namespace journal

void SetSaveLockFolder(const std::string& folder) { gLockFolder = folder; }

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
    const std::tuple<int, const std::string&, THeld&> places[] = {{meeting.Get(), machine, lock->meeting_},
                                                                   {beside ? folderFd : -1, folder, lock->shared_}};
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The meeting folder's lock first, then the one beside the file, by the same rules; never one of them held
        // while waiting for the other, but where a save of a greater lock file's name holds it too (that one gives way,
        // or ends: only the look again then). Something else of a trusted user's under a lock file's name counts as a
        // lock held: it may go again (its planter removing it), else the save fails naming it.
        std::string blocker;
        TGot got = TGot::Skipped;
        for (const auto& [dir, path, held] : places) {
            if (dir < 0) continue;
            std::string mine = leaf;
            const bool holding = held.Fd >= 0;
            got = holding ? TGot::Held : TryLockFile(dir, mine, sharers, true, held.Fd);
            // A stranger's thing under the name: another name, where the other saves can find it (else it blocks).
            if (got == TGot::Foreign) got = Listable(dir) ? LockUnforeseen(dir, mine, held.Fd) : TGot::Blocked;
            if (got == TGot::Held && !holding) held.Hold(dir, mine, fileio::Joined(path, mine));
            const TOthers others =
                got == TGot::Held ? OtherHolders(dir, leaf, held.Leaf, held.Fd, sharers) : TOthers::None;
            if (others == TOthers::GiveWay) Release(held);
            if (others != TOthers::None) got = TGot::Busy;
            if (got == TGot::Blocked) blocker = journal::LockFileName(path, key);
            if (got != TGot::Busy && got != TGot::Blocked) continue;
            if (got == TGot::Blocked || held.Fd < 0) Release(lock->meeting_), Release(lock->shared_);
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

EVorSaveLockBlocked::EVorSaveLockBlocked(const std::string& fileName, std::string blocker)
    : EVorFileError("Cannot save file " + fileio::Quoted(fileName) +
                        ": something other than a lock file has its lock file's name: " + blocker,
                    ffSystem, EBUSY),
      Blocker(std::move(blocker)) {}

}  // namespace vor
