// The editor's scroll position: the top view line and the first visible
// column, their limits, the scroll bars and their messages, the scroll hint,
// the layout of the surfaces after a resize or a font change, and bringing
// the caret into view.

#include <QAbstractSlider>
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/debug_log.h"
#include "base/first_error.h"
#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/markup/markup_manager.h"
#include "display/surface_manager.h"
#include "display/text_area.h"
#include "display/text_drawer.h"
#include "editor/edit.h"
#include "platform/palette_colors.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// Moves the window over the text and keeps the top view line and left column within their limits.
// Scroll bar actions go through ScrollBarAction and HandleScroll to SetTopView or SetLeftChar,
// which clamp, store the value in the text area, update the bars and report the change. For
// vertical moves ScrollAfterTopLineChange then shifts pixels or repaints, measured from
// oldTopView_, the top the screen still shows. Work that cannot run without a ready window or
// under a lock is left as a flag, such as sfScrollbarChanged or sfEnsureCursorPos.
// ApplySizeAndFont redoes the layout after size or font changes and clamps the position again.
int32_t ClampToInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---------------------------------------------------------------- reading the position

int32_t TCustomVorEdit::TopView() const { return textArea_ ? textArea_->TopLine() : 1; }

int32_t TCustomVorEdit::GetTopLine() {
    if (!textArea_ || topView_ == nullptr) return -1;
    return topView_->ViewToTextIndex(textArea_->TopLine() - 1) + 1;
}

// These getters return -1 without a text area, which is why sizes taken from them are often raised
// to 0 or 1 before use.
int32_t TCustomVorEdit::GetLeftChar() { return textArea_ ? textArea_->LeftChar() : -1; }
int32_t TCustomVorEdit::GetCharsInWindow() { return textArea_ ? textArea_->CharsInWindow() : -1; }
int32_t TCustomVorEdit::GetCharWidth() { return textArea_ ? textArea_->CharWidth() : -1; }
int32_t TCustomVorEdit::GetLineHeight() { return textArea_ ? textArea_->LineHeight() : -1; }
int32_t TCustomVorEdit::GetLinesInWindow() { return textArea_ ? textArea_->LinesInWindow() : -1; }
int32_t TCustomVorEdit::RightEdge() { return textArea_ ? textArea_->RightEdgeColumn() : -1; }
TColor TCustomVorEdit::RightEdgeColor() { return textArea_ ? textArea_->RightEdgeColor() : clNone; }

int32_t TCustomVorEdit::CaretExtraColumns() const { return screenCaret_ ? screenCaret_->ExtraLineChars() : 0; }

// The folded view keeps its own copy of the window's position (once it is
// part of the view chain).
void TCustomVorEdit::SetFoldedViewTopLine(int32_t viewLine) {
    if (foldedView_ != nullptr) foldedView_->SetTopLine(viewLine);
}
void TCustomVorEdit::SetFoldedViewLinesInWindow(int32_t count) {
    if (foldedView_ != nullptr) foldedView_->SetLinesInWindow(count);
}

// ---------------------------------------------------------------- limits

int32_t TCustomVorEdit::MaxTopView() {
    // The highest top view line. With 100 view lines and a window of 30 it is 100 when scrolling
    // past the end is on, and 71 otherwise, which puts the last line on the bottom row. A text
    // shorter than the window gives a value below 1, which the floor at the end raises to 1.
    const int32_t viewLines = topView_ != nullptr ? topView_->GetViewedCount() : 0;
    int64_t m;
    if (Options().Contains(eoScrollPastEof))
        m = viewLines;
    else
        m = int64_t{viewLines} + 1 - std::max(0, GetLinesInWindow());
    return ClampToInt(std::max<int64_t>(m, 1));
}

