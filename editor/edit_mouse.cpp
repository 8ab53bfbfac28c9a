// The editor's side of the mouse: presses and releases are recorded (where,
// which button, which modifiers, how many clicks), shown to the gutter they
// happened in and looked up in the mouse bindings; moves grow a mouse
// selection, start a drag of the selection or keep the cursor right; a
// selection dragged outside the text area scrolls by the scroll timer; wheel
// turns become wheel bindings.

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <climits>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/debug_log.h"
#include "base/int_helpers.h"
#include "display/gutter/gutter.h"
#include "display/text_area.h"
#include "editor/edit.h"
#include "platform/event_guard.h"
#include "editor/edit_scope_guard.h"
#include "model/word_breaker.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

TVorMouseButton MouseButtonFromQt(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton: return mbRight;
        case Qt::MiddleButton: return mbMiddle;
        case Qt::ExtraButton1: return mbExtra1;
        case Qt::ExtraButton2: return mbExtra2;
        // Any button without a case of its own, Qt::NoButton included, counts as the left one.
        default: return mbLeft;
    }
}

TVorMAClickCount ClickCountOfShift(TShiftState shift) {
    // Tested from the highest count down, so a set holding several of these flags gives the
    // largest.
    if (shift.Contains(ssQuad)) return ccQuad;
    if (shift.Contains(ssTriple)) return ccTriple;
    if (shift.Contains(ssDouble)) return ccDouble;
    return ccSingle;
}

// One axis of the automatic-scroll speed: 0 inside [low, high), negative
// before, positive after, one step more per cell size beyond the edge.
int32_t AxisSpeed(int32_t v, int32_t low, int32_t high, int32_t cell) {
    // Keeps the divisions below from dividing by zero when the font has no size yet.
    if (cell < 1) cell = 1;
    // With low 10 and cell 8, v = 9 gives -9 / 8 = -1 and v = 2 gives -16 / 8 = -2. On the other
    // side v = high gives 9 / 8 = 1 and v = high + 7 gives 2, so both edges speed up at the eighth
    // pixel outside. The 64-bit arithmetic keeps the difference from overflowing.
    if (v < low) return std::min(static_cast<int32_t>((int64_t{v} - low - cell) / cell), -1);
    if (v >= high) return std::max(static_cast<int32_t>((int64_t{v} - high + 1 + cell) / cell), 1);
    return 0;
}

}  // namespace

TPoint TCustomVorEdit::ComputeAutoScrollSpeed(int32_t x, int32_t y) {
    if (!textArea_) return TPoint{0, 0};
    const TVorTextArea& a = *textArea_;
    // The result is in columns and lines per timer tick: ScrollTimerTick adds x to the left column
    // and y to the top line.
    return TPoint{AxisSpeed(x, a.Left(), a.Right(), a.CharWidth()), AxisSpeed(y, a.Top(), a.Bottom(), a.LineHeight())};
}

TPoint TCustomVorEdit::CurrentMouseClientPos() {
    // Asks for the pointer's present place, since the timer needs it while the mouse rests outside
    // the text and sends no move events.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    return TPoint{p.x(), p.y()};
}

