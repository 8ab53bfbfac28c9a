// Who a stopped save of a file is trusted from, and who may reach its
// copies, by the system's own rule of who may write the file (its ACL under
// the mask, the user's groups as the system knows them), never by a group
// alone: in a set-gid project folder every file takes the folder's group.
// As root, with users of the system's own (skipped otherwise).

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/raw_acl.h"
#include "support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {
namespace save_trust {

constexpr gid_t kTeam = 4820, kWriters = 4823, kReaders = 4825, kOthers = 4827;
constexpr uid_t kOwner = 4821, kWriter = 4822, kReader = 4824, kStranger = 4826;

using namespace test::acl;

struct TShape {
    const char* Name;
    mode_t Mode;
    std::vector<test::acl::TAclEntry> Acl;
    // Who may write the file, by maker: the owner, the writer, the reader
    // (a member of the file's group), the stranger (another group's).
    bool Writes[4];
};
const TShape kShapes[] = {
    {"group::r-- with a named user widening the mask",
     0660,
     {{U0, 6, kNone}, {U, 6, kWriter}, {G0, 4, kNone}, {M, 6, kNone}, {O, 0, kNone}},
     {true, true, false, false}},
    {"group::--- with a named group",
     0660,
     {{U0, 6, kNone}, {G0, 0, kNone}, {G, 6, kWriters}, {M, 6, kNone}, {O, 0, kNone}},
     {true, true, false, false}},
    {"a named user with write",
     0660,
     {{U0, 6, kNone}, {U, 6, kWriter}, {G0, 0, kNone}, {M, 6, kNone}, {O, 0, kNone}},
     {true, true, false, false}},
    {"no ACL, group write", 0664, {}, {true, false, true, false}},
};
struct TMaker {
    const char* Name;
    uid_t Uid;
    int Column;  // in TShape::Writes; -1: the person
};
const TMaker kMakers[] = {
    {"the person", 0, -1},
    {"the file's owner", kOwner, 0},
    {"a user whom the file lets write", kWriter, 1},
    {"a member of the file's group", kReader, 2},
    {"a user of another group in the set-gid folder", kStranger, 3},
};

class SaveTrustTest : public SaveRecoveryTest {
protected:
    bool Users() {
        return ::geteuid() == 0 && test::EnsureTestUser(kOwner, kTeam) &&
               test::EnsureTestUser(kWriter, kWriters) && test::EnsureTestUser(kReader, kReaders, {kTeam}) &&
               test::EnsureTestUser(kStranger, kOthers);
    }
    // The project folder (set-gid, of the team; `everyone` may make files
    // in it) with the file of `shape`.
    std::string PrepareShared(const TShape& shape, bool everyone = false) {
        const std::string folder = dir_.path().toStdString();
        EXPECT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
        EXPECT_EQ(::chmod(folder.c_str(), everyone ? 02777 : 02775), 0);
        const std::string file = Prepare();
        EXPECT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
        EXPECT_EQ(::chmod(file.c_str(), shape.Mode), 0);
        if (!shape.Acl.empty()) {
            const std::string raw = test::acl::RawAcl(shape.Acl);
            EXPECT_EQ(::setxattr(file.c_str(), fileaccess::kAclAttribute, raw.data(), raw.size(), 0), 0);
        }
        return file;
    }
    static TVorFileAccess AccessOfPath(const std::string& path) {
        const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, path);
        EXPECT_TRUE(access) << path;
        return access.value_or(TVorFileAccess{});
    }
};