// With includeWindow the result is the full range for the scroll bar, without it the highest left
// column. For a longest line of 120, a window of 80 columns and 1 extra caret column these are 122
// and 42.
int32_t TCustomVorEdit::LeftCharLimit(bool includeWindow) {
    // Before the window is ready its width is not known, so a column set early is not cut;
    // ApplySizeAndFont can clamp it later.
    if (!IsWindowReady() || topView_ == nullptr) return INT32_MAX;
    int64_t m = int64_t{topView_->GetLengthOfLongestLine()} + 1;
    const int32_t chars = std::max(0, GetCharsInWindow());
    const int32_t extra = CaretExtraColumns();
    // Adds nearly a page, so the end of the longest line can reach the left edge: in the same
    // example 121 becomes 199, and the highest left column 120.
    if (Options2().Contains(eoScrollPastEolAddPage)) m = m + chars - extra - 1;
    if (Options().Contains(eoScrollPastEol)) m = std::max<int64_t>(m, maxLeftChar_);
    // Keeps the caret's column reachable when it stands beyond the longest line.
    if (Options2().Contains(eoScrollPastEolAutoCaret)) m = std::max<int64_t>(m, caret_->CharPos());
    if (includeWindow)
        m = m + extra;
    else
        m = m + extra - chars;
    return ClampToInt(std::max<int64_t>(m, 1));
}

// ---------------------------------------------------------------- setting the position

void TCustomVorEdit::SetTopView(int32_t value) {
    if (!textArea_) return;
    // Pending text notifications go out before MaxTopView reads the line count, so the limit fits
    // the current text.
    textBuffer_->SendCachedNotify();
    value = std::clamp(value, 1, MaxTopView());
    // Marks a position chosen before the window was ready, which EnsureCursorPosVisible then
    // leaves alone.
    if (!IsWindowReady()) stateFlags_.Include(sfExplicitTopLine);
    SetFoldedViewTopLine(value);
    if (value == textArea_->TopLine()) {
        // The same view line can stand for another text line after a fold changes, so the markups
        // are told even when the top stays.
        if (markupManager_) markupManager_->SetTopLine(GetTopLine());
        return;
    }
    // Under a paint lock the old value is kept, as the screen still shows it. Going from 10 to 12
    // to 15 under the lock leaves 10, so that one scroll of five lines can cover both moves.
    if (paintLock_ == 0) oldTopView_ = textArea_->TopLine();
    textArea_->SetTopLine(value);
    UpdateScrollBars();
    if (markupManager_) markupManager_->SetTopLine(GetTopLine());
    if (stateFlags_.Contains(sfPainting)) VorDebugLn("SetTopline inside paint");
    ScrollAfterTopLineChange();
    StatusChanged({scTopLine});
}

void TCustomVorEdit::SetTopLine(int32_t value) {
    if (!textArea_ || topView_ == nullptr) return;
    // A line hidden in a fold shows its fold's head line.
    const int32_t v = std::max(0, topView_->TextToViewIndex(std::max(value, 1) - 1));
    // Set here as well because SetTopView, which also sets it, is skipped when the line is already
    // at the top.
    if (!IsWindowReady()) stateFlags_.Include(sfExplicitTopLine);
    const int32_t view = v + 1;
    if (view != textArea_->TopLine()) SetTopView(view);
}

void TCustomVorEdit::SetLeftChar(int32_t value) {
    if (!textArea_) return;
    // Values below 1 become 1, so callers can pass left - 1 or left - page unchecked.
    value = std::clamp(value, 1, LeftCharLimit(false));
    if (!IsWindowReady()) stateFlags_.Include(sfExplicitLeftChar);
    if (value == textArea_->LeftChar()) return;
    textArea_->SetLeftChar(value);
    UpdateScrollBars();
    // A sideways move repaints the whole text; pixels are shifted for vertical moves only.
    InvalidateLines(-1, -1);
    StatusChanged({scLeftChar});
}

