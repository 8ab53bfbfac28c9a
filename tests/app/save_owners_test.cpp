// A file system that keeps no owners: a save works wherever the owner or
// group of the file cannot be given to what the save makes, whatever error
// the file system gives for it (a FUSE one ENOSYS, others EOPNOTSUPP, EINVAL
// or EPERM); where the new file would not come out as the file is, the file
// is written in place and keeps its owner, group, mode and ACL. Through the
// main window's save, by renaming and in place (a file with a second name),
// with the owner's call made to fail; as a user who may write another's
// file; and, as root where FUSE and fusefat are at hand, on a FAT disk
// mounted through FUSE.

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/files/document_file.h"
#include "support/child_process.h"
#include "tests/app/app_test_support.h"
#include "tests/support/kernel_access.h"
#include "tests/support/save_faults.h"
#include "tests/support/raw_acl.h"
#include "tests/support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_owners {

constexpr gid_t kGroup = 4713;  // a group this user's files are not given by default

int gChownError = 0;
int gChownCalls = 0;

int FailingChown(int, uid_t, gid_t) {
    ++gChownCalls;
    errno = gChownError;
    return -1;
}

// The system's calls again once a row ends, whatever it did.
class TSystemCallsAfter {
public:
    TSystemCallsAfter() = default;
    ~TSystemCallsAfter() { detail::SaveCalls() = detail::SystemSaveCalls(); }
    TSystemCallsAfter(const TSystemCallsAfter&) = delete;
    TSystemCallsAfter& operator=(const TSystemCallsAfter&) = delete;
};

using SaveOwnersTest = AppTest;

TEST_F(SaveOwnersTest, AnOwnerThatCannotBeSetStopsNoSaveWhateverTheError) {
    struct TRow {
        const char* Name;
        int Error;
    };
    const TRow errors[] = {
        {"ENOSYS", ENOSYS},
        {"EOPNOTSUPP", EOPNOTSUPP},
        {"EINVAL", EINVAL},
        {"EPERM", EPERM},
    };
    const bool root = ::geteuid() == 0;
    for (const TRow& row : errors) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (inPlace ? ", in place" : ", by renaming"));
            const std::string file = MakeFile("doc.txt", "alt\n");
            const std::string link = Path("link.txt");
            // Shared by group, so that the lock file beside it and an
            // in-place save's files are to take its group too.
            ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
            if (root) {
                ASSERT_EQ(::chown(file.c_str(), ::geteuid(), kGroup), 0);
            }
            if (inPlace) {
                ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
            }
            struct stat before {};
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
            Start({QString::fromStdString(file)});
            Type(QStringLiteral("neu "));
            {
                const TSystemCallsAfter restore;
                gChownError = row.Error;
                gChownCalls = 0;
                detail::SaveCalls().FChown = FailingChown;
                Trigger("actDateiSpeichern");
            }
            EXPECT_TRUE(ui_.TaskDialogs.empty()) << (ui_.TaskDialogs.empty() ? std::string()
                                                                             : ui_.TaskDialogs[0].Text.toStdString());
            EXPECT_FALSE(Current()->GetModified());
            EXPECT_EQ(ReadBytes(file), "neu alt\n");
            // Every call that gives a made file its group went through the
            // failing one.
            if (root || !inPlace) {
                EXPECT_GT(gChownCalls, 0);
            }
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            if (inPlace) {
                EXPECT_EQ(ReadBytes(link), "neu alt\n") << "written through, so that the other name sees it";
            }
            if (inPlace || root) {
                // As root the file's group could not be given to a new file: written in place, it keeps it.
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_gid, before.st_gid);
                EXPECT_EQ(after.st_mode & 07777, 0660u);
            } else {
                EXPECT_NE(after.st_ino, before.st_ino) << "everything kept: renamed";
            }
            window_.reset();
            ui_.TaskDialogs.clear();
            ::unlink(link.c_str());
            ::unlink(file.c_str());
        }
    }
}

