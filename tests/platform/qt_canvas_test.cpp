#include "platform/qt_canvas.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/palette_colors.h"

namespace vor {
namespace {

// The tests pin their font so that cells are the same everywhere.
TVorFont TestFont() {
    TVorFont f;
    f.Name = "DejaVu Sans Mono";
    f.PixelSize = 13;
    f.Color = clBlack;
    return f;
}

// An image filled white and a canvas on it.
struct Surface {
    explicit Surface(int w = 40, int h = 30) : image(w, h, QImage::Format_RGB32) {
        image.fill(Qt::white);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TVorQtCanvas>(*painter);
        canvas->SetFont(TestFont());
    }
    QImage Finish() {
        canvas.reset();
        painter.reset();
        return image;
    }
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TVorQtCanvas> canvas;
};

TColor At(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }

// The set of pixels that are not white, as a bounding rectangle (right and
// bottom exclusive); all zero when none.
TRect InkBounds(const QImage& img) {
    TRect r{img.width(), img.height(), 0, 0};
    bool any = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                any = true;
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
        }
    }
    return any ? r : TRect{};
}

TEST(QtCanvas, TheTestFontIsInstalledAndFixedPitch) {
    Surface s;
    const TVorFontMetrics m = s.canvas->FontMetrics();
    EXPECT_TRUE(m.FixedPitch);
    EXPECT_GT(m.Height, 10);
    EXPECT_EQ(m.Height, m.Ascent + m.Descent);
    EXPECT_EQ(s.canvas->TextWidth("MMMM"), 4 * s.canvas->TextWidth("M"));
}

TEST(QtCanvas, FillRectLeavesOutTheRightAndBottomEdge) {
    Surface s;
    TVorBrush b;
    b.Color = clRed;
    s.canvas->SetBrush(b);
    s.canvas->FillRect(TRect{3, 4, 10, 12});
    const QImage img = s.Finish();
    EXPECT_EQ(InkBounds(img), (TRect{3, 4, 10, 12}));
    EXPECT_EQ(At(img, 3, 4), clRed);
    EXPECT_EQ(At(img, 9, 11), clRed);
    EXPECT_EQ(At(img, 10, 11), clWhite);
    EXPECT_EQ(At(img, 9, 12), clWhite);
}

TEST(QtCanvas, EmptyAndInvertedRectanglesDrawNothing) {
    Surface s;
    TVorBrush b;
    b.Color = clRed;
    s.canvas->SetBrush(b);
    s.canvas->FillRect(TRect{5, 5, 5, 10});
    s.canvas->FillRect(TRect{8, 8, 4, 4});
    s.canvas->Rectangle(TRect{8, 8, 4, 4});
    s.canvas->SetBackgroundColor(clRed);
    FillRectOpaque(*s.canvas, TRect{10, 10, 2, 20});
    EXPECT_EQ(InkBounds(s.Finish()), TRect{});
}

