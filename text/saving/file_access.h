#pragma once
// Who may read and write a file, and how a save gives the files it makes
// exactly the access they are to have. Everything is read from and set
// through a descriptor of the file meant, never its name: a name may lead
// elsewhere by the time it is used again.
//
// A file made in a folder with a default ACL inherits that ACL's entries;
// every file a save makes loses them (OnlyItsMode), and takes only the
// entries of the file it replaces, or none.
//
// Where a save writes another file than the one its document knew (a file
// that took the name, a file gone and made anew), the text may reach no one
// the known file kept out: the file gets no wider mode than the known one's
// (never set-id bits), only the known one's ACL entries, and the known
// one's group bits only where it has the known one's group (Bounded).

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "text/saving/save_journal.h"

namespace vor {

// A file's access as read from its descriptor: its key (which file it is),
// its mode bits (permission, set-id and sticky), owner and group, and its
// access ACL as the system stores it (the attribute system.posix_acl_access;
// empty where the file has none beyond its mode).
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

// Gives a file this process made its mode alone: an access ACL that a
// folder's default ACL gave it is removed, then `mode` is set. False with
// errno set when either fails (a file system without ACLs has none to
// remove).
bool OnlyItsMode(int fd, mode_t mode);

// Sets an open file's ACL to `acl` (raw, as AclOf answers; "": none beyond
// the mode) and then its mode to `mode`, which narrows the ACL's mask (or
// group entry), owner and other entries to the mode's bits. False with
// errno set on a failure.
bool SetAclAndMode(int fd, const std::string& acl, mode_t mode);

// The access a file that is not the known one may have when the text goes
// into it: `mode` (what the file would have otherwise) narrowed to the
// known file's permission bits, without set-id or sticky bits, and without
// group bits where the file's group `group` is not the known one's; the
// known file's ACL entries only.
TVorFileAccess Bounded(const TVorFileAccess& known, mode_t mode, gid_t group);

// Copies the extended attributes of one open file to another, except the
// access ACL (which the caller sets: SetAclAndMode). Attributes the process
// may not read or set (trusted.*, some security.*), or that the file system
// of `to` does not keep, are left out. 0, or the error of any other
// failure.
int CopyAttributes(int from, int to);

}  // namespace fileaccess
}  // namespace vor