bool TCustomVorEdit::ShiftKeyDown() {
    // queryKeyboardModifiers asks the platform for the keys held right now; keyboardModifiers
    // would give the state of the last event, which may be old at a timer tick.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

// ---------------------------------------------------------------- down

void TCustomVorEdit::MouseDown(Qt::MouseButton qtButton, TShiftState shift, int32_t x, int32_t y) {
    if (destroying_) return;
    RunEventGuarded([&] {
        const TVorMouseButton button = MouseButtonFromQt(qtButton);
        // The mouse in use shows its cursor again.
        stateFlags_.Exclude(sfHideCursor);
        // ContextPopup reads this and reports a context menu request as handled while it is set.
        inMouseClick_ = true;
        if (mouseDownHandlers_) mouseDownHandlers_->CallMouseDownHandlers(this, button, shift, x, y);
        // A press beyond the client area reaches the handlers but is not recorded: sfInClick is
        // not set here, and neither gutter nor bindings see it.
        if (x >= ClientWidth() || y >= ClientHeight()) {
            if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
            return;
        }
        if (VorDebugLogEnabled())
            VorDebugLn("VorMouseEvents: MouseDown x=" + std::to_string(x) + " y=" + std::to_string(y));
        SetLastMouseCaret(PixelsToRowColumn(TPoint{x, y}, 1));
        // MouseMove measures from this point whether the mouse has gone far enough to start
        // selecting or dragging.
        mouseDownPos_ = TPoint{x, y};
        mouseDownButton_ = button;
        mouseDownShift_ = shift;
        // Clears what an earlier press may have left: a release outside the client area, for one,
        // returns before the gutter flags are cleared. It has to happen before the gutters and
        // bindings run, or flags they set for this click would be lost.
        for (TVorStateFlag f : {sfLeftGutterClick, sfRightGutterClick, sfDblClicked, sfTripleClicked, sfQuadClicked,
                                sfWaitForDragging, sfWaitForDraggingNoCaret, sfWaitForMouseSelecting, sfMouseSelecting,
                                sfMouseDoneSelecting, sfIgnoreUpClick})
            stateFlags_.Exclude(f);
        stateFlags_.Include(sfInClick);
        const TVorMAClickCount clickCount = ClickCountOfShift(shift);
        // MouseUp takes the click count from these flags, not from the modifiers of the release.
        if (clickCount == ccQuad) stateFlags_.Include(sfQuadClicked);
        if (clickCount == ccTriple) stateFlags_.Include(sfTripleClicked);
        if (clickCount == ccDouble) stateFlags_.Include(sfDblClicked);
        TVorMousePopupRequest popup;
        {
            // Holds back repainting and status reports until the gutters and bindings are done;
            // the scope guard closes the bracket even when one of them throws.
            IncreaseUpdateCount();
            const TVorScopeExit update([this] { DecreaseUpdateCount(); });
            if (gutter_ && gutter_->Visible() && x < LeftGutterWidth()) {
                // Sends the following moves to this gutter as well, even when the pointer has left
                // it.
                stateFlags_.Include(sfLeftGutterClick);
                gutter_->MouseDown(button, shift, x, y);
            }
            if (rightGutter_ && rightGutter_->Visible() && x > ClientWidth() - RightGutterWidth()) {
                stateFlags_.Include(sfRightGutterClick);
                rightGutter_->MouseDown(button, shift, x, y);
            }
            // Runs for gutter clicks too, after the gutter has had its turn. The last argument is
            // the wheel delta, 0 for a button.
            FindAndHandleMouseAction(button, shift, x, y, clickCount, cdDown, popup, 0);
        }
        // The binding only fills in the request. The menu opens after the update bracket has
        // closed, so this handler's own paint lock is not held while it is shown.
        ShowMousePopup(popup);
        if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
        SetFocus();
        UpdateCaret();
        // Takes or drops the primary selection to match the new selection. Under a paint lock held
        // further out it only sets sfSelChanged, and the last DecPaintLock does the work.
        SelAvailChange(this);
    });
}

// ---------------------------------------------------------------- up

void TCustomVorEdit::MouseUp(Qt::MouseButton qtButton, TShiftState shift, int32_t x, int32_t y) {
    if (destroying_) return;
    RunEventGuarded([&] {
        const TVorMouseButton button = MouseButtonFromQt(qtButton);
        stateFlags_.Exclude(sfHideCursor);
        inMouseClick_ = true;
        if (VorDebugLogEnabled())
            VorDebugLn("VorMouseEvents: MouseUp x=" + std::to_string(x) + " y=" + std::to_string(y));
        // Read before the loop clears them, because the decision whether this release is still a
        // click comes further down.
        const bool wasDragging = stateFlags_.Contains(sfIsDragging);
        const bool wasDoneSelecting = stateFlags_.Contains(sfMouseDoneSelecting);
        const bool ignoreUp = stateFlags_.Contains(sfIgnoreUpClick);
        for (TVorStateFlag f : {sfIsDragging, sfWaitForMouseSelecting, sfMouseSelecting, sfMouseDoneSelecting,
                                sfIgnoreUpClick})
            stateFlags_.Exclude(f);
        // Scrolling by the timer ends with the button, even if the pointer is still outside the
        // text area.
        scrollTimer_->SetEnabled(false);
        // The event comes before the bindings here, while MouseDown raises its own after them, and
        // it also reports releases whose press was not recorded.
        if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
        SetMouseCapture(false);
        // Without a recorded press, for example one beyond the client area, there is no click to
        // finish.
        if (!stateFlags_.Contains(sfInClick)) return;
        TVorMAClickCount clickCount = ccSingle;
        if (stateFlags_.Contains(sfQuadClicked))
            clickCount = ccQuad;
        else if (stateFlags_.Contains(sfTripleClicked))
            clickCount = ccTriple;
        else if (stateFlags_.Contains(sfDblClicked))
            clickCount = ccDouble;
        for (TVorStateFlag f : {sfInClick, sfQuadClicked, sfTripleClicked, sfDblClicked}) stateFlags_.Exclude(f);
        // A press on the selection that never became a drag: a plain click.
        if (stateFlags_.Contains(sfWaitForDragging) && !stateFlags_.Contains(sfWaitForDraggingNoCaret)) {
            // The caret moves first, because both block ends are then read from it; the result is
            // an empty selection at the click. With sfWaitForDraggingNoCaret set, caret and
            // selection stay as they are.
            SetCaretXY(PixelsToRowColumn(TPoint{x, y}, 1));
            SetBlockBegin(GetLogicalCaretXY());
            SetBlockEnd(GetLogicalCaretXY());
            stateFlags_.Exclude(sfWaitForDragging);
        }
        // With the mouse captured a release can arrive from outside the window; it runs no
        // bindings.
        if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return;
        SetLastMouseCaret(PixelsToRowColumn(TPoint{x, y}, 1));
        // A release that ends a drag or a finished selection must not also count as a click, or
        // its binding could undo what the mouse just did.
        if (wasDragging || wasDoneSelecting || ignoreUp) return;
        TVorMousePopupRequest popup;
        {
            IncreaseUpdateCount();
            const TVorScopeExit update([this] { DecreaseUpdateCount(); });
            if (stateFlags_.Contains(sfLeftGutterClick)) {
                if (gutter_) gutter_->MouseUp(button, shift, x, y);
                // Cleared so that later moves no longer go to the gutter.
                stateFlags_.Exclude(sfLeftGutterClick);
            }
            if (stateFlags_.Contains(sfRightGutterClick)) {
                if (rightGutter_) rightGutter_->MouseUp(button, shift, x, y);
                stateFlags_.Exclude(sfRightGutterClick);
            }
            FindAndHandleMouseAction(button, shift, x, y, clickCount, cdUp, popup, 0);
        }
        ShowMousePopup(popup);
        SelAvailChange(this);
    });
}

// ---------------------------------------------------------------- move

void TCustomVorEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    if (destroying_) return;
    RunEventGuarded([&] {
        stateFlags_.Exclude(sfHideCursor);
        if (OnMouseMove) OnMouseMove(this, shift, x, y);
        if (stateFlags_.Contains(sfLeftGutterClick) && gutter_) gutter_->MouseMove(shift, x, y);
        if (stateFlags_.Contains(sfRightGutterClick) && rightGutter_) rightGutter_->MouseMove(shift, x, y);
        lastMousePoint_ = TPoint{x, y};
        SetLastMouseCaret(PixelsToRowColumn(TPoint{x, y}, 1));
        UpdateMouseCursor();
        const bool capture = MouseCapture();
        const int32_t dx = std::abs(x - mouseDownPos_.x);
        const int32_t dy = std::abs(y - mouseDownPos_.y);
        // Small jitters during a click do not start a selection. The limit is half a character
        // cell, held between 2 and 4 pixels: a width of 7 gives 3, a line height of 18 gives 9 and
        // so 4. Passing it on one axis is enough.
        if (stateFlags_.Contains(sfWaitForMouseSelecting) && capture &&
            (dx >= IntClamp(std::max(0, GetCharWidth()) / 2, 2, 4) ||
             dy >= IntClamp(std::max(0, GetLineHeight()) / 2, 2, 4))) {
            stateFlags_.Exclude(sfWaitForMouseSelecting);
            stateFlags_.Include(sfMouseSelecting);
            selection_->SetSticky(false);
        }
        if (capture && stateFlags_.Contains(sfWaitForDragging)) {
            const int32_t distance = QApplication::startDragDistance();
            // Still within the platform's drag distance on both axes: the press keeps waiting, and
            // returning here also keeps the mouse capture.
            if (dx < distance && dy < distance) return;
            for (TVorStateFlag f : {sfWaitForDragging, sfWaitForDraggingNoCaret, sfWaitForMouseSelecting,
                                    sfMouseSelecting})
                stateFlags_.Exclude(f);
            // Set before BeginDrag, so that whatever runs during the drag, such as
            // ScrollTimerTick, already sees a drag and leaves the selection alone.
            stateFlags_.Include(sfIsDragging);
            selection_->SetSticky(false);
            BeginDrag();
            return;
        }
        if (stateFlags_.Contains(sfMouseSelecting) && !stateFlags_.Contains(sfIsDragging) && capture) {
            bool inside = false;
            if (textArea_) {
                const TVorTextArea& a = *textArea_;
                inside = x >= a.Left() && x < a.Right() && y >= a.Top() && y < a.Bottom();
            }
            // Outside the text area a move only sets the speed and starts the timer;
            // ScrollTimerTick does the scrolling and extends the selection. Without a text area
            // the speed is 0 and the timer stays off.
            if (!inside) {
                autoScrollSpeed_ = ComputeAutoScrollSpeed(x, y);
                const bool scrolling = autoScrollSpeed_.x != 0 || autoScrollSpeed_.y != 0;
                scrollTimer_->SetInterval(100);
                scrollTimer_->SetEnabled(scrolling);
                // Marks that a selection has really been made, which keeps MouseUp from running
                // the click bindings.
                if (scrolling) stateFlags_.Include(sfMouseDoneSelecting);
            } else {
                // The target is worked out on internalCaret_, and the visible caret follows in one
                // step at the end. A timer started outside needs no stopping here: its next tick
                // finds speed 0 and turns itself off.
                PlaceInternalCaretAt(PixelsToRowColumn(TPoint{x, y}, 1));
                const TVorEditorMouseCommand unit = mouseSelectionUnit_;
                if (unit == emcStartSelectTokens || unit == emcStartSelectWords || unit == emcStartSelectLines) {
                    internalCaret_->SetLineCharPos(PixelsToRowColumn(TPoint{x, y}, 5));
                    const std::string line = internalCaret_->LineText();
                    const auto n = static_cast<int32_t>(line.size());
                    const int32_t c = internalCaret_->BytePos();
                    const TPoint start = selection_->StartLineBytePos();
                    const TPoint here = internalCaret_->LineBytePos();
                    // The direction is judged from the selection's start, and the start itself
                    // counts as forward. It decides which edge of the token, word or line the
                    // selection grows to.
                    const bool forward = !(here.y < start.y || (here.y == start.y && here.x < start.x));
                    const TVorWordBreaker& wb = *wordBreaker_;
                    int32_t r;
                    if (unit == emcStartSelectTokens) {
                        // A result below 1 going backwards becomes column 1; going forwards it is
                        // turned into the line's end further down.
                        r = forward ? wb.NextBoundary(line, c) : std::max(1, wb.PrevBoundary(line, c, true));
                    } else if (unit == emcStartSelectWords) {
                        if (forward) {
                            // The nearer of the next word end and next word start wins: with 4 and
                            // 5 it is 4. One that is not found counts as the line's end, so on a
                            // line of 7 bytes with neither the result is 8.
                            int32_t a = wb.NextWordEnd(line, c);
                            int32_t b = wb.NextWordStart(line, c);
                            if (a < 1) a = n + 1;
                            if (b < 1) b = n + 1;
                            r = std::min(a, b);
                        } else {
                            // Backwards the nearer edge is the larger column, and the 1 stands in
                            // when neither is found.
                            r = std::max({1, wb.PrevWordEnd(line, c, true), wb.PrevWordStart(line, c, true)});
                        }
                    } else {
                        // Whole lines: forwards to just after the last byte, backwards to the
                        // first column.
                        r = forward ? n + 1 : 1;
                    }
                    if (r < 1) r = n + 1;
                    internalCaret_->SetBytePos(r);
                }
                // As long as the target is still the caret's own position nothing has been
                // selected, and the release stays a click.
                if (stateFlags_.Contains(sfMouseSelecting) && !internalCaret_->IsAtPos(*caret_))
                    stateFlags_.Include(sfMouseDoneSelecting);
                selection_->SetSticky(false);
                // Holds for this caret move only; the guard below switches it off again, also when
                // the move throws.
                selection_->SetIncludeHiddenLines(stateFlags_.Contains(sfMouseSelecting));
                {
                    // Selecting inside the window does not scroll it.
                    stateFlags_.Include(sfPreventScrollAfterSelect);
                    const TVorScopeExit after([this] {
                        stateFlags_.Exclude(sfPreventScrollAfterSelect);
                        selection_->SetIncludeHiddenLines(false);
                    });
                    SetLogicalCaretXY(internalCaret_->LineBytePos());
                }
            }
            // The mode is applied once there is a selection, so a press that only trembles leaves
            // it untouched.
            if (stateFlags_.Contains(sfMouseDoneSelecting)) selection_->SetActiveSelectionMode(mouseSelectionMode_);
            return;
        }
        // The capture is held but neither a drag nor a selection, running or waiting, needs it any
        // more, so it is given back and the timer stopped.
        if (capture && !stateFlags_.Contains(sfIsDragging) && !stateFlags_.Contains(sfWaitForMouseSelecting)) {
            SetMouseCapture(false);
            scrollTimer_->SetEnabled(false);
        }
    });
}

