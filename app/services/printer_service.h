#pragma once
// The printer as the print window sees it: the printers to choose from, the
// selected one with its paper and printable area in printer pixels and its
// resolution, and a print job with pages and a canvas to write on. The
// program uses the Qt implementation (qt_printer_service.h: one QPrinter in
// high resolution, the system's printers and printing into a PDF file); tests
// use a fake over the recording canvas (tests/support/fake_printer_service.h).
//
// A printer is chosen before its job begins; while a job runs, the choice
// stays.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/device_context.h"
#include "platform/canvas.h"

class QPrinter;

namespace vor::app {

// The choice that prints into a PDF file instead of on a printer. It is the
// last of the printers, so that a machine without a printer can still print.
inline const QString kPdfPrinterName = QStringLiteral("PDF-Datei");

// A failure of the printing system: a job that cannot begin, a page that
// cannot be started, output that cannot be finished. The message says what
// failed, for the person in front of the program.
class EPrinterError : public std::runtime_error {
public:
    explicit EPrinterError(const std::string& message) : std::runtime_error(message) {}
};

class PrinterService {
public:
    virtual ~PrinterService() = default;

    // ---- choice
    // The printers in their order; empty when there is nothing to print on.
    virtual QStringList Printers() = 0;
    // The index of the selected printer in Printers(); -1 when there is none.
    virtual int32_t PrinterIndex() = 0;
    // Selects the printer at that index (ERangeError outside the list).
    virtual void SelectPrinter(int32_t index) = 0;
    // Selects the printer of that name; false (and nothing changed) when the
    // list holds no such printer.
    bool SelectPrinterByName(const QString& name);
    // The selected printer's name; empty when there is none.
    QString PrinterName();

    // ---- the selected printer, in its own pixels
    // The whole sheet: its top-left corner is (0, 0), its size the paper's.
    virtual TRect PaperRect() = 0;
    // The printable area inside the sheet, in the same coordinates. The
    // canvas of a job has its origin at this rectangle's top-left corner.
    virtual TRect PageRect() = 0;
    // Pixels per inch across and down (they may differ).
    virtual int32_t XDPI() = 0;
    virtual int32_t YDPI() = 0;
    // The extent of a text in that font on this printer's pixels; usable
    // before a job begins, and equal to what the job's canvas measures.
    virtual TSize TextExtent(const TVorFont& font, std::string_view text) = 0;

    // ---- printing into a file
    // The selected printer writes a file (the PDF choice): a job needs the
    // file's name first. The service writes no file by that name: its job
    // goes to a place of its own, and once the job has ended, TakeOutput
    // hands the finished document to `sink` piece by piece (the print
    // window writes it through the checked writer, to the file its
    // question was about). Throws EPrinterError.
    virtual bool PrintsToFile() = 0;
    virtual void SetOutputFile(const QString& fileName) = 0;
    virtual void TakeOutput(const std::function<void(std::string_view)>& sink) = 0;

    // ---- the job
    // Begins a job on the selected printer with its first page and answers
    // the canvas to write on, valid until the job ends. Throws EPrinterError.
    virtual TVorCanvas& BeginDoc() = 0;
    // Ends the current page and starts the next. Throws EPrinterError.
    virtual void NewPage() = 0;
    // Ends the job; its pages reach the printer or the file only now, so a
    // failure leaves nothing half done behind. Throws EPrinterError.
    virtual void EndDoc() = 0;
    // Ends the job without output; nothing happens without a job. Never
    // throws.
    virtual void Abort() noexcept = 0;
    virtual bool Printing() const = 0;

    // The Qt printer behind the service, for the printer set-up dialog;
    // nullptr for a service without one.
    virtual QPrinter* QtPrinter() { return nullptr; }
};

}  // namespace vor::app
