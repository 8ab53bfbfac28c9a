// Mouse actions: every press, release and wheel turn is looked up in the
// bindings (the search handlers, the gutter under the mouse or the
// selection and text sets, then the global set), the binding is chosen by
// priority with its button-up restrictions, and the editor carries out the
// commands that no handler and no gutter took: selections by mouse, word,
// line and paragraph clicks, drag start, pasting the primary selection,
// links, the context menu, editor commands, wheel scrolling and zoom.

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/int_helpers.h"
#include "display/gutter/gutter.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/text_area.h"
#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "model/clipboard_stream.h"
#include "model/word_breaker.h"
#include "platform/clipboard.h"
#include "platform/popup_menu.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// The modifiers a crLastDownShift restriction compares.
constexpr TShiftState kRestrictionShifts{ssShift, ssAlt, ssCtrl, ssMeta, ssSuper, ssHyper, ssAltGr,
                                         ssCaps, ssNum, ssScroll};

// Reading order: the line decides first and the column only breaks ties. The test is strict, so
// equal points are not before each other; callers negate it to get an inclusive comparison.
bool PointBefore(TPoint a, TPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

}  // namespace

// ---------------------------------------------------------------- helpers

void TCustomVorEdit::PlaceInternalCaretAt(TPoint phys) {
    // Bindings are looked up with a caret of their own. caret_ is only read here, so a search that
    // ends without a command leaves the user's caret where it was.
    internalCaret_->AssignFrom(*caret_);
    internalCaret_->Invalidate();
    internalCaret_->SetLineCharPos(phys);
}

// CaretDone is set even when the event carries no caret. Callers test it before they move, so the
// caret moves at most once per command, and a command that has already placed it is not overridden
// afterwards.
void TCustomVorEdit::MoveCaretToMouseInfo(TVorMouseEventInfo& info) {
    if (info.Caret != nullptr) {
        caret_->MarkTouched();
        caret_->SetLineCharPos(info.Caret->LineCharPos());
    }
    info.CaretDone = true;
}

// Works in byte positions, not screen columns. With excludeBounds a point exactly on an edge
// counts as outside: for a column block from 3 to 7 on a line, 3 and 7 are inside only when it is
// false. Line mode looks at the line number alone.
bool TCustomVorEdit::IsPointInSelection(TPoint value, bool excludeBounds) {
    if (!selection_->SelAvail()) return false;
    const TPoint first = selection_->FirstLineBytePos();
    const TPoint last = selection_->LastLineBytePos();
    if (value.y < first.y || value.y > last.y) return false;
    switch (selection_->ActiveSelectionMode()) {
        case smLine:
            return true;
        case smColumn: {
            // A column block has its own byte range on each line, so the edges are asked for the
            // clicked line and not taken from the first and last points.
            const int32_t start = selection_->ColumnStartBytePos(value.y);
            const int32_t end = selection_->ColumnEndBytePos(value.y);
            if (excludeBounds) return value.x > start && value.x < end;
            return value.x >= start && value.x <= end;
        }
        default:
            if (excludeBounds) return PointBefore(first, value) && PointBefore(value, last);
            return !PointBefore(value, first) && !PointBefore(last, value);
    }
}

void TCustomVorEdit::ShowMousePopup(const TVorMousePopupRequest& popup) {
    if (popup.Menu == nullptr) return;
    auto* menu = dynamic_cast<TVorPopupMenu*>(popup.Menu);
    if (menu == nullptr) return;
    // The show flag asks the application first; a menu requested without
    // it (the fold column's) pops up directly.
    if (popup.Show) {
        bool handled = false;
        if (OnContextPopup) OnContextPopup(this, TPoint{popup.X, popup.Y}, handled);
        if (handled) return;
    }
    // The menu opens at the pointer's present global position; the request's X and Y serve only as
    // arguments for OnContextPopup.
    menu->Popup(QCursor::pos());
}

// ---------------------------------------------------------------- search