// ---------------------------------------------------------------- scroll timer

void TCustomVorEdit::ScrollTimerTick() {
    if (destroying_) return;
    RunEventGuarded([&] {
        scrollTimer_->SetInterval(100);
        // While something is dragged over the editor, that code does its own scrolling and the
        // rest of the tick is skipped.
        if (stateFlags_.Contains(sfDraggingOver)) {
            DragOverScrollTick(CurrentMouseClientPos());
            return;
        }
        if (!textArea_) {
            scrollTimer_->SetEnabled(false);
            return;
        }
        // One lock for the whole tick, so that scrolling on both axes and moving the caret lead to
        // one repaint.
        IncPaintLock(this);
        const TVorScopeExit unlock([this] {
            // The view stays where the scrolling put it: the caret's
            // wish to be shown, which its deferred notification raises
            // while the lock ends, must not scroll back.
            stateFlags_.Include(sfPreventScrollAfterSelect);
            const TVorScopeExit clear([this] { stateFlags_.Exclude(sfPreventScrollAfterSelect); });
            DecPaintLock(this);
        });
        const bool dragging = stateFlags_.Contains(sfIsDragging);
        // In a drag the selection is what is being dragged: it stays locked while the caret moves,
        // and followCaret does not touch its end.
        if (dragging) selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
        // Declared after the paint guard and so destroyed before it: the selection is unlocked
        // while painting is still locked.
        const TVorScopeExit selectionLock([&] {
            if (dragging) selection_->DecSelectionLock();
        });
        const TPoint mouse = CurrentMouseClientPos();
        const TPoint rc = textArea_->PixelsToRowColumn(mouse, 0);
        // At least 1 even for an empty view, because std::clamp needs an upper bound that is not
        // below the lower one.
        const int32_t viewCount = std::max(1, topView_->GetViewedCount());
        const auto clampView = [viewCount](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 1, viewCount)); };
        autoScrollSpeed_ = ComputeAutoScrollSpeed(mouse.x, mouse.y);
        // The timer turns itself off at the first tick that finds the mouse back inside the text
        // area.
        scrollTimer_->SetEnabled(autoScrollSpeed_.x != 0 || autoScrollSpeed_.y != 0);
        const auto followCaret = [&] {
            if (!dragging) selection_->SetEndLineBytePos(GetLogicalCaretXY());
        };
        if (autoScrollSpeed_.x != 0) {
            const int32_t s = autoScrollSpeed_.x;
            SetLeftChar(GetLeftChar() + s);
            // Read back after the scroll, so a limit applied by SetLeftChar counts. Scrolling
            // right puts the caret at the far edge: left column 12 with 80 characters in the
            // window gives 92. Scrolling left puts it at the left column.
            int64_t column = GetLeftChar();
            if (s > 0) column += std::max(0, GetCharsInWindow());
            const int64_t viewLine = int64_t{TopView()} + rc.y;
            caret_->MarkTouched();
            caret_->SetViewedLineCharPos(
                TPoint{static_cast<int32_t>(std::clamp<int64_t>(column, 1, INT32_MAX)), clampView(viewLine)});
            followCaret();
        }
        if (autoScrollSpeed_.y != 0) {
            const int32_t s = autoScrollSpeed_.y;
            const int32_t lines = std::max(0, GetLinesInWindow());
            // With Shift held the step is counted in windows: speed 2 with 30 lines in the window
            // moves 60 lines instead of 2.
            const int64_t step = ShiftKeyDown() ? int64_t{s} * lines : s;
            SetTopView(static_cast<int32_t>(std::clamp<int64_t>(int64_t{TopView()} + step, 1, INT32_MAX)));
            int64_t viewLine = s < 1 ? TopView() : int64_t{TopView()} + lines;
            if (viewLine < 1) viewLine = caret_->ViewedLinePos();
            caret_->MarkTouched();
            caret_->SetViewedLineCharPos(TPoint{std::max(1, rc.x), clampView(viewLine)});
            followCaret();
        }
    });
}

