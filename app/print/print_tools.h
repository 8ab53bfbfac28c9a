#pragma once
// Millimetres and printer pixels on the selected printer: conversions with
// its horizontal and vertical resolution, its non-printable margins, and text
// written at a place given in millimetres from the sheet's top-left corner.

#include <QString>

#include <cstdint>
#include <string_view>

#include "platform/canvas.h"

namespace vor::app {

class PrinterService;

// Millimetres to pixels across (XDPI) and down (YDPI), rounded to the
// nearest pixel, halves to the even one. ERangeError when the result does not
// fit 32 bits; EPrinterError for a printer without a resolution.
int32_t MmZuPixelX(PrinterService& printer, double mm);
int32_t MmZuPixelY(PrinterService& printer, double mm);
// Pixels to millimetres across and down.
double PixelZuMmX(PrinterService& printer, int32_t pixels);
double PixelZuMmY(PrinterService& printer, int32_t pixels);

// The strips of the sheet the printer cannot print on, in pixels: from the
// sheet's edges to the printable area.
int32_t RandLinksPixel(PrinterService& printer);
int32_t RandObenPixel(PrinterService& printer);
int32_t RandRechtsPixel(PrinterService& printer);
int32_t RandUntenPixel(PrinterService& printer);

// How TextAusgebenMm places a text at its x position.
inline constexpr int32_t taLeft = 0;
inline constexpr int32_t taCenter = 1;
inline constexpr int32_t taRight = 2;

// Writes the text with the font on the job's canvas (whose origin is the
// printable area's corner), its top-left corner (or its top middle, or top
// right, by the alignment) at x and y millimetres from the sheet's top-left
// corner.
void TextAusgebenMm(PrinterService& printer, TVorCanvas& canvas, double xMm, double yMm, int32_t alignment,
                    const TVorFont& font, std::string_view text);

// A length in millimetres as the print window shows it: one decimal, the
// locale's decimal separator, no grouping ("4,2").
QString MmText(double mm);

}  // namespace vor::app
