// A folder shared by a group without the sticky bit: another member (B) may
// put anything under the name of the lock file of the owner's (A's) file,
// which anyone can compute from the file's key, and name files of their own
// like lock files. A's saves and openings then never open such a thing for
// writing, never give it a mode or a group, and never remove a file that
// is no idle lock file; a save waits for the thing to go as for a held
// lock, and fails naming it. A file with other names (a hard link, which
// anyone who may read and write one of its names may make) is passed by.

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "support/table_of_locks.h"
#include "support/test_users.h"
#include "support/file_bytes.h"
#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {
namespace planted_locks {

namespace fs = std::filesystem;

constexpr uid_t kOwner = 4711, kOther = 4712;
constexpr gid_t kGroup = 4713;       // the group the file is shared with
constexpr gid_t kOwnersGroup = 4714;  // the owner's own, shared with no one

// Runs `body` as `user` (primary group `group`, a member of kGroup too) in
// a child process: its answer, and what it wrote to `out`.
std::pair<int, std::string> RunAs(uid_t user, gid_t group, const std::function<int(std::ostream& out)>& body) {
    // Both known to the system, the other a member of the file's group.
    if (!test::EnsureTestUser(kOwner, kOwnersGroup, {kGroup}) || !test::EnsureTestUser(kOther, kGroup))
        return {-1, "no test users"};
    int report[2];
    if (::pipe(report) != 0) return {-1, "no pipe"};
    const int status = InChild([&] {
        ::close(report[0]);
        const gid_t groups[] = {kGroup, group};
        if (::setgroups(2, groups) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) return 90;
        // Its own /proc files readable again (a change of user hides them).
        ::prctl(PR_SET_DUMPABLE, 1);
        ::alarm(60);  // should a save wait on for ever
        std::ostringstream out;
        const int answer = body(out);
        const std::string text = out.str();
        return ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? answer : 91;
    });
    ::close(report[1]);
    std::string seen;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(got));
    ::close(report[0]);
    return {status, seen};
}

// Throws where the file cannot be written whole: a test relies on what it wrote.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

struct TFileState {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    std::string Content;
    bool operator==(const TFileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TFileState& state) {
    return out << "owner " << state.Owner << " group " << state.Group << " mode " << std::oct << state.Mode << std::dec
               << " " << state.Content.size() << " bytes";
}

TFileState StateOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777, test::ReadFileBytes(path)};
}

