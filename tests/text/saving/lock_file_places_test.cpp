// Where a lock file can be made and where not: a save goes on wherever it went on before lock files were made unnamed
// first. Without /proc (a chroot for a repair, a sandbox without it) an unnamed lock file cannot be named, and an
// existing one cannot be opened through its descriptor: the named way, and the name, serve, by renaming and in place.
// A file system that keeps no modes (FAT through FUSE; a call refused as such file systems refuse it) cannot hold a
// lock file: beside the file a save goes without it while the meeting folder's is held, and a meeting folder there
// stops the save before it changes anything.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/raw_acl.h"
#include "support/save_once.h"
#include "support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save_fixture.h"
#include "text/saving/save_lock.h"

namespace vor {
namespace {
namespace lock_places {

namespace fs = std::filesystem;

constexpr int kNoNamespace = 77;  // a child's answer where the namespace it needs cannot be had
constexpr const char* kLockTag = ".vor-lock-";

using test::SaveOnce;
using enum test::TSavedOnce;

// The names in `folder` that hold a lock file's tag, sorted.
std::vector<std::string> LockNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(kLockTag) != std::string::npos)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LockFilePlacesTest : public InterruptedSaveTest {
protected:
    void TearDown() override {
        SetLockFilesUnnamedFirst(true);
        InterruptedSaveTest::TearDown();
    }
};

// Without /proc (an empty tmpfs over it, in a mount namespace of the saver's own), a save by renaming and one in place
// (a file of two links) make their lock files the named way and go on, both with no lock file there and with an idle
// one, and wait for a held one as ever (then give up), the file unchanged. The file is one others may write, so a
// lock file beside it is taken too.
TEST_F(LockFilePlacesTest, WithoutProcSavesByRenamingAndInPlaceTakeTheirLockAsEver) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts an empty tmpfs over /proc in a namespace of its own";
    enum TLockFile { NoneThere, Idle, Held };
    for (const bool linked : {false, true}) {
        for (const TLockFile there : {NoneThere, Idle, Held}) {
            SCOPED_TRACE(testing::Message() << (linked ? "in place" : "by renaming")
                                            << (there == NoneThere ? ", no lock file"
                                                : there == Idle    ? ", an idle lock file"
                                                                   : ", a held lock file"));
            for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
            const std::string file = Prepare(linked);
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
            const std::string lockFile = journal::LockFileName(locks_, fileio::TCheckedFile(file).Key);
            THoldingChild holder([&] {
                if (there == NoneThere) return true;
                const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                return fd >= 0 && ::fchmod(fd, 0644) == 0 && (there == Idle || ::fcntl(fd, F_OFD_SETLK, &lock) == 0);
            });
            ASSERT_TRUE(holder.StillHolds()) << "the lock file's maker, before the save";
            const int status = InChild([&] {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("vor-no-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0555") != 0)
                    return kNoNamespace;
                if (::access("/proc/self/fd", F_OK) == 0) return 80;
                return SaveOnce(file, new_);
            });
            ASSERT_TRUE(holder.StillHolds()) << "the lock file's maker, all through the save";
            holder.LetGo();
            if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace of its own";
            ASSERT_NE(status, 80) << "set-up error: /proc still mounted in the saver's namespace";
            EXPECT_EQ(status, there == Held ? GaveUpWaiting : Saved);
            EXPECT_TRUE(ReadBytes(file) == (there == Held ? old_ : new_));
            if (linked) {
                EXPECT_TRUE(ReadBytes(Path("link.txt")) == ReadBytes(file)) << "written in place";
            }
            EXPECT_EQ(LockNamesIn(dir.string()), std::vector<std::string>{}) << "no lock file left beside the file";
        }
    }
}

// Which call the file system refuses for lock files in one folder, and how.
struct TRefusal {
    bool Chmod = false;  // else the removal of the ACL
    int Err = 0;
    std::string Folder;
};
TRefusal& Refused() {
    static TRefusal refusal;
    return refusal;
}