void TCustomVorEdit::ScrollAfterTopLineChange() {
    // Leaving early keeps oldTopView_ as it was, so the distance is not lost and a later call can
    // still cover it.
    if (!textArea_ || stateFlags_.Contains(sfPainting) || paintLock_ != 0 || !IsWindowReady()) return;
    // Positive when the text moves down the screen: going from top 10 to 7 gives 3, which is 48
    // pixels at a line height of 16.
    const int32_t d = oldTopView_ - TopView();
    if (d != 0) {
        const int32_t lines = GetLinesInWindow();
        // A move of a full window leaves no row to reuse. After one pixel scroll without a paint
        // in between, a second one is not tried and the whole control is repainted.
        if (std::abs(d) >= lines || stateFlags_.Contains(sfHasScrolled)) {
            Invalidate();
        } else {
            const TRect tb = textArea_->TextBounds();
            // Reaches across the gutters as well as the text, so that both move together, but only
            // over the height of the text rows.
            const TRect r{surfaceManager_->Left(), tb.top, surfaceManager_->Right(), tb.bottom};
            const int32_t dy = d * GetLineHeight();
            // The handlers get 0 before the scroll, then 1 if it worked or 2 if it failed. The
            // caret's BeginScroll is closed by FinishScroll on both paths.
            scrollEventHandlers_->CallScrollEventHandlers(this, 0, 0, dy, r, r);
            screenCaret_->BeginScroll(0, dy, r, r);
            if (ScrollWindow(0, dy, r, r)) {
                stateFlags_.Include(sfHasScrolled);
                stateFlags_.Include(sfCaretChanged);
                screenCaret_->FinishScroll(0, dy, r, r, true);
                scrollEventHandlers_->CallScrollEventHandlers(this, 1, 0, dy, r, r);
            } else {
                screenCaret_->FinishScroll(0, dy, r, r, false);
                scrollEventHandlers_->CallScrollEventHandlers(this, 2, 0, dy, r, r);
                Invalidate();
            }
        }
    }
    // Set before the caret may be moved, so that any scroll caused by that starts from the current
    // top.
    oldTopView_ = TopView();
    if (d != 0 && Options2().Contains(eoAlwaysVisibleCaret)) MoveCaretIntoView();
}

// ---------------------------------------------------------------- bringing the caret into view

