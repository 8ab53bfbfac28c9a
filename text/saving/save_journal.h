#pragma once
// The files of an in-place save on disk: how they are named, which file they belong to, how a running save holds them
// and how others tell that it still runs. The writer (text_file) makes them; the recovery (interrupted_save) finds and
// settles them. Names carry the file's key, never only its name, so that no other file is taken for it; inode and birth
// time match only where the place proves it, elsewhere the full key must (KeyNamesFile). The naming scheme, the kinds,
// the locks and why: docs/saving.md, "A save's files" and "Finding a file's saves again".
//
//     .STEM.vor-KIND-PID-DEVICE-INODE-BIRTH-SUFFIX    KIND: save, backup, new, record or note

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

// Whether the key a name carries is the file's: the same inode and birth time, and (unless the name lies beside the
// file, `besideFile`, see BesideFile) the same device.
bool KeyNamesFile(const TVorFileKey& named, const TVorFileKey& file, bool besideFile);

struct TVorFileAccess;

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
    // Whether the folder's listing told that the entry is no regular file (a FIFO, a folder, a symbolic link, a device);
    // false where it did not tell. A save makes only regular files.
    bool NotRegular = false;
    // The save it belongs to (only with a key).
    TSaveId Id() const { return {Pid, Key.value_or(TVorFileKey{}), Suffix}; }
};

inline constexpr size_t kSuffixSize = 6;
// The suffix that ends one of our names (a filled-in mkostemp pattern too).
inline std::string SuffixOf(const std::string& path) {
    return path.size() < kSuffixSize ? std::string() : path.substr(path.size() - kSuffixSize);
}

// The name in `dir` of the save's file of that kind; a suffix of "XXXXXX" makes a pattern for mkostemp.
std::string NameFor(const std::string& dir, const std::string& stem, TKind kind, const TSaveId& id);
// The mkostemp pattern of a temporary file in `dir` of this process for the file (or folder) with that key.
std::string TempPattern(const std::string& dir, const std::string& stem, const TVorFileKey& key);
// The entry a folder entry's name makes; nothing when it is not one of ours.
std::optional<TEntry> ParseLeaf(std::string_view leaf);
struct TTrust;
// Our entries in the folder open as `dir` (O_PATH will do) but the saves' temporary files, read through that
// descriptor; their paths begin with `path`, the folder's path as it was found. Only those `belongs` takes (by their
// names and what the listing tells of their kind, `TEntry::NotRegular`), and with a `trust` only those of an owner it
// accepts: one look at each, before anything else is made of it. None when it cannot be read.
std::vector<TEntry> EntriesIn(int dir, const std::string& path, const std::function<bool(const TEntry&)>& belongs = {},
                              const TTrust* trust = nullptr);
// The same for the folder at `path`, opened once.
std::vector<TEntry> EntriesIn(const std::string& path);
// The path of the file of another kind of the same save, beside `path`.
std::string Sibling(const std::string& path, TKind kind);

// A note: the folder of the save's other files and the file's path ("" in
// a note of an earlier version, which named the folder only).
struct TNote {
    std::string Folder;
    std::string File;
};
std::string FormatNote(const TNote& note);
std::optional<TNote> ParseNote(std::string_view text);

// Whether the folder `dir` is the file's own folder `fileFolder` (`file` the file's stat), on the file's file system,
// and not the cache folder (`cache`, null where there is none), which keeps saves of files on every disk: its entries
// then lie beside the file and match it whatever device number their names carry.
bool BesideFile(const struct stat& dir, const struct stat& fileFolder, const struct stat& file,
                const struct stat* cache);
// The same for the file's own folder, open as `dirfd`: on the file's file system, and not the cache folder.
bool BesideFile(int dirfd, const struct stat& file, const std::string& cache);

