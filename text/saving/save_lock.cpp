#include "text/saving/save_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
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
constexpr std::string_view kLockPrefix = ".vor-lock-";

// What a look at a lock file, or a try to take it, found; Failed: none could be had (the system's error in gFailure).
enum class TGot { Held, Busy, Blocked, Skipped, Foreign, Again, Opened, Missing, Unreadable, Failed };
thread_local int gFailure = 0;
TGot Fail(int err) {
    gFailure = err != 0 ? err : EIO;
    return TGot::Failed;
}

// Whether what `st` describes may serve as a lock file: a regular file, empty, with no other name. Anything else under
// a lock file's name (a link to another file, the file itself, a pipe, a device, a folder, a file with content) is
// somebody's, and is neither opened for writing nor changed.
bool LooksLikeLockFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == 0; }
bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
// What lies under `leaf` in the folder open as `dir`, not followed.
bool Look(int dir, const std::string& leaf, struct stat& st) {
    return ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether a save holds the open lock file: a write lock on it. A read lock (a reader's, who may not write the file) is
// no save's, and while it lasts no save can hold that file.
bool SaveHolds(int fd) {
    struct flock lock {.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 0, .l_len = 0, .l_pid = 0};
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

// Opens the lock file `leaf` of the folder open as `dir` that exists already, for locking (`flags`), judged by its owner
// before anything is opened: whatever a user its saves do not trust (`trust`) put there is Foreign, in no one's way, as
// is a file with other names, which anyone who may read and write one of them may have linked there. Only a trusted
// lock file is opened, through its descriptor, never the name again. One this saver may not open as asked counts as
// held (Busy) where a save holds it, else Foreign; one it cannot even read is Unreadable (0600: being made, or dead).
// So does a lock file of an owner it cannot tell (unmapped), a writer's or a stranger's, which it never takes.
TGot OpenExisting(int dir, const std::string& leaf, const journal::TTrust& trust, int& fd, struct stat& st,
                  int flags = O_RDWR) {
    if (!Look(dir, leaf, st)) return errno == ENOENT ? TGot::Missing : Fail(errno);
    const bool unmapped = LooksLikeLockFile(st) && trust.Unmapped(st);
    if ((!unmapped && !trust.Accepts(st)) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return TGot::Foreign;
    if (!LooksLikeLockFile(st)) return TGot::Blocked;
    const fileio::TFdGuard look(::openat(dir, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat seen {};
    // Gone or replaced since it was looked at: looked at anew.
    if (::fstat(look.Get(), &seen) != 0 || !Same(seen, st)) return TGot::Missing;
    // (Without /proc only the name could reach the file: no lock file can be had.)
    const std::string self = "/proc/self/fd/" + std::to_string(look.Get());
    const auto open = [&](int how) { return ::open(self.c_str(), how | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); };
    // An owner's lock file it cannot tell is only read: it is never taken.
    fileio::TFdGuard guard(open(unmapped ? O_RDONLY : flags));
    const bool refused = guard.Get() < 0 && errno == EACCES;
    if (flags != O_RDONLY && (unmapped || refused)) {
        // Only asked whether a save holds it: through the descriptor for reading it has, or one opened for that.
        int readable = -1;
        if (unmapped)
            readable = guard.Release();
        else
            readable = open(O_RDONLY);
        const fileio::TFdGuard reading(readable);
        if (reading.Get() < 0) return errno == EACCES ? TGot::Unreadable : Fail(errno);
        return SaveHolds(reading.Get()) ? TGot::Busy : TGot::Foreign;
    }
    if (guard.Get() < 0) return errno == EACCES ? TGot::Unreadable : Fail(errno);
    if (::fstat(guard.Get(), &seen) != 0 || !Same(seen, st)) return TGot::Missing;
    fd = guard.Release();
    return TGot::Opened;
}

// Makes the lock file `leaf` in the folder open as `dir` (`unique`: `leaf`-XXXXXX, no one can foresee it): 0600, so
// that no one else locks it before this call, which then opens it to readers. Missing when another made one meanwhile.
TGot MakeNew(int dir, std::string& leaf, int& fd, struct stat& st, bool unique = false) {
    int made = -1;
    if (unique) {
        leaf += "-XXXXXX";
        made = fileio::MakeUniqueFile(dir, leaf);
    } else {
        made = ::openat(dir, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        0600);
    }
    fileio::TFdGuard guard(made);
    if (guard.Get() < 0) return errno == EEXIST && !unique ? TGot::Missing : Fail(errno);
    // (Should it not tell its own identity, it stays as an idle lock file that a later opening removes.)
    if (::fstat(guard.Get(), &st) != 0) return Fail(errno);
    fd = guard.Release();
    return TGot::Opened;
}

// Locks the lock file open as `fd` (`st`), `leaf` in `dir`: Held (`held` then has it) where it is still a lock file and
// still the one the name leads to, Again where its holder removed it meanwhile, Foreign where only a reader's lock
// keeps it, Skipped where its file system keeps no locks. One this call made (`made`) becomes readable by everyone (who
// can then tell it held), writable by its maker.
TGot LockOpened(int dir, const std::string& leaf, int fd, const struct stat& st, bool made, int& held) {
    fileio::TFdGuard guard(fd);
    const journal::TLock got = journal::TryLock(fd);
    if (got == journal::TLock::Unsupported) return TGot::Skipped;
    if (got == journal::TLock::Busy) return SaveHolds(fd) ? TGot::Busy : TGot::Foreign;
    struct stat locked {}, now {};
    if (::fstat(fd, &locked) != 0 || !LooksLikeLockFile(locked)) return TGot::Blocked;
    if (!Look(dir, leaf, now) || !Same(now, st)) return TGot::Again;
    if (made) fileaccess::OnlyItsMode(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    held = guard.Release();
    return TGot::Held;
}

// Takes the lock of one lock file without waiting. Skipped where its file system keeps no locks; Failed where none can
// be made; Blocked where something else of a trusted user's has its name; Foreign where a stranger's thing has it, or a
// lock file this saver may not take and a save may not hold; Unreadable. `make`: a missing one is made.
TGot TryLockFile(int dir, std::string leaf, const journal::TTrust& trust, bool make, int& held) {
    if (dir < 0) return TGot::Skipped;
    // A lock file removed between opening and locking it is opened anew; a few rounds, each meaning a save just ended.
    for (int round = 0; round < 16; ++round) {
        int fd = -1;
        struct stat st {};
        TGot opened = OpenExisting(dir, leaf, trust, fd, st);
        const bool made = opened == TGot::Missing;
        if (made && !make) return TGot::Skipped;
        if (made) {
            opened = MakeNew(dir, leaf, fd, st);
            // Another made one meanwhile: looked at anew.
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
    if (made != TGot::Opened) return made;
    const TGot got = LockOpened(dir, leaf, fd, st, true, held);
    // Gone, or locked by a reader, before it was held: the lock counts as taken by another, to be waited for.
    if (got == TGot::Again || got == TGot::Foreign) return TGot::Busy;
    return got;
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
bool Mark(int fd) {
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
bool OthersMarked(int fd) {
    struct flock mark = MarkByte(F_WRLCK);
    return fd < 0 || ::fcntl(fd, F_OFD_GETLK, &mark) != 0 || mark.l_type != F_UNLCK;
}

// Whether the folder open as `dir` can be listed (an O_PATH descriptor cannot be read: one of its own).
bool Listable(int dir) { return fileio::TFdGuard(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Get() >= 0; }

// The inodes a write lock is held on now, sorted, as the system's table of locks tells them (none where it cannot be
// read). Only the lines of write locks are taken apart, and of them the inode alone.
std::vector<uint64_t> WriteLocked() {
    std::ifstream table("/proc/locks");
    const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
    std::vector<uint64_t> inodes;
    for (size_t at = text.find(" WRITE "); at != std::string::npos; at = text.find(" WRITE ", at + 1)) {
        const size_t begin = text.rfind('\n', at) + 1;
        // "1: OFDLCK ADVISORY  WRITE -1 fe:00:9805861 0 EOF"; a waiter's line ("1: -> POSIX ...") holds nothing.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + begin, end - begin);
        // After " WRITE ": the process id, then the device and inode ("fe:00:9805861"), whose last colon comes before
        // the inode.
        const size_t pid = line.find_first_not_of(' ', at - begin + 7);
        const size_t where = line.find_first_not_of(' ', line.find(' ', pid));
        const size_t colon = line.rfind(':', line.find(' ', where));
        uint64_t inode = 0;
        if (where != line.npos && colon != line.npos && colon >= where && line.find("->") == line.npos &&
            std::from_chars(line.data() + colon + 1, line.data() + line.size(), inode).ec == std::errc())
            inodes.push_back(inode);
    }
    std::sort(inodes.begin(), inodes.end());
    return inodes;
}

void RemoveIfStillNamed(int fd, int dir, const std::string& leaf) noexcept {
    // Only while the name still leads to the held file: whatever another put under the name since stays.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && Look(dir, leaf, named) && Same(held, named))
        ::unlinkat(dir, leaf.c_str(), 0);
}

// Removes the lock file `leaf` of the folder open as `dir` where this saver can take it (one `trust` accepts, regular,
// empty, of one link, that no save holds): while held, as a save gives its lock up.
void RemoveIfIdle(int dir, const std::string& leaf, const journal::TTrust& trust) {
    int fd = -1;
    if (TryLockFile(dir, leaf, trust, false, fd) != TGot::Held) return;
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
        if (!Look(dir, leaf, st) || st.st_uid != ::geteuid() || !LooksLikeLockFile(st)) continue;
        if (journal::IsLockFileName(leaf)) RemoveIfIdle(dir, leaf, journal::TTrust{});
    }
}

enum class TOthers { None, Wait, GiveWay };

// After taking the lock file `mine` (open as `own`) of the folder open as `dir`: whether a save holds another lock file
// of the same file there (`fixed`, or `fixed`-XXXXXX), one of a user `trust` accepts; one it cannot read, unless the
// table of locks (read once, where needed) shows this saver's lock and none on it. Of two such saves the one of the
// greater name gives way, the other waits. Each name is judged by owner and shape (`fstatat`) before it is parsed: a
// stranger's, or a file of other names, is set aside with every name of its inode; beyond 32 names only those the
// table shows write-locked are looked at (both where the listing's inodes are true); only `fixed` where no other save
// marked the file (`marked` false). `sweep`: RemoveSomeOwnIdle.
TOthers OtherHolders(int dir, const std::string& fixed, const std::string& mine, int own, const journal::TTrust& trust,
                     bool sweep, bool marked) {
    std::vector<uint64_t> inodes;
    const std::vector<std::string> leaves = fileio::LeavesIn(dir, &inodes);
    if (sweep) RemoveSomeOwnIdle(dir, leaves);
    const size_t self = std::find(leaves.begin(), leaves.end(), mine) - leaves.begin();
    struct stat ownSt {}, st {};
    const bool byInode = ::fstat(own, &ownSt) == 0 && self < leaves.size() && inodes[self] == ownSt.st_ino;
    // The inodes set aside: a stranger's thing, or a file of other names, with every name it has here.
    std::unordered_set<uint64_t> aside;
    // Whether the table of locks shows a write lock on `inode`; the table is read once, where first asked.
    auto locked = [table = std::optional<std::vector<uint64_t>>()](uint64_t inode) mutable {
        if (!table) table = WriteLocked();
        return std::binary_search(table->begin(), table->end(), inode);
    };
    TOthers found = TOthers::None;
    size_t looks = 0;
    for (size_t i = 0; i < leaves.size(); ++i) {
        const std::string& leaf = leaves[i];
        if (i == self || !leaf.starts_with(fixed)) continue;
        // Past the fixed name, only a name of a save's own ("-" and its suffix), and only where another save marked
        // the file.
        if (leaf.size() > fixed.size() && (!marked || leaf[fixed.size()] != '-')) continue;
        if (byInode) {
            if (aside.count(inodes[i]) != 0) continue;
            // Beyond 32 names, only those the table of locks shows write-locked, once it shows this saver's own lock.
            ++looks;
            if (looks > 32 && locked(ownSt.st_ino) && !locked(inodes[i])) continue;
        }
        // Judged by owner and shape before the name is parsed.
        if (Look(dir, leaf, st)) {
            const bool notOurs = !LooksLikeLockFile(st) || !(trust.Accepts(st) || trust.Unmapped(st));
            if (notOurs) {
                aside.insert(st.st_ino);
                continue;
            }
        }
        if (!journal::IsLockFileName(leaf)) continue;
        int fd = -1;
        const TGot seen = OpenExisting(dir, leaf, trust, fd, st, O_RDONLY);
        const fileio::TFdGuard guard(fd);
        // Held by another save: a lock file it opened that a save write-locks, one it could not look at, or one it may
        // not read unless the table of locks shows this saver's lock and none on that one.
        bool held = false;
        if (seen == TGot::Opened)
            held = SaveHolds(fd);
        else if (seen == TGot::Failed)
            held = true;
        else if (seen == TGot::Unreadable)
            held = !(locked(ownSt.st_ino) && !locked(st.st_ino));
        if (!held) continue;
        if (mine > leaf) return TOthers::GiveWay;
        found = TOthers::Wait;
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
    for (const std::string machine : {"/run/lock", "/dev/shm", "/tmp"}) {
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
    const std::string self = "/proc/self/fd/" + std::to_string(fileFd);
    if (fileFd >= 0) lock->file_ = fileio::OpenPastLease(AT_FDCWD, self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    std::string machine;
    const fileio::TFdGuard meeting(journal::OpenLockFolder(machine));
    const std::string leaf = fileio::LeafOf(journal::LockFileName(".", key));
    // Beside the file too where other users may write it (peers on other machines of a network file system meet only
    // there), or where this machine has no meeting folder; never twice in one folder.
    struct stat meetingSt {}, folderSt {};
    const bool inMeeting =
        ::fstat(meeting.Get(), &meetingSt) == 0 && ::fstat(folderFd, &folderSt) == 0 && Same(meetingSt, folderSt);
    const bool beside = (fileaccess::OthersMayWrite(file) || meeting.Get() < 0) && !inMeeting;
    const journal::TTrust sharers = journal::TTrust::Of(file);
    const std::tuple<int, const std::string&, THeld&> places[] = {{meeting.Get(), machine, lock->meeting_},
                                                                   {beside ? folderFd : -1, folder, lock->shared_}};
    // Within what the save's other waits left of its bound.
    const TVorBoundedWait wait(waitMilliseconds);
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
            got = TGot::Held;
            if (!holding) got = TryLockFile(dir, mine, sharers, true, held.Fd);
            // A stranger's thing under the name, or a lock file it cannot read (held as the table of locks tells):
            // another name, where the other saves can find it (else the one blocks, the other counts as held).
            if (got == TGot::Unreadable || got == TGot::Foreign) {
                if (Listable(dir))
                    got = LockUnforeseen(dir, mine, held.Fd);
                else if (got == TGot::Unreadable)
                    got = TGot::Busy;
                else
                    got = TGot::Blocked;
            }
            // No save starts without the lock every other would look for: only beside the file, where the meeting
            // folder's is held, may a folder this user may not make files in, or one without locks, go without.
            const bool needed = dir == meeting.Get() || meeting.Get() < 0;
            if (got == TGot::Skipped && needed) got = Fail(ENOLCK);
            if (got == TGot::Failed && !needed && (gFailure == EACCES || gFailure == EPERM || gFailure == EROFS))
                got = TGot::Skipped;
            if (got == TGot::Failed) throw EVorSaveLockFailed(fileName, path, gFailure);
            if (got == TGot::Held && !holding) held.Hold(dir, mine, fileio::Joined(path, mine));
            // An unforeseen name is marked on the file before anyone is looked for; one that cannot be waits.
            if (got == TGot::Held && held.Leaf != leaf && !lock->marked_) {
                lock->marked_ = Mark(lock->file_);
                if (!lock->marked_) {
                    got = TGot::Busy;
                    Release(held);
                }
            }
            TOthers others = TOthers::None;
            if (got == TGot::Held) {
                const bool sweep = dir == meeting.Get();
                others = OtherHolders(dir, leaf, held.Leaf, held.Fd, sharers, sweep, OthersMarked(lock->file_));
            }
            if (others == TOthers::GiveWay) Release(held);
            if (others != TOthers::None) got = TGot::Busy;
            if (got == TGot::Blocked) blocker = journal::LockFileName(path, key);
            if (got != TGot::Busy && got != TGot::Blocked) continue;
            if (got == TGot::Blocked || held.Fd < 0) lock->ReleaseAll();
            break;
        }
        if (got == TGot::Held || got == TGot::Skipped) return lock;
        const int64_t waited = wait.Waited();
        bool giveUp = wait.Over();
        TVorSaveLockWaiting waiting;
        if (!giveUp) {
            const std::lock_guard<std::mutex> hold(gWaitingMutex);
            waiting = Waiting();
        }
        // Past the bound, or the hook (which shows the person what the save waits for) ends the wait.
        if (!giveUp && waiting) giveUp = !waiting(fileName, waited, blocker);
        if (giveUp) {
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
    if (file_ >= 0) ::close(file_);
}

void TVorSaveLock::ReleaseAll() noexcept {
    Release(shared_);
    Release(meeting_);
    // The mark goes after the names it stood for.
    if (!marked_) return;
    marked_ = false;
    struct flock mark = MarkByte(F_UNLCK);
    ::fcntl(file_, F_OFD_SETLK, &mark);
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

EVorSaveLockFailed::EVorSaveLockFailed(const std::string& fileName, std::string folder, int err)
    : EVorFileError("Cannot save file " + fileio::Quoted(fileName) + ": no lock file can be made in " + folder,
                    ffSystem, err),
      Folder(std::move(folder)) {}

}  // namespace vor
