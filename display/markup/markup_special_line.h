#pragma once
// Colours whole rows: the caret's line (the current-line highlight) and any
// line that the application's events declare special. A special row is
// coloured over its whole width, the area after its text included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/object.h"
#include "model/edit_markup.h"

namespace vor {

// (sender, line, var special, var foreground, var background).
using TSpecialLineColorsEvent =
    std::function<void(TVorObject* sender, int32_t line, bool& special, TColor& fg, TColor& bg)>;
// (sender, line, var special, colour set to fill).
using TSpecialLineMarkupEvent =
    std::function<void(TVorObject* sender, int32_t line, bool& special, TVorSelectedColor* markup)>;

class TVorEditMarkupSpecialLine : public TVorEditMarkup {
public:
    explicit TVorEditMarkupSpecialLine(TVorEditBase* edit = nullptr);
    ~TVorEditMarkupSpecialLine() override;

    // The current-line colours; background and foreground none at first.
    TVorSelectedColor& LineHighlightInfo() { return *lineHighlightInfo_; }
    TSpecialLineColorsEvent OnSpecialLineColors;
    TSpecialLineMarkupEvent OnSpecialLineMarkup;

    // The current-line colours have a background or a foreground.
    bool HasLineHighlight() const;
    // Follows the caret: repaints the line that lost the highlight and the
    // one that got it.
    void InvalidateLineHighlight();
    // The row being painted is special.
    bool SpecialLine() const { return specialLine_; }
    // The caret line painted as current line; -1 none.
    int32_t HighlightedLine() const { return highlightedLine_; }

    void DoEnabledChanged(TVorObject* sender) override;
    void DoCaretChanged(TVorObject* sender) override;
    void DoTopLineChanged(int32_t oldTopLine) override;
    void DoLinesInWindoChanged(int32_t oldLinesInWindow) override;
    void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    // Enabled, not disabled for the moment, and an event or the current-line
    // colours give it something to show (its own colour set is per row).
    bool RealEnabled() override;
    void PrepareMarkupForRow(int32_t row) override;
    TVorSelectedColor* GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                  const TVorTokenRtlInfo& rtlInfo) override;
    void GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol, const TVorTokenRtlInfo& rtlInfo,
                                     int32_t& nextPhys, int32_t& nextLog) override;
    TVorSelectedColor* GetMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol) override;
    std::string ClassName() const override { return "TVorEditMarkupSpecialLine"; }

protected:
    bool HandlesCaretChanges() const override { return true; }

private:
    void LineHighlightChanged(TVorObject* sender);
    TVorSelectedColor* RowColors();

    std::unique_ptr<TVorSelectedColor> lineHighlightInfo_;
    bool specialLine_ = false;
    int32_t highlightedLine_ = -1;
};

}  // namespace vor
