#pragma once
// The base of every rectangular painting area of the editor window (the
// text area, the gutters and the manager that lays them out): its bounds,
// the window it paints into, the display view it paints from, and the
// handlers told when the bounds change. A paint request is cut to the bounds
// before the area paints.

#include <cstdint>

#include "base/device_context.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "platform/canvas.h"

namespace vor {

class TVorCustomControl;
class TVorDisplayView;

class TVorSurface : public TVorObject {
public:
    explicit TVorSurface(TVorCustomControl* owner);
    ~TVorSurface() override;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Right() const { return right_; }    // exclusive
    int32_t Bottom() const { return bottom_; }  // exclusive
    TRect Bounds() const { return TRect{left_, top_, right_, bottom_}; }

    // The window the surface paints into.
    TVorCustomControl* Owner() const { return owner_; }
    TVorCustomControl* GetHandle() const { return owner_; }

    void SetBounds(int32_t top, int32_t left, int32_t bottom, int32_t right);
    void Paint(TVorCanvas& canvas, const TRect& rect);

    TVorDisplayView* DisplayView() const { return displayView_; }
    void SetDisplayView(TVorDisplayView* view);

    void AddBoundsChangeHandler(const TVorNotifyEvent& handler) { boundsChangeHandlers_.Add(handler); }
    void RemoveBoundsChangeHandler(const TVorNotifyEvent& handler) { boundsChangeHandlers_.Remove(handler); }

    virtual void BoundsChanged() {}
    virtual void DoPaint(TVorCanvas& canvas, const TRect& rect) = 0;
    virtual void DoDisplayViewChanged() {}
    virtual void Assign(const TVorSurface& source);
    // Descendants invalidate the rows of the lines (here: nothing).
    virtual void InvalidateLines(int32_t firstLine, int32_t lastLine, int32_t screenOffset);

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    TVorNotifyEventList boundsChangeHandlers_;
    TVorDisplayView* displayView_ = nullptr;  // not owned
    TVorCustomControl* owner_;                // not owned
};

}  // namespace vor
