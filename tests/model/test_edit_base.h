/*
 * Joins the parts of the editing model into one object that tests can drive and inspect. Text and
 * undo questions go to the line store, column conversions go through the tab-expanding view on top
 * of it, and the caret and selection work on that view. Status changes are merged into a pending
 * set, sent to the registered handlers and then recorded. The parts refer to each other by plain
 * pointers, so the constructor builds them from the store upwards and the destructor must take
 * them down in a fitting order.
 */
#pragma once
// A small editor for the tests of the editing model: it implements every
// abstract operation of the editor base over a real line store with one
// linked view, a caret, the visible selection, a mark list and a screen
// caret drawn into its own control (system painter). What belongs
// to the display (markups, folded view, surfaces, metrics) it does not
// have: those answer nullptr or -1, as an editor without a text area does.

#include <memory>
#include <string>
#include <vector>

#include "base/method_list.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "model/edit_marks.h"
#include "model/edit_selection.h"
#include "model/screen_caret.h"
#include "model/word_breaker.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"
#include "text/logical_physical_convertor.h"
#include "text/text_views_manager.h"
#include "text/undo_list.h"

namespace vor::test {

// The top view of the test editor: expands tabs to a settable width.
class TTabLayer : public TVorEditStringsLinked {
public:
    // Names the widths group alone, matching the one width method this layer overrides.
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override {
        // The layers below fill in the widths first; the loop needs them to know the column at
        // which each tab starts.
        TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
        int32_t col = 1;
        for (int32_t i = 0; i < len; ++i) {
            // An entry of width 0 takes no cell, so it must not move the column.
            if (widths[i] == 0) continue;
            // A tab reaches to the next stop. With width 8, a tab after "ab" starts at column 3
            // and gets 8 - 2 % 8 = 6 cells, so the next character is at column 9; a tab at column
            // 9 gets the full 8. Widths of 0 or less leave the tab as it came and avoid a division
            // by zero. The result must fit in 8 bits.
            if (text[i] == '\t' && TabWidth > 0) widths[i] = static_cast<uint8_t>(TabWidth - (col - 1) % TabWidth);
            // The mask keeps just the cell count, so other bits in the entry do not disturb the
            // column.
            col += widths[i] & kWidthCellsMask;
        }
    }
    int32_t TabWidth = 8;
};

class TTestVorEdit : public TVorEditBase {
public:
    // Each part is built after those it is given: the store, then the view over it, then the caret
    // and selection on that view. The base receives plain pointers to the selection, word breaker
    // and screen caret, while this class keeps the ownership.
    TTestVorEdit() {
        store_ = std::make_unique<TVorEditStringList>();
        store_->AttachVorEdit(this);
        manager_ = std::make_unique<TVorTextViewsManager>(store_.get(), TVorTopViewChangedEvent());
        // The manager owns the layer; top_ merely points to it and is valid as long as the manager
        // lives. The cast holds because the view added is a TTabLayer.
        top_ = static_cast<TTabLayer*>(manager_->AddTextView(std::make_unique<TTabLayer>()));
        caret_ = std::make_unique<TVorEditCaret>();
        caret_->SetLines(top_);
        caret_->IncFollowEdits();
        selection_ = std::make_unique<TVorEditSelection>(top_, true);
        selection_->SetCaret(caret_.get());
        SetSelectionObject(selection_.get());
        wordBreaker_ = std::make_unique<TVorWordBreaker>();
        SetWordBreakerObject(wordBreaker_.get());
        marks_ = std::make_unique<TVorEditMarkList>(this, top_);
        screenCaret_ = std::make_unique<TVorEditScreenCaret>(this);
        SetScreenCaretObject(screenCaret_.get());
    }
    ~TTestVorEdit() override {
        // The screen caret goes while its window is still whole; marks and
        // selection go before the lines they follow.
        SetScreenCaretObject(nullptr);
        // Freed only after the base's pointer has been cleared, so the base is not left with a
        // dangling one. The selection and word breaker below follow the same pattern.
        screenCaret_.reset();
        marks_.reset();
        SetSelectionObject(nullptr);
        selection_.reset();
        caret_.reset();
        SetWordBreakerObject(nullptr);
        wordBreaker_.reset();
        // This ends the view that top_ points to. It comes after the caret, selection and marks,
        // which were given that view, and before the store beneath it.
        manager_.reset();
        // The store was told about this editor in the constructor and must forget it before both
        // go.
        store_->DetachVorEdit(this);
        store_.reset();
    }

    // Replaces the text (one line per entry) without undo.
    void SetText(const std::vector<std::string>& text) {
        store_->Clear();
        for (const std::string& s : text) store_->Add(s);
    }
    std::vector<std::string> Text() const {
        std::vector<std::string> out;
        // Read from the store and not from the top view, so the tests see the text as stored.
        for (int32_t i = 0; i < store_->GetCount(); ++i) out.push_back(store_->GetString(i));
        return out;
    }
    TTabLayer* Top() const { return top_; }