// Whether `fd` is a lock file in the refused folder: one under a lock file's name, or an unnamed empty file there.
bool RefusedLockFile(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t got = ::readlink(self.c_str(), path.data(), path.size());
    struct stat st {};
    if (got <= 0 || ::fstat(fd, &st) != 0) return false;
    path.resize(static_cast<size_t>(got));
    const std::string in = Refused().Folder + "/";
    if (path.compare(0, in.size(), in) != 0) return false;
    return path.find(kLockTag) != std::string::npos || (st.st_nlink == 0 && st.st_size == 0);
}

// Beside a file others may write, and in the meeting folder, the named way of making a lock file and the unnamed one
// meet a file system that refuses a lock file its mode or the removal of its ACL, as FUSE file systems (ENOSYS) and the
// kernel's vfat and exfat (EPERM) do, and others with EOPNOTSUPP or EINVAL (the folder gives new files an ACL, so the
// removal matters). Beside the file the save goes without that lock file, which it would have held 0600, unreadable to
// every other saver, and saves; in the meeting folder it stops before it changes anything, naming the folder and the
// error, and leaves no lock file.
TEST_F(LockFilePlacesTest, AFolderWhoseFileSystemKeepsNoModesHoldsNoLockFile) {
    const std::string file = Prepare(false);
    const std::string defaultAcl = test::acl::RawAcl({{test::acl::U0, 6, test::acl::kNone},
                                                      {test::acl::U, 6, 4990},
                                                      {test::acl::G0, 4, test::acl::kNone},
                                                      {test::acl::M, 6, test::acl::kNone},
                                                      {test::acl::O, 4, test::acl::kNone}});
    for (const std::string& folder : {dir.string(), locks_})
        ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", defaultAcl.data(), defaultAcl.size(), 0), 0)
            << folder << ": a default ACL";
    detail::SaveCalls().FChmod = [](int fd, mode_t mode) {
        if (Refused().Chmod && RefusedLockFile(fd)) return errno = Refused().Err, -1;
        return ::fchmod(fd, mode);
    };
    detail::SaveCalls().SetAcl = [](int fd, const char* acl, size_t size) {
        if (!Refused().Chmod && RefusedLockFile(fd)) return errno = Refused().Err, -1;
        return detail::SystemSaveCalls().SetAcl(fd, acl, size);
    };
    // What lies beside the file while the save writes.
    static std::vector<std::string> besideWhileSaving;
    static std::string folderOfFile;
    folderOfFile = dir.string();
    detail::SaveCalls().Reached = [](detail::TSaveStep, int64_t) {
        if (besideWhileSaving.empty()) besideWhileSaving = LockNamesIn(folderOfFile), besideWhileSaving.push_back("");
    };
    for (const bool meeting : {false, true}) {
        for (const bool unnamedFirst : {true, false}) {
            for (const bool chmod : {true, false}) {
                for (const int err : {ENOSYS, EOPNOTSUPP, EPERM, EINVAL}) {
                    SCOPED_TRACE(testing::Message() << (meeting ? "in the meeting folder" : "beside the file") << ", "
                                                    << (unnamedFirst ? "unnamed first" : "the named way") << ", "
                                                    << (chmod ? "fchmod" : "fremovexattr") << " refused: "
                                                    << std::strerror(err));
                    WriteBytes(file, old_);
                    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
                    Refused() = {chmod, err, meeting ? locks_ : dir.string()};
                    SetLockFilesUnnamedFirst(unnamedFirst);
                    besideWhileSaving.clear();
                    std::string folder;
                    int failure = 0;
                    const int status = SaveOnce(file, new_, &folder, &failure);
                    if (meeting) {
                        EXPECT_EQ(status, NoLockFile);
                        EXPECT_EQ(folder, locks_);
                        EXPECT_EQ(failure, err);
                        EXPECT_TRUE(ReadBytes(file) == old_) << "nothing changed";
                    } else {
                        EXPECT_EQ(status, Saved);
                        EXPECT_EQ(besideWhileSaving, std::vector<std::string>{""}) << "no lock file beside the file";
                        EXPECT_TRUE(ReadBytes(file) == new_);
                    }
                    EXPECT_EQ(LockNamesIn(locks_), std::vector<std::string>{});
                    EXPECT_EQ(LockNamesIn(dir.string()), std::vector<std::string>{});
                }
            }
        }
    }
}

