#pragma once
// The file reader and writer. Files are read whole, as bytes (lines are cut only at CR and LF); only regular files are
// read or replaced. Saving never leaves a half-written file in the target's place: it renames a synced temporary file
// over it, or writes in place as a journal; docs/saving.md tells the steps and why each comes where it does.
//
// A file-size limit (setrlimit) makes a write fail with EFBIG, reported as an error like any other, provided the
// program ignores SIGXFSZ, whose default action would end it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "base/object.h"
#include "text/saving/file_error.h"
#include "text/file_stamp.h"
#include "text/line_limit.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_record.h"

namespace vor {

// What lies under a name now, looked at without opening it (O_PATH: a FIFO or a device is never opened, another program's
// lease on a file is neither broken nor waited for): where the name leads, what is there, and a regular file's key and
// stamp.
TVorFoundFile FoundUnder(const std::string& fileName);

// Line-break kinds of the file path, with their stored codes. Any other code may occur in a kind field (the write kind
// is a plain number); it writes CR LF.
enum class TVorLineBreakKind : int32_t {
    lbkNone = 0,      // nothing read yet
    lbkAsLoaded = 1,  // write kind only: the kind found on loading
    lbkCrLf = 2,
    lbkCr = 3,
    lbkLf = 4,
};
using enum TVorLineBreakKind;

// Whether the regular file under the name is read-only by the writer's one rule (fileio::TCheckedFile::ReadOnly): no
// write-permission bit (even where the process could write anyway, as root can), append only or immutable, or not
// writable for this process. The name is looked up as a save looks it up, the file then asked through its descriptor,
// which only looks (fileio::TCheckedFile::LookOnly): another program's lease on it is neither broken nor waited for.
// For a name chosen apart from a save (the overwrite question, printing to a file): the writer asks the file it
// checked, never a name again.
bool IsFileReadOnly(const std::string& fileName);

// The process's file-creation mask, read without changing it (changing and
// restoring it would race with other threads). 022 when it cannot be read.
mode_t ProcessUmask();

// How far a committed save reached: its new content is in place either way, but a folder that could not be synced may
// lose the new name in a power loss (the file then has its old content again); or files the save made were no longer
// under their names at its end (someone renamed them away or put others there), and stay where they are.
enum class TVorSaveDurability { sdSynced, sdFolderNotSynced, sdCopiesMovedAway };

namespace detail {
using TWriteFunction = ssize_t (*)(int, const void*, size_t);
// Writes all `size` bytes, retrying after a signal. A failure, or a write
// that makes no progress, throws EVorFileError naming the file.
void WriteFully(int fd, const char* data, size_t size, const std::string& fileName, TWriteFunction write);

}  // namespace detail

// What the file reader and writer share: the line break and a byte buffer.
class TVorEditFiler : public TVorObject {
public:
    static constexpr int32_t kInitialBufferSize = 16384;

    TVorEditFiler();
    ~TVorEditFiler() override = default;

    // lbkCr gives CR, lbkLf gives LF, anything else CR LF.
    void SetLineBreakStyle(TVorLineBreakKind kind);
    TVorLineBreakKind LineBreakKind() const { return lineBreakKind_; }
    const std::string& LineBreak() const { return lineBreak_; }

protected:
    std::string lineBreak_;
    TVorLineBreakKind lineBreakKind_ = lbkNone;
    std::string buffer_;
};

// Reads a whole file at once and hands it out line by line.
//
// A line longer than maxLineBytes (lines end at CR and at LF) refuses the file with ffLineTooLong, as soon as the
// reader can tell: it follows the length of the line it reads, and once a line has grown long it looks ahead in the
// file without keeping the bytes, so a file of one huge line is refused before its memory is taken. A file that starts
// with a UTF-16 byte-order mark or names its own encoding ("{%encoding ") is not followed: its bytes are no UTF-8 lines
// until they are decoded. Other text grows, if at all, when it is decoded (Windows-1252), so a line refused here is too
// long for the document as well.
class TVorEditFileReader : public TVorEditFiler {
public:
    // Throws EVorFileError when the file is not a regular file, cannot be
    // opened or read, or holds a line that is too long.
    explicit TVorEditFileReader(const std::string& fileName, int64_t maxLineBytes = kVorMaxLineBytes);

    // The file read: where its name led (links followed) and its key, and its stamp, both taken from the descriptor
    // read before the first byte was read (a program that writes the file meanwhile leaves another stamp). No key where
    // the file could not be examined.
    const std::optional<TVorKnownFile>& File() const { return file_; }
    const TVorFileStamp& Stamp() const { return stamp_; }

