/*
 * Finds out whether the lines are a line store or a linked view with a manager, the two kinds that
 * take handlers, and passes the handler on. A null pointer fails both casts: it accepts nothing,
 * adding throws and removing does nothing.
 */
#include "model/lines_handlers.h"

#include "base/editor_types.h"
#include "text/edit_strings_linked.h"

namespace vor {

namespace {

// A view layer registers through its manager; one not yet in a manager
// cannot take handlers.
TVorEditStringsLinked* ManagedLayer(TVorEditStrings* lines) {
    auto* layer = dynamic_cast<TVorEditStringsLinked*>(lines);
    return layer != nullptr && layer->Manager() != nullptr ? layer : nullptr;
}

}  // namespace

bool LinesAcceptHandlers(TVorEditStrings* lines) {
    return dynamic_cast<TVorEditStringListBase*>(lines) != nullptr || ManagedLayer(lines) != nullptr;
}

void AddLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (auto* list = dynamic_cast<TVorEditStringListBase*>(lines)) {
        list->AddGenericHandler(reason, handler);
        return;
    }
    if (auto* layer = ManagedLayer(lines)) {
        layer->AddGenericHandler(reason, handler);
        return;
    }
    throw EVorEditError("These lines do not accept handlers");
}

// The target is worked out anew, so a handler on a linked view has to be removed while the view
// still has its manager; afterwards the call does nothing.
void RemoveLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (auto* list = dynamic_cast<TVorEditStringListBase*>(lines))
        list->RemoveGenericHandler(reason, handler);
    else if (auto* layer = ManagedLayer(lines))
        layer->RemoveGenericHandler(reason, handler);
}

}  // namespace vor