void TCustomVorEdit::EnsureCursorPosVisible() {
    if (!textArea_) {
        if (paintLock_ > 0) stateFlags_.Include(sfEnsureCursorPos);
        return;
    }
    // When another editor on the same buffer owns the update, this window keeps its place unless
    // its caret must always be visible.
    if (textBuffer_->UpdateOwner() != nullptr && textBuffer_->UpdateOwner() != this &&
        !Options2().Contains(eoAlwaysVisibleCaret))
        return;
    // The request is only remembered here; the flag also makes MoveCaretIntoView leave the caret
    // alone until the window has followed it.
    if (!IsWindowReady() || paintLock_ > 0) {
        stateFlags_.Include(sfEnsureCursorPos);
        return;
    }
    stateFlags_.Exclude(sfEnsureCursorPos);
    BeginUpdate(false);
    TVorFirstError failure;
    failure.Run([&] {
        const TPoint p = caret_->ViewedLineCharPos();
        // minX to maxX is the range of columns to bring into view. It starts as the caret's column
        // and grows over the selection as far as the window allows.
        int32_t minX = p.x, maxX = p.x;
        const int32_t whole = GetCharsInWindow();
        if (selection_->SelAvail() && !stateFlags_.Contains(sfMouseSelecting)) {
            TPoint s = selection_->ViewedFirstLineCharPos();
            TPoint e = selection_->ViewedLastLineCharPos();
            if (s != e) {
                // A selection over several lines, other than a column one, covers the start of its
                // later lines, so column 1 counts as its left end.
                if (selection_->ActiveSelectionMode() != smColumn && s.y != e.y) s.x = 1;
                // The limits keep the caret inside the window. With a caret at column 100, a
                // selection from column 5 and 80 columns, minX stops at 21, and 21 to 100 just
                // fills the window.
                if (s.x < minX) minX = std::max(s.x, p.x - whole + 1);
                if (e.x < minX) minX = std::max(e.x, p.x - whole + 1);
                if (maxX < s.x) maxX = std::min(s.x, minX + whole - 1);
                if (maxX < e.x) maxX = std::min(e.x, minX + whole - 1);
            }
        }
        if (!stateFlags_.Contains(sfPreventScrollAfterSelect)) {
            if (!stateFlags_.Contains(sfExplicitLeftChar)) {
                const int32_t extra = CaretExtraColumns();
                // From here maxX is the smallest left column that still shows the right end:
                // column 100 with 80 columns and 1 extra gives 22. minX is the largest left column
                // that still shows the left end.
                maxX = maxX - std::max(1, whole) + 1 + extra;
                if (stateFlags_.Contains(sfEnsureCursorPosForEditLeft))
                    minX -= scrollOnEditLeftOptions_->CurrentBorderDistance();
                else if (stateFlags_.Contains(sfEnsureCursorPosForEditRight))
                    maxX += scrollOnEditRightOptions_->CurrentBorderDistance();
                const int32_t left = GetLeftChar();
                // The present left column already shows the range; setting it again only applies
                // the limits.
                if (minX >= left && left >= maxX) {
                    SetLeftChar(left);
                } else if (minX >= left) {
                    // After an edit the window moves further than needed. With the caret at 100,
                    // 80 columns, 1 extra and a scroll extra of 10, the left column becomes at
                    // least 32.
                    if (stateFlags_.Contains(sfEnsureCursorPosForEditRight))
                        maxX = std::max(maxX, p.x + scrollOnEditRightOptions_->CurrentScrollExtra() -
                                                  std::max(1, whole) + 1 + extra);
                    SetLeftChar(maxX);
                } else {
                    if (stateFlags_.Contains(sfEnsureCursorPosForEditLeft))
                        minX = std::min(minX, p.x - scrollOnEditLeftOptions_->CurrentScrollExtra());
                    SetLeftChar(minX);
                }
            }
            if (!stateFlags_.Contains(sfExplicitTopLine)) {
                const int32_t rows = std::max(0, GetLinesInWindow() - 1);
                const int32_t top = TopView();
                if (p.y < top)
                    SetTopView(p.y);
                else if (p.y > top + rows)
                    SetTopView(p.y - rows);
                else
                    SetTopView(top);
            }
        }
    });
    // These three flags serve one call. They are cleared even after a failure, and before
    // EndUpdate, so that work it starts does not see them.
    stateFlags_.Exclude(sfEnsureCursorPosForEditRight);
    stateFlags_.Exclude(sfEnsureCursorPosForEditLeft);
    stateFlags_.Exclude(sfPreventScrollAfterSelect);
    failure.Run([&] { EndUpdate(); });
    failure.Rethrow();
}

// Works the other way round from EnsureCursorPosVisible: the window stays and the caret moves to
// the nearest visible position.
void TCustomVorEdit::MoveCaretIntoView() {
    if (!IsWindowReady() || stateFlags_.Contains(sfEnsureCursorPos) || !textArea_) return;
    const TPoint old = caret_->LineCharPos();
    TPoint p = old;
    const int32_t left = GetLeftChar();
    // With left column 1, 80 columns and 1 extra the caret may stand in 1 to 80. The inner maximum
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    p.x = std::clamp(p.x, left, std::max(left, left + GetCharsInWindow() - CaretExtraColumns()));
    const int32_t top = GetTopLine();
    // The last full row, limited to existing lines. In an empty text this can be below the top,
    // hence the maximum in the next step.
    const int32_t bottom = ScreenRowToRow(std::max(0, GetLinesInWindow() - 1), true);
    p.y = std::clamp(p.y, top, std::max(top, bottom));
    if (p != old) caret_->SetLineCharPos(p);
}

void TCustomVorEdit::UpdateScrollOnEditDistances(TVorObject* /*sender*/) {
    // The distances depend on the window width, so this runs after each layout as well as when the
    // options change.
    const int32_t w = std::max(0, GetCharsInWindow());
    if (scrollOnEditLeftOptions_) scrollOnEditLeftOptions_->UpdateCurrentValues(w);
    if (scrollOnEditRightOptions_) scrollOnEditRightOptions_->UpdateCurrentValues(w);
}