    // What the tests look at.
    std::vector<TVorStatusChanges> statusReports;
    // Goes up by one for each call of InvalidateGutterLines, including those that come through
    // InvalidateGutter.
    int gutterInvalidations = 0;

    // ---- owned objects and properties
    TVorEditMarkupManager* GetMarkupManager() override { return nullptr; }
    TVorStrings* GetLines() override { return store_.get(); }
    // The redo list is asked with the same question as the undo list: whether it holds something
    // to take back.
    bool GetCanRedo() override { return store_->GetRedoList()->CanUndo(); }
    bool GetCanUndo() override { return store_->GetUndoList()->CanUndo(); }
    TVorEditCaret* GetCaret() override { return caret_.get(); }
    bool GetModified() override { return store_->Modified(); }
    TVorCustomHighlighter* GetHighlighter() override { return nullptr; }
    TVorEditMarkList* GetMarks() override { return marks_.get(); }
    TVorSelectedColor* GetSelectedColor() override { return nullptr; }
    TVorTextViewsManager* GetTextViewsManager() override { return manager_.get(); }
    void SetLines(TVorStrings* value) override {
        // A null list leaves the text as it is. Otherwise the lines are added to the editor's own
        // store, and the caller's list does not become the store.
        if (value == nullptr) return;
        store_->Clear();
        store_->AddStrings(*value);
    }
    TVorEditStrings* GetViewedTextBuffer() override { return top_; }
    TVorEditFoldedView* GetFoldedTextBuffer() override { return nullptr; }
    TVorEditStringList* GetTextBuffer() override { return store_.get(); }
    TVorSurfaceManager* GetPaintArea() override { return nullptr; }
    void SetModified(bool value) override { store_->SetModified(value); }
    void StatusChanged(TVorStatusChanges changes) override {
        // Changes are merged before the test for emptiness, so a call that brings nothing, with
        // nothing pending, reaches no handler and leaves no report.
        pending_ |= changes;
        if (pending_.Empty()) return;
        // The bits select which handlers run, against the filter given at registration. The report
        // is recorded only afterwards, so a handler looking at statusReports does not yet find the
        // current one.
        statusHandlers_.CallNotifyEvents(pending_.Bits(), static_cast<TVorObject*>(this), pending_);
        statusReports.push_back(pending_);
        pending_ = {};
    }
    void SetOptions(TVorEditorOptions value) override {
        // Sanitized before the comparison, so a request that comes down to the options already set
        // causes no report.
        value = SanitizeEditorOptions(value);
        if (value == Options()) return;
        // Exclusive or leaves exactly the options that flipped: 0110 against 0011 gives 0101.
        const TVorEditorOptions changed = TVorEditorOptions::FromBits(value.Bits() ^ Options().Bits());
        // Stored before the mouse options are set, because SetMouseOptions reads Options() and
        // writes back a changed set.
        StoreOptions(value);
        TVorEditorMouseOptions mouse = MouseOptions();
        for (const TVorMouseOptionMirror& m : VorMouseOptionMirrors) {
            // Mirrors of options that did not flip are skipped, so a mouse option set on its own
            // keeps its value.
            if (!changed.Contains(m.option)) continue;
            if (value.Contains(m.option))
                mouse.Include(m.mouse);
            else
                mouse.Exclude(m.mouse);
        }
        SetMouseOptions(mouse);
        // SetMouseOptions may have stored a reduced set in between; this makes the requested value
        // final.
        StoreOptions(value);
        // When a mirrored mouse option changes too, SetMouseOptions has already reported, so one
        // call can leave two scOptions reports.
        StatusChanged({scOptions});
    }
    void SetOptions2(TVorEditorOptions2 value) override {
        if (value == Options2()) return;
        StoreOptions2(value);
        StatusChanged({scOptions});
    }
    // The mirror works one way here: switching a mouse option off removes its editor option, but
    // switching one on does not add it.
    void SetMouseOptions(TVorEditorMouseOptions value) override {
        if (value == MouseOptions()) return;
        TVorEditBase::SetMouseOptions(value);
        TVorEditorOptions options = Options();
        for (const TVorMouseOptionMirror& m : VorMouseOptionMirrors)
            if (!value.Contains(m.mouse)) options.Exclude(m.option);
        StoreOptions(options);
        StatusChanged({scOptions});
    }
    void SetSelectedColor(TVorSelectedColor*) override {}

    // ---- metrics: no text area
    int32_t GetCharsInWindow() override { return -1; }
    int32_t GetCharWidth() override { return -1; }
    int32_t GetLeftChar() override { return -1; }
    int32_t GetLineHeight() override { return -1; }
    int32_t GetLinesInWindow() override { return -1; }
    int32_t GetTopLine() override { return -1; }
    void SetLeftChar(int32_t) override {}
    void SetTopLine(int32_t) override {}

