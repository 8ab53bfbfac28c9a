// Which mouse cursor the editor shows: none while the user types (when
// asked for), a cursor a mouse action asked for, the text cursor over the
// text area and the off-text cursor elsewhere (the gutters).

#include "base/cursor_values.h"
#include "display/text_area.h"
#include "editor/edit.h"

namespace vor {

int32_t TCustomVorEdit::ChosenCursor() const {
    if (stateFlags_.Contains(sfHideCursor) && Options2().Contains(eoAutoHideCursor)) return crNone;
    if (cursorOverride_ != 0) return cursorOverride_;
    if (textArea_) {
        const TVorTextArea& area = *textArea_;
        const TPoint p = lastMousePoint_;
        if (p.x >= area.Left() && p.x < area.Right() && p.y >= area.Top() && p.y < area.Bottom()) return cursor_;
    }
    return offTextCursor_;
}

void TCustomVorEdit::UpdateCursor() {
    if (destroying_) return;
    SetCursorValue(ChosenCursor());
}

void TCustomVorEdit::UpdateMouseCursor() {
    if (destroying_) return;
    int32_t cursor = crDefault;
    int32_t priority = 0;
    TVorObject* setBy = nullptr;
    if (queryMouseCursorHandlers_)
        queryMouseCursorHandlers_->CallQueryMouseCursorHandlers(this, lastMouseCaret_, cursor, priority, setBy);
    cursorOverride_ = cursor;
    UpdateCursor();
}

}  // namespace vor
