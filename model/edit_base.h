#pragma once
// The abstract editor control. Every part of the editing engine that needs
// the editor (gutter parts, markups, the folded view, the auto-indenter, the
// input-method support, the application) holds a TVorEditBase and reaches
// the editor only through the operations declared here. The editor control
// derives from it and implements every pure virtual operation with the
// contract written beside it, so the parts below can be built and tested
// against any implementation.
//
// The class itself keeps a few settings with real behaviour: read-only,
// hide-selection, the mouse options, the extra character and line spacing,
// the bookmark options, and the selection, word breaker and screen caret
// that the editor control creates (held here, not owned).
//
// The window. The editor base is a toolkit control (TVorCustomControl, a Qt
// scroll area whose viewport is the text window): it repaints itself with
// the control's Invalidate, and the control is the window the screen caret
// is drawn into (its caret host). It is also a TVorObject, so that it can
// be the sender of every handler call of the editing model.
//
// Points are (x = column, y = line); lines and columns count from 1. A byte
// column counts bytes of the UTF-8 line; a physical column counts screen
// cells.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/device_context.h"
#include "base/editor_types.h"
#include "base/int_helpers.h"
#include "base/method_list.h"
#include "model/bookmark_options.h"
#include "model/editor_commands.h"
#include "model/editor_ref.h"
#include "model/mouse_actions.h"
#include "model/screen_caret.h"
#include "model/shift_state.h"
#include "platform/custom_control.h"
#include "text/line_limit.h"

