#include "text/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "text/large_pages.h"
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
    case ffLineTooLong: reason = "a line is too long"; break;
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

// Syncs a folder so that a rename or removal in it survives a crash; 0 or
// the system's error. File systems that cannot sync a folder answer EINVAL;
// that is no failure.
int SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    TFdGuard guard(fd);
    if (detail::SaveCalls().FSync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

void Reach(detail::TSaveStep step, int64_t bytes) {
    if (const auto probe = detail::SaveCalls().Reached) probe(step, bytes);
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
// pwrite leave the file offsets alone), reporting the progress as `step`;
// false on a failure.
bool CopyFileContent(int from, int to, int64_t& copied, detail::TSaveStep step) noexcept {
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
            const ssize_t put = detail::SaveCalls().PWrite(to, chunk + done, static_cast<size_t>(got) - done,
                                                           static_cast<off_t>(copied + static_cast<int64_t>(done)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<size_t>(put);
        }
        copied += got;
        Reach(step, copied);
    }
}

// Writes the whole content of `from` over `to` from its start, cuts `to` to
// that length and syncs it; false on a failure, or when the content is not
// `expected` bytes long (any length when negative).
bool PutBackContent(int from, int to, int64_t expected) noexcept {
    int64_t copied = 0;
    if (!CopyFileContent(from, to, copied, detail::TSaveStep::stRestoring)) return false;
    if (expected >= 0 && copied != expected) return false;
    if (detail::SaveCalls().FTruncate(to, static_cast<off_t>(copied)) != 0) return false;
    return detail::SaveCalls().FSync(to) == 0;
}

// Opens an existing regular file for writing through, without truncating it;
// with `expected`, it must still be that file.
int OpenForUpdate(const std::string& target, const std::string& fileName, const struct stat* expected) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) ThrowFileError("Cannot save file", fileName, errno);
    TFdGuard guard(fd);
    struct stat now {};
    if (::fstat(fd, &now) != 0) ThrowFileError("Cannot save file", fileName, errno);
    if (!S_ISREG(now.st_mode)) ThrowFileError("Cannot save file", fileName, kNotRegular);
    if (expected != nullptr && (now.st_ino != expected->st_ino || now.st_dev != expected->st_dev))
        ThrowFileError("Cannot save file", fileName, ffReplaced);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowFileError("Cannot save file", fileName, errno);
    return guard.Release();
}

// --- the names of temporary files, backups and records ------------------------------

// "." STEM TAG NUMBERS "-" SUFFIX, where STEM is the target's file name, or
// "vor" when that name would be too long for the folder; NUMBERS is the
// saving process's id (temporary files; when writing in place followed by
// "-" and the target's inode) or the target's inode (backups and records),
// SUFFIX six letters or digits that make the name unique (a record has its
// backup's).
constexpr std::string_view kTempTag = ".vor-save-";
constexpr std::string_view kBackupTag = ".vor-backup-";
constexpr std::string_view kRecordTag = ".vor-record-";
constexpr std::string_view kShortStem = "vor";
constexpr size_t kSuffixSize = 6;
// Longer is no record of ours.
constexpr off_t kMaxRecordSize = 4096;

std::string OurLeaf(const std::string& dir, const std::string& stem, std::string_view tag, const std::string& numbers,
                    std::string_view suffix) {
    const std::string rest = std::string(tag) + numbers + "-" + std::string(suffix);
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    std::string leaf = "." + stem + rest;
    if (leaf.size() > static_cast<size_t>(nameMax)) leaf = "." + std::string(kShortStem) + rest;
    return leaf;
}

// A folder entry named as above with the given tag: its STEM and NUMBERS
// (Inode only for a temporary file of an in-place save).
struct TOurLeaf {
    std::string Leaf;
    std::string Stem;
    uint64_t Number = 0;
    std::optional<uint64_t> Inode;
};