    // No byte left.
    bool Eof() const { return position_ >= size_; }
    // The next line without its break (LF CR is two breaks, as in SplitLinesLfCrAsTwoBreaks). The kind of the break
    // read becomes the reader's kind (2 CR LF, 3 CR, 4 LF). At the end it answers the empty string.
    std::string ReadLine();
    int64_t FileSize() const { return size_; }
    // Hands the unread rest of the file over (without a copy when nothing was read yet); the reader is then at its end.
    std::string TakeText();

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
    std::optional<TVorKnownFile> file_;
    TVorFileStamp stamp_;
};

// How a writer puts its content in place: as the file allows (see the top of this file), or always through the existing
// file in place (the file must exist), as putting a backup back does.
enum class TVorWriteWay { wwAsFileAllows, wwInPlace };
using enum TVorWriteWay;

class TVorSaveLock;
namespace fileio {
class TCheckedFile;
class TFdGuard;
}

// How a save checks what it writes over.
struct TVorWriteOptions {
    TVorWriteWay Way = wwAsFileAllows;
    // The stamp the file had when the caller last read or wrote it; compared under the save lock when it is taken and
    // right before the file is written (else ffChanged, nothing written). None: not compared. A file gone is written
    // anew.
    std::optional<TVorFileStamp> Expected;
    // The file the save is about, as the caller last read or wrote it: the save writes only that file, in that folder
    // (else ffReplaced, or ffChanged for a regular file of one link there; see CheckKnown). Without a key: nothing lay
    // there, and the name is taken only while still free. None: the file the name leads to now (the settings file).
    std::optional<TVorKnownFile> Known;
    // The save puts a backup back: its record says so.
    bool Restore = false;
    // The backups of the file's interrupted saves the document knew of: asked about no more once this save succeeded
    // (every other is then asked about as changed; detail::EndSavesAfterSave).
    std::vector<std::string> KnownSaves;
    // The backup whose content a restore puts back: its save is the restore's caller's to remove.
    std::string Restores;
    // The file's save lock, taken already by the caller (who checked the file under it); none: the writer takes it,
    // waiting for another instance's save as TVorSaveLock::Take does.
    std::shared_ptr<TVorSaveLock> Lock;
};

// Writes lines for a target file and puts them in its place on Commit; without Commit the target keeps its old content
// and no temporary file stays behind. The name is looked up once (fileio::TCheckedFile); every later step goes through
// the descriptors found, under the file's save lock (docs/saving.md, "What a save checks").
class TVorEditFileWriter : public TVorEditFiler {
public:
    // A symbolic link is written through to the file it names. Throws EVorFileError, before anything is written, when
    // the target is no regular file, is read-only or foreign, is held by another save past the wait (EBUSY), is not as
    // expected (ffChanged), or when the temporary file or backup cannot be made.
    explicit TVorEditFileWriter(const std::string& fileName, TVorWriteOptions options = {});
    // Writes the file already looked up and checked (a restore): never through its name again.
    TVorEditFileWriter(const std::string& fileName, const fileio::TCheckedFile& file, TVorWriteOptions options);
    // Writes the name looked up in a folder already checked (TCheckedFile(folder, leaf)), the file there or not.
    TVorEditFileWriter(const fileio::TCheckedFile& file, const std::string& fileName, TVorWriteOptions options = {});
    ~TVorEditFileWriter() override;

    // How many suffixes an in-place save takes at most while things it may not remove keep taking its copies' names.
    static constexpr int kMaxSuffixes = 8;
    // Lines are gathered into writes of this size (a large file would otherwise take thousands of small system calls).
    static constexpr size_t kWriteBufferSize = size_t{1} << 18;
    // Writes of at least this many bytes are handed to the disk at once (the commit's sync then has less to wait for).
    static constexpr size_t kEarlyWriteBytes = size_t{1} << 18;

    // Appends the text and the line break; flushes first when they do not fit
    // the buffer, and grows the buffer for a line larger than it.
    void WriteLine(std::string_view text);
    // Appends bytes as they are (no line break); a block larger than the buffer is written at once.
    void WriteBytes(std::string_view bytes);
    void Flush();
    // Flushes, syncs and puts the new content in the target's place. Throws EVorFileError on failure (the target keeps
    // its old content). A folder that cannot be synced after the new content took the target's place is no failure: the
    // answer says so.
    TVorSaveDurability Commit();

