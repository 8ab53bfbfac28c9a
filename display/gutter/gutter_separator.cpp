/*
 * Draws a vertical line at either side of its gutter part, over the part's background. A new
 * offset, side or width is reported through DoChange; setting the same value does nothing.
 */
#include "display/gutter/gutter_separator.h"

#include <algorithm>

namespace vor {

TVorGutterSeparator::TVorGutterSeparator(TVorObject* owner) : TVorGutterPartBase(owner) {
    MarkupInfo().SetBackground(clWhite);
    MarkupInfo().SetForeground(clGray);
}

void TVorGutterSeparator::SetLineOffset(int32_t value) {
    if (lineOffset_ == value) return;
    lineOffset_ = value;
    DoChange();
}

void TVorGutterSeparator::SetLineOnRight(bool value) {
    if (lineOnRight_ == value) return;
    lineOnRight_ = value;
    DoChange();
}

void TVorGutterSeparator::SetLineWidth(int32_t value) {
    if (lineWidth_ == value) return;
    lineWidth_ = value;
    DoChange();
}

void TVorGutterSeparator::PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t, int32_t) {
    PaintBackground(canvas, clip);
    const int32_t base = Left() + LeftOffset();
    int32_t left;
    int32_t right;
    // The offset is measured inwards from the chosen side. With base 40, part width 2, offset 0
    // and line width 1, the right-side line spans x from 41 to 42.
    if (lineOnRight_) {
        right = std::min(clip.right, base + Width() - lineOffset_);
        left = std::max(clip.left, base + Width() - lineOffset_ - lineWidth_);
    } else {
        left = std::max(clip.left, base + lineOffset_);
        right = std::min(clip.right, base + lineOffset_ + lineWidth_);
    }
    // Nothing is left to fill when the line lies outside the clip or has no width.
    if (left >= right) return;
    canvas.SetBrush(TVorBrush{MarkupInfo().Foreground(), TBrushStyle::bsSolid});
    canvas.FillRect(TRect{left, clip.top, right, clip.bottom});
}

}  // namespace vor