std::optional<uint64_t> ParseNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::optional<TOurLeaf> ParseOurLeaf(std::string_view leaf, std::string_view tag) {
    const size_t at = leaf.rfind(tag);
    if (leaf.size() < 2 || leaf[0] != '.' || at == std::string_view::npos || at < 2) return std::nullopt;
    const std::string_view rest = leaf.substr(at + tag.size());
    if (rest.size() < kSuffixSize + 2 || rest[rest.size() - kSuffixSize - 1] != '-') return std::nullopt;
    for (const char c : rest.substr(rest.size() - kSuffixSize))
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    const std::string_view numbers = rest.substr(0, rest.size() - kSuffixSize - 1);
    const size_t dash = numbers.find('-');
    const std::optional<uint64_t> number = ParseNumber(numbers.substr(0, dash));
    if (!number) return std::nullopt;
    TOurLeaf parsed{std::string(leaf), std::string(leaf.substr(1, at - 1)), *number, std::nullopt};
    if (dash != std::string_view::npos) {
        // Only a temporary file carries a second number.
        parsed.Inode = ParseNumber(numbers.substr(dash + 1));
        if (!parsed.Inode || tag != kTempTag) return std::nullopt;
    }
    return parsed;
}

// The entries of a folder named as above with the given tag. None when it
// cannot be read.
std::vector<TOurLeaf> OurEntries(const std::string& dir, std::string_view tag) {
    std::vector<TOurLeaf> found;
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return found;
    while (const struct dirent* entry = ::readdir(folder))
        if (std::optional<TOurLeaf> parsed = ParseOurLeaf(entry->d_name, tag)) found.push_back(std::move(*parsed));
    ::closedir(folder);
    return found;
}

// The name with its last `from` tag changed to `to`: a backup's record, or
// a record's backup. Empty when it has no such tag.
std::string Retagged(const std::string& name, std::string_view from, std::string_view to) {
    const std::filesystem::path path(name);
    std::string leaf = path.filename().string();
    const size_t at = leaf.rfind(from);
    if (at == std::string::npos) return std::string();
    leaf.replace(at, from.size(), to);
    return (path.parent_path() / leaf).string();
}