    // ---- selection
    TPoint GetBlockBegin() override { return selection_->FirstLineBytePos(); }
    TPoint GetBlockEnd() override { return selection_->LastLineBytePos(); }
    int32_t GetSelEnd() override { return 0; }
    int32_t GetSelStart() override { return 0; }
    void SetBlockBegin(TPoint value) override { selection_->SetStartLineBytePos(value); }
    void SetBlockEnd(TPoint value) override { selection_->SetEndLineBytePos(value); }
    void SetSelEnd(int32_t) override {}
    void SetSelStart(int32_t) override {}
    void SetSelText(const std::string& value) override { selection_->SetSelText(value); }

    TVorEditMouseActions* GetMouseActions() override { return nullptr; }
    TVorEditMouseActions* GetMouseSelActions() override { return nullptr; }
    TVorEditMouseActions* GetMouseTextActions() override { return nullptr; }
    void SetMouseActions(TVorEditMouseActions*) override {}
    void SetMouseSelActions(TVorEditMouseActions*) override {}
    void SetMouseTextActions(TVorEditMouseActions*) override {}

    // ---- caret
    int32_t GetCaretX() override { return caret_->CharPos(); }
    int32_t GetCaretY() override { return caret_->LinePos(); }
    TPoint GetCaretXY() override { return caret_->LineCharPos(); }
    void SetCaretX(int32_t value) override { caret_->SetCharPos(value); }
    void SetCaretY(int32_t value) override { caret_->SetLinePos(value); }
    void SetCaretXY(TPoint value) override { caret_->SetLineCharPos(value); }
    // The logical pair uses the caret's byte position, the pair above its character position;
    // after a tab the two can differ.
    TPoint GetLogicalCaretXY() override { return caret_->LineBytePos(); }
    void SetLogicalCaretXY(TPoint value) override { caret_->SetLineBytePos(value); }

    TVorObject* GetGutterOfPartList(TVorObjectList*) override { return nullptr; }
    int32_t GetCaretPixelX() override { return -1; }
    int32_t GetCaretPixelY() override { return -1; }
    int32_t ScreenRowToRow(int32_t screenRow, bool) override { return screenRow + 1; }
    int32_t RowToScreenRow(int32_t line) override { return line - 1; }
    TPoint ScreenXYToTextXY(TPoint p, bool) override { return p; }
    TPoint TextXYToScreenXY(TPoint p) override { return p; }
    void GetWordBoundsAt(TPoint xy, int32_t& startX, int32_t& endX) override {
        // An empty range at the asked column is the answer for no word, and it stands for each
        // early return below.
        startX = endX = xy.x;
        // Lines count from 1, so this must come before the lookup with xy.y - 1.
        if (xy.y < 1 || xy.y > store_->GetCount()) return;
        const std::string line = top_->GetString(xy.y - 1);
        if (!wordBreaker_->IsInWord(line, xy.x)) return;
        startX = wordBreaker_->PrevWordStart(line, xy.x, true);
        endX = wordBreaker_->NextWordEnd(line, xy.x, true);
    }
    std::string GetWordAt(TPoint) override { return {}; }
    void UpdateMouseCursor() override {}

    // ---- undo and updates
    void BeginUndoBlock() override { store_->GetUndoList()->BeginBlock(); }
    // Updates are not batched: a status change inside BeginUpdate and EndUpdate is still sent at
    // once.
    void BeginUpdate(bool) override {}
    void EndUndoBlock() override { store_->GetUndoList()->EndBlock(); }
    void EndUpdate() override {}
    void ClearUndo() override {
        // Both lists are emptied, so afterwards neither undo nor redo has anything left to offer.
        store_->GetUndoList()->Clear();
        store_->GetRedoList()->Clear();
    }
    void Redo() override {}
    void Undo() override {}

    // A position of -1, -1 stands for no bracket found; the two variants below give the same fixed
    // answer.
    TPoint FindMatchingBracket() override { return {-1, -1}; }
    TPoint FindMatchingBracketPhys(TPoint, bool, bool, bool, bool) override { return {-1, -1}; }
    TPoint FindMatchingBracketLogical(TPoint, bool, bool, bool, bool, int32_t) override { return {-1, -1}; }

