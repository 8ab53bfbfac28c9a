// The editor following its folded view: when lines are folded or unfolded
// the top line is clamped again, a caret that the fold hid moves to the
// line the view now shows in its place, the scroll bars follow and the rows
// from the first changed line on are repainted. A fold-state text folds the
// text once the highlighter's ranges are current; after a load the default
// folds are collapsed.

#include <algorithm>
#include <string>

#include "base/debug_log.h"

#include "display/fold/folded_view.h"
#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"

namespace vor {

void TCustomVorEdit::FoldChanged(TVorEditStrings* sender, int32_t index, int32_t /*count*/) {
    if (destroying_ || foldedView_ == nullptr || topView_ == nullptr) return;
    // Only this editor's own view speaks for its folds.
    if (sender != static_cast<TVorEditStrings*>(foldedView_)) return;
    // 1. The top line stays within the (now shorter or longer) view.
    SetTopView(TopView());
    // 2. The caret.
    const int32_t caretIndex = caret_->LinePos() - 1;
    const bool alwaysVisible = Options2().Contains(eoAlwaysVisibleCaret);
    if (!foldedView_->IsLineHidden(caretIndex)) {
        if (alwaysVisible) MoveCaretIntoView();
    } else if (topView_->GetViewedCount() > 0) {
        const int32_t viewIndex = std::max(0, topView_->TextToViewIndex(caretIndex));
        const int32_t line = topView_->ViewToTextIndex(viewIndex) + 1;
        caret_->SetLineCharPos(TPoint{1, line});
        UpdateCaret();
    } else if (alwaysVisible) {
        MoveCaretIntoView();
    }
    // 3.
    UpdateScrollBars();
    // 4. Rows from the first changed line to the end, when any of them is
    //    on the screen.
    const int32_t count = topView_->GetCount();
    const int32_t lastOnScreen = std::max(1, std::min(ScreenRowToRow(GetLinesInWindow() + 1, true), count));
    if (lastOnScreen < index + 1) return;
    const int32_t first = std::max(index + 1, GetTopLine());
    InvalidateLines(first, -1);
    InvalidateGutterLines(first, -1);
}

}  // namespace vor

namespace vor {

// ---------------------------------------------------------------- fold state

void TCustomVorEdit::SetFoldState(const std::string& text) {
    bool rangesPending = false;
    if (highlighter_ != nullptr) {
        highlighter_->SetCurrentLines(textBuffer_);
        rangesPending = highlighter_->NeedsRangeScan();
    }
    if (rangesPending || stateFlags_.Contains(sfAfterLoadFromFileNeeded)) {
        pendingFoldState_ = text;
        return;
    }
    // Taken off before it is applied: a text that fails is not tried again.
    pendingFoldState_.clear();
    if (foldedView_ == nullptr || text.empty()) return;
    foldedView_->Lock();
    try {
        foldedView_->ApplyFoldDescription(0, 0, -1, -1, text.data(), text.size(), true);
    } catch (...) {
        foldedView_->UnLock();
        throw;
    }
    foldedView_->UnLock();
    SetTopView(TopView());
}

void TCustomVorEdit::ApplyPendingFoldState() {
    if (stateFlags_.Contains(sfAfterLoadFromFileNeeded)) return;
    const std::string text = pendingFoldState_;
    // Stored fold states come from outside: a malformed one is dropped
    // rather than failing the edit whose rescan brought it here.
    try {
        SetFoldState(text);
    } catch (const EVorEditError& e) {
        pendingFoldState_.clear();
        VorDebugLn(std::string("Fold state dropped: ") + e.what());
    }
}

void TCustomVorEdit::ApplyFoldsAfterLoad() {
    if (foldedView_ == nullptr) return;
    HighlighterRescan(true);
    foldedView_->UnfoldAll();
    foldedView_->CollapseDefaultFolds();
    if (!pendingFoldState_.empty()) ApplyPendingFoldState();
    SetTopView(TopView());
}

}  // namespace vor
