#pragma once
// One save of a file at a time, among the instances of this program on this machine, whatever their user: every save,
// every finish of a stopped save and every answer about one holds the file's save lock while it checks the file and
// writes it. Never a lock on the file itself: a lock file named after the file's key, in the machine's meeting folder
// and, where others may write the file (or there is no meeting folder), beside it.
// docs/saving.md ("One save of a file at a time") tells its rules and why each holds.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/saving/file_error.h"
#include "text/saving/save_journal.h"

namespace vor {

// Called while a save waits for another instance's save of the file, about every 20 ms, with the milliseconds waited so
// far; false stops the wait. `blockedBy` is empty while a save holds the lock, else the path of what lies under a lock
// file's name instead of a lock file (the save waits for it to go, which no save of ours will make happen).
using TVorSaveLockWaiting =
    std::function<bool(const std::string& fileName, int64_t waitedMilliseconds, const std::string& blockedBy)>;
// The hook every wait calls (none: the wait only sleeps). The program sets
// it once; tests set their own for a while and put back the one answered.
TVorSaveLockWaiting SetSaveLockWaiting(TVorSaveLockWaiting waiting);
// Points this process's locks at a meeting folder of its own (tests: a folder of their own; "": the machine's).
void SetSaveLockFolder(const std::string& folder);
// Whether this process makes its lock files unnamed first, linked under their names once readable and locked (true, as
// the program does where the file system can), or under their names at once, as where it cannot (false: tests of that
// way).
void SetLockFilesUnnamedFirst(bool unnamedFirst);

class TVorSaveLock {
public:
    // How long a save waits for another's at most.
    static constexpr int kWaitMilliseconds = 10000;

    // Takes the lock of the file with that key and access, reached through `folder` (of the name it was opened by,
    // `fileName`, which is opened again for its mark), waiting up to `waitMilliseconds` (0: not at all), or what the
    // running TVorWaitAllowance leaves if less, and calling the waiting hook with `fileName`. Null when another holds it,
    // or something other than a lock file, of a user who may write the file, has its name (`blockedBy`, if given, gets
    // that path, else ""); others' things are passed by. EVorSaveLockFailed: no lock file others look for.
    static std::unique_ptr<TVorSaveLock> Take(const TVorFileKey& key, const TVorFileAccess& file,
                                              const std::string& folder, const std::string& fileName,
                                              int waitMilliseconds, std::string* blockedBy = nullptr);
    // The same through the folder open as `folderFd` (`folder` its path, for messages) and the file open as `fileFd`
    // (any descriptor of the file of that key; -1: none): a lock file beside the file is made, taken and removed in
    // that very folder, whatever its path leads to meanwhile.
    static std::unique_ptr<TVorSaveLock> Take(const TVorFileKey& key, const TVorFileAccess& file, int folderFd,
                                              int fileFd, const std::string& folder, const std::string& fileName,
                                              int waitMilliseconds, std::string* blockedBy = nullptr);
    ~TVorSaveLock();
    TVorSaveLock(const TVorSaveLock&) = delete;
    TVorSaveLock& operator=(const TVorSaveLock&) = delete;

    // The lock file beside the file (for tests: "" where none was made; its name ends in "-" and six letters or digits
    // where a stranger's thing had the first).
    const std::string& LockFileBesideFile() const { return beside_.Path; }

private:
    struct THeld {
        int Fd = -1;
        int Dir = -1;  // the folder it lies in, open while held
        std::string Leaf;
        std::string Path;
        void Hold(int dir, const std::string& leaf, const std::string& path);
    };
    TVorSaveLock() = default;
    static void Release(THeld& held) noexcept;
    void ReleaseAll() noexcept;
    THeld meeting_, beside_;
    int markFd_ = -1;  // the file, open for reading: its mark byte read-locked while an unforeseen name is held
    bool marked_ = false;
};

// A save that could not take the file's save lock because something other than a lock file has a lock file's name:
// EBUSY, as for a lock held, and the path of what blocks it.
class EVorSaveLockBlocked : public EVorFileError {
public:
    EVorSaveLockBlocked(const std::string& fileName, std::string blocker);
    std::string Blocker;
};

// A save that could not have the lock file every other save would look for: the error (ENOSPC...) and its folder.
// `KeepsNoModes`: the folder's file system refused a lock file its mode (FAT, exFAT: ENOSYS, EPERM, EOPNOTSUPP,
// EINVAL), so that no lock file can lie there at all, whatever room it has. `Beside`: the folder is the file's own,
// where the saves meet because the machine has no meeting folder (else it is the machine's meeting folder).
class EVorSaveLockFailed : public EVorFileError {
public:
    EVorSaveLockFailed(const std::string& fileName, std::string folder, int err, bool keepsNoModes = false,
                       bool beside = false);
    std::string Folder;
    bool KeepsNoModes = false;
    bool Beside = false;
};

namespace journal {
// The name of a file's lock file in `dir`.
std::string LockFileName(const std::string& dir, const TVorFileKey& key);
// Whether a folder entry's name is a lock file's full name (the prefix and three decimal numbers, then perhaps a dash
// and six letters or digits), as LockFileName makes it or a save where a stranger's thing has that name.
bool IsLockFileName(std::string_view leaf);
// Removes the lock files in the folder open as `dir` (names beginning with `prefix`) that no save holds (only regular,
// empty files of one link with a lock file's full name); a save just taking one finds the name gone and makes it anew.
// With a prefix (the meeting folder) also a few of this user's idle lock files of any key, as every save does there.
void RemoveIdleLockFiles(int dir, const TTrust& trust, std::string_view prefix = {});
// The folders that may be the machine's meeting folder, in the order they are looked at.
inline constexpr std::array<const char*, 3> kMachineLockFolders = {"/run/lock", "/dev/shm", "/tmp"};
// Opens (O_PATH) the folder where every instance on this machine meets for a file's save lock (`path`): the first of
// kMachineLockFolders that is root's (in a user namespace, where root is not mapped, the overflow user's), sticky and
// open to everyone. -1 where there is none.
int OpenLockFolder(std::string& path);
}  // namespace journal

}  // namespace vor
