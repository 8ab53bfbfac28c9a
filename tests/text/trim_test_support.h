#pragma once
// Editor-like driving of the view stack for the trimmer's tests: each edit
// runs inside one lock of the trimmer and one undo block, as the editor's
// paint lock does it; undo and redo run the editor's undo driver with the
// trimmer locked, forcing the trim at the end of an undo step while still
// undoing, and put the caret where the editor's caret items would.

#include <functional>

#include "text/undo_list.h"
#include "text/undo_redo.h"
#include "text/view_stack.h"

namespace vor::test {

inline void EditorStep(TViewStack& s, const std::function<void()>& edit, int32_t caretLineAfter) {
    s.trimmer->Lock();
    TVorEditUndoList& undo = *s.store.GetUndoList();
    undo.BeginBlock();
    try {
        edit();
    } catch (...) {
        undo.EndBlock();
        s.trimmer->UnLock();
        throw;
    }
    undo.EndBlock();
    s.caret.SetLine(caretLineAfter);
    s.trimmer->UnLock();
}

// Undoes (or redoes) one step; the caret ends on caretLineAfter.
inline bool EditorUndoRedo(TViewStack& s, bool redo, int32_t caretLineAfter) {
    int32_t depth = 0;
    TVorUndoRedoHooks hooks;
    hooks.IncreaseUpdateCount = [&] {
        if (depth++ == 0) s.trimmer->Lock();
    };
    hooks.DecreaseUpdateCount = [&] {
        if (depth == 2 && !redo) {
            s.caret.SetLine(caretLineAfter);
            s.trimmer->ForceTrim();
        }
        if (--depth == 0) {
            s.caret.SetLine(caretLineAfter);
            s.trimmer->UnLock();
        }
    };
    return redo ? PerformRedoStep(s.Top(), hooks) : PerformUndoStep(s.Top(), hooks);
}

}  // namespace vor::test
