#pragma once
// The system calls through which saving changes files, replaceable so that tests can make one fail or stop the process
// at a chosen step, and the cache folder where a save keeps what the file's own folder cannot hold.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vor {

// The program's cache folder ($XDG_CACHE_HOME, else $HOME/.cache, then QMV/Vorlindo: `own`, the parts it makes itself),
// which holds what a save cannot keep beside the file; SetFallbackBackupFolder replaces it ("": the default). `database`:
// the one below the home the user database gives this user, used where the first cannot be had (none where replaced).
std::string FallbackBackupFolder(size_t* own = nullptr, bool database = false);
void SetFallbackBackupFolder(const std::string& folder);

namespace detail {

// The points a save passes, in order; the byte counts of the *Writing steps grow with every write.
enum class TSaveStep {
    // the ordinary path
    stTempCreated,
    stTempWriting,
    stTempSynced,
    stRenamed,
    stFolderSynced,
    // the in-place path
    stBackupCreated,
    stBackupWriting,
    stBackupSynced,
    stBackupNamed,
    stContentWriting,  // the new content, to its temporary file
    stContentSynced,
    stRecordNamed,
    stTargetWriting,  // the new content, copied over the file
    stTargetTruncated,
    stTargetSynced,
    stBackupRemoved,
    stRecordRemoved,
    // putting a backup's content back (after a failure, or when asked)
    stRestoring,
    // an opening finishing a stopped save: its new content over the file
    stFinishing,
};

// The system calls through which the writer changes files, and a probe at each step; tests replace them to make a call
// fail or to stop the process at a chosen point. Names are taken relative to a folder's descriptor (AT_FDCWD: the
// working folder), so that a step lands in the folder that was checked whatever its path leads to by then. Rename with
// noReplace refuses to replace an existing name.
struct TSaveCalls {
    ssize_t (*Write)(int fd, const void* data, size_t size);
    ssize_t (*PWrite)(int fd, const void* data, size_t size, off_t offset);
    int (*FSync)(int fd);
    int (*FTruncate)(int fd, off_t size);
    int (*Rename)(int fromDir, const char* from, int toDir, const char* to, bool noReplace);
    // The device number that holds a file, as its key tells it (tests make a file seem to lie on another device).
    uint64_t (*DeviceOf)(const struct stat& st);
    // The birth time of an open file in nanoseconds since the epoch; 0
    // where the file system keeps none (tests make a file seem so).
    uint64_t (*BirthOf)(int fd);
    // Removes a save's file as an opening settles it.
    int (*Unlink)(int dir, const char* name);
    // Makes room on the disk for a file of `size` bytes before its bytes are written over (a full disk fails it first);
    // 0 where the file system cannot reserve room.
    int (*Allocate)(int fd, off_t size);
    // Gives a file a save made the owner or group of the file it stands for. A failure, whatever its error, leaves the
    // file this user's: many file systems keep no owners (FUSE ones give ENOSYS, others EPERM, EOPNOTSUPP or EINVAL),
    // and none of that stops a save.
    int (*FChown)(int fd, uid_t owner, gid_t group);
    // Sets a file's access ACL (raw; size 0: removes it), and its mode.
    int (*SetAcl)(int fd, const char* acl, size_t size);
    int (*FChmod)(int fd, mode_t mode);
    // Write-locks the whole of an open file without waiting (an open-file-description lock, F_OFD_SETLK): 0, or -1 with
    // errno (EAGAIN where another holds a lock on it). Every lock of a save's and of a lock file is taken through it.
    int (*WriteLock)(int fd);
    void (*Reached)(TSaveStep step, int64_t bytes);  // may be null
};
TSaveCalls& SaveCalls();
const TSaveCalls& SystemSaveCalls();

}  // namespace detail

}  // namespace vor