// Opens a file the writer made, for a look at it: a regular file (not a
// link) owned by this user or by `owner`. -1 otherwise.
int OpenOurFile(const std::string& path, uid_t owner, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != owner)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when a running save holds the file (the lock it takes on its
// temporary file and backup).
bool HeldByASave(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// The start of process `pid` in seconds since the epoch, from /proc.
std::optional<double> ProcessStart(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* f = std::fopen(stat.c_str(), "re");
    if (f == nullptr) return std::nullopt;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return std::nullopt;
    // The command name in parentheses may hold blanks: count the fields
    // after its closing parenthesis (the state is field 3); the start time
    // is field 22.
    const char* p = std::strrchr(line, ')');
    if (p == nullptr) return std::nullopt;
    std::istringstream fields(p + 1);
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        if (!(fields >> skipped)) return std::nullopt;
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    std::FILE* s = std::fopen("/proc/stat", "re");
    if (s == nullptr) return std::nullopt;
    unsigned long long boot = 0;
    bool haveBoot = false;
    while (std::fgets(line, sizeof line, s) != nullptr)
        if (std::sscanf(line, "btime %llu", &boot) == 1) haveBoot = true;
    std::fclose(s);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (!haveBoot || hz <= 0) return std::nullopt;
    return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(hz);
}

// True when the save of process `pid` that last changed a file at
// `changed` may still run: a process of that id runs and started before
// then (a later one merely reuses the id). In doubt, true.
bool SaveMayStillRun(uint64_t pid, const struct timespec& changed) {
    if (pid == 0 || pid > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    const std::optional<double> start = ProcessStart(static_cast<pid_t>(pid));
    // The start time counts in clock ticks, the change in nanoseconds: a
    // margin keeps a process that started in the same moment.
    constexpr double kMargin = 2.0;
    return !start || *start <= static_cast<double>(changed.tv_sec) + kMargin;
}

// Which of our files in a folder belong to a file: those named after it (or
// after a long name), when `byStem`, and those that carry its inode.
struct TBelonging {
    std::string Stem;
    std::optional<uint64_t> Inode;
    bool ByStem = true;
    bool Matches(const std::string& stem, std::optional<uint64_t> inode) const {
        return (ByStem && (stem == Stem || stem == kShortStem)) || (inode && Inode && *inode == *Inode);
    }
};

// Removes the temporary files in `dir` of saves of the file whose process
// has ended: those are what a killed save left behind. Files a running save
// holds, or of another user, stay.
void RemoveEndedTemporaries(const std::string& dir, const TBelonging& of, uid_t owner) {
    for (const TOurLeaf& entry : OurEntries(dir, kTempTag)) {
        if (!of.Matches(entry.Stem, entry.Inode)) continue;
        const std::string path = (std::filesystem::path(dir) / entry.Leaf).string();
        struct stat st {};
        const int fd = OpenOurFile(path, owner, st);
        if (fd < 0) continue;
        const bool stale = !HeldByASave(fd) && !SaveMayStillRun(entry.Number, st.st_mtim);
        ::close(fd);
        if (stale) ::unlink(path.c_str());
    }
}

// Removes the records in `dir` of the file's saves whose backup is gone (a
// save stopped between removing the two): nothing reads them any more. A
// running save holds its record until both are gone.
void RemoveOrphanedRecords(const std::string& dir, const TBelonging& of, uid_t owner) {
    for (const TOurLeaf& entry : OurEntries(dir, kRecordTag)) {
        if (!of.Matches(entry.Stem, entry.Number)) continue;
        const std::string path = (std::filesystem::path(dir) / entry.Leaf).string();
        struct stat backup {};
        if (::lstat(Retagged(path, kRecordTag, kBackupTag).c_str(), &backup) == 0 || errno != ENOENT) continue;
        struct stat st {};
        const int fd = OpenOurFile(path, owner, st);
        if (fd < 0) continue;
        const bool held = HeldByASave(fd);
        ::close(fd);
        if (!held) ::unlink(path.c_str());
    }
}

int SystemRename(const char* from, const char* to, bool noReplace) {
    if (!noReplace) return ::rename(from, to);
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without that flag: a hard link is made only where no
    // name is; without hard links either, the unique part of the name
    // keeps it apart.
    if (::link(from, to) == 0) return ::unlink(from);
    if (errno == EEXIST) return -1;
    return ::rename(from, to);
}

constexpr detail::TSaveCalls kSystemSaveCalls{::write, ::pwrite, ::fsync, ::ftruncate, SystemRename, nullptr};
detail::TSaveCalls gSaveCalls = kSystemSaveCalls;

}  // namespace

detail::TSaveCalls& detail::SaveCalls() { return gSaveCalls; }
const detail::TSaveCalls& detail::SystemSaveCalls() { return kSystemSaveCalls; }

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

// The room for a file's bytes: the size and the terminating zero, and for a
// file of megabytes rounded up so that the allocation is whole large pages
// (the allocator's header included), which the system maps on a large-page
// boundary. Its pages are then filled large page by large page.
size_t ReadBufferCapacity(size_t expected) {
    constexpr size_t kAllocatorHeader = 32;
    if (expected < kLargePageBytes) return expected;
    return LargePageRounded(expected + kAllocatorHeader) - kAllocatorHeader;
}

constexpr size_t kReadBlockBytes = 65536;

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Whether the file, read on from offset `from`, has a line break before
// offset `until` or ends before it. Reads through a block of its own and
// keeps nothing; ranges that the file system reports as holes (zero bytes,
// no breaks) are skipped. The descriptor's position stays where it was.
bool LineEndsBefore(int fd, int64_t from, int64_t until, const std::string& fileName) {
    const off_t resume = ::lseek(fd, 0, SEEK_CUR);
    std::vector<char> block(size_t{1} << 20);
    bool ends = false;
    int64_t at = from;
    while (!ends && at < until) {
        const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // Nothing but a hole from here to the end, or the end itself.
            struct stat st {};
            if (::fstat(fd, &st) != 0) ThrowFileError("Cannot read file", fileName, errno);
            ends = st.st_size < until;
            break;
        }
        if (data > at) {
            at = data;
            continue;
        }
        // At data (or holes are not reported): read.
        const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), until - at));
        const ssize_t got = ::pread(fd, block.data(), want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot read file", fileName, errno);
        }
        if (got == 0) {
            ends = true;
            break;
        }
        const auto n = static_cast<size_t>(got);
        ends = std::memchr(block.data(), '\n', n) != nullptr || std::memchr(block.data(), '\r', n) != nullptr;
        at += got;
    }
    if (resume >= 0) ::lseek(fd, resume, SEEK_SET);
    return ends;
}

// Follows the length of the line being read, block by block, and refuses the
// file as soon as a line is longer than the limit.
class TLineFollower {
public:
    TLineFollower(int fd, const std::string& fileName, int64_t limit, int64_t sizeHint)
        : fd_(fd), fileName_(fileName), limit_(std::max<int64_t>(limit, 0)), sizeHint_(sizeHint),
          lookAheadFrom_(std::clamp<int64_t>(limit_ / 4, 1, kLookAheadFrom)) {}

