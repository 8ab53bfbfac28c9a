// The rule of who may read and write a file, checked against the kernel
// itself: for random owners, groups, modes and ACLs, and users in several
// groups, fileaccess::Allows answers as access(2) made as each user does;
// whoever else the kernel lets write a file is seen by OthersMayWrite; and
// a file given Bounded access, or the file's ACL under a mode without group
// bits, lets no one do more than the file; and where ReadersWithin (or
// WritersWithin) finds a file no wider than the one before, no one the kernel
// lets read (or write) it, or who owns it, is kept from doing so with that one.
// As root, with users of the system's own (skipped otherwise).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/acl_shapes.h"
#include "support/kernel_access.h"
#include "text/saving/file_access.h"
#include "text/temp_dir_test.h"

namespace vor {
namespace {
namespace access_kernel {

using namespace test::acl;
using FileAccessKernelTest = test::TempDirTest;

int ModelOf(const TVorFileAccess& file, uid_t user) {
    return (fileaccess::Allows(file, user, fileaccess::kMayRead) ? 4 : 0) |
           (fileaccess::Allows(file, user, fileaccess::kMayWrite) ? 2 : 0) |
           (fileaccess::Allows(file, user, fileaccess::kMayRead | fileaccess::kMayWrite) ? 1 : 0);
}

// Shapes named for what they once got wrong, each with what the kernel gives a to e (root may always do both).
struct TNamedShape {
    const char* Name;
    TAclShape Shape;
    const char* Expected;  // per user a to e: '-', 'r', 'w' or 'b'
};
const TNamedShape kNamedShapes[] = {
    {"b named with rw- under an empty mask, others rw-: b writes as another, the group's e nothing",
     {0, kGroups[4], 0, {{U0, 6, kNone}, {U, 6, kUserB}, {G0, 0, kNone}, {M, 0, kNone}, {O, 6, kNone}}},
     "bbbb-"},
    {"b denied by name under an empty mask (chmod g= after the ACL): the denial is not read",
     {0, kGroups[4], 0604, {{U0, 6, kNone}, {U, 0, kUserB}, {G0, 4, kNone}, {M, 4, kNone}, {O, 4, kNone}}, true},
     "rrrr-"},
    {"b denied by name under a mask: the denial holds",
     {0, kGroups[4], 0, {{U0, 6, kNone}, {U, 0, kUserB}, {G0, 4, kNone}, {M, 4, kNone}, {O, 4, kNone}}},
     "r-rrr"},
    {"group::--- with other::r--: the group's members read nothing",
     {0, kGroups[0], 0, {{U0, 6, kNone}, {G0, 0, kNone}, {O, 4, kNone}}},
     "-rr-r"},
    {"the mode alone, group bits empty, others r--", {kUserA, kGroups[2], 0604, {}}, "b---r"},
    {"user::--- of the owner, others rw-", {kUserA, kGroups[4], 0, {{U0, 0, kNone}, {G0, 0, kNone}, {O, 6, kNone}}},
     "-bbb-"},
};

TEST_F(FileAccessKernelTest, AllowsAnswersAsTheKernelDoes) {
    if (::geteuid() != 0 || !EnsureShapeUsers()) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string probe = Path("probe");
    WriteBytes(probe, "x");
    if (!Apply(probe, kNamedShapes[0].Shape)) GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    std::vector<TAclShape> shapes;
    for (const TNamedShape& named : kNamedShapes) shapes.push_back(named.Shape);
    const std::vector<TAclShape> random = RandomShapes(300, 79);
    shapes.insert(shapes.end(), random.begin(), random.end());
    test::TKernelProbe kernelOf(kShapeUsers);
    int differences = 0, within = 0, writersWithin = 0;
    std::optional<TVorFileAccess> before;
    std::vector<int> readBefore, writeBefore;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const TAclShape& shape = shapes[i];
        SCOPED_TRACE(Describe(shape));
        // The file, and a file that is not it but takes the text within its bound: any mode, its group or another.
        // And the file's own ACL under its mode without group bits, as a save by renaming gives it where it cannot
        // give the file's group: no entry may then be dropped unread, a denial least of all.
        const std::string file = Path("file"), other = Path("other"), ungrouped = Path("ungrouped");
        for (const std::string& path : {file, other, ungrouped}) WriteBytes(path, "x");
        ASSERT_TRUE(Apply(file, shape));
        const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, file);
        ASSERT_TRUE(access);
        const gid_t group = i % 3 == 0 ? kGroups[(i / 3) % 5] : access->Group;
        const TVorFileAccess bounded = fileaccess::Bounded(*access, static_cast<mode_t>(i * 37 % 01000), group);
        const int fd = ::open(other.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchown(fd, access->Owner, group), 0);
        ASSERT_TRUE(fileaccess::SetAclAndMode(fd, bounded.Acl, bounded.Mode));
        ::close(fd);
        const int ungroupedFd = ::open(ungrouped.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(ungroupedFd, 0);
        ASSERT_EQ(::fchown(ungroupedFd, access->Owner, access->Group), 0);
        ASSERT_TRUE(fileaccess::SetAclAndMode(ungroupedFd, access->Acl, access->Mode & ~static_cast<mode_t>(S_IRWXG)));
        ::close(ungroupedFd);
        const std::vector<int> kernel = kernelOf.Access({file, other, ungrouped});
        ASSERT_EQ(kernel.size(), 3 * kShapeUsers.size());
        bool othersWrite = false;
        std::string seen;
        for (size_t u = 0; u < kShapeUsers.size(); ++u) {
            const uid_t user = kShapeUsers[u];
            const int onFile = kernel[3 * u], onOther = kernel[3 * u + 1], onUngrouped = kernel[3 * u + 2];
            const int model = ModelOf(*access, user);
            EXPECT_EQ(model, onFile) << "user " << user << " (4 read, 2 write, 1 both at once)";
            differences += model != onFile;
            othersWrite = othersWrite || (user != 0 && user != access->Owner && (onFile & 2) != 0);
            EXPECT_EQ(onOther & ~onFile, 0) << "user " << user << " gets more on the bounded file, mode "
                                            << std::oct << bounded.Mode << std::dec << ", group " << group;
            EXPECT_EQ(onUngrouped & ~onFile, 0) << "user " << user << " gets more without the group bits";
            if (u > 0) seen += "-wrb"[onFile >> 1];
        }
        if (othersWrite) {
            EXPECT_TRUE(fileaccess::OthersMayWrite(*access));
        }
        std::vector<int> reads, writes;
        for (size_t u = 0; u < kShapeUsers.size(); ++u) {
            reads.push_back((kernel[3 * u] & 4) != 0 || kShapeUsers[u] == access->Owner);
            writes.push_back((kernel[3 * u] & 2) != 0 || kShapeUsers[u] == access->Owner);
        }
        if (before && fileaccess::ReadersWithin(*access, *before)) {
            ++within;
            for (size_t u = 0; u < kShapeUsers.size(); ++u)
                EXPECT_TRUE(!reads[u] || readBefore[u]) << "user " << kShapeUsers[u] << " reads only the second";
        }
        if (before && fileaccess::WritersWithin(*access, *before)) {
            ++writersWithin;
            for (size_t u = 0; u < kShapeUsers.size(); ++u)
                EXPECT_TRUE(!writes[u] || writeBefore[u]) << "user " << kShapeUsers[u] << " writes only the second";
        }
        before = access;
        readBefore = reads;
        writeBefore = writes;
        if (i < std::size(kNamedShapes)) {
            EXPECT_EQ(seen, kNamedShapes[i].Expected) << kNamedShapes[i].Name;
        }
        for (const std::string& path : {file, other, ungrouped}) ::unlink(path.c_str());
    }
    EXPECT_EQ(differences, 0);
    // Neither answer always.
    EXPECT_GT(within, 10);
    EXPECT_LT(within, static_cast<int>(shapes.size()) - 10);
    EXPECT_GT(writersWithin, 10);
    EXPECT_LT(writersWithin, static_cast<int>(shapes.size()) - 10);
}

}  // namespace access_kernel
}  // namespace
}  // namespace vor
