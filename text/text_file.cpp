#include "text/text_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "text/text_form.h"

namespace vor {

namespace {

std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, int err) {
    throw EVorFileError(what + " " + Quoted(fileName) + ": " + std::strerror(err), ffSystem, err);
}

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, TVorFileFailure failure) {
    const char* reason = "";
    switch (failure) {
    case ffSystem: reason = "failed"; break;
    case ffNotRegular: reason = "not a regular file"; break;
    case ffReadOnly: reason = "the file is read-only"; break;
    case ffReplaced: reason = "the file was replaced meanwhile"; break;
    case ffNoProgress: reason = "the system wrote no bytes"; break;
    case ffClosed: reason = "already closed"; break;
    }
    throw EVorFileError(what + " " + Quoted(fileName) + ": " + reason, failure);
}

constexpr TVorFileFailure kNotRegular = ffNotRegular;

// Closes a descriptor on every path out of a scope unless released.
class TFdGuard {
public:
    explicit TFdGuard(int fd) : fd_(fd) {}
    ~TFdGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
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
std::filesystem::path ResolveWriteTarget(const std::string& fileName) {
    namespace fs = std::filesystem;
    fs::path p(fileName);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec || !fs::is_symlink(st)) return p;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) ThrowFileError("Cannot follow the link", fileName, ec.value());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    ThrowFileError("Cannot follow the link", fileName, ELOOP);
}

std::string FolderOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// Syncs a folder so that a rename or removal in it survives a crash. File
// systems that cannot sync a folder answer EINVAL; that is no failure.
void SyncFolder(const std::string& dir, const std::string& fileName) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowFileError("Cannot sync the folder of file", fileName, errno);
    TFdGuard guard(fd);
    if (::fsync(fd) != 0 && errno != EINVAL) ThrowFileError("Cannot sync the folder of file", fileName, errno);
}

// The folder does not let this user create a file in it.
bool FolderRefusesNewFiles(int err) { return err == EACCES || err == EPERM; }

std::string gFallbackBackupFolder;  // empty: the default below

bool Unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == ENODATA; }

// Lists the extended attribute names of a file ("" entries skipped); an
// empty list where the file system has none.
std::vector<std::string> ListAttributes(const std::string& path, const std::string& fileName) {
    std::vector<char> names;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t need = ::listxattr(path.c_str(), nullptr, 0);
        if (need < 0) {
            if (Unsupported(errno)) return {};
            ThrowFileError("Cannot read the extended attributes of file", fileName, errno);
        }
        names.resize(static_cast<size_t>(need));
        const ssize_t got = need == 0 ? 0 : ::listxattr(path.c_str(), names.data(), names.size());
        if (got < 0 && errno == ERANGE) continue;  // the list grew meanwhile
        if (got < 0) ThrowFileError("Cannot read the extended attributes of file", fileName, errno);
        names.resize(static_cast<size_t>(got));
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != '\0') continue;
            if (i > start) out.emplace_back(names.data() + start, i - start);
            start = i + 1;
        }
        return out;
    }
    ThrowFileError("Cannot read the extended attributes of file", fileName, ERANGE);
}

// Copies every extended attribute (ACLs are the attribute
// system.posix_acl_access) of `from` to the open file `to`. Attributes the
// process may not set (trusted.*, some security.*) or that the new file's
// file system does not support are left out; any other failure is an error.
void CopyAttributes(const std::string& from, int to, const std::string& fileName) {
    for (const std::string& name : ListAttributes(from, fileName)) {
        std::vector<char> value;
        ssize_t got = -1;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t need = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
            if (need < 0) break;
            value.resize(static_cast<size_t>(need));
            got = need == 0 ? 0 : ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
            if (got >= 0 || errno != ERANGE) break;
        }
        if (got < 0) {
            if (Unsupported(errno) || errno == EPERM || errno == EACCES) continue;  // gone or not for us
            ThrowFileError("Cannot read the extended attributes of file", fileName, errno);
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0) {
            if (Unsupported(errno) || errno == EPERM || errno == EACCES) continue;
            ThrowFileError("Cannot keep the extended attributes of file", fileName, errno);
        }
    }
}

