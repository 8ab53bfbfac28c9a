// The machine's meeting folder for save locks: a save holds the lock there or does not start. A folder that takes no
// new name (a small tmpfs at /run/lock in a private mount namespace, filled) fails every save before it changes
// anything, while a save already holding its lock there still keeps the next one waiting; a lock file that no save
// holds never blocks, whatever its mode, while one held does; this user's idle lock files of any key go at a save and
// at an opening; and an instance in a user namespace, where /run/lock shows the overflow user as its owner, meets the
// others there, where no stranger's thing that shows as the same user's stops it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/table_of_locks.h"
#include "support/save_once.h"
#include "support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save_fixture.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"

namespace vor {
namespace {
namespace lock_meeting {

namespace fs = std::filesystem;

constexpr int kNoNamespace = 77;  // a child's answer where the namespace it needs cannot be had
constexpr int kHolderGone = 86;   // a child's answer where the save it held ended before it was done with it

// Whether `held` still holds, in a child whose answer is its status alone: where not, why is written to the test's
// error output.
bool StillHeld(THoldingChild& held) {
    const ::testing::AssertionResult holds = held.StillHolds();
    if (!holds) std::fprintf(stderr, "%s\n", holds.message());
    return static_cast<bool>(holds);
}

// Runs `body` in a child with a mount namespace of its own, where /run/lock is a fresh tmpfs of root's, sticky and
// open to everyone, of at most `inodes` entries, and the machine's rule finds the meeting folder; kNoNamespace where
// that cannot be had.
int WithOwnRunLock(int inodes, const std::function<int()>& body) {
    return InChild([&] {
        const std::string options = "size=256k,mode=1777,nr_inodes=" + std::to_string(inodes);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0 ||
            ::mount("vor-test-locks", "/run/lock", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            return kNoNamespace;
        SetSaveLockFolder("");
        std::string folder;
        const int fd = journal::OpenLockFolder(folder);
        if (fd < 0 || folder != "/run/lock") return 80;
        ::close(fd);
        return body();
    });
}

// Fills /run/lock with empty files until it takes no new name; true where it then refuses one for want of room.
bool FillRunLock() {
    for (int i = 0;; ++i) {
        const int fd = ::open(("/run/lock/filled-" + std::to_string(i)).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) return errno == ENOSPC;
        ::close(fd);
    }
}

// A save of the whole content that gives up at its first wait: 0 saved without waiting, 1 given up after waiting for
// another save, 2 stopped because the meeting folder took no lock file (ENOSPC, /run/lock), 4 stopped by something
// under a lock file's name, 3 otherwise.
int SaveOnce(const std::string& file, const std::string& content) {
    std::string folder;
    int err = 0;
    const int saved = test::SaveOnce(file, content, &folder, &err);
    if (saved == test::NoLockFile && (err != ENOSPC || folder != "/run/lock")) return test::Other;
    return saved;
}

// The names in `folder` that hold `tag`, sorted.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& tag = ".vor-") {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(tag) != std::string::npos) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveLockMeetingTest : public InterruptedSaveTest {};

// Two saves of one file at once where the meeting folder takes no new name: filled before either save, both fail
// before anything is changed (not both go through unlocked); filled while the first holds its lock file there, the
// second finds that lock file, waits, and gives up, and the first saves its text whole.
TEST_F(SaveLockMeetingTest, AMeetingFolderThatTakesNoNewNameStopsASaveBeforeItChangesAnything) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a tmpfs of its own";
    const std::string file = Path("doc.txt");
    const std::string textA = "A: " + Pattern('a', 100000), textB = "B: " + Pattern('b', 150000);
    for (const bool filledFirst : {true, false}) {
        SCOPED_TRACE(filledFirst ? "filled before both saves" : "filled while the first save holds its lock");
        WriteBytes(file, "alt\n");
        const int status = WithOwnRunLock(64, [&] {
            if (filledFirst && !FillRunLock()) return 81;
            THoldingChild a([&](const std::function<bool()>& pause) {
                PauseSaveAt(pause);
                return SaveOnce(file, textA);
            });
            if (a.Ready() == filledFirst) return 82;
            if (!filledFirst && !FillRunLock()) return 83;
            if (!filledFirst && !StillHeld(a)) return kHolderGone;
            const int b = InChild([&] { return SaveOnce(file, textB); });
            if (!filledFirst && !StillHeld(a)) return kHolderGone;
            return a.LetGo() * 10 + b;
        });
        if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace of its own with a tmpfs at /run/lock";
        ASSERT_NE(status, kHolderGone) << "set-up error: the first save, held with its lock, ended before the second "
                                          "was done (how: in the error output)";
        if (filledFirst) {
            EXPECT_EQ(status, 22) << "both saves stopped: the meeting folder takes no lock file";
            EXPECT_EQ(ReadBytes(file), "alt\n");
        } else {
            EXPECT_EQ(status, 1) << "A saved, B waited for it and gave up";
            EXPECT_TRUE(ReadBytes(file) == textA);
        }
        EXPECT_EQ(NamesIn(dir.string()), std::vector<std::string>{}) << "nothing left beside the file";
    }
}

// A writer's lock file that no save holds never blocks another writer's save, in the meeting folder or beside the
// file: one readable by everyone as a save leaves it, and one of 0600 as a save killed before it opened its lock file
// to readers leaves it. One that cannot be read counts as no save's even while write-locked: a save holds the lock
// only once it looked for other holders with its lock file readable (the lock's own tests of two saves show that such
// a save then waits). A lock file held as a save holds it (readable) keeps the save waiting. The maker's next opening
// removes them. All this while a stranger holds 300,000 locks on files of its own, and no save opens the system's
// table of locks.
TEST_F(SaveLockMeetingTest, AWritersLockFileNoSaveHoldsNeverBlocksWhateverItsModeOneHeldDoes) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    test::TManyLocks stranger;
    ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks";
    const std::string standIn = Path("table-of-locks");
    WriteBytes(standIn, "");
    ASSERT_EQ(::chmod(standIn.c_str(), 0644), 0);
    constexpr uid_t kA = 4960, kB = 4961;
    constexpr gid_t kTeam = 4962, kOwn = 4963;
    ASSERT_TRUE(test::EnsureTestUser(kA, kOwn, {kTeam}) && test::EnsureTestUser(kB, kOwn, {kTeam}));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    const std::string textA = "A: " + Pattern('a', 100000);
    enum TPlace { Meeting, Beside, Both };
    // B's lock file: readable and write-locked, as a save holds it; 0600 and idle, as a killed save leaves it; 0600
    // and write-locked, as by a save that never opened it to readers, so never looked for other holders.
    enum TLockFile { Held, Idle, UnreadableLocked };
    for (const TPlace place : {Meeting, Beside, Both}) {
        for (const TLockFile kind : {Held, Idle, UnreadableLocked}) {
            const bool held = kind == Held;
            SCOPED_TRACE(testing::Message() << (place == Meeting ? "in the meeting folder"
                                                : place == Beside ? "beside the file"
                                                                  : "in both")
                                            << (kind == Held   ? ", held by its save"
                                                : kind == Idle ? ", 0600, no save holds it"
                                                               : ", 0600, write-locked"));
            for (const std::string& gone : {shared, Path("cache-a"), Path("cache-b")}) fs::remove_all(gone);
            for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
            ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks";
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chown(shared.c_str(), kA, kTeam), 0);
            ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
            WriteBytes(file, "alt\n");
            ASSERT_EQ(::chown(file.c_str(), kA, kTeam), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
            for (const auto& [cache, user] : {std::pair{Path("cache-a"), kA}, {Path("cache-b"), kB}}) {
                ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
                ASSERT_EQ(::chown(cache.c_str(), user, kOwn), 0);
            }
            const TVorFileKey key = fileio::TCheckedFile(file).Key;
            std::vector<std::string> planted;
            if (place != Beside) planted.push_back(journal::LockFileName(locks_, key));
            if (place != Meeting) planted.push_back(journal::LockFileName(shared, key));
            // B makes them 0600, as a save does first where the file system makes no unnamed files; its running
            // save holds them readable by everyone.
            THoldingChild maker([&] {
                test::BecomeUser(kB);
                for (const std::string& name : planted) {
                    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    struct flock lock {};
                    lock.l_type = F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    if (fd < 0 || (kind != Idle && ::fcntl(fd, F_OFD_SETLK, &lock) != 0)) return false;
                    if (held && ::fchmod(fd, 0644) != 0) return false;
                    if (kind == Idle) ::close(fd);
                }
                return true;
            });
            ASSERT_TRUE(maker.Ready());
            ASSERT_TRUE(maker.StillHolds()) << "B's save, before A's";
            const int a = InChild([&] {
                return test::WatchingTableOfLocks(standIn, [&] {
                    test::BecomeUser(kA);
                    SetFallbackBackupFolder(Path("cache-a"));
                    return SaveOnce(file, textA);
                });
            });
            ASSERT_TRUE(maker.StillHolds()) << "B's save, all through A's";
            maker.LetGo();
            ASSERT_NE(a, test::kTableOfLocksUnwatched) << "set-up error: no mount namespace to watch the table in";
            EXPECT_NE(a, test::kTableOfLocksOpened) << "A's save read the system's table of locks";
            EXPECT_EQ(a, held ? 1 : 0) << (held ? "A waited for B's save" : "A saved at once");
            EXPECT_TRUE(ReadBytes(file) == (held ? "alt\n" : textA));
            for (const std::string& name : planted) EXPECT_TRUE(fs::exists(name)) << name << ": only B may remove it";
            // B's opening of the file removes its lock files, whatever A's saves left.
            EXPECT_EQ(InChild([&] {
                          test::BecomeUser(kB);
                          SetFallbackBackupFolder(Path("cache-b"));
                          SettleInterruptedSaves(file);
                          return 0;
                      }),
                      0);
            EXPECT_EQ(NamesIn(shared, kLockTag), std::vector<std::string>{});
            EXPECT_EQ(NamesIn(locks_, kLockTag), std::vector<std::string>{});
        }
    }
}

// A user who may only read the file marks it (a read lock on its last possible byte, as a save holding an unforeseen
// lock name does) and plants 40 empty files under the key's lock names in the meeting folder, every other one
// write-locked, while a stranger holds 300,000 locks on files of its own: a writer's save looks at each of those names
// by its owner and passes it by. It saves at once, never opens the system's table of locks, and the reader's names stay.
TEST_F(SaveLockMeetingTest, AReadersMarkAndNamesUnderTheLocksNamesNeitherStopNorDelayASaveWhateverLocksAreHeld) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    constexpr uid_t kA = 4980, kReader = 4981;
    constexpr gid_t kAs = 4982, kReaders = 4983;
    constexpr int kPlanted = 40;
    ASSERT_TRUE(test::EnsureTestUser(kA, kAs) && test::EnsureTestUser(kReader, kReaders));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    test::TManyLocks stranger;
    ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks";
    const std::string file = Path("doc.txt"), cache = Path("cache-a"), standIn = Path("table-of-locks");
    const std::string textA = "A: " + Pattern('a', 100000);
    WriteBytes(standIn, "");
    ASSERT_EQ(::chmod(standIn.c_str(), 0644), 0);
    WriteBytes(file, "alt\n");
    ASSERT_EQ(::chown(file.c_str(), kA, kAs), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::chown(cache.c_str(), kA, kAs), 0);
    const std::string fixed = journal::LockFileName(locks_, fileio::TCheckedFile(file).Key);
    const auto markByte = [](short type) {
        struct flock mark {};
        mark.l_type = type;
        mark.l_whence = SEEK_SET;
        mark.l_start = std::numeric_limits<off_t>::max();
        mark.l_len = 1;
        return mark;
    };
    THoldingChild reader([&] {
        test::BecomeUser(kReader);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock mark = markByte(F_RDLCK);
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &mark) != 0) return false;
        for (int i = 0; i < kPlanted; ++i) {
            // Six digits: a name of the key's lock as a save makes one no one foresees.
            const std::string name = fixed + "-" + std::to_string(100000 + i);
            const int planted = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (planted < 0 || !journal::IsLockFileName(fs::path(name).filename().string())) return false;
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool locked = i % 2 == 0;
            if (locked && ::fcntl(planted, F_OFD_SETLK, &lock) != 0) return false;
            if (!locked) ::close(planted);
        }
        return true;
    });
    ASSERT_TRUE(reader.StillHolds()) << "the reader's mark and names, before the save";
    {
        // The mark as a save asks for it.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock asked = markByte(F_WRLCK);
        const int answer = ::fcntl(fd, F_OFD_GETLK, &asked);
        ::close(fd);
        ASSERT_EQ(answer, 0);
        ASSERT_EQ(asked.l_type, F_RDLCK) << "the reader's mark";
    }
    const std::vector<std::string> planted = NamesIn(locks_, kLockTag);
    ASSERT_EQ(planted.size(), static_cast<size_t>(kPlanted));
    const int a = InChild([&] {
        return test::WatchingTableOfLocks(standIn, [&] {
            test::BecomeUser(kA);
            SetFallbackBackupFolder(cache);
            return SaveOnce(file, textA);
        });
    });
    ASSERT_TRUE(reader.StillHolds()) << "the reader's mark and names, all through the save";
    ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks, all through the save";
    reader.LetGo();
    ASSERT_NE(a, test::kTableOfLocksUnwatched) << "set-up error: no mount namespace to watch the table in";
    EXPECT_NE(a, test::kTableOfLocksOpened) << "the save read the system's table of locks";
    EXPECT_EQ(a, 0) << "A saved at once";
    EXPECT_TRUE(ReadBytes(file) == textA);
    EXPECT_EQ(NamesIn(locks_, kLockTag), planted) << "the reader's names stay, and the save leaves none";
}

