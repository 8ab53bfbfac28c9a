#pragma once
// The program's printer: one QPrinter in high resolution. Its choices are
// the system's printers (QPrinterInfo) followed by printing into a PDF file.
// A PDF job is written to a file in memory (no name anyone could reach);
// once it ended well, TakeOutput hands it out, and the print window writes
// it through the program's checked writer (the old file stays whole when
// anything fails).

#include <QPainter>
#include <QPrinter>

#include <memory>

#include "app/services/printer_service.h"

namespace vor {
class TVorQtCanvas;
}

namespace vor::app {

class QtPrinterService : public PrinterService {
public:
    // Selects the system's default printer, or the PDF file when there is
    // no printer.
    QtPrinterService();
    ~QtPrinterService() override;
    QtPrinterService(const QtPrinterService&) = delete;
    QtPrinterService& operator=(const QtPrinterService&) = delete;

    QStringList Printers() override;
    int32_t PrinterIndex() override;
    void SelectPrinter(int32_t index) override;
    TRect PaperRect() override;
    TRect PageRect() override;
    int32_t XDPI() override;
    int32_t YDPI() override;
    TSize TextExtent(const TVorFont& font, std::string_view text) override;
    bool PrintsToFile() override;
    void SetOutputFile(const QString& fileName) override { outputFile_ = fileName; }
    void TakeOutput(const std::function<void(std::string_view)>& sink) override;
    TVorCanvas& BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() noexcept override;
    bool Printing() const override { return painter_ != nullptr; }
    QPrinter* QtPrinter() override { return &printer_; }

private:
    // The printable area is the whole area the printer can print on: the
    // page margins are its smallest ones (none for a PDF file).
    void UseSmallestMargins();
    void Choose(int32_t index);
    void ShowChosenFile() noexcept;
    void ClosePdf() noexcept;

    QPrinter printer_{QPrinter::HighResolution};
    QString outputFile_;
    int pdf_ = -1;  // the job's file in memory, until its output is taken
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TVorQtCanvas> canvas_;
};

}  // namespace vor::app
