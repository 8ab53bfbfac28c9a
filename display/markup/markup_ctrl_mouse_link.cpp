/*
 * Tracks the mouse position and the modifier state, and from the two derives the word that is
 * drawn as a link. Mouse moves, key changes and text edits end in UpdateLink, which asks the
 * editor for the word bounds and whether they form a link, then stores line, range and cursor. The
 * paint queries and the cursor callback read that stored state. The object registers itself with
 * the editor and with the lines, so both registrations have to be undone before it goes.
 */
#include "display/markup/markup_ctrl_mouse_link.h"

#include <QGuiApplication>

#include "base/cursor_values.h"
#include "model/edit_base.h"
#include "model/lines_handlers.h"
#include "model/mouse_actions.h"
#include "platform/key_input.h"
#include "text/edit_strings.h"

namespace vor {

TVorEditMarkupCtrlMouseLink::TVorEditMarkupCtrlMouseLink(TVorEditBase* edit) : TVorEditMarkup(edit) {
    MarkupInfo().SetForeground(0xFF0000);
    MarkupInfo().SetBackground(clNone);
    MarkupInfo().SetStyle({});
    MarkupInfo().SetStyleMask({});
    if (VorEdit() != nullptr)
        VorEdit()->RegisterQueryMouseCursorHandler(
            TVorQueryMouseCursorEvent(this, &TVorEditMarkupCtrlMouseLink::QueryMouseCursor));
}

TVorEditMarkupCtrlMouseLink::~TVorEditMarkupCtrlMouseLink() {
    // The lines are not owned: they must still exist here, or SetLines must have been given others
    // before they went.
    if (registeredLines_ != nullptr)
        RemoveLinesHandler(registeredLines_, nrLinesModified,
                           TLinesModifiedEvent(this, &TVorEditMarkupCtrlMouseLink::LinesModified));
    registeredLines_ = nullptr;
    if (VorEdit() != nullptr)
        VorEdit()->UnregisterQueryMouseCursorHandler(
            TVorQueryMouseCursorEvent(this, &TVorEditMarkupCtrlMouseLink::QueryMouseCursor));
}

TShiftState TVorEditMarkupCtrlMouseLink::CurrentShiftState() const {
    // Asks for the keys held at this moment, not those of the last event Qt delivered.
    return ShiftStateFromQt(QGuiApplication::queryKeyboardModifiers());
}

void TVorEditMarkupCtrlMouseLink::SetLines(TVorEditStrings* lines) {
    if (lines != registeredLines_) {
        const TLinesModifiedEvent handler(this, &TVorEditMarkupCtrlMouseLink::LinesModified);
        if (registeredLines_ != nullptr) RemoveLinesHandler(registeredLines_, nrLinesModified, handler);
        registeredLines_ = nullptr;
        if (lines != nullptr && LinesAcceptHandlers(lines)) {
            AddLinesHandler(lines, nrLinesModified, handler);
            registeredLines_ = lines;
        }
    }
    TVorEditMarkup::SetLines(lines);
}

void TVorEditMarkupCtrlMouseLink::LinesModified(TVorEditStrings*, int32_t, int32_t, int32_t) {
    if (lastMouseCaret_.y < 0 && lastMouseCaret_.x < 0) return;
    // The edit may have moved other text under the mouse. Forgetting the point also lets
    // SetLastMouseCaret accept the same point again, which it would otherwise ignore as unchanged.
    lastMouseCaret_ = TPoint{-1, -1};
    lastMouseCaretLogical_ = TPoint{-1, -1};
    UpdateCtrlMouse();
}

bool TVorEditMarkupCtrlMouseLink::IsCtrlMouseShiftState(TShiftState shift, bool forShow) {
    TVorEditBase* edit = VorEdit();
    if (edit == nullptr) return false;
    if (edit->MouseOptions().Contains(emUseMouseActions)) {
        auto holds = [&](TVorEditMouseActions* actions) {
            if (actions == nullptr) return false;
            for (int32_t i = 0; i < actions->Count(); ++i) {
                const TVorEditMouseAction& a = actions->Items(i);
                if (a.Command() != emcMouseLink) continue;
                if (forShow && a.Option() != 0) continue;
                if (a.IsMatchingShiftState(shift)) return true;
            }
            return false;
        };
        return holds(edit->GetMouseActions()) || holds(edit->GetMouseTextActions()) ||
               (edit->SelAvail() && holds(edit->GetMouseSelActions()));
    }
    // Flags other than these three are masked out before the comparison; Ctrl alone passes, Ctrl
    // with Shift does not.
    const TShiftState mods = shift & TShiftState{ssShift, ssAlt, ssCtrl};
    return edit->MouseOptions().Contains(emShowCtrlMouseLinks) && mods == TShiftState{ssCtrl};
}

void TVorEditMarkupCtrlMouseLink::RepaintLinkLine() {
    if (linkLine_ > 0) InvalidateVorLines(linkLine_, linkLine_);
}

void TVorEditMarkupCtrlMouseLink::UpdateLink() {
    TVorEditBase* edit = VorEdit();
    if (edit != nullptr && ctrlActive_ && lastMouseCaretLogical_.x > 0 && lastMouseCaretLogical_.y > 0) {
        int32_t start = 0, end = 0;
        edit->GetWordBoundsAt(lastMouseCaretLogical_, start, end);
        const int32_t line = lastMouseCaretLogical_.y;
        // Moving within one word, say from column 5 to 6 in a word spanning 3 to 9, ends here
        // without another IsLinkAt call.
        if (line == linkLine_ && start == linkStart_ && end == linkEnd_) return;
        // The old line is repainted while linkLine_ still names it.
        if (linkLine_ > 0 && linkLine_ != line) RepaintLinkLine();
        isLink_ = edit->IsLinkAt(line, start, end);
        linkLine_ = line;
        linkStart_ = start;
        linkEnd_ = end;
        RepaintLinkLine();
        if (isLink_) {
            SetLinkCursor(crHandPoint);
            return;
        }
    }
    // Reached without modifier or mouse position, and also when the word is no link. Setting
    // linkLine_ to -1 afterwards makes the next call ask the editor again, since no valid line
    // equals it.
    RepaintLinkLine();
    SetLinkCursor(crDefault);
    linkLine_ = -1;
    isLink_ = false;
}

void TVorEditMarkupCtrlMouseLink::SetLinkCursor(int32_t value) {
    if (value == linkCursor_) return;
    linkCursor_ = value;
    if (VorEdit() != nullptr) VorEdit()->UpdateMouseCursor();
}

void TVorEditMarkupCtrlMouseLink::SetLastMouseCaret(TPoint value) {
    if (value == lastMouseCaret_) return;
    lastMouseCaret_ = value;
    // The mouse point counts screen columns, the word lookup byte columns; the two differ after a
    // tab, for example.
    if (value.y > 0 && VorEdit() != nullptr) lastMouseCaretLogical_ = VorEdit()->PhysicalToLogicalPos(value);
    else if (value.y <= 0) lastMouseCaretLogical_ = TPoint{-1, -1};
    UpdateCtrlMouse();
}

void TVorEditMarkupCtrlMouseLink::UpdateCtrlMouse() {
    ctrlActive_ = IsCtrlMouseShiftState(CurrentShiftState(), true);
    UpdateLink();
}

void TVorEditMarkupCtrlMouseLink::UpdateCtrlState(TShiftState shift) {
    const bool active = IsCtrlMouseShiftState(shift, true);
    if (active == ctrlActive_) return;
    ctrlActive_ = active;
    UpdateLink();
}

bool TVorEditMarkupCtrlMouseLink::IsMouseOverLink() {
    const bool active = IsCtrlMouseShiftState(CurrentShiftState(), false);
    // forShow is false above, so a binding that shows no link while hovering can still turn the
    // state on; isLink_ is read after the update.
    if (active != ctrlActive_) {
        ctrlActive_ = active;
        UpdateLink();
    }
    return isLink_ && linkLine_ >= 0;
}

void TVorEditMarkupCtrlMouseLink::DoEnabledChanged(TVorObject*) { RepaintLinkLine(); }
void TVorEditMarkupCtrlMouseLink::DoMarkupChanged(TVorSelectedColor*) { RepaintLinkLine(); }

void TVorEditMarkupCtrlMouseLink::QueryMouseCursor(TVorObject*, TPoint, int32_t& cursor, int32_t& priority,
                                                   TVorObject*& setBy) {
    // A higher priority set by another handler wins; at 1 or below this one takes over.
    if (linkCursor_ == crDefault || priority > 1) return;
    cursor = linkCursor_;
    priority = 1;
    setBy = this;
}

TVorSelectedColor* TVorEditMarkupCtrlMouseLink::GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                                           const TVorTokenRtlInfo&) {
    const int32_t c = startCol.LogicalColumn;
    // The end column is exclusive: a word from 5 to 9 covers columns 5 to 8.
    if (!isLink_ || row != linkLine_ || c < linkStart_ || c >= linkEnd_) return nullptr;
    MarkupInfo().SetFrameBoundsLog(linkStart_, linkEnd_);
    return &MarkupInfo();
}

void TVorEditMarkupCtrlMouseLink::GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                                              const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                              int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    if (row != linkLine_ || linkLine_ < 1) return;
    const int32_t c = startCol.LogicalColumn;
    // With a word from 5 to 9, column 1 leads to 5 and column 5 to 9; from 9 on there is no
    // further change.
    if (c < linkStart_)
        nextLog = linkStart_;
    else if (c < linkEnd_)
        nextLog = linkEnd_;
}

}  // namespace vor
