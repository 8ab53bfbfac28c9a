// A save keeps what the file system keeps of the file beside its owner, group, mode and ACL: its inode flags (chattr)
// and every extended attribute the saver can read. It renames a new file over the name only where that file came out
// with all of them; else it writes in place, which keeps the inode and so everything. Through the main window's save,
// as the file's owner (or root, the one who can read trusted.*), on a disk that keeps flags and attributes.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/support/kernel_access.h"
#include "tests/support/test_users.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_kept_attributes {

// The flags of a file (lsattr), or nothing where its disk keeps none.
std::optional<int> FlagsOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int flags = 0;
    const bool got = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return got ? std::optional<int>(flags) : std::nullopt;
}

// Adds `flags` to a file's (chattr +); the error, or 0.
int AddFlags(const std::string& path, int flags) {
    const std::optional<int> had = FlagsOf(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int wanted = had.value_or(0) | flags;
    const int err = !had || fd < 0 ? EOPNOTSUPP : ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    return err;
}

// Every extended attribute of a file and its value, as root reads them.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> all;
    std::vector<char> names(65536), value(65536);
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::string(names.data() + at).size()) + 1) {
        const std::string name(names.data() + at);
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        all[name] = got < 0 ? "(unreadable)" : std::string(value.data(), static_cast<size_t>(got));
    }
    return all;
}

using SaveKeptAttributesTest = AppTest;

TEST_F(SaveKeptAttributesTest, ASaveKeepsTheFilesFlagsAndEveryAttributeTheSaverCanRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file's owner as another user, and attributes only root sets";
    constexpr uid_t kO = 4840;
    ASSERT_TRUE(test::EnsureTestUser(kO, 4846, {4844}));
    struct TRow {
        const char* Name;
        const char* Attribute;  // set by root with the value "vom Besitzer", or nullptr
        int Flags;              // added by root
        uid_t Saver;
        bool Renames;  // a new file can come out with everything
    };
    const TRow rows[] = {
        {"user.origin", "user.origin", 0, kO, true},
        {"trusted.tag, saved by root (whom alone it shows)", "trusted.tag", 0, 0, true},
        {"security.tag set by root, which the owner reads but cannot give a new file", "security.tag", 0, kO, false},
        {"chattr +d", nullptr, FS_NODUMP_FL, kO, true},
        {"chattr +A", nullptr, FS_NOATIME_FL, kO, true},
        {"chattr +S", nullptr, FS_SYNC_FL, kO, true},
        {"chattr +d +A +S", nullptr, FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL, kO, true},
        {"chattr +j set by root, which the owner cannot give a new file", nullptr, FS_JOURNAL_DATA_FL, kO, false},
    };
    ASSERT_EQ(::chmod(Path(".").c_str(), 0711), 0);
    int round = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = Path("r" + std::to_string(++round)), file = folder + "/doc.txt";
        const std::string cache = Path("cache" + std::to_string(round));
        for (const std::string& made : {folder, cache}) {
            ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
            ASSERT_EQ(::chown(made.c_str(), kO, 4846), 0);
        }
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chown(file.c_str(), kO, 4846), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        if (!FlagsOf(file)) GTEST_SKIP() << "the test's disk keeps no inode flags (FS_IOC_GETFLAGS)";
        if (row.Attribute != nullptr) {
            const std::string value = "vom Besitzer";
            ASSERT_EQ(::setxattr(file.c_str(), row.Attribute, value.data(), value.size(), 0), 0) << std::strerror(errno);
        }
        if (const int err = row.Flags != 0 ? AddFlags(file, row.Flags) : 0; err != 0) {
            // chattr +j needs CAP_SYS_RESOURCE, which a container's root may lack.
            std::printf("[  SKIPPED ] %s: the flags cannot be set here (%s)\n", row.Name, std::strerror(err));
            continue;
        }
        const std::optional<int> flags = FlagsOf(file);
        const std::map<std::string, std::string> attributes = AttributesOf(file);
        struct stat before {}, after {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        Start();
        {
            std::optional<test::TAsUser> as;
            if (row.Saver != 0) {
                as.emplace(row.Saver);
                ASSERT_TRUE(as->Made);
            }
            SetFallbackBackupFolder(cache);
            ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
            Trigger("actDateiOeffnen");
            Type(QStringLiteral("neu "));
            Trigger("actDateiSpeichern");
            SetFallbackBackupFolder("");
        }
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, row.Renames);
        EXPECT_EQ(after.st_uid, kO);
        EXPECT_EQ(after.st_gid, 4846u);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(FlagsOf(file), flags) << "the inode flags kept";
        EXPECT_EQ(AttributesOf(file), attributes) << "every extended attribute kept";
        window_.reset();
        ui_.TaskDialogs.clear();
    }
}

}  // namespace save_kept_attributes
}  // namespace
}  // namespace vor::app::testing
