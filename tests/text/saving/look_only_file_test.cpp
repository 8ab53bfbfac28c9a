// A look that only asks (fileio::TCheckedFile::LookOnly, and IsFileReadOnly and FoundUnder through it or alike): it
// tells of a file what the full look tells (its key, stat, access with its ACL, trust, the shared folders' refusal,
// whether it is read-only), without /proc too, and it neither breaks nor waits for another program's write lease on
// the file, which an open for reading would start to break.

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/acl_shapes.h"
#include "support/child_process.h"
#include "support/kernel_access.h"
#include "support/lease_holder.h"
#include "text/saving/file_access.h"
#include "text/saving/file_io.h"
#include "text/saving/save_calls.h"
#include "text/saving/text_file.h"
#include "text/temp_dir_test.h"

namespace vor {
namespace {
namespace look_only {

using namespace test::acl;
using fileio::TCheckedFile;
using LookOnlyFileTest = test::TempDirTest;

// What the two looks must tell alike; "" where they do.
std::string Unlike(const TCheckedFile& full, const TCheckedFile& look) {
    std::string unlike;
    const auto differ = [&unlike](bool differs, const char* what) {
        if (differs) unlike += std::string(unlike.empty() ? "" : ", ") + what;
    };
    differ(full.Valid != look.Valid, "Valid");
    differ(full.Error != look.Error, "Error");
    differ(full.Target != look.Target, "Target");
    differ(full.FolderKey != look.FolderKey, "FolderKey");
    differ(full.Key != look.Key, "Key");
    differ(full.St.st_dev != look.St.st_dev || full.St.st_ino != look.St.st_ino, "St (device, inode)");
    differ(full.St.st_mode != look.St.st_mode || full.St.st_uid != look.St.st_uid ||
               full.St.st_gid != look.St.st_gid || full.St.st_nlink != look.St.st_nlink,
           "St (mode, owner, group, links)");
    differ(full.Access != look.Access, "Access");
    differ(!full.Trust.File != !look.Trust.File || (full.Trust.File && *full.Trust.File != *look.Trust.File), "Trust");
    differ(full.Refused.has_value() != look.Refused.has_value() ||
               (full.Refused && (full.Refused->Target != look.Refused->Target ||
                                 full.Refused->Owner != look.Refused->Owner ||
                                 full.Refused->SharedFolderOwner != look.Refused->SharedFolderOwner)),
           "Refused");
    differ(full.ReadOnly() != look.ReadOnly(), "ReadOnly");
    return unlike;
}

TEST_F(LookOnlyFileTest, TellsTheKeyAccessAndTrustTheFullLookTells) {
    if (::geteuid() != 0 || !EnsureShapeUsers()) GTEST_SKIP() << "needs root and users of the system's own";
    const std::string file = Path("file");
    WriteBytes(file, "x");
    // A named user's entry first, then random shapes: ACLs of every kind and files of the mode alone.
    std::vector<TAclShape> shapes = {
        {kUserA, kGroups[1], 0640, {{U0, 6, kNone}, {U, 6, kUserB}, {G0, 4, kNone}, {M, 6, kNone}, {O, 0, kNone}}}};
    if (!Apply(file, shapes[0])) GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    const std::vector<TAclShape> random = RandomShapes(60, 4217);
    shapes.insert(shapes.end(), random.begin(), random.end());
    for (const TAclShape& shape : shapes) {
        SCOPED_TRACE(Describe(shape));
        ASSERT_TRUE(Apply(file, shape));
        const TCheckedFile full(file);
        const TCheckedFile look = TCheckedFile::LookOnly(file);
        ASSERT_TRUE(full.Valid);
        // An ACL read as unreadable ("?") would grant no one: it must be the one the file carries.
        ASSERT_NE(full.Access.Acl, "?");
        EXPECT_EQ(Unlike(full, look), "");
    }
    EXPECT_FALSE(shapes[0].Acl.empty());
}

// As users of the system's own, in one group and in several, the look tells read-only a file that has no write bit or
// that the kernel does not open for writing for that user; a file that user may not read included, which the full look
// could not open.
TEST_F(LookOnlyFileTest, AsAnotherUserTellsReadOnlyWhatTheKernelRefusesToOpenForWriting) {
    if (::geteuid() != 0 || !EnsureShapeUsers()) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string file = Path("file");
    WriteBytes(file, "x");
    const std::vector<TAclShape> shapes = RandomShapes(60, 5309);
    if (!Apply(file, shapes[0])) GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    int readOnly = 0, writable = 0;
    for (const TAclShape& shape : shapes) {
        SCOPED_TRACE(Describe(shape));
        ASSERT_TRUE(Apply(file, shape));
        for (const uid_t user : {kUserB, kUserD}) {
            SCOPED_TRACE(user);
            const test::TAsUser as(user);
            ASSERT_TRUE(as.Made);
            const TCheckedFile look = TCheckedFile::LookOnly(file);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            ASSERT_TRUE(look.Valid);
            const bool expected = (look.St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || fd < 0;
            EXPECT_EQ(look.ReadOnly(), expected);
            ++(expected ? readOnly : writable);
        }
    }
    // Both kinds met.
    EXPECT_GT(readOnly, 0);
    EXPECT_GT(writable, 0);
}

TEST_F(LookOnlyFileTest, TellsWhatElseLiesUnderTheNameAsTheFullLookTellsIt) {
    if (::geteuid() != 0 || !test::EnsureTestUser(kUserA, kGroups[0], {kGroups[1]}))
        GTEST_SKIP() << "needs root and a user of the system's own";
    WriteBytes(Path("file"), "x");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("file", Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Path("dangling").c_str()), 0);
    // A folder everyone may write, sticky, with another user's file and link in it.
    const std::string shared = Path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteBytes(shared + "/theirs", "x");
    ASSERT_EQ(::chown((shared + "/theirs").c_str(), kUserA, kGroups[0]), 0);
    ASSERT_EQ(::symlink("../file", (shared + "/their link").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/their link").c_str(), kUserA, kGroups[0]), 0);
    struct TRow {
        const char* Name;
        bool Valid;
        bool Refused;
    };
    for (const TRow& row : {TRow{"file", true, false}, TRow{"missing", false, false}, TRow{"fifo", false, false},
                            TRow{"folder", false, false}, TRow{"link", true, false}, TRow{"dangling", false, false},
                            TRow{"shared/theirs", true, true}, TRow{"shared/their link", false, true}}) {
        SCOPED_TRACE(row.Name);
        const TCheckedFile full(Path(row.Name));
        const TCheckedFile look = TCheckedFile::LookOnly(Path(row.Name));
        EXPECT_EQ(full.Valid, row.Valid);
        EXPECT_EQ(full.Refused.has_value(), row.Refused);
        EXPECT_EQ(Unlike(full, look), "");
    }
}

// For the swap below: the file looked at (its inode), what is put under its name once it is open, and where.
ino_t gLookedInode = 0;
// The renames made once the looked file's key is asked (from, to), in order.
std::vector<std::pair<std::string, std::string>> gSwaps;

// Without /proc (a mount namespace of a child's own, /proc unmounted there) the ACL is read through the file's name in
// the folder the look checked, which still leads to the file: the same access, not one that cannot be read. Where the
// folder itself was moved away once the file was open, and another folder holding a file of that name put at its path,
// the checked folder still holds the file: the look tells its access as the full look told it before (through the
// whole path it would find the other file and tell nothing). Where another file was put under the name in the folder,
// the ACL read is that other file's: the look tells the name changed (ESTALE), never that access.
TEST_F(LookOnlyFileTest, WithoutProcTheAclIsReadThroughTheNameInTheCheckedFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string folder = Path("folder"), file = folder + "/file", other = Path("other");
    const std::string elsewhere = Path("elsewhere"), moved = Path("moved");
    for (const std::string& made : {folder, elsewhere}) ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
    WriteBytes(file, "x");
    WriteBytes(other, "y");
    WriteBytes(elsewhere + "/file", "z");
    const TAclShape shape{0, 0, 0640, {{U0, 6, kNone}, {U, 6, kUserB}, {G0, 4, kNone}, {M, 6, kNone}, {O, 0, kNone}}};
    if (!Apply(file, shape)) GTEST_SKIP() << "the test folder's file system keeps no ACLs";
    for (const std::string& plain : {other, elsewhere + "/file"}) ASSERT_EQ(::chmod(plain.c_str(), 0666), 0);
    enum : int {
        kSame = 0, kNoNamespace = 10, kProcStays = 11, kProcLeft = 12, kNotValid = 20, kUnlike = 21, kNotSwapped = 22,
        kSwapNotTold = 23, kFolderSwapLost = 24
    };
    const pid_t child = test::Fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoNamespace);
        if (::umount2("/proc", MNT_DETACH) != 0) ::_exit(kProcStays);
        if (::access("/proc/self/fd", F_OK) == 0) ::_exit(kProcLeft);
        const TCheckedFile full(file);
        const TCheckedFile look = TCheckedFile::LookOnly(file);
        if (!full.Valid || !look.Valid || full.Access.Acl.empty()) ::_exit(kNotValid);
        if (!Unlike(full, look).empty()) ::_exit(kUnlike);
        // The key of the file open is asked before its ACL is read: the renames are made then, once.
        detail::SaveCalls().BirthOf = [](int fd) {
            struct stat open {};
            if (::fstat(fd, &open) == 0 && open.st_ino == gLookedInode)
                for (const auto& [from, to] : std::exchange(gSwaps, {}))
                    if (::rename(from.c_str(), to.c_str()) != 0) ::_exit(kNotSwapped);
            return detail::SystemSaveCalls().BirthOf(fd);
        };
        const auto swapAt = [](const std::string& looked, std::vector<std::pair<std::string, std::string>> swaps) {
            struct stat st {};
            if (::stat(looked.c_str(), &st) != 0) ::_exit(kNotSwapped);
            gLookedInode = st.st_ino;
            gSwaps = std::move(swaps);
            const TCheckedFile swapped = TCheckedFile::LookOnly(looked);
            if (!gSwaps.empty()) ::_exit(kNotSwapped);
            return swapped;
        };
        const TCheckedFile afterFolderSwap = swapAt(file, {{folder, moved}, {elsewhere, folder}});
        if (!afterFolderSwap.Valid || afterFolderSwap.Key != full.Key || afterFolderSwap.Access != full.Access)
            ::_exit(kFolderSwapLost);
        const TCheckedFile afterFileSwap = swapAt(file, {{other, file}});
        ::_exit(!afterFileSwap.Valid && afterFileSwap.Error == ESTALE ? kSame : kSwapNotTold);
    }
    test::TChildGuard guard(child);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    guard.Reset(-1);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == kNoNamespace || WEXITSTATUS(status) == kProcStays)
        GTEST_SKIP() << "no mount namespace of its own, or /proc cannot be unmounted there";
    ASSERT_NE(WEXITSTATUS(status), kProcLeft) << "set-up: /proc still there";
    ASSERT_NE(WEXITSTATUS(status), kNotSwapped) << "set-up: a rename was not made while the file was looked at";
    EXPECT_EQ(WEXITSTATUS(status), kSame)
        << "20: a look not valid or no ACL read, 21: the looks differ, 23: the swap was not told as ESTALE, 24: the "
           "look after the folder was swapped did not tell the file's access";
}

// What makes a file read-only, and what a look tells of it while another program keeps a write lease on it.
enum class TSeal { None, NoWriteBits, Immutable, AppendOnly };
struct TLeaseRow {
    TSeal Seal;
    bool ReadOnly;
};

std::string LeaseRowName(const ::testing::TestParamInfo<TLeaseRow>& info) {
    switch (info.param.Seal) {
    case TSeal::None: return "Writable";
    case TSeal::NoWriteBits: return "NoWriteBits";
    case TSeal::Immutable: return "Immutable";
    case TSeal::AppendOnly: return "AppendOnly";
    }
    return "Unknown";
}

class LookOnlyLeaseTest : public test::TempDirTest, public ::testing::WithParamInterface<TLeaseRow> {
protected:
    // Inode flags set, or cleared: false where the file system keeps none (or refuses them).
    static bool SetFlags(const std::string& file, int add, int remove) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags = (flags | add) & ~remove, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        return set;
    }
    void TearDown() override {
        // A sealed file would stay in the test's folder.
        if (!sealed_.empty()) {
            EXPECT_TRUE(SetFlags(sealed_, 0, FS_IMMUTABLE_FL | FS_APPEND_FL));
        }
        test::TempDirTest::TearDown();
    }
    std::string sealed_;
};

TEST_P(LookOnlyLeaseTest, ALookNeitherBreaksNorWaitsForAnotherProgramsWriteLease) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, who may lease any file";
    const TLeaseRow row = GetParam();
    const std::string file = Path("leased.txt");
    WriteBytes(file, "alt\n");
    if (row.Seal == TSeal::NoWriteBits) {
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    }
    if (row.Seal == TSeal::Immutable || row.Seal == TSeal::AppendOnly) {
        if (!SetFlags(file, row.Seal == TSeal::Immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL, 0))
            GTEST_SKIP() << "the test folder's file system takes no such inode flag: " << std::strerror(errno);
        sealed_ = file;
    }
    test::THoldingChild holder(test::WriteLeaseHolder(file));
    ASSERT_TRUE(holder.StillHolds()) << "set-up: no write lease taken";

