/*
 * Lets composition code run against plain fields instead of a real window: a test fills the public
 * members, triggers the code and inspects the text, counters and notifications. The editor object
 * also serves as its own input context unless Context is set. Caret moves gather in pending_ and
 * reach the status handlers once updateLevel_ is back at zero, so BeginUpdate and EndUpdate must
 * be paired. Undo blocks opened through BeginUpdate can ask for caret snapshots, which the
 * PerformOwnItem hook later puts back.
 */
#pragma once
// A test editor for the input-method support: the real line store with its
// undo lists, a caret and a visible selection, a markup list, window metrics
// and status reports held back while an update is open; and a scripted
// input method answering the data of each composition report.

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/method_list.h"
#include "base/notify_event.h"
#include "highlight/selected_color.h"
#include "model/edit_caret.h"
#include "model/edit_markup.h"
#include "model/edit_selection.h"
#include "model/input_method.h"
#include "text/edit_string_list.h"
#include "text/undo_list.h"
#include "text/undo_redo.h"

namespace vor::test {

// Lines whose CJK ideographs and kana (3-byte sequences E3..E9) take two
// cells, as the double-width view makes them.
class TWideLines : public TVorEditStringList {
public:
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t index, uint8_t* widths) override {
        TVorEditStringList::DoGetPhysicalCharWidths(text, len, index, widths);
        for (int32_t i = 0; i < len; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // Only the low seven bits hold the width; bit 0x80 is kept, so 0x81 becomes 0x82.
            // Entries of width zero stay zero. Continuation bytes lie in 80..BF and cannot match
            // the lead byte range, so each character is widened once.
            if (c >= 0xE3 && c <= 0xE9 && (widths[i] & 0x7F) != 0) widths[i] = static_cast<uint8_t>((widths[i] & 0x80) | 2);
        }
    }
};

// The caret and selection as an undo step records them at its ends.
class TTestCaretItem : public TVorEditUndoItem {
public:
    TTestCaretItem(TPoint caret, TPoint selStart, TPoint selEnd) : caret_(caret), selStart_(selStart), selEnd_(selEnd) {}
    bool IsCaretInfo() const override { return true; }
    // The cast is unchecked, so the other item must also be a TTestCaretItem.
    bool IsEqualContent(const TVorEditUndoItem& other) const override {
        const auto& o = static_cast<const TTestCaretItem&>(other);
        return caret_ == o.caret_ && selStart_ == o.selStart_ && selEnd_ == o.selEnd_;
    }
    // The item holds positions but no caret or selection to apply them to; the editor's
    // PerformOwnItem hook does the restoring.
    bool PerformUndo(TVorObject*) override { return false; }
    TPoint caret_, selStart_, selEnd_;
};

class TImeTestEditor : public TVorObject, public TVorImeEditor, public TVorInputContext {
public:
    TImeTestEditor() {
        Lines.GetUndoList()->SetGroupUndo(true);
        caret_.SetLines(&Lines);
        caret_.IncFollowEdits();
        selection_ = std::make_unique<TVorEditSelection>(&Lines, true);
        selection_->SetCaret(&caret_);
        // Attached after caret and selection are connected, so nothing in that setup reaches
        // CaretChanged.
        caret_.AddChangeHandler(TVorNotifyEvent(this, &TImeTestEditor::CaretChanged));
        hooks_.Caller = this;
        hooks_.NeedCaretUndo = TVorEditNeedCaretUndoEvent(this, &TImeTestEditor::CaretItem);
        // Returns false for items of other classes, which it leaves untouched. For its own it sets
        // both selection ends first and the caret last, the same order as Select.
        hooks_.PerformOwnItem = [this](TVorEditUndoItem& item) {
            auto* c = dynamic_cast<TTestCaretItem*>(&item);
            if (!c) return false;
            selection_->SetStartLineBytePos(c->selStart_);
            selection_->SetEndLineBytePos(c->selEnd_);
            caret_.SetLineBytePos(c->caret_);
            return true;
        };
        // Opens the update without an undo block, so caret reports wait while a step is performed
        // but no new block is started.
        hooks_.IncreaseUpdateCount = [this] { BeginUpdate(false); };
        hooks_.DecreaseUpdateCount = [this] { EndUpdate(); };
    }
    // The handler goes before any member is destroyed: status_ is destroyed ahead of selection_
    // and caret_, and a late caret change would otherwise call into it.
    ~TImeTestEditor() override { caret_.RemoveChangeHandler(TVorNotifyEvent(this, &TImeTestEditor::CaretChanged)); }

