#pragma once
// The print window: the page margins in millimetres (four numeric edits),
// the selected printer with its paper, printable area and non-printable
// margins, the printer choice (the set-up dialog, or the list of printers
// with the PDF file as its last entry), and printing the current document
// in the editor's font. Modal; made once by the main window and reused.
//
// The selected printer, the last printer's name and the margins are written
// into the current preset on every refresh of the printer values, so they
// stay even when the window is cancelled. Margins below the printer's
// non-printable ones are raised to them (rounded up to a tenth of a
// millimetre, so that no text falls into the strip the printer cannot
// reach).

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "text/saving/file_error.h"

namespace Ui {
class TfrmDrucken;
}

class QComboBox;
class QLabel;
class QPushButton;

namespace vor {
class TDecimalNumberEdit;
}

namespace vor::app {

struct AppState;
class PrinterService;
class UiServices;

class TfrmDrucken : public QDialog {
    Q_OBJECT
public:
    TfrmDrucken(AppState& state, UiServices& ui, QWidget* parent);
    ~TfrmDrucken() override;

    // The printer; the program's own (Qt) one is made at its first use.
    PrinterService& Printer();
    void SetPrinterService(std::unique_ptr<PrinterService> printer);
    // Called after each of printing to a file's waits for the file (the look
    // at the chosen file, then the writing, whichever way it ended): the
    // main window takes the notice of the wait off its status bar.
    std::function<void()> OnWaitsOver;
    // Asked as a print into a file begins, and told once it was written,
    // with what the first gave: the main window says that a print it was
    // seen waiting for went on.
    std::function<int()> OnPrintBegins;
    std::function<void(int begun, const std::string& file)> OnWrittenIntoFile;

    // Called once each handler of the window is over: the main window drops
    // what came during a wait of its printing then.
    std::function<void()> OnHandled;

    // ---- the window's handlers (each also runs from its control)
    void FormShow();
    void FormActivate();
    void SetPrinterWerte();
    void bbtnDruckerClick();
    void btnDruckenClick();
    void cbxDruckerSelect(int index);

    // The selected printer's non-printable margins in millimetres, as of
    // the last refresh.
    float NichtDruckbarLinks() const { return unprintableLeft_; }
    float NichtDruckbarOben() const { return unprintableTop_; }
    float NichtDruckbarRechts() const { return unprintableRight_; }
    float NichtDruckbarUnten() const { return unprintableBottom_; }

    // The controls, by their names in the form.
    TDecimalNumberEdit* nedLinks() const;
    TDecimalNumberEdit* nedOben() const;
    TDecimalNumberEdit* nedRechts() const;
    TDecimalNumberEdit* nedUnten() const;
    QPushButton* btnDrucken() const;
    QPushButton* bbtnDrucker() const;
    QPushButton* btnAbbruch() const;
    QComboBox* cbxDrucker() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool RunGuarded(const std::function<void()>& body);
    // The printer choice shows the printers and the selected one.
    void ShowPrinterChoice();
    // The PDF file to print into, asked of the person; nothing when
    // cancelled or refused. `found` receives what lay under the name then:
    // what printing into it may write over.
    std::optional<QString> ChoosePdfFile(TVorFoundFile& found);
    void Message(const QString& title, const QString& text);

    AppState& state_;
    UiServices& ui_;
    std::unique_ptr<Ui::TfrmDrucken> form_;
    std::unique_ptr<PrinterService> printer_;
    float unprintableLeft_ = 0;
    float unprintableTop_ = 0;
    float unprintableRight_ = 0;
    float unprintableBottom_ = 0;
    // The PDF file printed into last, offered again.
    QString lastPdfFile_;
};

}  // namespace vor::app
