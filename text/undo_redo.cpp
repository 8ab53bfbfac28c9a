#include "text/undo_redo.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "base/first_error.h"

namespace vor {

namespace {

void Increase(const TVorUndoRedoHooks& hooks) {
    if (hooks.IncreaseUpdateCount) hooks.IncreaseUpdateCount();
}

void Decrease(const TVorUndoRedoHooks& hooks) {
    if (hooks.DecreaseUpdateCount) hooks.DecreaseUpdateCount();
}

// Performs one item: the caller's own kinds, the item itself, else the line
// list.
void PerformItem(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks, TVorEditUndoItem& item, bool undo) {
    if (hooks.PerformOwnItem && hooks.PerformOwnItem(item)) return;
    if (item.PerformUndo(hooks.Caller)) return;
    if (undo)
        lines.EditUndo(&item);
    else
        lines.EditRedo(&item);
}

// Performs one step taken from `source`; the line store records the inverse
// items in `target`.
//
// Every bracket opened here (the editor's update count, the undoing or
// redoing flag, the block on `target`, the lock on `source`) is closed through
// explicit calls in both outcomes. Two kinds of failure differ:
// - an item that fails before it changed anything (it recorded no inverse)
//   stops the step: it and the items not yet performed go back to `source`
//   as its newest step;
// - a handler that throws after an item's change (the line store calls its
//   handlers only once the change and its inverse are complete) does not
//   stop the step: the remaining items are performed, so the text is wholly
//   that after the step, and the first such exception passes on at the end.
bool PerformStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks, bool undo) {
    TVorEditUndoList& source = undo ? *lines.GetUndoList() : *lines.GetRedoList();
    TVorEditUndoList& target = undo ? *lines.GetRedoList() : *lines.GetUndoList();
    // The markers as they were, for a step that fails before it changed
    // anything.
    const bool wasAtUnmodified = source.IsTopMarkedAsUnmodified();
    const bool wasAtSaved = source.IsTopMarkedAsSaved();
    std::unique_ptr<TVorEditUndoGroup> group = source.PopItem();
    if (!group) return false;
    const auto restoreGroup = [&] {
        source.PushItem(std::move(group));
        if (wasAtUnmodified) source.MarkTopAsUnmodified();
        if (wasAtSaved) source.MarkTopAsSaved();
    };

    TVorFirstError handlerFailure;  // handlers that threw; the step goes on
    // A failing begin of the editor's update leaves no update open.
    bool updateRaised = false;
    handlerFailure.Run([&] {
        Increase(hooks);
        updateRaised = true;
    });
    std::exception_ptr itemFailure;  // an item that changed nothing; the step stops
    const auto setFlag = [&](bool value) {
        if (undo)
            lines.SetIsUndoing(value);
        else
            lines.SetIsRedoing(value);
    };
    // Switching on sets the flag before its handlers run.
    handlerFailure.Run([&] { setFlag(true); });

    if (group->Count() > 0) {
        // A block that cannot be opened (its caret provider failed) stops
        // the step before anything changed.
        try {
            target.SetOnNeedCaretUndo(hooks.NeedCaretUndo);
            target.BeginBlock();
        } catch (...) {
            itemFailure = std::current_exception();
        }
        bool blockUpdateRaised = false;
        if (!itemFailure)
            handlerFailure.Run([&] {
                Increase(hooks);
                blockUpdateRaised = true;
            });
        if (itemFailure) {
            restoreGroup();
        } else {
            target.OpenGroup().SetReason(group->Reason());
            if (undo)
                source.Lock();
            else
                target.SetIsInsideRedo(true);
            int32_t performed = 0;  // items that may have changed the text
            while (auto item = group->PopItem()) {
                const int32_t recordedBefore = target.OpenGroup().Count();
                try {
                    PerformItem(lines, hooks, *item, undo);
                } catch (...) {
                    // A caret item has taken effect before its handlers ran;
                    // a text item has when its inverse was recorded.
                    if (item->IsCaretInfo() || target.OpenGroup().Count() != recordedBefore) {
                        handlerFailure.Keep(std::current_exception());
                    } else {
                        itemFailure = std::current_exception();
                        group->Insert(group->Count(), std::move(item));
                        break;
                    }
                }
                if (!item->IsCaretInfo()) ++performed;
            }
            if (itemFailure) {
                source.PushItem(std::move(group));
                if (performed == 0) {
                    if (wasAtUnmodified) source.MarkTopAsUnmodified();
                    if (wasAtSaved) source.MarkTopAsSaved();
                }
            }
            if (undo) source.Unlock();
            if (blockUpdateRaised)
                handlerFailure.Run([&] { InternalEndUndoBlock(target, hooks); });
            else
                handlerFailure.Run([&] { target.EndBlock(); });
            // The mark stays for an enclosing block (the command processor's,
            // or one the application opened) that will add the redone items
            // as its group: clearing it here would let that group discard
            // the rest of the redo list. A redo that added nothing must not
            // leave the list believing that the next edit comes from a redo.
            if (!undo && (target.BlockCount() == 0 || !target.OpenGroup().HasUndoInfo()))
                target.SetIsInsideRedo(false);
        }
    }
    handlerFailure.Run([&] { setFlag(false); });
    if (updateRaised) handlerFailure.Run([&] { Decrease(hooks); });
    if (itemFailure) std::rethrow_exception(itemFailure);
    group.reset();
    if (source.IsTopMarkedAsUnmodified()) target.MarkTopAsUnmodified();
    handlerFailure.Rethrow();
    return true;
}

}  // namespace

void InternalBeginUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks) {
    list.SetOnNeedCaretUndo(hooks.NeedCaretUndo);
    list.BeginBlock();
    Increase(hooks);
}

void InternalEndUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks) {
    // Both close, also when the first one's handlers throw.
    TVorFirstError failure;
    failure.Run([&] { Decrease(hooks); });
    failure.Run([&] { list.EndBlock(); });
    failure.Rethrow();
}

bool PerformUndoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks) { return PerformStep(lines, hooks, true); }

bool PerformRedoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks) {
    return PerformStep(lines, hooks, false);
}

bool TakeBackOpenItems(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks, int32_t kept) {
    TVorEditUndoList& undo = *lines.GetUndoList();
    TVorEditUndoList& redo = *lines.GetRedoList();
    TVorEditUndoGroup& open = undo.OpenGroup();
    if (undo.BlockCount() == 0 || kept < 0 || open.Count() <= kept) return false;

    TVorFirstError failure;
    bool raised = false;
    failure.Run([&] {
        Increase(hooks);
        raised = true;
    });
    // What the items record while they are performed (their inverse items
    // go to the redo list, a few even while it is locked) is gathered in a
    // block of the redo list and dropped with it. The block opens without a
    // caret item.
    const TVorEditNeedCaretUndoEvent provider = redo.OnNeedCaretUndo();
    redo.SetOnNeedCaretUndo({});
    bool gathering = false;
    failure.Run([&] {
        redo.BeginBlock();
        gathering = true;
    });
    redo.SetOnNeedCaretUndo(provider);
    if (gathering) {
        const int32_t redoKept = redo.OpenGroup().Count();
        // Out of the block first: the undo list then counts no change of the
        // block when the undoing flag goes off (which compares it with the
        // saved state).
        std::vector<std::unique_ptr<TVorEditUndoItem>> items;  // newest first
        while (open.Count() > kept) items.push_back(open.PopItem());
        undo.Lock();
        redo.Lock();
        const bool wasUndoing = lines.GetIsUndoing();
        if (!wasUndoing) failure.Run([&] { lines.SetIsUndoing(true); });
        for (auto& item : items) failure.Run([&] { PerformItem(lines, hooks, *item, true); });
        redo.Unlock();
        undo.Unlock();
        TVorEditUndoGroup& gathered = redo.OpenGroup();
        while (gathered.Count() > redoKept) gathered.Delete(gathered.Count() - 1);
        failure.Run([&] { redo.EndBlock(); });
        if (!wasUndoing) failure.Run([&] { lines.SetIsUndoing(false); });
    }
    if (raised) failure.Run([&] { Decrease(hooks); });
    failure.Rethrow();
    return true;
}

}  // namespace vor
