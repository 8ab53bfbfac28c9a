/*
 * Finds runs of spaces and tabs in the row being painted and colours them. PrepareMarkupForRow
 * copies the row's text and forgets the old run, GetNextMarkupColAfterRowCol scans for the next
 * run and caches it, and GetMarkupAttributeAtRowCol answers only from that cached run. Columns are
 * byte positions from 1, and queries on a row must come in ascending order.
 */
#include "display/markup/markup_special_char.h"

#include "model/edit_base.h"
#include "text/edit_strings.h"

namespace vor {

TVorEditMarkupSpecialChar::TVorEditMarkupSpecialChar(TVorEditBase* edit) : TVorEditMarkup(edit) {
    MarkupInfo().Clear();
    hasMarkup_ = RealEnabled();
}

void TVorEditMarkupSpecialChar::RepaintAll() {
    if (VorEdit() != nullptr) VorEdit()->Invalidate();
}

void TVorEditMarkupSpecialChar::SetVisibleSpecialChars(TVorVisibleSpecialChars value) {
    if (value == visibleSpecialChars_) return;
    visibleSpecialChars_ = value;
    RepaintAll();
}

void TVorEditMarkupSpecialChar::DoEnabledChanged(TVorObject*) {
    // Refreshed before the repaint, so that painting tests the new state.
    hasMarkup_ = RealEnabled();
    RepaintAll();
}

void TVorEditMarkupSpecialChar::DoMarkupChanged(TVorSelectedColor*) {
    hasMarkup_ = RealEnabled();
    RepaintAll();
}

void TVorEditMarkupSpecialChar::PrepareMarkupForRow(int32_t row) {
    // Cleared before the early returns: an empty text makes Active() false, so a skipped row
    // cannot show the previous row's run.
    lineText_.clear();
    runStart_ = -1;
    runEnd_ = -1;
    if (!hasMarkup_ || visibleSpecialChars_.Empty() || Lines() == nullptr) return;
    if (row < 1 || row > Lines()->GetCount()) return;
    lineText_ = Lines()->GetString(row - 1);
}

bool TVorEditMarkupSpecialChar::IsSpecial(int32_t column) const {
    if (column < 1 || column > static_cast<int32_t>(lineText_.size())) return false;
    const char b = lineText_[static_cast<size_t>(column - 1)];
    if (b == ' ') return visibleSpecialChars_.Contains(vscSpace);
    if (b == '\t') return visibleSpecialChars_.Contains(vscTabAtFirst) || visibleSpecialChars_.Contains(vscTabAtLast);
    return false;
}

void TVorEditMarkupSpecialChar::GetNextMarkupColAfterRowCol(int32_t, const TVorTokenBound& startCol,
                                                            const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                            int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    if (!Active()) return;
    const int32_t c = startCol.LogicalColumn;
    const auto n = static_cast<int32_t>(lineText_.size());
    // A column left of the cached run is answered without a scan, which holds only while queries
    // move forward through the row.
    if (c < runStart_) {
        nextLog = runStart_;
        return;
    }
    if (c < runEnd_) {
        nextLog = runEnd_;
        return;
    }
    if (c > n || c < 1) return;
    // Nothing follows the last byte, so a boundary exists only if that byte is itself special; its
    // run then ends just past the text.
    if (c == n) {
        if (IsSpecial(c)) {
            runStart_ = c;
            runEnd_ = n + 1;
            nextLog = n + 1;
        }
        return;
    }
    // For the text "a", two spaces, "b", a query at 1 caches the run [2, 4) and answers 2; a query
    // at 2 then answers 4 from the cache. With no special byte left, both ends become n + 1 and
    // the end of the text is the answer.
    int32_t s = c;
    while (s <= n && !IsSpecial(s)) ++s;
    int32_t e = s;
    while (e <= n && IsSpecial(e)) ++e;
    runStart_ = s;
    runEnd_ = e;
    if (c < runStart_)
        nextLog = runStart_;
    else if (c < runEnd_)
        nextLog = runEnd_;
}

TVorSelectedColor* TVorEditMarkupSpecialChar::GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound& startCol,
                                                                         const TVorTokenRtlInfo&) {
    if (!Active()) return nullptr;
    const int32_t c = startCol.LogicalColumn;
    if (runStart_ > c || c >= runEnd_) return nullptr;
    // The frame spans the whole run, even when painting asks for a piece of it.
    MarkupInfo().SetFrameBoundsLog(runStart_, runEnd_);
    return &MarkupInfo();
}

}  // namespace vor
