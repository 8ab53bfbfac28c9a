#pragma once
// The file-system steps that the writer and the recovery of interrupted
// saves share: errors that name the file, descriptors closed on every path,
// a link followed to the file it names, folders synced, and whole-file
// copies through the writer's replaceable calls (so that tests can make
// them fail or stop the process at a chosen point).

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "text/text_file.h"

namespace vor::fileio {

std::string Quoted(const std::string& fileName);

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, int err);
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, TVorFileFailure failure);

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

// The file that writing to `fileName` should replace: a symbolic link is
// followed to the file it names, so that the link itself stays a link.
// Throws EVorFileError when a link cannot be followed.
std::string ResolveWriteTarget(const std::string& fileName);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);
// The last part of a path.
std::string LeafOf(const std::string& path);
// dir/leaf.
std::string Joined(const std::string& dir, const std::string& leaf);

// Syncs a folder so that a rename or removal in it survives a crash; 0 or
// the system's error. File systems that cannot sync a folder answer EINVAL;
// that is no failure.
int SyncFolder(const std::string& dir);

// Makes a folder only this user may enter (0700), with its parents as the
// umask has them; an existing one is left as it is. 0 or the error.
int MakePrivateFolder(const std::string& dir);

// The folder does not let this user create a file in it.
bool FolderRefusesNewFiles(int err);

// Reports a step to the probe of the writer's calls (tests stop there).
void Reach(detail::TSaveStep step, int64_t bytes);

// Reads up to `size` bytes at `at`, retrying after a signal and after
// short reads; the count read (less only at the end), -1 on a failure.
ssize_t ReadAt(int fd, char* data, size_t size, int64_t at) noexcept;

// Copies the bytes of one open file to another from offset 0 on (pread and
// pwrite leave the file offsets alone), reporting the progress as `step`;
// false on a failure.
bool CopyFileContent(int from, int to, int64_t& copied, detail::TSaveStep step) noexcept;

// Writes the whole content of `from` over `to` from its start, cuts `to` to
// that length and syncs it, reporting the progress as `step`; false on a
// failure, or when the content is not `expected` bytes long (any length
// when negative).
bool PutBackContent(int from, int to, int64_t expected,
                    detail::TSaveStep step = detail::TSaveStep::stRestoring) noexcept;

// Opens an existing regular file for writing through, without truncating
// it; with `expected`, it must still be that file (device and inode).
int OpenForUpdate(const std::string& target, const std::string& fileName, const struct stat* expected);

}  // namespace vor::fileio
