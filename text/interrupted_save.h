#pragma once
// In-place saves that were stopped half-way (the program killed, the power
// lost, or a failed save that could not put the old content back), settled
// when the file is next opened. A save's files (save_journal.h) are found by
// the file's key from any of its links: beside the link it is opened by, in
// the cache folder, and in the folder a note in the cache folder names.
//
// One save's states, as an opening finds them, and what it does:
//
//   running      one of its files is locked, or its process may still run
//                -> left alone: never asked about, removed, restored or
//                   finished
//   leftover     no backup (stopped before the backup had its name, or
//                after it was removed)
//                -> its temporary files, new content, record and note go
//   kept         the person knowingly saved over the file opened as it was
//                (the record says so)
//                -> asked about no more; the backup stays until the person
//                   removes it
//   finishable   its new content is complete (it matches the record), and
//                each block of the file holds the old or the new content at
//                its offset (so nothing else wrote the file since)
//                -> finished: the new content is written over the file
//                   through its inode (every link sees it), cut to length
//                   and synced; then the save's files go. No question.
//   finished     the file holds exactly the recorded content -> its files go
//   unchanged    the file holds the backup's content -> its files go
//   damaged      no complete new content is left, but a record is, and the
//                file is what a stopped copy leaves: the old content where
//                the new one did not reach -> the question, Restore the
//                default
//   changed      anything else: another program wrote the file since, or
//                the person saved over the damage -> the question, the
//                default keeps the file as it is, and the backup
//
// Restoring writes the backup's content over the file through its inode,
// first keeping a copy of what it replaces unless that is the old or the
// new content of the same save. Only the person's answer removes a backup
// that may hold content they had.

#include <string>
#include <vector>

namespace vor {

enum class TVorInterruptedSaveState {
    isRunning,
    isKept,
    isFinishable,
    isFinished,
    isUnchanged,
    isDamaged,
    isChanged,
};
using enum TVorInterruptedSaveState;

struct TVorInterruptedSave {
    std::string Backup;  // the old content
    TVorInterruptedSaveState State = isRunning;
};

// The file's interrupted saves that have a backup, oldest first, each with
// its state; nothing is changed. Never throws.
std::vector<TVorInterruptedSave> FindInterruptedSaves(const std::string& fileName);

struct TVorSettledSaves {
    int Finished = 0;                        // saves finished
    std::vector<TVorInterruptedSave> Asked;  // damaged or changed, oldest first: for the person
};
// Settles the file's interrupted saves that need no question: leftovers go,
// finishable saves are finished, finished and unchanged ones removed. A save
// that cannot be finished (the disk fails) stays as it is. Never throws.
TVorSettledSaves SettleInterruptedSaves(const std::string& fileName);

// Removes what ended saves of the file left and nothing needs (part of
// SettleInterruptedSaves). Never throws.
void RemoveEndedSaveLeftovers(const std::string& fileName);

// Writes the backup's content over the file in place (every hard link sees
// it) and syncs it, then removes the save's files. What the file held is
// kept first in a copy beside it (or in the cache folder) unless it is the
// old or the new content of that save; the answer names the copy ("" when
// none was made). Throws EVorFileError when that fails, or when the backup
// is not of this file or its save may still run; the backup then stays.
std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup);
// Removes a backup that the person no longer wants, with the rest of its
// save's files; false when the backup could not be removed (or its save
// may still run).
bool RemoveSaveBackup(const std::string& backup);
// The person saved over the file they opened as it was: its save is asked
// about no more, and the backup stays where it is. False when it could not
// be marked (the next opening then asks again).
bool KeepSaveBackup(const std::string& backup);
// The record beside a backup.
std::string SaveRecordOf(const std::string& backup);

}  // namespace vor
