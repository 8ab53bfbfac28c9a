/*
 * Keeps two gutters and a text area in step with one display view, and turns ranges of text lines
 * into rectangles to repaint. The setters pass on what is already known and DoDisplayViewChanged
 * passes on what changes later, so the parts can be attached in any order. Their bounds are handed
 * out in BoundsChanged alone, which the width setters call too. InvalidateRows takes row height
 * and scroll position from the text area, which lets a gutter invalidate exactly the rows beside
 * the text.
 */
#include "display/surface_manager.h"

#include <algorithm>

#include "display/text_area.h"
#include "platform/custom_control.h"
#include "text/display_view.h"

namespace vor {

// The text area goes through the virtual SetTextArea, so a surface that overrides it rebinds its
// own children too. A source that knows no text area leaves the present one in place.
void TVorSurfaceWithText::Assign(const TVorSurface& source) {
    TVorSurface::Assign(source);
    if (const auto* src = dynamic_cast<const TVorSurfaceWithText*>(&source)) SetTextArea(src->GetTextArea());
}

void TVorSurfaceWithText::InvalidateRows(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    TRect rect = Bounds();
    TVorTextArea* area = GetTextArea();
    TVorDisplayView* view = DisplayView();
    if (area != nullptr && view != nullptr) {
        const TRect tb = area->TextBounds();
        const int64_t lh = area->LineHeight();
        const int64_t top = area->TopLine();
        TVorLineRange firstRange{0, 0};
        if (firstTextLine >= 0) {
            firstRange = view->TextToViewIndex(firstTextLine);
            const int64_t t = (firstRange.Top + screenLineOffset - top + 1) * lh + tb.top;
            rect.top = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(tb.top, t), INT32_MIN, INT32_MAX));
        }
        if (lastTextLine >= 0) {
            const TVorLineRange r = lastTextLine == firstTextLine ? firstRange : view->TextToViewIndex(lastTextLine);
            const int64_t b = (r.Bottom + screenLineOffset - top + 2) * lh + tb.top;
            rect.bottom = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(tb.bottom, b), INT32_MIN, INT32_MAX));
        }
    }
    // A range wholly above or below the window has its top capped at or past its bottom here, so
    // nothing is invalidated for it.
    if (rect.top < rect.bottom && rect.left < rect.right && Owner() != nullptr) Owner()->InvalidateRect(rect);
}

TVorSurfaceManager::TVorSurfaceManager(TVorCustomControl* owner) : TVorSurfaceWithText(owner) {}

TVorTextArea* TVorSurfaceManager::GetTextArea() const { return managedTextArea_; }

namespace {

void BindTextArea(TVorSurface* area, TVorTextArea* textArea) {
    if (auto* withText = dynamic_cast<TVorSurfaceWithText*>(area)) withText->SetTextArea(textArea);
}

}  // namespace

// Gutters are rebound even when area is null, so that neither keeps a pointer to the former text
// area.
void TVorSurfaceManager::SetTextArea(TVorTextArea* area) {
    if (area == managedTextArea_) return;
    managedTextArea_ = area;
    TVorSurfaceWithText::SetTextArea(area);
    if (area != nullptr) area->SetDisplayView(DisplayView());
    if (leftGutterArea_ != nullptr) BindTextArea(leftGutterArea_, area);
    if (rightGutterArea_ != nullptr) BindTextArea(rightGutterArea_, area);
}

void TVorSurfaceManager::SetLeftGutterArea(TVorSurface* area) {
    if (area == leftGutterArea_) return;
    leftGutterArea_ = area;
    if (area != nullptr) {
        area->SetDisplayView(DisplayView());
        BindTextArea(area, managedTextArea_);
    }
}

void TVorSurfaceManager::SetRightGutterArea(TVorSurface* area) {
    if (area == rightGutterArea_) return;
    rightGutterArea_ = area;
    if (area != nullptr) {
        area->SetDisplayView(DisplayView());
        BindTextArea(area, managedTextArea_);
    }
}

