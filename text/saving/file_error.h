#pragma once
// Why a file could not be read or written, and what a save found under a file's name instead of the file it was about.
// Everything that reads, writes, locks or settles a file throws these, so they sit below all of those units.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/file_stamp.h"
#include "text/saving/file_access.h"
#include "text/saving/save_journal.h"

namespace vor {

// Why a file could not be read or written, beyond the system's error number.
enum class TVorFileFailure : int32_t {
    ffSystem,      // the system refused: the error number says why
    ffNotRegular,  // a folder, a pipe or a device, not a file
    ffReadOnly,    // the file is marked read-only
    ffReplaced,    // another file took the name while it was being written
    ffNoProgress,  // the system took no bytes
    ffClosed,      // written to after it was finished or given up
    ffLineTooLong,  // a line longer than a document can hold (kVorMaxLineBytes)
    ffChanged,      // the file is not as the caller last saw it (TVorWriteOptions::Expected)
    ffForeignFolder,  // a folder the program makes for itself is not its own (Found: what lies there, whose)
    ffMovedAway,    // a file the save made was renamed or exchanged by someone before the file was touched
    ffForeign,      // another user's link or file in a shared folder (fileio::ForeignInSharedFolder; Found says which)
    ffNoNote,       // an in-place save could not leave its note in the program's own folder (Found: the step wanting)
    ffLeased,       // another program holds a lease on the file and did not give it up within the wait (EWOULDBLOCK)
    ffNamesTaken,   // an in-place save met things it may not remove under its copies' names under each of its suffixes
                    // (EEXIST; Found: what held the last name, where)
};
using enum TVorFileFailure;

// Why a save went in place (docs/saving.md, "Two ways of saving"): asked to, other links, a folder that takes no new
// file, or a new file that would not come out with the file's owner, group, mode and ACL, or its flags and attributes.
enum class TVorInPlace : int32_t { ipNot, ipAsked, ipLinks, ipFolder, ipAccess, ipKept };
using enum TVorInPlace;

// Which file a name led to: where the name led (symbolic links followed, as the writer follows them), the key of the
// file found there and of the folder it lay in (all zero where not known). What a caller knows of the file it saves
// (TVorWriteOptions::Known). Access is who could read and write the file the document was read from or last saved to: a
// save that writes another file gives the text no wider access than that: one that took the name only where it lets
// no one else read or write it (fileaccess::ReadersWithin, WritersWithin), one made anew where it went narrowed
// (fileaccess::Bounded). Its key tells which file it is of, so it stays the bound when a retry knows the file found
// instead.
struct TVorKnownFile {
    std::string Target;
    TVorFileKey Key;
    TVorFileKey FolderKey;
    std::optional<TVorFileAccess> Access;
    bool operator==(const TVorKnownFile&) const = default;
};

// What a save found under a file's name where that was not the file it was about: where the name leads now (empty where
// it cannot be followed), what lies there, and for a regular file its key, owner and stamp as found.
struct TVorFoundFile {
    std::string Target;
    mode_t Type = 0;    // the S_IFMT bits of what lies there; 0: nothing
    nlink_t Links = 0;  // its hard links
    uid_t Owner = 0;
    TVorFileKey Key;
    TVorFileKey FolderKey;
    TVorFileStamp Stamp;
    // Where the rule of shared folders refuses what lies there: the folder's
    // owner, and for a link the link's own path (Target: where it leads).
    std::optional<uid_t> SharedFolderOwner;
    std::string Link;
    // Another file than the known one, which would let someone read the text who could not read the known file
    // (MoreReaders), or write it who could not write the known file (MoreWriters).
    bool MoreReaders = false;
    bool MoreWriters = false;
    // Another regular file of one link than the known one, no wider, which this user may not write
    // (fileio::TCheckedFile::ReadOnly): no answer could let the save write it, so nothing is asked. Sealed: for its
    // inode flags, append only or immutable.
    bool ReadOnly = false;
    bool Sealed = false;
    // A step to the program's own folder (OwnFolder) that others may write (ffForeignFolder).
    bool OthersMayWrite = false;
    std::string OwnFolder;
    // The file found, as the file a retry knows; `bound` is the access of the file known before, which stays the bound
    // of what the retry may give the text.
    TVorKnownFile Known(std::optional<TVorFileAccess> bound) const {
        return {Target, Key, FolderKey, std::move(bound)};
    }
};

// A file that cannot be read, created or written. The message (for logs) names the file and the reason; the program
// tells the user from Failure, ErrorNumber (errno, for ffSystem; 0 when unknown), KeptBackup (where the old content of
// a file written in place was kept, when putting it back failed) and KeptNewContent (where the complete new content was
// kept then). A save's ffChanged carries the file it found changed (Found: the one a retry may write, Known and
// Expected taken from it), and its ffReplaced where the name leads now, where it could tell.
class EVorFileError : public std::runtime_error {
public:
    explicit EVorFileError(const std::string& message, TVorFileFailure failure = ffSystem, int errorNumber = 0,
                           std::string keptBackup = {}, std::string keptNewContent = {})
        : std::runtime_error(message),
          Failure(failure),
          ErrorNumber(errorNumber),
          KeptBackup(std::move(keptBackup)),
          KeptNewContent(std::move(keptNewContent)) {}
    TVorFileFailure Failure;
    int ErrorNumber;
    std::string KeptBackup;
    std::string KeptNewContent;
    std::optional<TVorFoundFile> Found;
    TVorInPlace InPlace = ipNot;  // why the failed save went in place
};

}  // namespace vor