    // Before the file is read: whether its lines can be followed in its
    // bytes, where the first line starts, and for a file large enough to
    // hold a line that is too long, whether the first line is one (before
    // any memory is taken for the file).
    void Start() {
        char head[16] = {};
        ssize_t got = 0;
        do {
            got = ::pread(fd_, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) ThrowFileError("Cannot read file", fileName_, errno);
        const std::string_view bytes(head, static_cast<size_t>(got));
        const auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
        on_ = !starts("\xFF\xFE") && !starts("\xFE\xFF") && !starts("{%encoding ");
        // The byte-order mark of UTF-8 is no part of the first line.
        if (starts("\xEF\xBB\xBF")) lineStart_ = 3;
        if (on_) LookAhead(lineStart_);
    }

    // The block just read, which ends at file offset `end`.
    void Saw(std::string_view block, int64_t end) {
        if (!on_) return;
        const int64_t at = end - static_cast<int64_t>(block.size());
        if (limit_ < static_cast<int64_t>(kReadBlockBytes)) {
            // A limit smaller than a block: every line of the block counts.
            for (size_t i = 0; i < block.size(); ++i) {
                if (!IsLineBreak(block[i])) continue;
                Check(at + static_cast<int64_t>(i));
                NewLine(at + static_cast<int64_t>(i) + 1);
            }
        } else {
            // A line inside one block is shorter than the limit: only the
            // line that runs on into the block and the one that goes on past
            // it count. The first is looked at only where it may be too long.
            if (end - lineStart_ > limit_) {
                const auto* lf = static_cast<const char*>(std::memchr(block.data(), '\n', block.size()));
                const size_t before = lf == nullptr ? block.size() : static_cast<size_t>(lf - block.data());
                const auto* cr = static_cast<const char*>(std::memchr(block.data(), '\r', before));
                const char* first = cr != nullptr ? cr : lf;
                if (first != nullptr) Check(at + (first - block.data()));
            }
            const char* lf = static_cast<const char*>(::memrchr(block.data(), '\n', block.size()));
            const size_t after = lf == nullptr ? 0 : static_cast<size_t>(lf - block.data()) + 1;
            const char* cr = static_cast<const char*>(::memrchr(block.data() + after, '\r', block.size() - after));
            const char* last = cr != nullptr ? cr : lf;
            if (last != nullptr) NewLine(at + (last - block.data()) + 1);
        }
        Check(end);
        // A line that has grown long is looked at ahead, in the file, before
        // its bytes are kept: a file of one huge line is refused without
        // taking its size in memory.
        if (end - lineStart_ >= lookAheadFrom_) LookAhead(end);
    }

private:
    static constexpr int64_t kLookAheadFrom = int64_t{16} << 20;

    // Refuses the file unless the current line ends within the limit, read
    // on from `from`; once per line, and only where the file is large enough.
    void LookAhead(int64_t from) {
        if (endSeen_ || sizeHint_ <= lineStart_ + limit_) return;
        if (!LineEndsBefore(fd_, from, lineStart_ + limit_ + 1, fileName_)) Refuse();
        endSeen_ = true;
    }
    void NewLine(int64_t start) {
        lineStart_ = start;
        endSeen_ = false;
    }
    // The current line reaches offset `end` (exclusive).
    void Check(int64_t end) const {
        if (end - lineStart_ > limit_) Refuse();
    }
    [[noreturn]] void Refuse() const { ThrowFileError("Cannot read file", fileName_, ffLineTooLong); }

    int fd_;
    const std::string& fileName_;
    int64_t limit_;
    int64_t sizeHint_;
    int64_t lookAheadFrom_;
    bool on_ = true;
    int64_t lineStart_ = 0;  // file offset of the current line's first byte
    bool endSeen_ = false;   // the look-ahead found the current line's end
};

}  // namespace