// Copies the bytes of one open file to another from offset 0 on (pread and
// pwrite leave the file offsets alone); false on a failure.
bool CopyFileContent(int from, int to, int64_t& copied) noexcept {
    char chunk[65536];
    copied = 0;
    for (;;) {
        const ssize_t got = ::pread(from, chunk, sizeof chunk, static_cast<off_t>(copied));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        size_t done = 0;
        while (done < static_cast<size_t>(got)) {
            const ssize_t put = ::pwrite(to, chunk + done, static_cast<size_t>(got) - done,
                                         static_cast<off_t>(copied + static_cast<int64_t>(done)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
        copied += got;
    }
}

}  // namespace

std::string FallbackBackupFolder() {
    if (!gFallbackBackupFolder.empty()) return gFallbackBackupFolder;
    std::string base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const struct passwd* pw = ::getpwuid(::geteuid());
            home = pw != nullptr ? pw->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') return std::string();
        base = std::string(home) + "/.cache";
    }
    return base + "/QMV/Vorlindo";
}

void SetFallbackBackupFolder(const std::string& folder) { gFallbackBackupFolder = folder; }

bool IsFileReadOnly(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return false;  // no file yet
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(fileName.c_str(), W_OK) != 0;
}

mode_t ProcessUmask() {
    constexpr mode_t kFallback = 022;
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr) return kFallback;
    mode_t mask = kFallback;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) != 0) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 6, &end, 8);
        if (end != line + 6 && value <= 0777) mask = static_cast<mode_t>(value);
        break;
    }
    std::fclose(f);
    return mask;
}

int OpenRegularFileForReading(const std::string& fileName) {
    // Checked before opening: opening a pipe for reading would wait for a
    // writer, and opening some devices has effects of its own.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) ThrowFileError("Cannot open file", fileName, errno);
    if (!S_ISREG(st.st_mode)) ThrowFileError("Cannot open file", fileName, kNotRegular);
    // Non-blocking, in case the name was replaced by a pipe in between.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) ThrowFileError("Cannot open file", fileName, errno);
    TFdGuard guard(fd);
    if (::fstat(fd, &st) != 0) ThrowFileError("Cannot open file", fileName, errno);
    if (!S_ISREG(st.st_mode)) ThrowFileError("Cannot open file", fileName, kNotRegular);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowFileError("Cannot open file", fileName, errno);
    return guard.Release();
}

void detail::WriteFully(int fd, const char* data, size_t size, const std::string& fileName, TWriteFunction write) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot write file", fileName, errno);
        }
        // A write that takes nothing would be retried for ever.
        if (put == 0 || static_cast<size_t>(put) > size)
            ThrowFileError("Cannot write file", fileName, ffNoProgress);
        data += put;
        size -= static_cast<size_t>(put);
    }
}

// --- TVorEditFiler ----------------------------------------------------------------------

TVorEditFiler::TVorEditFiler() : lineBreak_("\r\n"), lineBreakKind_(lbkNone) { buffer_.reserve(kInitialBufferSize); }

void TVorEditFiler::SetLineBreakStyle(TVorLineBreakKind kind) {
    lineBreakKind_ = kind;
    lineBreak_.assign(LineBreakText(kind));
}

// --- TVorEditFileReader ---------------------------------------------------------------

