#pragma once
// In-place saves that were stopped half-way (the program killed, the power
// lost, or a failed save that could not put the old content back), settled
// when the file is next opened. A save's files (save_journal.h) are found by
// the file's key from any of its links: beside the link it is opened by, in
// the cache folder, and in the folder a note in the cache folder names.
//
// Two kinds of file are copies of what the person had: the backup (the old
// content) and the complete new content (it matches the record). Neither
// goes unless the file holds it (checked after the file's sync) or the
// person chose an answer that named it.
//
// One save's states, as an opening finds them, and what it does:
//
//   running      one of its files is locked, or its process may still run
//                -> left alone, and the opening says so: never asked
//                   about, removed, restored or finished
//   unreadable   its files cannot be read (another user's, say)
//                -> left alone, and the opening says so
//   leftover     no backup (stopped before the backup had its name, or
//                after it was removed)
//                -> its temporary files, record and note go, and its new
//                   content unless that is complete and the file does not
//                   hold it
//   kept         the save is asked about no more: the person knowingly
//                saved over the file opened as it was, or a later save of
//                the file succeeded (the record says so)
//                -> nothing; its copies stay until the person removes them
//   finishable   its new content is complete, and each block of the file
//                holds the old or the new content at its offset (what a
//                stopped copy leaves, in either direction)
//                -> finished under the file's lock: the new content is
//                   written over the file through its inode (every link
//                   sees it), cut to length and synced; then the save's
//                   files go. No question.
//   unfinished   finishable, but finishing failed (a full disk, say), or
//                the file holds the new content but cannot be synced
//                -> the question, which says why and names both copies;
//                   the default opens the file as it is and keeps them, and
//                   the next opening tries again
//   finished     the file holds exactly the recorded content, synced
//                -> its files go
//   unchanged    the file holds the backup's content -> its files go
//   damaged      the new content is there but not complete (damaged since),
//                and each block of the file holds the old bytes or those
//                -> the question, Restore the default
//   restore stopped  the person chose to put the backup back, and that
//                stopped before it touched the file (the record says
//                "restoring") -> the question, Restore the default; never
//                finished
//   changed      anything else: another program wrote the file since, or
//                the person saved over the file opened as it was, or the
//                new content is gone -> the question, the default keeps the
//                file as it is, and every copy
//
// Restoring is an in-place save of the backup's content (text_file.h), so
// that a restore stopped half-way is finished by the next opening like any
// save. What the file held is first kept in a copy beside it (or in the
// cache folder), written under a temporary name and renamed once complete;
// the save is marked "restoring" meanwhile, so that it is never finished
// over the restored content. A later successful save of the file ends the
// questions about it as about any ended save.

#include <string>
#include <vector>

namespace vor {

enum class TVorInterruptedSaveState {
    isRunning,
    isUnreadable,
    isKept,
    isFinishable,
    isUnfinished,
    isFinished,
    isUnchanged,
    isDamaged,
    isRestoreStopped,
    isChanged,
};
using enum TVorInterruptedSaveState;

struct TVorInterruptedSave {
    std::string Backup;  // the old content
    TVorInterruptedSaveState State = isRunning;
    std::string NewContent;  // the complete new content; "" when there is none
    std::string Reason;      // unfinished: why (the system's words)
    int ErrorNumber = 0;     // unfinished: the system's error, where it said
};

// The file's interrupted saves that have a backup, oldest first, each with
// its state; nothing is changed. Never throws.
std::vector<TVorInterruptedSave> FindInterruptedSaves(const std::string& fileName);

struct TVorSettledSaves {
    int Finished = 0;                            // saves finished
    std::vector<TVorInterruptedSave> Asked;      // for the person, oldest first
    std::vector<TVorInterruptedSave> LeftAlone;  // running or unreadable: to be told
};
// Settles the file's interrupted saves that need no question: leftovers go,
// finishable saves are finished, finished and unchanged ones removed. A save
// that cannot be finished (the disk fails) stays as it is and is asked
// about as unfinished. Never throws.
TVorSettledSaves SettleInterruptedSaves(const std::string& fileName);

// Removes what ended saves of the file left and nothing needs (part of
// SettleInterruptedSaves). Never throws.
void RemoveEndedSaveLeftovers(const std::string& fileName);

// Writes the backup's content over the file in place (every hard link sees
// it) as a save in place does, then removes the save's files, its complete
// new content included. What the file held is kept first in a copy beside
// it (or in the cache folder) unless it is the backup's content; the answer
// names the copy ("" when none was made), and so does `copyMade` as soon as
// it exists. Throws EVorFileError when that fails, or when the backup is
// not of this file or its save may still run; every copy then stays.
std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup,
                              std::string* copyMade = nullptr);
// Removes a backup that the person no longer wants, with the rest of its
// save's files, its complete new content included; false when the backup
// could not be removed (or its save may still run).
bool RemoveSaveBackup(const std::string& backup);
// The person saved over the file they opened as it was: its save is asked
// about no more, and its backup and new content stay where they are. False
// when it could not be marked (the next opening then asks again).
bool KeepSaveBackup(const std::string& backup);
// A save of the file succeeded: the ended saves of it that would be asked
// about are marked as kept. Never throws.
void KeepEndedSaves(const std::string& fileName);
// The record beside a backup.
std::string SaveRecordOf(const std::string& backup);

}  // namespace vor