    // The temporary file, or when writing in place the backup of the old content; empty once committed or discarded.
    const std::string& TempName() const { return inPlace_ ? backupName_ : tempName_; }
    bool WritesInPlace() const { return inPlace_; }
    // The stamp of what the save wrote, taken under its lock once committed
    // (the next save compares the file with it); none before.
    const TVorFileStamp& WrittenStamp() const { return writtenStamp_; }
    // The file the save wrote (its target and key), once committed: what
    // the next save of the document knows (TVorWriteOptions::Known).
    const std::optional<TVorKnownFile>& WrittenFile() const { return writtenFile_; }

private:
    void Open(const fileio::TCheckedFile& file, bool exists);
    // The file looked up is the one the caller knew (Known), in the folder
    // it knew, or nothing is there; else throws ffChanged or ffReplaced.
    void CheckKnown(const fileio::TCheckedFile& file) const;
    // Another file, or something else, under the name in the checked folder (`now`): ffChanged for a regular file of
    // one link that an answer could let the save write (not another's in place, not one wider than the known file, not
    // one this user may not write), else ffReplaced; with it.
    [[noreturn]] void ThrowNameTaken(const fileio::TCheckedFile& now) const;
    // Throws `failure`, carrying what was found.
    [[noreturn]] void ThrowFound(TVorFileFailure failure, TVorFoundFile found) const;
    // Under the lock: the name in the checked folder still leads to the file looked up, and the file is as the caller
    // expects (or as it was when the lock was taken).
    void CheckTarget(const TVorFileStamp& expected);
    // False, with nothing made, where the target exists and the folder takes no new file, or the new file does not come
    // out with the target's owner, group, mode, ACL, flags and attributes (the caller then goes in place, as why_ says).
    bool OpenReplacement(const struct stat* old);
    void OpenInPlace();
    // Writes bytes to the temporary file (the replacement, or when writing
    // in place the new content that is copied over the target at the end).
    void WriteOut(const char* data, size_t size);
    // How long a save waits for the lock on a file it made.
    static constexpr int kLockWaitMilliseconds = 10000;

    // A new temporary file in the folder open as `dirfd` (whose path is `dir`, for names and messages) named after the
    // target and this process (and the target's key when writing in place), held locked while it is open; its path, or
    // "" with errno set when it cannot be made. Temporary files of ended saves of the file there go first (`beside`:
    // the folder is the file's own). Throws when the lock cannot be had.
    std::string TryMakeTempIn(int dirfd, const std::string& dir, bool beside, int& fd);
    // Takes the save's lock on a file it made in `dir`; when another holds
    // it past the wait, removes the file and throws.
    void HoldLock(int& fd, int dir, const std::string& name);
    // Closes and removes a file the save just made in `dir`.
    static void DropMadeFile(int& fd, int dir, const std::string& name) noexcept;
    // Gives a file the save made the file's group and no more open a mode than the file's; else removes it and throws.
    void ShareLikeTarget(int& fd, int dir, const std::string& name);
    // The cache folder, made where missing and opened once; -1 with errno set where it cannot be had (`why`: which step).
    int CacheFolderFd(TVorFoundFile* why = nullptr);
    int NoteFolderFd() const;
    // Writes the note that names the folder of the save's files (open as `folderOfFiles`) and the file, where it can;
    // its suffix becomes the save's. 0, or the error that kept it from being written (`why`: a step of the cache
    // folder's path found wanting).
    int WriteNote(int folderOfFiles, TVorFoundFile& why);
    // This process's saves no longer run.
    void EndSaves() noexcept;
    // Leaves the save's note (else throws ffNoNote), makes the complete, synced backup of the old content under its
    // temporary name in the folder open as `dirfd` and renames it to the backup name; false with errno set when no file
    // can be made there.
    bool TryBackUpIn(int dirfd, const std::string& dir, bool beside);
    // Records the new content's size and digest beside the backup, synced.
    void WriteRecord();
    // The in-place commit: the record, then the new content over the target, then the helpers go.
    TVorSaveDurability CommitInPlace();
    // Whether a stranger's entry under the save's `name` in `dir` was removed.
    bool ClearedForUs(int dir, const std::string& name) const;
    // Takes `name` in the folder of the save's files by `take` (a call that answers 0 or its error); where a thing
    // ClearedForUs removes lay under it, once more. 0 or the error; EEXIST where a thing the save may not remove holds
    // the name (which becomes takenName_).
    template <typename TTake>
    int TakeName(const std::string& name, TTake take);
    // Renames a file the save made (open as `fd`, `name` in the folder of its files) to `to` there, as TakeName takes
    // it: 0, its error, or RenameOwn's kNotOurs*.
    int TryRenameMade(const std::string& name, const std::string& to, int fd);
    // Renames a file the save made (open as `fd`, `name` in the folder of its files) to its name of `kind` under the
    // save's suffix and takes that name, where both lead to it (else ffMovedAway). A name taken by a thing it may not
    // remove gives the save another suffix (TakeNewSuffix) and the rename is tried under that.
    void GiveMadeItsName(std::string& name, journal::TKind kind, int fd);
    // Gives the save another suffix where a thing it may not remove took one of its names (a stranger's folder with
    // entries, in a folder without the sticky bit, put there once the save's first file told the suffix): a new note,
    // the old one gone, and the backup and the new content made so far renamed to their names under the new suffix.
    // Before the record is named and the file touched, so that a stop at any point leaves an untouched file. Once the
    // save has had kMaxSuffixes, throws ffNamesTaken with what holds the last name taken.
    void TakeNewSuffix();
    // The status (mode, owner and group among it) of the file the save writes (the replacement, or in place the
    // file), right before its first byte: a write by anyone but root clears its set-id bits, which KeepMode gives back
    // after the last write where this user may and no one else changed them meanwhile (fileaccess::KeepSetIdBits);
    // throws where that cannot be done.
    void TakeStatBefore();
    void KeepMode();
    // Right before the rename: gives the replacement the file's owner, group, mode and ACL as they are now, read
    // through the file's descriptor (someone may have changed them while the save ran); where it cannot, the save
    // fails as ffChanged. A narrowing of the file after this look and before the rename is lost (docs/saving.md).
    void GiveTargetAccessToReplacement();
    // Puts the old content back when writing in place (its set-id bits too); false when that failed (the backup then
    // stays).
    bool RestoreInPlace() noexcept;
    // Undoes everything; noexcept so that the destructor can call it. Answers
    // false when an in-place backup had to be kept.
    bool Discard() noexcept;
    // Discards after a failure and rethrows, naming a kept backup and why the save went in place.
    [[noreturn]] void FailAndRethrow();

