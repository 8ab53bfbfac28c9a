// A file made under a name that was free gets what its folder gives every new file: "Speichern unter" and the first
// save of an untitled document, the HTML export and printing into a file, each into a project folder (root:team, 2775)
// under the umask alone (022 and 002), and (umask 022) with a default ACL that lets the group write and with one that
// names a user.
// The file the program makes has the mode, group and ACL of a file made there by open(O_CREAT, 0666) under the same
// umask, and the other member may write it exactly where the kernel lets them write that file. A file that replaces
// another still gets nothing of the folder's default ACL and no more access than the file the document knew. Other
// users are checked as themselves, in a child (as root; skipped otherwise).

#include <QPushButton>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/raw_acl.h"
#include "support/test_users.h"
#include "tests/app/write_ways_fixture.h"
#include "text/saving/file_access.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace new_files {

constexpr gid_t kTeam = 4870, kMembersOwn = 4872, kNamedOwn = 4874;
constexpr uid_t kMember = 4871;  // of the team
constexpr uid_t kNamed = 4873;   // of no group of the folder's, named by its default ACL

enum class TFolder { UmaskOnly, GroupWrites, NamedUser };
using TWay = TWriteWay;

const char* FolderName(TFolder folder) {
    switch (folder) {
    case TFolder::UmaskOnly: return "the umask alone";
    case TFolder::GroupWrites: return "a default ACL that lets the group write";
    case TFolder::NamedUser: return "a default ACL that names a user";
    }
    return "";
}

const char* WayName(TWay way) {
    switch (way) {
    case TWay::SaveAs: return "Speichern unter of an untitled document";
    case TWay::FirstSave: return "the first save of an untitled document";
    case TWay::HtmlExport: return "the HTML export";
    case TWay::PrintToFile: return "printing into a file";
    }
    return "";
}

// What a file was given, read through one descriptor (a link not followed): its mode, group and raw access ACL.
struct TMade {
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    std::string Acl;
    bool Exists = false;
    bool operator==(const TMade&) const = default;
};
void PrintTo(const TMade& made, std::ostream* out) {
    *out << std::oct << "mode 0" << made.Mode << std::dec << ", " << made.Owner << ":" << made.Group << ", ACL of "
         << made.Acl.size() << " bytes" << (made.Exists ? "" : ", missing");
}
TMade MadeOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    TMade made;
    struct stat st {};
    made.Exists = ::fstat(fd, &st) == 0;
    made.Mode = st.st_mode & 07777;
    made.Owner = st.st_uid;
    made.Group = st.st_gid;
    char acl[1024];
    const ssize_t size = ::fgetxattr(fd, fileaccess::kAclAttribute, acl, sizeof acl);
    if (size > 0) made.Acl.assign(acl, static_cast<size_t>(size));
    if (size < 0 && errno != ENODATA) made.Acl = "unreadable";
    ::close(fd);
    return made;
}

// Whether the kernel lets `user`, with the groups the system gives that user, open `path` for writing (in a child:
// nothing is written).
bool KernelLetsWrite(uid_t user, const std::string& path) {
    const struct passwd* pw = ::getpwuid(user);
    if (pw == nullptr) return false;
    const gid_t group = pw->pw_gid;
    std::vector<gid_t> groups(256);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(pw->pw_name, group, groups.data(), &count) < 0) return false;
    const pid_t child = test::Fork();
    if (child == 0) {
        if (::setgroups(static_cast<size_t>(count), groups.data()) != 0 || ::setresgid(group, group, group) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(90);
        ::_exit(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
    EXPECT_NE(WEXITSTATUS(status), 90) << "could not become " << user;
    return WEXITSTATUS(status) == 0;
}

// The process's umask for a scope.
class TUmask {
public:
    explicit TUmask(mode_t mask) : before_(::umask(mask)) {}
    ~TUmask() { ::umask(before_); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t before_;
};

class SaveNewFilesTest : public WriteWaysTest {
protected:
    void SetUp() override {
        WriteWaysTest::SetUp();
        if (::geteuid() != 0 || !test::EnsureTestUser(kMember, kMembersOwn, {kTeam}) ||
            !test::EnsureTestUser(kNamed, kNamedOwn))
            GTEST_SKIP() << "needs root and users of the system's own, to ask the kernel as another member";
        // Others reach the project folders through the test's folder.
        ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    }

    // A project folder of root and the team, set-gid, with the default ACL of `folder`; false where the file system
    // keeps no ACLs.
    bool MakeFolder(const std::string& path, TFolder folder) {
        using namespace test::acl;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), 0, kTeam), 0);
        EXPECT_EQ(::chmod(path.c_str(), 02775), 0);
        std::string defaults;
        if (folder == TFolder::GroupWrites)
            defaults = RawAcl({{U0, 7, kNone}, {G0, 7, kNone}, {M, 7, kNone}, {O, 5, kNone}});
        if (folder == TFolder::NamedUser)
            defaults = RawAcl({{U0, 7, kNone}, {U, 7, kNamed}, {G0, 5, kNone}, {M, 7, kNone}, {O, 5, kNone}});
        return defaults.empty() ||
               ::setxattr(path.c_str(), "system.posix_acl_default", defaults.data(), defaults.size(), 0) == 0;
    }

    // An untitled document whose text is "int neu;", ready for every way of writing it.
    void StartUntitled() {
        Start();
        Type(QStringLiteral("int neu;"));
        PrepareWays();
    }
};