TVorEditFileReader::TVorEditFileReader(const std::string& fileName, int64_t maxLineBytes) {
    TFdGuard fd(OpenRegularFileForReading(fileName));
    const int handle = fd.Get();
    struct stat st {};
    if (::fstat(handle, &st) != 0) ThrowFileError("Cannot read file", fileName, errno);
    TLineFollower lines(handle, fileName, maxLineBytes, static_cast<int64_t>(st.st_size));
    lines.Start();
    // The size is only a hint: the file may change, and some (those of /proc)
    // report none. Read until the end.
    try {
        // Read through a small block that stays in the cache, appended to
        // the buffer: a buffer sized up front would be zero-filled first, a
        // whole extra pass over fresh memory. It grows when the file does.
        const size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
        buffer_.reserve(ReadBufferCapacity(expected));
        AskForLargePages(buffer_.data(), buffer_.capacity());
        // The buffer is filled whole right away; unless the file is large
        // enough to hold a line that is too long: then its pages come as it
        // is read, and a file that is refused half-way has not taken them.
        if (st.st_size <= maxLineBytes) MakePagesPresent(buffer_.data(), buffer_.capacity());
        std::array<char, kReadBlockBytes> block;
        for (;;) {
            const ssize_t got = ::read(handle, block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError("Cannot read file", fileName, errno);
            }
            if (got == 0) break;
            const std::string_view bytes(block.data(), static_cast<size_t>(got));
            lines.Saw(bytes, static_cast<int64_t>(buffer_.size()) + got);
            buffer_.append(bytes);
        }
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
    targetOwner_ = exists ? st.st_uid : ::geteuid();

    // A hard-linked file is written through, so that every link sees the
    // new content; so is one whose folder takes no temporary file.
    if ((exists && st.st_nlink > 1) || !OpenReplacement(exists ? &st : nullptr)) OpenInPlace(st);
}

TVorEditFileWriter::~TVorEditFileWriter() {
    if (!committed_) Discard();
}

std::string TVorEditFileWriter::TryMakeTempIn(const std::string& dir, int& fd) const {
    const std::string stem = std::filesystem::path(target_).filename().string();
    const std::optional<uint64_t> inode = inPlace_ ? std::optional<uint64_t>(inode_) : std::nullopt;
    RemoveEndedTemporaries(dir, TBelonging{stem, inode, true}, targetOwner_);
    // In place, the inode finds them from every link of the file.
    std::string numbers = std::to_string(::getpid());
    if (inode) numbers += "-" + std::to_string(*inode);
    std::string pattern = (std::filesystem::path(dir) / OurLeaf(dir, stem, kTempTag, numbers, "XXXXXX")).string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::string();
    // Held while the save runs, so that no other process takes the file
    // for a leftover; a file system without locks still has the id check.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return pattern;
}

bool TVorEditFileWriter::OpenReplacement(const struct stat* old) {
    tempName_ = TryMakeTempIn(FolderOf(target_), fd_);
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
    Reach(detail::TSaveStep::stTempCreated, 0);
    return true;
}

bool TVorEditFileWriter::TryBackUpIn(const std::string& dir) {
    using detail::TSaveStep;
    backupName_ = TryMakeTempIn(dir, backupFd_);
    if (backupName_.empty()) return false;
    backupDir_ = dir;
    Reach(TSaveStep::stBackupCreated, 0);
    // Whole and synced under the temporary name first: a save stopped
    // half-way through the copy leaves a leftover, never a backup that
    // lacks a part.
    if (!CopyFileContent(fd_, backupFd_, oldSize_, TSaveStep::stBackupWriting) ||
        detail::SaveCalls().FSync(backupFd_) != 0)
        ThrowFileError("Cannot back up file", fileName_, errno);
    Reach(TSaveStep::stBackupSynced, oldSize_);
    const std::string stem = std::filesystem::path(target_).filename().string();
    const std::string suffix = backupName_.substr(backupName_.size() - kSuffixSize);
    const std::string named =
        (std::filesystem::path(dir) / OurLeaf(dir, stem, kBackupTag, std::to_string(inode_), suffix)).string();
    if (detail::SaveCalls().Rename(backupName_.c_str(), named.c_str(), true) != 0)
        ThrowFileError("Cannot back up file", fileName_, errno);
    backupName_ = named;
    // The backup's name must survive a crash as well as its bytes; a folder
    // that cannot be opened for syncing (no read permission) still holds a
    // synced backup file.
    const int err = SyncFolder(dir);
    if (err != 0 && err != EACCES) ThrowFileError("Cannot back up file", fileName_, err);
    Reach(TSaveStep::stBackupNamed, oldSize_);
    return true;
}

void TVorEditFileWriter::OpenInPlace(const struct stat& old) {
    inPlace_ = true;
    inode_ = old.st_ino;
    fd_ = OpenForUpdate(target_, fileName_, &old);
    try {
        // The old content stays safe in a backup until the new one is
        // complete: beside the file, or in the cache folder when the file's
        // folder takes no new file.
        if (!TryBackUpIn(FolderOf(target_))) {
            const int err = errno;
            const std::string cache = FallbackBackupFolder();
            if (!FolderRefusesNewFiles(err) || cache.empty())
                ThrowFileError("Cannot create a backup for", fileName_, err);
            std::error_code ec;
            std::filesystem::create_directories(cache, ec);
            if (ec) ThrowFileError("Cannot create the backup folder " + Quoted(cache) + " for", fileName_, ec.value());
            if (!TryBackUpIn(cache)) ThrowFileError("Cannot create a backup for", fileName_, errno);
        }
        // The new content is gathered whole beside the backup: what the
        // file will hold must be known, and recorded, before it is touched.
        tempName_ = TryMakeTempIn(backupDir_, tempFd_);
        if (tempName_.empty()) ThrowFileError("Cannot create a temporary file for", fileName_, errno);
    } catch (...) {
        Discard();
        throw;
    }
}

namespace {

// Closes the descriptor (when open) and removes the named file (when
// named).
void CloseAndRemove(int& fd, std::string& name) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!name.empty()) ::unlink(name.c_str());
    name.clear();
}

}  // namespace

