/*
 * Base state for sources of colour overrides, and the one that colours the selection. Setters
 * store the paint context and pass changes to virtual hooks, which are empty in the base. The
 * selection markup turns the selection into a byte column range once per row, in
 * PrepareMarkupForRow; the later queries read only that stored range and ignore their row
 * argument, so the row must be prepared first. Colour changes travel from the two selection colour
 * sets into the markup's own set, whose handler leads to DoMarkupChanged and a repaint of the
 * selected lines.
 */
#include "model/edit_markup.h"

#include <algorithm>

#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "model/edit_selection.h"
#include "text/edit_strings.h"

namespace vor {

TVorEditMarkup::TVorEditMarkup(TVorEditBase* edit)
    : markupInfo_(std::make_unique<TVorSelectedColor>()), vorEdit_(edit) {
    markupInfo_->SetStyle({});
    markupInfo_->SetStyleMask({});
    // Set after the style resets above, so those raise no DoMarkupChanged on a half-built object.
    markupInfo_->SetOnChange(TVorNotifyEvent(this, &TVorEditMarkup::MarkupInfoChanged));
}

TVorEditMarkup::~TVorEditMarkup() {
    // No caret keeps a handler of a markup that is gone. (No hook runs: the
    // caret is only told to forget the handler.)
    if (caret_ != nullptr && caretRegistered_) caret_->RemoveChangeHandler(CaretHandler());
    caret_ = nullptr;
    markupInfo_->SetOnChange(nullptr);
}

void TVorEditMarkup::MarkupInfoChanged(TVorObject* /*sender*/) { DoMarkupChanged(markupInfo_.get()); }

void TVorEditMarkup::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    DoEnabledChanged(this);
}

void TVorEditMarkup::InvalidateVorLines(int32_t firstLine, int32_t lastLine) {
    if (invalidateLinesMethod_) invalidateLinesMethod_(firstLine, lastLine);
}

int32_t TVorEditMarkup::ScreenRowToRow(int32_t screenRow) {
    if (vorEdit_ == nullptr) return screenRow + topLine_;
    int32_t r = vorEdit_->ScreenRowToRow(screenRow, true);
    if (lines_ != nullptr) r = std::min(r, lines_->GetCount());
    return r;
}

void TVorEditMarkup::SetInvalidateLinesMethod(const TVorInvalidateLinesMethod& method) {
    // Storing an equal method again changes nothing.
    invalidateLinesMethod_ = method;
}

void TVorEditMarkup::SetLines(TVorEditStrings* lines) { lines_ = lines; }

void TVorEditMarkup::SetTopLine(int32_t line) {
    if (line == topLine_) return;
    const int32_t old = topLine_;
    // Stored before the hook runs, so an override sees the new value in TopLine() and the previous
    // one as its argument.
    topLine_ = line;
    DoTopLineChanged(old);
}

void TVorEditMarkup::SetLinesInWindow(int32_t count) {
    if (count == linesInWindow_) return;
    const int32_t old = linesInWindow_;
    linesInWindow_ = count;
    DoLinesInWindoChanged(old);
}

void TVorEditMarkup::SetCaret(TVorEditCaret* caret) {
    // A class that ignores caret changes only stores the pointer and is never registered, so
    // caretRegistered_ stays false.
    if (!HandlesCaretChanges()) {
        caret_ = caret;
        return;
    }
    // The old registration goes first; setting the same caret again therefore still leaves a
    // single handler on it.
    if (caret_ != nullptr && caretRegistered_) caret_->RemoveChangeHandler(CaretHandler());
    caretRegistered_ = false;
    caret_ = caret;
    if (caret_ != nullptr) {
        caret_->AddChangeHandler(CaretHandler());
        caretRegistered_ = true;
    }
}

