#include "model/lines_handlers.h"

#include "base/editor_types.h"

namespace vor {

bool LinesAcceptHandlers(TVorEditStrings* lines) {
    return dynamic_cast<TVorEditStringListBase*>(lines) != nullptr;
}

void AddLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (auto* list = dynamic_cast<TVorEditStringListBase*>(lines)) {
        list->AddGenericHandler(reason, handler);
        return;
    }
    throw EVorEditError("These lines do not accept handlers");
}

void RemoveLinesHandler(TVorEditStrings* lines, TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (auto* list = dynamic_cast<TVorEditStringListBase*>(lines)) list->RemoveGenericHandler(reason, handler);
}

}  // namespace vor
