// The editor following its folded view: when lines are folded or unfolded
// the top line is clamped again, a caret that the fold hid moves to the
// line the view now shows in its place, the scroll bars follow and the rows
// from the first changed line on are repainted.

#include <algorithm>

#include "display/fold/folded_view.h"
#include "editor/edit.h"
#include "text/edit_strings.h"

namespace vor {

void TCustomVorEdit::FoldChanged(TVorEditStrings* sender, int32_t index, int32_t /*count*/) {
    if (destroying_ || foldedView_ == nullptr || topView_ == nullptr) return;
    // Only this editor's own view speaks for its folds.
    if (sender != static_cast<TVorEditStrings*>(foldedView_)) return;
    // The top line stays within the (now shorter or longer) view.
    SetTopView(TopView());
    // The caret.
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
    UpdateScrollBars();
    // Rows from the first changed line to the end, when any of them is
    // on the screen.
    const int32_t count = topView_->GetCount();
    const int32_t lastOnScreen = std::max(1, std::min(ScreenRowToRow(GetLinesInWindow() + 1, true), count));
    if (lastOnScreen < index + 1) return;
    const int32_t first = std::max(index + 1, GetTopLine());
    InvalidateLines(first, -1);
    InvalidateGutterLines(first, -1);
}

}  // namespace vor

