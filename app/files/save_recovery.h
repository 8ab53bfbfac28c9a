#pragma once
// The question about an in-place save that was stopped half-way, asked
// when the file is next opened, and its answers. What needs no question is
// settled before (text/saving/interrupted_save.h): a save whose new content is
// complete on disk is finished, one that left the file unchanged or
// finished is removed, and what ended saves left goes. Asked about:
//  - unfinished (the new content is complete, but could not be written
//    over the file): the question says why and names both copies; the
//    default opens the file as it is and keeps them, and the next opening
//    tries again;
//  - damaged (what a stopped copy leaves, but the new content is no longer
//    complete): Restore the old content is the default;
//  - a restore that stopped before it touched the file: Restore is the
//    default where this user's own record says this user chose it;
//  - changed since the save (by another program, or saved over): the
//    default opens it as it is and keeps every copy.
// Every question says whether the file holds the old content whole, the
// new one whole, or neither (and then whether its blocks are those of a
// stopped copy: "Beschädigt öffnen"). The person may also delete the
// copies explicitly (offered only while the file holds one content whole),
// or cancel (nothing is opened, restored or deleted). Every answer keeps
// what it does not say it removes, and names every file it removes:
// Restore keeps what it replaces in a copy and names it, and a restore or
// a removal that fails says which copies are still there.
//
// The asked save stays held until the answer is carried out; the answer is
// carried out only if the file and the save are still as the question saw
// them. Otherwise the question is asked again about what is now.
//
// Saves the opening leaves alone (one that may still run, one whose files
// it may not read or that are another user's, or one it could not finish
// because something other than a lock file lies under the lock file's
// name: that thing and who may remove it named) are told in the status
// bar, naming the file, for as long as the document shows the text it
// read; its first save looks at them again (AskBeforeSavingOverLeftAlone).

#include <optional>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
#include "app/services/app_ui_services.h"
#include "text/file_stamp.h"
#include "text/saving/interrupted_save.h"

namespace vor::app {

// The answers of the question (custom buttons); a closed question answers
// mrCancel, which opens nothing and changes nothing.
inline constexpr int mrRestoreBackup = 20;
inline constexpr int mrOpenDamaged = 21;
inline constexpr int mrDeleteBackup = 22;

// What an answer in this program did to a stopped save of the file (known
// by its backup): "Wiederherstellen" put the old content back, or
// "Sicherung löschen" removed the save's files and left the file as it
// was; with what the file held then and its stamp right after, taken under
// the save's lock. A document whose opening left that save alone keeps it
// (TPropClass::SettledHere), so that its next question tells what was done
// and what the file holds instead of guessing how the save ended.
enum class TSettledHow { shRestored, shRemoved };
struct TSettledSave {
    std::string Backup;
    TSettledHow How = TSettledHow::shRestored;
    // Answered in the document that keeps it (its save's question), or at
    // an opening of the same file in another document of this window.
    bool ThisDocument = true;
    TVorFileHolds Holds = fhOld;
    TVorFileStamp Stamp;
};

struct TSaveRecovery {
    // False when the person closed the question: the file is not opened.
    bool Open = true;
    // When the file is opened as it is: the backup that holds its old
    // content and stays, and the complete new content that stays beside it
    // ("" when there is none).
    std::string KeptBackup;
    std::string KeptNewContent;
    // How many interrupted saves of the file were finished, and how many of
    // them were restores.
    int Finished = 0;
    int FinishedRestores = 0;
    // What the status bar tells of the saves the opening left alone (empty
    // when none); the status bar adds the file's name.
    TNotice Notice;
    // Those saves (running, unreadable, foreign or blocked), newest first.
    std::vector<TVorInterruptedSave> LeftAlone;
    // The save the answer restored or removed, if any.
    std::optional<TSettledSave> Settled;
};

// Runs before the file is read. A restore that fails is reported; the
// backup then stays and the file opens as it is.
TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName);

// Before the first save of a document whose opening left saves of its
// file alone (`leftAlone`, as the opening told them; `read`, the stamp of
// the file the text was read from): the text in the window may be what a
// stopped copy left, and every question says so first. Each save is looked
// at again before anything is written. One that has ended since is asked
// about as at an opening: "Wiederherstellen" restores the file and saves
// nothing (`Settled` tells it), "Trotzdem speichern" saves and keeps every
// copy, "Abbrechen" (the default where the opening's would not restore)
// changes nothing. One still left alone (running, its lock still blocked,
// its files unreadable or another user's) is told with what the file holds
// as far as known and every file it has, with the question whether to
// write anyway (No the default). One that left no file is told too, No the
// default: where an answer in this window settled it (`settled`, as the
// document keeps them), what that answer did and what the file holds,
// written since or not; else that it finished or was settled elsewhere.
// Where the file was written since the text was read, Ja first keeps what
// it holds in a copy (`Copy`), and the save then expects the file as
// copied (`Expected`). A save's copies are never ended unless an answer
// named them: `Known` holds the backups whose question the save is to end.
struct TSaveOverLeftAlone {
    bool Write = false;
    std::vector<std::string> Known;
    std::string Copy;
    std::optional<TVorFileStamp> Expected;
    std::optional<TSettledSave> Settled;
};
TSaveOverLeftAlone AskBeforeSavingOverLeftAlone(UiServices& ui, QWidget* parent, const std::string& fileName,
                                                const std::vector<TVorInterruptedSave>& leftAlone,
                                                const std::vector<TSettledSave>& settled, const TVorFileStamp& read);

// The status bar's notice of what the opening did and left alone, key
// words first (empty when nothing): the status bar adds the file's name.
TNotice FinishedSaveNotice(const TSaveRecovery& recovery);

}  // namespace vor::app
