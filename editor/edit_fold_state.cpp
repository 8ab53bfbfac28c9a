// The fold state of the whole text as a fold-state text, the folded-code
// colours, and what a finished load or rescan does to the folds.

#include <QtGlobal>

#include "display/fold/folded_view.h"
#include "editor/edit.h"
#include "base/update_scope.h"
#include "highlight/highlighter_base.h"
#include "text/edit_string_list.h"

namespace vor {

TVorSelectedColor* TCustomVorEdit::FoldedCodeColor() {
    return foldedView_ != nullptr ? foldedView_->FoldedCodeColor() : nullptr;
}

void TCustomVorEdit::SetFoldedCodeColor(const TVorSelectedColor* value) {
    if (value != nullptr && foldedView_ != nullptr) foldedView_->FoldedCodeColor()->Assign(*value);
}

void TCustomVorEdit::SetFoldState(const std::string& text) {
    if (foldedView_ == nullptr) return;
    bool scanPending = false;
    if (highlighter_ != nullptr) {
        highlighter_->SetCurrentLines(textBuffer_);
        scanPending = highlighter_->NeedsRangeScan();
    }
    if (scanPending || stateFlags_.Contains(sfAfterLoadFromFileNeeded)) {
        pendingFoldState_ = text;
        return;
    }
    // A text that does not read leaves the folds and the waiting state as
    // they were: the reader checks the whole text before it folds anything.
    RunBracketed([&] { foldedView_->Lock(); }, [&] { foldedView_->UnLock(); },
                 [&] { foldedView_->ApplyFoldDescription(0, 1, -1, -1, text.data(), text.size(), true); });
    SetTopView(TopView());
    pendingFoldState_.clear();
}

void TCustomVorEdit::ApplyPendingFoldState() {
    if (pendingFoldState_.empty()) return;
    // The state came from stored settings: one that does not read is
    // dropped rather than raised inside a change notification.
    const std::string text = std::move(pendingFoldState_);
    pendingFoldState_.clear();
    try {
        SetFoldState(text);
    } catch (const EVorEditError& e) {
        qWarning("Vorlindo: %s", e.what());
    }
}

void TCustomVorEdit::AfterLoadFromFile() {
    if (!IsWindowReady() || (paintLock_ > 0 && !inDecPaintLock_)) {
        stateFlags_.Include(sfAfterLoadFromFileNeeded);
        return;
    }
    stateFlags_.Exclude(sfAfterLoadFromFileNeeded);
    if (foldedView_ == nullptr) return;
    HighlighterRescan(true);
    foldedView_->UnfoldAll();
    foldedView_->CollapseDefaultFolds();
    ApplyPendingFoldState();
    SetTopView(TopView());
}

}  // namespace vor