// FAT mounted through FUSE, as removable disks are (fusefat: no unnamed files, no modes, no ACLs, every file 0777).
class TFatMount {
public:
    TFatMount(const std::string& image, const std::string& folder) : folder_(folder) {
        fs::create_directories(folder);
        const std::string make = "truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1";
        const std::string mount =
            "fusefat -o rw+,allow_other,umask=000 '" + image + "' '" + folder + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0 || std::system(mount.c_str()) != 0) return;
        constexpr int64_t kFuseMagic = 0x65735546;
        struct statfs system {};
        Mounted = ::statfs(folder.c_str(), &system) == 0 && static_cast<int64_t>(system.f_type) == kFuseMagic;
    }
    ~TFatMount() { ::umount2(folder_.c_str(), MNT_DETACH); }
    TFatMount(const TFatMount&) = delete;
    TFatMount& operator=(const TFatMount&) = delete;

    bool Mounted = false;

private:
    std::string folder_;
};

// A file on FAT through FUSE saves, by root and by a user, with the meeting folder's lock and without one beside the
// file (which others may write there: every file is 0777); a meeting folder there takes no lock file, and the save
// stops before it changes anything, naming it.
TEST_F(LockFilePlacesTest, OnFatThroughFuseAFileSavesAndAMeetingFolderThereStopsTheSave) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a file system through FUSE and acts as a user";
    if (::access("/dev/fuse", F_OK) != 0) GTEST_SKIP() << "no /dev/fuse: FUSE file systems cannot be mounted here";
    constexpr uid_t kUser = 4991;
    constexpr gid_t kUsers = 4992;
    ASSERT_TRUE(test::EnsureTestUser(kUser, kUsers));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string mounted = Path("fat"), file = mounted + "/doc.txt", cache = Path("cache-user");
    const TFatMount fat(Path("fat.img"), mounted);
    ASSERT_TRUE(fat.Mounted) << "set-up error: fusefat could not mount a FAT image";
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::chown(cache.c_str(), kUser, kUsers), 0);
    for (const bool asUser : {false, true}) {
        SCOPED_TRACE(asUser ? "as a user" : "as root");
        fs::remove(file);  // (fusefat truncates no file)
        WriteBytes(file, old_);
        const int status = InChild([&] {
            if (asUser) {
                test::BecomeUser(kUser);
                SetFallbackBackupFolder(cache);
            }
            return SaveOnce(file, new_);
        });
        EXPECT_EQ(status, Saved);
        EXPECT_TRUE(ReadBytes(file) == new_);
        EXPECT_EQ(LockNamesIn(mounted), std::vector<std::string>{});
        EXPECT_EQ(LockNamesIn(locks_), std::vector<std::string>{});
    }
    const std::string meeting = mounted + "/locks", elsewhere = Path("doc.txt");
    ASSERT_EQ(::mkdir(meeting.c_str(), 0777), 0);
    WriteBytes(elsewhere, old_);
    SetSaveLockFolder(meeting);
    std::string folder;
    int failure = 0;
    EXPECT_EQ(SaveOnce(elsewhere, new_, &folder, &failure), NoLockFile);
    EXPECT_EQ(folder, meeting);
    EXPECT_EQ(failure, ENOSYS) << "the file system refused the lock file its mode";
    EXPECT_TRUE(ReadBytes(elsewhere) == old_) << "nothing changed";
    EXPECT_EQ(LockNamesIn(meeting), std::vector<std::string>{});
}

}  // namespace lock_places
}  // namespace
}  // namespace vor