    // ---- handlers (only the status handlers are kept)
    void RegisterCommandHandler(const THookedCommandEvent&, void*, THookedCommandPhases) override {}
    void UnregisterCommandHandler(const THookedCommandEvent&) override {}
    void RegisterMouseActionSearchHandler(const TVorMouseActionSearchProc&) override {}
    void UnregisterMouseActionSearchHandler(const TVorMouseActionSearchProc&) override {}
    void RegisterMouseActionExecHandler(const TVorMouseActionExecProc&) override {}
    void UnregisterMouseActionExecHandler(const TVorMouseActionExecProc&) override {}
    void RegisterKeyTranslationHandler(const TVorKeyTranslationEvent&) override {}
    void UnregisterKeyTranslationHandler(const TVorKeyTranslationEvent&) override {}
    void RegisterUndoRedoItemHandler(const TVorUndoRedoItemEvent&) override {}
    void UnregisterUndoRedoItemHandler(const TVorUndoRedoItemEvent&) override {}
    void RegisterStatusChangedHandler(const TVorStatusChangeEvent& handler, TVorStatusChanges changes) override {
        // The bits kept here are what StatusChanged matches its pending changes against. Removal
        // needs the handler alone, without the mask.
        statusHandlers_.AddWithFilter(handler, changes.Bits());
    }
    void UnregisterStatusChangedHandler(const TVorStatusChangeEvent& handler) override {
        statusHandlers_.Remove(handler);
    }
    void RegisterBeforeMouseDownHandler(const TVorMouseDownEvent&) override {}
    void UnregisterBeforeMouseDownHandler(const TVorMouseDownEvent&) override {}
    void RegisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent&) override {}
    void UnregisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent&) override {}
    void RegisterBeforeKeyDownHandler(const TVorKeyDownEvent&) override {}
    void UnregisterBeforeKeyDownHandler(const TVorKeyDownEvent&) override {}
    void RegisterBeforeKeyUpHandler(const TVorKeyDownEvent&) override {}
    void UnregisterBeforeKeyUpHandler(const TVorKeyDownEvent&) override {}
    void RegisterBeforeKeyPressHandler(const TVorKeyPressEvent&) override {}
    void UnregisterBeforeKeyPressHandler(const TVorKeyPressEvent&) override {}
    void RegisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent&) override {}
    void UnregisterBeforeUtf8KeyPressHandler(const TVorUtf8KeyPressEvent&) override {}
    void RegisterPaintEventHandler(const TVorPaintEventHandler&, uint32_t) override {}
    void UnregisterPaintEventHandler(const TVorPaintEventHandler&) override {}
    void RegisterScrollEventHandler(const TVorScrollEventHandler&, uint32_t) override {}
    void UnregisterScrollEventHandler(const TVorScrollEventHandler&) override {}

    // A non-empty range counts as a link, so the equal bounds that GetWordBoundsAt gives outside a
    // word do not.
    bool IsLinkAt(int32_t, int32_t startX, int32_t endX) override { return startX != endX; }
    void InvalidateGutter() override { InvalidateGutterLines(-1, -1); }
    void InvalidateLine(int32_t) override {}
    void InvalidateGutterLines(int32_t, int32_t) override { ++gutterInvalidations; }
    void InvalidateLines(int32_t, int32_t) override {}
    int32_t GetLineState(int32_t) override { return 0; }
    // The conversions go through the top view, so their results follow its TabWidth.
    TPoint LogicalToPhysicalPos(TPoint p) override { return top_->LogicalToPhysicalPos(p); }
    int32_t LogicalToPhysicalCol(const std::string& line, int32_t lineIndex, int32_t byteX) override {
        return top_->LogicalToPhysicalCol(line, lineIndex, byteX);
    }
    TPoint PhysicalToLogicalPos(TPoint p) override { return top_->PhysicalToLogicalPos(p); }
    int32_t PhysicalToLogicalCol(const std::string& line, int32_t lineIndex, int32_t physX) override {
        return top_->PhysicalToLogicalCol(line, lineIndex, physX);
    }
    int32_t PhysicalLineLength(const std::string& line, int32_t lineIndex) override {
        // Takes the column just after the last byte and steps back one. With tab width 8, "a", a
        // tab and "b" make 3 bytes; byte column 4 maps to column 10, so the length is 9. An empty
        // line gives 1 - 1 = 0.
        return LogicalToPhysicalCol(line, lineIndex, static_cast<int32_t>(line.size()) + 1) - 1;
    }

private:
    std::unique_ptr<TVorEditStringList> store_;
    std::unique_ptr<TVorTextViewsManager> manager_;
    // Not owned; the layer belongs to manager_.
    TTabLayer* top_ = nullptr;
    std::unique_ptr<TVorEditCaret> caret_;
    std::unique_ptr<TVorEditSelection> selection_;
    std::unique_ptr<TVorWordBreaker> wordBreaker_;
    std::unique_ptr<TVorEditMarkList> marks_;
    std::unique_ptr<TVorEditScreenCaret> screenCaret_;
    // Holds changes only while StatusChanged runs and is empty again when it returns.
    TVorStatusChanges pending_;
    TVorFilteredMethodList<void(TVorObject*, TVorStatusChanges)> statusHandlers_;
};

}  // namespace vor::test
