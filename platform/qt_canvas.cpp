#include "platform/qt_canvas.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontInfo>
#include <QGlyphRun>
#include <QChar>
#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/palette_colors.h"

namespace vor {
namespace {

QRect ToQRect(const TRect& r) {
    // QRect(x, y, w, h) covers x .. x + w - 1: the right and bottom edges of
    // our rectangles stay outside. An inverted rectangle is empty.
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) {
        return QRect();
    }
    return QRect(r.left, r.top, static_cast<int>(w), static_cast<int>(h));
}

// Whether a character (one whole UTF-8 sequence) is a combining mark that
// belongs to the character before it.
bool IsCombiningMark(std::string_view c) {
    const auto b0 = static_cast<unsigned char>(c[0]);
    char32_t cp = 0;
    if (c.size() == 2 && b0 >= 0xC2) {
        cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(c[1]) & 0x3Fu);
    } else if (c.size() == 3) {
        cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(c[1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(c[2]) & 0x3Fu);
    } else if (c.size() == 4) {
        cp = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(c[1]) & 0x3Fu) << 12) |
             ((static_cast<unsigned char>(c[2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(c[3]) & 0x3Fu);
    } else {
        return false;  // ASCII, or a byte that is no character
    }
    return QChar::isMark(cp);
}

QPainter::CompositionMode CompositionOf(TPenMode mode) {
    switch (mode) {
        case TPenMode::pmNotXor:
            return QPainter::RasterOp_NotSourceXorDestination;
        case TPenMode::pmXor:
            return QPainter::RasterOp_SourceXorDestination;
        case TPenMode::pmNot:
            return QPainter::RasterOp_NotDestination;
        case TPenMode::pmCopy:
            break;
    }
    return QPainter::CompositionMode_SourceOver;
}

Qt::PenStyle QtPenStyle(TPenStyle style) {
    switch (style) {
        case TPenStyle::psSolid:
            return Qt::SolidLine;
        case TPenStyle::psDash:
            return Qt::DashLine;
        case TPenStyle::psDot:
            return Qt::DotLine;
        case TPenStyle::psDashDot:
            return Qt::DashDotLine;
        case TPenStyle::psDashDotDot:
            return Qt::DashDotDotLine;
        case TPenStyle::psClear:
            break;
    }
    return Qt::NoPen;
}

}  // namespace

QFont ToQFont(const TVorFont& font) {
    QFont f(QString::fromStdString(font.Name));
    f.setPixelSize(font.PixelSize > 0 ? font.PixelSize : 1);
    f.setBold((font.Style & vfsBold) != 0);
    f.setItalic((font.Style & vfsItalic) != 0);
    f.setUnderline((font.Style & vfsUnderline) != 0);
    f.setStrikeOut((font.Style & vfsStrikeOut) != 0);
    f.setKerning(false);
    f.setStyleHint(QFont::TypeWriter);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

TVorQtCanvas::TVorQtCanvas(QPainter& painter) : painter_(painter) {
    painter_.save();
    ++depth_;
    // The clip the painter came with is the part of the device this canvas
    // may paint (the invalid region of a paint): clearing the canvas's own
    // clip goes back to it, never beyond.
    if (painter_.hasClipping()) paintClip_ = painter_.clipRegion();
}

TVorQtCanvas::~TVorQtCanvas() {
    while (depth_ > 0) {
        painter_.restore();
        --depth_;
    }
}

TVorQtCanvas::TFontEntry::TFontEntry(const TVorFont& font, const QFont& qfont)
    : Name(font.Name), PixelSize(font.PixelSize), Style(font.Style), Font(qfont), Metrics(qfont),
      Ascent(Metrics.ascent()) {
    if (qfont.underline() || qfont.strikeOut()) return;
    Raw = QRawFont::fromFont(qfont);
    if (!Raw.isValid()) return;
    // A face chosen in place of the one asked for (a synthesised bold or
    // slant) is drawn through the text layout, which knows how.
    if (qfont.bold() != (Raw.weight() >= QFont::DemiBold)) return;
    if (qfont.italic() != (Raw.style() != QFont::StyleNormal)) return;
    QString latin;
    for (char16_t c = 0; c < 0x100; ++c) {
        const bool printable = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c != 0xAD);
        // Others stand as a space that is never looked up.
        latin.append(QChar(printable ? c : char16_t{0x20}));
    }
    const QList<quint32> glyphs = Raw.glyphIndexesForString(latin);
    if (glyphs.size() != latin.size()) return;
    const QList<QPointF> advances = Raw.advancesForGlyphIndexes(glyphs);
    if (advances.size() != glyphs.size()) return;
    for (size_t c = 0; c < Glyph.size(); ++c) {
        if (latin.at(static_cast<qsizetype>(c)) != QChar(static_cast<char16_t>(c))) continue;
        Glyph[c] = glyphs[static_cast<qsizetype>(c)];
        Advance[c] = advances[static_cast<qsizetype>(c)].x();
        Ink[c] = Raw.boundingRect(Glyph[c]);
        InkTop[c] = static_cast<int16_t>(std::clamp(std::floor(Ascent + Ink[c].top()), -30000.0, 30000.0));
        InkBottom[c] = static_cast<int16_t>(std::clamp(std::ceil(Ascent + Ink[c].bottom()), -30000.0, 30000.0));
    }
    GlyphPath = true;
}

namespace {

constexpr size_t kFontCacheSize = 16;

// The font entries of the process, shared by all canvases: a canvas lives
// for one paint, and making an entry (the face's glyphs, advances and ink
// bounds) cost more than painting with it. They go when the application
// does, with the fonts they hold.
std::vector<std::shared_ptr<const TVorQtCanvas::TFontEntry>>* SharedFontEntries() {
    static std::vector<std::shared_ptr<const TVorQtCanvas::TFontEntry>>* entries = [] {
        auto* made = new std::vector<std::shared_ptr<const TVorQtCanvas::TFontEntry>>();
        qAddPostRoutine([] {
            if (auto* all = SharedFontEntries()) all->clear();
        });
        return made;
    }();
    return entries;
}

}  // namespace

const TVorQtCanvas::TFontEntry& TVorQtCanvas::CurrentFont() {
    auto matches = [this](const TFontEntry& e) {
        return e.PixelSize == font_.PixelSize && e.Style == font_.Style && e.Name == font_.Name;
    };
    if (current_ != nullptr && matches(*current_)) return *current_;
    auto& entries = *SharedFontEntries();
    for (const auto& e : entries) {
        if (matches(*e)) {
            current_ = e;
            return *current_;
        }
    }
    // The oldest of a full cache goes; a canvas that draws with it keeps it.
    if (entries.size() >= kFontCacheSize) entries.erase(entries.begin());
    entries.push_back(std::make_shared<const TFontEntry>(font_, ToQFont(font_)));
    current_ = entries.back();
    return *current_;
}

QPen TVorQtCanvas::MakePen() const {
    QPen pen(ToQColor(pen_.Color));
    pen.setStyle(QtPenStyle(pen_.Style));
    pen.setWidth(pen_.Width > 0 ? pen_.Width : 1);
    switch (pen_.EndCap) {
        case TPenEndCap::pecRound:
            pen.setCapStyle(Qt::RoundCap);
            break;
        case TPenEndCap::pecSquare:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case TPenEndCap::pecFlat:
            pen.setCapStyle(Qt::FlatCap);
            break;
    }
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TVorQtCanvas::ApplyPenMode() {
    painter_.setCompositionMode(CompositionOf(pen_.Mode));
    painter_.setRenderHint(QPainter::Antialiasing, antialiasing_ == TAntialiasingMode::amOn);
}

void TVorQtCanvas::FillRect(const TRect& rect) {
    if (brush_.Style == TBrushStyle::bsClear) {
        return;
    }
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) {
        return;
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(r, ToQColor(brush_.Color));
}

void TVorQtCanvas::Rectangle(const TRect& rect) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty()) {
        return;
    }
    const bool hasPen = pen_.Style != TPenStyle::psClear;
    if (brush_.Style != TBrushStyle::bsClear) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.fillRect(hasPen ? r.adjusted(1, 1, -1, -1) : r, ToQColor(brush_.Color));
    }
    if (!hasPen) {
        return;
    }
    // The outline as four lines inside the rectangle, each without its end
    // point, so that every edge pixel is drawn once (raster modes stay exact).
    const int32_t l = rect.left, t = rect.top, rr = rect.right - 1, b = rect.bottom - 1;
    const TPoint saved = penPos_;
    if (rr == l || b == t) {
        MoveTo(l, t);
        LineTo(rr == l ? l : rr + 1, b == t ? t : b + 1);
    } else {
        MoveTo(l, t);
        LineTo(rr, t);
        LineTo(rr, b);
        LineTo(l, b);
        LineTo(l, t);
    }
    penPos_ = saved;
}

void TVorQtCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) {
        return;
    }
    QPolygon polygon;
    for (const TPoint& p : points) {
        polygon << QPoint(p.x, p.y);
    }
    ApplyPenMode();
    SetPainterPen(pen_.Style == TPenStyle::psClear ? QPen(Qt::NoPen) : MakePen());
    painter_.setBrush(brush_.Style == TBrushStyle::bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush_.Color)));
    painter_.drawPolygon(polygon);
    painter_.setBrush(Qt::NoBrush);
}

void TVorQtCanvas::LineTo(int32_t x, int32_t y) {
    const TPoint from = penPos_;
    penPos_ = {x, y};
    if (pen_.Style == TPenStyle::psClear || (from.x == x && from.y == y)) {
        return;
    }
    ApplyPenMode();
    QPen pen = MakePen();
    if (pen_.Width <= 1 && antialiasing_ != TAntialiasingMode::amOn) {
        // A thin line: every pixel from the start up to, not including, the
        // end point. Horizontal and vertical lines (the grid, the caret) are
        // filled as spans so that no rasteriser rounding can move them.
        const QColor colour = ToQColor(pen_.Color);
        if (from.y == y && pen_.Style == TPenStyle::psSolid) {
            const int32_t x0 = from.x < x ? from.x : x + 1;
            const int32_t x1 = from.x < x ? x : from.x + 1;
            painter_.fillRect(QRect(x0, y, x1 - x0, 1), colour);
            return;
        }
        if (from.x == x && pen_.Style == TPenStyle::psSolid) {
            const int32_t y0 = from.y < y ? from.y : y + 1;
            const int32_t y1 = from.y < y ? y : from.y + 1;
            painter_.fillRect(QRect(x, y0, 1, y1 - y0), colour);
            return;
        }
        SetPainterPen(Qt::NoPen);
        // Other lines: the cosmetic pen with a flat cap leaves out the last
        // pixel of the line.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
    }
    SetPainterPen(pen);
    painter_.setBrush(Qt::NoBrush);
    // A wide pen is centred on the line: a width of w covers w pixels, from
    // w div 2 before the line to the rest after it (whole pixels, as the
    // screen has them).
    const qreal shift = (pen_.Width > 1 && (pen_.Width % 2) == 1) ? 0.5 : 0.0;
    painter_.drawLine(QPointF(from.x + shift, from.y + shift), QPointF(x + shift, y + shift));
}

