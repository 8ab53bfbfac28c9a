// Who may read and write a file, decided as the kernel decides it from the
// owner, the group, the mode and the ACL's entries under its mask; a
// malformed ACL grants no one anything; and the access a save gives its
// copies and lock files lets no one in whom the file keeps out, while
// whoever may write the file may write them.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/raw_acl.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {
namespace access_rule {

using namespace test::acl;

constexpr uid_t kOwner = 4801, kWriter = 4802, kMember = 4803, kNamedMember = 4804, kBoth = 4805, kStranger = 4806;
constexpr gid_t kFileGroup = 4810, kNamedGroup = 4811, kOtherGroup = 4812;

struct TUser {
    const char* Name;
    uid_t Uid;
    std::vector<gid_t> Groups;
};
const TUser kUsers[] = {
    {"owner", kOwner, {kOtherGroup, kFileGroup}},
    {"named writer", kWriter, {kFileGroup}},
    {"member of the file's group", kMember, {kOtherGroup, kFileGroup}},  // supplementary
    {"member of the named group", kNamedMember, {kNamedGroup}},
    {"member of both", kBoth, {kFileGroup, kNamedGroup}},
    {"stranger", kStranger, {kOtherGroup}},
};

struct TShape {
    const char* Name;
    mode_t Mode;
    std::vector<TAclEntry> Acl;  // none: the mode alone
    const char* Expected;        // per user of kUsers: '-', 'r', 'w' or 'b' (both)
};
const TShape kShapes[] = {
    {"group::r-- with a named user widening the mask",
     0660,
     {{U0, 6, kNone}, {U, 6, kWriter}, {G0, 4, kNone}, {M, 6, kNone}, {O, 0, kNone}},
     "bbr-r-"},
    {"group::--- with a named group",
     0660,
     {{U0, 6, kNone}, {G0, 0, kNone}, {G, 6, kNamedGroup}, {M, 6, kNone}, {O, 4, kNone}},
     "b--bbr"},
    {"a named user with write, the mask narrower",
     0640,
     {{U0, 6, kNone}, {U, 6, kWriter}, {G0, 0, kNone}, {M, 4, kNone}, {O, 0, kNone}},
     "br----"},
    {"a named user without rights in the file's group",
     0640,
     {{U0, 6, kNone}, {U, 0, kWriter}, {G0, 4, kNone}, {M, 4, kNone}, {O, 4, kNone}},
     "b-rrrr"},
    {"no ACL, group write", 0664, {}, "bbbrbr"},
    {"no ACL, owner read only", 0460, {}, "rbb-b-"},
};

char Seen(const TVorFileAccess& file, const TUser& user) {
    const bool read = fileaccess::Allows(file, user.Uid, user.Groups, fileaccess::kMayRead);
    const bool write = fileaccess::Allows(file, user.Uid, user.Groups, fileaccess::kMayWrite);
    return read && write ? 'b' : read ? 'r' : write ? 'w' : '-';
}

TVorFileAccess AccessWith(const TShape& shape) {
    return TVorFileAccess{{}, shape.Mode, kOwner, kFileGroup, shape.Acl.empty() ? std::string() : RawAcl(shape.Acl)};
}

TEST(FileAccessRuleTest, EachUserGetsWhatTheKernelWouldGive) {
    for (const TShape& shape : kShapes) {
        const TVorFileAccess file = AccessWith(shape);
        std::string seen;
        for (const TUser& user : kUsers) seen += Seen(file, user);
        EXPECT_EQ(seen, std::string(shape.Expected)) << shape.Name;
        // Root may do both, whatever the entries.
        EXPECT_EQ(Seen(file, {"root", 0, {0}}), 'b');
    }
}

TEST(FileAccessRuleTest, AMalformedAclGrantsNoOneAndCountsAsWritableByOthers) {
    const std::string good = RawAcl({{U0, 6, kNone}, {U, 6, kWriter}, {G0, 6, kNone}, {M, 6, kNone}, {O, 6, kNone}});
    std::string version = good, perm = good, tag = good;
    version[0] = 1;
    perm[6] = 8;
    tag[4] = 0x40;
    const std::pair<const char*, std::string> rows[] = {
        {"too short", std::string("\x02\0", 2)},
        {"cut in an entry", good.substr(0, good.size() - 3)},
        {"another version", version},
        {"a permission beyond rwx", perm},
        {"an unknown tag", tag},
        {"no other entry", RawAcl({{U0, 6, kNone}, {G0, 6, kNone}})},
        {"two owner entries", RawAcl({{U0, 6, kNone}, {U0, 6, kNone}, {G0, 6, kNone}, {O, 6, kNone}})},
        {"a named entry without a mask", RawAcl({{U0, 6, kNone}, {U, 6, kWriter}, {G0, 6, kNone}, {O, 6, kNone}})},
        {"unreadable", "?"},
    };
    for (const auto& [name, acl] : rows) {
        SCOPED_TRACE(name);
        const TVorFileAccess file{{}, 0666, kOwner, kFileGroup, acl};
        for (const TUser& user : kUsers) EXPECT_EQ(Seen(file, user), '-') << user.Name;
        EXPECT_TRUE(fileaccess::OthersMayWrite(file));
    }
    EXPECT_FALSE(fileaccess::OthersMayWrite(
        TVorFileAccess{{},
                       0640,
                       kOwner,
                       kFileGroup,
                       RawAcl({{U0, 6, kNone}, {U, 4, kWriter}, {G0, 4, kNone}, {M, 6, kNone}, {O, 0, kNone}})}));
    EXPECT_TRUE(fileaccess::OthersMayWrite(TVorFileAccess{{}, 0602, kOwner, kFileGroup, ""}));
    EXPECT_FALSE(fileaccess::OthersMayWrite(TVorFileAccess{{}, 0644, kOwner, kFileGroup, ""}));
}

using FileAccessCopyTest = InterruptedSaveTest;

// As root: a file of each shape, and copies of it made by another user
// (the saver) with ShareLike, as a save makes its backup, new content,
// record and lock files. For every user the copy allows no more than the
// file, and whoever may write the file may write the copy (the record
// excepted, which only its maker writes).
TEST_F(FileAccessCopyTest, ACopyLetsInNoOneTheFileKeepsOutAndEveryWriterOfIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: files of other users and named ACL entries";
    const std::string probe = Path("probe");
    WriteBytes(probe, "x");
    if (::setxattr(probe.c_str(), fileaccess::kAclAttribute, RawAcl(kShapes[0].Acl).data(),
                   RawAcl(kShapes[0].Acl).size(), 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    ASSERT_EQ(::chmod(dir.c_str(), 0777),
              0);                                              // the savers make their copies in it
    // A named writer, a group member, the owner; and one who may not give
    // the copy the file's group, whose copy then keeps its own group from
    // what the file's group may do (narrower, never wider).
    const TUser savers[] = {kUsers[1], kUsers[2], kUsers[0], kUsers[5]};
    for (const TShape& shape : kShapes) {
        for (const TUser& saver : savers) {
            for (const bool write : {true, false}) {
                SCOPED_TRACE(std::string(shape.Name) + ", made by " + saver.Name + (write ? "" : ", a record"));
                const std::string file = Path("file"), copy = Path("copy");
                WriteBytes(file, "text");
                ASSERT_EQ(::chown(file.c_str(), kOwner, kFileGroup), 0);
                ASSERT_EQ(::chmod(file.c_str(), shape.Mode), 0);
                if (!shape.Acl.empty()) {
                    const std::string raw = RawAcl(shape.Acl);
                    ASSERT_EQ(::setxattr(file.c_str(), fileaccess::kAclAttribute, raw.data(), raw.size(), 0), 0);
                }
                const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, file);
                ASSERT_TRUE(access);
                const int status = InChild([&] {
                    if (::setgroups(saver.Groups.size(), saver.Groups.data()) != 0 || ::setgid(saver.Groups[0]) != 0 ||
                        ::setuid(saver.Uid) != 0)
                        return 90;
                    const int fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    if (fd < 0) return 91;
                    const bool shared = fileaccess::ShareLike(fd, *access, write);
                    ::close(fd);
                    return shared ? 0 : 92;
                });
                ASSERT_EQ(status, 0);
                const std::optional<TVorFileAccess> made = fileaccess::AccessAt(AT_FDCWD, copy);
                ASSERT_TRUE(made);
                for (const TUser& user : kUsers) {
                    if (user.Uid == saver.Uid) continue;  // its own copy
                    for (const int want : {fileaccess::kMayRead, fileaccess::kMayWrite}) {
                        const bool onFile = fileaccess::Allows(*access, user.Uid, user.Groups, want);
                        const bool onCopy = fileaccess::Allows(*made, user.Uid, user.Groups, want);
                        if (!onFile) {
                            EXPECT_FALSE(onCopy) << user.Name << " reaches the copy, want " << want;
                        } else if ((write || want == fileaccess::kMayRead) && saver.Uid != kStranger) {
                            EXPECT_TRUE(onCopy) << user.Name << " is kept from the copy, want " << want;
                        }
                    }
                }
                ::unlink(copy.c_str());
                ::unlink(file.c_str());
            }
        }
    }
}

}  // namespace access_rule
}  // namespace
}  // namespace vor
