#pragma once
// The ways a person writes a file under a name of their choosing, through the main window: "Speichern unter", the
// first save of an untitled document, the HTML export and printing into a file (the fake PDF printer of the document's
// print window).

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/print/print_window.h"
#include "highlight/languages/cpp_highlighter.h"
#include "support/fake_printer_service.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {

enum class TWriteWay { SaveAs, FirstSave, HtmlExport, PrintToFile };

class WriteWaysTest : public AppTest {
protected:
    // The current document highlighted (the export needs it), and the fake PDF printer in its print window.
    void PrepareWays() {
        Current()->SetHighlighter(&cpp_);
        print_ = qobject_cast<TfrmDrucken*>(W().ToolWindow(QStringLiteral("frmDrucken")));
        ASSERT_NE(print_, nullptr);
        auto printer = std::make_unique<FakePrinterService>(
            std::vector<TFakePrinter>{A4Printer(kPdfPrinterName, 254, 254, 0, 0, 0, 0)}, 25, 40, 10);
        printer_ = printer.get();
        print_->SetPrinterService(std::move(printer));
        S().CurrentPreset().LetzterDrucker = kPdfPrinterName.toStdString();
    }

    // The way's command, with the save dialog answering `name` (and then cancelled, where `thenCancel` and it comes
    // again).
    void Run(TWriteWay way, const std::string& name, bool thenCancel = false) {
        ui_.SaveAnswers = {QString::fromStdString(name)};
        if (thenCancel) ui_.SaveAnswers.push_back(std::nullopt);
        switch (way) {
        case TWriteWay::SaveAs: Trigger("actDateiSpeichernUnter"); break;
        case TWriteWay::FirstSave: Trigger("actDateiSpeichern"); break;
        case TWriteWay::HtmlExport: Trigger("actDateiHTMLExport"); break;
        case TWriteWay::PrintToFile:
            Trigger("actDateiDrucken");
            ASSERT_TRUE(print_->isVisible());
            QCoreApplication::processEvents();
            QTest::mouseClick(print_->btnDrucken(), Qt::LeftButton);
            break;
        }
    }

    // The window goes, and what the fake recorded and was given.
    void Reset() {
        window_.reset();
        ui_.TaskDialogs.clear();
        ui_.SaveRequests.clear();
        ui_.TaskAnswers.clear();
        ui_.SaveAnswers.clear();
        ui_.OnTaskDialog = nullptr;
    }

    TVorCppHighlighter cpp_;
    TfrmDrucken* print_ = nullptr;
    FakePrinterService* printer_ = nullptr;
};

}  // namespace vor::app::testing
