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
    if (!HandlesCaretChanges()) {
        caret_ = caret;
        return;
    }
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
    if (paintLock_ > 0) --paintLock_;
}

bool TVorEditMarkup::RealEnabled() { return tempDisableCount_ == 0 && enabled_ && markupInfo_->HasValues(); }

// ---------------------------------------------------------------------------

void TVorEditMarkupSelection::PrepareMarkupForRow(int32_t row) {
    rowStart_ = -1;
    rowEnd_ = -1;
    if (selection_ == nullptr || !selection_->SelAvail()) return;
    const TPoint first = selection_->FirstLineBytePos();
    const TPoint last = selection_->LastLineBytePos();
    if (row < first.y || row > last.y) return;
    switch (selection_->ActiveSelectionMode()) {
        case smLine:
            rowStart_ = 1;
            rowEnd_ = -1;
            break;
        case smColumn: {
            int32_t a = selection_->ColumnStartBytePos(row);
            int32_t b = selection_->ColumnEndBytePos(row);
            if (b < a) std::swap(a, b);
            if (a == b) return;
            rowStart_ = std::max(a, 1);
            rowEnd_ = b;
            break;
        }
        default:
            rowStart_ = row == first.y ? std::max(first.x, 1) : 1;
            rowEnd_ = row == last.y ? last.x : -1;
            if (rowEnd_ >= 0 && rowEnd_ <= rowStart_) rowStart_ = rowEnd_ = -1;
            break;
    }
}

TVorSelectedColor* TVorEditMarkupSelection::GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound& startCol,
                                                                       const TVorTokenRtlInfo&) {
    if (rowStart_ < 1) return nullptr;
    const int32_t c = startCol.LogicalColumn;
    if (c < rowStart_ || (rowEnd_ >= 0 && c >= rowEnd_)) return nullptr;
    MarkupInfo().SetFrameBoundsLog(rowStart_, rowEnd_ >= 0 ? rowEnd_ : -1);
    return &MarkupInfo();
}

void TVorEditMarkupSelection::GetNextMarkupColAfterRowCol(int32_t, const TVorTokenBound& startCol,
                                                          const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                          int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    if (rowStart_ < 1) return;
    const int32_t c = startCol.LogicalColumn;
    if (c < rowStart_)
        nextLog = rowStart_;
    else if (rowEnd_ > c)
        nextLog = rowEnd_;
}

TVorSelectedColor* TVorEditMarkupSelection::GetMarkupAttributeAtWrapEnd(int32_t, const TVorTokenBound&) {
    if (rowStart_ < 1 || rowEnd_ >= 0) return nullptr;
    return &MarkupInfo();
}

}  // namespace vor