void TVorEditMarkup::DoEnabledChanged(TVorObject*) {}
void TVorEditMarkup::DoCaretChanged(TVorObject*) {}
void TVorEditMarkup::DoTopLineChanged(int32_t) {}
void TVorEditMarkup::DoLinesInWindoChanged(int32_t) {}
void TVorEditMarkup::DoTextChanged(int32_t, int32_t, int32_t) {}
void TVorEditMarkup::DoMarkupChanged(TVorSelectedColor*) {}
void TVorEditMarkup::DoVisibleChanged(bool) {}
void TVorEditMarkup::PrepareMarkupForRow(int32_t) {}
void TVorEditMarkup::FinishMarkupForRow(int32_t) {}
void TVorEditMarkup::BeginMarkup() {}
void TVorEditMarkup::EndMarkup() {}

// Only the start column decides: the whole piece up to endCol takes the colours found there. The
// caller must therefore cut pieces at the columns that GetNextMarkupColAfterRowCol returns.
void TVorEditMarkup::MergeMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenBound& endCol, const TVorTokenRtlInfo& rtlInfo,
                                                  TVorSelectedColorMergeResult& markup) {
    TVorSelectedColor* c = GetMarkupAttributeAtRowCol(row, startCol, rtlInfo);
    if (c != nullptr) markup.MergeWithBounds(c, startCol.AsColumnBound(), endCol.AsColumnBound());
}

TVorSelectedColor* TVorEditMarkup::GetMarkupAttributeAtWrapEnd(int32_t, const TVorTokenBound&) { return nullptr; }

void TVorEditMarkup::MergeMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol,
                                                   TVorSelectedColorMergeResult& markup) {
    TVorSelectedColor* c = GetMarkupAttributeAtWrapEnd(row, wrapCol);
    if (c != nullptr) markup.Merge(c);
}

void TVorEditMarkup::TextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) {
    DoTextChanged(firstLine, lastLine, countDiff);
}

void TVorEditMarkup::IncPaintLock() { ++paintLock_; }

void TVorEditMarkup::DecPaintLock() {
    // An unmatched call is ignored, so the count never drops below zero.
    if (paintLock_ > 0) --paintLock_;
}

bool TVorEditMarkup::RealEnabled() { return tempDisableCount_ == 0 && enabled_ && markupInfo_->HasValues(); }

// ---------------------------------------------------------------------------

TVorEditMarkupSelection::TVorEditMarkupSelection(TVorEditSelection* selection, TVorEditBase* edit)
    : TVorEditMarkup(edit),
      selection_(selection),
      markupInfoIncr_(std::make_unique<TVorSelectedColor>()),
      markupInfoSelection_(std::make_unique<TVorSelectedColor>()) {
    markupInfoIncr_->SetOnChange(TVorNotifyEvent(this, &TVorEditMarkupSelection::OwnColorChanged));
    markupInfoSelection_->SetOnChange(TVorNotifyEvent(this, &TVorEditMarkupSelection::OwnColorChanged));
}

TVorEditMarkupSelection::~TVorEditMarkupSelection() {
    markupInfoIncr_->SetOnChange(nullptr);
    markupInfoSelection_->SetOnChange(nullptr);
}

// Copies whichever set is active, even when the other one changed. The repaint follows from the
// change handler of the markup's own set, not from here.
void TVorEditMarkupSelection::OwnColorChanged(TVorObject*) {
    MarkupInfo().Assign(useIncrementalColor_ ? markupInfoIncr_.get() : markupInfoSelection_.get());
}

void TVorEditMarkupSelection::SetColorTillEol(bool value) {
    if (value == colorTillEol_) return;
    colorTillEol_ = value;
    // No colour set changed, so no handler fires; the repaint has to be requested directly.
    DoMarkupChanged(&MarkupInfo());
}

void TVorEditMarkupSelection::SetUseIncrementalColor(bool value) {
    if (value == useIncrementalColor_) return;
    useIncrementalColor_ = value;
    OwnColorChanged(this);
}

// Without an editor the selection is never hidden.
bool TVorEditMarkupSelection::HiddenByFocus() const {
    const TVorEditBase* edit = VorEdit();
    return edit != nullptr && edit->HideSelection() && !edit->Focused();
}

