#pragma once
// The line-number column: the number of the text line on the first row of
// each line, right-aligned in as many cells as the line count needs (at
// least DigitCount), optionally only every n-th number (the others show a
// dot, every fifth a dash), with leading zeros or counting from 0.

#include <cstdint>
#include <functional>
#include <string>

#include "display/gutter/gutter_base.h"
#include "text/display_view.h"

namespace vor {

class TVorEditStrings;
class TVorGutterLineNumber;

// What the row of a formatted line number shows.
struct TVorEditGutterLineInfo {
    bool NumberHidden = false;  // a dot or dash instead of the number
    int32_t ViewLine = 0;       // 0-based view index of the row
    TVorLineRange ViewRange;    // first and last view index of the text line
};

// (sender, line, out text, row info): supplies the text of a row.
using TVorEditGetGutterLineTextEvent =
    std::function<void(TVorGutterLineNumber* sender, int32_t line, std::string& text, const TVorEditGutterLineInfo& info)>;

// The line-number column's own bindings: none, so that clicks fall through
// to the gutter's.
class TVorEditMouseActionsLineNum : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions) override { Clear(); }
};

class TVorGutterLineNumber : public TVorGutterPartBase {
public:
    explicit TVorGutterLineNumber(TVorObject* owner);
    // Leaves the text view's and the drawer's handler lists.
    ~TVorGutterLineNumber() override;
    const char* ClassName() const override { return "TVorGutterLineNumber"; }

    void Assign(const TVorObject* source) override;

    int32_t DigitCount() const { return digitCount_; }
    // Kept within 2 .. 99.
    void SetDigitCount(int32_t value);
    int32_t ShownDigitCount() const { return shownDigitCount_; }
    int32_t ShowOnlyLineNumbersMultiplesOf() const { return showOnlyLineNumbersMultiplesOf_; }
    void SetShowOnlyLineNumbersMultiplesOf(int32_t value);
    bool LeadingZeros() const { return leadingZeros_; }
    void SetLeadingZeros(bool value);
    bool ZeroStart() const { return zeroStart_; }
    void SetZeroStart(bool value);
    const TVorEditGetGutterLineTextEvent& OnFormatLineNumber() const { return onFormatLineNumber_; }
    void SetOnFormatLineNumber(TVorEditGetGutterLineTextEvent handler) { onFormatLineNumber_ = std::move(handler); }

    void SetAutoSize(bool value) override;
    void SetVisible(bool value) override;
    // The shown cells times the drawer's cell width, plus one pixel.
    int32_t PreferedWidthAtCurrentPPI() override;

    // The row text of a line (1-based).
    std::string LineNumberText(int32_t line, bool numberHidden) const;
    // Adapts the shown cells to the digits of the line count.
    void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) override;
    bool ShowsHighlighting() const override { return false; }

protected:
    void Init() override;
    std::unique_ptr<TVorEditMouseInternalActions> CreateMouseActions() override;

private:
    void TextBufferChanged(TVorObject* sender);
    void FontChanged(TVorObject* sender);
    void RecomputeWidth();

    TheTextDrawer* textDrawer_ = nullptr;   // the gutter's, not owned
    TVorEditStrings* watchedView_ = nullptr;  // where the handlers are registered
    int32_t digitCount_ = 2;
    int32_t shownDigitCount_ = 2;
    int32_t showOnlyLineNumbersMultiplesOf_ = 1;
    bool leadingZeros_ = false;
    bool zeroStart_ = false;
    TVorEditGetGutterLineTextEvent onFormatLineNumber_;
};

}  // namespace vor
