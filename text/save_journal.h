#pragma once
// The files of an in-place save on disk: how they are named, which file they
// belong to, how a running save holds them and how others tell that it
// still runs. The writer (text_file) makes them; the recovery
// (interrupted_save) finds and settles them.
//
// A save's files belong to one file, told by its key: the device and inode
// that hold it, and its birth time where the file system keeps one (an
// inode number is reused for a new file once the old one is gone; the birth
// time tells the two apart). Names carry the key, never only the file's
// name, so that no other file (of another mount, made anew under the same
// name, named like a long name's short stem) is taken for it:
//
//     .STEM.vor-KIND-PID-DEVICE-INODE-BIRTH-SUFFIX
//
// STEM is the file's name, or "vor" where that would make the name too long
// (for the person's eye only: matching goes by the key); PID the saving
// process; SUFFIX six letters or digits that one save's files share. KIND:
//     save    a temporary file, complete only once renamed (its own SUFFIX)
//     backup  the old content, complete
//     new     the new content, complete once a record names its size
//     record  the new content's size and SHA-256 (save_record.h)
//     note    in the cache folder: names the folder of the save's other
//             files, so that an opening through a link in any folder, or
//             after a move, finds them
// An ordinary save (a temporary file renamed over the file) has temporary
// files only, named ".STEM.vor-save-PID-SUFFIX".
//
// A save holds a write lock (an open-file-description lock) on every file it
// made while it runs; others only ask whether such a lock is held, which
// takes nothing from the save. Where the file system refuses locks, and
// always besides the lock, the process decides: a save may still run while
// a process of its id runs that started before its files were written.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

// Which file a save's files belong to.
struct TVorFileKey {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Birth = 0;  // nanoseconds since the epoch; 0 where the file system keeps none
    bool operator==(const TVorFileKey&) const = default;
};

// The key of an open file; nothing when it cannot be examined.
std::optional<TVorFileKey> FileKeyOf(int fd);

namespace journal {

enum class TKind { Temporary, Backup, NewContent, Record, Note };

// One save: its process, its file and the suffix its files share.
struct TSaveId {
    uint64_t Pid = 0;
    TVorFileKey Key;
    std::string Suffix;
    bool operator==(const TSaveId&) const = default;
};

// A folder entry named as above.
struct TEntry {
    std::string Path;
    TKind Kind = TKind::Temporary;
    std::string Stem;
    uint64_t Pid = 0;
    std::optional<TVorFileKey> Key;  // none for an ordinary save's temporary file
    std::string Suffix;
    // The save it belongs to (only with a key).
    TSaveId Id() const { return {Pid, Key.value_or(TVorFileKey{}), Suffix}; }
};

inline constexpr size_t kSuffixSize = 6;
// The suffix that ends one of our names (a filled-in mkostemp pattern too).
inline std::string SuffixOf(const std::string& path) {
    return path.size() < kSuffixSize ? std::string() : path.substr(path.size() - kSuffixSize);
}

// The name in `dir` of the save's file of that kind; a suffix of "XXXXXX"
// makes a pattern for mkostemp.
std::string NameFor(const std::string& dir, const std::string& stem, TKind kind, const TSaveId& id);
// The pattern of an ordinary save's temporary file in `dir`.
std::string PlainTempPattern(const std::string& dir, const std::string& stem, uint64_t pid);
// The entry a folder entry's name makes; nothing when it is not one of ours.
std::optional<TEntry> ParseLeaf(std::string_view leaf);
// Our entries in a folder; none when it cannot be read.
std::vector<TEntry> EntriesIn(const std::string& dir);
// The path of the file of another kind of the same save, beside `path`.
std::string Sibling(const std::string& path, TKind kind);

// A note: the folder of the save's other files.
std::string FormatNote(const std::string& folder);
std::optional<std::string> ParseNote(std::string_view text);

// Opens a file the writer made, for a look at it: a regular file (not a
// link) owned by this user or by `owner`. -1 otherwise.
int OpenOurFile(const std::string& path, uid_t owner, struct stat& st, int flags);

enum class TLock { Held, Busy, Unsupported };
// Takes the save's lock on a file it made (writable), retrying for up to
// `waitMilliseconds` while another holds it.
TLock LockForSave(int fd, int waitMilliseconds);
// Takes the lock without waiting: so an opening keeps other openings off a
// save's files while it settles them (the descriptor must be writable).
TLock TryLock(int fd);
enum class THolder { None, Someone, Unknown };
// Whether another open file holds a lock on it; asks, takes nothing.
THolder LockHolder(int fd);

// Whether the save of process `pid` whose file last changed at `changed`
// may still run: a process of that id runs and started before then (a later
// one merely reuses the id). This process's own saves are known exactly.
// In doubt, true.
bool SaveMayStillRun(uint64_t pid, const std::string& suffix, const struct timespec& changed);
// Whether the file at `path` (one of ours, of `owner` or this user) was
// made by a save that has ended: no lock is held on it, and its process
// cannot still run. False when it cannot be examined.
bool MadeByEndedSave(const std::string& path, uint64_t pid, const std::string& suffix, uid_t owner);
// Removes the temporary files in `dir` of ended saves of a file: of an
// ordinary save, named after `stem`; of a save in place, carrying `key`.
void RemoveEndedTemporaries(const std::string& dir, const std::string& stem, const std::optional<TVorFileKey>& key,
                            uid_t owner);

// This process's saves say while they run.
void SaveStarted(const std::string& suffix);
void SaveEnded(const std::string& suffix);

}  // namespace journal
}  // namespace vor