void TCustomVorEdit::FindAndHandleMouseAction(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y,
                                              TVorMAClickCount clickCount, TVorMAClickDir dir,
                                              TVorMousePopupRequest& popup, int32_t wheelDelta) {
    // The record built below points at this one shared internal caret, so whatever moves that
    // caret also changes the position seen by code still holding the record.
    PlaceInternalCaretAt(PixelsToRowColumn(TPoint{x, y}, 1));
    TVorMouseEventInfo info;
    info.Caret = internalCaret_.get();
    info.Button = button;
    info.Shift = shift;
    info.MouseX = x;
    info.MouseY = y;
    info.WheelDelta = wheelDelta;
    info.ClickCount = clickCount;
    info.ClickDir = dir;
    // Search handlers and gutters get this callback so that their own binding sets go through the
    // same choice, restrictions and execution as the editor's sets.
    const TVorMouseActionHandler handle = [this](TVorEditMouseActions& actions, TVorMouseEventInfo& i) {
        return HandleMouseAction(actions, i);
    };
    const TVorEditorMouseOptions options = MouseOptions();
    // Lookup runs from the most specific set to the most general and stops at the first that
    // reports the event handled. A set that returns false passes the event on, so the order here
    // is the precedence between sets.
    bool handled = mouseActionSearchHandlers_->CallSearchHandlers(info, handle);
    if (!handled) {
        const int32_t clientWidth = ClientWidth();
        if (gutter_ && gutter_->Visible() && x < LeftGutterWidth()) {
            handled = gutter_->MaybeHandleMouseAction(info, handle);
        } else if (rightGutter_ && rightGutter_->Visible() && x > clientWidth - RightGutterWidth()) {
            handled = rightGutter_->MaybeHandleMouseAction(info, handle);
        } else {
            bool inTextArea = false;
            if (textArea_) {
                const TVorTextArea& a = *textArea_;
                inTextArea = x >= a.Left() && x < a.Right() && y >= a.Top() && y < a.Bottom();
            }
            // The selection's edges count as inside. If no selection binding takes the event, the
            // text set is still tried, which lets an ordinary click work on selected text.
            if (selection_->SelAvail() && inTextArea && IsPointInSelection(info.Caret->LineBytePos(), false))
                handled = HandleMouseAction(mouseSelActions_->GetActiveActions(options), info);
            if (!handled) handled = HandleMouseAction(mouseTextActions_->GetActiveActions(options), info);
        }
    }
    if (!handled) HandleMouseAction(mouseGlobalActions_->GetActiveActions(options), info);
    // The flag is only raised here, never cleared, so an event without the request leaves an
    // earlier one standing.
    if (info.IgnoreUpClick) stateFlags_.Include(sfIgnoreUpClick);
    popup.Show = info.ShowPopup;
    popup.X = info.PopupX;
    popup.Y = info.PopupY;
    popup.Menu = info.PopupMenu;
}

// ---------------------------------------------------------------- choosing and executing

