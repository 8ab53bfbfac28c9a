/*
 * Drives one QPrinter either as a system printer or as a PDF writer, and runs print jobs on it.
 * BeginDoc creates the painter and canvas, NewPage moves on, and EndDoc or Abort takes both down;
 * a non-null painter_ is what counts as a running job. A PDF job needs SetOutputFile first and
 * writes into the memory file behind pdf_. That file stays open after a successful EndDoc until
 * TakeOutput has read it, or until Abort or the next PDF job discards it.
 */
#include "app/services/qt_printer_service.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinterInfo>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "platform/qt_canvas.h"

namespace vor::app {

namespace {

// Rounds a length to whole pixels. The range test is written as a negated "inside", so NaN, for
// which both comparisons are false, is refused along with negative and oversized values instead of
// reaching the cast.
int32_t Pixels(qreal value) {
    const qreal rounded = std::round(value);
    if (!(rounded >= 0 && rounded <= INT32_MAX)) throw EPrinterError("Der Drucker meldet ungültige Abmessungen.");
    return static_cast<int32_t>(rounded);
}

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

QtPrinterService::QtPrinterService() {
    const QStringList printers = Printers();
    // A default that is not in the list gives -1 and falls back to the last entry. With two system
    // printers the list has three entries: 0 and 1 are kept, anything else becomes 2, the PDF
    // file.
    const qsizetype standard = printers.indexOf(QPrinterInfo::defaultPrinterName());
    // The PDF file is the last choice; a system printer of the same name is
    // not offered (Printers() leaves it out), so it is never the default.
    Choose(static_cast<int32_t>(standard >= 0 && standard + 1 < printers.size() ? standard : printers.size() - 1));
}

QtPrinterService::~QtPrinterService() { Abort(); }

QStringList QtPrinterService::Printers() {
    QStringList printers = QPrinterInfo::availablePrinterNames();
    printers.removeAll(kPdfPrinterName);
    printers.append(kPdfPrinterName);
    return printers;
}

int32_t QtPrinterService::PrinterIndex() {
    const QStringList printers = Printers();
    // The PDF choice is known by the output format, not by a printer name; its place is the end of
    // the list.
    if (printer_.outputFormat() == QPrinter::PdfFormat) return static_cast<int32_t>(printers.size() - 1);
    const qsizetype index = printers.indexOf(printer_.printerName());
    // A printer that is not in the list gives -1, and since -1 + 1 = 0 is below the size, that -1
    // is returned as it is. The last place belongs to the PDF choice, so a native printer never
    // reports it.
    return index + 1 < printers.size() ? static_cast<int32_t>(index) : -1;
}

void QtPrinterService::SelectPrinter(int32_t index) {
    if (Printing()) throw EPrinterError("Während eines Druckauftrags kann kein anderer Drucker gewählt werden.");
    // The selected printer keeps what the set-up dialog gave it (paper,
    // margins).
    if (index == PrinterIndex()) return;
    Choose(index);
}

void QtPrinterService::Choose(int32_t index) {
    const QStringList printers = Printers();
    CheckIndex(index, printers.size());
    if (index + 1 == printers.size()) {
        printer_.setOutputFormat(QPrinter::PdfFormat);
    } else {
        // A file name left over from the PDF choice would send the native printer's output to that
        // file, so it is cleared before the format and the printer are set.
        if (!printer_.outputFileName().isEmpty()) printer_.setOutputFileName(QString());
        printer_.setOutputFormat(QPrinter::NativeFormat);
        printer_.setPrinterName(printers.at(index));
    }
    UseSmallestMargins();
}

void QtPrinterService::UseSmallestMargins() {
    const QPageLayout layout = printer_.pageLayout();
    // The minimum margins are given in the layout's own units, so those units have to go along
    // with them.
    printer_.setPageMargins(layout.minimumMargins(), layout.units());
}

TRect QtPrinterService::PaperRect() {
    const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
    return {0, 0, Pixels(paper.width()), Pixels(paper.height())};
}

TRect QtPrinterService::PageRect() {
    const QRectF page = printer_.pageRect(QPrinter::DevicePixel);
    // The right and bottom edges are rounded from their exact sums, not from rounded parts. A left
    // of 10.4 and a width of 100.4 give 110.8 and so 111; rounding each part first would give 110.
    return {Pixels(page.left()), Pixels(page.top()), Pixels(page.left() + page.width()),
            Pixels(page.top() + page.height())};
}

int32_t QtPrinterService::XDPI() { return printer_.logicalDpiX(); }
int32_t QtPrinterService::YDPI() { return printer_.logicalDpiY(); }

TSize QtPrinterService::TextExtent(const TVorFont& font, std::string_view text) {
    // As the job's canvas measures: the font at its pixel size.
    const QFontMetrics metrics(ToQFont(font));
    return {metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
            metrics.height()};
}

bool QtPrinterService::PrintsToFile() { return printer_.outputFormat() == QPrinter::PdfFormat; }

TVorCanvas& QtPrinterService::BeginDoc() {
    if (Printing()) throw EPrinterError("Es läuft bereits ein Druckauftrag.");
    if (PrintsToFile()) {
        if (outputFile_.isEmpty()) throw EPrinterError("Für die PDF-Datei ist kein Dateiname gewählt.");
        // The pages go to a file in memory that has no name anyone could
        // reach; the chosen file is written only with a complete document,
        // by the print window, through the checked writer.
        ClosePdf();
        pdf_ = ::memfd_create("vorlindo-pdf", MFD_CLOEXEC);
        if (pdf_ < 0) throw EPrinterError("Der Speicher für die PDF-Ausgabe konnte nicht angelegt werden.");
        // The printer accepts only a file name, so it gets the path of the open descriptor:
        // descriptor 7 becomes "/proc/self/fd/7". This works only while pdf_ stays open.
        printer_.setOutputFileName(QStringLiteral("/proc/self/fd/") + QString::number(pdf_));
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
        // Printing() must be false again after a failed start. ShowChosenFile has to run before
        // ClosePdf, because it does nothing once pdf_ is -1.
        painter_.reset();
        ShowChosenFile();
        ClosePdf();
        throw EPrinterError("Der Druckauftrag für \"" + Utf8(PrinterName()) + "\" konnte nicht begonnen werden.");
    }
    canvas_ = std::make_unique<TVorQtCanvas>(*painter_);
    return *canvas_;
}

void QtPrinterService::NewPage() {
    if (!Printing()) throw EPrinterError("Es läuft kein Druckauftrag.");
    if (!printer_.newPage()) throw EPrinterError("Die nächste Seite konnte nicht begonnen werden.");
}

void QtPrinterService::EndDoc() {
    if (!Printing()) throw EPrinterError("Es läuft kein Druckauftrag.");
    // The canvas draws through the painter, so it goes first. The painter's end() finishes the
    // document, and its result must be kept before the painter is destroyed.
    canvas_.reset();
    const bool ended = painter_->end();
    painter_.reset();
    ShowChosenFile();
    // Only a failed job closes the memory file here; after success pdf_ stays open for TakeOutput.
    if (!ended || printer_.printerState() == QPrinter::Error) {
        ClosePdf();
        throw EPrinterError("Der Druckauftrag für \"" + Utf8(PrinterName()) + "\" konnte nicht abgeschlossen werden.");
    }
}

// Hands out the finished document once: the guard closes the memory file on return and on every
// exception, including one thrown by the sink, so a second call throws.
void QtPrinterService::TakeOutput(const std::function<void(std::string_view)>& sink) {
    if (pdf_ < 0 || Printing()) throw EPrinterError("Es liegt keine fertige PDF-Ausgabe vor.");
    // The output goes whatever happens here.
    struct TClose {
        QtPrinterService& Service;
        ~TClose() { Service.ClosePdf(); }
    } close{*this};
    const auto failed = [] { return EPrinterError("Die PDF-Ausgabe konnte nicht gelesen werden."); };
    struct stat st {};
    if (::fstat(pdf_, &st) != 0) throw failed();
    // A document cut short lacks its closing mark.
    constexpr off_t kTail = 64;
    // Reads at most the last 64 bytes: a file of 1000 bytes is read from 936, one of 40 bytes from
    // 0. Trimming allows for a line break after the mark. The test comes before the first call of
    // the sink, so a cut document hands out nothing.
    const off_t from = std::max<off_t>(0, st.st_size - kTail);
    char tail[kTail] = {};
    const ssize_t got = ::pread(pdf_, tail, static_cast<size_t>(st.st_size - from), from);
    if (got < 0) throw failed();
    if (!QByteArray(tail, static_cast<qsizetype>(got)).trimmed().endsWith("%%EOF"))
        throw EPrinterError("Die PDF-Ausgabe ist unvollständig; die Datei \"" + Utf8(outputFile_) +
                            "\" wurde nicht geschrieben.");
    std::vector<char> chunk(size_t{1} << 20);
    for (off_t at = 0;;) {
        // pread takes its own offset, so it does not matter where writing left the file position.
        // Pieces are at most 1 MiB, and a short read just advances by what came.
        const ssize_t n = ::pread(pdf_, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw failed();
        if (n == 0) break;
        // The view points into the buffer that the next read overwrites, so the sink must use or
        // copy the bytes before it returns.
        sink(std::string_view(chunk.data(), static_cast<size_t>(n)));
        at += n;
    }
}

// May be called in any state, also by the destructor. Without a job it still discards finished PDF
// output that nobody has taken.
void QtPrinterService::Abort() noexcept {
    canvas_.reset();
    if (painter_) {
        printer_.abort();
        painter_->end();
        painter_.reset();
        ShowChosenFile();
    }
    ClosePdf();
}

void QtPrinterService::ClosePdf() noexcept {
    if (pdf_ >= 0) ::close(pdf_);
    // The reset to -1 makes repeated calls harmless; a stale number could by then belong to
    // another open file.
    pdf_ = -1;
}

void QtPrinterService::ShowChosenFile() noexcept {
    // The set-up dialog shows the file the person chose, not the one in
    // memory (an empty name would switch the printer away from the PDF
    // file).
    if (pdf_ >= 0 && !outputFile_.isEmpty()) printer_.setOutputFileName(outputFile_);
}

}  // namespace vor::app