void TVorQtCanvas::SetPainterPen(const QPen& pen) {
    painter_.setPen(pen);
    textPenSet_ = false;
}

void TVorQtCanvas::PrepareText() {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    // Texts of one colour in a row keep the pen they found.
    if (!textPenSet_ || textPenColor_ != font_.Color) {
        painter_.setPen(ToQColor(font_.Color));
        textPenSet_ = true;
        textPenColor_ = font_.Color;
    }
}

void TVorQtCanvas::DrawTextAt(int32_t x, int32_t y, std::string_view text, const int32_t* advances) {
    const TFontEntry& entry = CurrentFont();
    const int baseline = y + entry.Ascent;
    if (PrepareLatinGlyphs(entry, x, baseline, text, advances, nullptr)) {
        PrepareText();
        DrawPreparedGlyphs(entry);
        return;
    }
    DrawTextLayout(entry, x, baseline, text, advances);
}

void TVorQtCanvas::DrawTextLayout(const TFontEntry& entry, int32_t x, int baseline, std::string_view text,
                                  const int32_t* advances) {
    painter_.setFont(entry.Font);
    PrepareText();
    if (advances == nullptr) {
        painter_.drawText(QPoint(x, baseline), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    // Each cell's whole grapheme in one call: a base character with the
    // combining marks that follow it without a cell of their own, so that
    // the marks are shaped onto their base. Advances count one per
    // character.
    int64_t cx = x;
    const auto chars = SplitCharacters(text);
    for (size_t i = 0; i < chars.size();) {
        const int64_t advance = advances[i];
        size_t end = i + 1;
        while (end < chars.size() && advances[end] == 0 && IsCombiningMark(chars[end])) ++end;
        if (cx >= INT32_MIN && cx <= INT32_MAX) {
            const char* first = chars[i].data();
            const char* last = chars[end - 1].data() + chars[end - 1].size();
            painter_.drawText(QPoint(static_cast<int>(cx), baseline),
                              QString::fromUtf8(first, static_cast<qsizetype>(last - first)));
        }
        cx += advance;
        i = end;
    }
}

bool TVorQtCanvas::PrepareLatinGlyphs(const TFontEntry& entry, int32_t x, int32_t baseline, std::string_view text,
                                      const int32_t* advances, QRectF* ink) {
    if (!entry.GlyphPath) return false;
    glyphs_.clear();
    positions_.clear();
    qreal cx = x;
    size_t index = 0;  // the character's number: advances count characters
    QRectF bounds;
    for (size_t i = 0; i < text.size(); ++index) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        if (b >= 0x80) {
            // Two-byte UTF-8 of U+0080 to U+00FF only.
            if ((b & 0xFE) != 0xC2 || i + 1 >= text.size()) return false;
            const auto n = static_cast<unsigned char>(text[i + 1]);
            if ((n & 0xC0) != 0x80) return false;
            c = ((b & 0x1Fu) << 6) | (n & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        const quint32 glyph = entry.Glyph[c];
        if (glyph == 0) return false;
        // Blanks leave no ink: only their advance counts.
        if (c != ' ') {
            glyphs_.append(glyph);
            positions_.append(QPointF(cx, baseline));
            if (ink != nullptr) bounds |= entry.Ink[c].translated(cx, baseline);
        }
        cx += advances != nullptr ? advances[index] : entry.Advance[c];
    }
    if (ink != nullptr) *ink = bounds;
    return true;
}

void TVorQtCanvas::DrawPreparedGlyphs(const TFontEntry& entry) {
    if (glyphs_.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(entry.Raw);
    run.setGlyphIndexes(glyphs_);
    run.setPositions(positions_);
    painter_.drawGlyphRun(QPointF(0, 0), run);
}

void TVorQtCanvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, std::string_view text,
                              const int32_t* advances) {
    const QRect r = rect != nullptr ? ToQRect(*rect) : QRect();
    if ((options & ETO_OPAQUE) != 0 && rect != nullptr && !r.isEmpty()) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.fillRect(r, ToQColor(background_));
    }
    if (text.empty()) {
        return;
    }
    const bool clipped = (options & ETO_CLIPPED) != 0 && rect != nullptr;
    if (clipped && r.isEmpty()) {
        return;
    }
    const TFontEntry& entry = CurrentFont();
    const int baseline = y + entry.Ascent;
    QRectF ink;
    if (PrepareLatinGlyphs(entry, x, baseline, text, advances, clipped ? &ink : nullptr)) {
        // Glyphs whose ink lies well inside the rectangle lose nothing to
        // the clip: they are drawn without setting one up. The margin
        // covers the rounding and smoothing of the rendered glyph images.
        constexpr qreal kInkMargin = 2;
        const bool clip = clipped && !glyphs_.isEmpty() &&
                          !QRectF(r).contains(ink.adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin));
        if (clip) {
            painter_.save();
            painter_.setClipRect(r, Qt::IntersectClip);
        }
        PrepareText();
        DrawPreparedGlyphs(entry);
        if (clip) {
            painter_.restore();
            textPenSet_ = false;
        }
        return;
    }
    if (clipped) {
        painter_.save();
        painter_.setClipRect(r, Qt::IntersectClip);
    }
    DrawTextLayout(entry, x, baseline, text, advances);
    if (clipped) {
        painter_.restore();
        textPenSet_ = false;
    }
}

void TVorQtCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
    DrawTextAt(x, y, text, nullptr);
    const TSize extent = TextExtent(text);
    penPos_ = {x + extent.cx, y};
}

