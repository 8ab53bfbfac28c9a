#pragma once
// The canvas the editor's painting code draws with: device-context
// semantics (right and bottom edges of rectangles and the end points of lines
// are outside what is drawn, text is placed by its cell's top-left corner)
// with a pen, a brush and a font. Two implementations: TVorQtCanvas paints
// through a QPainter, TVorRecordingCanvas records the calls for exact tests.

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/device_context.h"
#include "base/int_helpers.h"

namespace vor {

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// pmCopy draws the pen colour; pmNotXor and pmXor combine it with the pixels
// so that drawing twice restores them; pmNot inverts the pixels.
enum class TPenMode : uint8_t { pmCopy, pmNotXor, pmXor, pmNot };
enum class TPenEndCap : uint8_t { pecRound, pecSquare, pecFlat };
enum class TBrushStyle : uint8_t { bsSolid, bsClear };
enum class TAntialiasingMode : uint8_t { amDontCare, amOn, amOff };

struct TVorPen {
    TColor Color = clBlack;
    int32_t Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    TPenEndCap EndCap = TPenEndCap::pecRound;
    friend bool operator==(const TVorPen&, const TVorPen&) = default;
};

struct TVorBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TVorBrush&, const TVorBrush&) = default;
};

// Font styles as bits (the same bits as the highlighter's TFontStyles).
inline constexpr uint8_t vfsBold = 1;
inline constexpr uint8_t vfsItalic = 2;
inline constexpr uint8_t vfsUnderline = 4;
inline constexpr uint8_t vfsStrikeOut = 8;

struct TVorFont {
    std::string Name = "DejaVu Sans Mono";
    int32_t PixelSize = 13;  // height of the font's em in pixels
    uint8_t Style = 0;       // fs* bits
    TColor Color = clBlack;  // text colour
    friend bool operator==(const TVorFont&, const TVorFont&) = default;
};

// What a font measures on this canvas, in pixels.
struct TVorFontMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t Height = 0;        // ascent + descent: the height of a text cell
    int32_t MaxAdvance = 0;    // the widest character
    int32_t AverageAdvance = 0;
    bool FixedPitch = false;
    friend bool operator==(const TVorFontMetrics&, const TVorFontMetrics&) = default;
};

// Splits UTF-8 text into the characters that per-character advances count:
// one per code point; a byte that does not start a valid sequence counts as
// one character of its own.
std::vector<std::string_view> SplitCharacters(std::string_view text);

class TVorCanvas : public TVorDeviceContext {
public:
    const TVorPen& Pen() const { return pen_; }
    void SetPen(const TVorPen& pen) { pen_ = pen; }
    const TVorBrush& Brush() const { return brush_; }
    void SetBrush(const TVorBrush& brush) { brush_ = brush; }
    const TVorFont& Font() const { return font_; }
    void SetFont(const TVorFont& font) { font_ = font; }
    TAntialiasingMode AntialiasingMode() const { return antialiasing_; }
    void SetAntialiasingMode(TAntialiasingMode mode) { antialiasing_ = mode; }
    // The background colour of opaque text output (not the brush).
    TColor BackgroundColor() const override { return background_; }
    void SetBackgroundColor(TColor color) override { background_ = color; }
    TPoint PenPos() const { return penPos_; }

    // Fills the rectangle with the brush (nothing with bsClear).
    virtual void FillRect(const TRect& rect) = 0;
    // Outlines the rectangle with the pen and fills its inside with the
    // brush; the outline's right and bottom lie at right - 1 and bottom - 1.
    virtual void Rectangle(const TRect& rect) = 0;
    // A line from the pen position to (x, y), without its end point; the
    // pen position moves there.
    virtual void LineTo(int32_t x, int32_t y) = 0;
    void MoveTo(int32_t x, int32_t y) { penPos_ = {x, y}; }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    // A closed polygon through the points: its inside filled with the brush
    // (nothing with bsClear), its outline drawn with the pen.
    virtual void Polygon(const std::vector<TPoint>& points) = 0;
    // Text in the font colour with a transparent background.
    virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;
    virtual TSize TextExtent(std::string_view text) = 0;
    int32_t TextWidth(std::string_view text) { return TextExtent(text).cx; }
    int32_t TextHeight(std::string_view text) { return TextExtent(text).cy; }
    virtual TVorFontMetrics FontMetrics() = 0;
    // Copies `source` (a part of the image, right and bottom exclusive) with
    // its top-left corner at (x, y).
    virtual void DrawImage(int32_t x, int32_t y, const QImage& image, const TRect& source) = 0;
    // Restricts all drawing to the rectangle (intersected with the current
    // clip); ClearClipRect lifts it again (never the clip of the paint).
    virtual void IntersectClipRect(const TRect& rect) = 0;
    virtual void ClearClipRect() = 0;

    // A canvas over pixels that are kept from one paint to the next names
    // them with a number that stays the same for as long as nothing but
    // the painting of their owner changed them; a painter may then leave
    // out what it finds already drawn there. 0: the pixels are not kept
    // (or nothing is known of them).
    virtual uint64_t RetainedPixels() const { return 0; }
    // Whether drawing into the rectangle reaches every pixel of it: no clip
    // keeps a part of it out.
    virtual bool ReachesWhole(const TRect& /*rect*/) { return true; }
    // The smallest rectangle inside `rect` that holds every pixel of it
    // that drawing can reach (empty when no clip lets any through).
    virtual TRect ClipBox(const TRect& rect) { return rect; }
    // Whether the kept pixels of the rectangle are to be painted again only
    // because the highlighting of the text shown there may have changed
    // (nothing else that is drawn there did); false when not known.
    virtual bool OnlyHighlightingChanged(const TRect& /*rect*/) { return false; }
    // Whether text drawn in the current font with its cell's top at y
    // leaves no ink outside the pixel rows y + top to y + bottom - 1;
    // false when that is not known.
    virtual bool TextInkWithinRows(std::string_view /*text*/, int32_t /*top*/, int32_t /*bottom*/) { return false; }

protected:
    TVorPen pen_;
    TVorBrush brush_;
    TVorFont font_;
    TAntialiasingMode antialiasing_ = TAntialiasingMode::amDontCare;
    TColor background_ = clWhite;
    TPoint penPos_;
};

}  // namespace vor