namespace {

// A buffer of many megabytes is faulted in page by page as it is filled,
// which costs more than filling it; large pages for the whole 2 MiB runs
// inside it save most of that. Only a hint: nothing changes where the
// system does not follow it.
void AskForLargePages(char* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLargePage = size_t{2} << 20;
    if (size < 4 * kLargePage) return;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

TVorEditFileReader::TVorEditFileReader(const std::string& fileName) {
    TFdGuard fd(OpenRegularFileForReading(fileName));
    const int handle = fd.Get();
    struct stat st {};
    if (::fstat(handle, &st) != 0) ThrowFileError("Cannot read file", fileName, errno);
    // The size is only a hint: the file may change, and some (those of /proc)
    // report none. Read until the end.
    try {
        // Read straight into the buffer (a copy through a small block would
        // cost as much as the read); it grows when the file does.
        size_t filled = 0;
        const size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
        buffer_.reserve(expected);
        AskForLargePages(buffer_.data(), buffer_.capacity());
        buffer_.resize(expected);
        for (;;) {
            if (filled == buffer_.size()) buffer_.resize(buffer_.size() * 2);
            const ssize_t got = ::read(handle, buffer_.data() + filled, buffer_.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError("Cannot read file", fileName, errno);
            }
            if (got == 0) break;
            filled += static_cast<size_t>(got);
        }
        buffer_.resize(filled);
    } catch (const std::bad_alloc&) {
        // A file larger than the memory: an error that names it.
        std::string().swap(buffer_);
        ThrowFileError("Cannot read file", fileName, ENOMEM);
    } catch (const std::length_error&) {
        std::string().swap(buffer_);
        ThrowFileError("Cannot read file", fileName, EFBIG);
    }
    size_ = static_cast<int64_t>(buffer_.size());
}

std::string TVorEditFileReader::TakeText() {
    std::string rest;
    if (position_ == 0)
        rest.swap(buffer_);
    else if (position_ < size_)
        rest = buffer_.substr(static_cast<size_t>(position_));
    position_ = size_;
    return rest;
}

std::string TVorEditFileReader::ReadLine() {
    if (Eof()) return std::string();
    const size_t start = static_cast<size_t>(position_);
    size_t end = buffer_.find_first_of("\r\n", start);
    if (end == std::string::npos) end = buffer_.size();
    std::string line = buffer_.substr(start, end - start);
    size_t next = end;
    if (end < buffer_.size()) {
        if (buffer_[end] == '\r' && end + 1 < buffer_.size() && buffer_[end + 1] == '\n') {
            lineBreakKind_ = lbkCrLf;
            next = end + 2;
        } else {
            lineBreakKind_ = buffer_[end] == '\r' ? lbkCr : lbkLf;
            next = end + 1;
        }
    }
    position_ = static_cast<int64_t>(next);
    return line;
}

// --- TVorEditFileWriter ---------------------------------------------------------------

TVorEditFileWriter::TVorEditFileWriter(const std::string& fileName) : fileName_(fileName) {
    buffer_.reserve(kWriteBufferSize);
    target_ = ResolveWriteTarget(fileName).string();

    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) ThrowFileError("Cannot save file", fileName, errno);
    if (exists && !S_ISREG(st.st_mode)) ThrowFileError("Cannot save file", fileName, kNotRegular);
    // Renaming would replace even a file marked read-only; refuse it.
    if (exists && IsFileReadOnly(target_)) ThrowFileError("Cannot save file", fileName, ffReadOnly);

    // A hard-linked file is written through, so that every link sees the
    // new content; so is one whose folder takes no temporary file.
    if ((exists && st.st_nlink > 1) || !OpenReplacement(exists ? &st : nullptr)) OpenInPlace(st);
}

TVorEditFileWriter::~TVorEditFileWriter() {
    if (!committed_) Discard();
}

std::string TVorEditFileWriter::TryMakeFileIn(const std::string& dir, const char* tag, int& fd) const {
    std::string leaf = ".";
    leaf += std::filesystem::path(target_).filename().string();
    leaf += tag;
    leaf += "XXXXXX";
    // A long file name leaves no room for the additions: fall back to a
    // short name.
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (leaf.size() > static_cast<size_t>(nameMax)) leaf = std::string(".vor") + tag + "XXXXXX";
    std::string pattern = (std::filesystem::path(dir) / leaf).string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    return fd < 0 ? std::string() : pattern;
}

bool TVorEditFileWriter::OpenReplacement(const struct stat* old) {
    tempName_ = TryMakeFileIn(FolderOf(target_), ".vor-save-", fd_);
    if (tempName_.empty()) {
        const int err = errno;
        if (old != nullptr && FolderRefusesNewFiles(err)) return false;
        ThrowFileError("Cannot create a temporary file for", fileName_, err);
    }
    try {
        if (old != nullptr) {
            // The owner and group where permitted; a file then owned by the
            // saving user is acceptable.
            if (::fchown(fd_, old->st_uid, old->st_gid) != 0) {
                if (errno != EPERM) ThrowFileError("Cannot save file", fileName_, errno);
                if (::fchown(fd_, static_cast<uid_t>(-1), old->st_gid) != 0 && errno != EPERM)
                    ThrowFileError("Cannot save file", fileName_, errno);
            }
        }
        // The mode after the owner: a change of owner may clear set-id bits.
        const mode_t mode = old != nullptr ? (old->st_mode & 07777) : (0666 & ~ProcessUmask());
        if (::fchmod(fd_, mode) != 0) ThrowFileError("Cannot save file", fileName_, errno);
        if (old != nullptr) CopyAttributes(target_, fd_, fileName_);
    } catch (...) {
        Discard();
        throw;
    }
    return true;
}

void TVorEditFileWriter::OpenInPlace(const struct stat& old) {
    inPlace_ = true;
    fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) ThrowFileError("Cannot save file", fileName_, errno);
    try {
        struct stat now {};
        if (::fstat(fd_, &now) != 0) ThrowFileError("Cannot save file", fileName_, errno);
        if (!S_ISREG(now.st_mode) || now.st_ino != old.st_ino || now.st_dev != old.st_dev)
            ThrowFileError("Cannot save file", fileName_, ffReplaced);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            ThrowFileError("Cannot save file", fileName_, errno);
        // The old content stays safe in a backup until the new one is
        // complete: beside the file, or in the cache folder when the file's
        // folder takes no new file.
        backupName_ = TryMakeFileIn(FolderOf(target_), ".vor-backup-", backupFd_);
        if (backupName_.empty()) {
            const int err = errno;
            const std::string cache = FallbackBackupFolder();
            if (!FolderRefusesNewFiles(err) || cache.empty())
                ThrowFileError("Cannot create a backup for", fileName_, err);
            std::error_code ec;
            std::filesystem::create_directories(cache, ec);
            if (ec) ThrowFileError("Cannot create the backup folder " + Quoted(cache) + " for", fileName_, ec.value());
            backupName_ = TryMakeFileIn(cache, ".vor-backup-", backupFd_);
            if (backupName_.empty()) ThrowFileError("Cannot create a backup for", fileName_, errno);
        }
        if (!CopyFileContent(fd_, backupFd_, oldSize_) || ::fsync(backupFd_) != 0)
            ThrowFileError("Cannot back up file", fileName_, errno);
        // The backup's name should survive a crash as well as its bytes; a
        // folder that cannot be opened for syncing (no read permission)
        // still holds a synced backup file.
        const int dirFd = ::open(FolderOf(backupName_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    } catch (...) {
        Discard();
        throw;
    }
}

bool TVorEditFileWriter::RestoreInPlace() noexcept {
    if (!touched_) return true;
    int64_t copied = 0;
    if (!CopyFileContent(backupFd_, fd_, copied) || copied != oldSize_) return false;
    if (::ftruncate(fd_, static_cast<off_t>(oldSize_)) != 0) return false;
    if (::fsync(fd_) != 0) return false;
    touched_ = false;
    return true;
}

bool TVorEditFileWriter::Discard() noexcept {
    // Once only: a backup kept by a failed restore must survive later calls.
    if (discarded_) return backupName_.empty();
    discarded_ = true;
    bool backupGone = true;
    if (inPlace_) {
        const bool restored = fd_ < 0 || RestoreInPlace();
        if (backupFd_ >= 0) {
            ::close(backupFd_);
            backupFd_ = -1;
        }
        if (restored && !backupName_.empty()) {
            ::unlink(backupName_.c_str());
            backupName_.clear();
        }
        backupGone = restored;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempName_.empty()) {
        ::unlink(tempName_.c_str());
        tempName_.clear();
    }
    return backupGone;
}

void TVorEditFileWriter::FailAndRethrow() {
    const std::string backup = backupName_;
    if (Discard()) throw;
    const std::string kept = "; the old content is kept in " + Quoted(backup);
    try {
        throw;
    } catch (const EVorFileError& e) {
        throw EVorFileError(e.what() + kept, e.Failure, e.ErrorNumber, backup);
    } catch (const std::exception& e) {
        throw EVorFileError(e.what() + kept, ffSystem, 0, backup);
    }
}

void TVorEditFileWriter::WriteLine(std::string_view text) {
    const size_t need = text.size() + lineBreak_.size();
    if (buffer_.size() + need > buffer_.capacity()) {
        Flush();
        if (need > buffer_.capacity()) {
            size_t size = std::max<size_t>(buffer_.capacity(), kInitialBufferSize);
            while (size < need) size *= 2;
            buffer_.reserve(size);
        }
    }
    buffer_.append(text);
    buffer_.append(lineBreak_);
}

void TVorEditFileWriter::WriteBytes(std::string_view bytes) {
    const size_t room = std::max<size_t>(buffer_.capacity(), kInitialBufferSize);
    if (buffer_.size() + bytes.size() <= room) {
        buffer_.append(bytes);
        return;
    }
    // A block larger than the buffer goes out as it stands instead of being
    // copied through the buffer piece by piece.
    Flush();
    if (bytes.size() >= room) {
        WriteOut(bytes.data(), bytes.size());
    } else {
        buffer_.append(bytes);
    }
}

void TVorEditFileWriter::Flush() {
    if (buffer_.empty()) return;
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TVorEditFileWriter::WriteOut(const char* data, size_t size) {
    if (fd_ < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    try {
        if (inPlace_ && !touched_) {
            touched_ = true;
            if (::lseek(fd_, 0, SEEK_SET) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        }
        detail::WriteFully(fd_, data, size, fileName_, ::write);
    } catch (...) {
        FailAndRethrow();
    }
    written_ += static_cast<int64_t>(size);
}

void TVorEditFileWriter::Commit() {
    if (committed_) return;
    if (fd_ < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    Flush();
    try {
        if (inPlace_) {
            touched_ = true;  // the length changes too
            if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) ThrowFileError("Cannot write file", fileName_, errno);
            if (::fsync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
            touched_ = false;
            ::close(fd_);
            fd_ = -1;
            // The new content is complete: the backup goes.
            ::close(backupFd_);
            backupFd_ = -1;
            ::unlink(backupName_.c_str());
            backupName_.clear();
            committed_ = true;
            return;
        }
        if (::fsync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        if (::rename(tempName_.c_str(), target_.c_str()) != 0) ThrowFileError("Cannot replace file", fileName_, errno);
        tempName_.clear();
        committed_ = true;
    } catch (...) {
        if (committed_) throw;
        FailAndRethrow();
    }
    SyncFolder(FolderOf(target_), fileName_);
}

}  // namespace vor
