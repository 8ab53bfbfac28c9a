#pragma once
// The selected range of an editor: a start and an end, each a (byte column,
// line) point, read as a stream of characters (smNormal), whole lines
// (smLine) or a rectangle of physical columns (smColumn). It follows the
// caret while the user selects, follows edits of the lines, yields the
// selected text and replaces it through the undoable edit operations of the
// lines.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/editor_types.h"
#include "base/method_list.h"
#include "model/edit_caret.h"

namespace vor {

class TVorEditSelection;

// Handlers told before the selected text is replaced: (sender, paste mode,
// new text). Called from the last added to the first.
using TVorBeforeSetSelTextEvent =
    TVorMethod<void(TVorObject* sender, TVorSelectionMode mode, const std::string& text)>;

class TVorBeforeSetSelTextList
    : public TVorMethodList<void(TVorObject* sender, TVorSelectionMode mode, const std::string& text)> {
public:
    void CallBeforeSetSelTextHandlers(TVorObject* sender, TVorSelectionMode mode, const std::string& text) const {
        CallNotifyEvents(sender, mode, text);
    }
};

class TVorEditSelection : public TVorEditPointBase {
public:
    // (first line, last line); (-1, -1) means all lines.
    using TInvalidateLines = std::function<void(int32_t firstLine, int32_t lastLine)>;

    // followEdits: the selection moves with edits of its lines (the visible
    // selection); the editor's internal selection does not.
    TVorEditSelection(TVorEditStrings* lines, bool followEdits);
    ~TVorEditSelection() override;

    // Moves the edit handlers and the internal caret to the new lines.
    void SetLines(TVorEditStrings* lines) override;

    void AssignFrom(TVorEditSelection& source);

    TPoint StartLineBytePos() const { return start_; }
    // Collapses the selection to p.
    void SetStartLineBytePos(TPoint p);
    TPoint EndLineBytePos() const { return end_; }
    void SetEndLineBytePos(TPoint p);
    // Moves the start alone.
    void AdjustStartLineBytePos(TPoint p);

    TPoint FirstLineBytePos() const;
    TPoint LastLineBytePos() const;
    bool IsBackwardSel() const;
    void SetBackward(bool value);

    bool SelAvail();
    std::string SelText();
    void SetSelText(const std::string& text);
    void SetSelTextPrimitive(TVorSelectionMode pasteMode, const std::string& text, bool replace,
                             bool keepTextSelected);
    // Whether SetSelTextPrimitive(pasteMode, text, false, ...) leaves every
    // line it makes within maxLineBytes: the text's own lines, its first and
    // last joined to what stays of the line before and after it once the
    // selection is gone (the caret's line without a selection). Changes no
    // text. A column paste measures each further line it goes into whole,
    // with the padding up to the caret's column, also where a column
    // selection takes a part of it away first: it may refuse a text that would
    // just fit, never let one through that does not.
    bool FitsLineLimit(TVorSelectionMode pasteMode, std::string_view text, int64_t maxLineBytes);
    // Appends the converted form of a text to the output; adds no line break.
    using TTextConvert = std::function<void(std::string_view text, std::string& out)>;
    // The selected text replaced by its converted form, as SetSelTextPrimitive
    // (smNormal, converted text, false, false) replaces it, but line by line:
    // each selected line gets its new text in one step (EditReplaceLines),
    // so marks stay on their lines and nothing is split or joined. A
    // selection that is not a normal one, or that reaches past a line's end,
    // or one with before-set-text handlers takes SetSelTextPrimitive's way.
    void TransformSelText(const TTextConvert& convert);

    TVorSelectionMode SelectionMode() const { return selectionMode_; }
    void SetSelectionMode(TVorSelectionMode value);
    TVorSelectionMode ActiveSelectionMode() const { return activeSelectionMode_; }
    void SetActiveSelectionMode(TVorSelectionMode value);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Hide() const { return hide_; }
    void SetHide(bool value);
    bool Persistent() const { return persistent_; }
    void SetPersistent(bool value);
    bool SelectLineWhenEmpty() const { return selectLineWhenEmpty_; }
    void SetSelectLineWhenEmpty(bool value);
    bool IncludeHiddenLines() const { return includeHiddenLines_; }
    void SetIncludeHiddenLines(bool value) { includeHiddenLines_ = value; }
    bool Sticky() const { return sticky_; }
    void SetSticky(bool value) { sticky_ = value; }

    TVorEditCaret* Caret() const { return caret_; }
    void SetCaret(TVorEditCaret* caret);

    void SetInvalidateLinesMethod(TInvalidateLines method) { invalidateLines_ = std::move(method); }

