#pragma once
// The painting surface that stands for one gutter beside the text area: it
// turns a paint request into the screen rows it covers and hands them to its
// gutter, and invalidates the rows of text lines.

#include <cstdint>

#include "display/surface_manager.h"

namespace vor {

class TVorEditBase;
class TVorGutter;

class TVorGutterArea : public TVorSurfaceWithText {
public:
    // editor: the window painted into, whose rows the gutter follows.
    explicit TVorGutterArea(TVorEditBase* editor);
    // Only unlinks itself from its gutter.
    ~TVorGutterArea() override;

    TVorGutter* Gutter() const { return gutter_; }
    // The previous gutter forgets this area, the new one is told it.
    void SetGutter(TVorGutter* gutter);

    // The rectangle in which the text area paints its rows (the area's own
    // bounds while it knows no text area).
    virtual TRect TextBounds() const;
    // The text area's row height (0 when it has none).
    virtual int32_t LineHeight() const;
    // The view line (from 1) shown in the text area's top row.
    virtual int32_t TopViewLine() const;
    // The number of whole rows in the text area.
    virtual int32_t LinesInWindow() const;

    void DoPaint(TVorCanvas& canvas, const TRect& clip) override;
    // Invalidates the rows of the text lines (0-based; -1 leaves that edge
    // at the area's edge) over the area's width.
    void InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) override;
    void Assign(const TVorSurface& source) override;

private:
    TVorEditBase* editor_ = nullptr;  // not owned
    TVorGutter* gutter_ = nullptr;    // not owned
};

}  // namespace vor