// This user's idle lock files in the meeting folder of any key (killed saves' of files long gone) go at a save and at
// an opening of another file; a held one, one with content, one with another name, a person's file named like one and
// (as root) another user's stay.
TEST_F(SaveLockMeetingTest, OwnIdleLockFilesOfAnyKeyGoAtASaveAndAnOpening) {
    const std::string file = Prepare(false);
    const std::string idle[] = {locks_ + "/.vor-lock-1-2-3", locks_ + "/.vor-lock-4-5-6-abcDEF"};
    const std::string heldName = locks_ + "/.vor-lock-7-8-9", content = locks_ + "/.vor-lock-10-11-12";
    const std::string linked = locks_ + "/.vor-lock-13-14-15", notes = locks_ + "/.vor-lock-notes";
    const std::string others = locks_ + "/.vor-lock-16-17-18";
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "an opening" : "a save");
        for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
        for (const std::string& name : {idle[0], idle[1], heldName, linked, others}) WriteBytes(name, "");
        WriteBytes(content, "x");
        WriteBytes(notes, "");
        ASSERT_EQ(::link(linked.c_str(), (locks_ + "/other-name").c_str()), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(others.c_str(), 4964, 4964), 0);
        }
        THoldingChild holder([&] {
            const int fd = ::open(heldName.c_str(), O_RDWR | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        });
        ASSERT_TRUE(holder.Ready());
        ASSERT_TRUE(holder.StillHolds()) << "the held lock file's holder, before the " << (opening ? "opening" : "save");
        if (opening) {
            SettleInterruptedSaves(file);
        } else {
            SaveNew(file, new_);
        }
        ASSERT_TRUE(holder.StillHolds()) << "the held lock file's holder, all through the "
                                         << (opening ? "opening" : "save");
        holder.LetGo();
        std::vector<std::string> stayed = {".vor-lock-10-11-12", ".vor-lock-13-14-15", ".vor-lock-7-8-9", ".vor-lock-notes"};
        if (::geteuid() == 0) stayed.insert(stayed.begin() + 2, ".vor-lock-16-17-18");
        EXPECT_EQ(NamesIn(locks_, kLockTag), stayed);
    }
}

