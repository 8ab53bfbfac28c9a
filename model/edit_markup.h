#pragma once
// Markups: sources of colour overrides for ranges of text (the selection,
// matching brackets, the current line, every match of a term ...). Each
// markup owns one colour set and answers, for one text row and a column
// range, whether its colours apply there and where its next colour change
// lies. The painter talks to the markup manager (display/markup), which is
// itself a markup that forwards every call to its list.
//
// The base lives with the editing model because the input-method support
// makes selection markups of its own; the manager and the editor's other
// markups derive from it in the display layer.
//
// Rows in the paint protocol are 1-based text lines; a returned column of
// -1 means none. The protocol per paint request: BeginMarkup; per row
// PrepareMarkupForRow, then per piece GetNextMarkupColAfterRowCol (when the
// last boundary was reached) and MergeMarkupAttributeAtRowCol, after the
// text MergeMarkupAttributeAtWrapEnd, then FinishMarkupForRow; EndMarkup.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/method_list.h"
#include "base/object.h"
#include "highlight/selected_color.h"

namespace vor {

class TVorEditBase;
class TVorEditCaret;
class TVorEditSelection;
class TVorEditStrings;

// A column inside a painted row: screen cell (from 1), byte column (from 1)
// and the cell within a character that covers several (0 at its start).
struct TVorTokenBound {
    int32_t PhysicalColumn = -1;
    int32_t LogicalColumn = -1;
    int32_t CellOffset = 0;

    TVorColumnBound AsColumnBound() const { return TVorColumnBound{PhysicalColumn, LogicalColumn, CellOffset}; }
    friend bool operator==(const TVorTokenBound&, const TVorTokenBound&) = default;
};

// The right-to-left run being painted.
struct TVorTokenRtlInfo {
    bool RightToLeft = false;
    int32_t LeftPhysical = 0;
    int32_t RightPhysical = 0;
    int32_t FirstLogical = 0;
    int32_t LastLogical = 0;
    friend bool operator==(const TVorTokenRtlInfo&, const TVorTokenRtlInfo&) = default;
};

// The editor's operation that schedules a repaint of a line range.
using TVorInvalidateLinesMethod = TVorMethod<void(int32_t firstLine, int32_t lastLine)>;

class TVorEditMarkup : public TVorObject {
public:
    explicit TVorEditMarkup(TVorEditBase* edit = nullptr);
    ~TVorEditMarkup() override;
    TVorEditMarkup(const TVorEditMarkup&) = delete;
    TVorEditMarkup& operator=(const TVorEditMarkup&) = delete;

    // The colours this markup draws with; the owner may change them at any
    // time (every change reaches DoMarkupChanged).
    TVorSelectedColor& MarkupInfo() { return *markupInfo_; }
    const TVorSelectedColor& MarkupInfo() const { return *markupInfo_; }

    TVorEditStrings* Lines() const { return lines_; }
    TVorEditCaret* Caret() const { return caret_; }
    int32_t TopLine() const { return topLine_; }
    int32_t LinesInWindow() const { return linesInWindow_; }
    TVorEditBase* VorEdit() const { return vorEdit_; }
    int32_t PaintLock() const { return paintLock_; }
    int32_t TempDisableCount() const { return tempDisableCount_; }
    const TVorInvalidateLinesMethod& InvalidateLinesMethod() const { return invalidateLinesMethod_; }

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsTempDisabled() const { return tempDisableCount_ > 0; }
    void IncTempDisable() { ++tempDisableCount_; }
    void DecTempDisable() {
        if (tempDisableCount_ > 0) --tempDisableCount_;
    }
    // Calls the stored repaint method (nothing without one).
    void InvalidateVorLines(int32_t firstLine, int32_t lastLine);
    // The editor's text line on a screen row, at most the line count.
    int32_t ScreenRowToRow(int32_t screenRow);

    // ---- context, set by the manager
    virtual void SetInvalidateLinesMethod(const TVorInvalidateLinesMethod& method);
    virtual void SetLines(TVorEditStrings* lines);
    virtual void SetTopLine(int32_t line);
    virtual void SetLinesInWindow(int32_t count);
    virtual void SetCaret(TVorEditCaret* caret);

    // ---- hooks (empty here)
    virtual void DoEnabledChanged(TVorObject* sender);
    virtual void DoCaretChanged(TVorObject* sender);
    virtual void DoTopLineChanged(int32_t oldTopLine);
    virtual void DoLinesInWindoChanged(int32_t oldLinesInWindow);
    virtual void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff);
    virtual void DoMarkupChanged(TVorSelectedColor* markup);
    virtual void DoVisibleChanged(bool visible);