bool TCustomVorEdit::HandleMouseAction(TVorEditMouseActions& actions, TVorMouseEventInfo& info) {
    // FindCommand receives the previous result so that it can continue after it. Only the
    // search-all case below goes round again; otherwise the first binding found settles the result
    // for this set.
    TVorEditMouseAction* action = nullptr;
    for (;;) {
        action = actions.FindCommand(info, action);
        if (action == nullptr) return false;
        // A restriction check only looks for the binding being checked.
        if (pendingUpAction_ != nullptr) {
            // During a restriction check nothing is executed. Finding the wanted binding reports
            // success through upActionFound_, and returning true ends the nested search.
            if (action == pendingUpAction_) {
                upActionFound_ = true;
                return true;
            }
            // With search-all, other bindings are passed over and the search runs on through this
            // set and the following ones. Without it, the first different binding ends the search
            // with upActionFound_ still false, so the wanted binding must be the one that would
            // win at that spot.
            if (pendingUpAction_->ButtonUpRestrictions().Contains(crLastDownPosSearchAll)) continue;
            return true;
        }
        const TVorMAUpRestrictions restrictions = action->ButtonUpRestrictions();
        // crAllowFallback only says what happens after a failure, so it is taken out before asking
        // whether there is anything to check. Presses and wheel turns skip this block entirely.
        if (action->ClickDir() == cdUp && !(restrictions - TVorMAUpRestrictions{crAllowFallback}).Empty()) {
            bool failed = false;
            if (restrictions.Contains(crLastDownButton) && mouseDownButton_ != info.Button) failed = true;
            // Both states are masked first, so that flags other than these modifiers, such as held
            // mouse buttons, cannot make the press and the release differ.
            if (restrictions.Contains(crLastDownShift) &&
                (mouseDownShift_ & kRestrictionShifts) != (info.Shift & kRestrictionShifts))
                failed = true;
            if (restrictions.Contains(crLastDownPosSameLine) && info.Caret != nullptr &&
                PixelsToRowColumn(mouseDownPos_, 1).y != info.Caret->LinePos())
                failed = true;
            // This check comes last because it repeats the whole lookup, which is pointless once a
            // cheaper restriction has failed.
            if (!failed && restrictions.Contains(crLastDownPos)) {
                // The same release looked up where the button went down
                // must find this binding. The lookup reuses the internal
                // caret, which this event's record points at: put it back.
                const TPoint here = internalCaret_->LineCharPos();
                pendingUpAction_ = action;
                upActionFound_ = false;
                // The guard also runs if the lookup throws. A pendingUpAction_ left set would turn
                // later events into mere checks that execute nothing.
                const TVorScopeExit restore([&] {
                    pendingUpAction_ = nullptr;
                    internalCaret_->SetLineCharPos(here);
                });
                TVorMousePopupRequest ignored;
                FindAndHandleMouseAction(info.Button, info.Shift, mouseDownPos_.x, mouseDownPos_.y, info.ClickCount,
                                         cdUp, ignored, 0);
                failed = !upActionFound_;
            }
            // Without fallback a failed release counts as handled: nothing is executed, and no
            // other set sees it. With fallback, false lets the caller try the next set.
            if (failed) return !restrictions.Contains(crAllowFallback);
        }
        info.CaretDone = false;
        // Moving the caret would disturb the selection the menu is meant for, so CaretDone is
        // preset here to suppress the move. Option 1 keeps the caret only for a click within the
        // selection: with columns 3 to 9 selected on a line, a click at 5 leaves it and one at 12
        // may move it. Option 2 permits the move everywhere, other values forbid it.
        if (action->Command() == emcContextMenu && selection_->SelAvail() && !selection_->Persistent()) {
            switch (action->Option()) {
                case 1: {
                    const TPoint p = info.Caret != nullptr ? info.Caret->LineBytePos() : TPoint{0, 0};
                    info.CaretDone = !PointBefore(p, selection_->FirstLineBytePos()) &&
                                     !PointBefore(selection_->LastLineBytePos(), p);
                    break;
                }
                case 2:
                    info.CaretDone = false;
                    break;
                default:
                    info.CaretDone = true;
                    break;
            }
        }
        // Registered handlers come first, then the gutters, and the editor's own command runs only
        // if none of them took the binding.
        bool handled = mouseActionExecHandlers_->CallExecHandlers(*action, info);
        if (!handled && gutter_) handled = gutter_->DoHandleMouseAction(action, info);
        if (!handled && rightGutter_) handled = rightGutter_->DoHandleMouseAction(action, info);
        if (handled) {
            // The binding's caret move applies even when a handler did the work, unless the
            // handler has marked the caret as done.
            if (action->MoveCaret() && !info.CaretDone) MoveCaretToMouseInfo(info);
            if (action->IgnoreUpClick()) info.IgnoreUpClick = true;
            mouseActionShiftState_ = info.Shift;
            return true;
        }
        bool keepCapture = false;
        bool result = false;
        {
            // The cleanup runs after the caret move below, which still needs the selection flag a
            // command may have set. While painting is locked, the flag is left as it is.
            const TVorScopeExit release([&] {
                // A capture the command did not keep is released.
                if (!keepCapture) SetMouseCapture(false);
                if (selection_->IncludeHiddenLines() && paintLock_ == 0) selection_->SetIncludeHiddenLines(false);
            });
            result = ExecuteMouseCommand(*action, info, keepCapture);
            if (result && !info.CaretDone && action->MoveCaret()) MoveCaretToMouseInfo(info);
            if (result && action->IgnoreUpClick()) info.IgnoreUpClick = true;
        }
        if (result) mouseActionShiftState_ = info.Shift;
        return result;
    }
}