// A file whose group a new file cannot take is written in place: it keeps its group, mode and ACL, and each user may do
// with it what they could before. The kernel decides, as each user, who may read and write either file.
TEST_F(SaveOwnersTest, AFileWhoseGroupANewFileCannotTakeKeepsItWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file's group and the users it is asked for";
    constexpr uid_t kMember = 4714, kNamed = 4715, kStranger = 4716;
    ASSERT_TRUE(test::EnsureTestUser(kMember, kMember, {kGroup}));
    ASSERT_TRUE(test::EnsureTestUser(kNamed, kNamed));
    ASSERT_TRUE(test::EnsureTestUser(kStranger, kStranger));
    using namespace test::acl;
    struct TRow {
        const char* Name;
        mode_t Mode;
        std::string Acl;
    };
    const TRow rows[] = {
        {"group ---, other r--", 0604, ""},
        {"group ---, other rw-", 0606, ""},
        {"a named user under the mask, group ---, other r--", 0664,
         RawAcl({{U0, 6, kNone}, {U, 6, kNamed}, {G0, 0, kNone}, {M, 6, kNone}, {O, 4, kNone}})},
    };
    const std::vector<uid_t> users = {kMember, kNamed, kStranger};
    // The users may pass through the test's folder to the files.
    ASSERT_EQ(::chmod(Path(".").c_str(), 0711), 0);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The file, and a copy of it as it was, for the kernel to compare with.
        const std::string file = MakeFile("doc.txt", "alt\n"), before = MakeFile("before.txt", "alt\n");
        for (const std::string& path : {file, before}) {
            ASSERT_EQ(::chown(path.c_str(), 0, kGroup), 0);
            ASSERT_EQ(::chmod(path.c_str(), row.Mode), 0);
            if (!row.Acl.empty()) {
                ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", row.Acl.data(), row.Acl.size(), 0), 0);
            }
        }
        struct stat shown {};
        ASSERT_EQ(::stat(file.c_str(), &shown), 0);
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("neu "));
        {
            const TSystemCallsAfter restore;
            gChownError = EPERM;
            detail::SaveCalls().FChown = FailingChown;
            Trigger("actDateiSpeichern");
        }
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        struct stat after {}, was {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        ASSERT_EQ(::stat(before.c_str(), &was), 0);
        EXPECT_EQ(after.st_ino, shown.st_ino) << "written in place";
        EXPECT_EQ(after.st_gid, kGroup);
        EXPECT_EQ(after.st_mode & 07777, was.st_mode & 07777);
        EXPECT_EQ(fileaccess::AccessAt(AT_FDCWD, file)->Acl, fileaccess::AccessAt(AT_FDCWD, before)->Acl);
        test::TKernelProbe kernel(users);
        const std::vector<int> then = kernel.Access({before}), now = kernel.Access({file});
        ASSERT_EQ(then.size(), users.size());
        EXPECT_EQ(now, then) << "each user may do with the saved file what they could before";
        window_.reset();
        ui_.TaskDialogs.clear();
        ::unlink(file.c_str());
        ::unlink(before.c_str());
    }
}

