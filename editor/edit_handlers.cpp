// Handler registration and the editor's own events. Plain lists move a
// handler registered again to the end and call from the last registered to
// the first; filtered lists widen the filter of a handler registered again
// and call only handlers whose filter meets the call's. Every walk
// tolerates handlers that unregister themselves (or others) while it runs.

#include <cstdlib>

#include "editor/edit.h"
#include "text/edit_string_list.h"

namespace vor {

// ---------------------------------------------------------------- list calls

void TVorHookedKeyTranslationList::CallHookedKeyTranslationHandlers(TVorObject* sender, uint16_t code,
                                                                    TShiftState shift, void*& data,
                                                                    bool& isStartOfCombo, bool& handled,
                                                                    TVorEditorCommand& command,
                                                                    TVorEditKeyStrokes*& comboKeyStrokes) const {
    // First to last, with the number of handlers read once; a pending
    // combination asks every handler to finish it only.
    const bool finishComboOnly = comboKeyStrokes != nullptr;
    // The number at the start bounds the walk, so a handler added while it runs is not called for
    // this key. The live Count() in the loop test covers the other direction: with three handlers
    // and one unregistered during its call, Count() drops to 2 and index 2 is never read.
    const int32_t count = Count();
    for (int32_t i = 0; i < count && i < Count(); ++i) {
        // Called through a copy, so a handler that unregisters itself does not destroy the
        // function that is still running.
        const Method m = (*this)[i];
        // A handler that sets handled does not end the walk. The later ones are still called with
        // the values left so far and have to look at handled themselves.
        m(sender, code, shift, data, isStartOfCombo, handled, command, finishComboOnly, comboKeyStrokes);
    }
}

// The most recently registered handler is asked first, and the first to return true takes the
// item, so the others never see it. False, also for an empty list, means that nobody took it.
bool TVorUndoRedoItemHandlerList::CallUndoRedoItemHandlers(TVorObject* sender, TVorEditUndoItem* item) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];
        if (m(sender, item)) return true;
    }
    return false;
}

// Cursor, priority and setBy pass through all handlers by reference. The walk compares no
// priorities: each handler has to check the one it receives before it overwrites the cursor, and
// the earliest registered handler has the last word.
void TVorQueryMouseCursorList::CallQueryMouseCursorHandlers(TVorObject* sender, TPoint location, int32_t& cursor,
                                                            int32_t& priority, TVorObject*& setBy) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];
        m(sender, location, cursor, priority, setBy);
    }
}

// Serves key presses and key releases alike. A handler consumes the key by setting it to 0, but
// the walk goes on, so the remaining handlers must expect a key of 0.
void TVorKeyDownEventList::CallKeyDownHandlers(TVorObject* sender, uint16_t& key, TShiftState shift) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];
        m(sender, key, shift);
    }
}

void TVorKeyPressEventList::CallKeyPressHandlers(TVorObject* sender, char& key) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];
        m(sender, key);
    }
}

// An emptied string marks the key as consumed, and handlers further down the walk still receive it
// empty. UTF8KeyPress cuts the text to seven bytes only after the walk, so one handler may see
// longer text left by another.
void TVorUtf8KeyPressEventList::CallUtf8KeyPressHandlers(TVorObject* sender, std::string& utf8Key) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];
        m(sender, utf8Key);
    }
}

// ---------------------------------------------------------------- registration

namespace {

// Creates the list with its first handler. Until then the pointer stays null, which the key events
// test before they start a walk.
template <class List, class Handler>
void AddLazy(std::unique_ptr<List>& list, const Handler& handler) {
    if (!list) list = std::make_unique<List>();
    list->Add(handler);
}

// The list is kept when its last handler goes, so a handler may unregister itself while that same
// list is being walked. Without a list there is nothing to remove.
template <class List, class Handler>
void RemoveLazy(const std::unique_ptr<List>& list, const Handler& handler) {
    if (list) list->Remove(handler);
}

}  // namespace