// ---------------------------------------------------------------- the commands

bool TCustomVorEdit::ExecuteMouseCommand(TVorEditMouseAction& action, TVorMouseEventInfo& info, bool& keepCapture) {
    TVorEditorMouseCommand command = action.Command();
    if (command == emcWheelScrollDown || command == emcWheelScrollUp) {
        const bool down = command == emcWheelScrollDown;
        // The general wheel commands turn horizontal only when the horizontal bar is the only one
        // showing. With both bars or neither, they scroll vertically.
        const bool horizOnly =
            stateFlags_.Contains(sfHorizScrollbarVisible) && !stateFlags_.Contains(sfVertScrollbarVisible);
        if (horizOnly)
            command = down ? emcWheelHorizScrollDown : emcWheelHorizScrollUp;
        else
            command = down ? emcWheelVertScrollDown : emcWheelVertScrollUp;
    }
    // Commands that select, paste or act at the caret call this before their work. Left to
    // HandleMouseAction, the move would come after the command and could undo its selection.
    const auto moveIfAsked = [&] {
        if (action.MoveCaret() && !info.CaretDone) MoveCaretToMouseInfo(info);
    };
    switch (command) {
        case emcNone:
            // An empty binding still consumes the event, which is how a set can block a binding in
            // a more general one.
            return true;
        case emcStartSelections:
        case emcStartColumnSelections:
        case emcStartLineSelections:
        case emcStartLineSelectionsNoneEmpty:
        case emcStartSelectTokens:
        case emcStartSelectWords:
        case emcStartSelectLines:
            StartMouseSelection(action, info);
            // The capture must outlive this call for the drag to be followed; otherwise the guard
            // in HandleMouseAction would release it at once.
            keepCapture = true;
            return true;
        case emcSelectWord:
            moveIfAsked();
            if (info.Caret != nullptr) SelectWordAt(info.Caret->LineBytePos());
            return true;
        case emcSelectLine:
            moveIfAsked();
            if (info.Caret != nullptr) SelectLineAt(info.Caret->LineBytePos(), action.Option() == 1);
            return true;
        case emcSelectPara:
            moveIfAsked();
            if (info.Caret != nullptr) SelectParagraphAt(info.Caret->LineBytePos());
            return true;
        case emcStartDragMove:
            // Without a selection there is nothing to drag, and false lets another set treat the
            // press as an ordinary click.
            if (!selection_->SelAvail()) return false;
            stateFlags_.Include(sfWaitForDragging);
            if (action.Option() == 1) stateFlags_.Include(sfWaitForDraggingNoCaret);
            SetMouseCapture(true);
            keepCapture = true;
            return true;
        case emcPasteSelection: {
            // A read-only editor swallows the click, whereas an empty primary selection below lets
            // it go on to the next set.
            if (GetReadOnly()) return true;
            const TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
            TVorClipboardStream stream;
            stream.ReadFromClipboard(primary);
            // An empty primary selection still reads as an (empty) plain
            // text: it holds nothing to paste, so nothing moves.
            const std::optional<std::string_view> text = stream.TextData();
            if (!text || text->empty()) return false;
            moveIfAsked();
            // The collapse follows the move, so the old selection shrinks to the clicked place
            // when the binding moves the caret.
            if (!selection_->Persistent()) selection_->CollapseToCaret();
            return PasteFromClipboardStream(stream, false);
        }
        case emcMouseLink: {
            TVorEditMarkupCtrlMouseLink* link = markupCtrlMouse_;
            if (link == nullptr || !link->IsMouseOverLink() || !OnClickLink) return false;
            moveIfAsked();
            // Link handlers expect a click button, so a wheel turn bound to this command is
            // reported as a left click.
            const TVorMouseButton button = IsWheelButton(info.Button) ? mbLeft : info.Button;
            OnClickLink(this, button, info.Shift, info.MouseX, info.MouseY);
            return true;
        }
        case emcContextMenu:
            moveIfAsked();
            // Nothing is shown yet. The request travels in the event record, and
            // FindAndHandleMouseAction copies it out for its caller once the lookup has finished.
            info.ShowPopup = true;
            info.PopupX = info.MouseX;
            info.PopupY = info.MouseY;
            info.PopupMenu = popupMenu_;
            return true;
        case emcVorEditCommand:
            moveIfAsked();
            ProcessCommand(static_cast<TVorEditorCommand>(action.Option()), std::string(1, '\0'), nullptr);
            return true;
        case emcWheelVertScrollDown:
        case emcWheelVertScrollUp:
        case emcWheelHorizScrollDown:
        case emcWheelHorizScrollUp:
            // Scrolling in the middle of a mouse selection must not drop the capture. The event
            // counts as handled even if too little wheel travel has gathered to scroll.
            keepCapture = WheelScroll(action, info, command) || keepCapture;
            return true;
        case emcWheelZoomOut:
        case emcWheelZoomIn:
        case emcWheelZoomNorm:
            return WheelZoom(command);
        default:
            return false;
    }
}