TEST(QtCanvas, LinesLeaveOutTheirEndPoint) {
    const struct {
        TPoint from, to;
        TRect ink;
    } cases[] = {
        {{2, 5}, {9, 5}, {2, 5, 9, 6}},    // rightwards
        {{9, 5}, {2, 5}, {3, 5, 10, 6}},   // leftwards: the start is drawn, the end not
        {{4, 2}, {4, 12}, {4, 2, 5, 12}},  // downwards
        {{4, 12}, {4, 2}, {4, 3, 5, 13}},  // upwards
    };
    for (const auto& c : cases) {
        Surface s;
        s.canvas->Line(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(InkBounds(s.Finish()), c.ink) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

TEST(QtCanvas, DiagonalLineLeavesOutItsEndPoint) {
    Surface s;
    s.canvas->Line(2, 2, 10, 10);
    const QImage img = s.Finish();
    EXPECT_EQ(At(img, 2, 2), clBlack);
    EXPECT_EQ(At(img, 9, 9), clBlack);
    EXPECT_EQ(At(img, 10, 10), clWhite);
}

TEST(QtCanvas, RectangleOutlinesInsideAndFillsTheRest) {
    Surface s;
    TVorBrush b;
    b.Color = clYellow;
    s.canvas->SetBrush(b);
    TVorPen p;
    p.Color = clBlue;
    s.canvas->SetPen(p);
    s.canvas->Rectangle(TRect{2, 3, 8, 9});
    const QImage img = s.Finish();
    EXPECT_EQ(InkBounds(img), (TRect{2, 3, 8, 9}));
    for (int x = 2; x < 8; ++x) {
        EXPECT_EQ(At(img, x, 3), clBlue) << x;
        EXPECT_EQ(At(img, x, 8), clBlue) << x;
    }
    for (int y = 3; y < 9; ++y) {
        EXPECT_EQ(At(img, 2, y), clBlue) << y;
        EXPECT_EQ(At(img, 7, y), clBlue) << y;
    }
    EXPECT_EQ(At(img, 3, 4), clYellow);
    EXPECT_EQ(At(img, 6, 7), clYellow);
}

TEST(QtCanvas, NotXorLineTwiceRestoresThePixels) {
    Surface s;
    TVorBrush b;
    b.Color = RGBColor(0x12, 0x80, 0xF0);
    s.canvas->SetBrush(b);
    s.canvas->FillRect(TRect{0, 0, 20, 20});
    const QImage before = s.image.copy();
    TVorPen p;
    p.Mode = TPenMode::pmNotXor;
    p.Color = clBlack;
    p.EndCap = TPenEndCap::pecFlat;
    p.Width = 2;
    s.canvas->SetPen(p);
    s.canvas->SetAntialiasingMode(TAntialiasingMode::amOff);
    // A caret two pixels wide: columns 5 and 6, rows 3 to 12.
    s.canvas->Line(6, 3, 6, 13);
    s.canvas.reset();
    s.painter->end();
    const QImage once = s.image.copy();
    EXPECT_EQ(At(once, 5, 3), RGBColor(0xED, 0x7F, 0x0F));  // inverted
    EXPECT_EQ(At(once, 6, 12), RGBColor(0xED, 0x7F, 0x0F));
    EXPECT_EQ(At(once, 4, 8), RGBColor(0x12, 0x80, 0xF0));
    EXPECT_EQ(At(once, 7, 8), RGBColor(0x12, 0x80, 0xF0));
    EXPECT_EQ(At(once, 5, 13), RGBColor(0x12, 0x80, 0xF0));
    EXPECT_EQ(At(once, 5, 2), RGBColor(0x12, 0x80, 0xF0));
    s.painter->begin(&s.image);
    {
        TVorQtCanvas again(*s.painter);
        again.SetPen(p);
        again.SetAntialiasingMode(TAntialiasingMode::amOff);
        again.Line(6, 3, 6, 13);
    }
    s.painter->end();
    EXPECT_EQ(s.image, before);
}

TEST(QtCanvas, TextCellsLineUpWithTheFontAdvance) {
    Surface plain(80, 20), spaced(80, 20);
    const int32_t adv = plain.canvas->TextWidth("M");
    ASSERT_GT(adv, 4);
    plain.canvas->TextOut(2, 1, "MWM");
    const int32_t advances[] = {adv, adv, adv};
    spaced.canvas->ExtTextOut(2, 1, 0, nullptr, "MWM", advances);
    EXPECT_EQ(plain.Finish(), spaced.Finish());

    // A wider advance moves the next character by exactly that much.
    Surface wide(80, 20), single(80, 20);
    const int32_t wideAdvances[] = {2 * adv, adv};
    wide.canvas->ExtTextOut(2, 1, 0, nullptr, "MW", wideAdvances);
    single.canvas->TextOut(2, 1, "M");
    single.canvas->TextOut(2 + 2 * adv, 1, "W");
    EXPECT_EQ(wide.Finish(), single.Finish());
}

TEST(QtCanvas, TextIsPlacedByItsCellTopLeft) {
    // The cell's top-left corner is the position: the baseline lies the
    // font's ascent below it.
    Surface a(60, 40);
    const TVorFontMetrics m = a.canvas->FontMetrics();
    a.canvas->TextOut(3, 2, "Mg");
    const QImage viaCanvas = a.Finish();

    QImage direct(60, 40, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QPainter p(&direct);
        p.setFont(ToQFont(TestFont()));
        p.setPen(Qt::black);
        p.drawText(QPoint(3, 2 + m.Ascent), QStringLiteral("Mg"));
    }
    EXPECT_EQ(viaCanvas, direct);
    // The ink stays inside the cells.
    const TRect ink = InkBounds(viaCanvas);
    EXPECT_GE(ink.top, 2);
    EXPECT_LE(ink.bottom, 2 + m.Height);
    EXPECT_LE(ink.right, 3 + 2 * m.MaxAdvance);
}

// Text drawn through the canvas looks exactly as Qt's own text layout draws
// it, for every printable ASCII character, each style, with and without
// per-character advances, and for text beyond ASCII.
TEST(QtCanvas, TextDrawsAsTheTextLayoutDoes) {
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii += c;
    struct TCase {
        const char* name;
        std::string text;
        uint8_t style;
        TColor color;
    };
    const TCase cases[] = {
        {"plain", ascii, 0, clBlack},
        {"bold", ascii, vfsBold, clBlack},
        {"italic", ascii, vfsItalic, 0x0000C0},
        {"bold italic", ascii, vfsBold | vfsItalic, clNavy},
        {"underline", "under line_", vfsUnderline, clBlack},
        {"strike out", "struck", vfsStrikeOut, clBlack},
        {"blanks only", "    ", 0, clBlack},
        {"Latin-1", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xC2\xAB\xC2\xB7\xC2\xBB \xC2\xA0\xC3\xBF", 0, clBlack},
        {"Latin-1 bold", "Stra\xC3\x9F" "e \xC2\xB7 \xC3\x84nderung", vfsBold, clMaroon},
        {"soft hyphen", "Ab\xC2\xAD" "cd", 0, clBlack},
        {"beyond Latin-1", "a\xC3\xA4\xE6\x97\xA5z\tq", 0, clBlack},
        {"combining mark", "a\xCC\x88o", 0, clBlack},
        {"control and broken bytes", "a\x01\xC3(\xFFz", 0, clBlack},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TVorFont font = TestFont();
        font.Style = c.style;
        font.Color = c.color;
        const int w = 1400;
        Surface viaCanvas(w, 24), viaCells(w, 24);
        viaCanvas.canvas->SetFont(font);
        viaCells.canvas->SetFont(font);
        const TVorFontMetrics m = viaCanvas.canvas->FontMetrics();
        viaCanvas.canvas->TextOut(3, 2, c.text);
        // One cell per character, as the text area draws.
        const std::vector<std::string_view> chars = SplitCharacters(c.text);
        std::vector<int32_t> advances(chars.size(), m.MaxAdvance + 1);
        viaCells.canvas->ExtTextOut(3, 2, 0, nullptr, c.text, advances.data());

        QImage direct(w, 24, QImage::Format_RGB32), cells(w, 24, QImage::Format_RGB32);
        direct.fill(Qt::white);
        cells.fill(Qt::white);
        {
            QPainter p(&direct);
            p.setFont(ToQFont(font));
            p.setPen(ToQColor(c.color));
            p.drawText(QPoint(3, 2 + m.Ascent), QString::fromStdString(c.text));
            QPainter q(&cells);
            q.setFont(ToQFont(font));
            q.setPen(ToQColor(c.color));
            int x = 3;
            for (const std::string_view ch : chars) {
                q.drawText(QPoint(x, 2 + m.Ascent), QString::fromUtf8(ch.data(), static_cast<qsizetype>(ch.size())));
                x += m.MaxAdvance + 1;
            }
        }
        EXPECT_EQ(viaCanvas.Finish(), direct);
        EXPECT_EQ(viaCells.Finish(), cells);
    }
}

// Switching between fonts and back (the canvas keeps what it measured of
// each) draws and measures each font as when it is used alone.
TEST(QtCanvas, FontsUsedInTurnKeepTheirOwnMetrics) {
    TVorFont small = TestFont();
    TVorFont large = TestFont();
    large.PixelSize = 26;
    large.Style = vfsBold;
    Surface alone(200, 60), mixed(200, 60);
    alone.canvas->SetFont(large);
    const TVorFontMetrics largeAlone = alone.canvas->FontMetrics();
    alone.canvas->TextOut(2, 2, "Wg");
    for (int i = 0; i < 40; ++i) {
        TVorFont f = TestFont();
        f.PixelSize = 8 + i;  // more fonts than the canvas keeps at once
        mixed.canvas->SetFont(f);
        Surface ref(10, 10);
        ref.canvas->SetFont(f);
        EXPECT_EQ(mixed.canvas->FontMetrics(), ref.canvas->FontMetrics()) << f.PixelSize;
        EXPECT_EQ(mixed.canvas->TextExtent("Wg"), ref.canvas->TextExtent("Wg")) << f.PixelSize;
    }
    mixed.canvas->SetFont(small);
    const TVorFontMetrics smallMixed = mixed.canvas->FontMetrics();
    mixed.canvas->SetFont(large);
    EXPECT_EQ(mixed.canvas->FontMetrics(), largeAlone);
    mixed.canvas->TextOut(2, 2, "Wg");
    EXPECT_EQ(mixed.Finish(), alone.Finish());
    Surface fresh;
    EXPECT_EQ(fresh.canvas->FontMetrics(), smallMixed);
}

TEST(QtCanvas, PolygonFillsItsInsideAndOutlinesItsEdges) {
    Surface s;
    TVorBrush b;
    b.Color = clYellow;
    s.canvas->SetBrush(b);
    TVorPen p;
    p.Color = clBlue;
    s.canvas->SetPen(p);
    s.canvas->SetAntialiasingMode(TAntialiasingMode::amOff);
    s.canvas->Polygon({TPoint{10, 20}, TPoint{2, 4}, TPoint{18, 4}});
    // Fewer than two points draw nothing.
    s.canvas->Polygon({TPoint{30, 25}});
    const QImage img = s.Finish();
    const TRect ink = InkBounds(img);
    EXPECT_GE(ink.left, 2);
    EXPECT_LE(ink.right, 19);
    EXPECT_GE(ink.top, 4);
    EXPECT_LE(ink.bottom, 21);
    EXPECT_EQ(At(img, 10, 4), clBlue);   // the top edge
    EXPECT_EQ(At(img, 10, 8), clYellow);  // inside
    EXPECT_EQ(At(img, 3, 18), TColor{clWhite});  // outside, beside the tip
    EXPECT_EQ(At(img, 30, 25), TColor{clWhite});
}

TEST(QtCanvas, OpaqueTextFillsTheRectangleWithTheBackground) {
    Surface s;
    s.canvas->SetBackgroundColor(clAqua);
    const TRect r{1, 1, 30, 20};
    s.canvas->ExtTextOut(2, 2, ETO_OPAQUE, &r, "", nullptr);
    const QImage img = s.Finish();
    EXPECT_EQ(InkBounds(img), r);
    EXPECT_EQ(At(img, 29, 19), clAqua);
}

TEST(QtCanvas, ClippedTextStaysInsideTheRectangle) {
    Surface clipped(80, 30), free(80, 30);
    const TRect r{0, 0, 12, 30};
    clipped.canvas->ExtTextOut(2, 2, ETO_CLIPPED, &r, "MMMM", nullptr);
    free.canvas->ExtTextOut(2, 2, 0, &r, "MMMM", nullptr);
    const TRect inkClipped = InkBounds(clipped.Finish());
    const TRect inkFree = InkBounds(free.Finish());
    EXPECT_LE(inkClipped.right, 12);
    EXPECT_GT(inkFree.right, 12);
    EXPECT_EQ(inkClipped.left, inkFree.left);
}

TEST(QtCanvas, OpaqueClippedTextWithSystemColours) {
    Surface s;
    SetSystemColorResolver({});
    s.canvas->SetBackgroundColor(clHighlight);
    TVorFont f = TestFont();
    f.Color = clHighlightText;
    s.canvas->SetFont(f);
    const TRect r{0, 0, 20, 20};
    s.canvas->ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "MMMMMMMM", nullptr);
    const QImage img = s.Finish();
    EXPECT_EQ(At(img, 19, 0), ColorToRGB(clHighlight));
    EXPECT_EQ(At(img, 20, 0), clWhite);
}

TEST(QtCanvas, DrawImageCopiesThePartAsked) {
    QImage src(10, 10, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixelColor(4, 5, QColor(Qt::red));
    Surface s;
    s.canvas->DrawImage(20, 10, src, TRect{3, 3, 6, 8});
    const QImage img = s.Finish();
    EXPECT_EQ(At(img, 21, 12), clRed);
    EXPECT_EQ(InkBounds(img), (TRect{21, 12, 22, 13}));
}

// A canvas made for a paint draws only into the part being painted: the
// canvas's own clip is taken off again without lifting the paint's (a
// painter of one part clipping itself must not let the next part draw over
// kept pixels outside the paint).
TEST(QtCanvas, ClearClipRectKeepsTheClipOfThePaint) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(QRect(10, 5, 20, 10));
    {
        TVorQtCanvas canvas(painter);
        TVorBrush b;
        b.Color = clRed;
        canvas.SetBrush(b);
        canvas.IntersectClipRect(TRect{0, 0, 15, 30});
        canvas.FillRect(TRect{0, 0, 40, 30});
        EXPECT_EQ(InkBounds(image), (TRect{10, 5, 15, 15}));
        canvas.ClearClipRect();
        canvas.FillRect(TRect{0, 0, 40, 30});
    }
    painter.end();
    EXPECT_EQ(InkBounds(image), (TRect{10, 5, 30, 15}));
}

// Whether text stays in its rows is answered from the font's glyph bounds:
// for every Latin-1 character in each style, the rows the answer allows
// must hold all the ink the character really draws (a painter that keeps
// the pixels of unchanged rows relies on it). Characters drawn otherwise
// than as the face's own glyphs are not known.
TEST(QtCanvas, TextInkWithinRowsHoldsAllTheInkDrawn) {
    for (uint8_t style : {uint8_t{0}, vfsBold, vfsItalic, uint8_t{vfsBold | vfsItalic}}) {
        for (char16_t c = 0x21; c < 0x100; ++c) {
            if (c >= 0x7F && c < 0xA1) continue;
            const QByteArray utf8 = QString(QChar(c)).toUtf8();
            const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
            Surface s(40, 100);
            TVorFont font = TestFont();
            font.Style = style;
            s.canvas->SetFont(font);
            // The narrowest rows the canvas vouches for, from the cell's top.
            int32_t top = -50, bottom = 50;
            if (!s.canvas->TextInkWithinRows(text, top, bottom)) continue;
            while (s.canvas->TextInkWithinRows(text, top + 1, bottom)) ++top;
            while (s.canvas->TextInkWithinRows(text, top, bottom - 1)) --bottom;
            const int32_t y = 40;
            s.canvas->ExtTextOut(5, y, 0, nullptr, text, nullptr);
            const TRect ink = InkBounds(s.Finish());
            if (ink.bottom == 0) continue;
            EXPECT_LE(top, ink.top - y) << "U+" << std::hex << static_cast<int>(c) << " style " << int{style};
            EXPECT_GE(bottom, ink.bottom - y) << "U+" << std::hex << static_cast<int>(c) << " style " << int{style};
        }
    }
}

TEST(CanvasCharacters, SplitCountsCodePointsAndLoneBytes) {
    const auto parts = SplitCharacters("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xC3z");
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0], "a");
    EXPECT_EQ(parts[1], "\xC3\xA4");
    EXPECT_EQ(parts[2], "\xE2\x82\xAC");
    EXPECT_EQ(parts[3], "\xF0\x9F\x98\x80");
    EXPECT_EQ(parts[4], "\xFF");
    EXPECT_EQ(parts[5], "\xC3");
    EXPECT_EQ(parts[6], "z");
    // Overlong and surrogate forms are single bytes.
    EXPECT_EQ(SplitCharacters("\xE0\x80\x80").size(), 3u);
    EXPECT_EQ(SplitCharacters("\xED\xA0\x80").size(), 3u);
}

}  // namespace
}  // namespace vor
