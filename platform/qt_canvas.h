#pragma once
// The canvas over a QPainter. The painter must outlive the canvas; the
// canvas sets the painter's pen, brush, font and composition mode before
// each drawing call from its own state, so code that draws through the
// canvas never sees what other code left in the painter.

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QRegion>

#include <array>
#include <memory>
#include <optional>
#include <vector>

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
    uint64_t RetainedPixels() const override { return retained_ != nullptr ? *retained_ : 0; }
    bool ReachesWhole(const TRect& rect) override;
    TRect ClipBox(const TRect& rect) override;
    bool OnlyHighlightingChanged(const TRect& rect) override;
    bool TextInkWithinRows(std::string_view text, int32_t top, int32_t bottom) override;
    // The number of the kept pixels this canvas draws into (see
    // RetainedPixels), read at each question; nullptr: none.
    void SetRetainedPixels(const uint64_t* number) { retained_ = number; }
    // The part of the paint whose kept pixels may have changed in more
    // than their highlighting (see OnlyHighlightingChanged); nullptr: all.
    void SetRepaintedWhole(const QRegion* region) { repaintedWhole_ = region; }

    // What a canvas needs of one font, made once per font (name, size and
    // style; the colour is not part of it) and shared by the canvases of
    // the process: building a QFont and its metrics for every text call
    // cost more than drawing the text.
    struct TFontEntry {
        TFontEntry(const TVorFont& font, const QFont& qfont);
        std::string Name;
        int32_t PixelSize;
        uint8_t Style;
        QFont Font;
        QFontMetrics Metrics;
        int Ascent;
        // Printable Latin-1 characters (U+0020 to U+007E, U+00A0 to U+00FF
        // but the soft hyphen) drawn as glyphs of the font's own face,
        // without a text layout: the glyph of each (0 when the face lacks it
        // or the character is not one of these) and its advance. Only when
        // the face is the one asked for (weight and slant) and no line is
        // drawn with the text.
        bool GlyphPath = false;
        QRawFont Raw;
        std::array<quint32, 256> Glyph{};
        std::array<qreal, 256> Advance{};
        std::array<QRectF, 256> Ink{};  // outline bounds from the glyph's origin
        // The first and after the last pixel row the glyph's ink touches,
        // counted from the top of its cell (the font engine's bounds are
        // those of the rendered, hinted image).
        std::array<int16_t, 256> InkTop{};
        std::array<int16_t, 256> InkBottom{};
    };

private:
    void ApplyPenMode();
    QPen MakePen() const;
    void DrawTextAt(int32_t x, int32_t y, std::string_view text, const int32_t* advances);
    // Sets a pen other than the text colour's.
    void SetPainterPen(const QPen& pen);
    // The composition, smoothing and pen (the font's colour) of text.
    void PrepareText();
    // Draws text through Qt's text layout in the entry's font.
    void DrawTextLayout(const TFontEntry& entry, int32_t x, int baseline, std::string_view text,
                        const int32_t* advances);
    // Lays out text of printable Latin-1 characters as glyphs of the
    // entry's face into glyphs_ and positions_, and with ink the bounds of
    // their outlines; false for any other text.
    bool PrepareLatinGlyphs(const TFontEntry& entry, int32_t x, int32_t baseline, std::string_view text,
                            const int32_t* advances, QRectF* ink);
    void DrawPreparedGlyphs(const TFontEntry& entry);
    // The entry of font_, made when missing (the oldest of a full shared
    // cache goes).
    const TFontEntry& CurrentFont();

    QPainter& painter_;
    std::shared_ptr<const TFontEntry> current_;
    QVector<quint32> glyphs_;    // reused by PrepareLatinGlyphs
    QVector<QPointF> positions_;
    int depth_ = 0;  // painter save() calls of our own still open
    std::optional<QRegion> paintClip_;  // the painter's clip when the canvas was made
    const uint64_t* retained_ = nullptr;
    const QRegion* repaintedWhole_ = nullptr;
    // The painter's clip as a region, taken when first asked for after a
    // change of the clip.
    const QRegion& ClipRegion();
    QRegion clipRegion_;
    bool clipRegionKnown_ = false;
    // The painter's pen is the text colour textPenColor_ (nothing else set
    // it since).
    bool textPenSet_ = false;
    TColor textPenColor_ = 0;
};

}  // namespace vor
