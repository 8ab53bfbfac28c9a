// Update count, paint lock, undo blocks and status changes of the editor
// control. The update count brackets the line store's update; the store
// turns its outermost update into nrUpdateBegin and nrUpdateEnd, which raise
// and lower the paint lock; the outermost paint unlock carries out, once,
// everything that was collected while painting was locked.

#include <algorithm>
#include <string>

#include "base/debug_log.h"
#include "base/first_error.h"
#include "display/fold/folded_view.h"
#include "editor/edit.h"
#include "editor/edit_undo_items.h"
#include "text/edit_string_list.h"
#include "text/trimming_list.h"

namespace vor {

// ---------------------------------------------------------------- update count

void TCustomVorEdit::IncreaseUpdateCount() {
    if (inDecPaintLock_) return;
    if (textBuffer_->UpdateOwner() == nullptr) {
        textBuffer_->SetUpdateOwner(this);
        textBuffer_->SendSimpleNotification(nrOwnerUpdateBegin, this);
    }
    ++updateCount_;
    if (updateCount_ == 1) {
        try {
            textBuffer_->BeginUpdate(this);
        } catch (...) {
            // The store's bracket is open unless its first notification
            // failed before it counted; either way the editor's count stays
            // raised, and the matching DecreaseUpdateCount closes it.
            throw;
        }
    }
}

void TCustomVorEdit::DecreaseUpdateCount() {
    if (inDecPaintLock_) return;
    TVorFirstError failure;
    if (updateCount_ == 1) failure.Run([&] { textBuffer_->EndUpdate(this); });
    if (updateCount_ > 0) --updateCount_;
    if (textBuffer_->UpdateOwner() == this && updateCount_ == 0) {
        failure.Run([&] { textBuffer_->SendSimpleNotification(nrOwnerUpdateEnd, this); });
        textBuffer_->SetUpdateOwner(nullptr);
    }
    failure.Rethrow();
}

void TCustomVorEdit::BeginUpdate(bool withUndoBlock) {
    IncreaseUpdateCount();
    if (withUndoBlock && paintLock_ > 0 && undoBlockAtPaintLock_ == 0) {
        undoBlockAtPaintLock_ = paintLock_;
        BeginUndoBlock();
    }
}

void TCustomVorEdit::EndUpdate() { DecreaseUpdateCount(); }

// ---------------------------------------------------------------- undo blocks

void TCustomVorEdit::BeginUndoBlock() {
    undoList_->SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent(this, &TCustomVorEdit::NewCaretUndoItem));
    undoList_->BeginBlock();
}

void TCustomVorEdit::EndUndoBlock() { undoList_->EndBlock(); }

void TCustomVorEdit::InternalBeginUndoBlock(TVorEditUndoList* list) {
    if (list == nullptr) list = undoList_;
    list->SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent(this, &TCustomVorEdit::NewCaretUndoItem));
    list->BeginBlock();
    try {
        IncreaseUpdateCount();
    } catch (...) {
        // The update did not open: nothing may stay open.
        TVorFirstError ignored;
        ignored.Run([&] { DecreaseUpdateCount(); });
        list->EndBlock();
        throw;
    }
}

void TCustomVorEdit::InternalEndUndoBlock(TVorEditUndoList* list) {
    if (list == nullptr) list = undoList_;
    TVorFirstError failure;
    failure.Run([&] { DecreaseUpdateCount(); });
    failure.Run([&] { list->EndBlock(); });
    failure.Rethrow();
}

std::unique_ptr<TVorEditUndoItem> TCustomVorEdit::NewCaretUndoItem() {
    if (caret_ == nullptr || selection_ == nullptr) return nullptr;
    if (!selection_->SelAvail()) return std::make_unique<TVorEditUndoCaret>(caret_->LineCharPos());
    return std::make_unique<TVorEditUndoSelCaret>(caret_->LineCharPos(), selection_->StartLineBytePos(),
                                                  selection_->EndLineBytePos(), selection_->ActiveSelectionMode());
}

// ---------------------------------------------------------------- paint lock

void TCustomVorEdit::IncPaintLock(TVorObject* /*sender*/) {
    if (inDecPaintLock_ || destroying_) return;
    if (paintLock_ == 0) {
        DoOnChangeUpdating(true);
        invalidateRect_ = TRect{-1, -1, -2, -2};
        oldTopView_ = TopView();
        oldTextChangeStamp_ = textBuffer_->GetTextChangeStamp();
        if (markupManager_) markupManager_->IncPaintLock();
    }
    ++paintLock_;
    // Locked in this order: folded view, trimmer, selection, caret, screen
    // caret.
    if (foldedView_ != nullptr) foldedView_->Lock();
    trimmer_->Lock();
    selection_->Lock();
    caret_->Lock();
    screenCaret_->Lock();
}