// ---------------------------------------------------------------- scroll bars

void TCustomVorEdit::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    UpdateScrollBars();
    Invalidate();
}

void TCustomVorEdit::UpdateScrollBars() {
    // The flag is the only trace of a refused update, so whoever drops layoutLock_ has to call
    // this again, as Resized does.
    if (!textArea_ || !IsWindowReady() || paintLock_ > 0 || layoutLock_ > 0) {
        stateFlags_.Include(sfScrollbarChanged);
        return;
    }
    stateFlags_.Exclude(sfScrollbarChanged);
    // Horizontal.
    {
        const int32_t maximum = LeftCharLimit(true);
        bool wanted = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
        // An automatic bar shows only if something is out of view: with a maximum of 122, a window
        // of 121 columns needs none and one of 120 does.
        if (scrollBars_ == TScrollStyle::ssAutoHorizontal || scrollBars_ == TScrollStyle::ssAutoBoth)
            wanted = int64_t{GetCharsInWindow()} < int64_t{maximum} - 1;
        if (wanted != stateFlags_.Contains(sfHorizScrollbarVisible)) {
            // The flag changes before ApplySizeAndFont, which can come back here through
            // SetLeftChar or SetTopView; the inner call then does not switch the same bar again.
            if (wanted)
                stateFlags_.Include(sfHorizScrollbarVisible);
            else
                stateFlags_.Exclude(sfHorizScrollbarVisible);
            if (!wanted) SetScrollInfo(Qt::Horizontal, 1, 99, 98, 1);
            SetScrollBarShown(Qt::Horizontal, wanted);
            // Showing or hiding the bar changes the client area. The layout is redone now so that
            // the vertical part below reads the new line count.
            ApplySizeAndFont(true);
        }
        if (wanted) SetScrollInfo(Qt::Horizontal, 1, maximum, std::max(1, GetCharsInWindow()), GetLeftChar());
    }
    // Vertical.
    {
        const int32_t viewLines = topView_ != nullptr ? topView_->GetViewedCount() : 0;
        const int32_t lines = std::max(0, GetLinesInWindow());
        // With 100 view lines and a window of 30 the maximum is 130 or 101. Less the page of 30
        // that leaves 100 or 71, the highest tops MaxTopView allows.
        const int64_t max64 = Options().Contains(eoScrollPastEof) ? int64_t{viewLines} + lines : int64_t{viewLines} + 1;
        const int32_t maximum = ClampToInt(max64);
        bool wanted = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
        if (scrollBars_ == TScrollStyle::ssAutoVertical || scrollBars_ == TScrollStyle::ssAutoBoth)
            wanted = int64_t{lines} < int64_t{maximum} - 1;
        if (wanted != stateFlags_.Contains(sfVertScrollbarVisible)) {
            if (wanted)
                stateFlags_.Include(sfVertScrollbarVisible);
            else
                stateFlags_.Exclude(sfVertScrollbarVisible);
            if (!wanted) SetScrollInfo(Qt::Vertical, 1, 99, 98, 1);
            SetScrollBarShown(Qt::Vertical, wanted);
            ApplySizeAndFont(true);
        }
        if (wanted) SetScrollInfo(Qt::Vertical, 1, maximum, std::max(1, lines), TopView());
    }
}