namespace vor {

// The mouse options that mirror an editor option (bits 27 to 31), in order.
struct TVorMouseOptionMirror {
    TVorEditorMouseOption mouse;
    TVorEditorOption option;
};
inline constexpr TVorMouseOptionMirror VorMouseOptionMirrors[] = {
    {emAltSetsColumnMode, eoAltSetsColumnMode},
    {emDragDropEditing, eoDragDropEditing},
    {emRightMouseMovesCursor, eoRightMouseMovesCursor},
    {emDoubleClickSelectsLine, eoDoubleClickSelectsLine},
    {emShowCtrlMouseLinks, eoShowCtrlMouseLinks},
};

class TVorCustomHighlighter;
class TVorEditCaret;
class TVorEditFoldedView;
class TVorEditKeyStrokes;
class TVorEditMarkList;
class TVorEditMarkupManager;
class TVorEditSelection;
class TVorEditStringList;
class TVorEditStrings;
class TVorEditUndoItem;
class TVorObjectList;
class TVorSelectedColor;
class TVorStrings;
class TVorSurfaceManager;
class TVorTextViewsManager;
class TVorWordBreaker;

// The four moments of command processing at which a command hook runs.
enum class THookedCommandPhase : uint8_t { hcpBeforeEvents, hcpBeforeExecute, hcpAfterExecute, hcpAfterAll };
using enum THookedCommandPhase;
using THookedCommandPhases = TFlagSet<THookedCommandPhase>;

// Handler kinds the editor keeps lists of.
// Command hook: (sender, after processing, var handled, var command, var
// character, data, handler data).
using THookedCommandEvent = TVorMethod<void(TVorObject* sender, bool afterProcessing, bool& handled,
                                            TVorEditorCommand& command, std::string& character, void* data,
                                            void* handlerData)>;
// The mouse-action search and exec handlers are TVorMouseActionSearchProc
// and TVorMouseActionExecProc (model/mouse_actions.h).
// (sender, key, shift, var data, var is-start-of-combination, var handled,
// var command, finish-combination-only, var combination key map).
using TVorKeyTranslationEvent =
    TVorMethod<void(TVorObject* sender, uint16_t code, TShiftState shift, void*& data, bool& isStartOfCombo,
                    bool& handled, TVorEditorCommand& command, bool finishComboOnly,
                    TVorEditKeyStrokes*& comboKeyStrokes)>;
// Performs an undo item the editor does not know (true: performed).
using TVorUndoRedoItemEvent = TVorMethod<bool(TVorObject* sender, TVorEditUndoItem* item)>;
using TVorStatusChangeEvent = TVorMethod<void(TVorObject* sender, TVorStatusChanges changes)>;
using TVorMouseDownEvent =
    TVorMethod<void(TVorObject* sender, TVorMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
// (sender, mouse location, var cursor shape, var priority, var set-by).
using TVorQueryMouseCursorEvent =
    TVorMethod<void(TVorObject* sender, TPoint mouseLocation, int32_t& cursor, int32_t& priority, TVorObject*& setBy)>;
using TVorKeyDownEvent = TVorMethod<void(TVorObject* sender, uint16_t& key, TShiftState shift)>;
using TVorKeyPressEvent = TVorMethod<void(TVorObject* sender, char& key)>;
using TVorUtf8KeyPressEvent = TVorMethod<void(TVorObject* sender, std::string& utf8Key)>;
// (sender, paint event ordinal, rectangle).
using TVorPaintEventHandler = TVorMethod<void(TVorObject* sender, int32_t event, const TRect& rect)>;
// (sender, scroll event ordinal, dx, dy, scroll rectangle, clip rectangle).
using TVorScrollEventHandler = TVorMethod<void(TVorObject* sender, int32_t event, int32_t dx, int32_t dy,
                                               const TRect& scrollRect, const TRect& clipRect)>;

class TVorEditBase : public TVorCustomControl, public TVorObject {
public:
    // Empty mouse options; creates the bookmark options, whose every change
    // repaints the gutter.
    TVorEditBase();
    // Frees the bookmark options, then the control goes. Anything holding an
    // editor reference (marks, shared mark lists) reads none from here on.
    ~TVorEditBase() override;

    // A reference that reads nullptr once this editor is gone.
    TVorEditorRef Ref() const { return anchor_.Ref(); }

    // ---- settings with real behaviour

    // The selection holds something.
    bool SelAvail() const;
    // The selected text in the active selection mode.
    std::string GetSelText() const;
    bool HideSelection() const { return hideSelection_; }
    // Changed values repaint the whole control.
    void SetHideSelection(bool value);
    TVorEditorMouseOptions MouseOptions() const { return mouseOptions_; }
    TVorBookMarkOpt& BookMarkOptions() { return *bookMarkOptions_; }
    int32_t ExtraCharSpacing() const { return extraCharSpacing_; }
    int32_t ExtraLineSpacing() const { return extraLineSpacing_; }
    TVorEditorOptions Options() const { return options_; }
    TVorEditorOptions2 Options2() const { return options2_; }

    // Held, not owned: the editor control creates and frees them (the screen
    // caret with this control as its handle owner, and before the control).
    TVorEditSelection* Selection() const { return selection_; }
    TVorWordBreaker* WordBreaker() const { return wordBreaker_; }
    TVorEditScreenCaret* ScreenCaret() const { return screenCaret_; }

    // ---- owned objects and properties

    // The editor's markup manager.
    virtual TVorEditMarkupManager* GetMarkupManager() = 0;
    // The editor's Lines facade.
    virtual TVorStrings* GetLines() = 0;
    // The redo list holds a group.
    virtual bool GetCanRedo() = 0;
    // The undo list holds a group.
    virtual bool GetCanUndo() = 0;
    virtual TVorEditCaret* GetCaret() = 0;
    // The line store's modified flag.
    virtual bool GetModified() = 0;
    virtual bool GetReadOnly() { return readOnly_; }
    // The longest line an edit may make; an edit that would make a longer
    // one is refused with EVorLineTooLong before it changes anything.
    virtual int64_t MaxLineBytes() const { return kVorMaxLineBytes; }
    // The attached highlighter, or nullptr.
    virtual TVorCustomHighlighter* GetHighlighter() = 0;
    virtual TVorEditMarkList* GetMarks() = 0;
    // The colours of the selection markup.
    virtual TVorSelectedColor* GetSelectedColor() = 0;
    virtual TVorTextViewsManager* GetTextViewsManager() = 0;
    // Assigns the strings to the lines; nothing while the editor has no window.
    virtual void SetLines(TVorStrings* value) = 0;
    // The top text view, through which all editing and display goes.
    virtual TVorEditStrings* GetViewedTextBuffer() = 0;
    virtual TVorEditFoldedView* GetFoldedTextBuffer() = 0;
    // The line store under the views.
    virtual TVorEditStringList* GetTextBuffer() = 0;
    // The surface manager of the window.
    virtual TVorSurfaceManager* GetPaintArea() = 0;
    // Sets the line store's modified flag (clearing it makes the current
    // point of both undo lists count as unmodified).
    virtual void SetModified(bool value) = 0;
    // Here: stores a differing set. The editor's override also clears the
    // mirrored option bits 27 to 31 of mouse options switched off, rebuilds
    // its link handling when emShowCtrlMouseLinks changed and reports
    // scOptions.
    virtual void SetMouseOptions(TVorEditorMouseOptions value);
    // Nothing when unchanged; else stores it and reports scReadOnly.
    virtual void SetReadOnly(bool value);
    // Adds the bits to the pending set; delivers them (status handlers
    // whose filter meets the set, then OnStatusChange) unless the paint lock
    // is open or reports are held back, and empties the set.
    virtual void StatusChanged(TVorStatusChanges changes) = 0;
    // Clears bits 20 to 26; nothing when the result equals Options. Else
    // stores it, reacts to the changed bits, mirrors bits 27 to 31 into the
    // mouse options (SetMouseOptions), stores it again and reports scOptions.
    virtual void SetOptions(TVorEditorOptions value) = 0;
    // Stores a differing set, reacts and reports scOptions.
    virtual void SetOptions2(TVorEditorOptions2 value) = 0;
    // Assigns the colours to the selection markup's.
    virtual void SetSelectedColor(TVorSelectedColor* value) = 0;
    // The colour of the editor font's text (the gutter parts paint their
    // text in it where their own colours leave the foreground open). Here
    // the window text colour; the editor control answers its font's.
    virtual TColor GetFontColor() { return clWindowText; }

    // ---- text-area metrics and scrolling (each getter -1 without a text area)

    virtual int32_t GetCharsInWindow() = 0;
    virtual int32_t GetCharWidth() = 0;
    // First visible physical column.
    virtual int32_t GetLeftChar() = 0;
    // Row height in pixels, extra line spacing included.
    virtual int32_t GetLineHeight() = 0;
    virtual int32_t GetLinesInWindow() = 0;
    // The text line shown in the top row.
    virtual int32_t GetTopLine() = 0;
    // Scrolls to that first column (at least 1, at most the maximum); when
    // it changed, repaints and reports scLeftChar.
    virtual void SetLeftChar(int32_t value) = 0;
    // Scrolls the text line (moved to a visible one when folded away) to the
    // top row.
    virtual void SetTopLine(int32_t value) = 0;

    // ---- selection

    // The earlier of selection start and end (byte column, line).
    virtual TPoint GetBlockBegin() = 0;
    // The later of the two.
    virtual TPoint GetBlockEnd() = 0;
    // The selection end (the caret when nothing is selected) as an index
    // into the text: (byte length + 2) of every earlier line plus the byte
    // column.
    virtual int32_t GetSelEnd() = 0;
    // The selection start in the same index, the column limited to the line
    // length + 1.
    virtual int32_t GetSelStart() = 0;
    // Collapses the selection to the point.
    virtual void SetBlockBegin(TPoint value) = 0;
    // Moves the selection end to the point.
    virtual void SetBlockEnd(TPoint value) = 0;
    // Converts the index back and moves the selection end there.
    virtual void SetSelEnd(int32_t value) = 0;
    // Converts the index, puts the caret there and collapses the selection.
    virtual void SetSelStart(int32_t value) = 0;
    // Replaces the selection (active mode) inside one undo block.
    virtual void SetSelText(const std::string& value) = 0;

    // ---- mouse action sets (the user copies of the built-in collections)

    virtual TVorEditMouseActions* GetMouseActions() = 0;
    virtual TVorEditMouseActions* GetMouseSelActions() = 0;
    virtual TVorEditMouseActions* GetMouseTextActions() = 0;
    // Copies the bindings into the user copy; nullptr clears it.
    virtual void SetMouseActions(TVorEditMouseActions* value) = 0;
    virtual void SetMouseSelActions(TVorEditMouseActions* value) = 0;
    virtual void SetMouseTextActions(TVorEditMouseActions* value) = 0;

    // ---- spacing

    // Here: stores the value. The editor's override, on a change, also
    // passes it to the surface manager and recomputes the font sizes.
    virtual void SetExtraCharSpacing(int32_t value);
    virtual void SetExtraLineSpacing(int32_t value);

    // ---- caret (every setter first marks the caret as touched)

    virtual int32_t GetCaretX() = 0;  // physical column
    virtual int32_t GetCaretY() = 0;  // line
    virtual TPoint GetCaretXY() = 0;  // (physical column, line)
    virtual void SetCaretX(int32_t value) = 0;
    // Keeps the physical column.
    virtual void SetCaretY(int32_t value) = 0;
    virtual void SetCaretXY(TPoint value) = 0;
    virtual TPoint GetLogicalCaretXY() = 0;  // (byte column, line)
    virtual void SetLogicalCaretXY(TPoint value) = 0;

    // ---- gutter, pixels, rows and words

    // The left gutter for its part list, the right one for the right part
    // list, else nullptr.
    virtual TVorObject* GetGutterOfPartList(TVorObjectList* partList) = 0;
    virtual int32_t GetCaretPixelX() = 0;
    virtual int32_t GetCaretPixelY() = 0;
    // The text line in a screen row (top row 0); with limit at most the line
    // count.
    virtual int32_t ScreenRowToRow(int32_t screenRow, bool limitToLines = true) = 0;
    // The screen row of a text line (top row 0), limited to -1 .. rows + 1.
    virtual int32_t RowToScreenRow(int32_t line) = 0;
    // (physical column, screen row from 1) -> (physical column, text line).
    virtual TPoint ScreenXYToTextXY(TPoint screenXY, bool limitToLines = true) = 0;
    // (physical column, text line) -> (physical column, screen row from 1).
    virtual TPoint TextXYToScreenXY(TPoint physXY) = 0;
    // The word around a (byte column, line) point: its first byte column and
    // the column after it; both the point's column outside a word.
    virtual void GetWordBoundsAt(TPoint xy, int32_t& startX, int32_t& endX) = 0;
    virtual std::string GetWordAt(TPoint xy) = 0;
    // Asks the query-mouse-cursor handlers and applies the answer.
    virtual void UpdateMouseCursor() = 0;

    // ---- undo and update brackets

    // Opens (or nests) an undo block on the undo list that records the caret.
    virtual void BeginUndoBlock() = 0;
    // One level of the paint lock (brackets the line store's update); with
    // the flag and no update-opened undo block yet, also opens an undo block
    // closed when the lock falls back to this level.
    virtual void BeginUpdate(bool withUndoBlock = true) = 0;
    virtual void EndUndoBlock() = 0;
    virtual void EndUpdate() = 0;
    // Empties both undo lists.
    virtual void ClearUndo() = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;

    // ---- brackets: ( ) [ ] { } and the two quotes, each matching itself

    // FindMatchingBracketPhys at the caret with (false, true, false, false).
    virtual TPoint FindMatchingBracket() = 0;
    virtual TPoint FindMatchingBracketPhys(TPoint physStart, bool startIncludeNeighborChars, bool moveCaret,
                                           bool selectBrackets, bool onlyVisible) = 0;
    // The bracket matching the one at the point, or (-1, -1). A partner more
    // than maxLineDistance lines away (when above 0) counts as not found.
    virtual TPoint FindMatchingBracketLogical(TPoint logicalStart, bool startIncludeNeighborChars, bool moveCaret,
                                              bool selectBrackets, bool onlyVisible,
                                              int32_t maxLineDistance = 0) = 0;

    // ---- handler registration (removing an unregistered handler does nothing)

    // A hook without code is not registered; one already there is not added again.
    virtual void RegisterCommandHandler(const THookedCommandEvent& handler, void* handlerData,
                                        THookedCommandPhases phases) = 0;
    virtual void UnregisterCommandHandler(const THookedCommandEvent& handler) = 0;
    virtual void RegisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) = 0;
    virtual void UnregisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) = 0;
    virtual void RegisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) = 0;
    virtual void UnregisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) = 0;
    virtual void RegisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) = 0;
    virtual void UnregisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) = 0;
    virtual void RegisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) = 0;
    virtual void UnregisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) = 0;
    virtual void RegisterStatusChangedHandler(const TVorStatusChangeEvent& handler, TVorStatusChanges changes) = 0;
    virtual void UnregisterStatusChangedHandler(const TVorStatusChangeEvent& handler) = 0;
    virtual void RegisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) = 0;
    virtual void UnregisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) = 0;
    virtual void RegisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) = 0;
    virtual void UnregisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) = 0;
    virtual void RegisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) = 0;
    virtual void UnregisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) = 0;
    virtual void RegisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) = 0;
    virtual void UnregisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) = 0;
    virtual void RegisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) = 0;
    virtual void UnregisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) = 0;
    virtual void RegisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) = 0;
    virtual void UnregisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) = 0;
    // events: the set of paint events (bit per event ordinal).
    virtual void RegisterPaintEventHandler(const TVorPaintEventHandler& handler, uint32_t events) = 0;
    virtual void UnregisterPaintEventHandler(const TVorPaintEventHandler& handler) = 0;
    virtual void RegisterScrollEventHandler(const TVorScrollEventHandler& handler, uint32_t events) = 0;
    virtual void UnregisterScrollEventHandler(const TVorScrollEventHandler& handler) = 0;

    // ---- links, invalidation, line state and conversions

    // False when start equals end; else true unless OnMouseLink refuses.
    virtual bool IsLinkAt(int32_t line, int32_t startX, int32_t endX) = 0;
    // InvalidateGutterLines(-1, -1).
    virtual void InvalidateGutter() = 0;
    // One line in the text area and the gutter.
    virtual void InvalidateLine(int32_t line) = 0;
    // A reversed pair is swapped; (-1, -1) means all; nothing while painting,
    // invisible or without a window.
    virtual void InvalidateGutterLines(int32_t firstLine, int32_t lastLine) = 0;
    virtual void InvalidateLines(int32_t firstLine, int32_t lastLine) = 0;
    // 0 unchanged, 1 changed and saved, 2 changed since the last save.
    virtual int32_t GetLineState(int32_t lineIndex) = 0;
    virtual TPoint LogicalToPhysicalPos(TPoint p) = 0;
    virtual int32_t LogicalToPhysicalCol(const std::string& line, int32_t lineIndex, int32_t byteX) = 0;
    virtual TPoint PhysicalToLogicalPos(TPoint p) = 0;
    virtual int32_t PhysicalToLogicalCol(const std::string& line, int32_t lineIndex, int32_t physX) = 0;
    // LogicalToPhysicalCol at byte column length + 1, minus 1.
    virtual int32_t PhysicalLineLength(const std::string& line, int32_t lineIndex) = 0;