// Two instances of one user save one file at once, one of them in a user namespace of its own (as sandboxes start
// programs: only this user mapped, so /run/lock, root's, shows the overflow user as owner): the one that comes
// second waits for the first and gives up, whichever is in the namespace. Where the second is, the file is of a group
// of A's that the namespace does not map, and a stranger's folder lies under the lock file's name: in the namespace
// file group and stranger both show as the overflow user's, as if the stranger might write the file; yet the
// stranger's thing stops no save there.
TEST_F(SaveLockMeetingTest, ASaverInAUserNamespaceMeetsTheOthersInTheMeetingFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a tmpfs of its own and acts as a user";
    constexpr uid_t kA = 4965, kStranger = 4967;
    constexpr gid_t kAs = 4966, kStrangers = 4968, kTeam = 4969;
    ASSERT_TRUE(test::EnsureTestUser(kA, kAs, {kTeam}));
    ASSERT_TRUE(test::EnsureTestUser(kStranger, kStrangers));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string folder = Path("a"), file = folder + "/doc.txt", cache = Path("cache-a");
    const std::string textFirst = "erster: " + Pattern('a', 100000), textSecond = "zweiter: " + Pattern('b', 90000);
    // Becomes A, in a user namespace of its own where `sandboxed` (mapping A alone, as unshare --map-current-user
    // does): false where the kernel refuses one.
    const auto become = [&](bool sandboxed) {
        test::BecomeUser(kA);
        SetFallbackBackupFolder(cache);
        if (!sandboxed) return true;
        const auto put = [](const std::string& path, const std::string& text) {
            std::ofstream out(path);
            out << text;
            out.close();
            return static_cast<bool>(out);
        };
        const std::string uid = std::to_string(kA), gid = std::to_string(kAs);
        return ::unshare(CLONE_NEWUSER) == 0 && put("/proc/self/setgroups", "deny") &&
               put("/proc/self/uid_map", uid + " " + uid + " 1") && put("/proc/self/gid_map", gid + " " + gid + " 1");
    };
    for (const bool firstSandboxed : {true, false}) {
        SCOPED_TRACE(firstSandboxed ? "the first in the namespace" : "the second in the namespace");
        for (const std::string& own : {cache, folder}) {
            fs::remove_all(own);
            ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(::chown(own.c_str(), kA, kAs), 0);
        }
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chown(file.c_str(), kA, firstSandboxed ? kAs : kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), firstSandboxed ? 0644 : 0660), 0);
        const std::optional<TVorFileKey> key = journal::KeyOfPath(file);
        ASSERT_TRUE(key.has_value());
        const int status = WithOwnRunLock(1024, [&] {
            const std::string planted = journal::LockFileName("/run/lock", *key);
            if (!firstSandboxed &&
                (::mkdir(planted.c_str(), 0755) != 0 || ::chown(planted.c_str(), kStranger, kStrangers) != 0))
                return 85;
            THoldingChild first([&](const std::function<bool()>& pause) {
                if (!become(firstSandboxed)) return kNoNamespace;
                struct stat st {};
                // Root's folder as the namespace shows it, and still the meeting folder.
                std::string meeting;
                const int fd = journal::OpenLockFolder(meeting);
                if (firstSandboxed && (::stat("/run/lock", &st) != 0 || st.st_uid == 0 || fd < 0)) return 84;
                if (fd >= 0) ::close(fd);
                PauseSaveAt(pause);
                return SaveOnce(file, textFirst);
            });
            if (!first.Ready()) return first.LetGo();
            if (!StillHeld(first)) return kHolderGone;
            const int second = InChild([&] { return become(!firstSandboxed) ? SaveOnce(file, textSecond) : kNoNamespace; });
            if (second != kNoNamespace && !StillHeld(first)) return kHolderGone;
            return second == kNoNamespace ? second : first.LetGo() * 10 + second;
        });
        if (status == kNoNamespace) GTEST_SKIP() << "the kernel gives no mount or user namespace here";
        ASSERT_NE(status, kHolderGone) << "set-up error: the first save, held with its lock, ended before the second "
                                          "was done (how: in the error output)";
        EXPECT_EQ(status, 1) << "the first saved, the second waited for it and gave up";
        EXPECT_TRUE(ReadBytes(file) == textFirst);
    }
}

}  // namespace lock_meeting
}  // namespace
}  // namespace vor