    TVorWriteOptions options_;
    // The file looked up (when it exists) and its folder, opened once:
    // every step of the save is taken relative to that folder.
    std::unique_ptr<fileio::TCheckedFile> checked_;
    std::shared_ptr<fileio::TFdGuard> cache_;  // the cache folder, once opened
    std::string cacheDir_;
    TVorFileStamp lockedStamp_;                      // the file's, when the lock was taken
    TVorFileStamp writtenStamp_;
    std::optional<TVorKnownFile> writtenFile_;
    std::string fileName_;  // as given, for messages
    std::string target_;
    std::string stem_;        // the target's name
    std::string tempName_;    // the replacement, or in place the new content
    std::string backupName_;  // in place: under its temporary name until complete
    std::string recordName_;  // in place: likewise
    std::string backupDir_;   // in place: where the backup and its helpers are
    int backupDirFd_ = -1;    // in place: that folder (the file's own, or the cache folder)
    bool backupBeside_ = false;
    std::string noteName_;    // in place: the note in the cache folder
    int fd_ = -1;             // the replacement, or in place the target
    int tempFd_ = -1;         // in place: the new content
    int backupFd_ = -1, recordFd_ = -1, noteFd_ = -1;
    bool targetExists_ = false;
    bool ownBeside_ = false;  // the file's folder holds its save's files beside it
    journal::TTrust trust_;  // whose files a save of the file may have made
    std::optional<TVorFileAccess> bound_;  // the known file's, for a file made anew where it went: no wider access
    TVorFileKey key_;        // in place: the target's
    journal::TSaveId id_;    // in place: this save's
    int newSuffixes_ = 0;    // in place: how many times it took another suffix
    std::string takenName_;  // in place: the last of its names that a thing it may not remove held
    bool backupNamed_ = false;  // in place: the backup is complete and under its name
    std::vector<std::string> suffixes_;  // of the files this save made, while it runs
    std::optional<TVorSavePiece> backupPiece_;  // in place: what the record names
    int64_t oldSize_ = 0;
    int64_t written_ = 0;
    struct stat statBefore_ {};  // of the file written, right before the save's first byte to it
    TVorContentHash hash_;  // in place: of the new content
    bool inPlace_ = false;
    TVorInPlace why_ = ipNot;  // why it writes in place
    bool touched_ = false;  // in place: the target's bytes have been changed
    bool committed_ = false, discarded_ = false;
};

}  // namespace vor