    const auto start = std::chrono::steady_clock::now();
    const TCheckedFile look = TCheckedFile::LookOnly(file);
    const bool lookReadOnly = look.ReadOnly();
    const bool readOnly = IsFileReadOnly(file);
    const TVorFoundFile found = FoundUnder(file);
    const auto waited = std::chrono::steady_clock::now() - start;

    ASSERT_TRUE(holder.StillHolds());
    const int end = holder.LetGo();
    EXPECT_EQ(end, test::lheKeptUntold) << "the holder " << test::DescribeLeaseHolderEnd(end);
    // No wait for the lease (a broken one is waited for 10 s, the kernel's break time 45 s).
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_TRUE(look.Valid);
    EXPECT_EQ(lookReadOnly, row.ReadOnly);
    EXPECT_EQ(readOnly, row.ReadOnly);
    EXPECT_EQ(found.Type, static_cast<mode_t>(S_IFREG));
    EXPECT_EQ(found.Key, look.Key);
    // The full look, the lease gone, says the same.
    const TCheckedFile full(file);
    EXPECT_EQ(full.ReadOnly(), row.ReadOnly);
    EXPECT_EQ(full.Key, look.Key);
    EXPECT_EQ(full.Access, look.Access);
}

INSTANTIATE_TEST_SUITE_P(Rows, LookOnlyLeaseTest,
                         ::testing::Values(TLeaseRow{TSeal::None, false}, TLeaseRow{TSeal::NoWriteBits, true},
                                           TLeaseRow{TSeal::Immutable, true}, TLeaseRow{TSeal::AppendOnly, true}),
                         LeaseRowName);

}  // namespace look_only
}  // namespace
}  // namespace vor
