#pragma once
// Input-method support for one editor: the text being composed is shown
// inline at the caret, outside the undo history, with its clauses marked;
// the chosen result becomes text as one undoable step; and the input method
// learns where the characters are on the screen.
//
// The steps are those of the system input method: a composition starts,
// any number of composition reports follow (result string, composition
// string, clause attributes, cursor position, in this order within one
// report), and the composition ends. The toolkit layer turns its own input
// events into these steps (input_method_qt.h) and answers the data of a
// report through TVorInputContext.
//
// VorIme keeps the session state; VorWinIme ends a composition at the
// input method; VorImeFull shows the composition with its three markups and
// is the class an editor uses.
//
// The editor is reached through TVorImeEditor, the operations of the editor
// base that this support needs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/device_context.h"
#include "base/editor_types.h"
#include "base/int_helpers.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "model/edit_markup.h"

namespace vor {

class TVorEditCaret;
class TVorEditSelection;
class TVorEditStrings;
class TVorEditStringList;
class TVorEditUndoGroup;
class TVorSelectedColor;

// Flags of a composition report (the low bits of its LParam).
inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_COMPATTR = 0x0010;
inline constexpr uint32_t GCS_CURSORPOS = 0x0080;
inline constexpr uint32_t GCS_RESULTSTR = 0x0800;
// Clause attributes (one byte per UTF-16 unit of the composition string).
inline constexpr uint8_t ATTR_INPUT = 0;
inline constexpr uint8_t ATTR_TARGET_CONVERTED = 1;
inline constexpr uint8_t ATTR_CONVERTED = 2;
inline constexpr uint8_t ATTR_TARGET_NOTCONVERTED = 3;
// The one request answered.
inline constexpr uint64_t IMR_QUERYCHARPOSITION = 6;

// An input-method message: number, the two parameters and the result that
// the window procedure returns.
struct TVorImeMessage {
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;
    int64_t Result = 0;
};

// The record of a character-position request: the input method gives the
// character (dwCharPos, counted from the composition start) and receives
// where it is on the screen.
struct TVorImeCharPosition {
    uint32_t dwSize = 0;
    uint32_t dwCharPos = 0;
    TPoint pt{};
    uint32_t cLineHeight = 0;
    TRect rcDocument{};
};

// The input context of the editor's window: the data of the current
// composition report and the way to end a composition.
class TVorInputContext {
public:
    virtual ~TVorInputContext() = default;
    // The result (GCS_RESULTSTR) or composition (GCS_COMPSTR) string. The
    // answer is its size in bytes (0 when there is none, below 0 on error).
    virtual int32_t GetCompositionString(uint32_t kind, std::u16string& text) = 0;
    // The clause attributes; the answer is their size in bytes, as above.
    virtual int32_t GetCompositionAttributes(std::vector<uint8_t>& attributes) = 0;
    // The cursor within the composition string, in UTF-16 units.
    virtual int32_t GetCursorPos() = 0;
    // Where a result replaces text around the composition start (UTF-16
    // units, start relative to the composition start); length 0 when it
    // replaces nothing. Input methods that cannot say so answer 0, 0.
    virtual void GetResultReplacement(int32_t& start, int32_t& length) {
        start = 0;
        length = 0;
    }
    // Ends the composition at the input method, keeping its text (commit)
    // or dropping it. The input method may answer at once with the result
    // and the end of the composition.
    virtual void NotifyComposition(bool commit) = 0;
};

// The editor as the input-method support sees it.
class TVorImeEditor {
public:
    using TStatusChangeEvent = TVorMethod<void(TVorObject* sender, TVorStatusChanges changes)>;

    virtual ~TVorImeEditor() = default;

    // The object reported as sender (the editor itself).
    virtual TVorObject* EditorObject() = 0;
    // The top text view, through which all editing goes.
    virtual TVorEditStrings* GetViewedTextBuffer() = 0;
    // The line store at the bottom of the views.
    virtual TVorEditStringList* GetTextBuffer() = 0;
    virtual TVorEditSelection* GetSelection() = 0;
    virtual TVorEditCaret* GetCaret() = 0;
    virtual TVorEditorOptions2 GetOptions2() = 0;
    virtual const TVorSelectedColor& GetSelectedColor() = 0;
    // The editor's markup list: add first or last; remove without freeing.
    virtual void AddMarkup(TVorEditMarkup* markup, bool asFirst) = 0;
    virtual void RemoveMarkup(TVorEditMarkup* markup) = 0;

    virtual void BeginUpdate(bool withUndoBlock) = 0;
    virtual void EndUpdate() = 0;
    virtual void Undo() = 0;