    // The manager frees the markups it owns when it goes.
    // A markup that someone else keeps (the input-method support's) is made
    // with SetOwnedByManager(false).
    virtual bool GetOwnedByManager() { return ownedByManager_; }
    void SetOwnedByManager(bool value) { ownedByManager_ = value; }

    // ---- the paint protocol
    virtual void PrepareMarkupForRow(int32_t row);
    virtual void FinishMarkupForRow(int32_t row);
    virtual void BeginMarkup();
    virtual void EndMarkup();
    // The colour set for a token starting at startCol in row, or nullptr.
    virtual TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                          const TVorTokenRtlInfo& rtlInfo) = 0;
    // The first column after startCol where this markup's colouring starts
    // or ends; -1 for none.
    virtual void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                             const TVorTokenRtlInfo& rtlInfo, int32_t& nextPhys,
                                             int32_t& nextLog) = 0;
    virtual void MergeMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                              const TVorTokenBound& endCol, const TVorTokenRtlInfo& rtlInfo,
                                              TVorSelectedColorMergeResult& markup);
    virtual TVorSelectedColor* GetMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol);
    virtual void MergeMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol,
                                               TVorSelectedColorMergeResult& markup);
    virtual void TextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff);
    virtual void IncPaintLock();
    virtual void DecPaintLock();
    // Enabled, not disabled for the moment, and the colour set shows
    // something.
    virtual bool RealEnabled();

    // The class name in diagnostics.
    virtual std::string ClassName() const { return "TVorEditMarkup"; }

protected:
    // Whether the class reacts to caret changes (overrides DoCaretChanged):
    // only such markups are registered with the caret.
    virtual bool HandlesCaretChanges() const { return false; }

private:
    TVorNotifyEvent CaretHandler() { return TVorNotifyEvent(this, &TVorEditMarkup::CaretChangedCallback); }
    void CaretChangedCallback(TVorObject* sender) { DoCaretChanged(sender); }
    void MarkupInfoChanged(TVorObject* sender);

    std::unique_ptr<TVorSelectedColor> markupInfo_;
    TVorEditStrings* lines_ = nullptr;  // not owned
    TVorEditCaret* caret_ = nullptr;    // not owned
    bool caretRegistered_ = false;
    int32_t topLine_ = 0;
    int32_t linesInWindow_ = 0;
    TVorEditBase* vorEdit_ = nullptr;  // not owned
    TVorInvalidateLinesMethod invalidateLinesMethod_;
    bool enabled_ = true;
    int32_t tempDisableCount_ = 0;
    int32_t paintLock_ = 0;
    bool ownedByManager_ = true;
};

// Colours the range of a selection (not owned; it must outlive the markup):
// in normal mode from the first point to the last, past the line end on
// every line but the last (with ColorTillEol only one cell past the text);
// in line mode whole lines including the area after the text; in column
// mode the block's byte columns on each line. A hidden selection of an
// unfocused editor (HideSelection) is not coloured.
//
// Two colour sets are kept besides the markup's own: the selection colours
// and the colours of an incremental search; a change of either copies the
// active one into the markup's own colour set.
class TVorEditMarkupSelection : public TVorEditMarkup {
public:
    explicit TVorEditMarkupSelection(TVorEditSelection* selection, TVorEditBase* edit = nullptr);
    ~TVorEditMarkupSelection() override;

    TVorEditSelection* Selection() const { return selection_; }
    bool ColorTillEol() const { return colorTillEol_; }
    void SetColorTillEol(bool value);
    TVorSelectedColor& MarkupInfoSelection() { return *markupInfoSelection_; }
    TVorSelectedColor& MarkupInfoIncr() { return *markupInfoIncr_; }
    bool UseIncrementalColor() const { return useIncrementalColor_; }
    void SetUseIncrementalColor(bool value);
    // The selected byte columns of the prepared row: [StartX, EndX); EndX
    // -1 means to the right edge of the row; both 0: nothing selected.
    int32_t StartX() const { return startX_; }
    int32_t EndX() const { return endX_; }

    void DoEnabledChanged(TVorObject* sender) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void PrepareMarkupForRow(int32_t row) override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    TVorSelectedColor* GetMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol) override;
    std::string ClassName() const override { return "TVorEditMarkupSelection"; }

private:
    // The selection is hidden because the editor has no focus.
    bool HiddenByFocus() const;
    bool ColumnOutside(int32_t column) const;
    void OwnColorChanged(TVorObject* sender);

    TVorEditSelection* selection_;
    bool colorTillEol_ = false;
    std::unique_ptr<TVorSelectedColor> markupInfoIncr_;
    std::unique_ptr<TVorSelectedColor> markupInfoSelection_;
    bool useIncrementalColor_ = false;
    int32_t startX_ = 0;
    int32_t endX_ = 0;
};

}  // namespace vor
