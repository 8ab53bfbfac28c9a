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
#include <grp.h>
#include <pwd.h>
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

// Whoever the system could let in: root and a to e, each with the groups the system gives them, and two users no file
// names as such: one the system knows nothing of (some shapes name it) and one named nowhere, each in any one or two of
// the groups the shapes give and one they never give. A process of an unknown user may be given any groups; a known
// user's process has the user's.
constexpr uid_t kNamedNowhere = 4868;
constexpr gid_t kNeverGiven = 4879;

// The groups the system's group database gives a user, its primary group first (and again among the rest, as the
// list holds it), asked of the C library here rather than of the code under test, so that a wrong lookup there cannot
// shape the oracle too; nothing where the system knows no such user.
std::vector<gid_t> GroupsTheSystemGives(uid_t user) {
    const struct passwd* pw = ::getpwuid(user);
    if (pw == nullptr) return {};
    const std::string name = pw->pw_name;
    const gid_t primary = pw->pw_gid;
    int count = 0;
    // Asked with no room, it says how much it needs.
    if (::getgrouplist(name.c_str(), primary, nullptr, &count) != -1 || count <= 0) return {};
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(name.c_str(), primary, groups.data(), &count) != count || count <= 0) return {};
    groups.resize(static_cast<size_t>(count));
    groups.insert(groups.begin(), primary);
    return groups;
}

std::vector<test::TKernelProbe::TIdentity> Everyone() {
    std::vector<test::TKernelProbe::TIdentity> everyone;
    for (const uid_t user : kShapeUsers) {
        const std::vector<gid_t> groups = GroupsTheSystemGives(user);
        if (groups.empty()) return {};
        everyone.push_back({user, groups});
    }
    std::vector<gid_t> given{0, kNeverGiven};
    given.insert(given.end(), std::begin(kGroups), std::end(kGroups));
    for (const uid_t user : {kUnknown, kNamedNowhere})
        for (size_t i = 0; i < given.size(); ++i)
            for (size_t j = i; j < given.size(); ++j)
                everyone.push_back({user, i == j ? std::vector<gid_t>{given[i]} : std::vector<gid_t>{given[i], given[j]}});
    return everyone;
}

// Pairs named for what they once got wrong: the file that took the name, the one it is measured against, and whether
// no one more may read, and write, the first.
struct TNamedPair {
    const char* Name;
    TAclShape File, Bound;
    bool Readers, Writers;
};
const TNamedPair kNamedPairs[] = {
    {"a team file given an entry for d, a member of its group, with what the group gives: the same people",
     {kUserA, kGroups[0], 0, {{U0, 6, kNone}, {U, 6, kUserD}, {G0, 6, kNone}, {M, 6, kNone}, {O, 0, kNone}}},
     {kUserA, kGroups[0], 0660, {}},
     true,
     true},
    {"the same entry for b, who is no member: b may read and write",
     {kUserA, kGroups[0], 0, {{U0, 6, kNone}, {U, 6, kUserB}, {G0, 6, kNone}, {M, 6, kNone}, {O, 0, kNone}}},
     {kUserA, kGroups[0], 0660, {}},
     false,
     false},
    {"an entry for a user the system does not know, who may be in any group",
     {kUserA, kGroups[0], 0, {{U0, 6, kNone}, {U, 4, kUnknown}, {G0, 6, kNone}, {M, 6, kNone}, {O, 0, kNone}}},
     {kUserA, kGroups[0], 0660, {}},
     false,
     true},
    {"a member of a named group named as well, with that group's read",
     {kUserC, kGroups[3], 0, {{U0, 6, kNone}, {U, 4, kUserB}, {G0, 0, kNone}, {G, 4, kGroups[2]}, {M, 4, kNone},
                             {O, 0, kNone}}},
     {kUserC, kGroups[3], 0, {{U0, 6, kNone}, {G0, 0, kNone}, {G, 4, kGroups[2]}, {M, 4, kNone}, {O, 0, kNone}}},
     true,
     true},
};