// A colleague's ordinary save never takes the file from its owner or group. Where the saver cannot give a new file the
// file's owner, group, mode and ACL exactly, the file is written in place: it keeps its inode, owner, group, mode and
// ACL, and each user may do with it what they could before, asked of the kernel. Where everything can be kept, the
// save renames as ever. An in-place save that cannot be made (no room for its copies, a disk that refuses a sync) says
// why it went in place and leaves the file as it was, byte for byte and attribute for attribute. So for the file O put
// under the name meanwhile by saving it by renaming, once A answers Ja; where that file lets someone read who could not
// read the file A opened (O made it so, before the question or while it is shown), nothing is written; nor where A may
// not write it (O's new file has no ACL entry for A), and nothing is asked then, since no Ja could write it. O owns the
// file, A saves it, B is in A's group, C in the file's; through the main window, as A.
TEST_F(SaveOwnersTest, AColleaguesSaveNeverTakesTheFileFromItsOwnerOrGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: other users";
    constexpr gid_t kTeam = 4844, kAs = 4845;
    constexpr uid_t kO = 4840, kA = 4841, kB = 4842, kC = 4843;
    ASSERT_TRUE(test::EnsureTestUser(kO, 4846, {kTeam}) && test::EnsureTestUser(kA, kAs) &&
                test::EnsureTestUser(kB, 4847, {kAs}) && test::EnsureTestUser(kC, 4848, {kTeam}));
    using namespace test::acl;
    // What O does while A has the file open: nothing; save it by renaming (a new file with the same owner, group, mode
    // and ACL); that, and give the new file `Wider` as its mode; that, and give it `Wider` while A is asked; that, and
    // take the new file's ACL away, its mode `Wider` (no wider than before, but A may no longer write it).
    enum TMeanwhile { mwNothing, mwRenamed, mwRenamedWider, mwWidenedAtQuestion, mwRenamedWithoutA };
    struct TRow {
        const char* Name;
        uid_t FolderOwner;
        mode_t FolderMode, FileMode;
        bool NamesA;  // the folder's ACL gives A rwx, the file's rw- (and others what FileMode gives them)
        uid_t Saver;
        bool Renames;
        int Fault;  // 0, ENOSPC: no room for the copies, EIO: a sync refused
        TMeanwhile Meanwhile = mwNothing;
        mode_t Wider = 0;
    };
    const TRow rows[] = {
        {"O:team 0770 folder, O:team 0660 file, both naming A", kO, 0770, 0660, true, kA, false, 0},
        {"O:team 0777 folder, O:team 0606 file", kO, 0777, 0606, false, kA, false, 0},
        {"root:team 2770 folder, O:team 0660 file, both naming A", 0, 02770, 0660, true, kA, false, 0},
        {"saved by O, who may give it all", kO, 0770, 0660, true, kO, true, 0},
        {"no room for the copies", kO, 0770, 0660, true, kA, false, ENOSPC},
        {"a disk that refuses a sync", kO, 0777, 0606, false, kA, false, EIO},
        {"O saved by renaming meanwhile, Ja: O:team 0770 folder, O:team 0660 file, both naming A", kO, 0770, 0660, true,
         kA, false, 0, mwRenamed},
        {"O saved by renaming meanwhile, Ja: O:team 0777 folder, O:team 0606 file", kO, 0777, 0606, false, kA, false, 0,
         mwRenamed},
        {"O's new file lets others read (0664): refused, nothing asked", kO, 0770, 0660, true, kA, false, 0,
         mwRenamedWider, 0664},
        {"O's new file lets its group read (0646) while A is asked: refused on Ja", kO, 0777, 0606, false, kA, false, 0,
         mwWidenedAtQuestion, 0646},
        {"O's new file (0644, no ACL) no wider, but A may not write it: refused, nothing asked", kO, 0770, 0664, true, kA,
         false, 0, mwRenamedWithoutA, 0644},
    };
    const std::vector<uid_t> users = {kO, kA, kB, kC};
    ASSERT_EQ(::chmod(Path(".").c_str(), 0711), 0);
    int round = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = Path("r" + std::to_string(++round)), file = folder + "/doc.txt";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), row.FolderOwner, kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.FolderMode), 0);
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chown(file.c_str(), kO, kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), row.FileMode), 0);
        if (row.NamesA) {
            const std::string forFolder = RawAcl({{U0, 7, kNone}, {U, 7, kA}, {G0, 7, kNone}, {M, 7, kNone}, {O, 0, kNone}});
            const auto others = static_cast<uint16_t>(row.FileMode & 7);
            const std::string forFile =
                RawAcl({{U0, 6, kNone}, {U, 6, kA}, {G0, 6, kNone}, {M, 6, kNone}, {O, others, kNone}});
            ASSERT_EQ(::setxattr(folder.c_str(), fileaccess::kAclAttribute, forFolder.data(), forFolder.size(), 0), 0);
            ASSERT_EQ(::setxattr(file.c_str(), fileaccess::kAclAttribute, forFile.data(), forFile.size(), 0), 0);
        }
        // The saver's own cache folder, for an in-place save's note.
        const std::string cache = Path("cache" + std::to_string(round));
        ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
        ASSERT_EQ(::chown(cache.c_str(), row.Saver, static_cast<gid_t>(-1)), 0);
        test::TKernelProbe kernel(users);
        const std::vector<int> opened = kernel.Access({file});
        ASSERT_EQ(opened.size(), users.size());
        Start();
        {
            const test::TAsUser as(row.Saver);
            ASSERT_TRUE(as.Made);
            SetFallbackBackupFolder(cache);
            ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
            Trigger("actDateiOeffnen");
            Type(QStringLiteral("neu "));
            SetFallbackBackupFolder("");
        }
        const bool refused = row.Meanwhile == mwRenamedWider || row.Meanwhile == mwWidenedAtQuestion ||
                             row.Meanwhile == mwRenamedWithoutA;
        std::string old = "alt\n";
        if (row.Meanwhile != mwNothing) {
            // O's own save, by the program's writer: by renaming, since O may give the new file everything.
            struct stat was {}, now {};
            ASSERT_EQ(::stat(file.c_str(), &was), 0);
            {
                const test::TAsUser as(kO);
                ASSERT_TRUE(as.Made);
                EXPECT_NO_THROW(WriteDocumentFile(file, "von O\n", "UTF8"));
            }
            old = "von O\n";
            ASSERT_EQ(::stat(file.c_str(), &now), 0);
            ASSERT_NE(now.st_ino, was.st_ino) << "O's save renamed";
            ASSERT_EQ(kernel.Access({file}), opened) << "O's new file as the old one";
            if (row.Meanwhile == mwRenamedWider) {
                ASSERT_EQ(::chmod(file.c_str(), row.Wider), 0);
            }
            if (row.Meanwhile == mwRenamedWithoutA) {
                ASSERT_EQ(::removexattr(file.c_str(), fileaccess::kAclAttribute), 0);
                ASSERT_EQ(::chmod(file.c_str(), row.Wider), 0);
                // A may still read it, but no longer write it, the kernel says.
                const std::vector<int> now = kernel.Access({file});
                ASSERT_EQ(now.size(), users.size());
                ASSERT_NE(now[1] & 4, 0) << "A may not read O's new file";
                ASSERT_EQ(now[1] & 2, 0) << "A may still write O's new file";
            }
        }
        // The file as A's save finds it; for a refusal, as it is to stay.
        std::vector<int> was = kernel.Access({file});
        struct stat before {}, after {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, file);
        ASSERT_TRUE(access);
        if (row.Meanwhile == mwRenamed || row.Meanwhile == mwWidenedAtQuestion) ui_.TaskAnswers = {mrYes};
        if (row.Meanwhile == mwWidenedAtQuestion) {
            ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
                // The owner, who may (as root for a moment, A's saved id).
                EXPECT_EQ(::seteuid(0), 0);
                EXPECT_EQ(::chmod(file.c_str(), row.Wider), 0);
                EXPECT_EQ(::stat(file.c_str(), &before), 0);
                access = fileaccess::AccessAt(AT_FDCWD, file);
                was = kernel.Access({file});
                EXPECT_EQ(::seteuid(kA), 0);
            };
        }
        {
            const test::TAsUser as(row.Saver);
            ASSERT_TRUE(as.Made);
            SetFallbackBackupFolder(cache);
            std::optional<test::TFaultySaveCalls> fault;
            if (row.Fault == ENOSPC) fault.emplace(test::TSaveFault{test::fcAllocate | test::fcWrite | test::fcPWrite, 0, true, ENOSPC});
            if (row.Fault == EIO) fault.emplace(test::TSaveFault{test::fcFSync, 0, true, EIO});
            Trigger("actDateiSpeichern");
            SetFallbackBackupFolder("");
        }
        ui_.OnTaskDialog = nullptr;
        ASSERT_TRUE(access);
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(fileaccess::AccessAt(AT_FDCWD, file)->Acl, access->Acl);
        EXPECT_EQ(after.st_uid, kO);
        EXPECT_EQ(after.st_gid, kTeam);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(kernel.Access({file}), was) << "each user may do with the file what they could before";
        if (!refused) {
            EXPECT_EQ(was, opened);
        }
        EXPECT_EQ(after.st_ino == before.st_ino, !row.Renames);
        if (row.Fault != 0 || refused) {
            const std::vector<std::string> asked =
                row.Meanwhile == mwWidenedAtQuestion ? std::vector<std::string>{"Datei geändert", "Schreibfehler"}
                                                     : std::vector<std::string>{"Schreibfehler"};
            ASSERT_EQ(ui_.Titles(), asked);
            const std::string text = ui_.TaskDialogs.back().Text.toStdString();
            // First that nothing changed, and the way that keeps the text.
            EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn "
                                 "zu behalten, wählen Sie „Speichern unter“ und einen anderen Namen.",
                                 0),
                      0u)
                << text;
            const std::string why = "Eine neue Datei an ihrer Stelle bekäme nicht ihren Besitzer, ihre Gruppe und ihre "
                                    "Zugriffsrechte, deshalb ";
            if (row.Meanwhile == mwRenamedWithoutA) {
                EXPECT_NE(text.find("die schreibgeschützt ist oder die Sie nicht schreiben dürfen; sie bekommt den Text "
                                    "nicht."),
                          std::string::npos)
                    << text;
            }
            EXPECT_NE(text.find(refused              ? "Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört "
                                : row.Fault == ENOSPC ? "Auf dem Datenträger ist kein Platz mehr frei. " + why +
                                                          "wird sie an Ort und Stelle überschrieben; dafür braucht das "
                                                          "Speichern neben ihr "
                                                    : "Ein-/Ausgabefehler beim Zugriff auf den Datenträger. " + why +
                                                          "sollte sie an Ort und Stelle überschrieben werden."),
                      std::string::npos)
                << text;
            EXPECT_EQ(ReadBytes(file), old);
            EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
            EXPECT_TRUE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
            EXPECT_TRUE(Current()->GetModified());
        } else {
            EXPECT_EQ(ui_.Titles(), row.Meanwhile == mwRenamed ? std::vector<std::string>{"Datei geändert"}
                                                               : std::vector<std::string>{});
            EXPECT_EQ(ReadBytes(file), "neu alt\n");
            EXPECT_FALSE(Current()->GetModified());
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "doc.txt" || leaf.starts_with(".vor-lock-")) << leaf << ": nothing of the save left";
        }
        window_.reset();
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers.clear();
    }
}

