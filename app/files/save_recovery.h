#pragma once
// What an in-place save that was stopped half-way (the program killed, the
// power lost, or a failed save that could not put the old content back)
// left is settled when the file is next opened. Its temporary files go.
// Its backup goes without a question when the file still holds the old
// content or holds exactly the new one the save recorded; only a file that
// holds neither is damaged, and the person chooses: restore the old content
// (the default), open the file as it is and keep the backup, or delete the
// backup explicitly. No answer, closing the question included, removes the
// only copy of content the person had.

#include <string>

#include "app/services/app_ui_services.h"

namespace vor::app {

// The answers of the question about a damaged file (custom buttons); a
// closed question answers mrCancel, which opens nothing and changes
// nothing.
inline constexpr int mrRestoreBackup = 20;
inline constexpr int mrOpenDamaged = 21;
inline constexpr int mrDeleteBackup = 22;

struct TSaveRecovery {
    // False when the person closed the question: the file is not opened.
    bool Open = true;
    // When the file is opened damaged: the backup that holds its old
    // content and stays.
    std::string KeptBackup;
};

// Runs before the file is read. A restore that fails is reported; the
// backup then stays and the file opens as it is.
TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName);

}  // namespace vor::app
