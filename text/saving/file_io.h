#pragma once
// The file-system steps that the writer and the recovery of interrupted saves share, through the writer's replaceable
// calls (so that tests can make them fail or stop the process at a chosen point).

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/saving/file_error.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_journal.h"

namespace vor {
class TVorContentHash;
}

namespace vor::fileio {

std::string Quoted(const std::string& fileName);

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, int err);
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, TVorFileFailure failure,
                                 std::optional<TVorFoundFile> found = std::nullopt);
// The error of an open of the file (OpenPastLease): EWOULDBLOCK, which a regular file's open gives only there, is
// another program's lease that outlasted the wait (ffLeased); any other error as ThrowFileError tells it.
[[noreturn]] void ThrowOpenError(const std::string& what, const std::string& fileName, int err);

// Closes a descriptor on every path out of a scope unless released.
class TFdGuard {
public:
    explicit TFdGuard(int fd) : fd_(fd) {}
    ~TFdGuard();
    TFdGuard(const TFdGuard&) = delete;
    TFdGuard& operator=(const TFdGuard&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The rule of shared folders (docs/saving.md, "Shared folders"), whatever the machine sets: whether `entry` (not
// followed) in that sticky folder is refused.
bool ForeignInSharedFolder(const struct stat& folder, const struct stat& entry);

// The file that writing to `fileName` should replace: a symbolic link is followed to the file it names, so that the
// link itself stays a link. Throws EVorFileError when a link cannot be followed, ffForeign (Found tells the link) where
// the rule of shared folders refuses a link on the way.
std::string ResolveWriteTarget(const std::string& fileName);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
// The last part of a path.
std::string LeafOf(const std::string& path);
// dir/leaf.
std::string Joined(const std::string& dir, const std::string& leaf);

// Syncs the folder open as `dirfd` (O_PATH will do) so that a rename or removal in it survives a crash: its entry "."
// is opened for reading there, never a path looked up again. 0 or the system's error; file systems that cannot sync a
// folder answer EINVAL, which is no failure.
int SyncFolder(int dirfd);

// How long a save or an opening waits at most, in all, for other programs to give up their leases on the file (as a file
// server keeps them for its clients' cached copies) and for another's save (TVorSaveLock): the whole of its
// TVorWaitAllowance.
inline constexpr int kLeaseWaitMilliseconds = 10000;
// Opens `name` in the folder open as `dir` (`flags` as openat(2) takes them, O_NONBLOCK added and left set), never
// sleeping on another program's lease (fcntl F_SETLEASE): an open that breaks one (for writing, any lease; for reading,
// a write lease) would sleep the kernel's lease-break time, 45 s by default. Without blocking it fails at once with
// EWOULDBLOCK and the holder is told to give the lease up; it is tried again every 20 ms, calling the lease waiting
// hook (SetLeaseWaiting), while `waitMilliseconds` last, or what the running TVorWaitAllowance leaves if less. -1 with
// errno set where it cannot be opened (EWOULDBLOCK: the lease is still held). Every open of a file that a save checks,
// reads or writes goes through here, so that no path waits on a lease longer than another.
int OpenPastLease(int dir, const char* name, int flags, int waitMilliseconds = kLeaseWaitMilliseconds);

// Opens a folder once, to take steps in it (O_PATH: nothing is read); -1 with errno set where it cannot be opened.
int OpenFolder(const std::string& dir);
// The path an open descriptor names now (its folder moved or not); "" where the system does not tell it.
std::string PathOf(int fd);
// Makes a new file (`mode` as open(2) takes it, O_EXCL, read and write) in the folder `dirfd` from `leaf`, a name that
// ends in "XXXXXX" as for mkostemp; `leaf` then holds the name. -1 with errno set where no file can be made.
int MakeUniqueFile(int dirfd, std::string& leaf, mode_t mode = 0600);
// Gives `leaf`, a name that ends in "XXXXXX", six random letters or digits in their place and calls `make` with it,
// anew while `make` answers -1 with errno EEXIST (a thousand times at most): its answer, `leaf` then the name tried last.
int MakeUnderUniqueName(std::string& leaf, const std::function<int(const std::string& leaf)>& make);

// The names in the folder open as `dir` (O_PATH will do), read through that very folder, and (`inodes`) the inode
// each name leads to; none where it cannot be read.
std::vector<std::string> LeavesIn(int dir, std::vector<uint64_t>* inodes = nullptr);
// Calls `each` with every entry of the folder open as `dir` (O_PATH will do), read through that very folder, while it
// reads: no list of the names is made. An entry tells its name, inode and the kind of file (d_type: DT_UNKNOWN where
// the file system does not tell). False where the folder cannot be read.
bool ForEachLeaf(int dir, const std::function<void(const struct dirent& entry)>& each);

// Opens (O_PATH) `dir`, the program's own folder, step by step from "/" through descriptors (docs/saving.md, "The
// program's own folders"): each step this user's or root's that no one else may write, a link in them followed; the
// last `own` parts, which the program makes (0700, where `make`, as the one above them), this user's and kept private.
// -1 (errno) where it cannot be had, and `why` tells the step found wanting (Type 0: missing) and the folder asked for.
int OpenOwnFolder(const std::string& dir, size_t own, bool make, TVorFoundFile* why = nullptr);
// The cache folder (FallbackBackupFolder) opened so, else the one below the user database's home; `path`: which.
int OpenCacheFolder(bool make, TVorFoundFile* why = nullptr, std::string* path = nullptr);

// The folder does not let this user create a file in it.
bool FolderRefusesNewFiles(int err);

// Reports a step to the probe of the writer's calls (tests stop there).
void Reach(detail::TSaveStep step, int64_t bytes);

// Reads up to `size` bytes at `at`, retrying after a signal and after
// short reads; the count read (less only at the end), -1 on a failure.
ssize_t ReadAt(int fd, char* data, size_t size, int64_t at) noexcept;

// Copies the bytes of one open file to another from offset 0 on (pread and pwrite leave the file offsets alone),
// reporting the progress as `step` and hashing them into `hash` where given; false on a failure.
bool CopyFileContent(int from, int to, int64_t& copied, detail::TSaveStep step,
                     TVorContentHash* hash = nullptr) noexcept;

// Whether `leaf` in the folder open as `dir` leads to the file open as
// `fd` (not followed): whoever may write a folder may rename its entries.
bool NamesOwn(int dir, const std::string& leaf, int fd);
// Renames `from` to `to` in the folder open as `dir` (SaveCalls().Rename) where `from` still leads to the file open as
// `fd`, and checks that `to` leads to it afterwards: 0, the rename's error, kNotOursBefore (nothing renamed) or
// kNotOursAfter (`to` now leads to another file: someone exchanged it for ours).
inline constexpr int kNotOursBefore = -1, kNotOursAfter = -2;
int RenameOwn(int dir, const std::string& from, const std::string& to, int fd, bool noReplace);

// Writes the whole content of `from` over `to` from its start, cuts `to` to that length and syncs it, reporting the
// progress as `step`; false on a failure, or when the content is not `expected` bytes long (any length when negative).
bool PutBackContent(int from, int to, int64_t expected,
                    detail::TSaveStep step = detail::TSaveStep::stRestoring) noexcept;

// A file looked up once by its name and from then on taken by what was found: its folder (O_PATH) and its descriptor,
// stat and key. Every later step goes through these descriptors, never the name again (docs/saving.md, "What a save
// checks"); a name that by then leads elsewhere is told, not followed.
class TCheckedFile {
public:
    // Looks the name up: a symbolic link is followed to the file it names (Target), whose folder is opened, and the
    // file in it without following a link again. Never throws: Valid tells whether it is a regular file that could be
    // examined, Error why not (an errno; 0 for no regular file). FolderFd is open wherever the folder could be, the
    // file there or not.
    explicit TCheckedFile(const std::string& fileName);
    // The name looked at only, for a question about it (the overwrite question, the read-only test): looked up as
    // above, but the file is opened O_PATH, which reads nothing, so that another program's lease on it is neither
    // broken nor waited for (an open for reading starts the break of a write lease, even one that does not block).
    // St, Key, Access, Trust and Refused are filled as the full look fills them, and ReadOnly asks the same rule;
    // whatever a save then writes, its writer looks up and checks again under its lock. Fd() is good for a look
    // (fstat, statx) only, never for reading.
    static TCheckedFile LookOnly(const std::string& fileName);
    // `leaf` looked up in the folder open as `folder` (a descriptor of its own is kept), a link not followed.
    TCheckedFile(int folder, const std::string& leaf);
    // The name looked up again in the same folder (its descriptor, never the path): what lies under it now.
    TCheckedFile Again() const;
    int Fd() const { return fd_ ? fd_->Get() : -1; }
    int FolderFd() const { return folder_ ? folder_->Get() : -1; }

    // Whether the name in the folder still leads to this file (device, inode and birth time).
    bool StillNamed() const;
    // A new descriptor of this file, open for reading and writing; throws EVorFileError naming `fileName` when it
    // cannot be had (ffReplaced where only the name could reach it and it leads elsewhere; ffLeased where another
    // program's lease on it outlasted the wait, OpenPastLease).
    int OpenForWriting(const std::string& fileName) const;
    // On an overlay file system a lower file is copied up, as a new file, when first opened for writing: this does it
    // now, through the descriptor, and takes the identity it then tells (St, Key, Access, Trust). True when that
    // changed; anywhere else nothing is done. Throws ffLeased where another program's lease on it outlasted the wait.
    bool CopyUp();
    // What a caller knows of this file afterwards (TVorWriteOptions::Known).
    TVorKnownFile Known() const { return {Target, Key, FolderKey, std::nullopt}; }
    // Whether this file (not its name) is marked read-only: no write bit (that counts even where the process could
    // write anyway, as root can), append only or immutable (chattr +a, +i), or not writable for this process.
    bool ReadOnly() const;

    bool Valid = false;
    int Error = 0;
    std::string Target;
    std::string Folder;  // the folder part of Target, as looked up
    std::string Leaf;    // the file's name in it
    TVorFileKey FolderKey;
    struct stat St {};
    TVorFileKey Key;
    TVorFileAccess Access;  // its access, read from its descriptor
    journal::TTrust Trust;
    // What the rule of shared folders refuses: a link on the way (the file
    // is then not looked up), or the file found, which may still be read.
    std::optional<TVorFoundFile> Refused;

private:
    TCheckedFile() = default;
    TCheckedFile(const std::string& fileName, bool lookOnly);
    // Looks up Leaf in the open folder.
    void LookUp();
    // Access (and Trust) from the descriptor; false where a look only found the name leading elsewhere meanwhile.
    bool TakeAccess();
    // The ACL of the file open O_PATH; nothing where it cannot be read, ESTALE where the name led elsewhere meanwhile.
    std::optional<std::string> LookedAcl() const;
    bool lookOnly_ = false;
    std::shared_ptr<TFdGuard> folder_;
    std::shared_ptr<TFdGuard> fd_;
};

}  // namespace vor::fileio