// Whose files a save of a file may have made: this user, the file's owner, and every user whom the file's access lets
// write it (fileaccess::Allows), never by a group alone, nor an owner this process cannot tell (Unmapped). Without the
// file's access, this user's alone. Each owner is decided once (one look-up of the user database) per trust.
struct TTrust {
    std::shared_ptr<const TVorFileAccess> File;
    mutable std::map<uid_t, bool> Decided;
    mutable int64_t Overflow = -2;  // the user unmapped owners show as, -1 for none (-2: not yet asked)
    mutable int64_t Self = -1;      // this process's user, asked once (a system call per entry costs a listing's worth)
    static TTrust Of(const TVorFileAccess& file);
    bool Accepts(const struct stat& st) const;
    // Whether the owner is one a user namespace other than the machine's does not map (a writer or a stranger).
    bool Unmapped(const struct stat& st) const;
};

// Opens a file the writer made, `leaf` in the folder open as `dir`, for a look at it: a regular file (not a link) that
// `trust` accepts, judged by its owner (in `st`) before it is opened. -1 otherwise (errno EPERM when it is not one).
int OpenOurFile(int dir, const std::string& leaf, const TTrust& trust, struct stat& st, int flags);

// Gives a file a save made `mode`. Where the file system sets no modes (a FUSE one such as fusefat gives ENOSYS, others
// EOPNOTSUPP or EPERM), the mode it shows for its files stands where it lets no one but the owner do more than `mode`
// does, without set-id bits. False, errno set, otherwise.
bool SetMadeFileMode(int fd, mode_t mode);

enum class TLock { Held, Busy, Unsupported };
// Takes the save's lock on a file it made (writable), retrying while another holds it (another opening looks at it)
// for up to `waitMilliseconds`, or what the running TVorWaitAllowance leaves if less.
TLock LockForSave(int fd, int waitMilliseconds);
// Takes the lock without waiting: so an opening keeps other openings off a
// save's files while it settles them (the descriptor must be writable).
TLock TryLock(int fd);
enum class THolder { None, Someone, Unknown };
// Whether another open file holds a lock on it; asks, takes nothing.
THolder LockHolder(int fd);

// Whether the save of process `pid` whose file last changed at `changed` may still run: a process of that id runs (a
// zombie has ended) and started before then (a later one merely reuses the id). This process's own saves are known
// exactly. In doubt, true.
bool SaveMayStillRun(uint64_t pid, const std::string& suffix, const struct timespec& changed);

enum class TMaker { Ended, Running, Unreadable, Foreign };
// Whether the file `leaf` in the folder open as `dir` (one `trust` accepts) was made by a save that has ended: no lock
// is held on it, and its process cannot still run. Foreign when it is a regular file `trust` does not accept (another
// user's: no save this user may settle made it), Unreadable when it cannot be opened or is no regular file. `byLock`:
// where the file system keeps locks, the lock alone tells (a failed save's process may live on).
TMaker MakerOf(int dir, const std::string& leaf, uint64_t pid, const std::string& suffix, const TTrust& trust,
               bool byLock = false);
// Removes the temporary files in the folder open as `dirfd` of ended saves that carry one of `keys` (the file's and,
// for an ordinary save, its folder's), matched as KeyNamesFile does (`besideFile`: the folder is the one they lie
// beside): as a save does it, the first few (the next opening removes the rest). Every step is relative to `dirfd`.
void RemoveEndedTemporaries(int dirfd, const std::vector<TVorFileKey>& keys, const TTrust& trust, bool besideFile);
// The same for the first `looks` temporary files in the folder open as `dir` that `belongs` takes for the file's.
void RemoveEndedTemporaries(int dir, const std::function<bool(const TEntry&)>& belongs, const TTrust& trust,
                            size_t looks = SIZE_MAX);
// The key of the file or folder at `path` (a folder's, for the temporary
// files of a file not made yet); nothing when the path leads nowhere.
std::optional<TVorFileKey> KeyOfPath(const std::string& path);

// This process's saves say while they run.
void SaveStarted(const std::string& suffix);
void SaveEnded(const std::string& suffix);

}  // namespace journal
}  // namespace vor
