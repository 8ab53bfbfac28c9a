// A person's in-place save of a file that others may read or write through
// its ACL, stopped half-way (backup, new content and record made, the file
// not yet written): for every copy and every user, the kernel gives no more
// on the copy than on the file, and whoever may read and write the file may
// read every copy and write the backup and the new content, so as to settle
// the save. The kernel decides (access(2) made as each user), never our rule.
// As root, with users of the system's own (skipped otherwise).

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/acl_shapes.h"
#include "support/kernel_access.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {
namespace save_acl_copies {

using namespace test::acl;

// What the kernel gave while the save stood still: the file first, then its copies.
struct TStopped {
    bool Reached = false;
    std::string Folder;
    std::vector<std::string> Paths;
    std::vector<gid_t> Groups;
    std::vector<int> Kernel;  // per user of kShapeUsers, per path
    test::TKernelProbe* Probe = nullptr;
};
TStopped& Stopped() {
    static TStopped stopped;
    return stopped;
}

void AtTargetWriting(test::TSaveStep step, int64_t) {
    TStopped& s = Stopped();
    if (step != test::TSaveStep::stTargetWriting || s.Reached) return;
    s.Reached = true;
    s.Paths = {s.Folder + "/doc.txt"};
    for (const auto& e : std::filesystem::directory_iterator(s.Folder))
        if (e.path().filename().string().find(".vor-") != std::string::npos) s.Paths.push_back(e.path().string());
    for (const std::string& path : s.Paths) {
        struct stat st {};
        s.Groups.push_back(::stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1));
    }
    s.Kernel = s.Probe->Access(s.Paths);
}

bool InGroup(uid_t user, gid_t group) {
    const struct passwd* pw = ::getpwuid(user);
    if (pw == nullptr) return false;
    std::vector<gid_t> groups(256);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) return false;
    groups.resize(static_cast<size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

struct TRow {
    const char* Name;
    TAclShape Shape;
    uid_t Saver;     // 0: the first of a to e whom the kernel lets read and write the file
    uid_t KeptOut;   // a user who may read no copy, or 0
};

class SaveAclCopiesTest : public SaveRecoveryTest {};

TEST_F(SaveAclCopiesTest, NoCopyOfAnInPlaceSaveGivesAnyoneMoreThanTheFile) {
    if (::geteuid() != 0 || !EnsureShapeUsers()) GTEST_SKIP() << "needs root and users of the system's own";
    std::vector<TRow> rows = {
        {"root's file 0644 that keeps b out by name, saved by a",
         {0, 0, 0, {{U0, 6, kNone}, {U, 6, kUserA}, {U, 0, kUserB}, {G0, 0, kNone}, {M, 6, kNone}, {O, 4, kNone}}},
         kUserA,
         kUserB},
        {"b named rw- under an empty mask, others rw-, saved by b",
         {0, kGroups[4], 0, {{U0, 6, kNone}, {U, 6, kUserB}, {G0, 0, kNone}, {M, 0, kNone}, {O, 6, kNone}}},
         kUserB,
         0},
    };
    for (const TAclShape& shape : RandomShapes(60, 80)) rows.push_back({"random", shape, 0, 0});
    const std::string folder = dir_.path().toStdString();
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    test::TKernelProbe kernelOf(kShapeUsers);
    int saved = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const TRow& row = rows[r];
        const std::string file = Prepare();
        ASSERT_TRUE(Apply(file, row.Shape)) << "a file system that keeps no ACLs";
        const std::vector<int> before = kernelOf.Access({file});
        ASSERT_EQ(before.size(), kShapeUsers.size());
        uid_t saver = row.Saver;
        for (size_t u = 1; saver == 0 && u < kShapeUsers.size(); ++u) {
            const size_t at = 1 + (u + r) % (kShapeUsers.size() - 1);  // a different one first each time
            if (before[at] == 7) saver = kShapeUsers[at];  // the save opens it for reading and writing
        }
        if (saver == 0) {
            Clean();
            continue;
        }
        SCOPED_TRACE(std::string(row.Name) + ": " + Describe(row.Shape) + ", saved by " + std::to_string(saver));
        Start();
        // The saver's own cache folder, while the saver runs the program.
        CacheOutside(saver);
        {
            test::TAsUser as(saver);
            ASSERT_TRUE(as.Made);
            Open(file);
            Type(QStringLiteral("mine "));
            Stopped() = TStopped{false, folder, {}, {}, {}, &kernelOf};
            detail::SaveCalls().Reached = AtTargetWriting;
            Trigger("actDateiSpeichern");
            detail::SaveCalls().Reached = nullptr;
        }
        for (const auto& dialog : ui_.TaskDialogs) ADD_FAILURE() << "asked: " << dialog.Title.toStdString() << " " << dialog.Text.toStdString();
        EXPECT_EQ(ReadBytes(file).substr(0, 5), "mine ");
        const TStopped& s = Stopped();
        ASSERT_TRUE(s.Reached);
        ASSERT_EQ(s.Kernel.size(), s.Paths.size() * kShapeUsers.size());
        ASSERT_GE(s.Paths.size(), 4u) << "the file, its backup, new content and record";
        for (size_t u = 0; u < kShapeUsers.size(); ++u) EXPECT_EQ(s.Kernel[u * s.Paths.size()], before[u]);
        ++saved;
        for (size_t p = 1; p < s.Paths.size(); ++p) {
            const std::string& copy = s.Paths[p];
            if (copy.find(".vor-lock-") != std::string::npos) {
                // No copy of the text: an empty lock file, which every saver may read to tell it held, and which
                // none but its maker may write.
                for (size_t u = 1; u < kShapeUsers.size(); ++u)
                    if (kShapeUsers[u] != saver) {
                        EXPECT_EQ(s.Kernel[u * s.Paths.size() + p] & 2, 0) << copy << ": user " << kShapeUsers[u];
                    }
                continue;
            }
            const bool settles = copy.find(".vor-backup-") != std::string::npos ||
                                 copy.find(".vor-new-") != std::string::npos;
            for (size_t u = 0; u < kShapeUsers.size(); ++u) {
                const uid_t user = kShapeUsers[u];
                const int onFile = before[u], onCopy = s.Kernel[u * s.Paths.size() + p];
                EXPECT_EQ(onCopy & ~onFile, 0) << copy << ": user " << user << " (4 read, 2 write, 1 both at once) gets " << onCopy
                                               << ", the file gives " << onFile;
                if (row.KeptOut != 0 && user == row.KeptOut) {
                    EXPECT_EQ(onCopy, 0) << copy << ": user " << user;
                }
                // Whoever may read and write the file settles its save; only where the saver could not give the copy
                // the file's group, the members of the copy's group get nothing of it (narrower).
                if ((onFile & 6) != 6 || (s.Groups[p] != s.Groups[0] && InGroup(user, s.Groups[p]))) continue;
                EXPECT_EQ(onCopy & 4, 4) << copy << ": user " << user << " may write the file";
                if (settles) {
                    EXPECT_EQ(onCopy & 2, 2) << copy << ": user " << user << " may write the file";
                }
            }
        }
        Clean();
    }
    EXPECT_GE(saved, 20) << "shapes saved";
}

}  // namespace save_acl_copies
}  // namespace
}  // namespace vor::app::testing
