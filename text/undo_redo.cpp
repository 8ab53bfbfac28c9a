#include "text/undo_redo.h"

#include <exception>
#include <memory>
#include <utility>

namespace vor {

namespace {

void Increase(const TVorUndoRedoHooks& hooks) {
    if (hooks.IncreaseUpdateCount) hooks.IncreaseUpdateCount();
}

void Decrease(const TVorUndoRedoHooks& hooks) {
    if (hooks.DecreaseUpdateCount) hooks.DecreaseUpdateCount();
}

// Performs one step taken from `source`; the line store records the inverse
// items in `target`.
bool PerformStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks, bool undo) {
    TVorEditUndoList& source = undo ? *lines.GetUndoList() : *lines.GetRedoList();
    TVorEditUndoList& target = undo ? *lines.GetRedoList() : *lines.GetUndoList();
    // The markers as they were, for a step that fails before it changed
    // anything.
    const bool wasAtUnmodified = source.IsTopMarkedAsUnmodified();
    const bool wasAtSaved = source.IsTopMarkedAsSaved();
    std::unique_ptr<TVorEditUndoGroup> group = source.PopItem();
    if (!group) return false;

    Increase(hooks);
    struct TUpdateGuard {
        const TVorUndoRedoHooks& hooks;
        ~TUpdateGuard() { Decrease(hooks); }
    } updateGuard{hooks};

    if (undo)
        lines.SetIsUndoing(true);
    else
        lines.SetIsRedoing(true);
    std::exception_ptr failure;
    if (group->Count() > 0) {
        InternalBeginUndoBlock(target, hooks);
        target.OpenGroup().SetReason(group->Reason());
        if (undo)
            source.Lock();
        else
            target.SetIsInsideRedo(true);
        int32_t performed = 0;  // items that may have changed the text
        try {
            while (auto item = group->PopItem()) {
                try {
                    bool done = hooks.PerformOwnItem && hooks.PerformOwnItem(*item);
                    if (!done && !item->PerformUndo(hooks.Caller)) {
                        if (undo)
                            lines.EditUndo(item.get());
                        else
                            lines.EditRedo(item.get());
                    }
                } catch (...) {
                    // The failing item and those not yet performed stay
                    // where they came from as its newest step.
                    group->Insert(group->Count(), std::move(item));
                    throw;
                }
                if (!item->IsCaretInfo()) ++performed;
            }
        } catch (...) {
            failure = std::current_exception();
            source.PushItem(std::move(group));
            if (performed == 0) {
                if (wasAtUnmodified) source.MarkTopAsUnmodified();
                if (wasAtSaved) source.MarkTopAsSaved();
            }
        }
        if (undo) source.Unlock();
        try {
            InternalEndUndoBlock(target, hooks);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        // A redo that added nothing to the undo list must not leave it
        // believing that the next edit comes from a redo.
        if (!undo) target.SetIsInsideRedo(false);
    }
    if (undo)
        lines.SetIsUndoing(false);
    else
        lines.SetIsRedoing(false);
    if (failure) std::rethrow_exception(failure);
    group.reset();
    if (source.IsTopMarkedAsUnmodified()) target.MarkTopAsUnmodified();
    return true;
}

}  // namespace

void InternalBeginUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks) {
    list.SetOnNeedCaretUndo(hooks.NeedCaretUndo);
    list.BeginBlock();
    Increase(hooks);
}

void InternalEndUndoBlock(TVorEditUndoList& list, const TVorUndoRedoHooks& hooks) {
    Decrease(hooks);
    list.EndBlock();
}

bool PerformUndoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks) { return PerformStep(lines, hooks, true); }

bool PerformRedoStep(TVorEditStrings& lines, const TVorUndoRedoHooks& hooks) {
    return PerformStep(lines, hooks, false);
}

}  // namespace vor