void TCustomVorEdit::StartMouseSelection(TVorEditMouseAction& action, TVorMouseEventInfo& info) {
    const TVorEditorMouseCommand command = action.Command();
    const bool continuing = action.Option() == 1;
    mouseSelectionUnit_ = 0;
    // This has to be set before the caret moves: when continuing, the existing selection must
    // survive the move and be extended by it.
    selection_->SetIncludeHiddenLines(continuing);
    MoveCaretToMouseInfo(info);
    mouseSelectionMode_ = selection_->SelectionMode();
    // A new selection starts at the click even when the caret does not move
    // (the caret's move would collapse it otherwise).
    if (!continuing && !selection_->Persistent() && command != emcStartLineSelectionsNoneEmpty)
        selection_->CollapseToCaret();
    switch (command) {
        case emcStartColumnSelections:
            mouseSelectionMode_ = smColumn;
            break;
        case emcStartLineSelections:
            mouseSelectionMode_ = smLine;
            break;
        case emcStartLineSelectionsNoneEmpty:
            mouseSelectionMode_ = smLine;
            // This command is left out of the general collapse above and does its own, even for a
            // persistent selection. Only an existing selection that is being continued is spared.
            if (!(continuing && selection_->SelAvail())) selection_->CollapseToCaret();
            selection_->SetActiveSelectionMode(smLine);
            selection_->SetIncludeHiddenLines(true);
            selection_->SetSelectLineWhenEmpty(true);
            selection_->SetIncludeHiddenLines(continuing);
            break;
        case emcStartSelectTokens:
        case emcStartSelectWords:
        case emcStartSelectLines: {
            mouseSelectionUnit_ = command;
            if (info.Caret == nullptr) break;
            // The caret is placed afresh from the pixels with a different conversion mode than the
            // lookup used, so the byte position read below may differ from the one that chose the
            // binding.
            info.Caret->SetLineCharPos(PixelsToRowColumn(TPoint{info.MouseX, info.MouseY}, 5));
            const int32_t count = std::max(1, topView_->GetCount());
            const std::string line = info.Caret->LineText();
            const auto n = static_cast<int32_t>(line.size());
            TPoint p = info.Caret->LineBytePos();
            // A click beyond the text is pulled back onto the last byte: on a line of 5 bytes,
            // column 9 becomes 5. On an empty line it becomes 1.
            if (p.x >= n + 1) p.x = std::max(1, n);
            TPoint e = p;
            const bool withSelection = continuing && selection_->SelAvail();
            // When continuing, the old start stays the fixed end. The clicked point was saved in e
            // beforehand, so only the moving end depends on the click.
            if (withSelection) p = selection_->StartLineBytePos();
            const auto nextLineStart = [&](int32_t lineNo) {
                // The last line has no next line: its end stands in.
                if (lineNo >= count) return TPoint{static_cast<int32_t>(topView_->GetString(count - 1).size()) + 1, count};
                return TPoint{1, lineNo + 1};
            };
            const TVorWordBreaker& wb = *wordBreaker_;
            // After the adjustment above this holds only on an empty line, where the unit is the
            // line break itself.
            if (e.x == n + 1) {
                e = nextLineStart(e.y);
            } else if (command == emcStartSelectTokens) {
                if (!withSelection) p.x = std::max(1, wb.PrevBoundary(line, p.x, true));
                e.x = wb.NextBoundary(line, e.x);
                if (e.x < 1) e.x = n + 1;
            } else if (command == emcStartSelectWords) {
                if (!withSelection)
                    p.x = std::max({1, wb.PrevWordStart(line, p.x, true), wb.PrevWordEnd(line, p.x, true)});
                int32_t a = wb.NextWordEnd(line, e.x);
                int32_t b = wb.NextWordStart(line, e.x);
                if (a < 1) a = n + 1;
                if (b < 1) b = n + 1;
                e.x = std::min(a, b);
            } else {
                if (!withSelection) p.x = 1;
                e = nextLineStart(p.y);
            }
            if (!withSelection) selection_->SetStartLineBytePos(p);
            // Raised again before the caret moves to the unit's end, so that the move keeps the
            // start just set.
            selection_->SetIncludeHiddenLines(true);
            caret_->MarkTouched();
            caret_->SetLineBytePos(e);
            selection_->SetEndLineBytePos(e);
            selection_->StoreLastSelEnd();
            break;
        }
        default:
            break;
    }
    // A continued selection is already complete at the press, so its mode is applied now instead
    // of waiting for the mouse to move.
    if (continuing) {
        selection_->SetActiveSelectionMode(mouseSelectionMode_);
        stateFlags_.Include(sfMouseDoneSelecting);
    }
    SetMouseCapture(true);
    stateFlags_.Include(sfWaitForMouseSelecting);
}

