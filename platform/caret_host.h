#pragma once
// What the drawn caret needs of the window it appears in: whether the window
// exists, the window's caret (for the system painter), its canvas and the
// invalidation of a rectangle (for the caret drawn into the window's own
// pixels). TVorCustomControl provides them; tests use a recording stand-in.

#include "base/device_context.h"

namespace vor {

class TVorCanvas;

// A window's own caret: created with a size (hidden), destroyed, hidden,
// shown and moved. Each call answers whether it succeeded.
class TVorWindowCaret {
public:
    virtual ~TVorWindowCaret() = default;
    virtual bool CreateCaret(int width, int height) = 0;
    virtual bool DestroyCaret() = 0;
    virtual bool HideCaret() = 0;
    virtual bool ShowCaret() = 0;
    virtual bool SetCaretPos(int x, int y) = 0;
};

class TVorCaretHost {
public:
    virtual ~TVorCaretHost() = default;
    virtual bool HandleAllocated() const = 0;
    virtual TVorWindowCaret& WindowCaret() = 0;
    virtual TVorCanvas& Canvas() = 0;
    // Marks the rectangle to be painted again (nothing is erased first).
    virtual void InvalidateRect(const TRect& rect) = 0;
};

// Half a blink cycle of the desktop's text caret in milliseconds, or -1 when
// the desktop's caret does not blink.
int SystemCaretBlinkTime();

}  // namespace vor