void MakeFileOf(const std::string& path, const std::string& content, uid_t owner, gid_t group, mode_t mode) {
    WriteFileBytes(path, content);
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A save of the whole content, as a document save does.
void SaveContent(const std::string& file, const std::string& content) {
    TVorEditFileWriter writer(file);
    writer.WriteBytes(content);
    writer.Commit();
}

// The shared folder with A's file, A's other files beside it and the
// files people named like lock files; A's private cache folder.
class TSharedFolder {
public:
    explicit TSharedFolder(const std::string& root) : Shared(root + "/shared"), Cache(root + "/cache-a") {}
    void Make(bool linked) {
        for (const std::string& folder : {Shared, Cache}) fs::remove_all(folder);
        ASSERT_EQ(::mkdir(Shared.c_str(), 0770), 0);
        ASSERT_EQ(::chmod(Shared.c_str(), 0770), 0);  // no sticky bit
        ASSERT_EQ(::chown(Shared.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::mkdir(Cache.c_str(), 0700), 0);
        ASSERT_EQ(::chown(Cache.c_str(), kOwner, kOwnersGroup), 0);
        MakeFileOf(File, kOld, kOwner, kGroup, 0664);
        if (linked) {
            ASSERT_EQ(::link(File.c_str(), Link.c_str()), 0);
        }
        MakeFileOf(Tool, "#!/bin/sh\necho tool\n", kOwner, kGroup, 0775);
        MakeFileOf(Private, "nur für A\n", kOwner, kOwnersGroup, 0640);
        MakeFileOf(Notes, "Notizen\n", kOwner, kGroup, 0640);
        // Named like a lock file in full, but holding something: B's.
        MakeFileOf(LockLike, "kein Schloss\n", kOther, kGroup, 0660);
        // A killed save's lock file of some other file: empty, idle.
        MakeFileOf(Idle, "", kOther, kGroup, 0660);
        struct stat st {};
        ASSERT_EQ(::stat(File.c_str(), &st), 0);
        const int fd = ::open(File.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::optional<TVorFileKey> key = FileKeyOf(fd);
        ::close(fd);
        ASSERT_TRUE(key.has_value());
        LockName = journal::LockFileName(Shared, *key);
    }

    const std::string Shared, Cache;
    const std::string File = Shared + "/doc.txt", Link = Shared + "/link.txt";
    const std::string Tool = Shared + "/tool.sh", Private = Shared + "/private.txt";
    const std::string Notes = Shared + "/.vor-lock-notes", LockLike = Shared + "/.vor-lock-7-8-9";
    const std::string Idle = Shared + "/.vor-lock-5-6-7";
    std::string LockName;
    const std::string kOld = "alter Inhalt\n", kNew = "neuer Inhalt, etwas länger\n";
};

class PlantedLockFilesTest : public InterruptedSaveTest {};

TEST_F(PlantedLockFilesTest, WhatAnotherPutsUnderTheLockFilesNameBlocksTheSaveAndStaysAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    enum TPlant { None, LinkToTool, LinkToPrivate, LinkToFile, SymbolicLink, Pipe, Folder, FileWithContent };
    struct Case {
        const char* Name;
        TPlant Plant;
        bool Blocks;
    };
    const Case cases[] = {
        {"nothing", None, false},
        {"a hard link to the owner's executable file", LinkToTool, false},
        {"a hard link to a file of the owner's own group", LinkToPrivate, false},
        {"a hard link to the file itself", LinkToFile, false},
        {"a symbolic link", SymbolicLink, true},
        {"a pipe", Pipe, true},
        {"a folder", Folder, true},
        {"a file with content", FileWithContent, true},
    };
    TSharedFolder folder(dir.string());
    for (const Case& c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (linked ? ", the file hard-linked" : ", a plain file"));
            folder.Make(linked);
            if (HasFatalFailure()) return;
            // Hard links made as root: a system may refuse B a link to a
            // file B cannot write, but not every system does.
            const std::string& planted = folder.LockName;
            if (c.Plant == LinkToTool) {
                ASSERT_EQ(::link(folder.Tool.c_str(), planted.c_str()), 0);
            }
            if (c.Plant == LinkToPrivate) {
                ASSERT_EQ(::link(folder.Private.c_str(), planted.c_str()), 0);
            }
            if (c.Plant == LinkToFile) {
                ASSERT_EQ(::link(folder.File.c_str(), planted.c_str()), 0);
            }
            ASSERT_EQ(RunAs(kOther, kGroup,
                            [&](std::ostream&) {
                                if (c.Plant == SymbolicLink && ::symlink(folder.Tool.c_str(), planted.c_str()) != 0)
                                    return 1;
                                if (c.Plant == Pipe && ::mkfifo(planted.c_str(), 0660) != 0) return 2;
                                if (c.Plant == Folder && ::mkdir(planted.c_str(), 0770) != 0) return 3;
                                if (c.Plant == FileWithContent) {
                                    WriteFileBytes(planted, "B\n");
                                    if (::chmod(planted.c_str(), 0660) != 0) return 4;
                                }
                                return 0;
                            })
                          .first,
                      0);
            struct stat plantedSt {};
            const bool isPlanted = ::lstat(planted.c_str(), &plantedSt) == 0;
            ASSERT_EQ(isPlanted, c.Plant != None);
            const TFileState tool = StateOf(folder.Tool), privateFile = StateOf(folder.Private);
            const TFileState notes = StateOf(folder.Notes), lockLike = StateOf(folder.LockLike);
            const mode_t fileMode = StateOf(folder.File).Mode;

            // A saves the file (giving up the wait at once), opens it, and
            // saves it again while the planted thing goes during the wait.
            const auto [status, seen] = RunAs(kOwner, kOwnersGroup, [&](std::ostream& out) {
                SetFallbackBackupFolder(folder.Cache);
                struct stat st {};
                int waits = 0;
                std::string waitedFor;
                SetSaveLockWaiting([&](const std::string&, int64_t, const std::string& blockedBy) {
                    ++waits;
                    waitedFor = blockedBy;
                    return false;
                });
                try {
                    SaveContent(folder.File, folder.kNew);
                    out << "saved\n";
                } catch (const EVorSaveLockBlocked& e) {
                    out << "blocked " << e.ErrorNumber << " " << e.Blocker << "\n";
                } catch (const std::exception& e) {
                    out << "failed " << e.what() << "\n";
                }
                out << "waits " << waits << (waitedFor.empty() ? "" : " for " + waitedFor) << "\n";
                out << "stayed " << (::lstat(planted.c_str(), &st) == 0 && st.st_ino == plantedSt.st_ino) << "\n";
                SettleInterruptedSaves(folder.File);
                out << "opened " << (::lstat(planted.c_str(), &st) == 0 && st.st_ino == plantedSt.st_ino) << "\n";
                if (c.Plant == None) return 0;
                waits = 0;
                SetSaveLockWaiting([&](const std::string&, int64_t, const std::string&) {
                    ++waits;
                    if (c.Plant == Folder) return ::rmdir(planted.c_str()) == 0;
                    return ::unlink(planted.c_str()) == 0;
                });
                try {
                    SaveContent(folder.File, folder.kNew);
                    out << "then saved\n";
                } catch (const std::exception& e) {
                    out << "then failed " << e.what() << "\n";
                }
                out << "waits " << waits << "\n";
                SetSaveLockWaiting(nullptr);
                SettleInterruptedSaves(folder.File);
                return 0;
            });
            ASSERT_EQ(status, 0) << seen;
            if (c.Plant == None) {
                EXPECT_EQ(seen, "saved\nwaits 0\nstayed 0\nopened 0\n");
            } else if (!c.Blocks) {
                EXPECT_EQ(seen, "saved\nwaits 0\nstayed 1\nopened 1\nthen saved\nwaits 0\n");
            } else {
                EXPECT_EQ(seen, "blocked " + std::to_string(EBUSY) + " " + planted +
                                    "\nwaits 1 for " + planted + "\nstayed 1\nopened 1\nthen saved\nwaits 1\n");
            }
            EXPECT_EQ(StateOf(folder.Tool), tool);
            EXPECT_EQ(StateOf(folder.Private), privateFile);
            EXPECT_EQ(StateOf(folder.Notes), notes) << "a person's file named like a lock file";
            EXPECT_EQ(StateOf(folder.LockLike), lockLike) << "a file with content under a lock file's name";
            EXPECT_FALSE(fs::exists(folder.Idle)) << "an idle lock file goes";
            const TFileState file = StateOf(folder.File);
            EXPECT_EQ(file.Mode, fileMode);
            EXPECT_EQ(file.Owner, kOwner);
            EXPECT_EQ(file.Group, kGroup);
            EXPECT_EQ(file.Content, folder.kNew);
            if (linked) {
                EXPECT_EQ(ReadBytes(folder.Link), folder.kNew);
            }
            EXPECT_EQ(fs::exists(fs::symlink_status(planted)), c.Plant != None && !c.Blocks) << "no lock file stays";
            for (const auto& e : fs::directory_iterator(folder.Shared)) {
                const std::string leaf = e.path().filename().string();
                EXPECT_FALSE(journal::IsLockFileName(leaf) && e.path() != planted && e.path() != folder.LockLike)
                    << "a lock file stays: " << leaf;
            }
        }
    }
}

// The lock file a save makes beside a file shared by group is readable by
// everyone (0644, no ACL), so that every saver can tell it held, and its
// maker's alone to write; an empty lock file another member made is taken
// as it is.
TEST_F(PlantedLockFilesTest, ALockFileASaveMakesIsReadableByEveryoneAnotherMembersIsUsedUnchanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    TSharedFolder folder(dir.string());
    // Made unnamed first, made under its name at once (as where the file system makes no unnamed files), or another
    // member's.
    enum TLockFile { MadeUnnamed, MadeNamed, Existing };
    for (const TLockFile kind : {MadeUnnamed, MadeNamed, Existing}) {
        const bool existing = kind == Existing;
        SCOPED_TRACE(existing                ? "another member's lock file"
                     : kind == MadeUnnamed ? "made by the save, unnamed first"
                                           : "made by the save under its name");
        folder.Make(false);
        if (HasFatalFailure()) return;
        TFileState before;
        struct stat beforeSt {};
        if (existing) {
            MakeFileOf(folder.LockName, "", kOther, kGroup, 0664);
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, folder.LockName.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            before = StateOf(folder.LockName);
            ASSERT_EQ(::lstat(folder.LockName.c_str(), &beforeSt), 0);
        }
        const auto [status, seen] = RunAs(kOwner, kOwnersGroup, [&](std::ostream& out) {
            SetFallbackBackupFolder(folder.Cache);
            SetLockFilesUnnamedFirst(kind != MadeNamed);
            // A umask that would keep a new file from everyone but its maker.
            ::umask(077);
            const int fd = ::open(folder.File.c_str(), O_RDONLY);
            const std::optional<TVorFileKey> key = FileKeyOf(fd);
            const std::optional<TVorFileAccess> fileAccess = fileaccess::AccessOf(fd);
            ::close(fd);
            if (!key || !fileAccess) return 2;
            const std::unique_ptr<TVorSaveLock> lock =
                TVorSaveLock::Take(*key, *fileAccess, folder.Shared, folder.File, 0);
            if (!lock) return 3;
            struct stat st {};
            if (::lstat(lock->LockFileBesideFile().c_str(), &st) != 0) return 4;
            out << lock->LockFileBesideFile() << " " << st.st_uid << " " << st.st_gid << " " << std::oct
                << (st.st_mode & 07777) << std::dec << " " << st.st_ino << " " << st.st_mtim.tv_sec << "\n";
            if (::lgetxattr(lock->LockFileBesideFile().c_str(), fileaccess::kAclAttribute, nullptr, 0) >= 0) out << "ACL\n";
            return 0;
        });
        ASSERT_EQ(status, 0) << seen;
        std::ostringstream expected;
        if (existing) {
            expected << folder.LockName << " " << kOther << " " << kGroup << " " << std::oct << before.Mode << std::dec
                     << " " << beforeSt.st_ino << " " << beforeSt.st_mtim.tv_sec << "\n";
        } else {
            expected << folder.LockName << " " << kOwner << " " << kOwnersGroup << " " << std::oct << 0644 << std::dec;
        }
        if (existing) {
            EXPECT_EQ(seen, expected.str());
        } else {
            EXPECT_EQ(seen.substr(0, expected.str().size()), expected.str()) << seen;
            EXPECT_EQ(seen.find("ACL"), std::string::npos) << seen;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.LockName))) << "given up, the lock file goes";
    }
}

