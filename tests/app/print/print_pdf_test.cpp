// Printing into a real PDF file through Qt's printing: a document of three
// pages opened and printed as a person does it, read back with poppler's
// pdftotext and pdfinfo.

#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <string>
#include <vector>

#include "app/print/print_layout.h"
#include "app/print/print_window.h"
#include "app/services/printer_service.h"
#include "tests/app/print/print_test_support.h"

namespace vor::app::testing {
namespace {

// The standard output of a program, or a failure.
std::string RunProgram(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(path.isEmpty()) << program.toStdString() << " is missing (Debian package poppler-utils)";
    if (path.isEmpty()) return {};
    QProcess process;
    process.start(path, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text + "\n") {
        if (c == '\n' || c == '\f') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

using PrintPdfTest = GermanAppTest;

TEST_F(PrintPdfTest, AThreePageDocumentPrintsIntoAPdfWithItsLinesInOrder) {
    AppTest::Start();
    auto* window = qobject_cast<TfrmDrucken*>(W().ToolWindow(QStringLiteral("frmDrucken")));
    ASSERT_NE(window, nullptr);
    TPresetRecord& preset = S().CurrentPreset();
    preset.LetzterDrucker = kPdfPrinterName.toStdString();

    // The rows a page of the PDF printer holds with the pinned font.
    PrinterService& printer = window->Printer();
    ASSERT_TRUE(printer.SelectPrinterByName(kPdfPrinterName));
    Current()->SetFont("DejaVu Sans Mono", 10, clBlack);
    const TPrintMargins margins{preset.RandLinks, preset.RandRechts, preset.RandOben, preset.RandUnten};
    const TPageLayout layout = ComputePageLayout(
        printer, PrinterFont(printer, Current()->Font(), Current()->logicalDpiY()), margins);
    ASSERT_GE(layout.LinesPerPage, 10);
    ASSERT_GE(layout.CharsPerLine, 40);

    // Two full pages and three lines more, opened as a file.
    std::vector<std::string> lines;
    std::string text;
    for (int i = 1; i <= 2 * layout.LinesPerPage + 3; ++i) {
        lines.push_back("Zeile " + std::to_string(i) + " mit \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F und Text");
        text += lines.back() + "\r\n";
    }
    ui_.OpenAnswers.push_back({QString::fromStdString(MakeFile("drei.txt", text))});
    Trigger("actDateiOeffnen");
    ASSERT_EQ(Text(S().AktTextfenster), text);
    Current()->SetFont("DejaVu Sans Mono", 10, clBlack);

    Trigger("actDateiDrucken");
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("PDF-Datei"));
    const std::string pdf = Path("drei.pdf");
    ui_.SaveAnswers.push_back(QString::fromStdString(pdf));
    QTest::mouseClick(window->btnDrucken(), Qt::LeftButton);
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs.back().Text.toStdString();
    EXPECT_FALSE(window->isVisible());
    // The printer stays on the PDF file, which the set-up dialog would show.
    EXPECT_TRUE(printer.PrintsToFile());
    EXPECT_EQ(printer.QtPrinter()->outputFileName(), QString::fromStdString(pdf));

    const std::string info = RunProgram(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    const size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pagesAt + 6)), 3) << info;
    const std::string extracted = RunProgram(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    EXPECT_EQ(NonEmptyLines(extracted), lines);
    // Each page holds its rows: the form feeds of pdftotext part them.
    std::vector<std::string> pages;
    std::string page;
    for (const char c : extracted) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(NonEmptyLines(pages[0]).size(), static_cast<size_t>(layout.LinesPerPage));
    EXPECT_EQ(NonEmptyLines(pages[2]).size(), 3u);
}

TEST_F(PrintPdfTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStaysOpen) {
    AppTest::Start({QString::fromStdString(MakeFile("kurz.txt", "Eine Zeile\r\n"))});
    S().CurrentPreset().LetzterDrucker = kPdfPrinterName.toStdString();
    auto* window = qobject_cast<TfrmDrucken*>(W().ToolWindow(QStringLiteral("frmDrucken")));
    ASSERT_NE(window, nullptr);
    Trigger("actDateiDrucken");
    const std::string target = Path("fehlt/kurz.pdf");
    ui_.SaveAnswers.push_back(QString::fromStdString(target));
    QTest::mouseClick(window->btnDrucken(), Qt::LeftButton);
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiError);
    // The file named whole ("fehlt" alone, its folder's name, is in any
    // path of the test's folder that the message might give).
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(target)))
        << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
    EXPECT_FALSE(window->Printer().Printing());
    // The same window prints into a file that can be written.
    ui_.SaveAnswers.push_back(QString::fromStdString(Path("kurz.pdf")));
    QTest::mouseClick(window->btnDrucken(), Qt::LeftButton);
    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(NonEmptyLines(RunProgram(QStringLiteral("pdftotext"), {QString::fromStdString(Path("kurz.pdf")),
                                                                      QStringLiteral("-")})),
              std::vector<std::string>{"Eine Zeile"});
}

}  // namespace
}  // namespace vor::app::testing