protected:
    // The editor control hands the base the objects it created (nullptr
    // before it frees them).
    void SetSelectionObject(TVorEditSelection* selection) { selection_ = selection; }
    void SetWordBreakerObject(TVorWordBreaker* wordBreaker) { wordBreaker_ = wordBreaker; }
    void SetScreenCaretObject(TVorEditScreenCaret* screenCaret) { screenCaret_ = screenCaret; }
    // For the editor's option setters.
    void StoreOptions(TVorEditorOptions value) { options_ = value; }
    void StoreOptions2(TVorEditorOptions2 value) { options2_ = value; }
    void StoreMouseOptions(TVorEditorMouseOptions value) { mouseOptions_ = value; }
    void StoreExtraCharSpacing(int32_t value) { extraCharSpacing_ = value; }
    void StoreExtraLineSpacing(int32_t value) { extraLineSpacing_ = value; }

private:
    void BookMarkOptionsChanged(TVorObject* sender);

    TVorEditorAnchor anchor_{this};
    TVorEditorMouseOptions mouseOptions_;
    bool readOnly_ = false;
    bool hideSelection_ = false;
    std::unique_ptr<TVorBookMarkOpt> bookMarkOptions_;
    int32_t extraCharSpacing_ = 0;
    int32_t extraLineSpacing_ = 0;
    TVorWordBreaker* wordBreaker_ = nullptr;      // not owned
    TVorEditSelection* selection_ = nullptr;      // not owned
    TVorEditScreenCaret* screenCaret_ = nullptr;  // not owned
    TVorEditorOptions options_;
    TVorEditorOptions2 options2_;
};

}  // namespace vor