// ---------------------------------------------------------------- wheel

int32_t TCustomVorEdit::WheelAmount(const TVorEditMouseAction& action, const TVorMouseEventInfo& info,
                                    int32_t pageSize) {
    // Each axis keeps its own pair of remainders, one for notches and one for lines. The axis
    // comes from the wheel that turned, not from the command, so a vertical wheel bound to
    // horizontal scrolling still uses the vertical pair.
    const bool horizontal = info.Button == mbWheelLeft || info.Button == mbWheelRight;
    std::array<int32_t, 2>& r = wheelRemainders_[horizontal ? 1 : 0];
    const int32_t systemLines = IntClamp(QApplication::wheelScrollLines(), 1, std::max(1, pageSize));
    // A full notch is 120 units; finer devices send less, and the rest is carried over. With a
    // delta of 40 and 3 lines per notch, each event yields 120 / 120 = 1 line, while a whole notch
    // is reached only at the third. The 64-bit sums keep the product from overflowing.
    const int64_t r1 = int64_t{r[0]} + info.WheelDelta;
    const int64_t r2 = int64_t{r[1]} + int64_t{systemLines} * info.WheelDelta;
    const int64_t d1 = r1 / 120;
    const int64_t d2 = r2 / 120;
    // Division truncates toward zero, so the remainder keeps its sign: -150 gives -1 and leaves
    // -30, and turning back first uses that up.
    r[0] = static_cast<int32_t>(r1 - d1 * 120);
    r[1] = static_cast<int32_t>(r2 - d2 * 120);
    const auto clampInt = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    // Only the size is returned; WheelScroll takes the direction from the command.
    const int64_t notches = std::abs(d1);
    const int64_t lines = std::abs(d2);
    int32_t amount = 0;
    const int32_t option2 = action.Option2();
    switch (action.Option()) {
        case 0:
            amount = clampInt(lines);
            break;
        case 1: {
            // Here Option2 is a number of lines per notch, not a percentage, hence the early
            // return past the scaling below. The result is capped at one page.
            int64_t a = notches;
            if (option2 > 0) a *= option2;
            return clampInt(std::min<int64_t>(a, pageSize));
        }
        case 2:
            amount = clampInt(notches * pageSize);
            break;
        case 3:
            // One line less than a page keeps a line of context: a page of 30 scrolls 29. A page
            // of 1 gives 0 and does not scroll.
            amount = clampInt(notches * std::max(0, pageSize - 1));
            break;
        default:
            return clampInt(lines);
    }
    if (amount != 0) {
        // Option2 is a percentage here: 6 lines at 50 become 3. The lower bound of 1 keeps a small
        // percentage from swallowing a turn, and the upper bound holds one event to a page however
        // many notches it carries.
        if (option2 > 0) amount = MulDivInt(amount, option2, 100);
        amount = IntClamp(amount, 1, std::max(1, pageSize));
    }
    return amount;
}

