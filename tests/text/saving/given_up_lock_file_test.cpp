// A lock file just given up is gone, never "something else": a save gives its lock up by removing its lock file while
// still holding it, then closing it, so a taker that opened the file before it was removed finds it with no link left
// once it can lock it. Such a taker looks at the name anew and takes the lock, waiting or not, whoever held the lock
// file and however the taker makes its own; nothing is said to lie under the lock file's name. A lock file that
// someone else removes while its save still holds it is still in use: a taker that opened it before finds it unlinked
// and write-locked, and waits for its holder as for any held lock file, never taking the lock beside it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save_fixture.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_lock.h"

namespace vor {
namespace {
namespace given_up_lock {

namespace fs = std::filesystem;

constexpr uid_t kA = 4975, kB = 4976;
constexpr gid_t kTeam = 4977, kOwn = 4978;

// What the taker's child answers.
enum : int {
    kTaken = 0,          // the lock taken, nothing said to block it
    kNotTaken = 1,       // no lock
    kBlocked = 2,        // something said to lie under the lock file's name
    kWindowMissed = 3,   // set-up: the holder's lock file still had a name when the taker locked it
    kNoWait = 4,         // set-up: the waiting taker of a lock file removed while held never waited for the holder
    kHolderLost = 5,     // set-up: the holder could not be told to give up, or did not say it had
    kNoFile = 6,         // set-up: the file's key or access could not be had
    kBesideHolder = 7,   // the lock taken while the holder still held its removed lock file
    kNotHeld = 8,        // set-up: the holder no longer held its lock file when the taker gave up
};

// The taker's side: the holder's lock file (its inode), the one who acts when the taker first locks it (the holder to
// give it up, or another to remove it while the holder holds it), the pipe on which it says it has, and whether the
// lock then tried was on a file that no name leads to any more.
struct TGivingUp {
    ino_t Inode = 0;
    THoldingChild* Acting = nullptr;
    int Done = -1;
    bool Hit = false;
};
TGivingUp& GivingUp() {
    static TGivingUp state;
    return state;
}

// The lock call of the taker: where it first locks the holder's lock file (at its first look: a taker that found it
// held keeps it open through its wait, and never opens it by its name again), the one who acts first removes it (the
// holder, still holding it, then closing it; or someone else while the holder holds it), and only then the lock is
// tried: on a file that the taker opened by its name and that no name leads to any more.
int LockAfterTheNameWent(int fd) {
    TGivingUp& g = GivingUp();
    struct stat st {};
    const bool holders = g.Acting != nullptr && ::fstat(fd, &st) == 0 && st.st_ino == g.Inode && st.st_nlink > 0;
    if (!holders) return detail::SystemSaveCalls().WriteLock(fd);
    char said = 0;
    if (!g.Acting->Go() || ::read(g.Done, &said, 1) != 1) ::_exit(kHolderLost);
    g.Acting = nullptr;
    g.Hit = ::fstat(fd, &st) == 0 && st.st_nlink == 0;
    return detail::SystemSaveCalls().WriteLock(fd);
}

using GivenUpLockFileTest = InterruptedSaveTest;

// One user: root's file and root's lock file in the meeting folder. Two users: A's file, which B may write too, and B's
// lock file (of their shared group, which A may open for writing) in the meeting folder; A takes the lock there and
// beside the file. The named way: the same, B's lock file beside the file, and A making its own lock files under their
// names at once, as where the file system makes no unnamed files. Waiting as a save does, or not at all (as an opening
// that would finish a stopped save), the taker opens the holder's lock file at its first look, and it goes before the
// lock is tried. Given up: the holder removes its lock file and closes it; the taker takes the lock at once, waiting or
// not. Removed while held: root removes the lock file (a person's rm, a clean-up) while the holder holds it; the
// taker, which opened it before, waits for the holder, and takes the lock only once the holder has let it go
// (waiting), or gives up while the holder still holds it (not waiting); asked of the kernel through a description of
// the holder's lock file opened before its removal. (What a waiting taker does when the lock file it found held goes
// later: save_lock_races_test.cpp.)
TEST_F(GivenUpLockFileTest, ALockFileGivenUpIsLookedAtAnewOneRemovedWhileHeldIsWaitedFor) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    ASSERT_TRUE(test::EnsureTestUser(kA, kOwn, {kTeam}) && test::EnsureTestUser(kB, kOwn, {kTeam}));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    enum TWay { OneUser, TwoUsers, NamedWay };
    // The waits after which the taker of a row where the lock file was removed while held lets its holder go.
    constexpr int kWaitsWhileHeld = 3;
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    for (const bool removedWhileHeld : {false, true}) {
        for (const TWay way : {OneUser, TwoUsers, NamedWay}) {
            for (const bool waiting : {true, false}) {
                SCOPED_TRACE(testing::Message() << (removedWhileHeld ? "removed while held, " : "given up, ")
                                                << (way == OneUser    ? "one user"
                                                    : way == TwoUsers ? "two users"
                                                                      : "two users, the named way")
                                                << (waiting ? ", waiting" : ", not waiting"));
                fs::remove_all(shared);
                for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
                ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
                WriteBytes(file, "alt\n");
                if (way != OneUser) {
                    ASSERT_EQ(::chown(shared.c_str(), kA, kTeam), 0);
                    ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
                    ASSERT_EQ(::chown(file.c_str(), kA, kTeam), 0);
                    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
                }
                const TVorFileKey key = fileio::TCheckedFile(file).Key;
                const std::string lockFile = journal::LockFileName(way == NamedWay ? shared : locks_, key);
                int given[2] = {-1, -1}, removed[2] = {-1, -1};
                ASSERT_EQ(::pipe2(given, O_CLOEXEC), 0);
                ASSERT_EQ(::pipe2(removed, O_CLOEXEC), 0);
                // Holds its lock file as a running save holds it, and gives it up as a save does when told (where
                // another removed it meanwhile, closing it is all that is left).
                THoldingChild holder([&](const THoldingChild::TPause& pause) {
                    if (way != OneUser) test::BecomeUser(kB);
                    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    struct flock lock {};
                    lock.l_type = F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    if (fd < 0 || ::fchmod(fd, way == OneUser ? 0644 : 0664) != 0) return 1;
                    if (way != OneUser && ::fchown(fd, static_cast<uid_t>(-1), kTeam) != 0) return 2;
                    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return 3;
                    if (!pause()) return 4;
                    if (!removedWhileHeld && ::unlink(lockFile.c_str()) != 0) return 5;
                    ::close(fd);
                    return ::write(given[1], "g", 1) == 1 ? 0 : 6;
                });
                ASSERT_TRUE(holder.StillHolds()) << "the holder's lock file, before the taker looks";
                // Removes the holder's lock file when told, as root, while the holder holds it.
                std::optional<THoldingChild> remover;
                if (removedWhileHeld) {
                    remover.emplace([&](const THoldingChild::TPause& pause) {
                        if (!pause()) return 1;
                        if (::unlink(lockFile.c_str()) != 0) return 2;
                        return ::write(removed[1], "r", 1) == 1 ? 0 : 3;
                    });
                    ASSERT_TRUE(remover->StillHolds()) << "the remover, before the taker looks";
                }
                struct stat held {};
                ASSERT_EQ(::lstat(lockFile.c_str(), &held), 0);
                // The holder's lock file, open before its removal: whether the holder holds it is asked through it.
                const int holders = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(holders, 0);
                ASSERT_TRUE(WriteLocked(holders)) << "set-up error: the holder holds no lock on its lock file";
                const int taker = InChild([&] {
                    if (way != OneUser) test::BecomeUser(kA);
                    if (way == NamedWay) SetLockFilesUnnamedFirst(false);
                    THoldingChild* acting = removedWhileHeld ? &*remover : &holder;
                    const int done = removedWhileHeld ? removed[0] : given[0];
                    GivingUp() = {held.st_ino, acting, done, false};
                    detail::SaveCalls().WriteLock = LockAfterTheNameWent;
                    int waits = 0, blocked = 0;
                    bool heldThrough = true;
                    SetSaveLockWaiting([&](const std::string&, int64_t, const std::string& blockedBy) {
                        ++(blockedBy.empty() ? waits : blocked);
                        if (!removedWhileHeld || waits != kWaitsWhileHeld) return blockedBy.empty();
                        // The holder held its removed lock file all through these waits: let go now.
                        char said = 0;
                        heldThrough = GivingUp().Hit && WriteLocked(holders);
                        return holder.Go() && ::read(given[0], &said, 1) == 1 && blockedBy.empty();
                    });
                    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                    const std::optional<TVorFileKey> fileKey = FileKeyOf(fd);
                    const std::optional<TVorFileAccess> access = fileaccess::AccessOf(fd);
                    ::close(fd);
                    if (!fileKey || !access) return kNoFile;
                    std::string blockedBy;
                    const bool taken = TVorSaveLock::Take(*fileKey, *access, shared, file,
                                                          waiting ? TVorSaveLock::kWaitMilliseconds : 0,
                                                          &blockedBy) != nullptr;
                    // Asked before anything else: a taker that went on beside the holder finds it still holding.
                    const bool holderHolds = WriteLocked(holders);
                    if (blocked > 0 || !blockedBy.empty()) return kBlocked;
                    if (taken && holderHolds) return kBesideHolder;
                    if (!GivingUp().Hit) return kWindowMissed;
                    if (removedWhileHeld && waiting && waits == 0) return kNoWait;
                    if (removedWhileHeld && !taken && !holderHolds) return kNotHeld;
                    if (removedWhileHeld && waiting && (waits < kWaitsWhileHeld || !heldThrough)) return kNotHeld;
                    return taken ? kTaken : kNotTaken;
                });
                if (removedWhileHeld && !waiting) {
                    EXPECT_TRUE(holder.StillHolds()) << "the holder, all through the taker's look";
                }
                EXPECT_EQ(holder.LetGo(), 0) << "set-up error: the holder did not give its lock file up as told";
                if (remover) {
                    EXPECT_EQ(remover->LetGo(), 0) << "set-up error: the remover did not remove the lock file";
                }
                for (const int fd : {holders, given[0], given[1], removed[0], removed[1]}) ::close(fd);
                ASSERT_NE(taker, kWindowMissed) << "set-up error: the holder's lock file still had a name when locked";
                ASSERT_NE(taker, kNoWait) << "set-up error: the waiting taker never found the lock held";
                ASSERT_NE(taker, kHolderLost) << "set-up error: the holder or the remover could not be told to act";
                ASSERT_NE(taker, kNoFile) << "set-up error: the file's key or access could not be had";
                ASSERT_NE(taker, kNotHeld) << "set-up error: the holder let its lock file go before it was told";
                EXPECT_NE(taker, kBesideHolder) << "the taker took the lock while the holder still held its lock file";
                EXPECT_EQ(taker, removedWhileHeld && !waiting ? kNotTaken : kTaken)
                    << "0: taken, 1: no lock, 2: called something else under the lock file's name, 7: taken beside "
                       "the holder";
                EXPECT_EQ(LockNamesIn(locks_), std::vector<std::string>{})
                    << "the taker's lock files went with its lock";
                EXPECT_EQ(LockNamesIn(shared), std::vector<std::string>{});
            }
        }
    }
}

}  // namespace given_up_lock
}  // namespace
}  // namespace vor
