// Who holds a lock file, told by what it is and by its lock, never by whether this saver may write it: a killed save's
// lock file in a folder others may add to but not list is idle, and stops no co-writer's save; a co-writer's lease on
// its idle lock file is a holder to wait for, not a folder that takes no lock file; and a lock file not yet open to
// readers, which another saver passes by, belongs to a save that finds that saver when it looks, and waits; a held
// lock file given a second name is still held.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/save_once.h"
#include "support/test_users.h"
#include "text/saving/interrupted_save_fixture.h"
#include "text/saving/save_lock.h"

namespace vor {
namespace {
namespace lock_holders {

namespace fs = std::filesystem;

using test::SaveOnce;
using enum test::TSavedOnce;

// Whether `user` may open `path` for reading, asked of the kernel.
bool MayRead(uid_t user, const std::string& path) {
    return InChild([&] {
               test::BecomeUser(user);
               const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
               return fd >= 0 ? 0 : 1;
           }) == 0;
}

constexpr uid_t kA = 4993, kB = 4994;
constexpr gid_t kTeam = 4995, kOwn = 4996;

class LockFileHoldersTest : public InterruptedSaveTest {
protected:
    void SetUp() override {
        InterruptedSaveTest::SetUp();
        cacheA = Path("cache-a");
        cacheB = Path("cache-b");
        if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
        ASSERT_TRUE(test::EnsureTestUser(kA, kOwn, {kTeam}) && test::EnsureTestUser(kB, kOwn, {kTeam}));
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        for (const auto& [cache, user] : {std::pair{cacheA, kA}, {cacheB, kB}}) {
            ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
            ASSERT_EQ(::chown(cache.c_str(), user, kOwn), 0);
        }
    }
    void TearDown() override {
        SetLockFilesUnnamedFirst(true);
        InterruptedSaveTest::TearDown();
    }
    // A's file, which B may write too, in `folder`.
    void MakeSharedFile(const std::string& file) {
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chown(file.c_str(), kA, kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    }
    // Becomes `user` with its own cache folder (in a child).
    void Become(uid_t user) const {
        test::BecomeUser(user);
        SetFallbackBackupFolder(user == kA ? cacheA : cacheB);
    }

    std::string cacheA, cacheB;
    const std::string textA = "A: " + Pattern('a', 100000), textB = "B: " + Pattern('b', 90000);
};

// A's save, killed after its lock file beside the file was named, leaves it there idle and readable, in a folder of
// root's that others may add to but not list (0733), where no other name of the lock can be seen: B's save goes on at
// once, without that lock file, with the meeting folder's, and never calls the idle lock file something else. Without
// a meeting folder B's save stops at once, saying that no lock file can be had there (nothing changed).
TEST_F(LockFileHoldersTest, AKilledSavesLockFileInAFolderOthersMayNotListStopsNoCoWriter) {
    if (IsSkipped()) return;
    for (const bool meetingFolder : {true, false}) {
        SCOPED_TRACE(meetingFolder ? "with a meeting folder" : "without a meeting folder");
        const std::string shared = Path("shared"), file = shared + "/doc.txt";
        fs::remove_all(shared);
        for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 0733), 0);
        MakeSharedFile(file);
        const std::string lockFile = journal::LockFileName(shared, fileio::TCheckedFile(file).Key);
        SetSaveLockFolder(meetingFolder ? locks_ : Path("no-meeting-folder"));
        // Killed where it first reports a step, holding its lock.
        InChild([&] {
            Become(kA);
            PauseSaveAt([] { return true; }, std::nullopt, true);
            return SaveOnce(file, textA);
        });
        struct stat st {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0) << "set-up error: the killed save left no lock file";
        ASSERT_TRUE(S_ISREG(st.st_mode) && st.st_size == 0 && st.st_uid == kA);
        ASSERT_TRUE(MayRead(kB, lockFile)) << "set-up error: the idle lock file is readable to B";
        ASSERT_EQ(ReadBytes(file), "alt\n");
        int failure = 0;
        const int b = InChild([&] {
            Become(kB);
            const int saved = SaveOnce(file, textB, nullptr, &failure);
            return saved * 10 + (failure == EACCES ? 1 : 0);
        });
        if (meetingFolder) {
            EXPECT_EQ(b, Saved * 10) << "B saved at once";
            EXPECT_TRUE(ReadBytes(file) == textB);
        } else {
            EXPECT_EQ(b, NoLockFile * 10 + 1) << "B stopped at once: no lock file can be had there (EACCES)";
            EXPECT_EQ(ReadBytes(file), "alt\n");
        }
        EXPECT_TRUE(fs::exists(lockFile)) << "A's lock file stays for A";
    }
}

// B keeps a lease on its own idle lock file in the meeting folder (the owner of a file may take one): an open of it,
// which breaks the lease, fails at once while B holds it. A's save, and root's, wait for it as for any holder and then
// fail as in use (they give up at their first wait), never saying the meeting folder takes no lock file.
TEST_F(LockFileHoldersTest, ALeaseOnAnIdleLockFileIsAHolderToWaitFor) {
    if (IsSkipped()) return;
    const std::string file = Path("doc.txt");
    MakeSharedFile(file);
    const std::string lockFile = journal::LockFileName(locks_, fileio::TCheckedFile(file).Key);
    THoldingChild leaser([&] {
        test::BecomeUser(kB);
        // A lease broken tells its holder with SIGIO, which would end it.
        ::signal(SIGIO, SIG_IGN);
        const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return fd >= 0 && ::fchmod(fd, 0644) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    });
    ASSERT_TRUE(leaser.StillHolds()) << "B's lease, before the saves";
    for (const uid_t saver : {kA, uid_t{0}}) {
        SCOPED_TRACE(saver == 0 ? "root" : "A");
        const int status = InChild([&] {
            if (saver != 0) Become(saver);
            return SaveOnce(file, textA);
        });
        ASSERT_TRUE(leaser.StillHolds()) << "B's lease, all through the save";
        EXPECT_EQ(status, GaveUpWaiting) << "waited for B's lock file, then in use";
        EXPECT_EQ(ReadBytes(file), "alt\n");
    }
}

// The pause a save of B's makes when it gives its lock file its mode (on a pipe, in the child).
std::function<bool()>& LockFileModePause() {
    static std::function<bool()> pause;
    return pause;
}

// B's save, made the named way, is held after it made its lock file in the meeting folder (0600, write-locked) and
// before it opens it to readers. A, who cannot read that lock file (asked of the kernel), passes it by as no running
// save's, takes a lock file of its own under another name and goes on, held at its first step. Let go, B opens its
// lock file to readers, looks for other holders, finds A's and waits (and gives up at its first wait); A's text lands.
TEST_F(LockFileHoldersTest, ASaveThatHasNotLookedYetFindsTheOneThatPassedItsUnreadableLockFileBy) {
    if (IsSkipped()) return;
    const std::string file = Path("doc.txt");
    MakeSharedFile(file);
    const std::string lockFile = journal::LockFileName(locks_, fileio::TCheckedFile(file).Key);
    THoldingChild b([&](const std::function<bool()>& pause) {
        Become(kB);
        SetLockFilesUnnamedFirst(false);
        LockFileModePause() = pause;
        detail::SaveCalls().FChmod = [](int fd, mode_t mode) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            std::string path(PATH_MAX, '\0');
            const ssize_t got = ::readlink(self.c_str(), path.data(), path.size());
            const bool lockFile = got > 0 && path.substr(0, static_cast<size_t>(got)).find(".vor-lock-") != path.npos;
            if (lockFile && LockFileModePause() && !std::exchange(LockFileModePause(), nullptr)()) ::_exit(0);
            return ::fchmod(fd, mode);
        };
        return SaveOnce(file, textB);
    });
    ASSERT_TRUE(b.StillHolds()) << "B's save, held before its lock file is open to readers";
    struct stat st {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_FALSE(MayRead(kA, lockFile)) << "set-up error: A may read B's lock file";
    THoldingChild a([&](const std::function<bool()>& pause) {
        Become(kA);
        PauseSaveAt(pause);
        return SaveOnce(file, textA);
    });
    ASSERT_TRUE(a.StillHolds()) << "A went on past B's unreadable lock file, and holds its save";
    ASSERT_TRUE(b.StillHolds()) << "B's save, all through A's start";
    EXPECT_EQ(b.LetGo(), GaveUpWaiting) << "B found A's lock file and waited";
    EXPECT_TRUE(ReadBytes(file) == "alt\n") << "B wrote nothing";
    ASSERT_TRUE(a.StillHolds()) << "A's save, all through B's";
    EXPECT_EQ(a.LetGo(), Saved);
    EXPECT_TRUE(ReadBytes(file) == textA);
}

// B's save holds its lock file, held at its first step: in the meeting folder (A's file, which B may write too, lies
// in a folder of root's where neither may make files, so that no lock file lies beside it), or, without a meeting
// folder, beside the file in a folder of their group's. Then it gets a second name in its folder (a hard link, which
// its owner and root may make whatever `fs.protected_hardlinks` says, and anyone who may read it where that is 0).
// A's save, and root's, still find it held: they wait and give up, nothing written; B's text lands once B goes on,
// and no lock file stays but the second name.
TEST_F(LockFileHoldersTest, AHeldLockFileGivenASecondNameIsStillHeld) {
    if (IsSkipped()) return;
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    const struct {
        const char* Name;
        bool Beside;
        uid_t Linker;
    } rows[] = {
        {"the meeting folder's, linked by root", false, 0},
        {"the meeting folder's, linked by its owner", false, kB},
        {"the one beside the file (no meeting folder), linked by its owner", true, kB},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        fs::remove_all(shared);
        for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        if (row.Beside) {
            ASSERT_EQ(::chown(shared.c_str(), kA, kTeam), 0);
        }
        ASSERT_EQ(::chmod(shared.c_str(), row.Beside ? 02770 : 0755), 0);
        MakeSharedFile(file);
        const std::string lockFolder = row.Beside ? shared : locks_;
        const std::string lockFile = journal::LockFileName(lockFolder, fileio::TCheckedFile(file).Key);
        const std::string secondName = lockFolder + "/second-name";
        const auto meetingFolder = [&] {
            if (row.Beside) SetSaveLockFolder(Path("no-meeting-folder"));
        };
        THoldingChild b([&](const std::function<bool()>& pause) {
            Become(kB);
            meetingFolder();
            PauseSaveAt(pause);
            return SaveOnce(file, textB);
        });
        ASSERT_TRUE(b.StillHolds()) << "B's save, holding its lock files";
        ASSERT_EQ(InChild([&] {
                      if (row.Linker != 0) test::BecomeUser(row.Linker);
                      return ::link(lockFile.c_str(), secondName.c_str()) == 0 ? 0 : 1;
                  }),
                  0)
            << "set-up error: the second name could not be made";
        struct stat st {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &st), 0);
        ASSERT_EQ(st.st_nlink, 2u);
        for (const uid_t saver : {kA, uid_t{0}}) {
            SCOPED_TRACE(saver == 0 ? "root" : "A");
            const int status = InChild([&] {
                if (saver != 0) Become(saver);
                meetingFolder();
                return SaveOnce(file, textA);
            });
            ASSERT_TRUE(b.StillHolds()) << "B's save, all through the other save";
            EXPECT_EQ(status, GaveUpWaiting) << "waited for B's save, then in use";
            EXPECT_TRUE(ReadBytes(file) == "alt\n") << "nothing written";
        }
        EXPECT_EQ(b.LetGo(), Saved);
        EXPECT_TRUE(ReadBytes(file) == textB);
        EXPECT_FALSE(fs::exists(lockFile)) << "B's lock file went with its save";
        EXPECT_TRUE(fs::exists(secondName)) << "the second name stays";
    }
}

}  // namespace lock_holders
}  // namespace
}  // namespace vor
