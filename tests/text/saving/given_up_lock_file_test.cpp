// A lock file just given up is gone, never "something else": a save gives its lock up by removing its lock file while
// still holding it, then closing it, so a taker that opened the file before it was removed finds it with no link left
// once it can lock it. Such a taker looks at the name anew and takes the lock, waiting or not, whoever held the lock
// file and however the taker makes its own; nothing is said to lie under the lock file's name.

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
    kNoWait = 4,         // set-up: the waiting taker never waited for the holder
    kHolderLost = 5,     // set-up: the holder could not be told to give up, or did not say it had
    kNoFile = 6,         // set-up: the file's key or access could not be had
};

// The taker's side: the holder's lock file (its inode), how many locks of it go through before the holder is told to
// give it up, the holder, the pipe on which it says it has, and whether the lock then taken was on a file with no name.
struct TGivingUp {
    ino_t Inode = 0;
    int LetThrough = 0;
    THoldingChild* Holder = nullptr;
    int Given = -1;
    bool Hit = false;
};
TGivingUp& GivingUp() {
    static TGivingUp state;
    return state;
}

// The lock call of the taker: where it locks the holder's lock file for the (LetThrough + 1)th time, the holder first
// gives it up (removes it, still holding it, then closes it), and only then the lock is taken: on a file that the
// taker opened by its name and that no name leads to any more.
int LockAfterTheHolderGaveUp(int fd) {
    TGivingUp& g = GivingUp();
    struct stat st {};
    const bool holders = g.Holder != nullptr && ::fstat(fd, &st) == 0 && st.st_ino == g.Inode && st.st_nlink > 0;
    if (!holders || g.LetThrough-- > 0) return detail::SystemSaveCalls().WriteLock(fd);
    char said = 0;
    if (!g.Holder->Go() || ::read(g.Given, &said, 1) != 1) ::_exit(kHolderLost);
    g.Holder = nullptr;
    const int got = detail::SystemSaveCalls().WriteLock(fd);
    g.Hit = got == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0;
    return got;
}

// The lock names in `folder`, sorted.
std::vector<std::string> LockNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".vor-lock-")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using GivenUpLockFileTest = InterruptedSaveTest;

// One user: root's file and root's lock file in the meeting folder. Two users: A's file, which B may write too, and B's
// lock file (of their shared group, which A may open for writing) in the meeting folder; A takes the lock there and
// beside the file. The named way: the same, B's lock file beside the file, and A making its own lock files under their
// names at once, as where the file system makes no unnamed files. Waiting, the taker first finds the lock held and
// waits once; not waiting (as an opening that would finish a stopped save), it gives up at once where it finds it held.
TEST_F(GivenUpLockFileTest, ALockFileGivenUpIsLookedAtAnewNeverCalledSomethingElse) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    ASSERT_TRUE(test::EnsureTestUser(kA, kOwn, {kTeam}) && test::EnsureTestUser(kB, kOwn, {kTeam}));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    enum TWay { OneUser, TwoUsers, NamedWay };
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    for (const TWay way : {OneUser, TwoUsers, NamedWay}) {
        for (const bool waiting : {true, false}) {
            SCOPED_TRACE(testing::Message() << (way == OneUser    ? "one user"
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
            int given[2] = {-1, -1};
            ASSERT_EQ(::pipe2(given, O_CLOEXEC), 0);
            // Holds its lock file as a running save holds it, and gives it up as a save does when told.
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
                if (::unlink(lockFile.c_str()) != 0) return 5;
                ::close(fd);
                return ::write(given[1], "g", 1) == 1 ? 0 : 6;
            });
            ASSERT_TRUE(holder.StillHolds()) << "the holder's lock file, before the taker looks";
            struct stat held {};
            ASSERT_EQ(::lstat(lockFile.c_str(), &held), 0);
            const int taker = InChild([&] {
                if (way != OneUser) test::BecomeUser(kA);
                if (way == NamedWay) SetLockFilesUnnamedFirst(false);
                GivingUp() = {held.st_ino, waiting ? 1 : 0, &holder, given[0], false};
                detail::SaveCalls().WriteLock = LockAfterTheHolderGaveUp;
                int waits = 0, blocked = 0;
                SetSaveLockWaiting([&](const std::string&, int64_t, const std::string& blockedBy) {
                    ++(blockedBy.empty() ? waits : blocked);
                    return blockedBy.empty();
                });
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                const std::optional<TVorFileKey> fileKey = FileKeyOf(fd);
                const std::optional<TVorFileAccess> access = fileaccess::AccessOf(fd);
                ::close(fd);
                if (!fileKey || !access) return kNoFile;
                std::string blockedBy;
                const bool taken = TVorSaveLock::Take(*fileKey, *access, shared, file,
                                                      waiting ? TVorSaveLock::kWaitMilliseconds : 0, &blockedBy) !=
                                   nullptr;
                if (blocked > 0 || !blockedBy.empty()) return kBlocked;
                if (!GivingUp().Hit) return kWindowMissed;
                if (waiting && waits == 0) return kNoWait;
                return taken ? kTaken : kNotTaken;
            });
            EXPECT_EQ(holder.LetGo(), 0) << "set-up error: the holder did not give its lock file up as told";
            ::close(given[0]);
            ::close(given[1]);
            ASSERT_NE(taker, kWindowMissed) << "set-up error: the holder's lock file still had a name when locked";
            ASSERT_NE(taker, kNoWait) << "set-up error: the waiting taker never found the lock held";
            ASSERT_NE(taker, kHolderLost) << "set-up error: the holder could not be told to give up";
            ASSERT_NE(taker, kNoFile) << "set-up error: the file's key or access could not be had";
            EXPECT_EQ(taker, kTaken) << "1: no lock, 2: called something else under the lock file's name";
            EXPECT_EQ(LockNamesIn(locks_), std::vector<std::string>{}) << "the taker's lock files went with its lock";
            EXPECT_EQ(LockNamesIn(shared), std::vector<std::string>{});
        }
    }
}

}  // namespace given_up_lock
}  // namespace
}  // namespace vor