// Nothing is created here, unlike in the AddLazy registrations: the list must already exist.
// Unregistering also accepts a missing list.
void TCustomVorEdit::RegisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) {
    mouseActionSearchHandlers_->Add(handler);
}
void TCustomVorEdit::UnregisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) {
    if (mouseActionSearchHandlers_) mouseActionSearchHandlers_->Remove(handler);
}
void TCustomVorEdit::RegisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) {
    mouseActionExecHandlers_->Add(handler);
}
void TCustomVorEdit::UnregisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) {
    if (mouseActionExecHandlers_) mouseActionExecHandlers_->Remove(handler);
}
// These handlers run in the order of registration, so registering one again makes it the last to
// see a key, not the first.
void TCustomVorEdit::RegisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) {
    keyTranslationHandlers_->Add(handler);
}
void TCustomVorEdit::UnregisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) {
    if (keyTranslationHandlers_) keyTranslationHandlers_->Remove(handler);
}
void TCustomVorEdit::RegisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) {
    undoRedoItemHandlers_->Add(handler);
}
void TCustomVorEdit::UnregisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) {
    if (undoRedoItemHandlers_) undoRedoItemHandlers_->Remove(handler);
}
// Registering again can only add changes to the filter. To narrow it, unregister the handler,
// which drops it with its whole filter, and register it anew.
void TCustomVorEdit::RegisterStatusChangedHandler(const TVorStatusChangeEvent& handler, TVorStatusChanges changes) {
    statusChangedHandlers_->AddWithFilter(handler, changes.Bits());
}
void TCustomVorEdit::UnregisterStatusChangedHandler(const TVorStatusChangeEvent& handler) {
    if (statusChangedHandlers_) statusChangedHandlers_->Remove(handler);
}
void TCustomVorEdit::RegisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) {
    AddLazy(mouseDownHandlers_, handler);
}
void TCustomVorEdit::UnregisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) {
    // The handler is matched by its identity, not by its function: the input-method adapter passes
    // a newly built event with an empty body here.
    RemoveLazy(mouseDownHandlers_, handler);
}
void TCustomVorEdit::RegisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) {
    AddLazy(queryMouseCursorHandlers_, handler);
}
void TCustomVorEdit::UnregisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) {
    RemoveLazy(queryMouseCursorHandlers_, handler);
}
void TCustomVorEdit::RegisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) {
    AddLazy(keyDownHandlers_, handler);
}
void TCustomVorEdit::UnregisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) {
    RemoveLazy(keyDownHandlers_, handler);
}
// Shares the event type of the key-down handlers but has its own list, so a handler wanted for
// both must be registered and unregistered twice.
void TCustomVorEdit::RegisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) {
    AddLazy(keyUpHandlers_, handler);
}
void TCustomVorEdit::UnregisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) {
    RemoveLazy(keyUpHandlers_, handler);
}
// These run after the UTF-8 handlers and only for a single byte that UTF8KeyPress left over. An
// "a" typed into a writable editor is normally cleared there and does not get this far.
void TCustomVorEdit::RegisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) {
    AddLazy(keyPressHandlers_, handler);
}
void TCustomVorEdit::UnregisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) {
    RemoveLazy(keyPressHandlers_, handler);
}
void TCustomVorEdit::RegisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) {
    AddLazy(utf8KeyPressHandlers_, handler);
}
void TCustomVorEdit::UnregisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) {
    RemoveLazy(utf8KeyPressHandlers_, handler);
}
void TCustomVorEdit::RegisterPaintEventHandler(const TVorPaintEventHandler& handler, uint32_t events) {
    paintEventHandlers_->AddWithFilter(handler, events);
}
void TCustomVorEdit::UnregisterPaintEventHandler(const TVorPaintEventHandler& handler) {
    if (paintEventHandlers_) paintEventHandlers_->Remove(handler);
}
void TCustomVorEdit::RegisterScrollEventHandler(const TVorScrollEventHandler& handler, uint32_t events) {
    scrollEventHandlers_->AddWithFilter(handler, events);
}
void TCustomVorEdit::UnregisterScrollEventHandler(const TVorScrollEventHandler& handler) {
    if (scrollEventHandlers_) scrollEventHandlers_->Remove(handler);
}

// ---------------------------------------------------------------- events

void TCustomVorEdit::DoOnPaint() {
    if (!OnPaint) return;
    TVorCanvas& canvas = Canvas();
    // Works on a copy of the canvas font, so attributes other than name, size and colour stay as
    // the canvas had them.
    TVorFont font = canvas.Font();
    font.Name = font_.Name;
    // The height may carry a sign, the pixel size may not: -13 and 13 both give 13.
    font.PixelSize = std::abs(font_.Height);
    font.Color = font_.Color;
    canvas.SetFont(font);
    TVorBrush brush = canvas.Brush();
    brush.Color = color_;
    canvas.SetBrush(brush);
    OnPaint(this, canvas);
}

TVorReplaceAction TCustomVorEdit::DoOnReplaceText(const std::string& search, const std::string& replace,
                                                  int32_t line, int32_t column) {
    // Stays the answer when there is no handler, or when the handler leaves the action alone.
    TVorReplaceAction action = raCancel;
    if (OnReplaceText) OnReplaceText(this, search, replace, line, column, action);
    return action;
}

bool TCustomVorEdit::IsLinkAt(int32_t line, int32_t startX, int32_t endX) {
    // An empty range is no link and the handler is not asked. Any other range counts as a link
    // unless the handler clears the result: 5 to 5 gives false, 5 to 9 gives true without a
    // handler.
    bool result = startX != endX;
    if (result && OnMouseLink) OnMouseLink(this, startX, line, result);
    return result;
}

// Gives 0 for an unmodified line, whatever its saved flag says, 1 for a modified line marked as
// saved and 2 for a modified line that is not.
int32_t TCustomVorEdit::GetLineState(int32_t lineIndex) {
    const TVorEditStringFlags flags = textBuffer_->GetLineFlags(lineIndex);
    if (!flags.Contains(sfModified)) return 0;
    return flags.Contains(sfSaved) ? 1 : 2;
}

}  // namespace vor