    virtual int32_t GetLeftChar() = 0;
    virtual void SetLeftChar(int32_t value) = 0;
    virtual int32_t GetCharsInWindow() = 0;
    virtual int32_t GetCharWidth() = 0;
    virtual int32_t GetLineHeight() = 0;
    // (physical column, text line) to (physical column, screen row from 1).
    virtual TPoint TextXYToScreenXY(TPoint physPoint) = 0;
    // The client pixel position of a cell's top left corner.
    virtual TPoint RowColumnToPixels(TPoint rowColumn) = 0;
    virtual TPoint ClientToScreen(TPoint clientPoint) = 0;
    virtual TRect GetClientRect() = 0;

    // The window exists (the input method can be reached).
    virtual bool HandleAllocated() = 0;
    virtual bool Focused() = 0;
    // Makes the input method take the editor's positions anew (the focus
    // taken away and given back).
    virtual void RefocusInputMethod() = 0;
    // The input context of the editor's window, or nullptr; every context
    // obtained is released again.
    virtual TVorInputContext* ImmGetContext() = 0;
    virtual void ImmReleaseContext(TVorInputContext* context) = 0;

    virtual void RegisterStatusChangedHandler(const TStatusChangeEvent& handler, TVorStatusChanges filter) = 0;
    virtual void UnregisterStatusChangedHandler(const TStatusChangeEvent& handler) = 0;
    // A hook run for every command before the editor's command events.
    virtual void RegisterCommandHandler(const TVorNotifyEvent& hook) = 0;
    virtual void UnregisterCommandHandler(const TVorNotifyEvent& hook) = 0;
    // Run when a mouse button is pressed, before the editor handles it.
    virtual void RegisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) = 0;
    virtual void UnregisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) = 0;
};

class VorIme : public TVorObject {
public:
    using TInvalidateLines = std::function<void(int32_t firstLine, int32_t lastLine)>;

    explicit VorIme(TVorImeEditor* editor);
    ~VorIme() override;

    TVorImeEditor* FriendEditor() const { return friendEditor_; }

    // Repaints text rows; set by the owner before the first message.
    void SetInvalidateLinesMethod(TInvalidateLines method) { invalidateLines_ = std::move(method); }
    void InvalidateLines(int32_t firstLine, int32_t lastLine);

    const TVorNotifyEvent& OnImeSessionStart() const { return onImeSessionStart_; }
    void SetOnImeSessionStart(TVorNotifyEvent handler) { onImeSessionStart_ = std::move(handler); }
    const TVorNotifyEvent& OnImeSessionEnd() const { return onImeSessionEnd_; }
    void SetOnImeSessionEnd(TVorNotifyEvent handler) { onImeSessionEnd_ = std::move(handler); }

    bool SessionActive() const { return sessionActive_; }
    bool Composing() const { return composing_; }

    void StartSession();
    void StopSession();

    // Ends the composition under way (keeping its text when commit). Base:
    // StopSession.
    virtual void FinishComposition(bool commit);
    virtual void WMImeRequest(TVorImeMessage& message, TVorImeCharPosition* position);
    virtual void WMImeNotify(TVorImeMessage& message);
    virtual void WMImeComposition(TVorImeMessage& message);
    virtual void WMImeStartComposition(TVorImeMessage& message);
    virtual void WMImeEndComposition(TVorImeMessage& message);
    virtual void FocusKilled();

protected:
    void SetComposing(bool value) { composing_ = value; }

private:
    TVorImeEditor* friendEditor_;  // not owned
    TInvalidateLines invalidateLines_;
    TVorNotifyEvent onImeSessionEnd_;
    TVorNotifyEvent onImeSessionStart_;
    bool sessionActive_ = false;
    bool composing_ = false;
};

class VorWinIme : public VorIme {
public:
    using VorIme::VorIme;

    // While composing and the window exists: tells the input method to
    // commit or drop the composition. An input method that does not answer
    // at once leaves a composition standing in the text outside the undo
    // history; it is then finished here (FinishLocally), so no edit can
    // come between the text and its history. Then StopSession.
    void FinishComposition(bool commit) override;

protected:
    // Ends a composition that the input method left open. Base: nothing.
    virtual void FinishLocally(bool commit);

private:
    bool finishing_ = false;
};

class VorImeFull : public VorWinIme {
public:
    explicit VorImeFull(TVorImeEditor* editor);
    ~VorImeFull() override;

    void WMImeStartComposition(TVorImeMessage& message) override;
    void WMImeComposition(TVorImeMessage& message) override;
    void WMImeEndComposition(TVorImeMessage& message) override;
    void WMImeRequest(TVorImeMessage& message, TVorImeCharPosition* position) override;
    void WMImeNotify(TVorImeMessage& message) override;
    void FocusKilled() override;