// Where ReadersWithin (or WritersWithin) refuses a file against another, the kernel lets someone read (or write) the
// first who may not read (or write) the second, someone the system could let in; and where it does not, no one: for
// the named pairs and for each random shape against the one before it.
TEST_F(FileAccessKernelTest, WithinRefusesExactlyWhereTheKernelLetsInSomeoneTheBoundKeptOut) {
    if (::geteuid() != 0 || !EnsureShapeUsers()) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string probe = Path("probe");
    WriteBytes(probe, "x");
    if (!Apply(probe, kNamedShapes[0].Shape)) GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    struct TPair {
        TAclShape File, Bound;
        const TNamedPair* Named = nullptr;
    };
    std::vector<TPair> pairs;
    for (const TNamedPair& named : kNamedPairs) pairs.push_back({named.File, named.Bound, &named});
    const std::vector<TAclShape> random = RandomShapes(300, 83);
    for (size_t i = 1; i < random.size(); ++i) pairs.push_back({random[i], random[i - 1]});
    const std::vector<test::TKernelProbe::TIdentity> everyone = Everyone();
    ASSERT_FALSE(everyone.empty()) << "the shapes' users are not known to the system";
    test::TKernelProbe kernelOf(everyone);
    int readersWithin = 0, writersWithin = 0;
    for (const TPair& pair : pairs) {
        SCOPED_TRACE("the file: " + Describe(pair.File) + "; its bound: " + Describe(pair.Bound));
        const std::string file = Path("file"), bound = Path("bound");
        for (const std::string& path : {file, bound}) WriteBytes(path, "x");
        ASSERT_TRUE(Apply(file, pair.File) && Apply(bound, pair.Bound));
        const std::optional<TVorFileAccess> fileAccess = fileaccess::AccessAt(AT_FDCWD, file);
        const std::optional<TVorFileAccess> boundAccess = fileaccess::AccessAt(AT_FDCWD, bound);
        ASSERT_TRUE(fileAccess && boundAccess);
        const std::vector<int> kernel = kernelOf.Access({file, bound});
        ASSERT_EQ(kernel.size(), 2 * everyone.size());
        // Who the kernel lets in on the file and not on its bound (a file's owner may always give itself the right).
        std::string moreReaders, moreWriters;
        for (size_t k = 0; k < everyone.size(); ++k) {
            const uid_t user = everyone[k].User;
            const int onFile = kernel[2 * k], onBound = kernel[2 * k + 1];
            const bool ownsFile = user == fileAccess->Owner, ownsBound = user == boundAccess->Owner;
            std::string who = std::to_string(user) + " in";
            for (const gid_t group : everyone[k].Groups) who += " " + std::to_string(group);
            if (((onFile & 4) != 0 || ownsFile) && (onBound & 4) == 0 && !ownsBound) moreReaders += who + "; ";
            if (((onFile & 2) != 0 || ownsFile) && (onBound & 2) == 0 && !ownsBound) moreWriters += who + "; ";
        }
        const bool readers = fileaccess::ReadersWithin(*fileAccess, *boundAccess);
        const bool writers = fileaccess::WritersWithin(*fileAccess, *boundAccess);
        EXPECT_EQ(readers, moreReaders.empty()) << "who may read only the file: " << moreReaders;
        EXPECT_EQ(writers, moreWriters.empty()) << "who may write only the file: " << moreWriters;
        readersWithin += readers;
        writersWithin += writers;
        if (pair.Named != nullptr) {
            EXPECT_EQ(readers, pair.Named->Readers) << pair.Named->Name;
            EXPECT_EQ(writers, pair.Named->Writers) << pair.Named->Name;
        }
        for (const std::string& path : {file, bound}) ::unlink(path.c_str());
    }
    // Neither answer always.
    EXPECT_GT(readersWithin, 10);
    EXPECT_LT(readersWithin, static_cast<int>(pairs.size()) - 10);
    EXPECT_GT(writersWithin, 10);
    EXPECT_LT(writersWithin, static_cast<int>(pairs.size()) - 10);
}

}  // namespace access_kernel
}  // namespace
}  // namespace vor