    TWideLines Lines;
    TVorSelectedColor SelectedColor;
    std::vector<TVorEditMarkup*> Markups;
    TVorEditorOptions2 Options2 = VorEditDefaultOptions2;
    int32_t LeftChar = 1;
    int32_t CharsInWindow = 20;
    int32_t CharWidth = 8;
    int32_t LineHeight = 16;
    int32_t TopLine = 1;
    TPoint ScreenOrigin{1000, 500};
    bool Window = true;
    bool HasFocus = true;
    int32_t RefocusCount = 0;
    // Contexts handed out and not yet released; code that pairs its calls brings this back to 0.
    int32_t ContextsOut = 0;
    bool NoContext = false;
    // When set, the input context handed out instead of the scripted one.
    TVorInputContext* Context = nullptr;

    // The scripted input method: the data of the current report, and what
    // it does when told to end the composition (nothing by default).
    std::u16string ResultString;
    std::u16string CompString;
    std::vector<uint8_t> CompAttributes;
    int32_t CursorPos = 0;
    int32_t ReplaceStart = 0;
    int32_t ReplaceLength = 0;
    std::vector<bool> Notified;
    std::function<void(bool commit)> OnNotify;

    TVorEditCaret& Caret() { return caret_; }
    TVorEditSelection& Selection() { return *selection_; }

    void Select(TPoint start, TPoint end) {
        selection_->SetStartLineBytePos(start);
        selection_->SetEndLineBytePos(end);
        caret_.SetLineBytePos(end);
    }
    std::string Text() { return Lines.GetText(); }
    int32_t UndoGroups() { return Lines.GetUndoList()->GroupCount(); }

    // --- TVorImeEditor ------------------------------------------------------
    TVorObject* EditorObject() override { return this; }
    TVorEditStrings* GetViewedTextBuffer() override { return &Lines; }
    TVorEditStringList* GetTextBuffer() override { return &Lines; }
    TVorEditSelection* GetSelection() override { return selection_.get(); }
    TVorEditCaret* GetCaret() override { return &caret_; }
    TVorEditorOptions2 GetOptions2() override { return Options2; }
    const TVorSelectedColor& GetSelectedColor() override { return SelectedColor; }
    // The list stores bare pointers and never deletes them, so a markup must be removed before its
    // owner destroys it.
    void AddMarkup(TVorEditMarkup* markup, bool asFirst) override {
        if (asFirst)
            Markups.insert(Markups.begin(), markup);
        else
            Markups.push_back(markup);
        markup->SetCaret(&caret_);
    }
    void RemoveMarkup(TVorEditMarkup* markup) override {
        auto it = std::find(Markups.begin(), Markups.end(), markup);
        if (it == Markups.end()) return;
        markup->SetCaret(nullptr);
        Markups.erase(it);
    }
    // Only the outermost request for an undo block opens one, and its level is remembered. With
    // calls of false, true, true the levels are 1, 2, 3; the block opens at 2, and the third call
    // merely nests.
    void BeginUpdate(bool withUndoBlock) override {
        ++updateLevel_;
        if (withUndoBlock && undoBlockLevel_ == 0) {
            undoBlockLevel_ = updateLevel_;
            // Set before BeginBlock so the hook is already in place when the block opens.
            Lines.GetUndoList()->SetOnNeedCaretUndo(hooks_.NeedCaretUndo);
            Lines.GetUndoList()->BeginBlock();
        }
    }
    void EndUpdate() override {
        // Compared before the level is lowered, so the block closes in the call matching the one
        // that opened it, and before any status report goes out. At level zero both counters are
        // equal, so a call without a matching BeginUpdate would reach EndBlock.
        if (updateLevel_ == undoBlockLevel_) {
            undoBlockLevel_ = 0;
            Lines.GetUndoList()->EndBlock();
        }
        if (--updateLevel_ == 0 && !pending_.Empty()) {
            // Copied and cleared before the call, so a handler that moves the caret starts a fresh
            // report instead of repeating this one or having its own flags wiped.
            const TVorStatusChanges changes = pending_;
            pending_ = {};
            status_.CallNotifyEvents(changes.Bits(), static_cast<TVorObject*>(this), changes);
        }
    }
    void Undo() override { PerformUndoStep(Lines, hooks_); }
    int32_t GetLeftChar() override { return LeftChar; }
    void SetLeftChar(int32_t value) override { LeftChar = std::max(value, 1); }
    int32_t GetCharsInWindow() override { return CharsInWindow; }
    int32_t GetCharWidth() override { return CharWidth; }
    int32_t GetLineHeight() override { return LineHeight; }
    TPoint TextXYToScreenXY(TPoint p) override { return TPoint{p.x, p.y - TopLine + 1}; }
    // Columns and rows count from 1, and the first visible column starts at pixel 30. With the
    // default metrics, column 3 of row 2 is at 30 + 2 * 8 = 46, 16, which ClientToScreen turns
    // into 1046, 516.
    TPoint RowColumnToPixels(TPoint rc) override { return TPoint{30 + (rc.x - LeftChar) * CharWidth, (rc.y - 1) * LineHeight}; }
    TPoint ClientToScreen(TPoint p) override { return TPoint{p.x + ScreenOrigin.x, p.y + ScreenOrigin.y}; }
    TRect GetClientRect() override { return TRect{0, 0, 400, 300}; }
    bool HandleAllocated() override { return Window; }
    bool Focused() override { return HasFocus; }
    void RefocusInputMethod() override { ++RefocusCount; }
    // A refused request returns null and is not counted, so it must not be matched by a release.
    TVorInputContext* ImmGetContext() override {
        if (NoContext) return nullptr;
        ++ContextsOut;
        return Context ? Context : this;
    }
    void ImmReleaseContext(TVorInputContext*) override { --ContextsOut; }
    void RegisterStatusChangedHandler(const TStatusChangeEvent& handler, TVorStatusChanges filter) override {
        status_.AddWithFilter(handler, filter.Bits());
    }
    void UnregisterStatusChangedHandler(const TStatusChangeEvent& handler) override { status_.Remove(handler); }
    void RegisterCommandHandler(const TVorNotifyEvent& hook) override { commands_.Add(hook); }
    void UnregisterCommandHandler(const TVorNotifyEvent& hook) override { commands_.Remove(hook); }
    void RegisterBeforeMouseDownHandler(const TVorNotifyEvent& h) override { mouseDown_.Add(h); }
    void UnregisterBeforeMouseDownHandler(const TVorNotifyEvent& h) override { mouseDown_.Remove(h); }

