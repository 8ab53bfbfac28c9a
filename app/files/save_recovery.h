#pragma once
// The question about an in-place save that was stopped half-way, asked
// when the file is next opened, and its answers. What needs no question is
// settled before (text/interrupted_save.h): a save whose new content is
// complete on disk is finished, one that left the file unchanged or
// finished is removed, and what ended saves left goes. Asked about:
//  - unfinished (the new content is complete, but could not be written
//    over the file): the question says why and names both copies; the
//    default opens the file as it is and keeps them, and the next opening
//    tries again;
//  - damaged (what a stopped copy leaves, but the new content is no longer
//    complete): Restore the old content is the default;
//  - a restore the person chose that stopped before it touched the file:
//    Restore is the default;
//  - changed since the save (by another program, or saved over): the
//    default opens it as it is and keeps every copy.
// The person may also delete the copies explicitly, or cancel (nothing is
// opened, restored or deleted). Every answer keeps what it does not say it
// removes: Restore keeps what it replaces in a copy and names it, and a
// restore or a removal that fails says what stays where.
//
// Saves the opening leaves alone (one that may still run, or whose files
// it may not read) are told in the status bar, naming the file.

#include <string>

#include "app/services/app_ui_services.h"

namespace vor::app {

// The answers of the question (custom buttons); a closed question answers
// mrCancel, which opens nothing and changes nothing.
inline constexpr int mrRestoreBackup = 20;
inline constexpr int mrOpenDamaged = 21;
inline constexpr int mrDeleteBackup = 22;

struct TSaveRecovery {
    // False when the person closed the question: the file is not opened.
    bool Open = true;
    // When the file is opened as it is: the backup that holds its old
    // content and stays, and the complete new content that stays beside it
    // ("" when there is none).
    std::string KeptBackup;
    std::string KeptNewContent;
    // How many interrupted saves of the file were finished.
    int Finished = 0;
    // What the status bar tells of the saves the opening left alone ("" when
    // none).
    QString Notice;
};

// Runs before the file is read. A restore that fails is reported; the
// backup then stays and the file opens as it is.
TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName);

// The notice that an interrupted save of the file was finished.
QString FinishedSaveNotice(const std::string& fileName);

}  // namespace vor::app
