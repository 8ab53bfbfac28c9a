/*
 * Decides per row whether the whole row gets special colours, from two application events or from
 * the current-line highlight. PrepareMarkupForRow leaves the decision in specialLine_ and the
 * colours in MarkupInfo(); the attribute queries return those without looking at their row
 * argument, so the row must be prepared first. Separately, change notifications run
 * InvalidateLineHighlight, which keeps highlightedLine_ and requests repaints.
 */
#include "display/markup/markup_special_line.h"

#include "model/edit_base.h"
#include "model/edit_caret.h"

namespace vor {

TVorEditMarkupSpecialLine::TVorEditMarkupSpecialLine(TVorEditBase* edit)
    : TVorEditMarkup(edit), lineHighlightInfo_(std::make_unique<TVorSelectedColor>()) {
    lineHighlightInfo_->SetBackground(clNone);
    lineHighlightInfo_->SetForeground(clNone);
    // Attached after the two colours are set, so the initial values do not call the handler on a
    // half-built object.
    lineHighlightInfo_->SetOnChange(TVorNotifyEvent(this, &TVorEditMarkupSpecialLine::LineHighlightChanged));
}

TVorEditMarkupSpecialLine::~TVorEditMarkupSpecialLine() { lineHighlightInfo_->SetOnChange(nullptr); }

bool TVorEditMarkupSpecialLine::HasLineHighlight() const {
    return lineHighlightInfo_->Background() != clNone || lineHighlightInfo_->Foreground() != clNone;
}

void TVorEditMarkupSpecialLine::InvalidateLineHighlight() {
    if (!HasLineHighlight() || Caret() == nullptr) return;
    const int32_t newLine = Caret()->LinePos();
    if (highlightedLine_ > 0 && highlightedLine_ != newLine) InvalidateVorLines(highlightedLine_, highlightedLine_);
    if (newLine > 0 && newLine != highlightedLine_) InvalidateVorLines(newLine, newLine);
    highlightedLine_ = newLine;
}

void TVorEditMarkupSpecialLine::LineHighlightChanged(TVorObject*) {
    // Repaints the stored line directly, because InvalidateLineHighlight would do nothing here: it
    // returns early when the colours were just removed, and skips a line that has not changed.
    if (highlightedLine_ > 0)
        InvalidateVorLines(highlightedLine_, highlightedLine_);
    else
        InvalidateLineHighlight();
}

void TVorEditMarkupSpecialLine::DoEnabledChanged(TVorObject*) { InvalidateLineHighlight(); }
// A move within the same line repaints nothing, since the new line equals highlightedLine_.
void TVorEditMarkupSpecialLine::DoCaretChanged(TVorObject*) { InvalidateLineHighlight(); }
void TVorEditMarkupSpecialLine::DoTopLineChanged(int32_t) { InvalidateLineHighlight(); }
void TVorEditMarkupSpecialLine::DoLinesInWindoChanged(int32_t) { InvalidateLineHighlight(); }
void TVorEditMarkupSpecialLine::DoTextChanged(int32_t, int32_t, int32_t) { InvalidateLineHighlight(); }
void TVorEditMarkupSpecialLine::DoMarkupChanged(TVorSelectedColor*) { InvalidateLineHighlight(); }

bool TVorEditMarkupSpecialLine::RealEnabled() {
    return GetEnabled() && !IsTempDisabled() &&
           (static_cast<bool>(OnSpecialLineMarkup) || static_cast<bool>(OnSpecialLineColors) || HasLineHighlight());
}

void TVorEditMarkupSpecialLine::PrepareMarkupForRow(int32_t row) {
    specialLine_ = false;
    TVorObject* sender = VorEdit();
    if (OnSpecialLineMarkup) OnSpecialLineMarkup(sender, row, specialLine_, &MarkupInfo());
    if (OnSpecialLineColors) {
        // The second event starts from the first one's colours only if that one declared the row
        // special; otherwise it starts from clNone, so colours left from an earlier row do not
        // leak in. It may also take the special flag back.
        TColor fg = specialLine_ ? MarkupInfo().Foreground() : clNone;
        TColor bg = specialLine_ ? MarkupInfo().Background() : clNone;
        OnSpecialLineColors(sender, row, specialLine_, fg, bg);
        MarkupInfo().SetForeground(fg);
        MarkupInfo().SetBackground(bg);
    }
    // The events take precedence: the current-line colours apply only to a row that neither event
    // left marked as special.
    if (!specialLine_ && row == highlightedLine_ && HasLineHighlight()) {
        specialLine_ = true;
        MarkupInfo().Assign(lineHighlightInfo_.get());
    }
}

TVorSelectedColor* TVorEditMarkupSpecialLine::RowColors() {
    if (!specialLine_) return nullptr;
    // The frame runs from column 1 to the largest int32_t, so it encloses the full row and not the
    // single pieces of text.
    MarkupInfo().SetFrameBoundsPhys(1, 2147483647);
    return &MarkupInfo();
}

TVorSelectedColor* TVorEditMarkupSpecialLine::GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound&,
                                                                         const TVorTokenRtlInfo&) {
    return RowColors();
}

void TVorEditMarkupSpecialLine::GetNextMarkupColAfterRowCol(int32_t, const TVorTokenBound&, const TVorTokenRtlInfo&,
                                                            int32_t& nextPhys, int32_t& nextLog) {
    // The colours are the same across the row, so there is no column where painting would need to
    // split.
    nextPhys = -1;
    nextLog = -1;
}

TVorSelectedColor* TVorEditMarkupSpecialLine::GetMarkupAttributeAtWrapEnd(int32_t, const TVorTokenBound&) {
    return RowColors();
}

}  // namespace vor
