#include "text/saving/save_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/saving/file_access.h"
#include "text/saving/file_error.h"
#include "text/saving/file_io.h"
#include "text/saving/wait_bound.h"

namespace vor {

namespace {

std::mutex gWaitingMutex;
TVorSaveLockWaiting& Waiting() {
    static TVorSaveLockWaiting waiting;
    return waiting;
}

std::string gLockFolder;  // "": the machine's
bool gUnnamedFirst = true;  // false: lock files made as where the file system makes no unnamed files (tests)
constexpr std::string_view kLockPrefix = ".vor-lock-";

// What a look at a lock file, or a try to take it, found; Failed: none could be had (the system's error in gFailure).
// Unholdable: the file system cannot hold a lock file (the system's error in gFailure). Linkless: the file system
// counts no links, so that neither a lock file's other names nor its removal can be told there. Going: a file under
// the name reports no link (its removal under way, or a file system that counts none): the name is looked at anew.
enum class TOutcome {
    Held, Busy, Blocked, Skipped, PassedBy, Again, Opened, Missing, Going, Unreadable, Failed, Unholdable, Linkless
};
thread_local int gFailure = 0;
TOutcome Fail(int err) {
    gFailure = err != 0 ? err : EIO;
    return TOutcome::Failed;
}

// Whether what `st` describes may serve as a lock file: a regular file, empty, with no other name. Anything else under
// a lock file's name (a link to another file, the file itself, a pipe, a device, a folder, a file with content) is
// somebody's, and is neither opened for writing nor changed.
bool LooksLikeLockFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == 0; }
// Whether a lock file given another name may still be a save's: empty, and no one but its owner (a user the save
// trusts, asked apart) and root may open it for writing, which a write lock needs: no write bit for its group (where
// it has an ACL, its mask) or for others. A write lock on it is then its owner's or root's. A file others may write,
// of which anyone who may read and write it may make a link, is never asked.
bool LinkedLockFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink > 1 && st.st_size == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
// Whether the file `st` describes reports no link (unlinked): no name leads to it any more, unless its file system
// counts no links (a look by its name then finds it all the same). A removal takes the link away a moment before the
// name goes, so a look by the name may meet a file reporting none while someone removes it: of a file someone else
// may remove, that tells nothing but that it is gone or going.
bool Unlinked(const struct stat& st) { return st.st_nlink == 0; }
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
// What lies under `leaf` in the folder open as `dir`, not followed.
bool LookAt(int dir, const std::string& leaf, struct stat& st) {
    return ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}
// The same once every removal of a name in that folder that was under way has ended: a rename of the name onto itself
// that may not replace (RENAME_NOREPLACE) waits for the folder's lock, which a removal holds from taking the link away
// until the name is gone, and then changes nothing (EEXIST where the name is there, ENOENT where not), whoever asks.
bool LookAfterRemovals(int dir, const std::string& leaf, struct stat& st) {
    (void)::renameat2(dir, leaf.c_str(), dir, leaf.c_str(), RENAME_NOREPLACE);
    return LookAt(dir, leaf, st);
}

// Whether a save holds the open lock file: a write lock on it. A read lock (a reader's, who may not write the file) is
// no save's, and while it lasts no save can hold that file.
bool SaveHolds(int fd) {
    struct flock lock {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 0, .l_pid = 0};
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

// The lock files a taker found held by a save, kept open from the look that found them until no save holds them: it
// waits for them, asking their write locks alone, and looks at the names again only once none is held. Whatever
// becomes of them meanwhile (removed, given another name or another mode), each stays the file its holder holds, and
// a look at the name could miss it: a lock file made under the name then would let the taker go on beside the holder.
// At most kMost of them, so that a taker keeps few descriptors whatever a trusted writer holds: more saves of one file
// holding its lock at once are no co-writers' work, and a lock file past them is closed.
class TFoundHeld {
public:
    TFoundHeld() = default;
    ~TFoundHeld() {
        for (const int fd : fds_) ::close(fd);
    }
    TFoundHeld(const TFoundHeld&) = delete;
    TFoundHeld& operator=(const TFoundHeld&) = delete;
    void Keep(int fd) {
        if (fds_.size() < kMost) {
            fds_.push_back(fd);
        } else {
            ::close(fd);
        }
    }
    // Whether a save still holds one of them; the others are closed.
    bool StillHeld() {
        std::erase_if(fds_, [](int fd) {
            if (SaveHolds(fd)) return false;
            ::close(fd);
            return true;
        });
        return !fds_.empty();
    }

private:
    static constexpr size_t kMost = 64;
    std::vector<int> fds_;
};

// Opens again, as `how` (O_NONBLOCK: a lease breaks without a wait), the lock file `look` holds as an O_PATH
// descriptor, `leaf` in the folder open as `dir` and as `st` describes it: through /proc, or where /proc is not mounted
// (a chroot for a repair, a sandbox without it) through its name, never followed, and only while that name leads to
// that very file. -1 with errno ESTALE where the name leads elsewhere by then.
int Reopen(int look, int dir, const std::string& leaf, const struct stat& st, int how) {
    how |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const std::string self = "/proc/self/fd/" + std::to_string(look);
    const int fd = ::open(self.c_str(), how);
    if (fd >= 0 || errno != ENOENT) return fd;
    fileio::TFdGuard named(::openat(dir, leaf.c_str(), how | O_NOFOLLOW));
    struct stat seen {};
    if (named.Get() < 0 && errno == ELOOP) errno = ESTALE;
    if (named.Get() < 0) return -1;
    if (::fstat(named.Get(), &seen) != 0 || !SameFile(seen, st)) {
        errno = ESTALE;
        return -1;
    }
    return named.Release();
}

// What an open of an existing lock file that failed with `err` met: a lease another holds on it (an open that breaks
// one fails at once here), waited for as a held lock is; the name gone or replaced (looked at anew); a lock file this
// saver may not open as asked; or a failure.
TOutcome OpenFailed(int err) {
    if (err == EWOULDBLOCK) return TOutcome::Busy;
    if (err == ESTALE || err == ENOENT) return TOutcome::Missing;
    return err == EACCES ? TOutcome::Unreadable : Fail(err);
}

// Opens the lock file `leaf` of the folder open as `dir` that exists already, for locking (`flags`), judged by its
// owner before anything is opened: whatever a user its saves do not trust (`trust`) put there is PassedBy, in no one's
// way. So is a file with other names, which anyone who may read and write one of them may have linked there, unless
// only its trusted owner may have write-locked it (LinkedLockFile) and a save holds it (Busy): it is never taken.
// Only a trusted lock file is opened, through its descriptor (Reopen: by its name only without /proc, and only while
// that leads to the file looked at). One this saver may not open as asked counts as held (Busy) where a save holds it,
// else PassedBy; one it cannot even read is Unreadable, which no save holds as it looks for others (docs/saving.md,
// "Why two saves never both go on"). So does a lock file of an owner it cannot tell (unmapped), a writer's or a
// stranger's, which it never takes. One whose open another's lease holds up is Busy. One asked is Busy where a save
// holds it, whatever became of it since it was looked at (kept in `foundHeld`, where given, to be waited for); one
// found unlinked and held by no save is Missing. A file that reports no link at the look is Going: whoever's it is,
// this saver did not make it, and its removal may be under way (a file system that counts no links is told only by a
// lock file a save made itself, MadeButUnlinked).
TOutcome OpenExisting(int dir, const std::string& leaf, const journal::TTrust& trust, int& fd, struct stat& st,
                      int flags = O_RDWR, TFoundHeld* foundHeld = nullptr) {
    if (!LookAt(dir, leaf, st)) return errno == ENOENT ? TOutcome::Missing : Fail(errno);
    if (Unlinked(st)) return TOutcome::Going;
    const bool unmapped = LooksLikeLockFile(st) && trust.Unmapped(st);
    if (!unmapped && !trust.Accepts(st)) return TOutcome::PassedBy;
    const bool linked = S_ISREG(st.st_mode) && st.st_nlink > 1;
    if (linked && !LinkedLockFile(st)) return TOutcome::PassedBy;
    if (!linked && !LooksLikeLockFile(st)) return TOutcome::Blocked;
    const fileio::TFdGuard look(::openat(dir, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat seen {};
    // Gone or replaced since it was looked at: looked at anew.
    if (::fstat(look.Get(), &seen) != 0 || !SameFile(seen, st)) return TOutcome::Missing;
    const auto open = [&](int how) { return Reopen(look.Get(), dir, leaf, st, how); };
    // An owner's lock file it cannot tell, and one of other names, is only read: it is never taken.
    fileio::TFdGuard guard(open(unmapped || linked ? O_RDONLY : flags));
    const bool refused = guard.Get() < 0 && errno == EACCES;
    if (linked && refused) return TOutcome::PassedBy;
    if (linked || (flags != O_RDONLY && (unmapped || refused))) {
        // Only asked whether a save holds it: through the descriptor for reading it has, or one opened for that.
        int readable = -1;
        if (unmapped || linked)
            readable = guard.Release();
        else
            readable = open(O_RDONLY);
        fileio::TFdGuard reading(readable);
        if (reading.Get() < 0) return OpenFailed(errno);
        const bool holds = SaveHolds(reading.Get());
        if (::fstat(reading.Get(), &seen) != 0) return TOutcome::Missing;
        // Write-locked, unlinked since it was looked at or not: in use, as any held lock file.
        if (holds && foundHeld != nullptr) foundHeld->Keep(reading.Release());
        if (holds) return TOutcome::Busy;
        // Unlinked, and held by no save: the name is looked at anew.
        return Unlinked(seen) ? TOutcome::Missing : TOutcome::PassedBy;
    }
    if (guard.Get() < 0) return OpenFailed(errno);
    if (::fstat(guard.Get(), &seen) != 0 || !SameFile(seen, st)) return TOutcome::Missing;
    fd = guard.Release();
    return TOutcome::Opened;
}

void RemoveIfStillNamed(int fd, int dir, const std::string& leaf) noexcept {
    // Only while the name still leads to the held file: whatever another put under the name since stays.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && LookAt(dir, leaf, named) && SameFile(held, named))
        ::unlinkat(dir, leaf.c_str(), 0);
}

// What a lock file is taken for: a save (it must be readable by everyone before the save looks for other holders), or
// the removal of an idle one (held a moment, looked at by no one).
enum class TTakenFor { Saving, RemovingIdle };

// The mode of a held lock file: empty, readable by everyone (who can then tell it held), writable by its maker alone.
constexpr mode_t kHeldMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

// Whether everyone may read the lock file open as `fd` (`st`): read bits for all and no ACL that could take them away.
bool OpenToReaders(int fd, const struct stat& st) {
    constexpr mode_t kAllRead = S_IRUSR | S_IRGRP | S_IROTH;
    return (st.st_mode & kAllRead) == kAllRead && fileaccess::AclOf(fd) == std::optional<std::string>(std::string());
}

// Whether a refusal (`err`) to give a lock file its mode or to take its ACL away tells a file system that keeps neither
// (FUSE file systems: ENOSYS; the kernel's vfat and exfat: EPERM; others EOPNOTSUPP or EINVAL). Such a file system
// cannot hold a lock file: one there could not be told held by every saver, or could be written by others.
bool KeepsNoModes(int err) { return err == ENOSYS || err == EOPNOTSUPP || err == EPERM || err == EINVAL; }

// Gives the lock file open as `fd` the held mode without an ACL. True only where it then has exactly that, whatever the
// calls answered (a refusal to narrow counts as done where the file is no wider, which would leave it unreadable to
// others); else errno tells why, one KeepsNoModes knows where the file system refused or kept another mode.
bool GiveHeldMode(int fd) {
    const bool set = fileaccess::OnlyItsMode(fd, kHeldMode);
    const int err = errno;
    struct stat st {};
    if (!set || ::fstat(fd, &st) != 0) return false;
    if ((st.st_mode & 07777) == kHeldMode && OpenToReaders(fd, st)) return true;
    errno = KeepsNoModes(err) ? err : EOPNOTSUPP;
    return false;
}

// A lock file's folder whose file system cannot hold a lock file (`err`, why): where the save may go without that
// lock file, it does, else it fails with that error.
TOutcome Unholdable(int err) {
    gFailure = err;
    return TOutcome::Unholdable;
}

// What a lock file this saver made and holds (open as `fd`, `st`, named `leaf` in `dir`) that reports no link once
// named is: removed since (Again: the name is looked at anew), unless its name still leads to it once every removal
// under way in the folder has ended (LookAfterRemovals): then its file system counts no links (Linkless), and it goes
// again, never left behind. Only a lock file the save made itself tells that; another's file that reports no link may
// be going at any look, and is looked at anew.
TOutcome MadeButUnlinked(int fd, int dir, const std::string& leaf, const struct stat& st) {
    struct stat again {};
    if (!LookAfterRemovals(dir, leaf, again) || !SameFile(again, st) || !Unlinked(again)) return TOutcome::Again;
    RemoveIfStillNamed(fd, dir, leaf);
    return TOutcome::Linkless;
}

// Locks the lock file open as `fd` (`st`), `leaf` in `dir`: Held (`held` then has it) where it is still a lock file and
// still the one the name leads to, and readable by everyone; Busy where a save holds it, unlinked or not (kept in
// `foundHeld`, where given, to be waited for); Again where it is unlinked and no save holds it, or the name leads
// elsewhere; PassedBy where only a reader's lock keeps it or where it cannot be opened to readers; Skipped where its
// file system keeps no locks, Linkless where it counts no links (told only of one it `made`). One it made that it
// cannot open to readers goes again: Unholdable where its file system keeps no modes.
// A lock file taken for a save is opened to readers before the save looks for other holders, whoever made it and
// however: the proof that two saves never both go on rests on it (docs/saving.md, "Why two saves never both go on").
TOutcome TakeOpenLockFile(int dir, const std::string& leaf, int fd, const struct stat& st, bool made,
                          TTakenFor purpose, int& held, TFoundHeld* foundHeld = nullptr) {
    fileio::TFdGuard guard(fd);
    const journal::TLock got = journal::TryLock(fd);
    if (got == journal::TLock::Unsupported) return TOutcome::Skipped;
    struct stat locked {}, now {};
    if (got == journal::TLock::Busy) {
        const bool holds = SaveHolds(fd);
        const bool unlinked = ::fstat(fd, &locked) == 0 && Unlinked(locked);
        // Write-locked: in use, unlinked since it was opened here or not, whoever removed it.
        if (holds && foundHeld != nullptr) foundHeld->Keep(guard.Release());
        if (holds) return TOutcome::Busy;
        // Unlinked, and no save holds it: the name is looked at anew.
        return unlinked ? TOutcome::Again : TOutcome::PassedBy;
    }
    if (::fstat(fd, &locked) != 0) return TOutcome::Blocked;
    // Another's lock file removed since it was opened here: the name is looked at anew.
    if (Unlinked(locked)) return made ? MadeButUnlinked(fd, dir, leaf, locked) : TOutcome::Again;
    if (!LooksLikeLockFile(locked)) return TOutcome::Blocked;
    if (!LookAt(dir, leaf, now) || !SameFile(now, st)) return TOutcome::Again;
    const bool toReaders = made || (purpose == TTakenFor::Saving && !OpenToReaders(fd, locked));
    if (toReaders && !GiveHeldMode(fd)) {
        const int err = errno;
        if (!made) return TOutcome::PassedBy;
        // Its own, which no one could tell held: it goes, and so does the save, or where the file system cannot hold
        // a lock file, the lock file alone.
        RemoveIfStillNamed(fd, dir, leaf);
        return KeepsNoModes(err) ? Unholdable(err) : Fail(err);
    }
    held = guard.Release();
    return TOutcome::Held;
}

// Makes the lock file `leaf` in the folder open as `dir` under its name at once and takes it: 0600 (`unique`:
// `leaf`-XXXXXX, no one can foresee it; `leaf` then holds it), so that no one else locks it before TakeOpenLockFile
// opens it to readers. Missing when another made one under the name meanwhile.
TOutcome MakeUnderItsName(int dir, std::string& leaf, bool unique, int& held) {
    int made = -1;
    if (unique) {
        leaf += "-XXXXXX";
        made = fileio::MakeUniqueFile(dir, leaf);
    } else {
        made = ::openat(dir, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        0600);
    }
    fileio::TFdGuard guard(made);
    if (guard.Get() < 0) return errno == EEXIST && !unique ? TOutcome::Missing : Fail(errno);
    struct stat st {};
    // (Should it not tell its own identity, it stays as an idle lock file that a later opening removes.)
    if (::fstat(guard.Get(), &st) != 0) return Fail(errno);
    return TakeOpenLockFile(dir, leaf, guard.Release(), st, true, TTakenFor::Saving, held);
}

// Makes a lock file unnamed (O_TMPFILE) in the folder open as `dir`, gives it its mode (whatever the umask and the
// folder's default ACL) and its write lock, and only then links it under `leaf` (`unique`: `leaf`-XXXXXX; `leaf` then
// holds it), through /proc: a link of one's own open file that anyone may make. No one can reach it before it is
// readable and held. None (the named way, MakeUnderItsName) where no unnamed file can be made there, or where it cannot
// be named so: no /proc, another mount, a file system or a security module that refuses the link (EXDEV, EPERM...),
// any failure of the link but the name being taken, which the named way meets again if it is the folder's.
std::optional<TOutcome> MakeUnnamedThenLink(int dir, std::string& leaf, bool unique, int& held) {
    fileio::TFdGuard unnamed(::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (unnamed.Get() < 0) {
        // A file system, or a kernel, that makes no unnamed files; any other error is one a named file would meet too.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
        return Fail(errno);
    }
    if (!GiveHeldMode(unnamed.Get())) return KeepsNoModes(errno) ? Unholdable(errno) : Fail(errno);
    const journal::TLock got = journal::TryLock(unnamed.Get());
    if (got == journal::TLock::Unsupported) return TOutcome::Skipped;
    // No one else can reach it yet.
    if (got != journal::TLock::Held) return Fail(EIO);
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.Get());
    const auto link = [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
    };
    int linked = -1;
    if (unique) {
        leaf += "-XXXXXX";
        linked = fileio::MakeUnderUniqueName(leaf, link);
    } else {
        linked = link(leaf);
    }
    if (linked != 0) {
        if (errno == EEXIST && !unique) return TOutcome::Missing;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(unnamed.Get(), &st) == 0 && Unlinked(st)) return MadeButUnlinked(unnamed.Get(), dir, leaf, st);
    held = unnamed.Release();
    return TOutcome::Held;
}

// Makes a lock file `leaf` in the folder open as `dir` and takes it (`unique`: under `leaf`-XXXXXX, a name no one can
// foresee; `leaf` then holds it): unnamed first (MakeUnnamedThenLink), else under its name at once (MakeUnderItsName).
// Held (`held` then has it); Missing where another made one under the name meanwhile (to be looked at as it is);
// Skipped where the file system keeps no locks; Unholdable where it keeps no modes.
TOutcome MakeLockFile(int dir, std::string& leaf, bool unique, int& held) {
    const std::string asked = leaf;
    if (gUnnamedFirst) {
        if (const std::optional<TOutcome> got = MakeUnnamedThenLink(dir, leaf, unique, held)) return *got;
        leaf = asked;
    }
    return MakeUnderItsName(dir, leaf, unique, held);
}

// Takes the lock of one lock file without waiting. Busy where a save holds it (or another's lease holds up its open;
// one found held is kept in `foundHeld`, where given, to be waited for); Skipped where its file system keeps no locks;
// Unholdable where it keeps no modes; Linkless where it counts no links (told by a lock file it made); Failed where
// none can be made; Blocked where something else of a trusted user's has its name; PassedBy where a stranger's thing
// has it, or a lock file this saver may not take and a save may not hold, or where the name held a file reporting no
// link at every look (taken under another name, a lock file of its own then tells a file system that counts no links);
// Unreadable. For a save a missing one is made; for its removal it is Skipped.
TOutcome TryLockFile(int dir, std::string leaf, const journal::TTrust& trust, TTakenFor purpose, int& held,
                     TFoundHeld* foundHeld = nullptr) {
    if (dir < 0) return TOutcome::Skipped;
    bool going = false;
    // A lock file removed between opening and locking it is opened anew; a few rounds, each meaning a save just ended.
    for (int round = 0; round < 16; ++round) {
        int fd = -1;
        struct stat st {};
        const TOutcome opened = OpenExisting(dir, leaf, trust, fd, st, O_RDWR, foundHeld);
        const bool missing = opened == TOutcome::Missing || opened == TOutcome::Going;
        going = going || opened == TOutcome::Going;
        if (missing && purpose == TTakenFor::RemovingIdle) return TOutcome::Skipped;
        TOutcome got = opened;
        if (missing) {
            got = MakeLockFile(dir, leaf, false, held);
        } else if (opened == TOutcome::Opened) {
            got = TakeOpenLockFile(dir, leaf, fd, st, false, purpose, held, foundHeld);
        }
        // Another made one meanwhile, or its holder removed it: looked at anew.
        if (got != TOutcome::Missing && got != TOutcome::Again) return got;
    }
    return going ? TOutcome::PassedBy : TOutcome::Busy;
}

// Where a stranger's thing has the lock file's name: a lock file `leaf`-XXXXXX under a name no one can foresee (`leaf`
// then holds it), made and locked before anyone else may open it.
TOutcome TakeUnforeseenName(int dir, std::string& leaf, int& held) {
    const TOutcome got = MakeLockFile(dir, leaf, true, held);
    // Gone, or locked by a reader, before it was held: the lock counts as taken by another, to be waited for.
    if (got == TOutcome::Again || got == TOutcome::PassedBy) return TOutcome::Busy;
    return got;
}

// Whether the folder open as `dir` can be listed (an O_PATH descriptor cannot be read: one of its own).
bool Listable(int dir) { return fileio::TFdGuard(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Get() >= 0; }

// Takes the lock file `leaf` in the folder open as `dir` for a save, without waiting, as TryLockFile does, and past a
// stranger's thing under the name, or a lock file it cannot take or read (a killed save's, or one of a save that has
// not looked for others yet): another name (`leaf` then holds it), where the other saves can find it. Where they
// cannot (a folder this saver may not list), an unreadable one counts as held: it may be a save's in the moment before
// it becomes readable, and no other name can be seen there. Any other lock file (regular, empty, of one link) there is
// idle, and this saver cannot hold the lock there: it goes without, as where it may make no file (Failed, EACCES).
// Anything else there blocks; what is gone by the second look, or reports no link, is looked at anew. A lock file
// found held goes to `foundHeld`, to be waited for.
TOutcome TakeForSaving(int dir, std::string& leaf, const journal::TTrust& trust, int& held, TFoundHeld& foundHeld) {
    for (int round = 0; round < 16; ++round) {
        const TOutcome got = TryLockFile(dir, leaf, trust, TTakenFor::Saving, held, &foundHeld);
        if (got != TOutcome::Unreadable && got != TOutcome::PassedBy) return got;
        if (Listable(dir)) return TakeUnforeseenName(dir, leaf, held);
        if (got == TOutcome::Unreadable) return TOutcome::Busy;
        struct stat st {};
        const bool there = LookAt(dir, leaf, st);
        if ((!there && errno == ENOENT) || (there && Unlinked(st))) continue;
        return there && LooksLikeLockFile(st) ? Fail(EACCES) : TOutcome::Blocked;
    }
    // Given up and taken again at every look: a save just ended each time.
    return TOutcome::Busy;
}

// The last byte a lock can name of the file itself. A save that holds one of the key's unforeseen lock names read-locks
// it (through a descriptor of its own) from before it looks for other holders until it gives that name up; so a taker
// that finds no lock there knows that no other save holds one, and looks at the fixed name alone: a stranger's names
// then cost it nothing. Only one who may read the file can lock it; a reader's lock there brings the full look back.
struct flock MarkByte(short type) {
    return {.l_type = type, .l_whence = SEEK_SET, .l_start = std::numeric_limits<off_t>::max(), .l_len = 1, .l_pid = 0};
}
// Marks through `fd`: false where it cannot (not readable, a writer's lock on the whole file); true as well where the
// file system refuses it and its question alike, as every taker then gets no answer and looks at every name.
bool MarkFile(int fd) {
    if (fd < 0) return false;
    struct flock mark = MarkByte(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &mark) == 0) return true;
    // A writer's lock in the way, or a file this saver may not read: no mark.
    if (errno == EAGAIN || errno == EACCES) return false;
    // Any other refusal counts as marked only where the question is refused as well.
    struct flock asked = MarkByte(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &asked) != 0;
}
// Whether another save may hold an unforeseen name: any lock on the mark byte but this descriptor's, or no answer.
bool MarkedByOthers(int fd) {
    struct flock mark = MarkByte(F_WRLCK);
    return fd < 0 || ::fcntl(fd, F_OFD_GETLK, &mark) != 0 || mark.l_type != F_UNLCK;
}

// Removes the lock file `leaf` of the folder open as `dir` where this saver can take it (one `trust` accepts, regular,
// empty, of one link, that no save holds): while held, as a save gives its lock up.
void RemoveIfIdle(int dir, const std::string& leaf, const journal::TTrust& trust) {
    int fd = -1;
    if (TryLockFile(dir, leaf, trust, TTakenFor::RemovingIdle, fd) != TOutcome::Held) return;
    RemoveIfStillNamed(fd, dir, leaf);
    ::close(fd);
}

// Removes this user's idle lock files of any key among the entries `leaves` of the folder open as `dir`, looking at 16
// lock names at most, from a place of the listing that changes from call to call: later calls come to the rest.
void RemoveSomeOwnIdle(int dir, const std::vector<std::string>& leaves) {
    const auto start = static_cast<size_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    size_t looks = 0;
    for (size_t n = 0; n < leaves.size() && looks < 16; ++n) {
        const std::string& leaf = leaves[(start + n) % leaves.size()];
        if (!leaf.starts_with(kLockPrefix)) continue;
        ++looks;
        struct stat st {};
        if (!LookAt(dir, leaf, st) || st.st_uid != ::geteuid() || !LooksLikeLockFile(st)) continue;
        if (journal::IsLockFileName(leaf)) RemoveIfIdle(dir, leaf, journal::TTrust{});
    }
}

enum class TOtherSaves { None, Wait, GiveWay };

// After taking the lock file `mine` (open as `own`) of the folder open as `dir`: whether a save holds another lock file
// of the same file there (`fixed`, or `fixed`-XXXXXX), one of a user `trust` accepts, as its write lock tells; one it
// cannot read no save holds that went on (docs/saving.md, "Why two saves never both go on"). Of two such saves the one
// of the greater name gives way, the other waits. Each name is judged by owner and shape (`fstatat`) before it is
// parsed or opened: a stranger's, or a file of other names, is set aside with every name of its inode (where the
// listing's inodes are true); only `fixed` where no other save marked the file (`marked` false). Each name costs a
// look, a trusted one an open and a question more: nothing here asks what other files on the machine are locked.
// `sweep`: RemoveSomeOwnIdle. The held lock files it opened go to `foundHeld`, to be waited for.
TOtherSaves OtherHolders(int dir, const std::string& fixed, const std::string& mine, int own,
                         const journal::TTrust& trust, bool sweep, bool marked, TFoundHeld& foundHeld) {
    std::vector<uint64_t> inodes;
    const std::vector<std::string> leaves = fileio::LeavesIn(dir, &inodes);
    if (sweep) RemoveSomeOwnIdle(dir, leaves);
    const size_t self = std::find(leaves.begin(), leaves.end(), mine) - leaves.begin();
    struct stat ownSt {}, st {};
    const bool byInode = ::fstat(own, &ownSt) == 0 && self < leaves.size() && inodes[self] == ownSt.st_ino;
    // The inodes set aside: a stranger's thing, or a file of other names that no save holds, with every name it has
    // here; and the files of other names a save holds, asked once.
    std::unordered_set<uint64_t> aside, linkedHeld;
    TOtherSaves found = TOtherSaves::None;
    for (size_t i = 0; i < leaves.size(); ++i) {
        const std::string& leaf = leaves[i];
        if (i == self || !leaf.starts_with(fixed)) continue;
        // Past the fixed name, only a name of a save's own ("-" and its suffix), and only where another save marked
        // the file.
        if (leaf.size() > fixed.size() && (!marked || leaf[fixed.size()] != '-')) continue;
        if (byInode && aside.count(inodes[i]) != 0) continue;
        // Judged by owner and shape before the name is parsed.
        const bool looked = LookAt(dir, leaf, st);
        const bool linked = looked && LinkedLockFile(st);
        if (looked) {
            // Its own lock file, given another name here: no other save's.
            if (SameFile(st, ownSt)) continue;
            const bool trusted = trust.Accepts(st);
            const bool ours = (LooksLikeLockFile(st) && (trusted || trust.Unmapped(st))) || (linked && trusted);
            if (!ours) {
                aside.insert(st.st_ino);
                continue;
            }
        }
        if (!journal::IsLockFileName(leaf)) continue;
        const uint64_t inode = st.st_ino;
        bool held = linked && linkedHeld.count(inode) != 0;
        if (!held) {
            int fd = -1;
            const TOutcome seen = OpenExisting(dir, leaf, trust, fd, st, O_RDONLY, &foundHeld);
            fileio::TFdGuard guard(fd);
            // Held by another save: a lock file it opened that a save write-locks, or one it could not look at (a
            // lease holds up its open, or it failed). One it may not read is no save's that went on (docs/saving.md,
            // "Why two saves never both go on").
            const bool opened = seen == TOutcome::Opened && SaveHolds(fd);
            if (opened) foundHeld.Keep(guard.Release());
            held = seen == TOutcome::Failed || seen == TOutcome::Busy || opened;
            if (linked) (held ? linkedHeld : aside).insert(inode);
        }
        if (!held) continue;
        if (mine > leaf) return TOtherSaves::GiveWay;
        found = TOtherSaves::Wait;
    }
    return found;
}

// Whether the folder open as `fd` is one every instance of the machine may meet in: sticky and open to everyone, and
// root's (or, seen from a user namespace, of an owner it cannot tell).
bool MachinesMeetingFolder(int fd) {
    struct stat st {};
    constexpr mode_t kOpen = S_ISVTX | S_IWOTH | S_IXOTH;
    if (::fstat(fd, &st) != 0 || (st.st_mode & kOpen) != kOpen) return false;
    return st.st_uid == 0 || journal::TTrust{}.Unmapped(st);
}

// Opens the file that `fileFd` holds anew for reading, a description of its own for the mark: through /proc, or where
// /proc is not mounted through its name (`fileName`'s leaf) in the folder open as `folderFd`, never followed, and only
// where that leads to the file of `key`. -1 where it cannot be had (no mark: a save that needs one waits).
int OpenForMark(int fileFd, int folderFd, const std::string& fileName, const TVorFileKey& key) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileFd);
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    const int fd = fileio::OpenPastLease(AT_FDCWD, self.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || folderFd < 0) return fd;
    fileio::TFdGuard named(fileio::OpenPastLease(folderFd, fileio::LeafOf(fileName).c_str(), flags | O_NOFOLLOW));
    return named.Get() >= 0 && FileKeyOf(named.Get()) == key ? named.Release() : -1;
}

}  // namespace

TVorSaveLockWaiting SetSaveLockWaiting(TVorSaveLockWaiting waiting) {
    const std::lock_guard<std::mutex> hold(gWaitingMutex);
    return std::exchange(Waiting(), std::move(waiting));
}

namespace journal {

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
    constexpr std::string_view kLetters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return leaf.empty() || (leaf.size() == 7 && leaf[0] == '-' && leaf.find_first_not_of(kLetters, 1) == leaf.npos);
}

void RemoveIdleLockFiles(int dir, const TTrust& trust, std::string_view prefix) {
    const std::vector<std::string> leaves = fileio::LeavesIn(dir);
    if (!prefix.empty()) RemoveSomeOwnIdle(dir, leaves);
    for (const std::string& name : leaves)
        if (IsLockFileName(name) && name.starts_with(prefix)) RemoveIfIdle(dir, name, trust);
}

int OpenLockFolder(std::string& path) {
    for (const std::string machine : kMachineLockFolders) {
        const std::string& folder = gLockFolder.empty() ? machine : gLockFolder;
        fileio::TFdGuard fd(::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (fd.Get() < 0) continue;
        // A folder set for the program (tests) is taken as it is; the machine's only where it is one.
        if (gLockFolder.empty() && !MachinesMeetingFolder(fd.Get())) continue;
        path = folder;
        return fd.Release();
    }
    return -1;
}

}  // namespace journal

void SetSaveLockFolder(const std::string& folder) { gLockFolder = folder; }

void SetLockFilesUnnamedFirst(bool unnamedFirst) { gUnnamedFirst = unnamedFirst; }

// Another program's lease on the file delays a save no longer than another's save does.
static_assert(fileio::kLeaseWaitMilliseconds == TVorSaveLock::kWaitMilliseconds);

std::unique_ptr<TVorSaveLock> TVorSaveLock::Take(const TVorFileKey& key, const TVorFileAccess& file,
                                                 const std::string& folder, const std::string& fileName,
                                                 int waitMilliseconds, std::string* blockedBy) {
    const fileio::TFdGuard fd(fileio::OpenFolder(folder));
    const fileio::TFdGuard named(fileio::OpenPastLease(AT_FDCWD, fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    const int fileFd = FileKeyOf(named.Get()) == key ? named.Get() : -1;
    return Take(key, file, fd.Get(), fileFd, folder, fileName, waitMilliseconds, blockedBy);
}

std::unique_ptr<TVorSaveLock> TVorSaveLock::Take(const TVorFileKey& key, const TVorFileAccess& file, int folderFd,
                                                 int fileFd, const std::string& folder, const std::string& fileName,
                                                 int waitMilliseconds, std::string* blockedBy) {
    if (blockedBy != nullptr) blockedBy->clear();
    std::unique_ptr<TVorSaveLock> lock(new TVorSaveLock);
    // A description of the file of its own: its mark is no other lock's, and its question leaves out that mark alone.
    if (fileFd >= 0) lock->markFd_ = OpenForMark(fileFd, folderFd, fileName, key);
    std::string machine;
    const fileio::TFdGuard meeting(journal::OpenLockFolder(machine));
    const std::string leaf = fileio::LeafOf(journal::LockFileName(".", key));
    // Beside the file too where other users may write it (peers on other machines of a network file system meet only
    // there), or where this machine has no meeting folder; never twice in one folder.
    struct stat meetingSt {}, folderSt {};
    const bool inMeeting =
        ::fstat(meeting.Get(), &meetingSt) == 0 && ::fstat(folderFd, &folderSt) == 0 && SameFile(meetingSt, folderSt);
    const bool beside = (fileaccess::OthersMayWrite(file) || meeting.Get() < 0) && !inMeeting;
    const journal::TTrust sharers = journal::TTrust::Of(file);
    const std::tuple<int, const std::string&, THeld&> places[] = {{meeting.Get(), machine, lock->meeting_},
                                                                   {beside ? folderFd : -1, folder, lock->beside_}};
    // Within what the save's other waits left of its allowance, from the first try that found the lock held.
    std::optional<TVorWait> wait;
    TFoundHeld foundHeld;
    for (;;) {
        // The meeting folder's lock first, then the one beside the file, by the same rules; never one of them held
        // while waiting for the other, but where a save of a greater lock file's name holds it too (that one gives way,
        // or ends: only the look again then). Something else of a trusted user's under a lock file's name counts as a
        // lock held: it may go again (its planter removing it), else the save fails naming it. The lock files found
        // held stay open, and are waited for until no save holds any of them, whatever becomes of their names: only
        // then are the names looked at again.
        std::string blocker;
        const bool stillHeld = foundHeld.StillHeld();
        TOutcome got = stillHeld ? TOutcome::Busy : TOutcome::Skipped;
        for (const auto& [dir, path, held] : places) {
            if (dir < 0 || stillHeld) continue;
            std::string mine = leaf;
            const bool holding = held.Fd >= 0;
            got = holding ? TOutcome::Held : TakeForSaving(dir, mine, sharers, held.Fd, foundHeld);
            // No save starts without the lock every other would look for: only beside the file, where the meeting
            // folder's is held, may a folder this user may not make files in or take a lock file in, or one without
            // locks or modes, go without.
            const bool needed = dir == meeting.Get() || meeting.Get() < 0;
            const bool unholdable = got == TOutcome::Unholdable;
            if (got == TOutcome::Unholdable) got = needed ? TOutcome::Failed : TOutcome::Skipped;
            // Where the file system counts no links (as a lock file this save made there tells), no saver could tell a
            // lock file's removal or its other names.
            if (got == TOutcome::Linkless) got = needed ? Fail(EOPNOTSUPP) : TOutcome::Skipped;
            if (got == TOutcome::Skipped && needed) got = Fail(ENOLCK);
            if (got == TOutcome::Failed && !needed && (gFailure == EACCES || gFailure == EPERM || gFailure == EROFS))
                got = TOutcome::Skipped;
            if (got == TOutcome::Failed) {
                // A wait that was told ends here too: what the person types from now on is no longer the wait's.
                if (wait) wait->Ended();
                throw EVorSaveLockFailed(fileName, path, gFailure, unholdable, dir != meeting.Get());
            }
            if (got == TOutcome::Held && !holding) held.Hold(dir, mine, fileio::Joined(path, mine));
            // An unforeseen name is marked on the file before anyone is looked for; one that cannot be waits.
            if (got == TOutcome::Held && held.Leaf != leaf && !lock->marked_) {
                lock->marked_ = MarkFile(lock->markFd_);
                if (!lock->marked_) {
                    got = TOutcome::Busy;
                    Release(held);
                }
            }
            TOtherSaves others = TOtherSaves::None;
            if (got == TOutcome::Held) {
                const bool sweep = dir == meeting.Get();
                others = OtherHolders(dir, leaf, held.Leaf, held.Fd, sharers, sweep, MarkedByOthers(lock->markFd_),
                                      foundHeld);
            }
            if (others == TOtherSaves::GiveWay) Release(held);
            if (others != TOtherSaves::None) got = TOutcome::Busy;
            if (got == TOutcome::Blocked) blocker = journal::LockFileName(path, key);
            if (got != TOutcome::Busy && got != TOutcome::Blocked) continue;
            if (got == TOutcome::Blocked || held.Fd < 0) lock->ReleaseAll();
            break;
        }
        if (got == TOutcome::Held || got == TOutcome::Skipped) {
            if (wait) wait->Ended();
            return lock;
        }
        if (!wait) wait.emplace(waitMilliseconds);
        const int64_t waited = wait->Waited();
        bool giveUp = wait->Over();
        TVorSaveLockWaiting waiting;
        if (!giveUp) {
            const std::lock_guard<std::mutex> hold(gWaitingMutex);
            waiting = Waiting();
        }
        // Past the bound, or the hook (which shows the person what the save waits for) ends the wait.
        if (!giveUp && waiting) giveUp = !waiting(fileName, waited, blocker);
        if (giveUp) {
            wait->Ended();
            if (blockedBy != nullptr) *blockedBy = blocker;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TVorSaveLock::THeld::Hold(int dir, const std::string& leaf, const std::string& path) {
    // The folder stays open while the lock is held: the lock file goes from that very folder, wherever its path leads.
    Dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    Leaf = leaf;
    Path = path;
}

TVorSaveLock::~TVorSaveLock() {
    ReleaseAll();
    if (markFd_ >= 0) ::close(markFd_);
}

void TVorSaveLock::ReleaseAll() noexcept {
    Release(beside_);
    Release(meeting_);
    // The mark goes after the names it stood for.
    if (!marked_) return;
    marked_ = false;
    struct flock mark = MarkByte(F_UNLCK);
    ::fcntl(markFd_, F_OFD_SETLK, &mark);
}

void TVorSaveLock::Release(THeld& held) noexcept {
    if (held.Fd < 0) return;
    // Removed while still held: a save waiting for it then finds the name gone, or leading to a new lock file.
    if (held.Dir >= 0) RemoveIfStillNamed(held.Fd, held.Dir, held.Leaf);
    ::close(held.Fd);
    if (held.Dir >= 0) ::close(held.Dir);
    held = THeld{};
}

EVorSaveLockBlocked::EVorSaveLockBlocked(const std::string& fileName, std::string blocker)
    : EVorFileError("Cannot save file " + fileio::Quoted(fileName) +
                        ": something other than a lock file has its lock file's name: " + blocker,
                    ffSystem, EBUSY),
      Blocker(std::move(blocker)) {}

EVorSaveLockFailed::EVorSaveLockFailed(const std::string& fileName, std::string folder, int err, bool keepsNoModes,
                                       bool beside)
    : EVorFileError("Cannot save file " + fileio::Quoted(fileName) + ": no lock file can be " +
                        (keepsNoModes ? "held in " + folder + ", whose file system keeps no modes" : "made in " + folder),
                    ffSystem, err),
      Folder(std::move(folder)),
      KeepsNoModes(keepsNoModes),
      Beside(beside) {}

}  // namespace vor