// Targets may lie outside the range, since SetLeftChar and SetTopView clamp them.
void TCustomVorEdit::HandleScroll(bool vertical, int32_t code, int32_t position) {
    if (!textArea_) return;
    if (!vertical) {
        const int32_t left = GetLeftChar();
        const int32_t page = std::max(0, GetCharsInWindow());
        switch (code) {
            case SB_LINELEFT: SetLeftChar(left - 1); break;
            case SB_LINERIGHT: SetLeftChar(left + 1); break;
            case SB_PAGELEFT: SetLeftChar(left - page); break;
            case SB_PAGERIGHT: SetLeftChar(left + page); break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: SetLeftChar(position); break;
            case SB_LEFT: SetLeftChar(1); break;
            case SB_RIGHT: SetLeftChar(LeftCharLimit(false)); break;
            default: break;
        }
        return;
    }
    const int32_t top = TopView();
    const int32_t lines = GetLinesInWindow();
    // At least 1, so that paging still moves in a one-line window. With eoScrollByOneLess a window
    // of 30 lines moves by 29 and keeps one row in sight.
    const int32_t page = std::max(1, Options().Contains(eoScrollByOneLess) ? lines - 1 : lines);
    switch (code) {
        case SB_LINEUP: SetTopView(top - 1); break;
        case SB_LINEDOWN: SetTopView(top + 1); break;
        case SB_PAGEUP: SetTopView(top - page); break;
        case SB_PAGEDOWN: SetTopView(top + page); break;
        case SB_TOP: SetTopView(1); break;
        // Asks for the last view line; SetTopView cuts it back to a full last page unless
        // scrolling past the end is on.
        case SB_BOTTOM: SetTopView(topView_ != nullptr ? topView_->GetViewedCount() : 1); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            SetTopView(position);
            if (Options().Contains(eoShowScrollHint)) ShowScrollHint();
            break;
        case SB_ENDSCROLL:
            if (Options().Contains(eoShowScrollHint) && scrollHint_) scrollHint_->hide();
            break;
        default: break;
    }
}

void TCustomVorEdit::ScrollBarAction(Qt::Orientation orientation, int action, int32_t position) {
    // Stays -1 for slider actions without a code, which are then ignored.
    int32_t code = -1;
    const bool vertical = orientation == Qt::Vertical;
    switch (action) {
        // The vertical codes serve both directions, so each pair, such as SB_LINEDOWN and
        // SB_LINERIGHT, must have the same value.
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: break;
    }
    if (code < 0) return;
    HandleScroll(vertical, code, position);
    // The bar shows the position the editor chose.
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int32_t now = vertical ? TopView() : GetLeftChar();
    // Undoes a position the editor did not accept: a slider dragged to 95 with a highest top of 71
    // goes back to 71.
    bar->setSliderPosition(std::clamp(now, bar->minimum(), bar->maximum()));
}

std::string TCustomVorEdit::ScrollHintText() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "line %d", GetTopLine());
    std::string s(buf);
    if (s.size() > 255) s.resize(255);
    return s;
}

void TCustomVorEdit::ShowScrollHint() {
    if (!scrollHint_) {
        // The label has no parent and is a window of its own, so it can lie over the editor at
        // screen coordinates. It is made on first use and kept.
        scrollHint_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip);
        scrollHint_->setObjectName("VorEditScrollHintWnd");
        scrollHint_->hide();
        scrollHintTimer_ = std::make_unique<QTimer>();
        scrollHintTimer_->setSingleShot(true);
        // The label is the receiver, so Qt drops the connection when the label is destroyed, and a
        // timer that outlives it hides nothing.
        QObject::connect(scrollHintTimer_.get(), &QTimer::timeout, scrollHint_.get(), &QWidget::hide);
    }
    QLabel& hint = *scrollHint_;
    if (!hint.isVisible()) hint.setPalette(QToolTip::palette());
    hint.setText(QString::fromStdString(ScrollHintText()));
    hint.setMaximumWidth(200);
    // Sized after the text and the width limit are set, because the position below depends on the
    // final width.
    hint.adjustSize();
    const QSize size = hint.size();
    // Sits 4 pixels from the right edge and 10 from the top: a client width of 800 and a hint of
    // 90 give x 706.
    QPoint topLeft = viewport()->mapToGlobal(QPoint(ClientWidth() - 4 - size.width(), 10));
    if (Options().Contains(eoScrollHintFollows)) topLeft.setY(QCursor::pos().y() - size.height() / 2);
    hint.move(topLeft);
    hint.show();
    // Paints at once instead of waiting for the event loop, so the number keeps up with the drag.
    hint.repaint();
    // Each call restarts the single-shot timer, so the hint goes 1.5 seconds after the last
    // movement.
    scrollHintTimer_->start(1500);
}