bool TCustomVorEdit::WheelScroll(TVorEditMouseAction& action, TVorMouseEventInfo& info,
                                 TVorEditorMouseCommand command) {
    const bool horizontal = command == emcWheelHorizScrollDown || command == emcWheelHorizScrollUp;
    const bool up = command == emcWheelVertScrollUp || command == emcWheelHorizScrollUp;
    const int32_t amount =
        WheelAmount(action, info, std::max(0, horizontal ? GetCharsInWindow() : GetLinesInWindow()));
    const int32_t n = up ? -amount : amount;
    if (n != 0) {
        if (horizontal)
            SetLeftChar(GetLeftChar() + n);
        else
            SetTopView(TopView() + n);
    }
    // The return value tells the caller whether to keep the mouse capture, not whether anything
    // scrolled.
    if (!stateFlags_.Contains(sfWaitForMouseSelecting) && !stateFlags_.Contains(sfMouseSelecting)) return false;
    // The selection follows the scroll to the point now under the mouse.
    stateFlags_.Exclude(sfWaitForMouseSelecting);
    stateFlags_.Include(sfMouseSelecting);
    stateFlags_.Include(sfMouseDoneSelecting);
    if (info.Caret != nullptr) {
        // The mouse has not moved but the text beneath it has, so the same pixels are converted
        // again after scrolling. The caret follows even if the binding does not ask for it,
        // because it is the moving end of the selection.
        info.Caret->SetLineCharPos(PixelsToRowColumn(TPoint{info.MouseX, info.MouseY}, 1));
        selection_->SetIncludeHiddenLines(true);
        MoveCaretToMouseInfo(info);
    }
    selection_->SetActiveSelectionMode(mouseSelectionMode_);
    return true;
}

bool TCustomVorEdit::WheelZoom(TVorEditorMouseCommand command) {
    if (command == emcWheelZoomNorm) {
        SetFontHeight(fontHeightBeforeZoom_);
        return true;
    }
    // A step that reports false leaves the event to the next binding set.
    return StepFontHeight(command == emcWheelZoomIn ? 1 : -1);
}

// ---------------------------------------------------------------- selecting by unit

