/*
 * Stores a surface's bounds and display view and passes real changes on to the virtual hooks;
 * setting equal values does nothing. Paint drops requests that miss the bounds and gives DoPaint
 * the overlap.
 */
#include "model/surface.h"

namespace vor {

TVorSurface::TVorSurface(TVorCustomControl* owner) : owner_(owner) {}

TVorSurface::~TVorSurface() = default;

void TVorSurface::SetBounds(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    if (top == top_ && left == left_ && bottom == bottom_ && right == right_) {
        return;
    }
    top_ = top;
    left_ = left;
    bottom_ = bottom;
    right_ = right;
    // The hook and the handlers run after all four edges are stored, so both read the new bounds.
    // The descendant's hook comes first.
    BoundsChanged();
    boundsChangeHandlers_.CallNotifyEvents(static_cast<TVorObject*>(this));
}

void TVorSurface::Paint(TVorCanvas& canvas, const TRect& rect) {
    // Right and bottom are exclusive, so a rectangle starting exactly at right_ shares no pixel.
    if (rect.left >= right_ || rect.right <= left_ || rect.top >= bottom_ || rect.bottom <= top_) {
        return;
    }
    TRect cut = rect;
    if (cut.left < left_) cut.left = left_;
    if (cut.top < top_) cut.top = top_;
    if (cut.right > right_) cut.right = right_;
    if (cut.bottom > bottom_) cut.bottom = bottom_;
    DoPaint(canvas, cut);
}

void TVorSurface::SetDisplayView(TVorDisplayView* view) {
    if (view == displayView_) {
        return;
    }
    displayView_ = view;
    DoDisplayViewChanged();
}

void TVorSurface::Assign(const TVorSurface& source) { SetDisplayView(source.DisplayView()); }

void TVorSurface::InvalidateLines(int32_t, int32_t, int32_t) {}

}  // namespace vor
