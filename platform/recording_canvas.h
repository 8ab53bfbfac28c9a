#pragma once
// A canvas that draws nothing and records every call with the state it was
// made in, so that painting code can be checked exactly. Text is measured
// with fixed metrics: every character advances CharWidth pixels.

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace vor {

enum class TVorCanvasOp : uint8_t {
    ExtTextOut,
    FillRect,
    Rectangle,
    LineTo,
    TextOut,
    DrawImage,
    IntersectClipRect,
    ClearClipRect,
    Polygon,
};

struct TVorCanvasCall {
    TVorCanvasOp Op = TVorCanvasOp::FillRect;
    TPoint From;         // LineTo: the start; text: the position; DrawImage: the target
    TPoint To;           // LineTo: the end point
    uint32_t Options = 0;
    bool HasRect = false;
    TRect Rect;          // ExtTextOut's rectangle, FillRect/Rectangle/clip, DrawImage's source
    std::string Text;
    std::vector<int32_t> Advances;  // empty when none were given
    TVorPen Pen;
    TVorBrush Brush;
    TVorFont Font;
    TColor Background = clWhite;
    TAntialiasingMode Antialiasing = TAntialiasingMode::amDontCare;
    int64_t ImageKey = 0;  // DrawImage: the image's cacheKey()
    std::vector<TPoint> Points;  // Polygon: its corners
};

class TVorRecordingCanvas : public TVorCanvas {
public:
    explicit TVorRecordingCanvas(int32_t charWidth = 8, int32_t ascent = 11, int32_t descent = 3)
        : charWidth_(charWidth), ascent_(ascent), descent_(descent) {}

    std::vector<TVorCanvasCall> Calls;
    void Clear() { Calls.clear(); }

    void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, std::string_view text,
                    const int32_t* advances) override;
    void FillRect(const TRect& rect) override;
    void Rectangle(const TRect& rect) override;
    void LineTo(int32_t x, int32_t y) override;
    void Polygon(const std::vector<TPoint>& points) override;
    void TextOut(int32_t x, int32_t y, std::string_view text) override;
    TSize TextExtent(std::string_view text) override;
    TVorFontMetrics FontMetrics() override;
    void DrawImage(int32_t x, int32_t y, const QImage& image, const TRect& source) override;
    void IntersectClipRect(const TRect& rect) override;
    void ClearClipRect() override;

private:
    TVorCanvasCall& Record(TVorCanvasOp op);
    int32_t charWidth_;
    int32_t ascent_;
    int32_t descent_;
};

}  // namespace vor