    int32_t ColumnStartBytePos(int32_t line);
    int32_t ColumnEndBytePos(int32_t line);
    bool LastLineHasSelText();

    TPoint ViewedFirstLineCharPos();
    TPoint ViewedLastLineCharPos();

    void StoreLastSelEnd();
    TPoint StoredLastSelEnd() const { return storedEnd_; }
    void IgnoreNextCaretMove() { ignoreNextCaretMove_ = true; }

    // Kind 0 only counts; kind 1 keeps text inserted at either edge outside,
    // kind 2 takes it in.
    // Kinds of selection lock: how text inserted exactly at an edge of the
    // selection is taken while the lock is held (by default it joins at the
    // end and stays outside at the start).
    enum class TLockKind : int32_t {
        slkCountOnly = 0,     // only counts; the default rule holds
        slkEdgesOutside = 1,  // text inserted at either edge stays outside
        slkEdgesInside = 2,   // text inserted at either edge joins the selection
    };
    using enum TLockKind;
    void IncSelectionLock(TLockKind kind);
    void DecSelectionLock();
    int32_t SelectionLockCount() const { return selLockCount_; }

    void CollapseToCaret();

    TVorBeforeSetSelTextList& BeforeSetSelTextHandlers() { return beforeSetSelText_; }

protected:
    void DoLock() override;
    void DoUnlock() override;

private:
    TPoint ConstrainStart(TPoint p, TVorSelectionMode mode);
    int32_t AdjustToCharStart(int32_t line, int32_t column);
    void InvalidateLines(int32_t first, int32_t last);
    void DropViewCache() { firstViewValid_ = lastViewValid_ = false; }
    void RecordCaretMemo();
    int32_t LineLength(int32_t line);
    const char* LineChars(int32_t line, int32_t& len);
    void ColumnEdges(int32_t& left, int32_t& right);
    int32_t PhysicalColumn(TPoint bytePoint);
    int32_t ByteColumnOfPhysical(int32_t physX, int32_t line);
    TPoint AdjustPoint(TPoint p, bool first, int32_t linePos, int32_t bytePos, int32_t count,
                       int32_t lineBreakCount) const;
    void DeleteSelected(TPoint& f, TPoint l, TVorSelectionMode pasteMode, const std::string& text, bool replace,
                        size_t& textPos);
    void InsertText(const std::string& text, size_t textPos, TVorSelectionMode pasteMode);
    // Runs body inside the lines' update with the setting-text flag set;
    // both end in both outcomes.
    template <class F>
    void InTextUpdate(F&& body);
    // Moves start_ or end_ (edge) to p, repainting what changes.
    void MoveEdge(TPoint& edge, TPoint p);

    void DoCaretChanged(TVorObject* sender);
    void DoCaretFreed(TVorObject* sender);
    void DoLinesEdited(TVorEditStrings* sender, int32_t linePos, int32_t bytePos, int32_t count,
                       int32_t lineBreakCount, const std::string& text);
    void DoLinesChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void DoViewMappingChanged(TVorEditStrings* sender, int32_t index, int32_t count) override;
    void RegisterLineHandlers();
    void UnregisterLineHandlers();

    TVorBeforeSetSelTextList beforeSetSelText_;
    bool includeHiddenLines_ = false;
    TVorEditCaret* caret_ = nullptr;  // not owned
    bool hide_ = false;
    std::unique_ptr<TVorEditBaseCaret> internalCaret_;
    TInvalidateLines invalidateLines_;
    bool enabled_ = true;
    bool followEdits_ = false;
    bool settingText_ = false;
    bool selectLineWhenEmpty_ = false;
    TVorSelectionMode activeSelectionMode_ = smNormal;
    TVorSelectionMode selectionMode_ = smNormal;
    TPoint start_{1, 1};
    TPoint storedEnd_{-1, -1};
    TPoint end_{1, 1};
    TPoint firstView_{};
    TPoint lastView_{};
    bool firstViewValid_ = false;
    bool lastViewValid_ = false;
    // Cached physical edges of a column selection, valid only while the
    // lines' text and view stamps are those they were computed with: any
    // change of the lines (also one without a line edit, such as a write
    // through the Lines facade, or a new tab width) drops them.
    int32_t leftEdge_ = -1;
    int32_t rightEdge_ = -1;
    int64_t edgesTextStamp_ = 0;
    int64_t edgesViewStamp_ = 0;
    bool persistent_ = false;
    int32_t selLockCount_ = 0;
    int32_t lockKind1Level_ = 0;
    int32_t lockKind2Level_ = 0;
    bool ignoreNextCaretMove_ = false;
    TPoint caretMemo_{-1, -1};
    bool sticky_ = false;
    bool lineHandlersRegistered_ = false;
};

}  // namespace vor
