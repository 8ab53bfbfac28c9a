#pragma once
// In-place saves that were stopped half-way (the program killed, the power lost, or a failed save that could not put
// the old content back), settled when the file is next opened. A save's files are its own only where its record names
// them by identity; the backup and a complete new content are copies of what the person had and never go unless the
// file holds them or the person chose so. How they are found, their states and the questions: docs/saving.md.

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
struct TVorFileStamp;

struct TVorInterruptedSave {
    std::string Backup;  // the old content
    TVorInterruptedSaveState State = isRunning;
    std::string NewContent;         // the complete new content; "" when there is none
    std::string SpoiledNewContent;  // a new content no longer complete ("" when none): Restore and Delete remove it
    // A record names the new content's size and digest: it was complete once (without one, a spoiled new content was
    // never complete).
    bool NewContentRecorded = false;
    TVorFileHolds Holds = fhNeither;
    // fhNeither: the file's blocks are those of a copy of one content over
    // the other that stopped (it is damaged), perhaps changed since.
    bool StoppedCopy = false;
    // Restore stopped: this user's own record says that this user chose it.
    bool ChosenHere = false;
    // A later save that knew nothing of this one wrote the file since: what the file holds is that save's.
    bool Superseded = false;
    // No birth time kept: the save matches the file by its inode number alone (only ever asked about).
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
// Settles the file's interrupted saves that need no question: leftovers go, finishable saves are finished, finished and
// unchanged ones removed. A save that cannot be finished stays and is asked about as unfinished; a save whose file
// another instance's save holds is left alone at once. Never throws.
TVorSettledSaves SettleInterruptedSaves(const std::string& fileName);

// Removes what ended saves of the file left and nothing needs (part of SettleInterruptedSaves). Never throws.
void RemoveEndedSaveLeftovers(const std::string& fileName);

// The answers to a question about `asked` (one of SettleInterruptedSaves' Asked). Each takes the file's save lock and
// is carried out only if the file and the save are still as the question saw them; else EVorFileError with ffChanged
// (ask again) or ffReplaced (the name leads to another file now).
//
// Restore: writes the backup's content over the file in place, then removes the save's files. What the file held is
// kept first in a copy unless it is the backup's content; the answer names it ("" when none was needed), and so does
// `copyMade` as soon as it exists. Every copy stays when it fails. `movedAway`: files of the save or of the restore
// were no longer under their names at its end (they stay). `restored`: the file's stamp right after, taken under the lock
// (the file then holds the old content), so that what was written later can be told from it.
std::string RestoreSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked,
                              std::string* copyMade = nullptr, bool* movedAway = nullptr,
                              TVorFileStamp* restored = nullptr);
// The same for the save of that backup as it is now (no question before).
std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup,
                              std::string* copyMade = nullptr);
// Delete: removes the backup and the rest of the save's files, its new content included. Refused (EPERM) while the file
// holds neither content whole, since the copies are then all that is left of both; throws EVorFileError (EIO) when a
// file could not be removed. `left`: the file's stamp as the removal left it, taken under the lock.
void RemoveSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked, TVorFileStamp* left = nullptr);
// The same for the save of that backup as it is now; false when it was not removed.
bool RemoveSaveBackup(const std::string& backup);
// The person saved over the file they opened as it was, or a save of theirs that had failed was followed by one that
// succeeded: that save is asked about no more, and its backup and new content stay where they are. False when it could
// not be marked (the next opening then asks again).
bool KeepSaveBackup(const std::string& backup);
// The record beside a backup.
std::string SaveRecordOf(const std::string& backup);
// Keeps what the file holds in a copy as a restore does (NAME.vor-replaced-…), before the person writes over a file that
// a save they knew only stopped has written since; answers its name, `copied` the file's stamp it copied. EVorFileError
// (ffChanged where the file was written meanwhile).
std::string KeepCopyOfFile(const std::string& fileName, TVorFileStamp* copied);

// Settles the interrupted saves of the program's own file (its settings) without a question (docs/saving.md, "The
// settings file"); a file changed since is kept as it is, and so are that save's copies (KeptCopies). Never throws.
struct TVorQuietlySettled {
    int Finished = 0;
    int KeptOld = 0;      // saves given up, the file holding the old content
    int KeptChanged = 0;  // saves left, since the file changed after them
    bool Failed = false;  // a save could be neither finished nor given up (it stays)
    std::vector<std::string> KeptCopies;  // the copies of the saves left
};
TVorQuietlySettled SettleWithoutQuestion(const std::string& fileName);

struct TVorFileKey;
namespace fileio {
class TCheckedFile;
}
namespace detail {
// Run by a save that succeeded, still under the file's save lock: the file's other interrupted saves that the document
// knew of (`known`, their backups) are marked kept; every other is marked superseded (asked about as changed, never
// finished over the later save). `restored`, a backup the save put back, is left as it is. `renamedTo`: a save by
// renaming put the file of that key in the file's place; each record goes to that key. Never throws.
void EndSavesAfterSave(const fileio::TCheckedFile& file, const std::string& ownSuffix,
                       const std::vector<std::string>& known, const std::string& restored,
                       const TVorFileKey* renamedTo = nullptr) noexcept;
}  // namespace detail

// A copy an ended save of a file kept: its backup or its new content.
struct TVorKeptCopy {
    std::string Path;
    // The room it takes on the disk: its allocated blocks, in bytes (not its length, which holes may make far larger).
    int64_t Room = 0;
};
// The copies that ended saves of the file keep (kept, asked about or left behind), found as an opening finds them,
// newest save first; the files of saves that may still run are not among them. Nothing is changed. Never throws.
std::vector<TVorKeptCopy> KeptCopiesOf(const std::string& fileName);

}  // namespace vor