int gAclCalls = 0, gChmodCalls = 0;
// The folder on that disk; the machine's meeting folder for lock files lies on another.
std::string gDiskFolder;
bool OnTheDisk(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    const ssize_t got = ::readlink(self.c_str(), path.data(), path.size());
    if (got <= 0) return true;
    path.resize(static_cast<size_t>(got));
    return path.rfind(gDiskFolder + "/", 0) == 0;
}
int FailingSetAcl(int fd, const char* acl, size_t size) {
    if (!OnTheDisk(fd)) return detail::SystemSaveCalls().SetAcl(fd, acl, size);
    ++gAclCalls;
    errno = EPERM;
    return -1;
}
int FailingChmod(int fd, mode_t mode) {
    if (!OnTheDisk(fd)) return detail::SystemSaveCalls().FChmod(fd, mode);
    ++gChmodCalls;
    errno = EPERM;
    return -1;
}

// A disk that shows every file as another's (FUSE with allow_other) refuses
// to remove an ACL and to set a mode (the test's folder is on it, the
// machine's meeting folder for lock files is not): where the step only narrows (no ACL
// to remove, the mode already as it is to be), the save goes on; where it
// matters (an ACL entry a folder's default ACL gave the new file, which
// would let another user in), the save stops and the file stays as it was.
TEST_F(SaveOwnersTest, AStepThatOnlyNarrowsNeverStopsASaveOneThatMattersDoes) {
    struct TRow {
        const char* Name;
        bool FailAcl, FailChmod, DefaultAcl;
        bool Saves;
    };
    const TRow rows[] = {
        {"removing an ACL the file does not carry fails", true, false, false, true},
        {"setting the mode the file has fails", false, true, false, true},
        {"both fail", true, true, false, true},
        {"removing an ACL entry the folder gave the new file fails", true, false, true, false},
    };
    for (const TRow& row : rows) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(row.Name) + (inPlace ? ", in place" : ", by renaming"));
            const std::string file = MakeFile("doc.txt", "alt\n");
            const std::string link = Path("link.txt");
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
            if (inPlace) {
                ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
            }
            const std::string folder = dir_.path().toStdString();
            gDiskFolder = std::filesystem::canonical(folder).string();
            if (row.DefaultAcl) {
                // user::rw- user:nobody:rw- group::--- mask::rw- other::---
                const char acl[] = "\x02\0\0\0"
                                   "\x01\0\x06\0\xff\xff\xff\xff"
                                   "\x02\0\x06\0\xfe\xff\0\0"
                                   "\x04\0\0\0\xff\xff\xff\xff"
                                   "\x10\0\x06\0\xff\xff\xff\xff"
                                   "\x20\0\0\0\xff\xff\xff\xff";
                if (::setxattr(folder.c_str(), "system.posix_acl_default", acl, sizeof acl - 1, 0) != 0) {
                    std::printf("[  SKIPPED ] %s: no default ACLs here\n", row.Name);
                    ::unlink(link.c_str());
                    ::unlink(file.c_str());
                    continue;
                }
            }
            Start({QString::fromStdString(file)});
            Type(QStringLiteral("neu "));
            {
                const TSystemCallsAfter restore;
                gAclCalls = gChmodCalls = 0;
                if (row.FailAcl) detail::SaveCalls().SetAcl = FailingSetAcl;
                if (row.FailChmod) detail::SaveCalls().FChmod = FailingChmod;
                Trigger("actDateiSpeichern");
                EXPECT_GT(gAclCalls + gChmodCalls, 0);
            }
            ::removexattr(folder.c_str(), "system.posix_acl_default");
            EXPECT_EQ(Current()->GetModified(), !row.Saves);
            EXPECT_EQ(ReadBytes(file), row.Saves ? "neu alt\n" : "alt\n");
            EXPECT_EQ(ui_.TaskDialogs.empty(), row.Saves);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, file);
            EXPECT_TRUE(access && access->Acl.empty()) << "no one let in";
            window_.reset();
            ui_.TaskDialogs.clear();
            ui_.TaskAnswers.clear();
            ::unlink(link.c_str());
            ::unlink(file.c_str());
        }
    }
}

