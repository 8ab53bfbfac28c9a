#pragma once
// The editor control: one complete editing engine on one window. It creates,
// wires together and finally frees every part of an editor (the line store
// and its chain of text views, the carets and selections, the marks, the key
// and mouse maps, the auto-indenter, the handler lists, and the display's
// parts), runs every editor command through one command processor with its
// hooks, batches the consequences of edits under its update and paint locks,
// and offers text access by points.
//
// One class spread over several sources:
//   edit.cpp              construction, release, accessors, defaults, plug-ins
//   edit_commands.cpp     the command processor and the command hooks
//   edit_locks.cpp        update and paint locks, undo blocks, status changes
//   edit_handlers.cpp     handler registration, the editor's own events
//   edit_text_access.cpp  text between points, the replace core, selection
//                         indexes
//   edit_undo.cpp         the caret undo items, undo and redo
//   edit_changes.cpp      reactions to the lines, caret, selection and marks
//   edit_executor.cpp     the command executor: frame and dispatch
//   edit_caret_commands.cpp  caret movement commands
//   edit_word_scan.cpp    word scanners and word positions
//   edit_editing_commands.cpp  deleting, line breaks and typed characters
//   edit_keyboard.cpp     keys, typed text, focus and the input method
//   edit_brackets.cpp     matching brackets, tokens and words at a point
//   edit_clipboard.cpp    copy, cut, paste and the primary selection
//   edit_block_commands.cpp  tab, block indent and unindent, line moves
//   edit_executor_more.cpp   selection, block, scroll, mode, bookmark,
//                         clipboard, undo and zoom commands
//   edit_drag_drop.cpp    dragged text dropped into the editor, border
//                         scrolling while a drag waits near the edge
//   edit_drag_source.cpp  starting a drag of the selected text
//   edit_mouse.cpp        mouse buttons, moves, wheel, automatic scrolling
//   edit_mouse_actions.cpp   mouse bindings: search, choice and commands
//   edit_mouse_cursor.cpp    which mouse cursor the control shows
//   edit_markups.cpp      the markups and their manager, their colours
//   edit_ime.cpp          input-method composition
//   edit_fold_changes.cpp    reactions to folding and unfolding
//   edit_fold_state.cpp   the fold state as text, folds after a load
//   edit_paint.cpp        painting, invalidation, coordinates, the caret
//   edit_scroll.cpp       top line, left column, scroll bars, layout
//
// The display's parts (the folded view, markups and their manager,
// gutters, surfaces, text drawer) are created at the places marked in
// edit.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clipboard_format.h"
#include "base/cursor_values.h"
#include "base/first_error.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "editor/edit_types.h"
#include "editor/edit_match_iteration.h"
#include "editor/search_replace_options.h"
#include "display/gutter/gutter_base.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "model/edit_friend.h"
#include "model/edit_marks.h"
#include "model/edit_selection.h"
#include "model/key_strokes.h"
#include "model/mouse_actions.h"
#include "model/screen_caret.h"
#include "display/markup/markup_manager.h"
#include "display/surface_manager.h"
#include "display/text_area.h"
#include "display/text_drawer.h"
#include "editor/scroll_on_edit_options.h"
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include "platform/async_calls.h"
#include "platform/timer.h"
#include "text/line_limit.h"
#include "text/undo_list.h"
#include "text/undo_redo.h"

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QHideEvent;
class QMimeData;
class QInputMethodEvent;
class QObject;
class QLabel;
class QShowEvent;
class QTimer;

