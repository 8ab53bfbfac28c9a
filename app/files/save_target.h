#pragma once
// Choosing the file a save writes to: the save dialog, and for a file that
// exists the overwrite question (default No). Shared by saving a document,
// exporting it and printing it into a file.

#include <optional>
#include <string>

#include "app/services/app_ui_services.h"
#include "text/saving/text_file.h"

namespace vor::app {

// What the person made of a name chosen in the save dialog.
enum class TChosenName { cnWrite, cnAgain, cnStop };

// Asks about the name chosen, as `there` found it (FoundUnder): nothing
// there is written at once; another user's link or file that the rule of
// shared folders refuses is told (what, whose, where a link leads, that a
// free name is the way) and the dialog comes again; so is a file that may
// not be written (IsFileReadOnly), whose overwrite question no Ja could
// answer; anything else is the overwrite question under `caption`, which
// says where a link leads and when the file is another user's: Ja writes,
// Nein runs the dialog again, Abbrechen stops.
TChosenName AskAboutChosenName(UiServices& ui, QWidget* parent, const QString& caption, const std::string& name,
                               const TVorFoundFile& there);

// Runs the save dialog until a name is settled: a new file, or an existing
// one the person agreed to overwrite. Cancel in either dialog gives
// nothing; No in the question runs the dialog again at the chosen name
// when againOnNo, else it gives nothing as well. The name is absolute.
// `found` (where given) receives what lay under the name when it was
// settled: the file the question was about, as it was then, or nothing
// (Type 0), so that a save writes only that.
std::optional<std::string> ChooseSaveTarget(UiServices& ui, QWidget* parent, TFileDialogRequest request,
                                            bool againOnNo, TVorFoundFile* found = nullptr);

// What a write to a name settled so checks: the file the question was
// about, as it was then (its stamp), or a name that must still be free.
TVorWriteOptions WriteOptionsFor(const TVorFoundFile& chosen);

}  // namespace vor::app