void TVorEditMarkupSelection::DoEnabledChanged(TVorObject*) { DoMarkupChanged(&MarkupInfo()); }

void TVorEditMarkupSelection::DoMarkupChanged(TVorSelectedColor*) {
    if (selection_ == nullptr || HiddenByFocus() || !selection_->SelAvail()) return;
    InvalidateVorLines(selection_->FirstLineBytePos().y, selection_->LastLineBytePos().y);
}

void TVorEditMarkupSelection::PrepareMarkupForRow(int32_t row) {
    // The range 0 to 0 makes ColumnOutside true for every column, so a row left by an early return
    // below gets no colour and nothing remains of the row before it.
    startX_ = 0;
    endX_ = 0;
    if (selection_ == nullptr || HiddenByFocus() || !selection_->SelAvail()) return;
    const TPoint first = selection_->FirstLineBytePos();
    const TPoint last = selection_->LastLineBytePos();
    if (row < first.y || row > last.y) return;
    // The whole row, open to the right. Line mode and the rows between the first and last keep
    // these values.
    startX_ = 1;
    endX_ = -1;
    switch (selection_->ActiveSelectionMode()) {
        case smColumn: {
            int32_t a = selection_->ColumnStartBytePos(row);
            int32_t b = selection_->ColumnEndBytePos(row);
            // The block's edges may come in either order: 9 and 4 become the range 4 to 9. Equal
            // edges give an empty range, which colours nothing.
            if (b < a) std::swap(a, b);
            startX_ = std::max(a, 1);
            endX_ = std::max(b, startX_);
            break;
        }
        case smLine:
            break;
        default: {
            if (row == first.y) startX_ = std::max(first.x, 1);
            if (row == last.y) endX_ = last.x;
            if (colorTillEol_) {
                const int32_t n = Lines() != nullptr && row >= 1 && row <= Lines()->GetCount()
                                      ? static_cast<int32_t>(Lines()->GetString(row - 1).size())
                                      : 0;
                // With 10 bytes of text, a row selected past its end stops at 12, so column 11
                // just after the text is still coloured. The selection's last row stops at 11 at
                // most: an end of 20 becomes 11, while 5 stays. A row outside the text counts as
                // empty.
                const int32_t limit = endX_ >= 0 ? n + 1 : n + 2;
                endX_ = endX_ < 0 ? limit : std::min(endX_, limit);
            }
            break;
        }
    }
    MarkupInfo().SetFrameBoundsLog(startX_, endX_);
}

// The end column itself is outside; a negative end means no right limit.
bool TVorEditMarkupSelection::ColumnOutside(int32_t column) const {
    return column < startX_ || (endX_ >= 0 && column >= endX_);
}

TVorSelectedColor* TVorEditMarkupSelection::GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound& startCol,
                                                                       const TVorTokenRtlInfo&) {
    if (ColumnOutside(startCol.LogicalColumn)) return nullptr;
    return &MarkupInfo();
}

void TVorEditMarkupSelection::GetNextMarkupColAfterRowCol(int32_t, const TVorTokenBound& startCol,
                                                          const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                          int32_t& nextLog) {
    // Boundaries are reported as byte columns only; the screen column stays -1.
    nextPhys = -1;
    nextLog = -1;
    const int32_t c = startCol.LogicalColumn;
    // For the range 3 to 7, column 1 gives 3, columns 3 to 6 give 7, and 7 gives none. An open end
    // of -1 fails the second test, so no boundary follows the start.
    if (c < startX_)
        nextLog = startX_;
    else if (c < endX_)
        nextLog = endX_;
}

TVorSelectedColor* TVorEditMarkupSelection::GetMarkupAttributeAtWrapEnd(int32_t, const TVorTokenBound& wrapCol) {
    // A selection that ends exactly at the wrap column leaves the area after it uncoloured; an
    // open end colours it.
    if (ColumnOutside(wrapCol.LogicalColumn)) return nullptr;
    return &MarkupInfo();
}

}  // namespace vor