TEST_F(SaveTrustTest, OnlyThoseWhoMayWriteTheFileAreTrustedWithItsSaves) {
    if (!Users()) GTEST_SKIP() << "needs root and users of the system's own";
    for (const TShape& shape : kShapes) {
        for (const TMaker& maker : kMakers) {
            SCOPED_TRACE(std::string(shape.Name) + ", made by " + maker.Name);
            CacheOutside(::geteuid());
            const std::string file = PrepareShared(shape);
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
            const std::string before = ReadBytes(file);
            // Planted by the maker: theirs, of the folder's group.
            for (const std::string& name : SaveFiles()) {
                if (name.find("/cache/") == std::string::npos) {
                    ASSERT_EQ(::chown(name.c_str(), maker.Uid, kTeam), 0);
                }
            }
            const bool trusted = maker.Column < 0 || shape.Writes[maker.Column];
            Start();
            Open(file);
            EXPECT_TRUE(ui_.TaskDialogs.empty());
            const QString notice = StatusLabel(6);
            if (trusted) {
                EXPECT_TRUE(ReadBytes(file) == new_);
                EXPECT_TRUE(notice.startsWith(QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen")))
                    << notice.toStdString();
            } else {
                EXPECT_TRUE(ReadBytes(file) == before) << "the file byte for byte as it was";
                // Files of a user who may not write the file make no save: nothing is said of them, nothing finished.
                EXPECT_FALSE(notice.contains(QStringLiteral("Speichern"))) << notice.toStdString();
                EXPECT_FALSE(Backups().empty()) << "left alone";
            }
            Clean();
        }
    }
}

// Runs `command` as `user` with the groups the system gives that user; its
// exit status.
int RunAsUser(uid_t user, const std::string& command) {
    const struct passwd* pw = ::getpwuid(user);
    if (pw == nullptr) return -1;
    const std::string run = "setpriv --reuid=" + std::to_string(user) + " --regid=" +
                            std::to_string(pw->pw_gid) + " --init-groups sh -c '" + command +
                            "' >/dev/null 2>&1";
    const int status = std::system(run.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save's backup, new content and record beside the file (a save killed
// before its end leaves them), made by the file's owner and by a user the
// file lets write: for each user, reading and writing each is allowed only
// where the file allows it, by the access rule and by the system itself;
// whoever may write the file finishes the save. Its lock file, which holds
// nothing, every user may read and none but its maker write.
TEST_F(SaveTrustTest, ASavesCopiesLetInNoOneTheFileKeepsOut) {
    if (!Users()) GTEST_SKIP() << "needs root and users of the system's own";
    const uid_t users[] = {kOwner, kWriter, kReader, kStranger};
    for (const TShape& shape : kShapes) {
        for (const uid_t saver : {kOwner, shape.Writes[1] ? kWriter : kReader}) {
            SCOPED_TRACE(std::string(shape.Name) + ", saved by " + std::to_string(saver));
            const std::string file = PrepareShared(shape, true);
            const TVorFileAccess access = AccessOfPath(file);
            CacheOutside(saver);
            // The saver's own save, killed once its copies are made.
            ASSERT_TRUE(test::SaveKilledAt(test::TSaveStep::stTargetWriting, 262144, [&] {
                test::BecomeUser(saver);
                WriteDocumentFile(file, new_, "UTF8");
            }));
            std::vector<std::string> copies;
            for (const std::string& name : Ours())
                if (name.find("/cache/") == std::string::npos) copies.push_back(name);
            ASSERT_GE(copies.size(), 3u);  // backup, new content, record (and a lock file)
            for (const std::string& copy : copies) {
                const TVorFileAccess made = AccessOfPath(copy);
                for (const uid_t user : users) {
                    if (user == saver) continue;
                    if (copy.find(".vor-lock-") != std::string::npos) {
                        EXPECT_EQ(std::filesystem::file_size(copy), 0u) << copy;
                        EXPECT_FALSE(fileaccess::Allows(made, user, fileaccess::kMayWrite)) << copy << ": " << user;
                        EXPECT_NE(RunAsUser(user, "echo x >> \"" + copy + "\""), 0) << copy << " written by " << user;
                        continue;
                    }
                    for (const int want : {fileaccess::kMayRead, fileaccess::kMayWrite}) {
                        const bool onFile = fileaccess::Allows(access, user, want);
                        const bool onCopy = fileaccess::Allows(made, user, want);
                        if (!onFile) {
                            EXPECT_FALSE(onCopy) << copy << ": " << user << " wants " << want;
                        }
                    }
                    // The system agrees: who may not read the file cannot
                    // read the copy.
                    if (!fileaccess::Allows(access, user, fileaccess::kMayRead)) {
                        EXPECT_NE(RunAsUser(user, "cat \"" + copy + "\""), 0) << copy << " read by " << user;
                    }
                }
            }
            // Whoever may write the file settles it: the writer opens it.
            const uid_t settler = saver == kOwner ? (shape.Writes[1] ? kWriter : kReader) : kOwner;
            // The settler's own cache folder (the saver's note stays in the saver's).
            CacheOutside(settler, "settler-cache");
            const pid_t child = test::Fork();
            if (child == 0) {
                test::BecomeUser(settler);
                ::_exit(SettleInterruptedSaves(file).Finished == 1 ? 0 : 91);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(ReadBytes(file) == new_);
            Clean();
        }
    }
}

}  // namespace save_trust
}  // namespace
}  // namespace vor::app::testing
