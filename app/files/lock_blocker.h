#pragma once
// What lies under a lock file's name instead of a lock file, described for the person who is to remove it: the save lock
// only tells that something blocks it, and where.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vor {

// What lies under a lock file's name instead of a lock file, looked at without following it, for the person who is to
// remove it: what it is, whose it is, and whose folder it lies in. Whoever may write a folder may remove its entries;
// in a sticky folder (mode 1000, as shared folders mostly are) only an entry's owner, the folder's owner and root.
struct TVorLockBlocker {
    enum class TKind {
        Unknown,  // gone since, or a lock file's shape again
        Folder,
        SymbolicLink,
        Pipe,
        Device,
        Socket,
        LinkedFile,       // a file with other names (hard links) too
        FileWithContent,  // a file of one name that is not empty
    };
    std::string Path;
    TKind Kind = TKind::Unknown;
    bool HaveOwner = false;
    uid_t Owner = 0;
    bool HaveFolder = false;  // its folder could be looked at
    uid_t FolderOwner = 0;
    bool FolderSticky = false;
    // A folder goes only with all it holds, and removing a folder's entries needs write permission on that folder (its
    // owner may give it himself), in a sticky one the entry's or the folder's ownership. So for a folder that holds
    // entries: which of its owner and its folder's owner may remove everything in it, at any depth (root always may).
    enum class TContent { Empty, Holds, Unreadable };
    TContent Content = TContent::Empty;
    std::vector<uid_t> MayEmpty;
};
// Looks at what lies at `path` now (lstat, and its folder's stat), and what a folder there holds, without following
// links and only so far (kBlockerEntryLimit entries, nested folders included: beyond them no one but root is said to be
// able to empty it).
inline constexpr int kBlockerEntryLimit = 400;
TVorLockBlocker DescribeLockBlocker(const std::string& path);

}  // namespace vor
