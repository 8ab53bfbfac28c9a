/*
 * Converts between millimetres and printer pixels and places text by its position on the sheet.
 * The resolution is asked of the printer at each conversion, so results follow whichever printer
 * is selected at that moment. Text positions are converted from the sheet's corner and then
 * shifted by the non-printable strip, because the canvas starts at the printable area.
 */
#include "app/print/print_tools.h"

#include <QLocale>

#include <cmath>
#include <string>

#include "app/services/printer_service.h"
#include "base/int_helpers.h"
#include "base/range_error.h"

namespace vor::app {

namespace {

constexpr double kMmPerInch = 25.4;

int32_t Resolution(int32_t dpi) {
    // Zero would make the pixel conversions divide by zero, and a negative value would flip the
    // sign of every length.
    if (dpi <= 0) throw EPrinterError("Der Drucker meldet keine Auflösung.");
    return dpi;
}

int32_t MmToPixels(double mm, int32_t dpi) {
    // nearbyint rounds halves to the even neighbour (the default rounding
    // mode).
    const double pixels = std::nearbyint(Resolution(dpi) * (mm / kMmPerInch));
    // Written as a negated range test so that NaN throws too; the cast below is defined only for
    // values inside the range.
    if (!(pixels >= INT32_MIN && pixels <= INT32_MAX))
        throw ERangeError("Range check error: " + std::to_string(mm) + " mm do not fit in printer pixels");
    return static_cast<int32_t>(pixels);
}

}  // namespace

int32_t MmZuPixelX(PrinterService& printer, double mm) { return MmToPixels(mm, printer.XDPI()); }
int32_t MmZuPixelY(PrinterService& printer, double mm) { return MmToPixels(mm, printer.YDPI()); }

double PixelZuMmX(PrinterService& printer, int32_t pixels) {
    // The cast keeps the division from being an integer one: 100 pixels at 254 dpi are about 10
    // mm, not 0.
    return pixels / static_cast<double>(Resolution(printer.XDPI())) * kMmPerInch;
}
double PixelZuMmY(PrinterService& printer, int32_t pixels) {
    return pixels / static_cast<double>(Resolution(printer.YDPI())) * kMmPerInch;
}

int32_t RandLinksPixel(PrinterService& printer) { return printer.PageRect().left; }
int32_t RandObenPixel(PrinterService& printer) { return printer.PageRect().top; }
int32_t RandRechtsPixel(PrinterService& printer) {
    // The distance from the printable area's right edge to the sheet's: 4960 - 4860 leaves a strip
    // of 100 pixels.
    return SaturatingAdd32(printer.PaperRect().right, -printer.PageRect().right);
}
int32_t RandUntenPixel(PrinterService& printer) {
    return SaturatingAdd32(printer.PaperRect().bottom, -printer.PageRect().bottom);
}

void TextAusgebenMm(PrinterService& printer, TVorCanvas& canvas, double xMm, double yMm, int32_t alignment,
                    const TVorFont& font, std::string_view text) {
    // The font is set before TextWidth is asked, since centred and right-aligned positions depend
    // on the width in this font.
    canvas.SetFont(font);
    // At 254 dpi, 20 mm are 200 pixels; with a strip of 42 pixels the text starts at canvas x 158.
    // A position inside the strip gives a negative x.
    int32_t x = SaturatingAdd32(MmZuPixelX(printer, xMm), -RandLinksPixel(printer));
    if (alignment == taCenter)
        x = SaturatingAdd32(x, -(canvas.TextWidth(text) / 2));
    else if (alignment == taRight)
        x = SaturatingAdd32(x, -canvas.TextWidth(text));
    const int32_t y = SaturatingAdd32(MmZuPixelY(printer, yMm), -RandObenPixel(printer));
    canvas.TextOut(x, y, text);
}

QString MmText(double mm) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // One decimal rounds to the nearest, so 4.23 becomes 4.2. A caller that must not fall below a
    // limit has to round up before formatting.
    QString text = locale.toString(mm, 'f', 1);
    // A small negative value shows as zero, not as "-0,0".
    if (std::fabs(mm) < 0.05) text = locale.toString(0.0, 'f', 1);
    return text;
}

}  // namespace vor::app
