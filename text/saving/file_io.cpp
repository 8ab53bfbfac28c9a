#include "text/saving/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "text/saving/file_access.h"
#include "text/saving/save_record.h"
#include "text/saving/wait_bound.h"

namespace vor::fileio {

std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

void ThrowFileError(const std::string& what, const std::string& fileName, int err) {
    throw EVorFileError(what + " " + Quoted(fileName) + ": " + std::strerror(err), ffSystem, err);
}

void ThrowFileError(const std::string& what, const std::string& fileName, TVorFileFailure failure,
                    std::optional<TVorFoundFile> found) {
    // The error number the message names: a shared folder's refusal is one of access; a want of the program's own folder
    // keeps the one its step met.
    int err = 0;
    if (failure == ffForeign) err = EACCES;
    if (failure == ffForeignFolder || failure == ffNoNote) err = errno;
    if (failure == ffLeased) err = EWOULDBLOCK;
    if (failure == ffNamesTaken) err = EEXIST;
    const char* reason = "";
    switch (failure) {
    case ffSystem: reason = "failed"; break;
    case ffNotRegular: reason = "not a regular file"; break;
    case ffReadOnly: reason = "the file is read-only"; break;
    case ffReplaced: reason = "the file was replaced meanwhile"; break;
    case ffNoProgress: reason = "the system wrote no bytes"; break;
    case ffClosed: reason = "already closed"; break;
    case ffLineTooLong: reason = "a line is too long"; break;
    case ffChanged: reason = "the file was changed since it was read"; break;
    case ffForeignFolder: reason = "not the program's own folder"; break;
    case ffMovedAway: reason = "a file of the save was renamed away or exchanged"; break;
    case ffForeign: reason = "another user's link or file in a shared folder"; break;
    case ffNoNote: reason = "an in-place save cannot leave its note in the program's own folder"; break;
    case ffLeased: reason = "another program holds a lease on the file and did not give it up"; break;
    case ffNamesTaken: reason = "every name the save tried for its copies was taken"; break;
    }
    EVorFileError e(what + " " + Quoted(fileName) + ": " + reason, failure, err);
    e.Found = std::move(found);
    throw e;
}

void ThrowOpenError(const std::string& what, const std::string& fileName, int err) {
    if (err == EWOULDBLOCK) ThrowFileError(what, fileName, ffLeased);
    ThrowFileError(what, fileName, err);
}

TFdGuard::~TFdGuard() {
    if (fd_ >= 0) ::close(fd_);
}

bool ForeignInSharedFolder(const struct stat& folder, const struct stat& entry) {
    const uid_t owner = entry.st_uid;
    if ((folder.st_mode & S_ISVTX) == 0 || owner == ::geteuid() || owner == folder.st_uid) return false;
    if (S_ISLNK(entry.st_mode)) return (folder.st_mode & S_IWOTH) != 0;
    return S_ISREG(entry.st_mode) && (folder.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

namespace {

namespace fs = std::filesystem;

// What the rule of shared folders refuses: `target` (a link's: where it
// leads, `link` its own path) as `st` tells it, in a folder of `owner`.
TVorFoundFile Refusal(std::string target, const struct stat& st, uid_t owner, std::string link = {}) {
    TVorFoundFile found;
    found.Target = std::move(target);
    found.Type = st.st_mode & S_IFMT;
    found.Owner = st.st_uid;
    found.SharedFolderOwner = owner;
    found.Link = std::move(link);
    return found;
}

// Throws ffForeign where the rule of shared folders keeps the link `link`
// (as lstat told it: `st`) from being followed, telling where it leads.
void CheckLink(const fs::path& link, const struct stat& st, const std::string& fileName) {
    const fs::path dir = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folder {};
    if (::stat(dir.c_str(), &folder) != 0 || !ForeignInSharedFolder(folder, st)) return;
    std::error_code ec;
    const fs::path to = fs::read_symlink(link, ec);
    ThrowFileError("Cannot follow the link", fileName, ffForeign,
                   Refusal(ec ? std::string() : (dir / to).string(), st, folder.st_uid, link.string()));
}

// Checks every link on the way to `path` (itself included), each in the folder it lies in, and those on the way to
// where each leads; `budget`: how many links may yet be followed.
void CheckWay(const fs::path& path, const std::string& fileName, int& budget) {
    fs::path prefix;
    for (const fs::path& part : path) {
        prefix /= part;
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0) return;  // the lookup itself fails there
        if (!S_ISLNK(st.st_mode)) continue;
        CheckLink(prefix, st, fileName);
        std::error_code ec;
        const fs::path to = fs::read_symlink(prefix, ec);
        if (--budget < 0) ThrowFileError("Cannot follow the link", fileName, ELOOP);
        if (!ec) CheckWay(prefix.parent_path() / to, fileName, budget);
    }
}

}  // namespace

std::string ResolveWriteTarget(const std::string& fileName) {
    fs::path p(fileName);
    for (int hops = 0; hops < 40; ++hops) {
        int budget = 40;
        CheckWay(p.parent_path(), fileName, budget);
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        CheckLink(p, st, fileName);
        std::error_code ec;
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

std::string LeafOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Joined(const std::string& dir, const std::string& leaf) {
    return (std::filesystem::path(dir) / leaf).string();
}

int SyncFolder(int dirfd) {
    const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    TFdGuard guard(fd);
    if (detail::SaveCalls().FSync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

int OpenPastLease(int dir, const char* name, int flags, int waitMilliseconds) {
    // Made at the first refusal: an open that gets the file at once waited for nothing.
    std::optional<TVorWait> wait;
    for (;;) {
        const int fd = ::openat(dir, name, flags | O_NONBLOCK);
        if (fd >= 0 || errno != EWOULDBLOCK) {
            if (wait) wait->Ended();
            return fd;
        }
        // The first try started the lease's break: its holder has the kernel's break time to give it up, and the
        // tries that follow succeed once it has. The window is told meanwhile.
        if (!wait) wait.emplace(waitMilliseconds);
        if (wait->Over() || !LeaseWaitGoesOn(wait->Waited())) {
            wait->Ended();
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int OpenFolder(const std::string& dir) { return ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

namespace {

// Runs `body` in a thread that shares no working folder with the others (unshare(CLONE_FS)), its working folder moved
// to the folder open as `fd` (O_PATH will do): what only a path can ask (a folder's path, a name's extended attribute)
// is asked there, of that very folder, without /proc. False, errno set, where the thread could not be moved there.
bool InFolder(int fd, const std::function<void()>& body) {
    int err = 0;
    std::thread asking([fd, &body, &err] {
        if (::unshare(CLONE_FS) != 0 || ::fchdir(fd) != 0) {
            err = errno;
            return;
        }
        body();
    });
    asking.join();
    if (err != 0) errno = err;
    return err == 0;
}

// The path of the folder open as `fd` without /proc: the working folder of a thread moved there. "" where it is no
// folder, or lies outside this process's root.
std::string FolderPathWithoutProc(int fd) {
    std::string path;
    InFolder(fd, [&path] {
        std::string cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), cwd.size()) == nullptr) return;
        cwd.resize(std::strlen(cwd.c_str()));
        if (!cwd.empty() && cwd[0] == '/') path = cwd;
    });
    return path;
}

}  // namespace

std::string PathOf(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t got = ::readlink(self.c_str(), path.data(), path.size());
    // No /proc (a chroot for a repair, a sandbox without it): a folder's path can still be asked.
    if (got < 0 && errno == ENOENT) return FolderPathWithoutProc(fd);
    if (got <= 0 || static_cast<size_t>(got) >= path.size() || path[0] != '/') return std::string();
    path.resize(static_cast<size_t>(got));
    return path;
}

int MakeUniqueFile(int dirfd, std::string& leaf, mode_t mode) {
    return MakeUnderUniqueName(leaf, [&](const std::string& name) {
        return ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    });
}

int MakeUnderUniqueName(std::string& leaf, const std::function<int(const std::string& leaf)>& make) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr size_t kRandom = 6;
    if (leaf.size() < kRandom || leaf.compare(leaf.size() - kRandom, kRandom, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Fresh from the system each time, never a generator's state: a
        // process forked from this one must not make the same names.
        unsigned char bytes[kRandom] = {};
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            std::random_device device;
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
        }
        for (size_t i = 0; i < kRandom; ++i) leaf[leaf.size() - kRandom + i] = kLetters[bytes[i] % kLetters.size()];
        const int made = make(leaf);
        if (made >= 0 || errno != EEXIST) return made;
    }
    errno = EEXIST;
    return -1;
}

std::vector<std::string> LeavesIn(int dir, std::vector<uint64_t>* inodes) {
    std::vector<std::string> leaves;
    ForEachLeaf(dir, [&](const struct dirent& entry) {
        if (inodes != nullptr) inodes->push_back(entry.d_ino);
        leaves.emplace_back(entry.d_name);
    });
    return leaves;
}

bool ForEachLeaf(int dir, const std::function<void(const struct dirent& entry)>& each) {
    // A descriptor of its own to read the folder by: an O_PATH one cannot be read, and closedir closes what it reads.
    const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) return false;
    DIR* folder = ::fdopendir(readable);
    if (folder == nullptr) {
        ::close(readable);
        return false;
    }
    for (const struct dirent* entry = ::readdir(folder); entry != nullptr; entry = ::readdir(folder)) each(*entry);
    ::closedir(folder);
    return true;
}

namespace {

// Tells in `why` (where given) the step `path` found wanting: what lies there, whose, whether others may write it.
bool Wanting(TVorFoundFile* why, const std::string& path, const struct stat* st, bool writable = false) {
    const int err = st != nullptr ? EACCES : errno;
    if (why != nullptr) {
        *why = TVorFoundFile();
        why->Target = path;
        why->Type = st != nullptr ? st->st_mode & S_IFMT : 0;
        why->Owner = st != nullptr ? st->st_uid : 0;
        why->OthersMayWrite = writable;
    }
    errno = err;
    return false;
}

// A step to the program's own folder, open as `fd` (O_PATH) at `path`: this user's or root's, and no one else may write
// it, as OpenSSH's StrictModes reads a path; a sticky folder of root's (as /tmp) also, where no one else may rename
// this user's entry. `own`: one of the folders the program makes, which must be this user's and is made 0700 without
// ACL where it is wider.
bool OwnStep(int fd, const std::string& path, bool own, TVorFoundFile* why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Wanting(why, path, nullptr);
    if (!S_ISDIR(st.st_mode) || (st.st_uid != ::geteuid() && (own || st.st_uid != 0))) return Wanting(why, path, &st);
    if (!own && st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0) return true;
    // Its ACL through the descriptor's name, which needs no right to read the folder; where /proc is not mounted (a
    // chroot, a sandbox without it), through a descriptor that reads it, where this user may.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ssize_t need = ::getxattr(self.c_str(), fileaccess::kAclAttribute, nullptr, 0);
    const bool noProc = need < 0 && errno == ENOENT;
    const TFdGuard reading(noProc ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    if (reading.Get() >= 0) need = ::fgetxattr(reading.Get(), fileaccess::kAclAttribute, nullptr, 0);
    const auto aclOf = [&](char* into, size_t size) {
        if (reading.Get() >= 0) return ::fgetxattr(reading.Get(), fileaccess::kAclAttribute, into, size);
        return ::getxattr(self.c_str(), fileaccess::kAclAttribute, into, size);
    };
    std::string acl(need > 0 ? static_cast<size_t>(need) : 0, '\0');
    // None, or the size asked could not be had: what the first call said, errno included.
    ssize_t got = need;
    if (need > 0) got = aclOf(acl.data(), acl.size());
    const bool known = got >= 0 || errno == ENODATA || errno == EOPNOTSUPP;
    acl.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const bool others = !known || fileaccess::OthersMayWrite({{}, st.st_mode & 07777, st.st_uid, st.st_gid, acl});
    if (own && ((st.st_mode & 07777) != S_IRWXU || !acl.empty() || !known)) {
        // Made 0700 without an ACL: no one else may write it now.
        const TFdGuard rd(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (rd.Get() >= 0) {
            const bool narrowed = fileaccess::OnlyItsMode(rd.Get(), S_IRWXU);
            if (narrowed) return true;
        }
    }
    if (!others) return true;
    return Wanting(why, path, &st, true);
}

int OpenOwnPath(const std::string& dir, size_t own, bool make, TVorFoundFile* why, int links) {
    if (dir.empty() || dir[0] != '/' || links > 40) {
        errno = links > 40 ? ELOOP : ENOENT;
        Wanting(why, dir, nullptr);
        return -1;
    }
    std::vector<std::string> parts;
    for (size_t at = 1, end = 0; at <= dir.size(); at = end + 1) {
        end = std::min(dir.find('/', at), dir.size());
        if (end > at && dir.compare(at, end - at, ".") != 0) parts.push_back(dir.substr(at, end - at));
    }
    std::string path = "/";
    auto at = std::make_unique<TFdGuard>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at->Get() < 0 || !OwnStep(at->Get(), path, false, why)) return -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t fromEnd = parts.size() - 1 - i;  // the last `own` parts are the program's, the one above may be made
        const char* part = parts[i].c_str();
        path = parts[i] == ".." ? FolderOf(path) : Joined(path, parts[i]);
        struct stat st {};
        if (::fstatat(at->Get(), part, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only a missing folder of the program's own (or the one above it) is made.
            if (errno != ENOENT || !make || fromEnd > own) {
                Wanting(why, path, nullptr);
                return -1;
            }
            if (::mkdirat(at->Get(), part, 0700) != 0 && errno != EEXIST) {
                // Told as the folder above it that refused, with the error the making met.
                const int err = errno;
                struct stat above {};
                ::fstat(at->Get(), &above);
                Wanting(why, FolderOf(path), &above);
                errno = err;
                return -1;
            }
            if (::fstatat(at->Get(), part, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                Wanting(why, path, nullptr);
                return -1;
            }
        }
        int next = -1;
        if (S_ISLNK(st.st_mode)) {
            // A link in a folder of the person's own: theirs or root's, followed to where it leads, checked anew.
            if (st.st_uid != ::geteuid() && st.st_uid != 0) {
                Wanting(why, path, &st);
                return -1;
            }
            std::string target(4096, '\0');
            const ssize_t got = ::readlinkat(at->Get(), part, target.data(), target.size());
            if (got <= 0 || static_cast<size_t>(got) >= target.size()) {
                Wanting(why, path, &st);
                return -1;
            }
            target.resize(static_cast<size_t>(got));
            next = OpenOwnPath(target[0] == '/' ? target : Joined(PathOf(at->Get()), target), 0, false, why, links + 1);
            if (next < 0) return -1;
        } else {
            next = ::openat(at->Get(), part, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) {
                Wanting(why, path, &st);
                return -1;
            }
        }
        at = std::make_unique<TFdGuard>(next);
        if (!OwnStep(at->Get(), path, fromEnd < own, why)) return -1;
    }
    return at->Release();
}

}  // namespace

int OpenOwnFolder(const std::string& dir, size_t own, bool make, TVorFoundFile* why) {
    const int fd = OpenOwnPath(dir, own, make, why, 0);
    if (fd < 0 && why != nullptr) why->OwnFolder = dir;
    return fd;
}

int OpenCacheFolder(bool make, TVorFoundFile* why, std::string* path) {
    size_t own = 0;
    std::string cache = FallbackBackupFolder(&own);
    int fd = OpenOwnFolder(cache, own, make, why);
    // HOME missing or another user's (root's under sudo -E): the home the user database gives, where it is one's own.
    const std::string home = FallbackBackupFolder(nullptr, true);
    if (fd < 0 && !home.empty() && home != cache) {
        // Where that fails too, the first failure is the one told.
        const int err = errno;
        fd = OpenOwnFolder(home, own, make, nullptr);
        if (fd >= 0)
            cache = home;
        else
            errno = err;
    }
    if (path != nullptr) *path = fd >= 0 ? cache : std::string();
    return fd;
}

bool FolderRefusesNewFiles(int err) { return err == EACCES || err == EPERM; }

void Reach(detail::TSaveStep step, int64_t bytes) {
    if (const auto probe = detail::SaveCalls().Reached) probe(step, bytes);
}

ssize_t ReadAt(int fd, char* data, size_t size, int64_t at) noexcept {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool CopyFileContent(int from, int to, int64_t& copied, detail::TSaveStep step, TVorContentHash* hash) noexcept {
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
        if (hash != nullptr) hash->Add(chunk, static_cast<size_t>(got));
        copied += got;
        Reach(step, copied);
    }
}

bool NamesOwn(int dir, const std::string& leaf, int fd) {
    struct stat named {}, own {};
    return ::fstatat(dir, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &own) == 0 &&
           named.st_dev == own.st_dev && named.st_ino == own.st_ino;
}

int RenameOwn(int dir, const std::string& from, const std::string& to, int fd, bool noReplace) {
    if (!NamesOwn(dir, from, fd)) return kNotOursBefore;
    if (detail::SaveCalls().Rename(dir, from.c_str(), dir, to.c_str(), noReplace) != 0) return errno;
    return NamesOwn(dir, to, fd) ? 0 : kNotOursAfter;
}

bool PutBackContent(int from, int to, int64_t expected, detail::TSaveStep step) noexcept {
    int64_t copied = 0;
    if (!CopyFileContent(from, to, copied, step)) return false;
    if (expected >= 0 && copied != expected) return false;
    if (detail::SaveCalls().FTruncate(to, static_cast<off_t>(copied)) != 0) return false;
    return detail::SaveCalls().FSync(to) == 0;
}

TCheckedFile::TCheckedFile(const std::string& fileName) : TCheckedFile(fileName, false) {}

TCheckedFile TCheckedFile::LookOnly(const std::string& fileName) { return TCheckedFile(fileName, true); }

TCheckedFile::TCheckedFile(const std::string& fileName, bool lookOnly) : lookOnly_(lookOnly) {
    try {
        Target = ResolveWriteTarget(fileName);
    } catch (const EVorFileError& e) {
        Error = e.ErrorNumber;
        Refused = e.Found;
        return;
    }
    Folder = FolderOf(Target);
    Leaf = LeafOf(Target);
    const int dir = ::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        Error = errno;
        return;
    }
    folder_ = std::make_shared<TFdGuard>(dir);
    if (const std::optional<TVorFileKey> key = FileKeyOf(dir)) FolderKey = *key;
    LookUp();
}

TCheckedFile::TCheckedFile(int folder, const std::string& leaf) : Leaf(leaf) {
    const int dir = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) {
        Error = errno;
        return;
    }
    folder_ = std::make_shared<TFdGuard>(dir);
    Folder = PathOf(dir);
    Target = Joined(Folder, leaf);
    if (const std::optional<TVorFileKey> key = FileKeyOf(dir)) FolderKey = *key;
    LookUp();
}

TCheckedFile TCheckedFile::Again() const {
    TCheckedFile again;
    again.Target = Target;
    again.Folder = Folder;
    again.Leaf = Leaf;
    again.FolderKey = FolderKey;
    again.folder_ = folder_;
    again.lookOnly_ = lookOnly_;
    if (folder_) again.LookUp();
    else again.Error = Error;
    return again;
}

void TCheckedFile::LookUp() {
    const int dir = FolderFd();
    if (Leaf.empty() || Leaf == "." || Leaf == "..") {
        Error = EISDIR;
        return;
    }
    // Looked at before it is opened: a FIFO or a device is never opened.
    struct stat seen {};
    if (::fstatat(dir, Leaf.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        Error = errno;
        return;
    }
    if (S_ISLNK(seen.st_mode)) {
        // A link put in the target's place after the name was followed.
        Error = ELOOP;
        return;
    }
    if (!S_ISREG(seen.st_mode)) {
        St = seen;
        return;
    }
    // The name was followed once; a link that takes the target's place now is not followed again. A look only opens
    // it O_PATH: that reads nothing, so no lease is broken, and a link put there is opened as the link.
    const int fd = lookOnly_ ? ::openat(dir, Leaf.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW)
                             : OpenPastLease(dir, Leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        Error = errno;
        return;
    }
    fd_ = std::make_shared<TFdGuard>(fd);
    if (::fstat(fd, &St) != 0) return;
    if (S_ISLNK(St.st_mode)) Error = ELOOP;
    if (!S_ISREG(St.st_mode)) return;
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    if (!key) {
        Error = errno;
        return;
    }
    Key = *key;
    if (!TakeAccess()) {
        Error = ESTALE;
        return;
    }
    Valid = true;
    struct stat folder {};
    if (::fstat(dir, &folder) == 0 && ForeignInSharedFolder(folder, St)) Refused = Refusal(Target, St, folder.st_uid);
}

bool TCheckedFile::TakeAccess() {
    std::optional<TVorFileAccess> access;
    if (!lookOnly_) {
        access = fileaccess::AccessOf(Fd());
    } else if (std::optional<std::string> acl = LookedAcl()) {
        access = TVorFileAccess{Key, static_cast<mode_t>(St.st_mode & 07777), St.st_uid, St.st_gid, std::move(*acl)};
    } else if (errno == ESTALE) {
        return false;
    }
    // An ACL that cannot be read is one that grants no one but the owner.
    Access = access.value_or(TVorFileAccess{Key, static_cast<mode_t>(St.st_mode & 07777), St.st_uid, St.st_gid, "?"});
    Trust = journal::TTrust::Of(Access);
    return true;
}

std::optional<std::string> TCheckedFile::LookedAcl() const {
    // fgetxattr refuses an O_PATH descriptor on many kernels; its name under /proc leads to this very file.
    const std::string self = "/proc/self/fd/" + std::to_string(Fd());
    std::optional<std::string> acl = fileaccess::AclAtPath(self, true);
    if (acl || errno != ENOENT) return acl;
    // No /proc: the name in the checked folder, as the folder's path is found (a thread's working folder moved there),
    // never the whole path, whose folders may have been renamed or swapped since; a link not followed, and what it read
    // only where the name leads to this file before and after the read (someone may put another file there meanwhile).
    const auto stillNamed = [this] {
        const TFdGuard named(::openat(FolderFd(), Leaf.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW));
        const std::optional<TVorFileKey> now = named.Get() >= 0 ? FileKeyOf(named.Get()) : std::nullopt;
        return now && *now == Key;
    };
    std::optional<std::string> read;
    int err = ESTALE;  // (errno is the asking thread's own: told back by hand)
    const bool asked = InFolder(FolderFd(), [&] {
        if (!stillNamed()) return;
        std::optional<std::string> got = fileaccess::AclAtPath(Leaf, false);
        const int gotErr = errno;
        if (!stillNamed()) return;
        read = std::move(got);
        err = gotErr;
    });
    if (!asked) return std::nullopt;
    errno = err;
    return read;
}

namespace {

// Whether statx tells the file open as `fd` (O_PATH will do) append only or immutable; false where the file system
// does not tell.
bool SealedAsLooked(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, 0, &sx) != 0) return false;
    constexpr uint64_t kSealed = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    return (sx.stx_attributes & sx.stx_attributes_mask & kSealed) != 0;
}

}  // namespace

bool TCheckedFile::StillNamed() const {
    if (!Valid) return false;
    const int fd = ::openat(FolderFd(), Leaf.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    TFdGuard guard(fd);
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    return key && *key == Key;
}

bool TCheckedFile::ReadOnly() const {
    if (!Valid) return false;
    // Its mode as it is now: a question may have been open a while.
    struct stat now {};
    if (::fstat(Fd(), &now) != 0) return false;
    if ((now.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // Append only or immutable: no one may write it over, root included, whatever access(2) says of append only. The
    // inode flags' ioctl needs a descriptor open for reading; a look only has statx tell them.
    if (lookOnly_ ? SealedAsLooked(Fd()) : fileaccess::Sealed(Fd())) return true;
    // Asked of this very file, through its descriptor; without /proc, of
    // the name in its folder, which the caller has just checked.
    const std::string self = "/proc/self/fd/" + std::to_string(Fd());
    if (::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0) return false;
    if (errno != ENOENT) return true;
    return ::faccessat(FolderFd(), Leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0;
}

bool TCheckedFile::CopyUp() {
    // The overlay file system's magic number (linux/magic.h).
    constexpr int64_t kOverlayMagic = 0x794c7630;
    struct statfs system {};
    if (!Valid || ::fstatfs(Fd(), &system) != 0 || static_cast<int64_t>(system.f_type) != kOverlayMagic) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd());
    const int fd = OpenPastLease(AT_FDCWD, self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    // What cannot be written is the save's to fail on, as before; a lease still held fails it here.
    if (fd < 0 && errno == EWOULDBLOCK) ThrowFileError("Cannot save file", Target, ffLeased);
    if (fd < 0) return false;
    ::close(fd);
    struct stat st {};
    const std::optional<TVorFileKey> key = FileKeyOf(Fd());
    if (::fstat(Fd(), &st) != 0 || !S_ISREG(st.st_mode) || !key || *key == Key) return false;
    St = st;
    Key = *key;
    TakeAccess();
    return true;
}

int TCheckedFile::OpenForWriting(const std::string& fileName) const {
    if (!Valid) ThrowFileError("Cannot save file", fileName, Error != 0 ? Error : EBADF);
    const std::string self = "/proc/self/fd/" + std::to_string(Fd());
    int fd = OpenPastLease(AT_FDCWD, self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
        // No /proc: the name in the folder, and only if it still leads to this file.
        fd = OpenPastLease(FolderFd(), Leaf.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    }
    if (fd < 0 && errno == ELOOP) ThrowFileError("Cannot save file", fileName, ffReplaced);
    if (fd < 0) ThrowOpenError("Cannot save file", fileName, errno);
    TFdGuard guard(fd);
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    if (!key) ThrowFileError("Cannot save file", fileName, errno);
    if (*key != Key) ThrowFileError("Cannot save file", fileName, ffReplaced);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowFileError("Cannot save file", fileName, errno);
    return guard.Release();
}

}  // namespace vor::fileio
