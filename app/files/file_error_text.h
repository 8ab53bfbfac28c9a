#pragma once
// Why a file could not be read or written, in German words for the user.
// The file layer reports failures with the system's error number and a kind
// of its own; the messages of the program never show the system's English
// text ("No such file or directory"), but ours: a sentence for each common
// error number and kind, and a German general sentence for the rest.

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "text/saving/interrupted_save.h"
#include "app/files/lock_blocker.h"
#include "text/saving/save_lock.h"

namespace vor::app {

// The German sentence for an error number (errno) of the system.
std::string SystemErrorText(int errorNumber);

// The German reason a read or write failed with `e`: for a file error its
// kind or error number (and where the old content was kept), for a lack of
// memory that, for a refused conversion or a line too long its own German
// message; any other failure gets a general German sentence. `known`, the
// file a save was about, tells a save that ended as replaced more: the
// same path into another folder (a folder replaced, a disk mounted anew),
// or another user's file that the save could only write in place.
std::string FileFailureReason(const std::exception& e, const TVorKnownFile* known = nullptr);

// Whether the file found differs from the known one only by a number that
// a disk without birth times does not keep across a remount: the same
// device, another inode.
bool Renumbered(const TVorFoundFile& found, const TVorKnownFile& known);

// What lies under the name of a file's lock file instead of a lock file,
// told from the kind on: " (ein Ordner): PATH. Es gehört …; … entfernen.
// Bis es entfernt ist, versperrt es jedes Speichern der Datei" (no full
// stop, so that a caller may go on). Its owner and its folder's by user
// name where one is known, and who may remove it: whoever may write the
// folder, or in a sticky folder only its owner, the folder's and root; a
// folder that holds something, those of its owner and the folder's who may
// remove it with all it holds, and root.
std::string LockBlockerText(const TVorLockBlocker& blocker);

// A user's name, or "Benutzer N" where the system knows no name.
std::string UserName(uid_t user);

// Why the program's own folder (step.OwnFolder: the cache folder or the settings file's) cannot be had, from the step
// of its path found wanting (fileio::OpenOwnFolder) and the error `err`: the folder, whose it is (Why) and what to do
// (Todo, whole sentences that name what they are about). Nothing was made or written there.
struct TOwnFolderWords {
    std::string Why;
    std::string Todo;
};
TOwnFolderWords OwnFolderWords(const TVorFoundFile& step, int err);
// Both in one: Why, then Todo.
std::string OwnFolderText(const TVorFoundFile& step, int err);

// What the rule of shared folders refused (EVorFileError::Found of
// ffForeign, or TVorFoundFile::SharedFolderOwner of a file looked at):
// what lies there, whose it is, where a link leads, and which links or
// files such a folder lets the program use.
std::string ForeignText(const TVorFoundFile& found);
// The way past it: a name under which nothing lies yet.
inline constexpr const char* kFreeNameHint = "Bitte verwenden Sie einen Dateinamen, unter dem noch nichts liegt.";

// "Die Datei NAME kann nicht geschrieben werden." with the German reason
// (FileFailureReason), and the way past another user's link or file: the
// report of a failed save, export or printing into a file.
std::string CannotWriteText(const std::string& fileName, const std::exception& e, const TVorKnownFile* known = nullptr);

// How a save that was refused is told. Every refusal of a save of the person's text goes through RefusalText, so
// that all say first what matters to the person, then what the person can do, and only then why:
//
//   Die Datei „NAME“ ist unverändert; Ihr Text ist weiterhin im Fenster. WAY[ REMEDY]
//
//   WHY
//
// WAY keeps the text: "Speichern unter" under another name (kSaveAsWay) unless the refusal knows the way that helps
// (another encoding, the same name in a folder put in its place, a name under which nothing lies, saving again once
// the file is no longer in use). REMEDY, where there
// is one, is what lets the file be saved under its own name again (room to make, a folder of the program's own to
// give it, something under the lock file's name to have removed). WHY holds the reasons; it names the file no more.
// A failed save that could not put the old content back did change the file: KeptBackup (and KeptNewContent) name
// the copies, and the first words say that the text is still in the window and where the old content is kept. A save
// to a name under which nothing lay (Fresh) says that the file was not made.
inline constexpr const char* kSaveAsWay =
    "Um ihn zu behalten, wählen Sie „Speichern unter“ und einen anderen Namen.";
struct TRefusal {
    std::string Way = kSaveAsWay;
    std::string Remedy;
    std::string Why;
    std::string KeptBackup;
    std::string KeptNewContent;
    bool Fresh = false;
};
std::string RefusalText(const std::string& fileName, const TRefusal& refusal);

// The parts of the refusal of a save that failed with `e` (`known`: as for FileFailureReason).
TRefusal SaveRefusal(const std::exception& e, const TVorKnownFile* known = nullptr);

// The title of the report of a save, a restore, the HTML export or printing into a file that failed with `e`: what
// held it up where it waited and wrote nothing ("Datei belegt": another save of the file, or another program that
// holds it; "Speichern blockiert": something under its lock file's name), a character the encoding cannot hold
// ("Zeichen passt nicht in die Kodierung"), else "Schreibfehler".
std::string FailureTitle(const std::exception& e);

// The title of the report of an opening that failed with `e`: "Datei belegt" where it was held up as a save is (by
// another program that holds the file), else "Lesefehler".
std::string ReadFailureTitle(const std::exception& e);

// The WAY of a refusal titled "Datei belegt": save again once the file is let go, else "Speichern unter" under
// another name. "" for any other failure.
std::string InUseWay(const std::exception& e);

// Whether a write failed for want of room: the disk or the quota is full (not a folder that takes no lock file).
bool ForWantOfRoom(const std::exception& e);

// A size in bytes as a person reads it ("243 MB", "1,5 GB", "12 Bytes").
std::string SizeText(int64_t bytes);

// Said after a save or a restore that found files it had made renamed away
// or exchanged by someone at its end (they stay where they are).
std::string CopiesMovedAwayText();

// For a save that failed for want of room: the copies that earlier saves
// of the file keep (`copies`), each with the room it takes on the disk,
// since they may be what fills it; those the failure `e` names itself are
// left out. "" when there are none.
std::string KeptCopiesNote(const std::exception& e, const std::vector<TVorKeptCopy>& copies);

}  // namespace vor::app
