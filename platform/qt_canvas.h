#pragma once
// The canvas over a QPainter. The painter must outlive the canvas; the
// canvas sets the painter's pen, brush, font and composition mode before
// each drawing call from its own state, so code that draws through the
// canvas never sees what other code left in the painter.

#include <QFont>
#include <QPainter>

#include "platform/canvas.h"

namespace vor {

// The QFont a canvas font stands for: pixel size, fixed pitch for a
// monospace family, no kerning (cells must line up).
QFont ToQFont(const TVorFont& font);

class TVorQtCanvas : public TVorCanvas {
public:
    explicit TVorQtCanvas(QPainter& painter);
    ~TVorQtCanvas() override;
    TVorQtCanvas(const TVorQtCanvas&) = delete;
    TVorQtCanvas& operator=(const TVorQtCanvas&) = delete;

    QPainter& Painter() { return painter_; }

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
    void ApplyFont();
    void ApplyPenMode();
    QPen MakePen() const;
    void DrawTextAt(int32_t x, int32_t y, std::string_view text, const int32_t* advances);

    QPainter& painter_;
    QFont qfont_;
    TVorFont appliedFont_;
    bool fontApplied_ = false;
    int depth_ = 0;  // painter save() calls of our own still open
};

}  // namespace vor
