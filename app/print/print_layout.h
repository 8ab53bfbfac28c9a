#pragma once
// The page layout of a printed document: the editor's font on the printer,
// how many characters fit in a row and how many rows on a page between the
// margins, and the printing of the lines row by row and page by page.
//
// Every character counts as wide as an "X". A line longer than a row goes
// on in the next rows; a row that no longer fits on the page goes on at the
// top of the next. Empty lines at the top of a page print nothing.

#include <QString>

#include <cstdint>

#include "platform/canvas.h"

namespace vor {
class TVorStrings;
struct TVorEditFont;
}  // namespace vor

namespace vor::app {

class PrinterService;

// The page margins in millimetres from the sheet's edges.
struct TPrintMargins {
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;
};

struct TPageLayout {
    double PaperWidthMm = 0;
    double PaperHeightMm = 0;
    double CharWidthMm = 0;
    double LineHeightMm = 0;
    // 0 when the margins leave no room for one character or one row.
    int32_t CharsPerLine = 0;
    int32_t LinesPerPage = 0;
    bool Printable() const { return CharsPerLine >= 1 && LinesPerPage >= 1; }
};

// The editor's font as the printer writes it: the same face at the same
// size in points (the editor's pixel height at the screen resolution
// `screenDpi` becomes pixels at the printer's vertical resolution), plain,
// in black.
TVorFont PrinterFont(PrinterService& printer, const TVorEditFont& font, int32_t screenDpi);

// The layout of a page on the selected printer with that font and margins.
TPageLayout ComputePageLayout(PrinterService& printer, const TVorFont& font, const TPrintMargins& margins);

// Why a layout cannot be printed, naming the margins that leave no room;
// empty for a printable layout.
QString LayoutError(const TPageLayout& layout, const TPrintMargins& margins);

// Writes the lines on the job's canvas, breaking pages through the printer
// as they fill; the job must have begun and the layout be printable
// (std::invalid_argument otherwise). Answers the number of pages.
int32_t PrintPages(PrinterService& printer, TVorCanvas& canvas, const TPageLayout& layout,
                      const TPrintMargins& margins, const TVorFont& font, const TVorStrings& lines);

}  // namespace vor::app
