/*
 * Turns drawing calls into a list of records instead of pixels, so that what was painted can be
 * examined afterwards. Drawing and clip calls go through Record, which copies the current pen,
 * brush, font, background and antialiasing, and then add their own arguments. Measuring calls
 * answer from fixed cell sizes and leave no record.
 */
#include "platform/recording_canvas.h"

namespace vor {

TVorCanvasCall& TVorRecordingCanvas::Record(TVorCanvasOp op) {
    TVorCanvasCall call;
    call.Op = op;
    call.Pen = pen_;
    call.Brush = brush_;
    call.Font = font_;
    call.Background = background_;
    call.Antialiasing = antialiasing_;
    Calls.push_back(std::move(call));
    // Callers complete the record through this reference before recording anything else, as
    // another push_back may move the elements.
    return Calls.back();
}

void TVorRecordingCanvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect,
                                     std::string_view text, const int32_t* advances) {
    auto& c = Record(TVorCanvasOp::ExtTextOut);
    c.From = {x, y};
    c.Options = options;
    c.HasRect = rect != nullptr;
    if (rect != nullptr) {
        c.Rect = *rect;
    }
    c.Text = std::string(text);
    if (advances != nullptr) {
        // Advances count characters, not bytes: a two-byte "é" takes one entry. The array must
        // hold at least n.
        const size_t n = SplitCharacters(text).size();
        c.Advances.assign(advances, advances + n);
    }
}

void TVorRecordingCanvas::FillRect(const TRect& rect) {
    auto& c = Record(TVorCanvasOp::FillRect);
    c.HasRect = true;
    c.Rect = rect;
}

void TVorRecordingCanvas::Rectangle(const TRect& rect) {
    auto& c = Record(TVorCanvasOp::Rectangle);
    c.HasRect = true;
    c.Rect = rect;
}

void TVorRecordingCanvas::LineTo(int32_t x, int32_t y) {
    auto& c = Record(TVorCanvasOp::LineTo);
    // The start is stored before penPos_ moves on, so each record holds the whole segment.
    c.From = penPos_;
    c.To = {x, y};
    penPos_ = {x, y};
}

void TVorRecordingCanvas::Polygon(const std::vector<TPoint>& points) {
    auto& c = Record(TVorCanvasOp::Polygon);
    c.Points = points;
}

void TVorRecordingCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    auto& c = Record(TVorCanvasOp::TextOut);
    c.From = {x, y};
    c.Text = std::string(text);
    penPos_ = {x + TextExtent(text).cx, y};
}

TSize TVorRecordingCanvas::TextExtent(std::string_view text) {
    const auto n = static_cast<int64_t>(SplitCharacters(text).size());
    // The 64-bit product lets a very long text stop at INT32_MAX instead of overflowing.
    const int64_t w = n * charWidth_;
    return {w > INT32_MAX ? INT32_MAX : static_cast<int32_t>(w), ascent_ + descent_};
}

TVorFontMetrics TVorRecordingCanvas::FontMetrics() {
    TVorFontMetrics m;
    m.Ascent = ascent_;
    m.Descent = descent_;
    m.Height = ascent_ + descent_;
    m.MaxAdvance = charWidth_;
    m.AverageAdvance = charWidth_;
    m.FixedPitch = true;
    return m;
}

void TVorRecordingCanvas::DrawImage(int32_t x, int32_t y, const QImage& image, const TRect& source) {
    auto& c = Record(TVorCanvasOp::DrawImage);
    c.From = {x, y};
    c.HasRect = true;
    c.Rect = source;
    // The key identifies the image's content without keeping its pixels.
    c.ImageKey = image.cacheKey();
}

void TVorRecordingCanvas::IntersectClipRect(const TRect& rect) {
    auto& c = Record(TVorCanvasOp::IntersectClipRect);
    c.HasRect = true;
    c.Rect = rect;
}

void TVorRecordingCanvas::ClearClipRect() { Record(TVorCanvasOp::ClearClipRect); }

}  // namespace vor