TEST_F(SaveNewFilesTest, AFileUnderAFreeNameGetsWhatItsFolderGivesEveryNewFile) {
    int row = 0;
    for (const mode_t umask : {mode_t{022}, mode_t{002}}) {
        for (const TFolder folder : {TFolder::UmaskOnly, TFolder::GroupWrites, TFolder::NamedUser}) {
            // A default ACL leaves the umask out: one umask will do.
            if (folder != TFolder::UmaskOnly && umask != 022) continue;
            for (const TWay way : {TWay::SaveAs, TWay::FirstSave, TWay::HtmlExport, TWay::PrintToFile}) {
                SCOPED_TRACE(std::string(WayName(way)) + ", " + FolderName(folder) + ", umask 0" +
                             std::to_string(umask >> 3 & 7) + std::to_string(umask & 7));
                const TUmask mask(umask);
                const std::string project = Path("projekt" + std::to_string(++row));
                if (!MakeFolder(project, folder)) GTEST_SKIP() << "the file system keeps no ACLs";
                // What the folder gives a file that a shell makes there.
                const std::string shellMade = project + "/shell.txt";
                const int fd = ::open(shellMade.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                ASSERT_GE(fd, 0);
                ::close(fd);
                const TMade expected = MadeOf(shellMade);
                ASSERT_EQ(expected.Group, kTeam) << "the set-gid folder's group";

                const std::string name = project + "/neu.txt";
                StartUntitled();
                Run(way, name);
                EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.Titles().front();
                EXPECT_NE(ReadBytes(name).find("neu"), std::string::npos);
                EXPECT_EQ(MadeOf(name), expected);
                // The other member, as the kernel sees them.
                const uid_t member = folder == TFolder::NamedUser ? kNamed : kMember;
                const bool mayWrite = KernelLetsWrite(member, shellMade);
                EXPECT_EQ(mayWrite, folder != TFolder::UmaskOnly || umask == 002) << "the folder as set up";
                EXPECT_EQ(KernelLetsWrite(member, name), mayWrite);
                Reset();
            }
        }
    }
}

// The person's file is theirs alone (0600, nothing of the folder's ACL) in a folder whose default ACL lets the group
// write. Saved again (its file replaced by renaming), and saved after the file was removed (made anew where it was),
// the text goes no further than the file did.
TEST_F(SaveNewFilesTest, AFileThatReplacesAnotherGetsNothingOfTheFoldersDefaultAcl) {
    const TUmask mask(002);
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the known file removed, then saved" : "saved again");
        const std::string project = Path(removed ? "entfernt" : "wieder");
        if (!MakeFolder(project, TFolder::GroupWrites)) GTEST_SKIP() << "the file system keeps no ACLs";
        const std::string file = project + "/doc.txt";
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::removexattr(file.c_str(), fileaccess::kAclAttribute), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        ASSERT_FALSE(KernelLetsWrite(kMember, file));
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("neu "));
        if (removed) {
            ASSERT_EQ(::unlink(file.c_str()), 0);
        }
        Trigger("actDateiSpeichern");
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        const TMade made = MadeOf(file);
        EXPECT_EQ(made.Acl, "");
        EXPECT_EQ(made.Mode, 0600u);
        EXPECT_FALSE(KernelLetsWrite(kMember, file));
        // Where a new name would have let the member write.
        const std::string shellMade = project + "/shell.txt";
        const int fd = ::open(shellMade.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_TRUE(KernelLetsWrite(kMember, shellMade));
        Reset();
    }
}

}  // namespace new_files
}  // namespace
}  // namespace vor::app::testing