// ---------------------------------------------------------------- wheel and context menu

bool TCustomVorEdit::MouseWheel(Qt::Orientation orientation, int32_t delta, TShiftState shift, int32_t x,
                                int32_t y) {
    if (destroying_) return false;
    bool result = false;
    RunEventGuarded([&] {
        // Over a shown scroll bar the platform scrolls.
        if ((stateFlags_.Contains(sfHorizScrollbarVisible) && y > ClientHeight()) ||
            (stateFlags_.Contains(sfVertScrollbarVisible) && x > ClientWidth()))
            return;
        bool handled = false;
        if (OnMouseWheel) OnMouseWheel(this, shift, delta, x, y, handled);
        // A handler that deals with the turn itself keeps the wheel bindings from running.
        if (handled) {
            result = true;
            return;
        }
        // Qt counts a turn to the right as negative; the bindings count it
        // as positive (mbWheelLeft, which scrolls the text to the left).
        TVorMouseButton button;
        if (orientation == Qt::Horizontal) {
            // Negating INT32_MIN would overflow, so it becomes the largest positive value instead.
            delta = delta == INT32_MIN ? INT32_MAX : -delta;
            button = delta > 0 ? mbWheelLeft : mbWheelRight;
        } else {
            button = delta > 0 ? mbWheelUp : mbWheelDown;
        }
        TVorMousePopupRequest popup;
        {
            IncreaseUpdateCount();
            const TVorScopeExit update([this] { DecreaseUpdateCount(); });
            // A wheel turn is looked up as a single press with no release to follow. The
            // ShiftStateLocks flags are taken out so that they cannot keep a binding from
            // matching.
            FindAndHandleMouseAction(button, shift - ShiftStateLocks, x, y, ccSingle, cdDown, popup, delta);
        }
        ShowMousePopup(popup);
        // The turn counts as used even when no binding matched.
        result = true;
    });
    return result;
}

void TCustomVorEdit::MouseLeave() {
    if (destroying_) return;
    // Text positions start at 1, so -1 stands for a mouse that is over no text.
    RunEventGuarded([&] { SetLastMouseCaret(TPoint{-1, -1}); });
}

void TCustomVorEdit::ContextPopup(TPoint /*pos*/, bool& handled) {
    // An unhandled request brings the hidden mouse cursor back, since a menu may follow.
    handled = inMouseClick_;
    if (!handled) stateFlags_.Exclude(sfHideCursor);
}

}  // namespace vor
