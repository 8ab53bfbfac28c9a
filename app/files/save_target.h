#pragma once
// Choosing the file a save writes to: the save dialog, and for a file that
// exists the overwrite question (default No). Shared by saving a document
// and by exporting it.

#include <optional>
#include <string>

#include "app/services/app_ui_services.h"
#include "text/saving/file_error.h"

namespace vor::app {

// Runs the save dialog until a name is settled: a new file, or an existing
// one the person agreed to overwrite. Cancel in either dialog gives
// nothing; No in the question runs the dialog again at the chosen name
// when againOnNo, else it gives nothing as well. The name is absolute.
// `found` (where given) receives what lay under the name when it was
// settled: the file the question was about, as it was then, or nothing
// (Type 0), so that a save writes only that.
std::optional<std::string> ChooseSaveTarget(UiServices& ui, QWidget* parent, TFileDialogRequest request,
                                            bool againOnNo, TVorFoundFile* found = nullptr);

}  // namespace vor::app
