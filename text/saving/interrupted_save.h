#pragma once
// In-place saves that were stopped half-way (the program killed, the power
// lost, or a failed save that could not put the old content back), settled
// when the file is next opened. A save's files (save_journal.h) are found by
// the file's key from any of its links: beside the link it is opened by, in
// the cache folder, and in the folder a note in the cache folder names. Inode
// and birth time match only beside the file or through a note that leads to
// it; elsewhere the full key must (save_journal.h tells why). Every answer
// below (finishing, removing, marking, asking, KeptCopiesOf) goes by that.
//
// Two kinds of file are copies of what the person had: the backup (the old
// content) and the complete new content (it matches the record). Neither
// goes unless the file holds it (checked after the file's sync) or the
// person chose an answer that named it.
//
// A save's files are its own only where its record names them by identity
// (save_record.h): pieces of other saves put under its names are neither
// told, used nor removed. The states an opening finds a save in, what each
// leads to, the questions and their answers (each carried out only while
// the file and the save's files are as the question saw them, through the
// folders it found), and restoring (an in-place save of the backup's
// content, after a copy of what the file held) are told in docs/saving.md.

#include <cstdint>
#include <memory>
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
    isBlocked,
    isForeign,  // last: tools name the states by their place
};
using enum TVorInterruptedSaveState;

// What the file holds, as a question tells it.
enum class TVorFileHolds { fhOld, fhNew, fhNeither };
using enum TVorFileHolds;

// An asked save held for its answer, with what the question saw.
struct TVorHeldSave;

struct TVorInterruptedSave {
    std::string Backup;  // the old content
    TVorInterruptedSaveState State = isRunning;
    std::string NewContent;         // the complete new content; "" when there is none
    std::string SpoiledNewContent;  // a new content no longer complete ("" when none): Restore and Delete remove it
    // A record names the new content's size and digest: the new content was
    // complete once (a save records it only once written whole and synced,
    // and touches the file only after that). Without one, a spoiled new
    // content was never complete: the save stopped while writing it.
    bool NewContentRecorded = false;
    TVorFileHolds Holds = fhNeither;
    // fhNeither: the file's blocks are those of a copy of one content over
    // the other that stopped (it is damaged), perhaps changed since.
    bool StoppedCopy = false;
    // Restore stopped: this user's own record says that this user chose it.
    bool ChosenHere = false;
    // A later save that knew nothing of this one wrote the file since: what
    // the file holds is that save's.
    bool Superseded = false;
    // The file system keeps no birth time: the save's files match the file
    // by its inode number alone, and may belong to an earlier file that had
    // it. Such a save is only ever asked about.
    bool Uncertain = false;
    std::string Reason;   // unfinished: why (the system's words)
    int ErrorNumber = 0;  // unfinished: the system's error, where it said
    std::string BlockedBy;  // blocked: what lies under the lock file's name
    // Asked saves: held against other instances until the answer.
    std::shared_ptr<TVorHeldSave> Held;
};

// The file's interrupted saves that have a backup, oldest first, each with
// its state; nothing is changed and nothing held. Never throws.
std::vector<TVorInterruptedSave> FindInterruptedSaves(const std::string& fileName);
// The save of `backup` as it is now (settling nothing): held for a question
// where ended, else told as left alone; EVorFileError where gone or not the file's.
TVorInterruptedSave InterruptedSaveNow(const std::string& fileName, const std::string& backup);

struct TVorSettledSaves {
    int Finished = 0;                            // saves finished, restores among them
    int FinishedRestores = 0;                    // of those, restores the person had chosen
    std::vector<TVorInterruptedSave> Asked;      // for the person, oldest first, held
    std::vector<TVorInterruptedSave> LeftAlone;  // running, unreadable or blocked: to be told
};
// Settles the file's interrupted saves that need no question: leftovers go,
// finishable saves are finished, finished and unchanged ones removed. A save
// that cannot be finished stays and is asked about as unfinished; a save
// whose file another instance's save holds is left alone at once. Never
// throws.
TVorSettledSaves SettleInterruptedSaves(const std::string& fileName);

