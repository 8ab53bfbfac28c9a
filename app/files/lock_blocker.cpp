#include "app/files/lock_blocker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "text/saving/file_access.h"
#include "text/saving/file_io.h"

namespace vor {

namespace {

// Whether `user` may remove entries of the folder `st` (its owner may give himself the permission).
bool MayWriteFolder(uid_t user, const struct stat& st) {
    constexpr mode_t kGroupBits = S_IWGRP | S_IXGRP, kOtherBits = S_IWOTH | S_IXOTH;
    if (user == 0 || user == st.st_uid || (st.st_mode & kOtherBits) == kOtherBits) return true;
    const std::vector<gid_t> groups = fileaccess::GroupsOf(user);
    return (st.st_mode & kGroupBits) == kGroupBits && std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
}

struct TFolderEntry {
    struct stat St {};
    std::string Name;
};

// The entries of the open folder `fd`, looked at without following links; false where it cannot be read or holds more
// than `budget` allows (which it is lowered by).
bool EntriesOf(int fd, int& budget, std::vector<TFolderEntry>& entries) {
    const std::vector<std::string> names = fileio::LeavesIn(fd);  // "." and ".." too, where it can be read
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        TFolderEntry one{{}, name};
        if (--budget < 0 || ::fstatat(fd, name.c_str(), &one.St, AT_SYMLINK_NOFOLLOW) != 0) return false;
        entries.push_back(std::move(one));
    }
    return !names.empty();
}

enum class TEmpty { Yes, No, Unknown };

// Whether `user` may remove everything the open folder `fd` (`st`) holds, at any depth: each folder with entries
// writable for the user, in a sticky one each entry the user's unless the folder is.
TEmpty MayEmpty(uid_t user, int fd, const struct stat& st, int& budget, int depth) {
    std::vector<TFolderEntry> entries;
    if (depth > 16 || !EntriesOf(fd, budget, entries)) return TEmpty::Unknown;
    if (entries.empty()) return TEmpty::Yes;
    if (!MayWriteFolder(user, st)) return TEmpty::No;
    const bool sticky = (st.st_mode & S_ISVTX) != 0 && user != 0 && user != st.st_uid;
    for (const TFolderEntry& entry : entries) {
        if (sticky && entry.St.st_uid != user) return TEmpty::No;
        if (!S_ISDIR(entry.St.st_mode)) continue;
        const int inner = ::openat(fd, entry.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) return TEmpty::Unknown;
        const fileio::TFdGuard guard(inner);
        struct stat innerSt {};
        if (::fstat(inner, &innerSt) != 0 || innerSt.st_dev != entry.St.st_dev || innerSt.st_ino != entry.St.st_ino)
            return TEmpty::Unknown;
        const TEmpty got = MayEmpty(user, inner, innerSt, budget, depth + 1);
        if (got != TEmpty::Yes) return got;
    }
    return TEmpty::Yes;
}

// What a folder under a lock file's name holds, and which of its owner and its folder's owner (`parent`, where it could
// be looked at) may remove it with all it holds.
void DescribeContent(const std::string& path, const struct stat& st, const struct stat* parent,
                     TVorLockBlocker& found) {
    using TContent = TVorLockBlocker::TContent;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0) {
        found.Content = TContent::Unreadable;
        return;
    }
    const fileio::TFdGuard guard(fd);
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        found.Content = TContent::Unreadable;
        return;
    }
    // Whether it holds anything: its first entry.
    std::vector<TFolderEntry> first;
    int budget = 1;
    const bool whole = EntriesOf(fd, budget, first);
    if (first.empty()) {
        if (!whole) found.Content = TContent::Unreadable;
        return;
    }
    found.Content = TContent::Holds;
    // Each of them also has to take the folder out of its own folder.
    if (parent == nullptr) return;
    std::vector<uid_t> candidates{found.Owner};
    if (found.FolderOwner != found.Owner) candidates.push_back(found.FolderOwner);
    for (const uid_t user : candidates) {
        if (user == 0 || !MayWriteFolder(user, *parent)) continue;
        budget = kBlockerEntryLimit;
        if (MayEmpty(user, fd, opened, budget, 0) == TEmpty::Yes) found.MayEmpty.push_back(user);
    }
}

}  // namespace

TVorLockBlocker DescribeLockBlocker(const std::string& path) {
    using TKind = TVorLockBlocker::TKind;
    TVorLockBlocker found;
    found.Path = path;
    struct stat st {};
    // A file with no link left (unlinked) is gone, as one the look no longer finds: its holder gave it up in that
    // moment.
    if (::lstat(path.c_str(), &st) == 0 && st.st_nlink > 0) {
        found.HaveOwner = true;
        found.Owner = st.st_uid;
        if (S_ISDIR(st.st_mode)) found.Kind = TKind::Folder;
        else if (S_ISLNK(st.st_mode)) found.Kind = TKind::SymbolicLink;
        else if (S_ISFIFO(st.st_mode)) found.Kind = TKind::Pipe;
        else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) found.Kind = TKind::Device;
        else if (S_ISSOCK(st.st_mode)) found.Kind = TKind::Socket;
        else if (S_ISREG(st.st_mode) && st.st_nlink > 1) found.Kind = TKind::LinkedFile;
        else if (S_ISREG(st.st_mode) && st.st_size > 0) found.Kind = TKind::FileWithContent;
    }
    struct stat folder {};
    if (::stat(fileio::FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        found.HaveFolder = true;
        found.FolderOwner = folder.st_uid;
        found.FolderSticky = (folder.st_mode & S_ISVTX) != 0;
    }
    if (found.Kind == TKind::Folder) DescribeContent(path, st, found.HaveFolder ? &folder : nullptr, found);
    return found;
}

}  // namespace vor
