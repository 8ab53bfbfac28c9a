#pragma once
// The surfaces of the editor window: TVorSurfaceWithText is a surface that
// knows the text area (so that a gutter paints its rows level with the
// text); TVorSurfaceManager holds the left gutter area, the text area and
// the right gutter area side by side, lays them out from its bounds and the
// two gutter widths, paints them in that order, hands them the display view
// and turns line ranges into invalidations of the window. It owns none of
// them.

#include <cstdint>

#include "base/editor_types.h"
#include "model/surface.h"

namespace vor {

class TVorCustomHighlighter;
class TVorTextArea;

class TVorSurfaceWithText : public TVorSurface {
public:
    using TVorSurface::TVorSurface;

    virtual void SetTextArea(TVorTextArea* area) { textArea_ = area; }
    virtual TVorTextArea* GetTextArea() const { return textArea_; }
    void Assign(const TVorSurface& source) override;

    // Invalidates the rows of the text lines over this surface's bounds
    // (0-based lines; -1 = to the edge), at the text area's row positions.
    void InvalidateRows(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset);

private:
    TVorTextArea* textArea_ = nullptr;  // not owned
};

class TVorSurfaceManager : public TVorSurfaceWithText {
public:
    explicit TVorSurfaceManager(TVorCustomControl* owner);

    void BoundsChanged() override;
    void DoPaint(TVorCanvas& canvas, const TRect& rect) override;
    void DoDisplayViewChanged() override;
    void InvalidateLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset) override;
    void SetTextArea(TVorTextArea* area) override;
    TVorTextArea* GetTextArea() const override;

    // A gutter area is any surface; one that knows the text area
    // (TVorSurfaceWithText) is bound to it.
    TVorSurface* GetLeftGutterArea() const { return leftGutterArea_; }
    TVorSurface* GetRightGutterArea() const { return rightGutterArea_; }
    void SetLeftGutterArea(TVorSurface* area);
    void SetRightGutterArea(TVorSurface* area);
    int32_t LeftGutterWidth() const { return leftGutterWidth_; }
    int32_t RightGutterWidth() const { return rightGutterWidth_; }
    void SetLeftGutterWidth(int32_t width);
    void SetRightGutterWidth(int32_t width);

    // Forwarded to the text area unchanged, without repainting.
    void SetBackgroundColor(TColor value);
    void SetExtraCharSpacing(int32_t value);
    void SetExtraLineSpacing(int32_t value);
    void SetForegroundColor(TColor value);
    void SetPadding(int32_t side, int32_t value);
    void SetRightEdgeColor(TColor value);
    void SetRightEdgeColumn(int32_t value);
    void SetRightEdgeVisible(bool value);
    void SetVisibleSpecialChars(TVorVisibleSpecialChars value);
    void SetHighlighter(TVorCustomHighlighter* value);

    void InvalidateTextLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset);
    void InvalidateGutterLines(int32_t firstTextLine, int32_t lastTextLine, int32_t screenLineOffset);

private:
    TVorSurface* leftGutterArea_ = nullptr;   // not owned
    int32_t leftGutterWidth_ = 0;
    TVorSurface* rightGutterArea_ = nullptr;  // not owned
    int32_t rightGutterWidth_ = 0;
    TVorTextArea* managedTextArea_ = nullptr;         // not owned
};

}  // namespace vor
