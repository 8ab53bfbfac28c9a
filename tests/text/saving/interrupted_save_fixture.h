#pragma once
// What the tests of stopped and failing saves share: contents of different
// lengths, child processes that save, hold or end, and the fixture with its
// private cache folder.

#include "text/saving/interrupted_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/holding_child.h"
#include "support/save_faults.h"
#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/save_record.h"
#include "text/temp_dir_test.h"
#include "text/saving/text_file.h"

namespace vor {


// Old and new contents larger than the write buffer, so that a save writes
// several times, and of different lengths, so that a mix shows.
inline std::string Pattern(char fill, size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += std::string(99, static_cast<char>(fill + i % 7)) + "\n";
    text.resize(size);
    return text;
}

// The id of a process that has ended.
inline pid_t EndedProcess() {
    const pid_t child = test::Fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Runs `body` in a child process: its exit status (the body's answer), or
// -1 when it did not end normally.
inline int InChild(const std::function<int()>& body) {
    const pid_t child = test::Fork();
    if (child == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a lock file open as `fd` (a description holding no lock) is write-locked, asked of the kernel.
inline bool WriteLocked(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
}

// The lock files' names in `folder`, sorted.
inline std::vector<std::string> LockNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".vor-lock-")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using test::PauseSaveAt;
using test::THoldingChild;

class InterruptedSaveTest : public test::TempDirTest {
protected:
    using TSaveStep = test::TSaveStep;
    void SetUp() override {
        TempDirTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "vor-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        cache_ = pattern;
        SetFallbackBackupFolder(cache_);
        // The save locks' meeting folder, open to every user as the machine's is.
        pattern = (std::filesystem::temp_directory_path() / "vor-locks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        locks_ = pattern;
        ASSERT_EQ(::chmod(locks_.c_str(), 01777), 0);
        SetSaveLockFolder(locks_);
    }
    void TearDown() override {
        detail::SaveCalls() = detail::SystemSaveCalls();
        SetSaveLockWaiting(nullptr);
        SetFallbackBackupFolder("");
        SetSaveLockFolder("");
        std::error_code ec;
        std::filesystem::remove_all(cache_, ec);
        std::filesystem::remove_all(locks_, ec);
        TempDirTest::TearDown();
    }

    // The file and, when linked, a second hard link to it, both with the
    // old content.
    std::string Prepare(bool linked, const std::string& link = "link.txt") {
        const std::string target = Path("doc.txt");
        WriteBytes(target, old_);
        if (linked) {
            EXPECT_EQ(::link(target.c_str(), Path(link).c_str()), 0);
        }
        return target;
    }
    // Saves the content in pieces, as a document save does.
    static void SaveNew(const std::string& target, const std::string& content) {
        TVorEditFileWriter writer(target);
        for (size_t at = 0; at < content.size(); at += 65536)
            writer.WriteBytes(std::string_view(content).substr(at, 65536));
        writer.Commit();
    }
    void KillSaveAt(const std::string& target, TSaveStep step, int64_t bytes, const std::string& content) const {
        ASSERT_TRUE(test::SaveKilledAt(step, bytes, [&] { SaveNew(target, content); }));
    }
    // Every file of ours in the test's folders, the cache folder and the
    // locks' meeting folder, sorted; with `tag`, those whose names hold it.
    // The save locks' files (no part of any save) only when the tag asks
    // for them.
    std::vector<std::string> Ours(const std::string& tag = ".vor-") const {
        const bool locks = tag.find(kLockTag) != std::string::npos;
        std::vector<std::string> names;
        for (const std::filesystem::path& root : {dir, std::filesystem::path(cache_), std::filesystem::path(locks_)})
            for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
                const std::string leaf = e.path().filename().string();
                if (leaf.find(tag) == std::string::npos) continue;
                if (!locks && leaf.find(kLockTag) != std::string::npos) continue;
                names.push_back(e.path().string());
            }
        std::sort(names.begin(), names.end());
        return names;
    }
    static constexpr const char* kLockTag = ".vor-lock-";
    // Every wait for another save's lock goes into `waits`.
    static void RecordWaits(std::vector<std::string>& waits) {
        SetSaveLockWaiting([&waits](const std::string& fileName, int64_t, const std::string&) {
            waits.push_back(fileName);
            return true;
        });
    }
    // The one interrupted save of the file, or its absence.
    static std::optional<TVorInterruptedSave> OneSave(const std::string& fileName) {
        const std::vector<TVorInterruptedSave> saves = FindInterruptedSaves(fileName);
        EXPECT_LE(saves.size(), 1u);
        if (saves.empty()) return std::nullopt;
        return saves[0];
    }

    std::string cache_, locks_;
    const std::string old_ = Pattern('a', 300000);
    const std::string new_ = Pattern('A', 700000);
};

// A save's files away from the file: a cache folder on another file system
// than the test's folder, and a file in a folder that takes no new file
// from its saver, whose save keeps its files in the cache folder.
class CacheFolderSaveTest : public InterruptedSaveTest {
protected:
    // A user id that owns nothing here: saves that must not write into a
    // folder run as it where the tests run as root.
    static constexpr uid_t kSaver = 64123;

    // Makes the cache folder one in shared memory, on another file system
    // than the test's folder; false where there is none.
    bool CacheOnAnotherFileSystem() {
        std::string pattern = "/dev/shm/vor-cache-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        struct stat shm {}, here {};
        if (::stat(pattern.c_str(), &shm) != 0 || ::stat(dir.c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
            std::filesystem::remove_all(pattern);
            return false;
        }
        std::error_code ec;
        std::filesystem::remove_all(cache_, ec);
        cache_ = pattern;
        SetFallbackBackupFolder(cache_);
        return true;
    }
    // A file in a folder that takes no new file from its saver. As root the
    // save runs as another user (AsSaver), who owns the file and the cache
    // folder.
    std::string PrepareInClosedFolder() {
        const std::string folder = Path("closed");
        std::filesystem::create_directory(folder);
        const std::string target = folder + "/doc.txt";
        WriteBytes(target, old_);
        if (::geteuid() == 0) {
            EXPECT_EQ(::chmod(dir.c_str(), 0755), 0);
            EXPECT_EQ(::chown(target.c_str(), kSaver, kSaver), 0);
            EXPECT_EQ(::chown(cache_.c_str(), kSaver, kSaver), 0);
        }
        EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
        return target;
    }
    // The cache folder is used only by its owner: whoever saves or opens
    // takes it first, as one user's saves and openings share theirs.
    void AsSaver() const {
        if (::geteuid() != 0) return;
        if (::chown(cache_.c_str(), kSaver, kSaver) != 0 || ::setresgid(kSaver, kSaver, kSaver) != 0 ||
            ::setresuid(kSaver, kSaver, kSaver) != 0)
            ::_exit(5);
    }
    void AsOpener() const {
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(cache_.c_str(), 0, 0), 0);
        }
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(Path("closed"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        InterruptedSaveTest::TearDown();
    }
};

namespace test {

// What a shell command printed, its last line breaks cut.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p) != nullptr) text += line;
        ::pclose(p);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A new ext4 image of 48 MiB made with `mkfsOptions`, for a loop device;
// false where that cannot be had (not root, no loop devices).
inline bool MakeExt4Image(const std::string& image, const std::string& mkfsOptions) {
    if (::geteuid() != 0 || !std::filesystem::exists("/dev/loop-control")) return false;
    const std::string make =
        "truncate -s 48M '" + image + "' && mkfs.ext4 -q -F " + mkfsOptions + " '" + image + "' >/dev/null 2>&1";
    return std::system(make.c_str()) == 0;
}

// The mounts a test makes, seen by this process (and the children it
// forks) alone, for as long as this lives. A process that makes a mount namespace of its
// own (other tests do) takes a copy of every mount it sees: a disk mounted
// where every process sees it would stay mounted in that copy after it was
// unmounted here, its last writes not yet on the image, while the image is
// attached and mounted again.
class TOwnMounts {
public:
    TOwnMounts()
        : machine_(::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC)),
          workingFolder_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (machine_ < 0 || workingFolder_ < 0) return;
        // Refused while the process runs threads: the test is then skipped.
        unshared_ = ::unshare(CLONE_NEWNS) == 0;
        // Nothing mounted here reaches the machine's mounts, nor their copies.
        ready_ = unshared_ && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    ~TOwnMounts() {
        // Back among the machine's mounts; entering them moves to their root, so the working folder is taken again.
        if (unshared_ && ::setns(machine_, CLONE_NEWNS) == 0) (void)::fchdir(workingFolder_);
        if (machine_ >= 0) ::close(machine_);
        if (workingFolder_ >= 0) ::close(workingFolder_);
    }
    TOwnMounts(const TOwnMounts&) = delete;
    TOwnMounts& operator=(const TOwnMounts&) = delete;
    bool Ready() const { return ready_; }

private:
    int machine_ = -1;
    int workingFolder_ = -1;
    bool unshared_ = false;
    bool ready_ = false;
};

}  // namespace test

}  // namespace vor