    // Shows text as the composition, outside the undo history.
    void SetCompositionText(const std::string& text);
    // Bytes that count characters take from byte column startByteColumn of
    // the composition line, by its width bytes; characters past the line
    // end count one byte each.
    int32_t CharsToBytes(int32_t startByteColumn, int32_t count);
    // Scrolls so that the target clause is visible (its start preferred).
    void ScrollToTarget();

    // The rectangle (client pixels) of the cell at the caret, which stands
    // at the composition cursor while composing. Counts as a position query.
    TRect CursorCellRect();
    // The caret line without the composition text, and where the caret (the
    // composition start while composing) and the selection's other end on
    // that line lie in it (byte offsets from 0).
    void SurroundingText(std::string& text, int32_t& cursorByte, int32_t& anchorByte);
    // The composition string as the input method sent it last.
    const std::u16string& CompositionString() const { return compositionString_; }

    // --- fields -------------------------------------------------------------
    int32_t TargetStart() const { return targetStart_; }
    int32_t TargetEnd() const { return targetEnd_; }
    TVorEditSelection* CompositionSelection() const { return compositionSelection_.get(); }
    TVorEditSelection* ConvertedSelection() const { return convertedSelection_.get(); }
    TVorEditSelection* UnconvertedSelection() const { return unconvertedSelection_.get(); }
    TVorEditMarkupSelection* CompositionMarkup() const { return compositionMarkup_.get(); }
    TVorEditMarkupSelection* ConvertedMarkup() const { return convertedMarkup_.get(); }
    TVorEditMarkupSelection* UnconvertedMarkup() const { return unconvertedMarkup_.get(); }
    bool Updating() const { return updating_; }
    bool SelectionReplaced() const { return selectionReplaced_; }
    bool PositionQueried() const { return positionQueried_; }

protected:
    void FinishLocally(bool commit) override;

private:
    // The handlers registered with the editor.
    void StatusChanged(TVorObject* sender, TVorStatusChanges changes);
    void CommandHook(TVorObject* sender);
    void MouseDown(TVorObject* sender);

    // The steps of a composition report.
    void InsertResult(const std::string& text, int32_t replaceStart, int32_t replaceLength);
    void ShowComposition(const std::u16string& text);
    void MarkClauses(const std::vector<uint8_t>& attributes);
    void PlaceCursor(int32_t unit);
    void EndComposition();
    // Byte offset within the composition text of a UTF-16 unit offset
    // (clamped to the composition; never inside a character).
    int32_t UnitToByte(int32_t unit) const;
    // The composition start (byte column, line).
    TPoint CompositionStart() const;
    uint64_t NewestUndoGroup();
    // Takes the groups that the line store recorded, though the lists were
    // locked, while the composition text changed: they only hold the
    // line's modified marks from before the composition.
    void HoldMarkGroups(uint64_t newestBefore);
    // Puts the held marks into the open block (with the result), or back on
    // the line (no result).
    void AddHeldMarks();
    void RestoreHeldMarks();

    std::unique_ptr<TVorEditSelection> compositionSelection_;
    std::unique_ptr<TVorEditSelection> convertedSelection_;
    std::unique_ptr<TVorEditSelection> unconvertedSelection_;
    std::unique_ptr<TVorEditMarkupSelection> compositionMarkup_;
    std::unique_ptr<TVorEditMarkupSelection> convertedMarkup_;
    std::unique_ptr<TVorEditMarkupSelection> unconvertedMarkup_;
    int32_t targetStart_ = 0;
    int32_t targetEnd_ = 0;
    bool updating_ = false;
    // Serial numbers of the newest undo groups before and after a
    // composition start deleted the selection (0: none).
    uint64_t undoTopBefore_ = 0;
    uint64_t undoTopAfter_ = 0;
    bool selectionReplaced_ = false;
    bool positionQueried_ = false;
    // The composition string as sent, and the byte offset of each of its
    // UTF-16 units (one more entry for the end) in the text shown.
    std::u16string compositionString_;
    std::vector<int32_t> unitBytes_{0};
    std::vector<std::unique_ptr<TVorEditUndoGroup>> heldMarks_;
    bool registered_ = false;
};

// UTF-16 to UTF-8; lone surrogates become U+FFFD. When offsets is given it
// receives, for each unit index 0 .. size, the byte offset of the character
// that unit belongs to (the second unit of a pair gives the pair's start).
std::string Utf16ToUtf8(std::u16string_view text, std::vector<int32_t>* offsets = nullptr);

}  // namespace vor
