#pragma once
// Driving undo and redo: what the editor control does to take the newest step
// of one list, perform its items from the last to the first and let the
// line store record the opposite items in the other list. The editor's own
// parts come in as callbacks, so the routine lives in the text layer.

#include <functional>

#include "base/object.h"
#include "text/edit_strings.h"
#include "text/undo_list.h"

namespace vor {

struct TVorUndoRedoHooks {
    // The object that performs items (the editor control); passed to
    // PerformUndo. Items that answer false go to the line list's EditUndo or
    // EditRedo.
    TVorObject* Caller = nullptr;
    // The caret-item provider, set as the receiving list's OnNeedCaretUndo
    // whenever a block is opened on it.
    TVorEditNeedCaretUndoEvent NeedCaretUndo;
    // Performs the caller's own item kinds (caret, selection, indent);
    // answers false for any other item. May be empty.
    std::function<bool(TVorEditUndoItem& item)> PerformOwnItem;
    // The editor control's update count (may be empty).
    std::function<void()> IncreaseUpdateCount;
    std::function<void()> DecreaseUpdateCount;
};

// Sets the list's OnNeedCaretUndo to the hooks' provider, opens a block on
// it and raises the update count.
void InternalBeginUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks);
// Lowers the update count and closes the block.
void InternalEndUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks);

// Undoes the newest step of `lines`' undo list (lines: the top line list of
// the editor). Answers false when there was nothing to undo. When an item
// fails, the exception passes on after the lists are closed; the items not
// yet performed (the failing one included) stay in the undo list as its
// newest step, and the inverse of what was performed is in the redo list.
bool PerformUndoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks);
// The same from the redo list into the undo list.
bool PerformRedoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks);

// Takes back what the open block of `lines`' undo list recorded after its
// first `kept` items, as an undo would, but leaving no trace: the items are
// performed from the newest to the oldest while neither list records, and
// are dropped. Both lists keep their steps and markers, the line flags come
// back from the items, and the block stays open. Answers whether there was
// anything to take back (without, nothing at all happens). For an edit
// refused part-way, which must leave everything as it found it. The first
// failure of an item passes on once the lists are as they were.
bool TakeBackOpenItems(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks, int32_t kept);

}  // namespace vor