// Runs a program with its arguments; its exit status, or -1.
int Run(const std::vector<std::string>& args) {
    const pid_t child = test::Fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FAT disk image mounted through FUSE; unmounted when it goes.
class TFatDisk {
public:
    explicit TFatDisk(const std::string& dir, bool allowOther = false)
        : image_(dir + "/fat.img"), mount_(dir + "/fat") {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) return;
        if (::mkdir(mount_.c_str(), 0755) != 0) return;
        const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const bool sized = ::ftruncate(fd, 8 << 20) == 0;
        ::close(fd);
        if (!sized || Run({"mkfs.fat", image_}) != 0) return;
        mounted_ = Run({"fusefat", "-o", allowOther ? "rw+,allow_other" : "rw+", image_, mount_}) == 0;
    }
    ~TFatDisk() {
        if (mounted_ && Run({"fusermount", "-u", mount_}) != 0 && Run({"fusermount3", "-u", mount_}) != 0)
            ::umount2(mount_.c_str(), MNT_DETACH);
    }
    TFatDisk(const TFatDisk&) = delete;
    TFatDisk& operator=(const TFatDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Folder() const { return mount_; }

private:
    std::string image_, mount_;
    bool mounted_ = false;
};

TEST_F(SaveOwnersTest, ASaveOnAFatDiskThroughFuseWorks) {
    const TFatDisk disk(dir_.path().toStdString());
    if (!disk.Mounted()) GTEST_SKIP() << "needs root, /dev/fuse, mkfs.fat (dosfstools) and fusefat";
    const std::string file = disk.Folder() + "/doc.txt";
    WriteBytes(file, "alt\n");
    // The file system keeps no owners: the call gives ENOSYS there.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const int owned = ::fchown(fd, 0, 0) == 0 ? 0 : errno;
    ::close(fd);
    std::printf("fchown on fusefat: %s\n", owned == 0 ? "works" : std::strerror(owned));
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));
    Trigger("actDateiSpeichern");
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << (ui_.TaskDialogs.empty() ? std::string()
                                                                     : ui_.TaskDialogs[0].Text.toStdString());
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
    window_.reset();
}

// As another user on a FAT disk mounted by root with allow_other: every
// file shows as root's, so that removing an ACL and setting a mode are
// refused; the save the main window makes works all the same.
TEST_F(SaveOwnersTest, ASaveOfAnotherUserOnAFatDiskOfRootsWorks) {
    const TFatDisk disk(dir_.path().toStdString(), true);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root, /dev/fuse, mkfs.fat (dosfstools) and fusefat";
    ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    const std::string file = disk.Folder() + "/doc.txt";
    WriteBytes(file, "alt\n");
    // Its cache folder its own: one on the disk would show as root's, and
    // another's folder is never used.
    const std::string cache = dir_.path().toStdString() + "/cache";
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);
    const pid_t child = test::Fork();
    if (child == 0) {
        // nobody, with no group of root's
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        SetFallbackBackupFolder(cache);
        try {
            WriteDocumentFile(file, "neu alt\n", "UTF8");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(91);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
}

}  // namespace save_owners
}  // namespace
}  // namespace vor::app::testing