void TVorEditFileWriter::WriteRecord() {
    const detail::TSaveCalls& calls = detail::SaveCalls();
    recordName_ = TryMakeTempIn(backupDir_, recordFd_);
    if (recordName_.empty()) ThrowFileError("Cannot record the new content of", fileName_, errno);
    const std::string text = FormatSaveRecord({written_, hash_.Finish()});
    detail::WriteFully(recordFd_, text.data(), text.size(), fileName_, calls.Write);
    if (calls.FSync(recordFd_) != 0) ThrowFileError("Cannot record the new content of", fileName_, errno);
    const std::string named = Retagged(backupName_, kBackupTag, kRecordTag);
    if (calls.Rename(recordName_.c_str(), named.c_str(), true) != 0)
        ThrowFileError("Cannot record the new content of", fileName_, errno);
    recordName_ = named;
    const int err = SyncFolder(backupDir_);
    if (err != 0 && err != EACCES) ThrowFileError("Cannot record the new content of", fileName_, err);
    Reach(detail::TSaveStep::stRecordNamed, written_);
}

void TVorEditFileWriter::CommitInPlace() {
    using detail::TSaveStep;
    const detail::TSaveCalls& calls = detail::SaveCalls();
    if (calls.FSync(tempFd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stContentSynced, written_);
    WriteRecord();
    // From here on a stop leaves the file between the backup's content and
    // the recorded one.
    touched_ = true;
    int64_t copied = 0;
    if (!CopyFileContent(tempFd_, fd_, copied, TSaveStep::stTargetWriting))
        ThrowFileError("Cannot write file", fileName_, errno);
    if (copied != written_) ThrowFileError("Cannot write file", fileName_, EIO);
    if (calls.FTruncate(fd_, static_cast<off_t>(written_)) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stTargetTruncated, written_);
    if (calls.FSync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stTargetSynced, written_);
    touched_ = false;
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
    // The new content is complete: the helpers go, the backup before its
    // record (a record without its backup is a mere leftover; a backup
    // without its record would be taken for damage).
    CloseAndRemove(tempFd_, tempName_);
    CloseAndRemove(backupFd_, backupName_);
    Reach(TSaveStep::stBackupRemoved, written_);
    CloseAndRemove(recordFd_, recordName_);
    Reach(TSaveStep::stRecordRemoved, written_);
}

bool TVorEditFileWriter::RestoreInPlace() noexcept {
    if (!touched_) return true;
    if (!PutBackContent(backupFd_, fd_, oldSize_)) return false;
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
        if (restored) {
            // The backup before its record, as on success.
            CloseAndRemove(backupFd_, backupName_);
            CloseAndRemove(recordFd_, recordName_);
        } else {
            // Both stay for the next opening, which tells from them what the
            // file holds now.
            ::close(backupFd_);
            backupFd_ = -1;
            if (recordFd_ >= 0) ::close(recordFd_);
            recordFd_ = -1;
        }
        backupGone = restored;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    CloseAndRemove(tempFd_, tempName_);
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
    const int fd = inPlace_ ? tempFd_ : fd_;
    if (fd < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    try {
        detail::WriteFully(fd, data, size, fileName_, detail::SaveCalls().Write);
    } catch (...) {
        FailAndRethrow();
    }
    if (inPlace_) hash_.Add(data, size);
    // The commit waits until every byte is on the disk: the disk starts on
    // a large file's pieces while the next ones are made, so that little is
    // left for that wait. Only a hint; a system without it writes them then.
    if (size >= kEarlyWriteBytes)
        (void)::sync_file_range(fd, static_cast<off_t>(written_), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    written_ += static_cast<int64_t>(size);
    Reach(inPlace_ ? detail::TSaveStep::stContentWriting : detail::TSaveStep::stTempWriting, written_);
}

TVorSaveDurability TVorEditFileWriter::Commit() {
    using detail::TSaveStep;
    if (committed_) return TVorSaveDurability::sdSynced;
    if (fd_ < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    Flush();
    const detail::TSaveCalls& calls = detail::SaveCalls();
    try {
        if (inPlace_) {
            CommitInPlace();
            return TVorSaveDurability::sdSynced;
        }
        if (calls.FSync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        Reach(TSaveStep::stTempSynced, written_);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        if (calls.Rename(tempName_.c_str(), target_.c_str(), false) != 0)
            ThrowFileError("Cannot replace file", fileName_, errno);
        tempName_.clear();
        committed_ = true;
        Reach(TSaveStep::stRenamed, written_);
    } catch (...) {
        if (committed_) throw;
        FailAndRethrow();
    }
    // The new content has its place; only its lasting through a power loss
    // depends on the folder's sync.
    if (SyncFolder(FolderOf(target_)) != 0) return TVorSaveDurability::sdFolderNotSynced;
    Reach(TSaveStep::stFolderSynced, written_);
    return TVorSaveDurability::sdSynced;
}

// --- backups of interrupted saves -----------------------------------------------------

std::vector<std::string> FindInterruptedSaveBackups(const std::string& fileName) {
    std::vector<std::pair<struct timespec, std::string>> found;
    try {
        const std::string target = ResolveWriteTarget(fileName).string();
        struct stat file {};
        if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return {};
        const std::string stem = std::filesystem::path(target).filename().string();
        const std::string home = FolderOf(target);
        // Beside the file a backup named after it belongs to it; one named
        // otherwise (a long name's, another hard link's) and one in the
        // cache folder must carry its inode.
        const auto look = [&](const std::string& dir, bool beside) {
            for (const TOurLeaf& entry : OurEntries(dir, kBackupTag)) {
                if (entry.Number != static_cast<uint64_t>(file.st_ino) && !(beside && entry.Stem == stem)) continue;
                const std::string path = (std::filesystem::path(dir) / entry.Leaf).string();
                struct stat st {};
                const int fd = OpenOurFile(path, file.st_uid, st);
                if (fd < 0) continue;
                const bool running = HeldByASave(fd);
                ::close(fd);
                if (!running) found.emplace_back(st.st_mtim, path);
            }
        };
        look(home, true);
        const std::string cache = FallbackBackupFolder();
        std::error_code ec;
        if (!cache.empty() && !std::filesystem::equivalent(cache, home, ec)) look(cache, false);
    } catch (const std::exception&) {
        // A name that cannot be resolved has no backups to offer.
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
        return a.second < b.second;
    });
    std::vector<std::string> names;
    for (auto& entry : found) names.push_back(std::move(entry.second));
    return names;
}

bool BackupMatchesFile(const std::string& fileName, const std::string& backup) {
    const int a = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (a < 0) return false;
    TFdGuard guardA(a);
    const int b = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (b < 0) return false;
    TFdGuard guardB(b);
    struct stat sa {}, sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    std::vector<char> chunkA(65536), chunkB(65536);
    for (off_t at = 0;;) {
        const ssize_t gotA = ::pread(a, chunkA.data(), chunkA.size(), at);
        if (gotA < 0 && errno == EINTR) continue;
        if (gotA < 0) return false;
        size_t gotB = 0;
        while (gotB < static_cast<size_t>(gotA)) {
            const ssize_t got = ::pread(b, chunkB.data() + gotB, static_cast<size_t>(gotA) - gotB,
                                        at + static_cast<off_t>(gotB));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            gotB += static_cast<size_t>(got);
        }
        if (gotA == 0) {
            char extra = 0;
            return ::pread(b, &extra, 1, at) == 0;
        }
        if (std::memcmp(chunkA.data(), chunkB.data(), static_cast<size_t>(gotA)) != 0) return false;
        at += gotA;
    }
}

void RestoreSaveBackup(const std::string& fileName, const std::string& backup) {
    const std::string target = ResolveWriteTarget(fileName).string();
    const int from = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (from < 0) ThrowFileError("Cannot read the backup", backup, errno);
    TFdGuard source(from);
    struct stat st {};
    if (::fstat(from, &st) != 0) ThrowFileError("Cannot read the backup", backup, errno);
    if (!S_ISREG(st.st_mode)) ThrowFileError("Cannot read the backup", backup, kNotRegular);
    // Another program putting the same backup back, or a save still
    // running, holds it.
    if (::flock(from, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        ThrowFileError("Cannot restore file", fileName, EBUSY);
    if (IsFileReadOnly(target)) ThrowFileError("Cannot restore file", fileName, ffReadOnly);
    // Written through in place: every hard link sees the old content again.
    // Stopped half-way, the backup is still there to be offered again.
    TFdGuard to(OpenForUpdate(target, fileName, nullptr));
    if (!PutBackContent(from, to.Get(), st.st_size)) ThrowFileError("Cannot restore file", fileName, errno);
    if (::close(to.Release()) != 0) ThrowFileError("Cannot restore file", fileName, errno);
    RemoveSaveBackup(backup);
}

bool RemoveSaveBackup(const std::string& backup) {
    if (::unlink(backup.c_str()) != 0) return false;
    // Its record after it, as a save removes them.
    const std::string record = SaveRecordOf(backup);
    if (!record.empty()) ::unlink(record.c_str());
    SyncFolder(FolderOf(backup));
    return true;
}

std::string SaveRecordOf(const std::string& backup) { return Retagged(backup, kBackupTag, kRecordTag); }

namespace {

// The record beside a backup, when it is one of ours and reads as a record.
std::optional<TVorSaveRecord> ReadSaveRecord(const std::string& backup, uid_t owner) {
    const std::string name = SaveRecordOf(backup);
    if (name.empty()) return std::nullopt;
    struct stat st {};
    const int fd = OpenOurFile(name, owner, st);
    if (fd < 0) return std::nullopt;
    TFdGuard guard(fd);
    if (st.st_size > kMaxRecordSize) return std::nullopt;
    std::string text(static_cast<size_t>(kMaxRecordSize) + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return ParseSaveRecord(text);
}

}  // namespace

TVorInterruptedSave InterruptedSaveState(const std::string& fileName, const std::string& backup) {
    try {
        const std::string target = ResolveWriteTarget(fileName).string();
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return isDamaged;
        TFdGuard guard(fd);
        struct stat file {};
        if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return isDamaged;
        // A record that cannot be read says nothing: never "finished".
        const std::optional<TVorSaveRecord> record = ReadSaveRecord(backup, file.st_uid);
        if (record && FileMatchesSaveRecord(fd, *record)) return isFinished;
        if (BackupMatchesFile(target, backup)) return isUnchanged;
    } catch (const std::exception&) {
        // A name that cannot be resolved: nothing can be told.
    }
    return isDamaged;
}

void RemoveEndedSaveLeftovers(const std::string& fileName) {
    try {
        const std::string target = ResolveWriteTarget(fileName).string();
        struct stat file {};
        if (::stat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return;
        const std::string stem = std::filesystem::path(target).filename().string();
        const std::string home = FolderOf(target);
        const TBelonging beside{stem, static_cast<uint64_t>(file.st_ino), true};
        RemoveEndedTemporaries(home, beside, file.st_uid);
        RemoveOrphanedRecords(home, beside, file.st_uid);
        // The cache folder holds the helpers of files from many folders:
        // only the inode tells which are this file's.
        const std::string cache = FallbackBackupFolder();
        std::error_code ec;
        if (cache.empty() || std::filesystem::equivalent(cache, home, ec)) return;
        const TBelonging cached{stem, static_cast<uint64_t>(file.st_ino), false};
        RemoveEndedTemporaries(cache, cached, file.st_uid);
        RemoveOrphanedRecords(cache, cached, file.st_uid);
    } catch (const std::exception&) {
        // A name that cannot be resolved has no leftovers to remove.
    }
}

}  // namespace vor