void TVorSurfaceManager::SetLeftGutterWidth(int32_t width) {
    if (width == leftGutterWidth_) return;
    leftGutterWidth_ = width;
    BoundsChanged();
}

void TVorSurfaceManager::SetRightGutterWidth(int32_t width) {
    if (width == rightGutterWidth_) return;
    rightGutterWidth_ = width;
    BoundsChanged();
}

// The right gutter is placed first and the left one gives way. With bounds 0 to 50 and widths 45
// and 20, rightStart is 30 and textLeft is min(30, 45) = 30, which leaves the text area no width
// but never a negative one.
void TVorSurfaceManager::BoundsChanged() {
    const int32_t rightStart = std::max(Left(), Right() - rightGutterWidth_);
    const int32_t textLeft = std::min(rightStart, Left() + leftGutterWidth_);
    if (leftGutterArea_ != nullptr) leftGutterArea_->SetBounds(Top(), Left(), Bottom(), textLeft);
    if (managedTextArea_ != nullptr) managedTextArea_->SetBounds(Top(), textLeft, Bottom(), rightStart);
    if (rightGutterArea_ != nullptr) rightGutterArea_->SetBounds(Top(), rightStart, Bottom(), Right());
}

void TVorSurfaceManager::DoPaint(TVorCanvas& canvas, const TRect& rect) {
    if (leftGutterArea_ != nullptr) leftGutterArea_->Paint(canvas, rect);
    if (managedTextArea_ != nullptr) managedTextArea_->Paint(canvas, rect);
    if (rightGutterArea_ != nullptr) rightGutterArea_->Paint(canvas, rect);
}

void TVorSurfaceManager::DoDisplayViewChanged() {
    if (leftGutterArea_ != nullptr) leftGutterArea_->SetDisplayView(DisplayView());
    if (rightGutterArea_ != nullptr) rightGutterArea_->SetDisplayView(DisplayView());
    if (managedTextArea_ != nullptr) managedTextArea_->SetDisplayView(DisplayView());
}

// Reaches over the manager's full width, gutters included, because InvalidateRows starts from this
// surface's own bounds. InvalidateTextLines and InvalidateGutterLines touch just their part.
void TVorSurfaceManager::InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    InvalidateRows(firstTextLine, lastTextLine, screenLineOffset);
}

void TVorSurfaceManager::InvalidateTextLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    if (managedTextArea_ != nullptr) managedTextArea_->InvalidateLines(firstTextLine, lastTextLine, screenLineOffset);
}

void TVorSurfaceManager::InvalidateGutterLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) {
    if (leftGutterArea_ != nullptr) leftGutterArea_->InvalidateLines(firstTextLine, lastTextLine, screenLineOffset);
    if (rightGutterArea_ != nullptr) rightGutterArea_->InvalidateLines(firstTextLine, lastTextLine, screenLineOffset);
}

// While no text area is attached the value is dropped, not stored for a later one. The same holds
// for the setters that follow.
void TVorSurfaceManager::SetBackgroundColor(TColor value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetBackgroundColor(value);
}
void TVorSurfaceManager::SetForegroundColor(TColor value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetForegroundColor(value);
}
void TVorSurfaceManager::SetExtraCharSpacing(int32_t value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetExtraCharSpacing(value);
}
void TVorSurfaceManager::SetExtraLineSpacing(int32_t value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetExtraLineSpacing(value);
}
void TVorSurfaceManager::SetPadding(int32_t side, int32_t value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetPadding(side, value);
}
void TVorSurfaceManager::SetRightEdgeColor(TColor value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetRightEdgeColor(value);
}
void TVorSurfaceManager::SetRightEdgeColumn(int32_t value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetRightEdgeColumn(value);
}
void TVorSurfaceManager::SetRightEdgeVisible(bool value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetRightEdgeVisible(value);
}
void TVorSurfaceManager::SetVisibleSpecialChars(TVorVisibleSpecialChars value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetVisibleSpecialChars(value);
}
void TVorSurfaceManager::SetHighlighter(TVorCustomHighlighter* value) {
    if (managedTextArea_ != nullptr) managedTextArea_->SetHighlighter(value);
}

}  // namespace vor