// Whatever a user who may not write the file puts under the names of its lock and its saves, two users who may write
// it save it one at a time, and neither save is stopped. O's file (0606) in a folder everyone may write: A and B may
// write it through "other", B is a member of A's group (which gets nothing from the file); C, a member of the file's
// group, may not. C puts its things there first: an empty file under the lock file's name, a hard link of B's own
// file (0666, which C may read and write) under that name, or an empty one of B's with C's write lock on it (empty and
// write-locked as a held lock file is), or ten thousand names of locks and of the saves' temporary files, carrying the
// file's key and its folder's. Then A's save goes through without a wait, held at its
// first step while B saves: B waits for it and gives up, and A's text lands whole. With the machine's meeting folder,
// and without one, where the lock beside the file alone keeps them apart; with lock files made unnamed first, and made
// under their names at once, as where the file system makes no unnamed files. C's things stay. All this while a
// stranger holds 300,000 locks on files of its own.
TEST_F(PlantedLockFilesTest, TwoWritersSaveOneAtATimeWhateverAStrangerPutsUnderTheNamesOfTheLockAndTheSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as several users";
    test::TManyLocks stranger;
    ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks";
    constexpr uid_t kO = 4940, kA = 4941, kB = 4942, kC = 4943;
    constexpr gid_t kFiles = 4944, kAs = 4945, kOwn = 4946;
    ASSERT_TRUE(test::EnsureTestUser(kO, kFiles) && test::EnsureTestUser(kA, kAs) &&
                test::EnsureTestUser(kB, kOwn, {kAs}) && test::EnsureTestUser(kC, kOwn, {kFiles}));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    enum TPlant { Nothing, EmptyFile, WritersLink, WritersLinkLocked, ManyNames };
    const struct {
        const char* Name;
        TPlant Plant;
        bool UnnamedFirst;
    } rows[] = {
        {"nothing", Nothing, true},
        {"nothing, lock files named at once", Nothing, false},
        {"an empty file under the lock file's name", EmptyFile, true},
        {"an empty file under the lock file's name, lock files named at once", EmptyFile, false},
        {"a hard link of a writer's own file under the lock file's name", WritersLink, true},
        {"a hard link of a writer's own empty file under the lock file's name, write-locked by C", WritersLinkLocked,
         true},
        {"ten thousand names of locks and saves", ManyNames, true},
    };
    const std::string shared = Path("shared"), file = shared + "/doc.txt", theirs = Path("b/own.txt");
    const std::string theirsEmpty = Path("b/empty.txt");
    const std::string textA = "A: " + Pattern('a', 100000), textB = "B: " + Pattern('b', 150000);
    // What lies in the shared folder but the file: names and what each is.
    const auto others = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(shared)) {
            struct stat st {};
            if (e.path() == file || ::lstat(e.path().c_str(), &st) != 0) continue;
            found.push_back(e.path().filename().string() + " " + std::to_string(st.st_ino) + " " +
                            std::to_string(st.st_uid) + " " + std::to_string(st.st_size));
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const auto& row : rows) {
        for (const bool meeting : {true, false}) {
            SCOPED_TRACE(testing::Message() << row.Name << (meeting ? ", the meeting folder" : ", no meeting folder"));
            ASSERT_TRUE(stranger.StillHolds()) << "the stranger's locks";
            for (const std::string& gone : {shared, Path("b"), Path("cache-a"), Path("cache-b")}) fs::remove_all(gone);
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
            ASSERT_EQ(::chown(shared.c_str(), kO, kFiles), 0);
            MakeFileOf(file, "alt\n", kO, kFiles, 0606);
            ASSERT_EQ(::mkdir(Path("b").c_str(), 0755), 0);
            ASSERT_EQ(::chown(Path("b").c_str(), kB, kOwn), 0);
            MakeFileOf(theirs, "Bs eigene Datei\n", kB, kOwn, 0666);
            MakeFileOf(theirsEmpty, "", kB, kOwn, 0666);
            for (const auto& [cache, user, group] : {std::tuple{Path("cache-a"), kA, kAs}, {Path("cache-b"), kB, kOwn}}) {
                ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
                ASSERT_EQ(::chown(cache.c_str(), user, group), 0);
            }
            const TVorFileKey key = fileio::TCheckedFile(file).Key;
            const std::optional<TVorFileKey> folderKey = journal::KeyOfPath(shared);
            ASSERT_TRUE(folderKey.has_value());
            const std::string fixed = journal::LockFileName(shared, key);
            ASSERT_EQ(InChild([&] {
                          test::BecomeUser(kC);
                          if (row.Plant == EmptyFile) WriteFileBytes(fixed, "");
                          if (row.Plant == WritersLink && ::link(theirs.c_str(), fixed.c_str()) != 0) return 1;
                          if (row.Plant == WritersLinkLocked && ::link(theirsEmpty.c_str(), fixed.c_str()) != 0)
                              return 1;
                          if (row.Plant != ManyNames) return 0;
                          WriteFileBytes(fixed, "");
                          WriteFileBytes(journal::LockFileName(locks_, key), "");
                          for (int i = 0; i < 10000; ++i) {
                              std::string suffix;
                              for (int n = i, d = 0; d < 6; ++d, n /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
                              const std::string name =
                                  i % 3 == 0 ? fixed + "-" + suffix
                                             : journal::NameFor(shared, "doc.txt", journal::TKind::Temporary,
                                                                {static_cast<uint64_t>(::getpid()), i % 3 == 1 ? key : *folderKey, suffix});
                              WriteFileBytes(name, "");
                          }
                          return 0;
                      }),
                      0);
            const std::vector<std::string> planted = others();
            ASSERT_EQ(planted.size(), row.Plant == Nothing ? 0u : row.Plant == ManyNames ? 10001u : 1u);
            // C's write lock on what it linked under the lock file's name, held all through the saves.
            std::optional<THoldingChild> locker;
            if (row.Plant == WritersLinkLocked) {
                locker.emplace([&] {
                    test::BecomeUser(kC);
                    const int fd = ::open(fixed.c_str(), O_RDWR | O_CLOEXEC);
                    struct flock lock {};
                    lock.l_type = F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
                });
                ASSERT_TRUE(locker->StillHolds()) << "C's write lock, before the saves";
            }
            const auto asWriter = [&](uid_t user, const std::string& cache) {
                test::BecomeUser(user);
                SetFallbackBackupFolder(cache);
                if (!meeting) SetSaveLockFolder(Path("no-meeting-folder"));
                SetLockFilesUnnamedFirst(row.UnnamedFirst);
            };
            // Each save gives up at its first wait: 0 where it went through without one, 1 where it waited for
            // another's save and gave up.
            const auto save = [&](const std::string& text) {
                int waits = 0;
                SetSaveLockWaiting([&](const std::string&, int64_t, const std::string& blockedBy) {
                    waits += blockedBy.empty() ? 1 : 100;
                    return false;
                });
                try {
                    SaveContent(file, text);
                    return waits == 0 ? 0 : 10 + waits;
                } catch (const EVorFileError& e) {
                    return e.ErrorNumber == EBUSY && waits == 1 ? 1 : 2;
                }
            };
            THoldingChild a([&](const std::function<bool()>& pause) {
                asWriter(kA, Path("cache-a"));
                PauseSaveAt(pause);
                return save(textA);
            });
            ASSERT_TRUE(a.Ready());
            ASSERT_TRUE(a.StillHolds()) << "A's save, before B's";
            EXPECT_EQ(InChild([&] {
                          asWriter(kB, Path("cache-b"));
                          return save(textB);
                      }),
                      1)
                << "B waited for A's save, and gave up";
            ASSERT_TRUE(a.StillHolds()) << "A's save, all through B's";
            if (locker) {
                ASSERT_TRUE(locker->StillHolds()) << "C's write lock, all through the saves";
            }
            EXPECT_EQ(a.LetGo(), 0) << "A's save went through without a wait";
            EXPECT_TRUE(ReadBytes(file) == textA) << "A's text whole";
            EXPECT_EQ(others(), planted) << "C's things stay as they were, and no save leaves a file";
            EXPECT_EQ(test::ReadFileBytes(theirs), "Bs eigene Datei\n");
            EXPECT_EQ(test::ReadFileBytes(theirsEmpty), "");
        }
    }
}

}  // namespace planted_locks
}  // namespace
}  // namespace vor
