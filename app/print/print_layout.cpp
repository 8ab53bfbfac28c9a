/*
 * Turns an editor font and four margins into a grid of character cells on the sheet and writes
 * text into that grid. The font is scaled to printer pixels first, the grid is measured with that
 * font, and printing takes the same font and grid, so the steps run in this order with the same
 * printer selected throughout. A grid without room is explained by LayoutError and refused by
 * PrintPages. Nothing is kept between calls; everything travels in the arguments.
 */
#include "app/print/print_layout.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/print/print_tools.h"
#include "app/services/printer_service.h"
#include "editor/edit.h"
#include "text/string_list.h"

namespace vor::app {

namespace {

// trunc(room / size) as a count, 0 when not even one fits (or the size is
// no size at all). Millimetres come from pixels through binary fractions:
// 2100 pixels at 254 dpi are 209.99999999999997 mm, and 200 mm of 2.5 mm
// characters must still give 80, so a quotient a hair below a whole number
// counts as that number.
int32_t HowManyFit(double room, double size) {
    // The negated comparison also catches NaN, which a test for size <= 0 would let through.
    if (!(size > 0)) return 0;
    // For 199.99999999999997 / 2.5 the quotient lies just below 80 and the factor lifts it just
    // above, so 80 comes out; a real shortfall such as 79.9 still gives 79.
    const double count = std::trunc(room / size * (1 + 1e-12));
    if (!(count >= 1)) return 0;
    // The cap comes before the cast, because converting a double outside the int32_t range is
    // undefined.
    return count >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}  // namespace

TVorFont PrinterFont(PrinterService& printer, const TVorEditFont& font, int32_t screenDpi) {
    const int64_t dpi = screenDpi > 0 ? screenDpi : 96;
    // The sign of the height is dropped. Widening to 64 bits first keeps even INT32_MIN
    // representable as a positive number.
    const int64_t height = std::llabs(static_cast<int64_t>(font.Height));
    // Adding half of dpi makes the integer division round to the nearest pixel: a height of 15 at
    // 96 dpi on a 600 dpi printer is (9000 + 48) / 96 = 94, where plain division would give 93.
    const int64_t pixels = (height * printer.YDPI() + dpi / 2) / dpi;
    TVorFont result;
    result.Name = font.Name;
    // A height of 0 still becomes one pixel.
    result.PixelSize = static_cast<int32_t>(std::clamp<int64_t>(pixels, 1, INT32_MAX));
    result.Style = 0;
    result.Color = clBlack;
    return result;
}

TPageLayout ComputePageLayout(PrinterService& printer, const TVorFont& font, const TPrintMargins& margins) {
    TPageLayout layout;
    const TRect paper = printer.PaperRect();
    const TSize x = printer.TextExtent(font, "X");
    layout.PaperWidthMm = PixelZuMmX(printer, paper.right - paper.left);
    layout.PaperHeightMm = PixelZuMmY(printer, paper.bottom - paper.top);
    layout.CharWidthMm = PixelZuMmX(printer, x.cx);
    layout.LineHeightMm = PixelZuMmY(printer, x.cy);
    // Margins wider than the paper make the room negative, which HowManyFit turns into 0, so
    // Printable() is false.
    layout.CharsPerLine =
        HowManyFit(layout.PaperWidthMm - margins.Left - margins.Right, layout.CharWidthMm);
    layout.LinesPerPage = HowManyFit(layout.PaperHeightMm - margins.Top - margins.Bottom, layout.LineHeightMm);
    return layout;
}

QString LayoutError(const TPageLayout& layout, const TPrintMargins& margins) {
    QStringList reasons;
    const QString mm = QStringLiteral(" mm");
    if (!(layout.CharWidthMm > 0) || !(layout.LineHeightMm > 0))
        reasons << QStringLiteral("Die Schrift des Textes hat auf diesem Drucker keine Größe.");
    // Without a character width CharsPerLine is 0 as well, whatever the margins are, so the
    // margins are blamed only when the width is known.
    if (layout.CharWidthMm > 0 && layout.CharsPerLine < 1)
        reasons << QStringLiteral("Die Ränder Links (") + MmText(margins.Left) + mm + QStringLiteral(") und Rechts (") +
                       MmText(margins.Right) + mm + QStringLiteral(") lassen auf dem Papier von ") +
                       MmText(layout.PaperWidthMm) + mm + QStringLiteral(" Breite keinen Platz für ein Zeichen (") +
                       MmText(layout.CharWidthMm) + mm + QStringLiteral(" breit).");
    if (layout.LineHeightMm > 0 && layout.LinesPerPage < 1)
        reasons << QStringLiteral("Die Ränder Oben (") + MmText(margins.Top) + mm + QStringLiteral(") und Unten (") +
                       MmText(margins.Bottom) + mm + QStringLiteral(") lassen auf dem Papier von ") +
                       MmText(layout.PaperHeightMm) + mm + QStringLiteral(" Höhe keinen Platz für eine Zeile (") +
                       MmText(layout.LineHeightMm) + mm + QStringLiteral(" hoch).");
    return reasons.join(QStringLiteral("\r\n\r\n"));
}

int32_t PrintPages(PrinterService& printer, TVorCanvas& canvas, const TPageLayout& layout,
                      const TPrintMargins& margins, const TVorFont& font, const TVorStrings& lines) {
    if (!layout.Printable()) throw std::invalid_argument("PrintPages: the layout leaves no room for the text");
    const auto perRow = static_cast<size_t>(layout.CharsPerLine);
    // Counting starts at the page the begun job already has, so a text without lines also answers
    // 1.
    int32_t pages = 1;
    int32_t row = 1;
    const int32_t count = lines.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string line = lines.GetString(i);
        if (line.empty()) {
            // At the top of a page (or where the next page would begin) an
            // empty line takes no row.
            if (row > 1 && row <= layout.LinesPerPage) ++row;
            continue;
        }
        // The pieces are views whose addresses are used below to cut out a whole row, so `line`
        // must stay alive and unchanged until its last row is written.
        const std::vector<std::string_view> characters = SplitCharacters(line);
        for (size_t first = 0; first < characters.size(); first += perRow) {
            // A row that no longer fits goes to the next page, also in the
            // middle of a line.
            if (row > layout.LinesPerPage) {
                printer.NewPage();
                ++pages;
                row = 1;
            }
            // The index of the row's last character, inclusive: 200 characters at 80 per row give
            // 0 to 79, 80 to 159 and 160 to 199.
            const size_t last = std::min(first + perRow, characters.size()) - 1;
            const char* begin = characters[first].data();
            const char* end = characters[last].data() + characters[last].size();
            // Rows count from 1, so the first one sits exactly at the top margin.
            TextAusgebenMm(printer, canvas, margins.Left, margins.Top + (row - 1) * layout.LineHeightMm, taLeft,
                           font, std::string_view(begin, static_cast<size_t>(end - begin)));
            ++row;
        }
    }
    return pages;
}

}  // namespace vor::app