    // Sums all three handler lists, so a test can tell whether the code under test unregistered
    // everything it added.
    int32_t HandlerCount() { return status_.Count() + commands_.Count() + mouseDown_.Count(); }
    void RunCommand() { commands_.CallNotifyEvents(static_cast<TVorObject*>(this)); }
    void PressMouse() { mouseDown_.CallNotifyEvents(static_cast<TVorObject*>(this)); }

    // --- TVorInputContext -----------------------------------------------------
    int32_t GetCompositionString(uint32_t kind, std::u16string& text) override {
        text = kind == GCS_RESULTSTR ? ResultString : CompString;
        return static_cast<int32_t>(text.size() * 2);
    }
    int32_t GetCompositionAttributes(std::vector<uint8_t>& attributes) override {
        attributes = CompAttributes;
        return static_cast<int32_t>(attributes.size());
    }
    int32_t GetCursorPos() override { return CursorPos; }
    void GetResultReplacement(int32_t& start, int32_t& length) override {
        start = ReplaceStart;
        length = ReplaceLength;
    }
    // Records the call before running OnNotify, so the callback already finds its own entry in
    // Notified.
    void NotifyComposition(bool commit) override {
        Notified.push_back(commit);
        if (OnNotify) OnNotify(commit);
    }

private:
    // Flags both coordinates without checking which one moved. While an update is open the flags
    // just merge, so several moves end in a single report from EndUpdate.
    void CaretChanged(TVorObject*) {
        pending_ |= TVorStatusChanges{scCaretX, scCaretY};
        if (updateLevel_ > 0) return;
        const TVorStatusChanges changes = pending_;
        pending_ = {};
        status_.CallNotifyEvents(changes.Bits(), static_cast<TVorObject*>(this), changes);
    }
    std::unique_ptr<TVorEditUndoItem> CaretItem() {
        return std::make_unique<TTestCaretItem>(caret_.LineBytePos(), selection_->StartLineBytePos(),
                                                selection_->EndLineBytePos());
    }

    // Declared after Lines, and selection_ after caret_, so destruction runs in reverse and
    // neither outlives the objects it was given pointers to.
    TVorEditCaret caret_;
    std::unique_ptr<TVorEditSelection> selection_;
    TVorUndoRedoHooks hooks_;
    int32_t updateLevel_ = 0;
    // Level at which the undo block was opened, or 0 for none; BeginUpdate raises the level to at
    // least 1 first, so 0 cannot be mistaken for an open block.
    int32_t undoBlockLevel_ = 0;
    TVorStatusChanges pending_;
    TVorFilteredMethodList<void(TVorObject*, TVorStatusChanges)> status_;
    TVorNotifyEventList commands_;
    TVorNotifyEventList mouseDown_;
};

}  // namespace vor::test
