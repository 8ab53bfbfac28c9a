#pragma once
// Marks the bracket at the caret and its partner. The bracket characters
// are ( ) [ ] { } and the two quotes; the partner comes from the editor's
// bracket matcher. A bracket without partner marks nothing. A bracket left
// of the caret is preferred over one right of it.

#include <cstdint>
#include <string>

#include "base/int_helpers.h"
#include "model/edit_markup.h"

namespace vor {

// How far the markup looks for a bracket's partner, in lines. The markup is
// asked again at every caret move and edit; an unmatched bracket would
// otherwise send it through the rest of a large text each time. A pair this
// far apart cannot be seen together anyway; the match-bracket command still
// searches the whole text.
inline constexpr int32_t kBracketMarkupSearchLines = 1000;

enum class TVorEditBracketHighlightStyle : uint8_t { sbhsLeftOfCursor = 0, sbhsRightOfCursor = 1, sbhsBoth = 2 };
using enum TVorEditBracketHighlightStyle;

class TVorEditMarkupBracket : public TVorEditMarkup {
public:
    explicit TVorEditMarkupBracket(TVorEditBase* edit = nullptr);

    // The bracket that comes first in the text and its partner, as (byte
    // column, line); line -1 = none.
    TPoint BracketA() const { return bracketA_; }
    TPoint BracketB() const { return bracketB_; }
    TVorEditBracketHighlightStyle HighlightStyle() const { return highlightStyle_; }
    void SetHighlightStyle(TVorEditBracketHighlightStyle value);
    bool NeedUpdate() const { return needUpdate_; }

    // The bracket at the caret (byte column, line) and its partner, in the
    // order found; both line -1 when there is no pair.
    virtual void FindMatchingBracketPair(TPoint caret, TPoint& bracketA, TPoint& bracketB);
    // Recomputes the pair and repaints the lines whose marks changed; only
    // notes the need while painting is locked or the editor is hidden.
    void UpdateBracket();

    void DoEnabledChanged(TVorObject* sender) override;
    void DoCaretChanged(TVorObject* sender) override;
    void DoTopLineChanged(int32_t oldTopLine) override;
    void DoLinesInWindoChanged(int32_t oldLinesInWindow) override;
    void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void DoVisibleChanged(bool visible) override;
    void DecPaintLock() override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    std::string ClassName() const override { return "TVorEditMarkupBracket"; }

protected:
    bool HandlesCaretChanges() const override { return true; }

private:
    TPoint bracketA_{-1, -1};
    TPoint bracketB_{-1, -1};
    TVorEditBracketHighlightStyle highlightStyle_ = sbhsBoth;
    bool needUpdate_ = false;
};

// Whether the markups may compute and repaint now: the editor is shown (a
// Qt widget has its window from its construction on), or there is none.
bool MarkupEditorShowing(const TVorEditBase* edit);

}  // namespace vor