// Removes what ended saves of the file left and nothing needs (part of
// SettleInterruptedSaves). Never throws.
void RemoveEndedSaveLeftovers(const std::string& fileName);

// The answers to a question about `asked` (one of SettleInterruptedSaves'
// Asked). Each takes the file's save lock (waiting as a save does) and is
// carried out only if the file and the save are still as the question saw
// them; else it throws EVorFileError with ffChanged (the file or the save
// changed: ask again) or ffReplaced (the name leads to another file now).
//
// Restore: writes the backup's content over the file looked up for the
// question, in place (every hard link sees it), as a save in place does,
// then removes the save's files, its new content included. What the file
// held is kept first in a copy beside it (or in the cache folder) unless
// it is the backup's content; the answer names the copy ("" when none was
// needed), and so does `copyMade` as soon as it exists. Throws
// EVorFileError when that fails; every copy then stays. `movedAway` tells
// that files of the save or of the restore were no longer under their names
// at its end (renamed away or exchanged by someone): they stay.
std::string RestoreSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked,
                              std::string* copyMade = nullptr, bool* movedAway = nullptr);
// The same for the save of that backup as it is now (no question before).
std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup,
                              std::string* copyMade = nullptr);
// Delete: removes the backup and the rest of the save's files, its new
// content included. Refused (EPERM) while the file holds neither content
// whole, since the copies are then all that is left of both; throws
// EVorFileError (EIO) when a file could not be removed.
void RemoveSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked);
// The same for the save of that backup as it is now; false when it was not
// removed.
bool RemoveSaveBackup(const std::string& backup);
// The person saved over the file they opened as it was, or a save of
// theirs that had failed was followed by one that succeeded: that save is
// asked about no more, and its backup and new content stay where they are.
// False when it could not be marked (the next opening then asks again).
bool KeepSaveBackup(const std::string& backup);
// The record beside a backup.
std::string SaveRecordOf(const std::string& backup);

// Settles the interrupted saves of a file the program itself reads and
// writes in place (its settings) without a question: what can be finished
// is; a save that cannot leaves the old content in the file, put back when
// the file holds a stopped copy that nothing changed since (no copy is
// kept of what the program's own file held half-written). A file changed
// since, by hand or by a later save, is kept as it is, and so are that
// save's copies, named in KeptCopies. Never throws.
struct TVorQuietlySettled {
    int Finished = 0;
    int KeptOld = 0;      // saves given up, the file holding the old content
    int KeptChanged = 0;  // saves left, since the file changed after them
    bool Failed = false;  // a save could be neither finished nor given up (it stays)
    std::vector<std::string> KeptCopies;  // the copies of the saves left
};
TVorQuietlySettled SettleWithoutQuestion(const std::string& fileName);

namespace fileio {
class TCheckedFile;
}
namespace detail {
// Run by a save that succeeded, still under the file's save lock (`file`
// the file as the save looked it up, `ownSuffix` that save's own): the
// file's other interrupted saves now stand against what that save wrote.
// Those the saving document knew of (`known`, their backups: its own that
// failed, one it opened as it was) are marked kept; every other, which the
// save knew nothing of, is marked superseded, so that no opening finishes
// it over the later save or removes its copies unasked: it is asked about
// as changed. `restored` (a backup whose content the save put back) is
// left as it is. Never throws.
void EndSavesAfterSave(const fileio::TCheckedFile& file, const std::string& ownSuffix,
                       const std::vector<std::string>& known, const std::string& restored) noexcept;
}  // namespace detail

// A copy an ended save of a file kept: its backup or its new content.
struct TVorKeptCopy {
    std::string Path;
    // The room it takes on the disk: its allocated blocks, in bytes. Not
    // its length, which a file with holes (a sparse file put under a
    // copy's name, say) may give as far larger than what freeing it gains.
    int64_t Room = 0;
};
// The copies that ended saves of the file keep (kept, asked about or left
// behind), found as an opening finds them, newest save first; the files of
// saves that may still run are not among them. Nothing is changed. Never
// throws.
std::vector<TVorKeptCopy> KeptCopiesOf(const std::string& fileName);

}  // namespace vor
