#pragma once
// Who may read and write a file, and how a save gives the files it makes exactly the access they are to have, always
// through a descriptor of the file meant, never its name (docs/saving.md, "Who may read, write and settle a file" and
// "Who may read the text").

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "text/saving/save_journal.h"

namespace vor {

// A file's access as read from its descriptor: its key (which file it is), its mode bits (permission, set-id and
// sticky), owner and group, and its access ACL as the system stores it (the attribute system.posix_acl_access; empty
// where the file has none beyond its mode).
struct TVorFileAccess {
    TVorFileKey File;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    std::string Acl;
    bool operator==(const TVorFileAccess&) const = default;
};

namespace fileaccess {

// The name of the access ACL's extended attribute.
inline constexpr const char* kAclAttribute = "system.posix_acl_access";

// The access of an open file; nothing where it cannot be examined.
std::optional<TVorFileAccess> AccessOf(int fd);

// The raw access ACL of an open file: "" where it has none (or its file
// system keeps none), nothing (errno set) where it cannot be read.
std::optional<std::string> AclOf(int fd);
// The same of the file `path` names (`follow`: a link followed), for a descriptor that cannot be read from (O_PATH),
// whose name under /proc/self/fd leads to the very file; a failure's errno is the call's (ENOENT: nothing there).
std::optional<std::string> AclAtPath(const std::string& path, bool follow);

// Gives a file this process made its mode alone: an access ACL that a folder's default ACL gave it is removed, then
// `mode` is set. False with errno set when either fails.
bool OnlyItsMode(int fd, mode_t mode);

// Sets an open file's ACL to `acl` (raw, as AclOf answers; "": none beyond the mode) and then its mode to `mode`; named
// entries under a mode without group bits each give nothing, under a mask r--. A step that only narrows never fails
// it: where the file already carries that ACL (none, on a file system that keeps none or shows every file as
// another's), a failed call to set it is no failure. False with errno set on any other failure.
bool SetAclAndMode(int fd, const std::string& acl, mode_t mode);

// Who may read and write a file, exactly as the kernel decides it from its owner, group, mode and ACL, which it reads
// only where the group bits are not empty (docs/saving.md); an ACL that cannot be read or is malformed grants no one
// anything but root.
inline constexpr int kMayRead = 4, kMayWrite = 2;
bool Allows(const TVorFileAccess& file, uid_t user, const std::vector<gid_t>& groups, int want);
// The same for `user` with the groups the system gives that user (this process's own groups for its user).
bool Allows(const TVorFileAccess& file, uid_t user, int want);
std::vector<gid_t> GroupsOf(uid_t user);
// Whether anyone but the file's owner and root may write it (true where in doubt).
bool OthersMayWrite(const TVorFileAccess& file);

// Gives a file this process made (a save's copy or lock file of `file`) the group of `file` where it may, and access
// that lets each user read and write it only as `file` lets that user, so that whoever may write the file may settle
// its save. `write` false: no one but its owner may write it. False with errno set when its mode cannot be set.
bool ShareLike(int fd, const TVorFileAccess& file, bool write = true);

// The access of the file `leaf` in the folder open as `dir` (not a link).
std::optional<TVorFileAccess> AccessAt(int dir, const std::string& leaf);

// The access of a file made anew where the known one went: `mode` (what it would have otherwise) narrowed to the known
// file's permission bits, without set-id or sticky bits; the known file's ACL entries only, under that mask; where its
// group `group` is not the known one's, nothing for that, and for others no more than the known group had.
TVorFileAccess Bounded(const TVorFileAccess& known, mode_t mode, gid_t group);

// Whether no user may read `file` who may not read `bound`, each as the kernel decides (a file's owner always: it may
// give itself the right): a user either file names with the groups the system gives that user, any other user (or one
// the system does not know) in whatever groups; false where `file`'s ACL cannot be read.
bool ReadersWithin(const TVorFileAccess& file, const TVorFileAccess& bound);
// The same for writing: whether no user may write `file` who may not write `bound`.
bool WritersWithin(const TVorFileAccess& file, const TVorFileAccess& bound);

// Gives an open file back the set-user-id and set-group-id bits that a write took: the kernel clears them at a write,
// or a cut, by anyone but root. `before`: its mode, owner and group right before the write. Only where this process
// owns the file or is root (no one else may change its mode), its owner, group and the rest of its mode are still
// those, and each bit it lacks is one a write clears; nothing else of it changes, so no one gains access. Another mode,
// owner or group seen here is its changer's and stays, the bits that change took included. What cannot be seen is
// undone: a change that only takes a bit a write had already taken (a `chmod u-s` during a write in place), and a
// `chmod` or `chgrp` by root between this look and the `fchmod` (after a `chgrp` the set-group-id bit comes back for
// the group root just gave). False with errno set where that mode cannot be set.
bool KeepSetIdBits(int fd, const struct stat& before);

// Whether the inode flags of an open file keep its content from being written over: append only or immutable
// (chattr +a, +i). False where the file system keeps no flags.
bool Sealed(int fd);

// Copies the inode flags (not immutable, append only) and extended attributes of one open file to another, except the
// access ACL (the caller's: SetAclAndMode). What the process may not read or set (trusted.*, some security.*, another's
// flags), or the file system of `to` does not keep, is left out (KeptOf tells). 0, or the error of any other failure.
int CopyAttributes(int from, int to);

// Every extended attribute of an open file this process may read, by name, and under "" its inode flags where kept (not
// those of its layout: extents, data in the inode, huge file); nothing where they cannot be listed.
std::optional<std::map<std::string, std::string>> KeptOf(int fd);

}  // namespace fileaccess
}  // namespace vor
