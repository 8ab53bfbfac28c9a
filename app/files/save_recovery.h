#pragma once
// The backup that an in-place save leaves when it is stopped half-way (the
// program killed, the power lost, or a failed save that could not put the
// old content back) is offered again when the file is next opened: Yes
// writes it back over the file, No keeps the file as it is. Either way the
// backup goes only once the choice has been carried out; a dialog closed
// without a choice keeps it for the next opening.

#include <string>

#include "app/services/app_ui_services.h"

namespace vor::app {

// Runs before the file is read. A backup equal to the file (the save
// stopped before it changed the file) is removed without a question. A
// restore that fails is reported; the backup then stays.
void OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName);

}  // namespace vor::app