// ---------------------------------------------------------------- layout

void TCustomVorEdit::Resized() {
    TVorEditBase::Resized();
    if (!textArea_ || !IsWindowReady()) return;
    // Under this lock calls to UpdateScrollBars only set their flag. The bars are updated once,
    // after the lock is dropped below.
    ++layoutLock_;
    screenCaret_->Lock();
    TVorFirstError failure;
    failure.Run([&] {
        RecalcGutterBounds();
        RecalcLayout(false);
        // Runs after the layout, since it needs the new window size to decide what is visible.
        if (stateFlags_.Contains(sfEnsureCursorPosAtResize)) EnsureCursorPosVisible();
    });
    stateFlags_.Exclude(sfEnsureCursorPosAtResize);
    failure.Run([&] { screenCaret_->Unlock(); });
    --layoutLock_;
    failure.Run([&] { UpdateScrollBars(); });
    failure.Rethrow();
}

void TCustomVorEdit::RecalcLayout(bool repaintAll) {
    if (!IsWindowReady()) return;
    // The stored mouse position in the text no longer fits once rows and columns move, so it is
    // reset.
    SetLastMouseCaret(TPoint{-1, -1});
    if (repaintAll) Invalidate();
    // Set beforehand so the bars are refreshed even if the layout changes no position. If a setter
    // inside has already updated them, the flag is gone and the last step is skipped.
    stateFlags_.Include(sfScrollbarChanged);
    ApplySizeAndFont(true);
    if (stateFlags_.Contains(sfScrollbarChanged)) UpdateScrollBars();
}

void TCustomVorEdit::ApplySizeAndFont(bool clampAgain) {
    if (!textArea_ || fontChangeLock_ > 0) return;
    IncStatusChangeLock();
    TVorFirstError failure;
    failure.Run([&] {
        // The arguments give the height before the width.
        surfaceManager_->SetBounds(0, 0, ClientHeight(), ClientWidth());
        // A hidden gutter takes no room.
        surfaceManager_->SetLeftGutterWidth(LeftGutterWidth());
        surfaceManager_->SetRightGutterWidth(RightGutterWidth());
        textArea_->SetPadding(0, gutter_ != nullptr && gutter_->Visible() ? 2 : 1);
        textArea_->SetPadding(2, 0);
        // Read only after bounds, gutter widths and padding are set, since the line count follows
        // from them.
        SetFoldedViewLinesInWindow(textArea_->LinesInWindow());
        if (markupManager_) markupManager_->SetLinesInWindow(textArea_->LinesInWindow());
        screenCaret_->Lock();
        // A nested step, so that a throw in here still reaches the Unlock below.
        failure.Run([&] {
            const TRect b = textArea_->Bounds();
            screenCaret_->SetClipRect(b);
            // The part of a column left over at the right edge: 805 pixels of text width with 100
            // columns of 8 leave 5.
            screenCaret_->SetClipLeftOffset(textArea_->Right() - textArea_->TextBounds().left -
                                            textArea_->CharsInWindow() * textArea_->CharWidth());
            screenCaret_->SetCharWidth(textArea_->CharWidth());
            screenCaret_->SetLineHeight(textArea_->LineHeight());
            UpdateCaret(false);
        });
        screenCaret_->Unlock();
        if (clampAgain) {
            // Setting the column to itself looks idle but applies the limit of the new window
            // size.
            SetLeftChar(GetLeftChar());
            // With scrolling past the end the highest top does not depend on the window height, so
            // no new clamp is needed.
            if (!Options().Contains(eoScrollPastEof)) SetTopView(TopView());
        }
        UpdateScrollOnEditDistances(this);
    });
    failure.Run([&] { DecStatusChangeLock(); });
    failure.Rethrow();
}

}  // namespace vor
