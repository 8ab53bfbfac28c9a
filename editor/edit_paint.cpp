// The editor control's side of drawing: the paint entry, invalidation of
// line ranges, conversions between text positions, screen rows and pixels,
// and the drawn caret's position.

#include <QEvent>
#include <QShowEvent>

#include <algorithm>
#include <climits>

#include "base/debug_log.h"
#include "base/first_error.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/markup/markup_manager.h"
#include "display/surface_manager.h"
#include "display/text_area.h"
#include "display/text_drawer.h"
#include "editor/edit.h"
#include "text/edit_strings.h"

namespace vor {

namespace {
// Connects the editor control to the surfaces that draw it. CreatePaintParts builds the text area,
// the two gutter areas and the surface manager and links them by plain pointers; Paint hands the
// canvas to the manager between two caret and event brackets. Changed lines come in through
// InvalidateLines and InvalidateGutterLines, which queue them while sfPainting is set and
// otherwise pass them on as 0-based indices. Text lines and view lines count from 1, so the
// conversions below shift by one and by TopView. UpdateCaret places the drawn caret, or sets
// sfCaretChanged when it cannot do so yet.
int kTextAreaStatusTag;
}  // namespace

// ---------------------------------------------------------------- the parts

TVorTextArea* TCustomVorEdit::TextArea() const { return textArea_.get(); }

TVorSurfaceManager* TCustomVorEdit::GetPaintArea() { return surfaceManager_.get(); }

TVorEditMarkupManager* TCustomVorEdit::GetMarkupManager() { return markupManager_.get(); }

TVorFont TCustomVorEdit::DrawerFont() const {
    TVorFont f;
    f.Name = font_.Name;
    // The sign of the height is dropped and the floor of 1 keeps a zero size from the drawer: -13
    // gives 13, 0 gives 1.
    f.PixelSize = std::max(1, font_.Height < 0 ? -font_.Height : font_.Height);
    f.Style = 0;
    f.Color = font_.Color;
    return f;
}

// Needs screenCaret_ to exist, as it is used without a test. The order matters: the gutter areas
// take a pointer to the text area, and the surface manager takes pointers to all three.
void TCustomVorEdit::CreatePaintParts() {
    // The text drawer works with the font copy; bold widens the cell.
    if (!textDrawer_) {
        // The drawer outlives ReleasePaintParts, so a second call reuses the one already made.
        const TVorFont f = DrawerFont();
        textDrawer_ = std::make_unique<TheTextDrawer>(vfsBold, &f);
    }
    textArea_ = std::make_unique<TVorTextArea>(this, textDrawer_.get());
    textArea_->SetRightEdgeVisible(true);
    textArea_->SetExtraCharSpacing(0);
    textArea_->SetExtraLineSpacing(0);
    textArea_->SetMarkupManager(markupManager_.get());
    textArea_->SetLinesView(topView_);
    textArea_->SetHighlighter(nullptr);
    // The text area's own status changes are passed on as changes of the editor.
    textArea_->OnStatusChange = TVorTextAreaStatusEvent(
        this, &kTextAreaStatusTag, [this](TVorObject*, TVorStatusChanges changes) { StatusChanged(changes); });
    textArea_->SetForegroundColor(font_.Color);
    textArea_->SetBackgroundColor(color_);

    // The gutter areas know the text area, so that the gutters paint their
    // rows level with the text.
    leftGutterArea_ = std::make_unique<TVorGutterArea>(this);
    leftGutterArea_->SetTextArea(textArea_.get());
    leftGutterArea_->SetGutter(gutter_.get());
    rightGutterArea_ = std::make_unique<TVorGutterArea>(this);
    rightGutterArea_->SetTextArea(textArea_.get());
    rightGutterArea_->SetGutter(rightGutter_.get());

    surfaceManager_ = std::make_unique<TVorSurfaceManager>(this);
    surfaceManager_->SetTextArea(textArea_.get());
    surfaceManager_->SetLeftGutterArea(leftGutterArea_.get());
    surfaceManager_->SetRightGutterArea(rightGutterArea_.get());
    surfaceManager_->SetDisplayView(topView_ != nullptr ? topView_->GetDisplayView() : nullptr);

    // Both option objects must exist before ApplySizeAndFont below, which ends by giving them
    // their first values for the window width.
    scrollOnEditLeftOptions_ = std::make_unique<TVorScrollOnEditLeftOptions>();
    scrollOnEditRightOptions_ = std::make_unique<TVorScrollOnEditRightOptions>();
    scrollOnEditLeftOptions_->OnChange = TVorNotifyEvent(this, &TCustomVorEdit::UpdateScrollOnEditDistances);
    scrollOnEditRightOptions_->OnChange = TVorNotifyEvent(this, &TCustomVorEdit::UpdateScrollOnEditDistances);

    screenCaret_->SetCharWidth(textArea_->CharWidth());
    screenCaret_->SetLineHeight(textArea_->LineHeight());
    // With false the scroll position is not clamped again; only bounds, widths and caret metrics
    // are applied.
    ApplySizeAndFont(false);
}

// The order is the reverse of creation, since the manager points to the areas and the gutter areas
// point to the text area. Afterwards the tests for a null surfaceManager_ or textArea_ send
// callers to their fallbacks.
void TCustomVorEdit::ReleasePaintParts() {
    // The surfaces go first (the manager, the gutter areas, the text area);
    // the markups follow after the search engine and the input method.
    surfaceManager_.reset();
    leftGutterArea_.reset();
    rightGutterArea_.reset();
    textArea_.reset();
    scrollHint_.reset();
}

void TCustomVorEdit::ApplyVisibleSpecialChars() {
    // The text draws the characters only while the option shows them.
    if (surfaceManager_)
        surfaceManager_->SetVisibleSpecialChars(Options().Contains(eoShowSpecialChars) ? visibleSpecialChars_
                                                                                       : TVorVisibleSpecialChars{});
}

// The manager, the markups and the text area each hold their own pointer to the view, so all three
// must be switched together when topView_ changes. Each test lets this run before the parts are
// made or after they are released.
void TCustomVorEdit::PaintPartsTopViewChanged() {
    if (surfaceManager_) surfaceManager_->SetDisplayView(topView_ != nullptr ? topView_->GetDisplayView() : nullptr);
    if (markupManager_) markupManager_->SetLines(topView_);
    if (textArea_) textArea_->SetLinesView(topView_);
}

// ---------------------------------------------------------------- painting

void TCustomVorEdit::Paint(TVorCanvas& canvas, const TRect& rect) {
    if (!surfaceManager_) {
        TVorEditBase::Paint(canvas, rect);
        return;
    }
    if (paintLock_ != 0) {
        // Painting asked for while edits are still collected: only the
        // background; the area is painted when the lock ends.
        VorDebugLn("Warning: VorEdit.Paint called during PaintLock");
        // A bottom above the top marks that nothing is collected yet, so the rectangle is taken as
        // it is. Later ones widen it: {0,10,50,20} joined with {30,40,80,60} gives {0,10,80,60}.
        if (invalidateRect_.bottom < invalidateRect_.top) {
            invalidateRect_ = rect;
        } else {
            invalidateRect_.left = std::min(invalidateRect_.left, rect.left);
            invalidateRect_.top = std::min(invalidateRect_.top, rect.top);
            invalidateRect_.right = std::max(invalidateRect_.right, rect.right);
            invalidateRect_.bottom = std::max(invalidateRect_.bottom, rect.bottom);
        }
        canvas.SetBackgroundColor(color_);
        FillRectOpaque(canvas, rect);
        const int32_t gutterWidth = LeftGutterWidth();
        // The gutter strip is filled over the text background and reaches one pixel past the
        // gutter: a width of 40 in a rectangle from 0 to 200 fills 0 to 41.
        if (gutter_ != nullptr && rect.left <= gutterWidth) {
            canvas.SetBackgroundColor(gutter_->Color());
            FillRectOpaque(canvas, TRect{rect.left, rect.top, std::min(rect.right, gutterWidth + 1), rect.bottom});
        }
        PixelsDrawnOver();
        return;
    }
    // From here on invalidations are queued and SetTopView moves no pixels. Clearing sfHasScrolled
    // lets the next scroll move pixels again, as this paint brings the window up to date.
    stateFlags_.Include(sfPainting);
    stateFlags_.Exclude(sfHasScrolled);
    TVorFirstError failure;
    // Drawing, caret and closing calls run as separate steps, so a throw while drawing still
    // closes the caret's paint bracket and clears sfPainting. The handlers get 0 before drawing
    // and 1 after it.
    failure.Run([&] {
        paintEventHandlers_->CallPaintEventHandlers(this, 0, rect);
        screenCaret_->BeginPaint(rect);
        surfaceManager_->Paint(canvas, rect);
        DoOnPaint();
    });
    // Placed before FinishPaint so that the caret has its new position when its bracket closes.
    failure.Run([&] { UpdateCaret(false); });
    failure.Run([&] { screenCaret_->FinishPaint(rect); });
    failure.Run([&] { paintEventHandlers_->CallPaintEventHandlers(this, 1, rect); });
    // Must be cleared before the replay below, or the replayed calls would only queue themselves
    // again.
    stateFlags_.Exclude(sfPainting);
    stateFlags_.Include(sfHasPainted);
    // Requests that came while painting are kept and repainted now (the
    // area being painted was already drawn, another one would stay stale).
    if (!invalidateWhilePainting_.empty()) {
        std::vector<TPendingInvalidate> pending;
        // The swap empties the member first, so a request queued during the replay cannot change
        // the vector being walked.
        pending.swap(invalidateWhilePainting_);
        for (const TPendingInvalidate& r : pending) {
            if (r.Gutter)
                failure.Run([&] { InvalidateGutterLines(r.First, r.Last); });
            else
                failure.Run([&] { InvalidateLines(r.First, r.Last); });
        }
    }
    failure.Rethrow();
}

// ---------------------------------------------------------------- invalidation

bool TCustomVorEdit::MayInvalidate() const {
    // A widget that is hidden or has no native window yet has nothing on screen to make stale.
    return surfaceManager_ != nullptr && !destroying_ && isVisible() && testAttribute(Qt::WA_WState_Created);
}

void TCustomVorEdit::InvalidateLines(int32_t firstLine, int32_t lastLine) {
    if (!surfaceManager_) {
        InvalidateClient();
        return;
    }
    if (stateFlags_.Contains(sfPainting)) {
        invalidateWhilePainting_.push_back(TPendingInvalidate{false, firstLine, lastLine});
        return;
    }
    if (!MayInvalidate()) return;
    if (firstLine == -1 && lastLine == -1) {
        surfaceManager_->InvalidateTextLines(-1, -1, 0);
    } else {
        if (lastLine != -1 && lastLine < firstLine) std::swap(firstLine, lastLine);
        // Under a paint lock the top line may have moved while the screen still shows the old
        // rows. With oldTopView_ 10 and a top of 13 the offset is 3.
        const int32_t offset = paintLock_ > 0 ? TopView() - oldTopView_ : 0;
        surfaceManager_->InvalidateTextLines(firstLine - 1, lastLine - 1, offset);
    }
    screenCaret_->Invalidated();
}

void TCustomVorEdit::InvalidateGutterLines(int32_t firstLine, int32_t lastLine) {
    if (!surfaceManager_) {
        InvalidateClient();
        return;
    }
    if (stateFlags_.Contains(sfPainting)) {
        invalidateWhilePainting_.push_back(TPendingInvalidate{true, firstLine, lastLine});
        return;
    }
    if (!MayInvalidate()) return;
    // While a caret update is pending and a gutter has width, the same text lines are invalidated
    // too. InvalidateLines orders its own copies, so the swap below is still needed here.
    if (stateFlags_.Contains(sfCaretChanged) &&
        ((surfaceManager_->GetLeftGutterArea() != nullptr && surfaceManager_->LeftGutterWidth() > 0) ||
         (surfaceManager_->GetRightGutterArea() != nullptr && surfaceManager_->RightGutterWidth() > 0)))
        InvalidateLines(firstLine, lastLine);
    if (firstLine == -1 && lastLine == -1) {
        surfaceManager_->InvalidateGutterLines(-1, -1, 0);
    } else {
        if (lastLine != -1 && lastLine < firstLine) std::swap(firstLine, lastLine);
        const int32_t offset = paintLock_ > 0 ? TopView() - oldTopView_ : 0;
        surfaceManager_->InvalidateGutterLines(firstLine - 1, lastLine - 1, offset);
    }
    screenCaret_->Invalidated();
}

// ---------------------------------------------------------------- coordinates

int32_t TCustomVorEdit::ScreenRowToRow(int32_t screenRow, bool limitToLines) {
    if (!textArea_ || topView_ == nullptr) return screenRow + 1;
    const int64_t view = int64_t{TopView()} + screenRow - 1;
    int32_t line = topView_->ViewToTextIndex(static_cast<int32_t>(std::clamp<int64_t>(view, INT32_MIN, INT32_MAX))) + 1;
    // Only the upper end is limited; with an empty text the result is at most 0, which callers
    // must allow for.
    if (limitToLines) line = std::min(line, topView_->GetCount());
    return line;
}

int32_t TCustomVorEdit::RowToScreenRow(int32_t line) {
    if (!textArea_ || topView_ == nullptr) return line - 1;
    const int64_t row = int64_t{topView_->TextToViewIndex(line - 1)} + 1 - TopView();
    return static_cast<int32_t>(std::clamp<int64_t>(row, -1, int64_t{GetLinesInWindow()} + 1));
}

TPoint TCustomVorEdit::ScreenXYToTextXY(TPoint screenXY, bool limitToLines) {
    if (topView_ == nullptr) return screenXY;
    // Screen y counts from 1 here, so y 1 is the top view line itself.
    const int64_t view = int64_t{screenXY.y} + TopView() - 1;
    TPoint p = topView_->ViewXYToTextXY(TPoint{screenXY.x, static_cast<int32_t>(std::clamp<int64_t>(view, 1, INT32_MAX))});
    // Unlike ScreenRowToRow this never goes below 1, even when the text is empty.
    if (limitToLines) p.y = std::max(1, std::min(p.y, topView_->GetCount()));
    return p;
}

TPoint TCustomVorEdit::TextXYToScreenXY(TPoint physXY) {
    if (topView_ == nullptr) return physXY;
    TPoint p = topView_->TextXYToViewXY(physXY);
    p.y = p.y - TopView() + 1;
    return p;
}

TPoint TCustomVorEdit::RowColumnToPixels(TPoint rowCol) {
    if (!textArea_) return TPoint{0, 0};
    return textArea_->RowColumnToPixels(TPoint{rowCol.x, rowCol.y - 1});
}

TPoint TCustomVorEdit::PixelsToRowColumn(TPoint pixels, uint32_t options) {
    if (!textArea_) return TPoint{1, 1};
    TPoint rc = textArea_->PixelsToRowColumn(pixels, options);
    rc.y += 1;
    // The text area's row counts from 0 and was raised by one above. Bit 0 of the options also
    // limits the result to existing lines.
    return ScreenXYToTextXY(rc, (options & 1) != 0);
}

TPoint TCustomVorEdit::CaretPixels() {
    // The caret's view position already accounts for folds, so only the top line has to be taken
    // off.
    const TPoint view = caret_->ViewedLineCharPos();
    return RowColumnToPixels(TPoint{view.x, view.y - TopView() + 1});
}

int32_t TCustomVorEdit::GetCaretPixelX() { return CaretPixels().x; }
int32_t TCustomVorEdit::GetCaretPixelY() { return CaretPixels().y; }

// ---------------------------------------------------------------- the caret on the screen

void TCustomVorEdit::UpdateCaret(bool force) {
    // Force overrides the paint lock, but not a missing window or text area.
    if ((paintLock_ == 0 || force) && IsWindowReady() && textArea_) {
        // Cleared before the caret may be moved, so that a change caused by the move can set it
        // again. The pixels are read last, from the final position.
        stateFlags_.Exclude(sfCaretChanged);
        if (Options2().Contains(eoAlwaysVisibleCaret)) MoveCaretIntoView();
        screenCaret_->SetDisplayPos(CaretPixels());
    } else {
        stateFlags_.Include(sfCaretChanged);
    }
}

// ---------------------------------------------------------------- the window

void TCustomVorEdit::AfterHandleCreated() {
    // Both marks are set before the work, so PaintPartsShown does not start it a second time, even
    // if a step fails.
    stateFlags_.Exclude(sfAfterHandleCreatedNeeded);
    afterWindowDone_ = true;
    // With both visible flags cleared, UpdateScrollBars sees a wanted bar as a change and shows
    // it.
    stateFlags_.Exclude(sfHorizScrollbarVisible);
    stateFlags_.Exclude(sfVertScrollbarVisible);
    UpdateScrollBars();
    // While the lock is held UpdateScrollBars only sets sfScrollbarChanged, so gutter changes lead
    // to one layout below instead of one each.
    ++layoutLock_;
    TVorFirstError failure;
    failure.Run([&] { RecalcGutterBounds(); });
    --layoutLock_;
    if (stateFlags_.Contains(sfGutterResized)) {
        stateFlags_.Exclude(sfGutterResized);
        failure.Run([&] { ApplySizeAndFont(false); });
        failure.Run([&] { UpdateScrollBars(); });
    } else if (stateFlags_.Contains(sfScrollbarChanged)) {
        failure.Run([&] { UpdateScrollBars(); });
    }
    failure.Rethrow();
}

void TCustomVorEdit::RecalcGutterBounds() {
    // Each gutter takes the client height, the right one the client's right
    // edge; a gutter whose bounds change places its parts and reports a
    // resize (GutterResized).
    if (gutter_) gutter_->RecalcBounds();
    if (rightGutter_) rightGutter_->RecalcBounds();
}

int32_t TCustomVorEdit::LeftGutterWidth() const {
    return gutter_ != nullptr && gutter_->Visible() ? std::max(0, gutter_->Width()) : 0;
}

int32_t TCustomVorEdit::RightGutterWidth() const {
    return rightGutter_ != nullptr && rightGutter_->Visible() ? std::max(0, rightGutter_->Width()) : 0;
}

void TCustomVorEdit::PaintPartsShown(bool shown) {
    if (!surfaceManager_) return;
    // The setup waits for a native window and runs once, unless sfAfterHandleCreatedNeeded asks
    // for it again. EndUpdate runs even if the setup throws, so the update lock stays balanced.
    if (shown && (!afterWindowDone_ || stateFlags_.Contains(sfAfterHandleCreatedNeeded)) &&
        testAttribute(Qt::WA_WState_Created)) {
        BeginUpdate(false);
        TVorFirstError failure;
        failure.Run([&] { AfterHandleCreated(); });
        failure.Run([&] { EndUpdate(); });
        failure.Rethrow();
    }
    if (markupManager_) markupManager_->DoVisibleChanged(shown);
}

}  // namespace vor
