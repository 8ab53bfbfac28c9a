#pragma once
// The application's test bench for printing: the German locale (decimal
// comma), as a person in Germany has it, for every test of the print window.

#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "app/print/print_window.h"
#include "app/services/printer_service.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {

class GermanAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        AppTest::TearDown();
        QLocale::setDefault(savedLocale_);
    }

    // The print window of the current document, shown, printing into a PDF file with the program's own printer;
    // null (a failure) where it is not shown.
    TfrmDrucken* ShowPdfPrintWindow() {
        S().CurrentPreset().LetzterDrucker = kPdfPrinterName.toStdString();
        auto* window = qobject_cast<TfrmDrucken*>(W().ToolWindow(QStringLiteral("frmDrucken")));
        if (window == nullptr) {
            ADD_FAILURE() << "the main window has no print window";
            return nullptr;
        }
        Trigger("actDateiDrucken");
        if (!window->isVisible()) {
            ADD_FAILURE() << "the print window is not shown";
            return nullptr;
        }
        return window;
    }

    // Writes the current document over the existing file `target`, answering the file dialog with it and the
    // overwrite question with Ja: as a PDF through `print` (ShowPdfPrintWindow), else as HTML.
    void ExportOver(const std::string& target, TfrmDrucken* print) {
        ui_.SaveAnswers = {QString::fromStdString(target)};
        ui_.TaskAnswers = {mrYes};
        if (print == nullptr)
            Trigger("actDateiHTMLExport");
        else
            QTest::mouseClick(print->btnDrucken(), Qt::LeftButton);
    }

private:
    QLocale savedLocale_;
};

}  // namespace vor::app::testing