void TCustomVorEdit::DecPaintLock(TVorObject* /*sender*/) {
    if (inDecPaintLock_ || destroying_) return;
    inDecPaintLock_ = true;
    TVorFirstError failure;
    // An update-opened undo block of this depth (or a deeper one left
    // behind) closes here.
    if (undoBlockAtPaintLock_ >= paintLock_) {
        if (undoBlockAtPaintLock_ > paintLock_)
            VorDebugLn("***** VOREDIT: Fixing auto-undo-block FUndoBlockAtPaintLock=" +
                       std::to_string(undoBlockAtPaintLock_) + " FPaintLock=" + std::to_string(paintLock_));
        undoBlockAtPaintLock_ = 0;
        failure.Run([&] { EndUndoBlock(); });
    }
    // Unlocked: caret, selection, trimmer.
    failure.Run([&] { caret_->Unlock(); });
    failure.Run([&] { selection_->Unlock(); });
    failure.Run([&] { trimmer_->UnLock(); });
    // The work of the outermost level that needs the window.
    if (paintLock_ == 1 && IsWindowReady()) {
        failure.Run([&] { HighlighterRescan(textBuffer_->GetTextChangeStamp() != oldTextChangeStamp_); });
        if (stateFlags_.Contains(sfAfterLoadFromFileNeeded)) failure.Run([&] { AfterLoadFromFile(); });
        if (invalidateFirst_ >= 1) {
            const int32_t first = invalidateFirst_;
            const int32_t last = invalidateLast_;
            failure.Run([&] { InvalidateLines(first, last); });
            failure.Run([&] { InvalidateGutterLines(first, last); });
        }
        invalidateFirst_ = 0;
        invalidateLast_ = 0;
        invalidateDelta_ = 0;
    }
    // The folded view: its deferred recheck, caret check and window maps.
    if (foldedView_ != nullptr) failure.Run([&] { foldedView_->UnLock(); });
    --paintLock_;
    // Scrolling and caret display, once the window is ready.
    if (paintLock_ == 0 && IsWindowReady()) {
        failure.Run([&] { ScrollAfterTopLineChange(); });
        if (stateFlags_.Contains(sfScrollbarChanged)) failure.Run([&] { UpdateScrollBars(); });
        if (stateFlags_.Contains(sfEnsureCursorPos)) failure.Run([&] { EnsureCursorPosVisible(); });
        failure.Run([&] {
            const int32_t lastLine = std::max(topView_->GetCount(), 1);
            if (caret_->LinePos() > lastLine) caret_->SetLinePos(lastLine);
        });
        if (stateFlags_.Contains(sfCaretChanged)) failure.Run([&] { UpdateCaret(); });
        failure.Run([&] { MarkupsCaretTermCheck(); });
    }
    // Status reports of the whole burst.
    if (paintLock_ == 0) {
        if (markupManager_) failure.Run([&] { markupManager_->DecPaintLock(); });
        selection_->SetIncludeHiddenLines(false);
        if (!statusChanges_.Empty()) failure.Run([&] { DoOnStatusChange(statusChanges_); });
    }
    // Always.
    failure.Run([&] { screenCaret_->Unlock(); });
    inDecPaintLock_ = false;
    if (paintLock_ == 0) {
        failure.Run([&] { DoOnChangeUpdating(false); });
        if (invalidateRect_.bottom >= invalidateRect_.top) {
            // Without a text area the collected rectangle covers everything
            // that was asked for; it is repainted without erasing.
            const TRect r = invalidateRect_;
            failure.Run([&] { InvalidateRect(r); });
        }
        if (stateFlags_.Contains(sfSelChanged)) failure.Run([&] { SelAvailChange(this); });
    }
    failure.Rethrow();
}

// ---------------------------------------------------------------- status

void TCustomVorEdit::StatusChanged(TVorStatusChanges changes) {
    statusChanges_ |= changes;
    if (paintLock_ > 0 || statusChangeLock_ > 0) return;
    if (!statusChanges_.Empty()) DoOnStatusChange(statusChanges_);
}

void TCustomVorEdit::DecStatusChangeLock() {
    if (statusChangeLock_ > 0) --statusChangeLock_;
    if (statusChangeLock_ == 0) StatusChanged({});
}

void TCustomVorEdit::DoOnStatusChange(TVorStatusChanges changes) {
    // The set is emptied before anyone hears of it, so that a report made
    // by a handler starts a set of its own and a handler that throws leaves
    // nothing stale behind.
    const TVorStatusChanges reported = statusChanges_ | changes;
    statusChanges_ = {};
    TVorFirstError failure;
    failure.Run([&] { statusChangedHandlers_->CallStatusChangedHandlers(this, reported); });
    if (OnStatusChange) failure.Run([&] { OnStatusChange(this, reported); });
    failure.Rethrow();
}

void TCustomVorEdit::DoOnChangeUpdating(bool updating) {
    if (OnChangeUpdating) OnChangeUpdating(this, updating);
}

void TCustomVorEdit::SelAvailChange(TVorObject* /*sender*/) {
    if (paintLock_ > 0) {
        stateFlags_.Include(sfSelChanged);
        return;
    }
    stateFlags_.Exclude(sfSelChanged);
    if (selection_->SelAvail())
        TakePrimarySelection();
    else
        DropPrimarySelection();
}

}  // namespace vor
