/*
 * Keeps the positions of one bracket pair and gives the painter a one-byte mark at both ends.
 * Editor notifications lead into UpdateBracket, which searches anew, compares the result with the
 * stored pair and invalidates lines whose mark moved. The two column queries then read the stored
 * pair and do no search themselves. While painting is locked or the editor is hidden, needUpdate_
 * keeps the request until DecPaintLock or DoVisibleChanged takes it up.
 */
#include "display/markup/markup_bracket.h"

#include <algorithm>

#include "base/editor_types.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "text/edit_strings.h"

namespace vor {

bool MarkupEditorShowing(const TVorEditBase* edit) {
    // A markup that belongs to no editor has no window to wait for.
    return edit == nullptr || (edit->HandleAllocated() && edit->isVisible());
}

namespace {

bool IsBracketChar(char c) {
    switch (c) {
        case '"':
        case '\'':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

// Lines decide first, columns only within one line: (9, 2) comes before (1, 3).
bool PointBefore(TPoint a, TPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

}  // namespace

TVorEditMarkupBracket::TVorEditMarkupBracket(TVorEditBase* edit) : TVorEditMarkup(edit) {
    MarkupInfo().SetForeground(clNone);
    MarkupInfo().SetBackground(clNone);
    MarkupInfo().SetStyle(TFontStyles{fsBold});
    MarkupInfo().SetStyleMask({});
}

void TVorEditMarkupBracket::SetHighlightStyle(TVorEditBracketHighlightStyle value) {
    if (value == highlightStyle_) return;
    highlightStyle_ = value;
    UpdateBracket();
}

void TVorEditMarkupBracket::FindMatchingBracketPair(TPoint caret, TPoint& bracketA, TPoint& bracketB) {
    // Both results are reset first, so the early returns below report no pair.
    bracketA = TPoint{-1, -1};
    bracketB = TPoint{-1, -1};
    if (Lines() == nullptr || VorEdit() == nullptr) return;
    if (caret.y < 1 || caret.y > Lines()->GetCount() || caret.x < 1) return;
    const std::string text = Lines()->GetString(caret.y - 1);
    const auto n = static_cast<int32_t>(text.size());
    auto tryAt = [&](int32_t column) {
        bracketA = TPoint{column, caret.y};
        bracketB = VorEdit()->FindMatchingBracketLogical(bracketA, false, false, false, false,
                                                         kBracketMarkupSearchLines);
        // A partner point with a line or column below 1 means none was found; both points are then
        // reset together, so the caller sees a full pair or nothing.
        if (bracketB.y < 1 || bracketB.x < 1) {
            bracketA = TPoint{-1, -1};
            bracketB = TPoint{-1, -1};
        }
    };
    if ((highlightStyle_ == sbhsLeftOfCursor || highlightStyle_ == sbhsBoth) && caret.x > 1) {
        // One character back. The bracket bytes are ASCII, so the character
        // before the caret is a bracket exactly when the byte before it is
        // one (the last byte of a multi-byte character never is).
        const int32_t column = caret.x - 1;
        // In "(a)" with the caret at column 4, column 3 holds the closing bracket. The return
        // comes with or without a partner: an unmatched bracket on the left keeps the one on the
        // right from being tried.
        if (column <= n && IsBracketChar(text[static_cast<size_t>(column - 1)])) {
            tryAt(column);
            return;
        }
    }
    if ((highlightStyle_ == sbhsRightOfCursor || highlightStyle_ == sbhsBoth) && caret.x <= n &&
        IsBracketChar(text[static_cast<size_t>(caret.x - 1)]))
        tryAt(caret.x);
}

void TVorEditMarkupBracket::UpdateBracket() {
    // Set before the test, so that a return here leaves the request standing.
    needUpdate_ = true;
    if (Caret() == nullptr || PaintLock() > 0 || !MarkupEditorShowing(VorEdit())) return;
    needUpdate_ = false;
    TPoint newA{-1, -1}, newB{-1, -1};
    if (VorEdit()->Options().Contains(eoBracketHighlight)) FindMatchingBracketPair(Caret()->LineBytePos(), newA, newB);
    // At a closing bracket the search reports that one first; the swap keeps the stored pair in
    // text order.
    if (newB.y > 0 && PointBefore(newB, newA)) std::swap(newA, newB);

    const TPoint oldA = bracketA_, oldB = bracketB_;
    auto repaint = [&](int32_t line) { InvalidateVorLines(line, line); };
    if (oldA.y > 0 && oldA != newA) repaint(oldA.y);
    if (oldB.y > 0 && oldB.y != oldA.y && oldB != newB) repaint(oldB.y);
    if (newA.y > 0 && newA != oldA) repaint(newA.y);
    if (newA.y > 0 && newB != oldB && (newA.y != newB.y || newA == oldA)) repaint(newB.y);
    bracketA_ = newA;
    bracketB_ = newB;
}

void TVorEditMarkupBracket::DoEnabledChanged(TVorObject*) { UpdateBracket(); }
void TVorEditMarkupBracket::DoCaretChanged(TVorObject*) { UpdateBracket(); }
void TVorEditMarkupBracket::DoTopLineChanged(int32_t) { UpdateBracket(); }
void TVorEditMarkupBracket::DoLinesInWindoChanged(int32_t) { UpdateBracket(); }
void TVorEditMarkupBracket::DoTextChanged(int32_t, int32_t, int32_t) { UpdateBracket(); }
void TVorEditMarkupBracket::DoMarkupChanged(TVorSelectedColor*) { UpdateBracket(); }

void TVorEditMarkupBracket::DoVisibleChanged(bool) {
    if (MarkupEditorShowing(VorEdit())) UpdateBracket();
}

void TVorEditMarkupBracket::DecPaintLock() {
    // The inherited call comes first, so the test sees the lowered count.
    TVorEditMarkup::DecPaintLock();
    if (PaintLock() == 0 && needUpdate_) UpdateBracket();
}

TVorSelectedColor* TVorEditMarkupBracket::GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                                     const TVorTokenRtlInfo&) {
    const int32_t c = startCol.LogicalColumn;
    for (const TPoint& b : {bracketA_, bracketB_}) {
        if (b.y > 0 && row == b.y && c == b.x) {
            MarkupInfo().SetFrameBoundsLog(b.x, b.x + 1);
            return &MarkupInfo();
        }
    }
    return nullptr;
}

// Brackets at columns 4 and 9 give 4 from column 1, 5 from 4, 9 from 5, 10 from 9 and -1 from 10.
// The stop right after a bracket ends its mark.
void TVorEditMarkupBracket::GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                                        const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                        int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    const int32_t c = startCol.LogicalColumn;
    for (const TPoint& b : {bracketA_, bracketB_}) {
        if (b.y < 1 || b.y != row) continue;
        int32_t candidate = -1;
        if (c < b.x)
            candidate = b.x;
        else if (c == b.x)
            candidate = b.x + 1;
        if (candidate > 0 && (nextLog < 0 || candidate < nextLog)) nextLog = candidate;
    }
}

}  // namespace vor