TSize TVorQtCanvas::TextExtent(std::string_view text) {
    const QFontMetrics& fm = CurrentFont().Metrics;
    return {fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))), fm.height()};
}

TVorFontMetrics TVorQtCanvas::FontMetrics() {
    const TFontEntry& entry = CurrentFont();
    const QFontMetrics& fm = entry.Metrics;
    TVorFontMetrics m;
    m.Ascent = fm.ascent();
    m.Descent = fm.descent();
    m.Height = fm.height();
    m.MaxAdvance = fm.maxWidth();
    m.AverageAdvance = fm.averageCharWidth();
    m.FixedPitch = QFontInfo(entry.Font).fixedPitch();
    return m;
}

void TVorQtCanvas::DrawImage(int32_t x, int32_t y, const QImage& image, const TRect& source) {
    const QRect s = ToQRect(source).intersected(image.rect());
    if (s.isEmpty()) {
        return;
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.drawImage(QPoint(x + (s.left() - source.left), y + (s.top() - source.top)), image, s);
}

void TVorQtCanvas::IntersectClipRect(const TRect& rect) {
    clipRegionKnown_ = false;
    const QRect r = ToQRect(rect);
    if (painter_.hasClipping()) {
        painter_.setClipRect(r, Qt::IntersectClip);
    } else {
        painter_.setClipRect(r, Qt::ReplaceClip);
    }
}

void TVorQtCanvas::ClearClipRect() {
    clipRegionKnown_ = false;
    if (paintClip_)
        painter_.setClipRegion(*paintClip_);
    else
        painter_.setClipping(false);
}

bool TVorQtCanvas::TextInkWithinRows(std::string_view text, int32_t top, int32_t bottom) {
    const TFontEntry& entry = CurrentFont();
    if (!entry.GlyphPath) return false;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        if (b >= 0x80) {
            // Only what PrepareLatinGlyphs draws is known.
            if ((b & 0xFE) != 0xC2 || i + 1 >= text.size()) return false;
            c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        if (entry.Glyph[c] == 0) return false;
        if (c != ' ' && (entry.InkTop[c] < top || entry.InkBottom[c] > bottom)) return false;
    }
    return true;
}

bool TVorQtCanvas::OnlyHighlightingChanged(const TRect& rect) {
    return retained_ != nullptr && repaintedWhole_ != nullptr && !repaintedWhole_->intersects(ToQRect(rect));
}

const QRegion& TVorQtCanvas::ClipRegion() {
    if (!clipRegionKnown_) {
        clipRegion_ = painter_.clipRegion();
        clipRegionKnown_ = true;
    }
    return clipRegion_;
}

bool TVorQtCanvas::ReachesWhole(const TRect& rect) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty() || !painter_.hasClipping()) return true;
    return ClipRegion().intersected(r) == QRegion(r);
}

TRect TVorQtCanvas::ClipBox(const TRect& rect) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty() || !painter_.hasClipping()) return rect;
    const QRect box = ClipRegion().intersected(r).boundingRect();
    if (box.isEmpty()) return TRect{rect.left, rect.top, rect.left, rect.top};
    return TRect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

}  // namespace vor
