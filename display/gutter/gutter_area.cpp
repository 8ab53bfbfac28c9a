/*
 * Translates between the pixels of the editor window and the rows of a gutter. Paint requests
 * become screen row numbers for the gutter, and ranges of text lines become rectangles to
 * invalidate. Both directions share one geometry: row height, top view line and row count come
 * from the text area when there is one, else from the editor.
 */
#include "display/gutter/gutter_area.h"

#include <algorithm>

#include "display/gutter/gutter.h"
#include "display/text_area.h"
#include "model/edit_base.h"
#include "text/display_view.h"
#include "text/edit_strings.h"

namespace vor {

TVorGutterArea::TVorGutterArea(TVorEditBase* editor) : TVorSurfaceWithText(editor), editor_(editor) {}

TVorGutterArea::~TVorGutterArea() {
    // The gutter may meanwhile be linked to another area, so its pointer is cleared only while it
    // still names this one.
    if (gutter_ != nullptr && gutter_->GutterArea() == this) gutter_->SetGutterArea(nullptr);
}

void TVorGutterArea::SetGutter(TVorGutter* gutter) {
    if (gutter == gutter_) return;
    if (gutter_ != nullptr && gutter_->GutterArea() == this) gutter_->SetGutterArea(nullptr);
    gutter_ = gutter;
    if (gutter_ != nullptr) gutter_->SetGutterArea(this);
}

TRect TVorGutterArea::TextBounds() const {
    if (const TVorTextArea* area = GetTextArea()) return area->TextBounds();
    return Bounds();
}

int32_t TVorGutterArea::LineHeight() const {
    if (const TVorTextArea* area = GetTextArea()) return std::max(0, area->LineHeight());
    return editor_ != nullptr ? std::max(0, editor_->GetLineHeight()) : 0;
}

int32_t TVorGutterArea::TopViewLine() const {
    if (const TVorTextArea* area = GetTextArea()) return area->TopLine();
    if (editor_ == nullptr) return 1;
    const int32_t topLine = editor_->GetTopLine();
    TVorEditStrings* view = editor_->GetViewedTextBuffer();
    if (topLine < 1 || view == nullptr) return 1;
    // A top line hidden by a fold at the start shows the first view line.
    return std::max(1, view->TextToViewIndex(topLine - 1) + 1);
}

int32_t TVorGutterArea::LinesInWindow() const {
    if (const TVorTextArea* area = GetTextArea()) return std::max(0, area->LinesInWindow());
    return editor_ != nullptr ? std::max(0, editor_->GetLinesInWindow()) : 0;
}

void TVorGutterArea::DoPaint(TVorCanvas& canvas, const TRect& clip) {
    if (gutter_ == nullptr) return;
    const int32_t h = LineHeight();
    if (h <= 0) return;
    const int32_t firstLine = std::max(0, (clip.top - Top()) / h);
    // clip.bottom is exclusive, hence the -1: with 20-pixel rows and Top() at 0, a clip from 30 to
    // 60 gives rows 1 to 2.
    const int32_t lastLine = std::min((clip.bottom - Top() - 1) / h, LinesInWindow() + 1);
    gutter_->Paint(canvas, *this, clip, firstLine, lastLine);
}

void TVorGutterArea::InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    TRect rect = Bounds();
    const TRect text = TextBounds();
    const int32_t h = LineHeight();
    const int32_t topLine = TopViewLine();
    TVorDisplayView* view = DisplayView();
    TVorEditStrings* lines = editor_ != nullptr ? editor_->GetViewedTextBuffer() : nullptr;
    // One text line can cover several view lines, so a range is returned; without a display view
    // it shrinks to a single line.
    auto viewRange = [&](int32_t textLine) -> TVorLineRange {
        if (view != nullptr) return view->TextToViewIndex(textLine);
        const int32_t v = lines != nullptr ? lines->TextToViewIndex(textLine) : textLine;
        return TVorLineRange{v, v};
    };
    TVorLineRange firstRange{};
    if (firstTextLine >= 0) {
        firstRange = viewRange(firstTextLine);
        rect.top = std::max(text.top, (firstRange.Top + screenLineOffset - topLine + 1) * h + text.top);
    }
    if (lastTextLine >= 0) {
        const TVorLineRange lastRange = lastTextLine == firstTextLine ? firstRange : viewRange(lastTextLine);
        rect.bottom = std::min(text.bottom, (lastRange.Bottom + screenLineOffset - topLine + 2) * h + text.top);
    }
    if (rect.top >= rect.bottom || rect.left >= rect.right || Owner() == nullptr) return;
    if (!Owner()->InvalidatingHighlightingOnly() || gutter_ == nullptr) {
        Owner()->InvalidateRect(rect);
        return;
    }
    // A change of the highlighting alone repaints only the parts that show
    // it.
    for (const auto& [left, right] : gutter_->HighlightingColumns(*this)) {
        const TRect column{std::max(left, rect.left), rect.top, std::min(right, rect.right), rect.bottom};
        if (column.left < column.right) Owner()->InvalidateRect(column);
    }
}

void TVorGutterArea::Assign(const TVorSurface& source) {
    TVorSurfaceWithText::Assign(source);
    if (const auto* src = dynamic_cast<const TVorGutterArea*>(&source)) gutter_ = src->gutter_;
}

}  // namespace vor