void TCustomVorEdit::SelectWordAt(TPoint xy) {
    const int32_t count = topView_->GetCount();
    if (count < 1) return;
    xy.y = IntClamp(xy.y, 1, count);
    const std::string line = topView_->GetString(xy.y - 1);
    if (line.empty()) return;
    const int32_t c = IntClamp(xy.x, 1, static_cast<int32_t>(line.size()) + 1);
    int32_t start = wordBreaker_->PrevWordStart(line, c, true);
    // The search goes backward first and forward only if no word starts before the click. In "
    // foo" a click at column 1 finds the start at 3 and selects 3 to 6. A line without words
    // leaves the selection untouched.
    if (start < 0) start = wordBreaker_->NextWordStart(line, c);
    if (start <= 0) return;
    IncPaintLock(this);
    // The lock holds over the selection changes and the caret move, so they are painted together,
    // and the guard releases it on every way out.
    const TVorScopeExit unlock([this] { DecPaintLock(this); });
    const TPoint end{wordBreaker_->NextWordEnd(line, start), xy.y};
    selection_->SetStartLineBytePos(TPoint{start, xy.y});
    selection_->SetEndLineBytePos(end);
    selection_->SetActiveSelectionMode(smNormal);
    SetLogicalCaretXY(selection_->EndLineBytePos());
}

void TCustomVorEdit::SelectLineAt(TPoint xy, bool wholeLine) {
    const int32_t count = topView_->GetCount();
    if (count < 1) return;
    const int32_t line = IntClamp(xy.y, 1, count);
    IncPaintLock(this);
    const TVorScopeExit unlock([this] { DecPaintLock(this); });
    const std::string text = topView_->GetString(line - 1);
    const auto n = static_cast<int32_t>(text.size());
    int32_t startX = 1;
    int32_t endX = n + 1;
    if (!wholeLine) {
        // Leading and trailing blanks are trimmed: "  ab " gives start 3 and end 5, which covers
        // just "ab". The loop stops at the last byte, so the start stays on the line even when
        // everything is blank.
        while (startX < n && (text[static_cast<size_t>(startX - 1)] == ' ' ||
                              text[static_cast<size_t>(startX - 1)] == '\t'))
            ++startX;
        endX = n;
        while (endX > 0 && (text[static_cast<size_t>(endX - 1)] == ' ' || text[static_cast<size_t>(endX - 1)] == '\t'))
            --endX;
        endX += 1;
        // On a line of 3 blanks the start ends at 3 and the end at 1; raising the end gives an
        // empty selection instead of a reversed one.
        if (endX < startX) endX = startX;
    }
    selection_->SetStartLineBytePos(TPoint{startX, line});
    selection_->SetEndLineBytePos(TPoint{endX, line});
    selection_->SetActiveSelectionMode(smNormal);
    SetLogicalCaretXY(selection_->EndLineBytePos());
}

void TCustomVorEdit::SelectParagraphAt(TPoint xy) {
    const int32_t count = topView_->GetCount();
    if (count < 1) return;
    const int32_t line = IntClamp(xy.y, 1, count);
    const auto blank = [this](int32_t l) {
        const std::string t = topView_->GetString(l - 1);
        return t.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
    };
    IncPaintLock(this);
    const TVorScopeExit unlock([this] { DecPaintLock(this); });
    int32_t first = line;
    while (first > 1 && !blank(first - 1)) --first;
    int32_t last = line + 1;
    while (last <= count && !blank(last)) ++last;
    TPoint end;
    if (last > count)
        end = TPoint{static_cast<int32_t>(topView_->GetString(count - 1).size()) + 1, count};
    else
        end = TPoint{1, last};
    selection_->SetStartLineBytePos(TPoint{1, first});
    selection_->SetEndLineBytePos(end);
    selection_->SetActiveSelectionMode(smNormal);
    SetLogicalCaretXY(selection_->EndLineBytePos());
    if (Options2().Contains(eoNoScrollOnSelectRange)) stateFlags_.Include(sfPreventScrollAfterSelect);
}

}  // namespace vor