namespace vor {

class TheTextDrawer;
class TVorGutter;
class TVorGutterArea;

class TCustomVorEdit;
class TVorBeautifier;
class TVorCustomBeautifier;
class TVorEditLines;
class TVorEditMouseGlobalActions;
class TVorEditMouseSelActions;
class TVorEditMouseTextActions;
class TVorEditStringTabExpanderBase;
class TVorEditStringTrimmingList;
class TVorEditStringsLinked;
class TVorEditPlugin;
class TVorClipboardStream;
class TVorHighlighterAttributes;
class TVorEditSearch;
enum class TVorSearchStatus : uint8_t;
class TVorPopupMenu;
class TVorEditImeAdapter;
class TVorImeQtBridge;
class VorImeFull;
class TVorEditMarkupBracket;
class TVorEditMarkupCtrlMouseLink;
class TVorEditMarkupHighlightAll;
class TVorEditMarkupHighlightAllCaret;
class TVorEditMarkupSpecialChar;
class TVorEditMarkupSpecialLine;
class TVorEditMarkupWordGroup;
enum class TVorEditBracketHighlightStyle : uint8_t;

// ---------------------------------------------------------------- command hooks

// One registered command hook: the hook, the data given at registration and
// the phases in which it runs.
struct THookedCommandHandlerEntry {
    THookedCommandEvent Event;
    void* Data = nullptr;
    THookedCommandPhases Phases;
    // Set when the hook is unregistered; a phase that is running skips it.
    bool Removed = false;
};

// ---------------------------------------------------------------- handler lists

// Key translation: called first to last; the number of handlers is read once.
class TVorHookedKeyTranslationList
    : public TVorMethodList<void(TVorObject*, uint16_t, TShiftState, void*&, bool&, bool&, TVorEditorCommand&, bool,
                                 TVorEditKeyStrokes*&)> {
public:
    void CallHookedKeyTranslationHandlers(TVorObject* sender, uint16_t code, TShiftState shift, void*& data,
                                          bool& isStartOfCombo, bool& handled, TVorEditorCommand& command,
                                          TVorEditKeyStrokes*& comboKeyStrokes) const;
};

// Undo and redo items the editor does not know: last to first until one
// answers true.
class TVorUndoRedoItemHandlerList : public TVorMethodList<bool(TVorObject*, TVorEditUndoItem*)> {
public:
    bool CallUndoRedoItemHandlers(TVorObject* sender, TVorEditUndoItem* item) const;
};

// The "before" input lists: every handler, last to first; the var
// parameters pass from one handler to the next.
class TVorMouseDownEventList
    : public TVorMethodList<void(TVorObject*, TVorMouseButton, TShiftState, int32_t, int32_t)> {
public:
    void CallMouseDownHandlers(TVorObject* sender, TVorMouseButton button, TShiftState shift, int32_t x,
                               int32_t y) const {
        CallNotifyEvents(sender, button, shift, x, y);
    }
};
class TVorQueryMouseCursorList
    : public TVorMethodList<void(TVorObject*, TPoint, int32_t&, int32_t&, TVorObject*&)> {
public:
    void CallQueryMouseCursorHandlers(TVorObject* sender, TPoint location, int32_t& cursor, int32_t& priority,
                                      TVorObject*& setBy) const;
};
class TVorKeyDownEventList : public TVorMethodList<void(TVorObject*, uint16_t&, TShiftState)> {
public:
    void CallKeyDownHandlers(TVorObject* sender, uint16_t& key, TShiftState shift) const;
};
class TVorKeyPressEventList : public TVorMethodList<void(TVorObject*, char&)> {
public:
    void CallKeyPressHandlers(TVorObject* sender, char& key) const;
};
class TVorUtf8KeyPressEventList : public TVorMethodList<void(TVorObject*, std::string&)> {
public:
    void CallUtf8KeyPressHandlers(TVorObject* sender, std::string& utf8Key) const;
};

// Filtered lists: last to first, only entries whose filter meets the call's.
class TVorStatusChangedHandlerList : public TVorFilteredMethodList<void(TVorObject*, TVorStatusChanges)> {
public:
    void CallStatusChangedHandlers(TVorObject* sender, TVorStatusChanges changes) const {
        CallNotifyEvents(changes.Bits(), sender, changes);
    }
};
class TVorPaintEventHandlerList : public TVorFilteredMethodList<void(TVorObject*, int32_t, const TRect&)> {
public:
    void CallPaintEventHandlers(TVorObject* sender, int32_t event, const TRect& rect) const {
        CallNotifyEvents(uint32_t{1} << event, sender, event, rect);
    }
};
class TVorScrollEventHandlerList
    : public TVorFilteredMethodList<void(TVorObject*, int32_t, int32_t, int32_t, const TRect&, const TRect&)> {
public:
    void CallScrollEventHandlers(TVorObject* sender, int32_t event, int32_t dx, int32_t dy, const TRect& scrollRect,
                                 const TRect& clipRect) const {
        CallNotifyEvents(uint32_t{1} << event, sender, event, dx, dy, scrollRect, clipRect);
    }
};

// ---------------------------------------------------------------- events

using TVorEditNotifyEventFn = std::function<void(TVorObject* sender)>;
// (sender, var key, shift state).
using TVorKeyEventFn = std::function<void(TVorObject* sender, uint16_t& key, TShiftState shift)>;
using TVorKeyPressEventFn = std::function<void(TVorObject* sender, char& key)>;
using TVorUtf8KeyPressEventFn = std::function<void(TVorObject* sender, std::string& utf8Key)>;
// (sender, var command, var character, data).
using TProcessCommandEvent =
    std::function<void(TVorObject* sender, TVorEditorCommand& command, std::string& character, void* data)>;
using TChangeUpdatingEvent = std::function<void(TVorObject* sender, bool updating)>;
using TStatusChangeEventFn = std::function<void(TVorObject* sender, TVorStatusChanges changes)>;
using TVorPaintEvent = std::function<void(TVorObject* sender, TVorCanvas& canvas)>;
// (sender, search text, replace text, line, column, var answer).
using TReplaceTextEvent = std::function<void(TVorObject* sender, const std::string& search,
                                             const std::string& replace, int32_t line, int32_t column,
                                             TVorReplaceAction& action)>;
// What a copy or paste goes on with: the tagged payload, the plain text
// only, or nothing.
enum class TVorCopyPasteAction : uint8_t { scaContinue, scaPlainText, scaAbort };
using enum TVorCopyPasteAction;
// (sender, var text, var selection mode, logical start point, var action).
using TVorCopyPasteEvent = std::function<void(TVorObject* sender, std::string& text, TVorSelectionMode& mode,
                                              TPoint logStartPos, TVorCopyPasteAction& action)>;
// (sender, start column, line, var is link).
using TMouseLinkEvent = std::function<void(TVorObject* sender, int32_t x, int32_t y, bool& allowMouseLink)>;
// (sender, button, shift state, x, y in client pixels).
using TVorMouseEventFn =
    std::function<void(TVorObject* sender, TVorMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TVorMouseMoveEventFn = std::function<void(TVorObject* sender, TShiftState shift, int32_t x, int32_t y)>;
// (sender, shift state, wheel delta, x, y, var handled).
using TVorMouseWheelEventFn = std::function<void(TVorObject* sender, TShiftState shift, int32_t wheelDelta,
                                                 int32_t x, int32_t y, bool& handled)>;
// (sender, client point, var handled).
using TVorContextPopupEventFn = std::function<void(TVorObject* sender, TPoint mousePos, bool& handled)>;
// (sender, bookmark reference: may be changed or cleared).
using TPlaceMarkEvent = std::function<void(TVorObject* sender, TVorEditMark*& mark)>;
// (sender, dropped file names, x, y).
using TDropFilesEvent =
    std::function<void(TVorObject* sender, const std::vector<std::string>& files, int32_t x, int32_t y)>;
// (sender, line, var special, var foreground, var background).
using TSpecialLineColorsEvent =
    std::function<void(TVorObject* sender, int32_t line, bool& special, TColor& fg, TColor& bg)>;
// (sender, line, var special, colour set to fill).
using TSpecialLineMarkupEvent =
    std::function<void(TVorObject* sender, int32_t line, bool& special, TVorSelectedColor* markup)>;

// The window's standard edit actions.
enum class TVorEditAction : uint8_t { eaCut, eaCopy, eaPaste, eaDelete, eaUndo, eaSelectAll, eaOther };

// ---------------------------------------------------------------- drag and drop

// Where a drag stands relative to the control a drag-over call is made for.
enum class TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using enum TDragState;
// (sender, drag source, client x, y, drag state, var accept).
using TDragOverEvent =
    std::function<void(TVorObject* sender, QObject* source, int32_t x, int32_t y, TDragState state, bool& accept)>;
// (sender, drag source, client x, y).
using TDragDropEvent = std::function<void(TVorObject* sender, QObject* source, int32_t x, int32_t y)>;

// ---------------------------------------------------------------- unit defaults

// The font an editor starts with, chosen once per program: "Courier New" at
// height -13, or "DejaVu Sans Mono" at 13 when only that one is installed.
// A negative height measures the character without its internal leading.
struct TVorEditDefaultFont {
    std::string Name;
    int32_t Height = 13;
    bool FixedPitch = true;
    bool Antialiased = false;
};
const TVorEditDefaultFont& VorEditDefaultFont();

// The editor's working copy of its font (its style is always plain).
struct TVorEditFont {
    std::string Name;
    int32_t Height = 13;
    bool FixedPitch = true;
    bool Antialiased = false;
    TColor Color = clBlack;
};

// ---------------------------------------------------------------- the control

class TCustomVorEdit : public TVorEditBase {
public:
    // Builds a ready editor. With an owner (a widget that is not being
    // loaded from a form) the default key map is filled in; the owner
    // becomes the Qt parent.
    explicit TCustomVorEdit(QWidget* owner = nullptr);
    // Releases everything in the fixed order; sends no notification and
    // calls no handler of anyone else; pending queued calls are dropped.
    ~TCustomVorEdit() override;

    // ---- virtual operations of the control, in slot order
    virtual void DoOnPaint();
    virtual void DoOnChangeUpdating(bool updating);
    virtual void SetHighlighter(TVorCustomHighlighter* value);
    virtual void NotifyHookedCommandHandlers(TVorEditorCommand& command, std::string& character, void* data,
                                             THookedCommandPhase phase);
    virtual void DoOnCommandProcessed(TVorEditorCommand command, const std::string& character, void* data);
    virtual void DoOnProcessCommand(TVorEditorCommand& command, std::string& character, void* data);
    virtual TVorReplaceAction DoOnReplaceText(const std::string& search, const std::string& replace, int32_t line,
                                              int32_t column);
    virtual void DoOnStatusChange(TVorStatusChanges changes);
    // Makes the gutter of a side (0 left, 1 right) with its default parts.
    virtual std::unique_ptr<TVorGutter> CreateGutter(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer);
    // Runs one command through the hooks, events, auto-indenter and
    // executor, inside one undo block. The command is taken by value.
    virtual void ProcessCommand(TVorEditorCommand command, std::string character = {}, void* data = nullptr,
                                THookedCommandPhases skipHooks = {});
    // Carries out the commands 1 to 1000.
    virtual void ExecuteCommand(TVorEditorCommand command, const std::string& character, void* data);
    // The end of the token under the caret, as a physical point.
    virtual TPoint TokenEndAtCaret();
    // The start of the next (previous) word from the caret, as a physical
    // point (column, line).
    virtual TPoint NextWordPos();
    virtual TPoint PrevWordPos();
    // Fills the key map with the default bindings.
    virtual void ResetKeystrokes();

    // ---- caret movement (edit_caret_commands.cpp)
    // Moves the caret count characters left (negative) or right, on to the
    // neighbouring visible line at a line edge unless past-end positions
    // are allowed.
    void MoveCaretByChars(int32_t count);
    // Moves the caret count lines; byViewRows counts view rows (a fold is
    // one row), else visible text lines keeping the physical column.
    void MoveCaretByLines(int32_t count, bool byViewRows);
    // Home (toTextStart false) and the first non-blank (true).
    void CaretToLineStart(bool toTextStart);
    void CaretToLineEnd();

    // ---- word scanners (edit_word_scan.cpp); points are (byte column, line)
    TPoint FindNextWordStop(WordStopKind kind);
    TPoint FindPrevWordStop(WordStopKind kind);

    // ---- editing commands (edit_editing_commands.cpp)
    // The byte length of the character starting at byte column x.
    int32_t CharByteLengthAt(const std::string& lineText, int32_t x);
    // Deletes the whole text as one undo step.
    void DeleteAllText();

    // ---- keyboard (edit_keyboard.cpp): the platform's key calls in the
    // order key down, UTF-8 character, single-byte character, key up. Each
    // sets its argument to 0 (or empties it) when the editor consumed it.
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void UTF8KeyPress(std::string& utf8Key);
    virtual void KeyPress(char& key);
    // The key-stroke list whose first key of a two-key shortcut waits.
    TVorEditKeyStrokes* PendingKeyState() const { return pendingKeyState_; }
    // The modifiers of the last mouse action (cleared by focus changes,
    // released modifiers taken out by key up).
    TShiftState MouseActionShiftState() const { return mouseActionShiftState_; }
    void SetMouseActionShiftState(TShiftState value) { mouseActionShiftState_ = value; }
    bool InMouseClick() const { return inMouseClick_; }
    void SetInMouseClick(bool value) { inMouseClick_ = value; }

    // The command processor under the name the application uses.
    void CommandProcessor(TVorEditorCommand command, const std::string& character = {}, void* data = nullptr,
                          THookedCommandPhases skipHooks = {}) {
        ProcessCommand(command, character, data, skipHooks);
    }

    // ---- update and paint locks, undo blocks, status (edit_locks.cpp)
    void IncreaseUpdateCount();
    void DecreaseUpdateCount();
    void BeginUpdate(bool withUndoBlock = true) override;
    void EndUpdate() override;
    void BeginUndoBlock() override;
    void EndUndoBlock() override;
    // list nullptr: the undo list.
    void InternalBeginUndoBlock(TVorEditUndoList* list = nullptr);
    void InternalEndUndoBlock(TVorEditUndoList* list = nullptr);
    // Runs body inside InternalBeginUndoBlock/InternalEndUndoBlock; the block
    // is closed also when body throws. A body refused with EVorLineTooLong
    // after it changed the text (a later step of an edit made of several)
    // has its changes taken back first (TakeBackRefusedEdit).
    template <class F>
    void RunInUndoBlock(F&& body, TVorEditUndoList* list = nullptr);
    // The items the open block of the undo list holds so far.
    int32_t OpenUndoItemCount() const;
    // The caret (physical column, line) and the selection's bounds and mode.
    struct TCaretAndSelection {
        TPoint Caret;
        TPoint Start;
        TPoint End;
        TVorSelectionMode Mode = smNormal;
        bool operator==(const TCaretAndSelection&) const = default;
    };
    TCaretAndSelection CaretAndSelection();
    void RestoreCaretAndSelection(const TCaretAndSelection& place);
    // Takes back what the open undo block recorded after its first `kept`
    // items, recording nothing (TakeBackOpenItems), and puts the caret and
    // selection back as they were (`before`): the text, caret, selection,
    // both undo lists and the modified mark are then as before those items.
    void TakeBackRefusedEdit(int32_t kept, const TCaretAndSelection& before);
    void StatusChanged(TVorStatusChanges changes) override;
    void IncStatusChangeLock() { ++statusChangeLock_; }
    void DecStatusChangeLock();
    void SelAvailChange(TVorObject* sender);
    // The caret item an undo block starts and ends with.
    std::unique_ptr<TVorEditUndoItem> NewCaretUndoItem();

    int32_t UpdateCount() const { return updateCount_; }
    int32_t PaintLock() const { return paintLock_; }
    int32_t UndoBlockAtPaintLock() const { return undoBlockAtPaintLock_; }
    int32_t StatusChangeLock() const { return statusChangeLock_; }
    bool IsInDecPaintLock() const { return inDecPaintLock_; }
    TVorStatusChanges PendingStatusChanges() const { return statusChanges_; }
    TRect InvalidateRectPending() const { return invalidateRect_; }

    // ---- command hooks (edit_commands.cpp)
    void RegisterCommandHandler(const THookedCommandEvent& handler, void* handlerData,
                                THookedCommandPhases phases) override;
    void UnregisterCommandHandler(const THookedCommandEvent& handler) override;
    int32_t CommandHandlerCount() const { return static_cast<int32_t>(commandHooks_.size()); }
    int32_t MoveSelectionColumn() const { return moveSelectionColumn_; }
    // The 0-based lines touched by the command being processed; -1 none.
    int32_t BeautifyStartLine() const { return beautifyStartLine_; }
    int32_t BeautifyEndLine() const { return beautifyEndLine_; }

    // ---- handler registration (edit_handlers.cpp)
    void RegisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) override;
    void UnregisterMouseActionSearchHandler(const TVorMouseActionSearchProc& handler) override;
    void RegisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) override;
    void UnregisterMouseActionExecHandler(const TVorMouseActionExecProc& handler) override;
    void RegisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) override;
    void UnregisterKeyTranslationHandler(const TVorKeyTranslationEvent& handler) override;
    void RegisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) override;
    void UnregisterUndoRedoItemHandler(const TVorUndoRedoItemEvent& handler) override;
    void RegisterStatusChangedHandler(const TVorStatusChangeEvent& handler, TVorStatusChanges changes) override;
    void UnregisterStatusChangedHandler(const TVorStatusChangeEvent& handler) override;
    void RegisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) override;
    void UnregisterBeforeMouseDownHandler(const TVorMouseDownEvent& handler) override;
    void RegisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) override;
    void UnregisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) override;
    void RegisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) override;
    void UnregisterBeforeKeyDownHandler(const TVorKeyDownEvent& handler) override;
    void RegisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) override;
    void UnregisterBeforeKeyUpHandler(const TVorKeyDownEvent& handler) override;
    void RegisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) override;
    void UnregisterBeforeKeyPressHandler(const TVorKeyPressEvent& handler) override;
    void RegisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) override;
    void UnregisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent& handler) override;
    void RegisterPaintEventHandler(const TVorPaintEventHandler& handler, uint32_t events) override;
    void UnregisterPaintEventHandler(const TVorPaintEventHandler& handler) override;
    void RegisterScrollEventHandler(const TVorScrollEventHandler& handler, uint32_t events) override;
    void UnregisterScrollEventHandler(const TVorScrollEventHandler& handler) override;

    // The lists, for the parts that call them (a lazily created list is
    // nullptr until its first registration).
    TVorEditMouseActionSearchList& MouseActionSearchHandlers() { return *mouseActionSearchHandlers_; }
    TVorEditMouseActionExecList& MouseActionExecHandlers() { return *mouseActionExecHandlers_; }
    TVorHookedKeyTranslationList& KeyTranslationHandlers() { return *keyTranslationHandlers_; }
    TVorUndoRedoItemHandlerList& UndoRedoItemHandlers() { return *undoRedoItemHandlers_; }
    TVorStatusChangedHandlerList& StatusChangedHandlers() { return *statusChangedHandlers_; }
    TVorPaintEventHandlerList& PaintEventHandlers() { return *paintEventHandlers_; }
    TVorScrollEventHandlerList& ScrollEventHandlers() { return *scrollEventHandlers_; }
    TVorMouseDownEventList* BeforeMouseDownHandlers() const { return mouseDownHandlers_.get(); }
    TVorQueryMouseCursorList* QueryMouseCursorHandlers() const { return queryMouseCursorHandlers_.get(); }
    TVorKeyDownEventList* BeforeKeyDownHandlers() const { return keyDownHandlers_.get(); }
    TVorKeyDownEventList* BeforeKeyUpHandlers() const { return keyUpHandlers_.get(); }
    TVorKeyPressEventList* BeforeKeyPressHandlers() const { return keyPressHandlers_.get(); }
    TVorUtf8KeyPressEventList* BeforeUtf8KeyPressHandlers() const { return utf8KeyPressHandlers_.get(); }

    // The editor's own events.
    bool IsLinkAt(int32_t line, int32_t startX, int32_t endX) override;
    int32_t GetLineState(int32_t lineIndex) override;

    // ---- text access (edit_text_access.cpp); points are (byte column, line)
    std::string GetTextBetweenPoints(TPoint startPoint, TPoint endPoint);
    void SetTextBetweenPoints(TPoint startPoint, TPoint endPoint, const std::string& value);
    void ReplaceTextBetweenPoints(TPoint startPoint, TPoint endPoint, const std::string& value,
                                  TVorReplaceFlags flags, TVorReplaceCaretMode caretMode, int32_t inPlaceMode = 0,
                                  TVorSelectionMode selectionMode = smNormal);
    void ReplaceTextBetweenPoints(TPoint startPoint, TPoint endPoint, const std::string& value,
                                  TVorReplaceCaretMode caretMode) {
        ReplaceTextBetweenPoints(startPoint, endPoint, value, {}, caretMode, 0, smNormal);
    }
    // Replaces the selection (or inserts at the caret) in one undo step;
    // throws EVorLineTooLong, changing nothing, when a line would become
    // longer than MaxLineBytes().
    void SetSelText(const std::string& value) override;
    // The longest line an edit may make (a paste, SetSelText, a typed
    // character, a line's indentation, a replacement, a drop): kVorMaxLineBytes,
    // which is what the line store can hold, unless set lower (tests show
    // the refusal with it, without texts of 2 GiB). Kept within
    // 1..kVorMaxLineBytes.
    int64_t MaxLineBytes() const override { return maxLineBytes_; }
    void SetMaxLineBytes(int64_t value);
    // SetSelText of the selected text converted by `convert` (which appends
    // the converted form of a text and adds no line break), one undo step;
    // made line by line, so that a large selection is converted without
    // building its whole text and written back in one step, its marks
    // staying on their lines.
    void TransformSelText(const TVorEditSelection::TTextConvert& convert);
    // New texts for the whole lines from lineNo (from 1), as many as
    // texts.lengths holds (no line breaks in them), in one undo step: each
    // line's text is swapped in at once (EditReplaceLines), so the cost is
    // one copy of the texts whatever their number, and marks stay on their
    // lines. The caret stays; the selection goes, as when the lines are
    // written anew through SetTextBetweenPoints (it collapses at its first
    // point), also when the step is redone.
    void ReplaceLineTexts(int32_t lineNo, TVorLineTexts&& texts);

    // ---- search and replace (edit_search_replace.cpp)
    // From the caret, or with sroFindContinue from the selection's end (its
    // start backwards); the number of matches taken. A replacement that
    // would make a line longer than MaxLineBytes() throws EVorLineTooLong
    // and takes back the replacements of the call (with the prompt: those
    // since the last question).
    int32_t SearchReplace(const std::string& search, const std::string& replace, TVorSearchReplaceOptions options);
    int32_t SearchReplaceFrom(const std::string& search, const std::string& replace, TVorSearchReplaceOptions options,
                              TPoint start);
    // Tells onMatch every match of `pattern` in the whole text, from its
    // start to its end, as the search of SearchReplace finds them (of
    // `options` only sroMatchCase, sroWholeWord and sroRegExpr count); an
    // empty match is told once. Selects, moves and changes nothing; the
    // engine is the control's own. ssLimit when a regular expression
    // exhausted the engine's limits (the matches before were told). Throws
    // what the engine throws for a pattern it cannot search.
    TVorSearchStatus ForEachMatch(const std::string& pattern, TVorSearchReplaceOptions options,
                                  const TVorMatchHandler& onMatch);
    // The control's own search engine (its status tells why a regular
    // expression found nothing).
    TVorEditSearch& SearchEngine() { return *searchEngine_; }
    // Whether a replace-all without a prompt hands the replacements of each
    // line down as one change (on by default); off, every match is replaced
    // by itself. The results are the same: the switch is for comparing them
    // in tests and benchmarks.
    bool ReplaceAllInBulk() const { return replaceAllInBulk_; }
    void SetReplaceAllInBulk(bool value) { replaceAllInBulk_ = value; }
    void SelectAll();
    // caretPhys: (physical column, line); start and end (byte column, line).
    void PlaceCaretAndSelection(TPoint caretPhys, TPoint selStart, TPoint selEnd, TVorSelectionMode mode = smCurrent,
                                bool makeVisible = false);
    int32_t GetSelStart() override;
    void SetSelStart(int32_t value) override;
    int32_t GetSelEnd() override;
    void SetSelEnd(int32_t value) override;
    TPoint GetBlockBegin() override;
    TPoint GetBlockEnd() override;
    void SetBlockBegin(TPoint value) override;
    void SetBlockEnd(TPoint value) override;

    // ---- undo (edit_undo.cpp)
    void Undo() override;
    void Redo() override;
    void ClearUndo() override;
    bool GetCanUndo() override;
    bool GetCanRedo() override;
    int32_t MaxUndo() const;
    void SetMaxUndo(int32_t value);

    // ---- tokens and words at a point (edit_brackets.cpp); points are
    // (byte column, line)
    // The highlighter token covering the point: its text, kind, start column
    // (from 1) and attribute. False (token "", kind -1) without a
    // highlighter or outside the text.
    bool GetTokenAtPoint(TPoint xy, std::string& token, int32_t& tokenKind, int32_t& start,
                         TVorHighlighterAttributes*& attri, bool continueScan = false);

    // ---- clipboard (edit_clipboard.cpp)
    void CopyToClipboard();
    void CutToClipboard();
    // Fires OnCutCopy and writes text, mode and fold records.
    void DoCopyToClipboard(std::string text, const std::string& foldInfo);
    // A paste that would make a line longer than MaxLineBytes() throws
    // EVorLineTooLong and changes nothing.
    bool PasteFromClipboard(bool forceColumnMode = false);
    // Inserts a stream already read; true when text was inserted.
    bool PasteFromClipboardStream(TVorClipboardStream& stream, bool forceColumnMode = false);
    bool CanPaste();
    void TakePrimarySelection();
    void DropPrimarySelection();
    // The primary selection's content in one format; empty while nothing is
    // selected or for another format.
    std::string AnswerPrimarySelectionRequest(TVorClipboardFormat format);

    // ---- tab, block indent and unindent, moving lines (edit_block_commands.cpp)
    void InsertTabAtCaret();
    void IndentSelectedLines(bool outside);
    void UnindentSelectedLines(bool outside);
    void IndentColumnBlock(bool outside);
    void UnindentColumnBlock(bool outside);
    void MoveLineUp();
    void MoveLineDown();
    void DuplicateLine();
    // command: ecMoveSelectUp, ecMoveSelectDown, ecMoveSelectLeft or
    // ecMoveSelectRight.
    void MoveSelection(TVorEditorCommand command);
    void DuplicateSelection();

    // ---- the remaining executor commands (edit_executor_more.cpp)
    // The executor's dispatch hands every command it does not carry out
    // itself to this; answers whether the command is one of those here
    // (selection modes and blocks, scrolling by one, insert mode, bracket,
    // bookmarks, word markup, font size, undo and redo, clipboard, tab and
    // block indent, line and selection moves). Runs inside the executor's
    // frame.
    bool ExecuteControlCommand(TVorEditorCommand command, const std::string& character, void* data);
    // Its groups, each answering whether the command is one of its own.
    bool ExecuteSelectionCommand(TVorEditorCommand command);  // selection modes and blocks
    bool ExecuteModeCommand(TVorEditorCommand command);  // scrolling, insert mode, bracket, undo, font size
    bool ExecuteClipboardCommand(TVorEditorCommand command);
    bool ExecuteBookmarkCommand(TVorEditorCommand command);
    bool ExecuteIndentAndLineCommand(TVorEditorCommand command);  // tab, block indent, line moves
    // The copy-add and cut-add commands: the selection goes after the
    // clipboard's text.
    void AppendSelectionToClipboard(bool cut);
    void RemoveBookmark(int32_t number);
    void JumpToBookmark(int32_t number);
    void CreateBookmarkAt(int32_t number, int32_t x, int32_t y, int32_t leftColumn, int32_t topRow);
    void InsertAtCaret(const std::string& text, TVorReplaceCaretMode caretMode = rcmAfterInsert);
    void ClearSelection();
    // The fold-state text that waits for the highlighter's ranges.
    const std::string& PendingFoldState() const { return pendingFoldState_; }

    // ---- owned objects and properties (edit.cpp)
    TVorEditMarkupManager* GetMarkupManager() override;
    TVorStrings* GetLines() override;
    TVorEditLines* Lines() const { return lines_.get(); }
    TVorEditCaret* GetCaret() override { return caret_.get(); }
    TVorEditCaret* InternalCaret() const { return internalCaret_.get(); }
    TVorEditSelection* InternalSelection() const { return internalSelection_.get(); }
    bool GetModified() override;
    void SetModified(bool value) override;
    TVorCustomHighlighter* GetHighlighter() override { return highlighter_; }
    TVorEditMarkList* GetMarks() override { return marks_.get(); }
    TVorEditMark* Bookmark(int32_t number) const;
    TVorSelectedColor* GetSelectedColor() override;
    void SetSelectedColor(TVorSelectedColor* value) override;
    TVorTextViewsManager* GetTextViewsManager() override;
    // Copies the strings into the lines at once (window or not).
    void SetLines(TVorStrings* value) override;
    TVorEditStrings* GetViewedTextBuffer() override;
    TVorEditFoldedView* GetFoldedTextBuffer() override { return foldedView_; }
    TVorEditStringList* GetTextBuffer() override { return textBuffer_; }
    TVorEditStringTrimmingList* Trimmer() const { return trimmer_; }
    TVorEditStringTabExpanderBase* TabExpander() const { return tabExpander_; }
    TVorSurfaceManager* GetPaintArea() override;
    TVorEditScreenCaret* GetScreenCaret() const { return screenCaret_.get(); }
    TVorEditKeyStrokes* Keystrokes() const { return keystrokes_.get(); }
    void SetKeystrokes(const TVorEditKeyStrokes* value);
    TVorCustomBeautifier* Beautifier() const { return beautifier_; }
    // nullptr: the default auto-indenter.
    void SetBeautifier(TVorCustomBeautifier* value);
    TVorBeautifier* DefaultBeautifier() const { return defaultBeautifier_.get(); }
    std::string GetLineText();
    // The whole text of the line store (the control's text).
    std::string Text() const;
    void SetOptions(TVorEditorOptions value) override;
    void SetOptions2(TVorEditorOptions2 value) override;
    void SetMouseOptions(TVorEditorMouseOptions value) override;
    void SetReadOnly(bool value) override;
    TVorVisibleSpecialChars VisibleSpecialChars() const { return visibleSpecialChars_; }
    void SetVisibleSpecialChars(TVorVisibleSpecialChars value);
    void SetExtraCharSpacing(int32_t value) override;
    void SetExtraLineSpacing(int32_t value) override;
    // The largest tab width every text view can hold.
    static constexpr int32_t kMaxTabWidth = 127;
    uint32_t SharingOptions() const { return sharingOptions_; }
    TVorStateFlags StateFlags() const { return stateFlags_; }
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool value);
    TVorCaretType InsertCaret() const { return insertCaret_; }
    void SetInsertCaret(TVorCaretType value);
    TVorCaretType OverwriteCaret() const { return overwriteCaret_; }
    void SetOverwriteCaret(TVorCaretType value);
    int32_t BlockIndent() const { return blockIndent_; }
    void SetBlockIndent(int32_t value) { blockIndent_ = value; }
    int32_t BlockTabIndent() const { return blockTabIndent_; }
    void SetBlockTabIndent(int32_t value) { blockTabIndent_ = value; }
    int32_t TabWidth() const { return tabWidth_; }
    void SetTabWidth(int32_t value);
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    int32_t MaxLeftChar() const { return maxLeftChar_; }
    void SetMaxLeftChar(int32_t value);
    int32_t Cursor() const { return cursor_; }
    void SetCursor(int32_t value);
    int32_t OffTextCursor() const { return offTextCursor_; }
    void SetOffTextCursor(int32_t value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    const TVorEditFont& Font() const { return font_; }
    // Sets the font by name and size in points (at the screen's logical
    // resolution) and its colour; the cells, caret and layout follow.
    void SetFont(const std::string& name, int32_t pointSize, TColor color);
    // The column of the right margin line; -1 shows none.
    void SetRightEdge(int32_t column);
    // Marks every modified line as saved (the changes column shows them in
    // its saved colour).
    void MarkTextAsSaved() { MarkTextAsSaved(nullptr); }
    TColor GetFontColor() override { return font_.Color; }
    // The two gutters and the drawer they and the text share.
    TVorGutter* Gutter() const { return gutter_.get(); }
    TVorGutter* RightGutter() const { return rightGutter_.get(); }
    // The given gutter's settings (parts, colours, visibility, width,
    // offsets) are copied into the editor's gutter of that side.
    void SetGutter(const TVorGutter* value);
    void SetRightGutter(const TVorGutter* value);
    TheTextDrawer* TextDrawer() const { return textDrawer_.get(); }
    // The gutter-click event is kept in the left gutter.
    void SetOnGutterClick(TVorGutterClickEvent handler);
    int32_t FontHeightBeforeZoom() const { return fontHeightBeforeZoom_; }
    TPoint LastMouseCaret() const { return lastMouseCaret_; }
    void SetLastMouseCaret(TPoint value);
    TPoint LastMousePoint() const { return lastMousePoint_; }
    TVorTimer& ScrollTimer() const { return *scrollTimer_; }
    TVorSelectionMode DefaultSelectionMode() const;
    void SetDefaultSelectionMode(TVorSelectionMode value);
    TVorSelectionMode SelectionMode() const;
    void SetSelectionMode(TVorSelectionMode value);

    // Mouse action sets: the user copies of the built-in sets.
    TVorEditMouseActions* GetMouseActions() override;
    TVorEditMouseActions* GetMouseSelActions() override;
    TVorEditMouseActions* GetMouseTextActions() override;
    void SetMouseActions(TVorEditMouseActions* value) override;
    void SetMouseSelActions(TVorEditMouseActions* value) override;
    void SetMouseTextActions(TVorEditMouseActions* value) override;
    TVorEditMouseInternalActions& MouseGlobalActions() const;
    TVorEditMouseInternalActions& MouseSelActionsBuiltIn() const;
    TVorEditMouseInternalActions& MouseTextActionsBuiltIn() const;

    // ---- caret
    int32_t GetCaretX() override;
    int32_t GetCaretY() override;
    TPoint GetCaretXY() override;
    void SetCaretX(int32_t value) override;
    void SetCaretY(int32_t value) override;
    void SetCaretXY(TPoint value) override;
    TPoint GetLogicalCaretXY() override;
    void SetLogicalCaretXY(TPoint value) override;

    // ---- text area metrics: -1 while no text area exists
    int32_t GetCharsInWindow() override;
    int32_t GetCharWidth() override;
    int32_t GetLeftChar() override;
    int32_t GetLineHeight() override;
    int32_t GetLinesInWindow() override;
    int32_t GetTopLine() override;
    int32_t RightEdge();
    TColor RightEdgeColor();
    void SetLeftChar(int32_t value) override;
    void SetTopLine(int32_t value) override;

    // ---- conversions through the top view
    TPoint LogicalToPhysicalPos(TPoint p) override;
    int32_t LogicalToPhysicalCol(const std::string& line, int32_t lineIndex, int32_t byteX) override;
    TPoint PhysicalToLogicalPos(TPoint p) override;
    int32_t PhysicalToLogicalCol(const std::string& line, int32_t lineIndex, int32_t physX) override;
    int32_t PhysicalLineLength(const std::string& line, int32_t lineIndex) override;

    // ---- painting, rows, words, brackets: built with the display
    TVorObject* GetGutterOfPartList(TVorObjectList* partList) override;
    int32_t GetCaretPixelX() override;
    int32_t GetCaretPixelY() override;
    int32_t ScreenRowToRow(int32_t screenRow, bool limitToLines = true) override;
    int32_t RowToScreenRow(int32_t line) override;
    TPoint ScreenXYToTextXY(TPoint screenXY, bool limitToLines = true) override;
    TPoint TextXYToScreenXY(TPoint physXY) override;
    void GetWordBoundsAt(TPoint xy, int32_t& startX, int32_t& endX) override;
    std::string GetWordAt(TPoint xy) override;
    void UpdateMouseCursor() override;
    TPoint FindMatchingBracket() override;
    TPoint FindMatchingBracketPhys(TPoint physStart, bool startIncludeNeighborChars, bool moveCaret,
                                   bool selectBrackets, bool onlyVisible) override;
    TPoint FindMatchingBracketLogical(TPoint logicalStart, bool startIncludeNeighborChars, bool moveCaret,
                                      bool selectBrackets, bool onlyVisible, int32_t maxLineDistance = 0) override;
    void InvalidateGutter() override;
    void InvalidateLine(int32_t line) override;
    void InvalidateGutterLines(int32_t firstLine, int32_t lastLine) override;
    void InvalidateLines(int32_t firstLine, int32_t lastLine) override;

    // ---- painting, coordinates and the drawn caret (edit_paint.cpp)
    TVorTextArea* TextArea() const;
    // (physical column, screen row from 1) -> client pixel of the cell.
    TPoint RowColumnToPixels(TPoint rowCol);
    // Client pixel -> (physical column, text line); option bit 0 limits the
    // line to the line count, 2 allows rows past the last whole row, 4
    // turns off rounding to the nearer column.
    TPoint PixelsToRowColumn(TPoint pixels, uint32_t options = 0);
    // Places the drawn caret (with force also while painting is locked).
    void UpdateCaret(bool force = false);

    // ---- scroll position, scroll bars, caret visibility (edit_scroll.cpp)
    // The view line (from 1) shown in the top row.
    int32_t TopView() const;
    void SetTopView(int32_t value);
    int32_t MaxTopView();
    int32_t LeftCharLimit(bool includeWindow);
    void EnsureCursorPosVisible();
    void MoveCaretIntoView();
    void UpdateScrollBars();
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    TVorScrollOnEditOptions* ScrollOnEditLeftOptions() const { return scrollOnEditLeftOptions_.get(); }
    TVorScrollOnEditOptions* ScrollOnEditRightOptions() const { return scrollOnEditRightOptions_.get(); }
    void UpdateScrollOnEditDistances(TVorObject* sender);
    void RecalcLayout(bool repaintAll);
    void ApplySizeAndFont(bool clampAgain);
    // A scroll request of a scroll bar (SB_* codes; position for the thumb).
    void HandleScroll(bool vertical, int32_t code, int32_t position);
    // The scroll hint window, once it has been shown.
    QLabel* ScrollHint() const { return scrollHint_.get(); }

    // ---- drag and drop of text, target side (edit_drag_drop.cpp). The
    // source of a drag is any QObject; only an editor (or its viewport) is
    // taken as a source of text, anything else is left to OnDragOver and
    // OnDragDrop. keys is the keyboard's modifier state during the drag.
    // The editor a drag source stands for: the editor itself, or the editor
    // whose viewport it is; nullptr for anything else.
    static TCustomVorEdit* EditorOfDragSource(QObject* source);
    // Whether text of source may be dropped at the byte point, and whether
    // it would be moved (else copied). The first form reads the keyboard.
    bool DropAllowed(TPoint bytePoint, TCustomVorEdit* source, bool& move);
    bool DropAllowed(TPoint bytePoint, TCustomVorEdit* source, bool& move, TShiftState keys);
    // The speed of drag-over scrolling at the client point in 1/256 units
    // per axis; true when the point lies within a border zone of the text
    // area (not beyond it) and a speed is not 0.
    bool GetDragScrollDeltas(int32_t x, int32_t y, int32_t& dx, int32_t& dy);
    // The drag-over call of the drag manager at the client point.
    void DragOver(QObject* source, int32_t x, int32_t y, TDragState state, bool& accept, TShiftState keys);
    // The drop call of the drag manager at the client point; true when text
    // was dropped (moved tells whether it was moved). A text that would make
    // a line longer than MaxLineBytes() throws EVorLineTooLong, and both
    // editors keep their text, caret and selection.
    bool DragDrop(QObject* source, int32_t x, int32_t y, TShiftState keys, bool* moved = nullptr);
    // One step of drag-over scrolling, run by the scroll timer while
    // sfDraggingOver is set; the first form reads the mouse position.
    void DragOverScrollTick();
    void DragOverScrollTick(TPoint clientMouse);
    // The cursor the drag shows over this control (crDrag or crMultiDrag).
    int32_t DragCursor() const { return dragCursor_; }
    void SetDragCursor(int32_t value) { dragCursor_ = value; }
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

    // ---- calls queued to the event loop; all dropped with the editor
    TVorAsyncCallOwner& QueuedCalls() { return queuedCalls_; }

    // ---- plug-ins
    int32_t PluginCount() const { return static_cast<int32_t>(plugins_ ? plugins_->size() : 0); }
    TVorEditPlugin* Plugin(int32_t index) const;

    // The standard edit actions of the window: carried out on the editor and
    // reported as handled (any other action: handled without effect).
    bool ExecuteEditAction(TVorEditAction action);
    // Only while the editor has the focus (else false): whether the action
    // is enabled.
    bool UpdateEditAction(TVorEditAction action, bool& enabled);

    // Shows or hides the screen caret after focus, visibility or caret
    // options changed.
    void UpdateCaretVisibility();
    void ShowPersistentCaret();

    // The window exists, its layout is settled and no after-creation work
    // waits: scans, scrolling and caret display may run.
    bool IsWindowReady() const;

    // ---- mouse (edit_mouse.cpp, edit_mouse_actions.cpp, edit_mouse_cursor.cpp,
    // edit_drag_source.cpp)
    // What a mouse-action search asks to pop up afterwards.
    struct TVorMousePopupRequest {
        bool Show = false;
        int32_t X = 0;
        int32_t Y = 0;
        TVorObject* Menu = nullptr;
    };
    // The platform's mouse calls, in client pixels (buttons as Qt reports
    // them; the shift state carries the click-count bits on a press).
    void MouseDown(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(Qt::MouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool MouseWheel(Qt::Orientation orientation, int32_t delta, TShiftState shift, int32_t x, int32_t y) override;
    void ContextPopup(TPoint pos, bool& handled) override;
    void MouseLeave() override;
    // One tick of the scroll timer: automatic scrolling while a mouse
    // selection is dragged outside the text area.
    void ScrollTimerTick();
    // The search for the binding of a press, release or wheel turn.
    void FindAndHandleMouseAction(TVorMouseButton button, TShiftState shift, int32_t x, int32_t y,
                                  TVorMAClickCount clickCount, TVorMAClickDir dir, TVorMousePopupRequest& popup,
                                  int32_t wheelDelta);
    // Chooses and executes a binding of one set; true when handled.
    bool HandleMouseAction(TVorEditMouseActions& actions, TVorMouseEventInfo& info);
    // Whether a byte point lies in the selection (bounds count as inside
    // unless excludeBounds).
    bool IsPointInSelection(TPoint value, bool excludeBounds = false);
    // Selecting by unit around a byte point.
    void SelectWordAt(TPoint xy);
    void SelectLineAt(TPoint xy, bool wholeLine);
    void SelectParagraphAt(TPoint xy);
    // Applies the cursor rule (hidden while typing, temporary, text or
    // off-text cursor) to the control.
    void UpdateCursor();
    // The cursor value the rule chooses now.
    int32_t ChosenCursor() const;
    int32_t TemporaryCursor() const { return cursorOverride_; }
    // Starts the drag of the selection at once (RunDrag) and then ends the
    // press as a button release would (the drag swallows the release).
    void BeginDrag();
    // Runs the platform's drag with the data until it ends.
    virtual void RunDrag(std::unique_ptr<QMimeData> data);
    // The data a drag of the selection carries: the selected text as plain
    // text and the editor's tagged clipboard payload.
    std::unique_ptr<QMimeData> CreateDragMimeData();
    // The mouse position in client pixels and the Shift key, as the
    // system reports them now (the scroll timer asks).
    virtual TPoint CurrentMouseClientPos();
    virtual bool ShiftKeyDown();
    TPoint MouseDownPos() const { return mouseDownPos_; }
    TVorSelectionMode MouseSelectionMode() const { return mouseSelectionMode_; }
    TVorEditorMouseCommand MouseSelectionUnit() const { return mouseSelectionUnit_; }
    TPoint AutoScrollSpeed() const { return autoScrollSpeed_; }
    TVorPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TVorPopupMenu* value) { popupMenu_ = value; }
    // Platform mouse events.
    TVorMouseEventFn OnMouseDown;
    TVorMouseEventFn OnMouseUp;
    TVorMouseMoveEventFn OnMouseMove;
    TVorMouseWheelEventFn OnMouseWheel;
    TVorContextPopupEventFn OnContextPopup;

    // ---- events
    TVorEditNotifyEventFn OnChange;
    TChangeUpdatingEvent OnChangeUpdating;
    TVorCopyPasteEvent OnCutCopy;
    TVorCopyPasteEvent OnPaste;
    TPlaceMarkEvent OnClearBookmark;
    TPlaceMarkEvent OnPlaceBookmark;
    TProcessCommandEvent OnCommandProcessed;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TDropFilesEvent OnDropFiles;
    TVorPaintEvent OnPaint;
    TReplaceTextEvent OnReplaceText;
    TSpecialLineColorsEvent OnSpecialLineColors;
    TSpecialLineMarkupEvent OnSpecialLineMarkup;
    TStatusChangeEventFn OnStatusChange;
    TVorMouseEventFn OnClickLink;
    // Raised by the platform's own key handling (key down and up).
    TVorKeyEventFn OnKeyDown;
    TVorKeyEventFn OnKeyUp;
    TVorKeyPressEventFn OnKeyPress;
    TVorUtf8KeyPressEventFn OnUTF8KeyPress;
    TMouseLinkEvent OnMouseLink;

    // ---- markups and the input method (edit_markups.cpp, edit_ime.cpp)
    TVorEditMarkupHighlightAllCaret* MarkupHighlightAllCaret() const { return markupHighCaret_; }
    TVorEditMarkupHighlightAll* MarkupHighlightAll() const { return markupHighAll_; }
    TVorEditMarkupBracket* MarkupBracket() const { return markupBracket_; }
    TVorEditMarkupWordGroup* MarkupWordGroup() const { return markupWordGroup_; }
    TVorEditMarkupCtrlMouseLink* MarkupCtrlMouseLink() const { return markupCtrlMouse_; }
    TVorEditMarkupSpecialLine* MarkupSpecialLine() const { return markupSpecialLine_; }
    TVorEditMarkupSelection* MarkupSelection() const { return selectionMarkup_; }
    TVorEditMarkupSpecialChar* MarkupSpecialChar() const { return markupSpecialChar_; }
    // The published colour sets: read gives the markup's set, write copies
    // the given set into it (nullptr: nothing changes).
    TVorSelectedColor* IncrementColor();
    void SetIncrementColor(const TVorSelectedColor* value);
    TVorSelectedColor* HighlightAllColor();
    void SetHighlightAllColor(const TVorSelectedColor* value);
    TVorSelectedColor* BracketMatchColor();
    void SetBracketMatchColor(const TVorSelectedColor* value);
    TVorSelectedColor* MouseLinkColor();
    void SetMouseLinkColor(const TVorSelectedColor* value);
    TVorSelectedColor* LineHighlightColor();
    void SetLineHighlightColor(const TVorSelectedColor* value);
    TVorSelectedColor* FoldedCodeColor();
    void SetFoldedCodeColor(const TVorSelectedColor* value);
    // Folds the whole text as a fold-state text says. While the highlighter
    // still has ranges to scan, or a load is being finished, the text waits
    // and is applied once the scan is done. A malformed text throws
    // EVorEditError("fold format error") and folds nothing.
    void SetFoldState(const std::string& text);
    TVorEditBracketHighlightStyle BracketHighlightStyle() const;
    void SetBracketHighlightStyle(TVorEditBracketHighlightStyle value);
    // Kept in the editor (the fields above) and handed to the special-line
    // markup.
    void SetOnSpecialLineColors(TSpecialLineColorsEvent value);
    void SetOnSpecialLineMarkup(TSpecialLineMarkupEvent value);
    // The input-method support and the bridge from Qt's input-method events.
    VorImeFull* InputMethod() const { return ime_.get(); }
    TVorImeQtBridge* InputMethodBridge() const { return imeBridge_.get(); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Platform overrides.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Drags over the client area (edit_drag_drop.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The object a drag came from: the drag manager's source of the event.
    virtual QObject* DragEventSource(const QDropEvent* event) const;
    // Keys and typed text (edit_keyboard.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void FocusChanged(bool focused) override;
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void Paint(TVorCanvas& canvas, const TRect& rect) override;
    void Resized() override;
    void ScrollBarAction(Qt::Orientation orientation, int action, int32_t position) override;

    // The pending repaint range collected while painting is locked.
    int32_t PendingInvalidateFirst() const { return invalidateFirst_; }
    int32_t PendingInvalidateLast() const { return invalidateLast_; }

private:
    friend class TVorEditPlugin;
    friend class TVorEditUndoCaret;
    friend class TVorEditUndoSelCaret;

    // Construction steps, in the constructor's order.
    void CreateHandlerLists();
    // Auto-indenter, line store, carets, text views and the Lines facade.
    void CreateTextModel();
    void CreateScreenCaret();
    // Undo lists, selections and the word breaker.
    void CreateSelections();
    void CreateMarks();
    // Throws EVorLineTooLong when SetSelTextPrimitive(mode, text) on `target`
    // would make a line longer than MaxLineBytes().
    void CheckLineLimit(TVorEditSelection& target, TVorSelectionMode mode, std::string_view text);
    // The same for `text` put in place of the range from start to end (byte
    // points, past a line's end allowed) as a `mode` selection of the
    // internal selection, which is left over that range.
    void CheckLineLimitAt(TPoint start, TPoint end, TVorSelectionMode mode, std::string_view text);
    // The text drawer and both gutters.
    void CreateGutters();
    void SetUpControl();
    void TakeDefaultFont();
    // The font's colour, height and cell size reach the text area, the
    // caret, the layout and both gutters.
    void FontTakesEffect();
    void SetUpScrollingAndCarets();
    void CreateKeyAndMouseMaps(bool hasOwner);
    void ApplyDefaultOptions();
    void CreateScrollTimer();
    // Construction steps that belong to parts built separately.
    void CreateTextViews();
    void CreateFoldedView();
    void ReleaseParts();

    // Callbacks given to the parts.
    void TopViewChanged(TVorEditStrings* topView);
    int32_t CaretMaxColumn();
    void MarkTextAsSaved(TVorObject* sender);

    // Reactions to the lines, the caret, the selection and the marks
    // (edit_changes.cpp).
    void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void LineTextChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void HighlightChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    // Folding changed: lines were folded or unfolded (edit_fold_changes.cpp).
    void FoldChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void ListCleared(TVorObject* sender);
    void UndoRedoAdded(TVorObject* sender);
    void ModifiedChanged(TVorObject* sender);
    void IncPaintLock(TVorObject* sender);
    void DecPaintLock(TVorObject* sender);
    void OwnerUpdateBegin(TVorObject* sender);
    void OwnerUpdateEnd(TVorObject* sender);
    void CaretChanged(TVorObject* sender);
    void SelectionChanged(TVorObject* sender);
    void MarkChanged(TVorEditMark* mark, TVorEditMarkChangeKinds kinds);
    // A gutter's look or size changed.
    void GutterChanged(TVorObject* sender);
    void GutterResized(TVorObject* sender);

    // Executor bodies (edit_executor.cpp and the files named there). The
    // groups of later commands each have one entry that the dispatch calls.
    void ExecuteCaretCommand(TVorEditorCommand command, void* data);
    void ExecuteWordMoveCommand(TVorEditorCommand command);
    void ExecuteEditingCommand(TVorEditorCommand command, const std::string& character);
    // Selection, scrolling, modes, bookmarks, clipboard, undo, font zoom.
    void ExecuteSelectionAndModeCommand(TVorEditorCommand command, const std::string& character, void* data);
    // Tab, block indent and unindent, moving and duplicating lines.
    void ExecuteBlockEditCommand(TVorEditorCommand command, const std::string& character, void* data);
    void CaretToPageEdge(bool bottom);
    void MovePage(TVorEditorCommand command);
    // The overwrite-block rule: typing over a selection removes it first.
    bool OverwriteBlockRuleHolds();
    void DeleteLastChar();
    void DeleteChar(bool joinLines);
    void DeleteToWordOrLineEnd(bool toLineEnd);
    void DeleteToWordOrLineStart(bool toLineStart);
    void DeleteLine();
    void BreakLine(bool moveToNewLine);
    void TypeCharacter(const std::string& character);
    // The text view line of view row viewRow (0-based), as a text line from
    // 1; 0 when the view is empty.
    int32_t TextLineOfViewRow(int32_t viewRow);
    // The last view row's text line (from 1).
    int32_t LastVisibleTextLine();
    void WidenBeautifyRange(int32_t first, int32_t last);
    // Without a text area a row cannot be told apart: the client area.
    void InvalidateClient();
    void RegisterLineHandlers();
    void UnregisterLineHandlers();

    // Steps of the outermost paint unlock that belong to the scrolling and
    // painting parts; each does nothing while there is no text area.
    void ScrollAfterTopLineChange();
    void HighlighterRescan(bool textChanged);
    // The rescan after a change made outside a paint lock, with that
    // change's lines as the pending range.
    void RescanWithRange(int32_t first, int32_t last, int32_t delta);
    void HighlighterChanged(TVorObject* sender);
    void HighlighterFreed(TVorObject* sender);
    // The character metrics after a font, spacing or highlighter change.
    void RecalcCharMetrics();
    void IdleRescan();
    void AfterLoadFromFile();
    // Applies a waiting fold state; a malformed one is dropped.
    void ApplyPendingFoldState();

    // The painting parts (edit_paint.cpp, edit_scroll.cpp).
    void CreatePaintParts();
    void ReleasePaintParts();
    // The markups with their manager, and the input-method support
    // (edit_markups.cpp, edit_ime.cpp).
    void CreateMarkups();
    void ReleaseMarkups();
    void CreateInputMethod();
    void ReleaseInputMethod();
    // The caret markup's delayed term check (paint lock 0 only).
    void MarkupsCaretTermCheck();
    // The markups learn that lines first..last (last -1: to the end)
    // changed with a line-count difference.
    void MarkupsTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff);
    // The markups that take the highlighter.
    void MarkupsSetHighlighter(TVorCustomHighlighter* value);
    // The link markup follows the modifiers.
    void MarkupsUpdateCtrlState(TShiftState shift);
    void PaintPartsTopViewChanged();
    TVorFont DrawerFont() const;
    bool MayInvalidate() const;
    TPoint CaretPixels();
    int32_t CaretExtraColumns() const;
    void AfterHandleCreated();
    void RecalcGutterBounds();
    // The surface manager takes the visible special characters, or none
    // while eoShowSpecialChars is off.
    void ApplyVisibleSpecialChars();
    int32_t LeftGutterWidth() const;
    int32_t RightGutterWidth() const;
    void SetFoldedViewTopLine(int32_t viewLine);
    void SetFoldedViewLinesInWindow(int32_t count);
    void ShowScrollHint();
    std::string ScrollHintText();
    // Showing or hiding the window: the after-window work on first showing,
    // the markups told.
    void PaintPartsShown(bool shown);

    // Option updates run by construction and by the setters.
    void UpdateOptions(TVorEditorOptions changed);
    void UpdateOptions2(TVorEditorOptions2 changed);
    // The caret may stand past the line end.
    void UpdateCaretPastEol();
    void UpdateMouseOptions();

    // The caret undo hooks of the undo and redo driver; undo tells which
    // way the editor's own indent items are replayed.
    TVorUndoRedoHooks UndoRedoHooks(bool undo);
    // The editor's own item kinds that the caret items do not cover (block
    // indent and unindent); false for any other item.
    bool UndoIndentItem(TVorEditUndoItem& item);
    bool RedoIndentItem(TVorEditUndoItem& item);
    // The binary fold records of a range (first and last point by bytes),
    // and folding a pasted range by them (edit_clipboard.cpp).
    std::string FoldRecordsOfRange(TPoint first, TPoint last);
    // The records of the selection when copies carry folds (none for a
    // column block).
    std::string FoldRecordsOfSelection();
    void ApplyFoldRecords(TPoint start, TPoint end, std::string_view records);
    // Bodies of executor commands (edit_executor_more.cpp).
    void BlockMove();
    void CopyCurrentLines(TVorEditorCommand command);
    void ScrollByOne(TVorEditorCommand command);
    void ToggleMarkupWord();
    void ZoomFont(TVorEditorCommand command);
    // One zoom step in (+1) or out (-1); false at the size limits.
    bool StepFontHeight(int32_t direction);
    // Sets the font's height; like every font change it becomes the height
    // that zooming returns to.
    void SetFontHeight(int32_t height);
    // Block indent of the lines first..last (1-based) with the current
    // BlockIndent and BlockTabIndent, recording one indent item.
    void IndentLineRange(int32_t first, int32_t last);

    // ---- fields, in the order the parts are created
    std::unique_ptr<TVorStatusChangedHandlerList> statusChangedHandlers_;
    std::unique_ptr<TVorPaintEventHandlerList> paintEventHandlers_;
    std::unique_ptr<TVorScrollEventHandlerList> scrollEventHandlers_;
    std::unique_ptr<TVorBeautifier> defaultBeautifier_;
    TVorCustomBeautifier* beautifier_ = nullptr;  // never nullptr after construction
    std::unique_ptr<TVorEditStringList> ownedTextBuffer_;  // freed by the last editor attached
    TVorEditStringList* textBuffer_ = nullptr;
    std::unique_ptr<TVorEditCaret> caret_;
    std::unique_ptr<TVorEditCaret> internalCaret_;
    std::unique_ptr<TVorTextViewsManager> textViewsManager_;
    TVorEditStringTrimmingList* trimmer_ = nullptr;           // owned by the views manager
    TVorEditStringsLinked* doubleWidthChars_ = nullptr;       // owned by the views manager
    TVorEditStringsLinked* bidiChars_ = nullptr;              // owned by the views manager
    TVorEditStringTabExpanderBase* tabExpander_ = nullptr;    // owned by the views manager
    TVorEditFoldedView* foldedView_ = nullptr;                // owned by the views manager
    TVorEditStrings* topView_ = nullptr;                      // kept by the manager's callback
    std::unique_ptr<TVorEditLines> lines_;
    TVorEditFont font_;
    std::unique_ptr<TheTextDrawer> textDrawer_;
    std::unique_ptr<TVorGutter> gutter_;
    std::unique_ptr<TVorGutter> rightGutter_;
    std::unique_ptr<TVorEditScreenCaret> screenCaret_;
    TVorEditUndoList* undoList_ = nullptr;  // the line store's
    TVorEditUndoList* redoList_ = nullptr;  // the line store's
    std::unique_ptr<TVorEditSelection> selection_;
    std::unique_ptr<TVorEditSelection> internalSelection_;
    std::unique_ptr<TVorEditSearch> searchEngine_;
    bool replaceAllInBulk_ = true;
    int64_t maxLineBytes_ = kVorMaxLineBytes;
    std::unique_ptr<TVorWordBreaker> wordBreaker_;
    std::unique_ptr<TVorEditMarkList> marks_;
    std::array<TVorEditMark*, 10> bookmarks_{};
    std::unique_ptr<std::vector<TVorEditPlugin*>> plugins_;
    std::unique_ptr<TVorHookedKeyTranslationList> keyTranslationHandlers_;
    std::unique_ptr<TVorUndoRedoItemHandlerList> undoRedoItemHandlers_;
    std::unique_ptr<TVorEditKeyStrokes> keystrokes_;
    TVorEditKeyStrokes* pendingKeyState_ = nullptr;
    std::unique_ptr<TVorEditMouseInternalActions> mouseGlobalActions_;
    std::unique_ptr<TVorEditMouseInternalActions> mouseSelActions_;
    std::unique_ptr<TVorEditMouseInternalActions> mouseTextActions_;
    std::unique_ptr<TVorEditMouseActionSearchList> mouseActionSearchHandlers_;
    std::unique_ptr<TVorEditMouseActionExecList> mouseActionExecHandlers_;
    std::unique_ptr<TVorTimer> scrollTimer_;
    // The idle rescan: a zero-interval timer, armed while a scan waits.
    std::unique_ptr<QTimer> idleRescan_;
    // Created on first registration.
    std::vector<std::shared_ptr<THookedCommandHandlerEntry>> commandHooks_;
    bool commandHooksCreated_ = false;
    std::unique_ptr<TVorMouseDownEventList> mouseDownHandlers_;
    std::unique_ptr<TVorQueryMouseCursorList> queryMouseCursorHandlers_;
    std::unique_ptr<TVorKeyDownEventList> keyDownHandlers_;
    std::unique_ptr<TVorKeyDownEventList> keyUpHandlers_;
    std::unique_ptr<TVorKeyPressEventList> keyPressHandlers_;
    std::unique_ptr<TVorUtf8KeyPressEventList> utf8KeyPressHandlers_;

    TVorCustomHighlighter* highlighter_ = nullptr;  // not owned
    TVorVisibleSpecialChars visibleSpecialChars_;
    uint32_t sharingOptions_ = 0;
    TVorStateFlags stateFlags_;
    TVorStatusChanges statusChanges_;
    bool insertMode_ = true;
    TVorCaretType insertCaret_ = TVorCaretType::ctVerticalLine;
    TVorCaretType overwriteCaret_ = TVorCaretType::ctBlock;
    int32_t blockIndent_ = 2;
    int32_t blockTabIndent_ = 0;
    int32_t tabWidth_ = 8;
    bool wantTabs_ = true;
    int32_t maxLeftChar_ = 1024;
    int32_t cursor_ = -4;
    int32_t offTextCursor_ = 0;
    int32_t cursorOverride_ = 0;
    TColor color_ = clWhite;
    int32_t fontHeightBeforeZoom_ = 0;
    TPoint lastMouseCaret_{-1, -1};
    TPoint lastMousePoint_{-1, -1};
    int32_t moveSelectionColumn_ = -1;
    int32_t beautifyStartLine_ = -1;
    int32_t beautifyEndLine_ = -1;
    std::string pendingFoldState_;

    // Locks and counters.
    int32_t updateCount_ = 0;
    int32_t paintLock_ = 0;
    int32_t undoBlockAtPaintLock_ = 0;
    int32_t statusChangeLock_ = 0;
    int32_t fontChangeLock_ = 0;
    int32_t layoutLock_ = 0;
    bool inDecPaintLock_ = false;
    // Keyboard state.
    TShiftState mouseActionShiftState_;
    bool inMouseClick_ = false;
    // The screen caret's painter when the focus was lost: the internal
    // painter (true) or the system one.
    bool savedCaretPainterInternal_ = false;
    int32_t oldTopView_ = 1;
    int64_t oldTextChangeStamp_ = 0;
    TRect invalidateRect_{-1, -1, -2, -2};
    int32_t invalidateFirst_ = 0;
    int32_t invalidateLast_ = 0;
    int32_t invalidateDelta_ = 0;
    bool destroying_ = false;
    bool lineHandlersRegistered_ = false;

    // Mouse state (edit_mouse*.cpp).
    void PlaceInternalCaretAt(TPoint phys);
    void MoveCaretToMouseInfo(TVorMouseEventInfo& info);
    bool ExecuteMouseCommand(TVorEditMouseAction& action, TVorMouseEventInfo& info, bool& keepCapture);
    // Scrolls for a wheel command; answers whether a mouse selection follows
    // the scroll (it then keeps the mouse capture).
    bool WheelScroll(TVorEditMouseAction& action, TVorMouseEventInfo& info, TVorEditorMouseCommand command);
    int32_t WheelAmount(const TVorEditMouseAction& action, const TVorMouseEventInfo& info, int32_t pageSize);
    bool WheelZoom(TVorEditorMouseCommand command);
    void StartMouseSelection(TVorEditMouseAction& action, TVorMouseEventInfo& info);
    void ShowMousePopup(const TVorMousePopupRequest& popup);
    TPoint ComputeAutoScrollSpeed(int32_t x, int32_t y);
    void EndMousePress();
    TPoint mouseDownPos_{0, 0};
    TVorMouseButton mouseDownButton_ = mbLeft;
    TShiftState mouseDownShift_;
    TVorSelectionMode mouseSelectionMode_ = smNormal;
    TVorEditorMouseCommand mouseSelectionUnit_ = 0;
    TPoint autoScrollSpeed_{0, 0};
    TVorEditMouseAction* pendingUpAction_ = nullptr;
    bool upActionFound_ = false;
    // Per axis (0 vertical, 1 horizontal): the delta not yet turned into
    // notches and the system-line delta not yet turned into lines.
    std::array<std::array<int32_t, 2>, 2> wheelRemainders_{};
    TVorPopupMenu* popupMenu_ = nullptr;  // not owned

    // The painting parts.
    std::unique_ptr<TVorEditMarkupManager> markupManager_;
    TVorEditMarkupSelection* selectionMarkup_ = nullptr;  // owned by the markup manager
    // Markups: owned by the markup manager once added.
    TVorEditMarkupHighlightAllCaret* markupHighCaret_ = nullptr;
    TVorEditMarkupHighlightAll* markupHighAll_ = nullptr;
    TVorEditMarkupBracket* markupBracket_ = nullptr;
    TVorEditMarkupWordGroup* markupWordGroup_ = nullptr;
    TVorEditMarkupCtrlMouseLink* markupCtrlMouse_ = nullptr;
    TVorEditMarkupSpecialLine* markupSpecialLine_ = nullptr;
    TVorEditMarkupSpecialChar* markupSpecialChar_ = nullptr;
    // Input method: the adapter the support talks to, the support, and the
    // bridge from Qt's events.
    std::unique_ptr<TVorEditImeAdapter> imeAdapter_;
    std::unique_ptr<VorImeFull> ime_;
    std::unique_ptr<TVorImeQtBridge> imeBridge_;
    std::unique_ptr<TVorTextArea> textArea_;
    std::unique_ptr<TVorSurfaceManager> surfaceManager_;
    std::unique_ptr<TVorScrollOnEditLeftOptions> scrollOnEditLeftOptions_;
    std::unique_ptr<TVorScrollOnEditRightOptions> scrollOnEditRightOptions_;
    TScrollStyle scrollBars_ = ssBoth;
    std::unique_ptr<QLabel> scrollHint_;
    std::unique_ptr<QTimer> scrollHintTimer_;
    // Repaint requests that came while painting: repainted after it.
    struct TPendingInvalidate {
        bool Gutter = false;
        int32_t First = 0;
        int32_t Last = 0;
    };
    std::vector<TPendingInvalidate> invalidateWhilePainting_;
    bool afterWindowDone_ = false;
    // The painting surfaces of the two gutters beside the text area.
    std::unique_ptr<TVorGutterArea> leftGutterArea_;
    std::unique_ptr<TVorGutterArea> rightGutterArea_;

    // Drag and drop: the cursor a drag shows, and the source of the drag
    // now over the control (for its leave call).
    int32_t dragCursor_ = crDrag;
    QPointer<QObject> dragOverSource_;

    // Last: dropped first, so that nothing queued by this editor runs once
    // its release has begun.
    TVorAsyncCallOwner queuedCalls_;
};

template <class F>
void TCustomVorEdit::RunInUndoBlock(F&& body, TVorEditUndoList* list) {
    InternalBeginUndoBlock(list);
    const int32_t kept = list == nullptr || list == undoList_ ? OpenUndoItemCount() : -1;
    const TCaretAndSelection before = CaretAndSelection();
    bool closing = false;
    try {
        std::forward<F>(body)();
        closing = true;
        InternalEndUndoBlock(list);
    } catch (const EVorLineTooLong&) {
        if (!closing) {
            // The refusal is the one to report.
            TVorFirstError ignored;
            if (kept >= 0) ignored.Run([&] { TakeBackRefusedEdit(kept, before); });
            ignored.Run([&] { InternalEndUndoBlock(list); });
        }
        throw;
    } catch (...) {
        if (!closing) {
            try {
                InternalEndUndoBlock(list);
            } catch (...) {
                // the body's exception is the one to report
            }
        }
        throw;
    }
}

// The control as the stored form description publishes it: the same
// behaviour, the published defaults.
class TVorEdit : public TCustomVorEdit {
public:
    using TCustomVorEdit::TCustomVorEdit;
};

// ---------------------------------------------------------------- plug-ins

// The base of components that attach to an editor. No plug-in class exists
// in the system; the base and the editor's list are complete all the same.
class TVorEditPlugin : public TVorEditFriend {
public:
    // With an editor control as owner: created without an owner and attached
    // to it (the editor then frees it). Otherwise the owner keeps it and it
    // has no editor.
    explicit TVorEditPlugin(TVorObject* owner = nullptr);
    explicit TVorEditPlugin(TCustomVorEdit* editor);
    ~TVorEditPlugin() override;

    TCustomVorEdit* Editor() const { return editor_; }
    TVorObject* Owner() const { return owner_; }

    virtual void DetachFromEditor(TCustomVorEdit* editor);
    virtual void AttachToEditor(TCustomVorEdit* editor);
    virtual void AssignEditor(TCustomVorEdit* editor);
    virtual bool IsOwnedByEditor() const;
    // Called by the editor's release: a plug-in owned by the editor frees
    // itself, any other keeps living without an editor.
    virtual void EditorRemoved(TCustomVorEdit* editor);
    virtual void EditorAttached(TCustomVorEdit* /*editor*/) {}
    virtual void EditorDetaching(TCustomVorEdit* /*editor*/) {}

    void SetEditor(TCustomVorEdit* editor) { AssignEditor(editor); }

private:
    TCustomVorEdit* editor_ = nullptr;  // not owned
    TVorObject* owner_ = nullptr;       // not owned
};

}  // namespace vor
