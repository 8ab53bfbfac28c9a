#pragma once
// Registering handlers with the lines a caret or selection lives in. The
// editing model holds its lines as the plain line-list interface; the lists
// that accept handlers (the line store and the linked views above it) are
// told apart here, in one place.

#include "text/edit_strings.h"

namespace vor {

// Whether handlers can be registered with `lines`.
bool LinesAcceptHandlers(TVorEditStrings* lines);

// Adds `handler` under `reason`; throws EVorEditError when the lines cannot
// take handlers (a caret that silently stopped following edits would corrupt
// positions later).
void AddLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler);

// Removes it; lines that take no handlers, and a handler that is not
// registered, are ignored.
void RemoveLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler);

}  // namespace vor
