// Printing as a person does it: a file opened in the program, "Drucken..."
// from the menu, margins typed into the print window, a printer chosen, the
// "Drucken" button clicked. The printer is the fake over the recording
// canvas, each character 2.5 mm wide and 5 mm high on a 254 dpi printer (10
// pixels a millimetre).

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "app/print/decimal_number_edit.h"
#include "app/print/print_tools.h"
#include "app/print/print_window.h"
#include "support/fake_printer_service.h"
#include "tests/app/print/print_test_support.h"

namespace vor::app::testing {
namespace {

// Non-printable margins of the standard test printer: 4.2, 3.0, 3.5 and
// 6.0 mm.
TFakePrinter Laser(int32_t ydpi = 254) {
    return A4Printer(QStringLiteral("Laser"), 254, ydpi, 42, 30 * ydpi / 254, 35, 60 * ydpi / 254);
}

std::string NumberedLineText(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
    return text;
}

class PrintTest : public GermanAppTest {
protected:

    // The program with the file of that text open, and the fake printers.
    void Start(const std::string& text, std::vector<TFakePrinter> printers = {Laser()}, int32_t charHeight = 50) {
        file_ = MakeFile("brief.txt", text);
        AppTest::Start({QString::fromStdString(file_)});
        print_ = qobject_cast<TfrmDrucken*>(W().ToolWindow(QStringLiteral("frmDrucken")));
        ASSERT_NE(print_, nullptr);
        auto printer = std::make_unique<FakePrinterService>(std::move(printers), 25, charHeight * 4 / 5,
                                                            charHeight / 5);
        printer_ = printer.get();
        print_->SetPrinterService(std::move(printer));
    }
    TPresetRecord& Preset() { return S().CurrentPreset(); }
    void SetMargins(double left, double top, double right, double bottom) {
        Preset().RandLinks = left;
        Preset().RandOben = top;
        Preset().RandRechts = right;
        Preset().RandUnten = bottom;
    }
    // "Drucken..." from the menu.
    void OpenWindow() {
        Trigger("actDateiDrucken");
        ASSERT_TRUE(print_->isVisible());
        QCoreApplication::processEvents();  // it becomes the active window
    }
    void ClickPrint() {
        QTest::mouseClick(print_->btnDrucken(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replaces the box's text by typing and leaves it with Tab.
    void TypeMargin(TDecimalNumberEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    std::vector<FakePrinterService::TPrinted> Page(size_t page) const { return printer_->Texts(page); }
    std::string Document() { return ReadBytes(file_); }

    std::string file_;
    TfrmDrucken* print_ = nullptr;
    FakePrinterService* printer_ = nullptr;
};

// With the standard margins (10, 10, 10, 15 mm): 76 characters a row, 54
// rows a page; a row r sits 10 + 5 (r - 1) mm down the sheet, 3 mm of which
// the printer cannot reach; every row begins 10 mm from the left edge.
int32_t RowY(int row) { return 100 + 50 * (row - 1) - 30; }
constexpr int32_t kX = 100 - 42;

// Half a pixel goes to the even neighbour, across and down: at 254 dpi a
// tenth of a millimetre is one pixel.
TEST(PrintToolsTest, MillimetresToPixelsRoundHalvesToEven) {
    FakePrinterService printer({A4Printer(QStringLiteral("Laser"), 254, 127, 0, 0, 0, 0)}, 25, 40, 10);
    const struct {
        double Mm;
        int32_t X;  // 254 dpi
        int32_t Y;  // 127 dpi
    } cases[] = {
        {0.15, 2, 1}, {0.25, 2, 1}, {0.35, 4, 2}, {0.45, 4, 2}, {0.3, 3, 2}, {0.5, 5, 2}, {0.7, 7, 4},
        {10.0, 100, 50}, {-0.25, -2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mm);
        EXPECT_EQ(MmZuPixelX(printer, c.Mm), c.X);
        EXPECT_EQ(MmZuPixelY(printer, c.Mm), c.Y);
    }
}

TEST_F(PrintTest, TheWindowShowsThePrinterItsPaperAndTheMargins) {
    Start("Hallo\r\n");
    Preset().LetzterDrucker = "Laser";
    OpenWindow();
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Laser"));
    EXPECT_TRUE(print_->isModal());
    EXPECT_EQ(print_->size(), QSize(500, 320));
    EXPECT_EQ(print_->objectName(), QStringLiteral("frmDrucken"));
    const auto label = [this](const char* name) {
        const QLabel* l = print_->findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(l, nullptr) << name;
        return l != nullptr ? l->text() : QString();
    };
    EXPECT_EQ(label("lblPapierGroesse"), QStringLiteral("Papiergröße: 210,0  x  297,0"));
    EXPECT_EQ(label("lblDruckbereich"), QStringLiteral("Druckbereich: 202,3  x  288,0"));
    EXPECT_EQ(label("lblRL"), QStringLiteral("4,2 mm"));
    EXPECT_EQ(label("lblRO"), QStringLiteral("3,0 mm"));
    EXPECT_EQ(label("lblRR"), QStringLiteral("3,5 mm"));
    EXPECT_EQ(label("lblRU"), QStringLiteral("6,0 mm"));
    EXPECT_EQ(label("lblDruckraender"), QStringLiteral("Druckränder (mm) "));
    EXPECT_EQ(label("lblNichtBedruckbar"), QStringLiteral("Nicht bedruckbare Ränder "));
    EXPECT_EQ(label("lblLinks"), QStringLiteral("Links"));
    EXPECT_FLOAT_EQ(print_->NichtDruckbarLinks(), 4.2f);
    EXPECT_FLOAT_EQ(print_->NichtDruckbarUnten(), 6.0f);
    // The margins of the preset, one decimal each.
    EXPECT_EQ(print_->nedLinks()->text(), QStringLiteral("10,0"));
    EXPECT_EQ(print_->nedUnten()->text(), QStringLiteral("15,0"));
    EXPECT_EQ(print_->nedOben()->Matrix(), QStringLiteral("999,9"));
    EXPECT_TRUE(print_->btnDrucken()->isEnabled());
    EXPECT_TRUE(print_->btnDrucken()->hasFocus());
    EXPECT_EQ(print_->bbtnDrucker()->text(), QStringLiteral("Druc&ker..."));
    EXPECT_EQ(print_->btnAbbruch()->text(), QStringLiteral("Abbrechen"));
    // Escape closes it; nothing was printed.
    QTest::keyClick(print_, Qt::Key_Escape);
    EXPECT_FALSE(print_->isVisible());
    EXPECT_TRUE(printer_->Events.empty());
}

TEST_F(PrintTest, LinesArePrintedRowByRowAndPageByPage) {
    Start(NumberedLineText(1, 60));
    OpenWindow();
    ClickPrint();
    EXPECT_FALSE(print_->isVisible());
    EXPECT_EQ(printer_->Events, (std::vector<std::string>{"BeginDoc", "NewPage", "EndDoc"}));
    ASSERT_EQ(printer_->Pages.size(), 2u);
    const auto page1 = Page(0);
    ASSERT_EQ(page1.size(), 54u);
    for (int row = 1; row <= 54; ++row)
        EXPECT_EQ(page1[static_cast<size_t>(row - 1)],
                  (FakePrinterService::TPrinted{"Zeile " + std::to_string(row), {kX, RowY(row)}}));
    const auto page2 = Page(1);
    ASSERT_EQ(page2.size(), 6u);
    EXPECT_EQ(page2.front(), (FakePrinterService::TPrinted{"Zeile 55", {kX, RowY(1)}}));
    EXPECT_EQ(page2.back(), (FakePrinterService::TPrinted{"Zeile 60", {kX, RowY(6)}}));
    // The document is as it was.
    EXPECT_EQ(Text(S().AktTextfenster), NumberedLineText(1, 60));
    EXPECT_FALSE(Current()->GetModified());
}

TEST_F(PrintTest, EmptyLinesAtTheTopOfAPageTakeNoRow) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::vector<std::pair<std::string, int>>> Pages;  // text and row
    };
    const std::string full = NumberedLineText(1, 54);
    const TCase cases[] = {
        {"leading empty lines", "\r\n\r\n\r\nErste\r\n\r\nZweite\r\n", {{{"Erste", 1}, {"Zweite", 3}}}},
        {"an empty line after a page break", full + "\r\n\r\nDanach\r\n", {{}, {{"Danach", 1}}}},
        {"empty lines at the end print no page", full + "\r\n\r\n", {{}}},
        {"only empty lines", "\r\n\r\n", {{}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(c.Text);
        OpenWindow();
        ClickPrint();
        ASSERT_EQ(printer_->Pages.size(), c.Pages.size());
        for (size_t p = 0; p < c.Pages.size(); ++p) {
            std::vector<FakePrinterService::TPrinted> texts = Page(p);
            if (p == 0 && c.Text.rfind(full, 0) == 0) {
                ASSERT_EQ(texts.size(), 54u);
                texts.clear();
            }
            std::vector<FakePrinterService::TPrinted> expected;
            for (const auto& [text, row] : c.Pages[p]) expected.push_back({text, {kX, RowY(row)}});
            EXPECT_EQ(texts, expected) << "page " << p + 1;
        }
    }
}

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> result;
    for (const std::string_view c : SplitCharacters(text)) result.emplace_back(c);
    return result;
}

std::string Join(const std::vector<std::string>& characters, size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < from + count && i < characters.size(); ++i) text += characters[i];
    return text;
}

TEST_F(PrintTest, ALongLineGoesOnInRowsAndOverThePageBreak) {
    // 250 characters, every tenth of them two bytes long, in rows of 80
    // (margins of 5 mm left and right: 200 mm of 2.5 mm characters).
    std::string line;
    for (int i = 0; i < 250; ++i) line += i % 10 == 9 ? std::string("\xC3\xA4") : std::string(1, static_cast<char>('a' + i % 9));
    const std::vector<std::string> chars = Characters(line);
    ASSERT_EQ(chars.size(), 250u);
    Start(line + "\r\n" + NumberedLineText(1, 48) + line + "\r\nEnde\r\n");
    SetMargins(5, 10, 5, 15);
    OpenWindow();
    ClickPrint();
    ASSERT_EQ(printer_->Pages.size(), 2u);
    constexpr int32_t x = 50 - 42;
    const auto page1 = Page(0);
    ASSERT_EQ(page1.size(), 54u);
    // Four rows of 80, 80, 80 and 10 characters.
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(page1[r], (FakePrinterService::TPrinted{Join(chars, 80 * r, 80), {x, RowY(static_cast<int>(r) + 1)}}));
    EXPECT_EQ(Characters(page1[3].Text).size(), 10u);
    EXPECT_EQ(page1[4].Text, "Zeile 1");
    // The second copy begins in the last two rows and goes on at the top
    // of the next page; nothing is written below the bottom margin.
    EXPECT_EQ(page1[52], (FakePrinterService::TPrinted{Join(chars, 0, 80), {x, RowY(53)}}));
    EXPECT_EQ(page1[53], (FakePrinterService::TPrinted{Join(chars, 80, 80), {x, RowY(54)}}));
    const auto page2 = Page(1);
    const std::vector<FakePrinterService::TPrinted> expected2{{Join(chars, 160, 80), {x, RowY(1)}},
                                                              {Join(chars, 240, 80), {x, RowY(2)}},
                                                              {"Ende", {x, RowY(3)}}};
    EXPECT_EQ(page2, expected2);
    const int32_t bottom = (297 - 15) * 10 - 30;
    for (size_t p = 0; p < printer_->Pages.size(); ++p)
        for (const auto& printed : Page(p)) EXPECT_LE(printed.At.y + 50, bottom) << printed.Text;
}

TEST_F(PrintTest, WidthsFollowTheHorizontalAndHeightsTheVerticalResolution) {
    // 254 dpi across, 508 down; a character still 2.5 mm wide and 5 mm high.
    Start("Eins\r\nZwei\r\n", {Laser(508)}, 100);
    Current()->SetFont("DejaVu Sans Mono", 10, clRed);
    OpenWindow();
    const QLabel* size = print_->findChild<QLabel*>(QStringLiteral("lblPapierGroesse"));
    EXPECT_EQ(size->text(), QStringLiteral("Papiergröße: 210,0  x  297,0"));
    EXPECT_EQ(print_->findChild<QLabel*>(QStringLiteral("lblRO"))->text(), QStringLiteral("3,0 mm"));
    EXPECT_EQ(print_->findChild<QLabel*>(QStringLiteral("lblRL"))->text(), QStringLiteral("4,2 mm"));
    ClickPrint();
    const std::vector<FakePrinterService::TPrinted> expected{{"Eins", {kX, 200 - 60}}, {"Zwei", {kX, 300 - 60}}};
    EXPECT_EQ(Page(0), expected);
    // The editor's font keeps its size in points (10 pt at 508 dpi is about
    // 70 pixels) and prints plain and black.
    for (const TVorCanvasCall& call : printer_->Pages.at(0)) {
        if (call.Op != TVorCanvasOp::TextOut) continue;
        EXPECT_EQ(call.Font.Name, "DejaVu Sans Mono");
        EXPECT_NEAR(call.Font.PixelSize, 10.0 * 508 / 72, 3.0);
        EXPECT_EQ(call.Font.Color, clBlack);
        EXPECT_EQ(call.Font.Style, 0);
    }
}

TEST_F(PrintTest, ARememberedPrinterThatIsGoneGivesWayToTheFirst) {
    Start("Text\r\n", {A4Printer(QStringLiteral("Erster"), 254, 254, 0, 0, 0, 0),
                       A4Printer(QStringLiteral("Zweiter"), 254, 254, 0, 0, 0, 0)});
    Preset().LetzterDrucker = "Alt";
    OpenWindow();
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Erster"));
    EXPECT_EQ(Preset().LetzterDrucker, "Erster");
    EXPECT_EQ(print_->cbxDrucker()->currentText(), QStringLiteral("Erster"));
    QTest::mouseClick(print_->btnAbbruch(), Qt::LeftButton);
    EXPECT_FALSE(print_->isVisible());
    // One that is there is chosen again.
    Preset().LetzterDrucker = "Zweiter";
    OpenWindow();
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Zweiter"));
    ClickPrint();
    EXPECT_EQ(printer_->PrinterOfJob, QStringLiteral("Zweiter"));
}

TEST_F(PrintTest, MarginsBelowTheNonPrintableOnesAreRaisedToThem) {
    Start("Text\r\n");
    Preset().RandOben = 1.0;
    OpenWindow();
    // Raised on showing already.
    EXPECT_EQ(print_->nedOben()->text(), QStringLiteral("3,0"));
    EXPECT_DOUBLE_EQ(Preset().RandOben, 3.0);
    // And when a box is left.
    TypeMargin(print_->nedLinks(), QStringLiteral("2"));
    EXPECT_EQ(print_->nedLinks()->text(), QStringLiteral("4,2"));
    EXPECT_DOUBLE_EQ(Preset().RandLinks, 4.2);
    ClickPrint();
    // The row begins at the printable area's left edge.
    EXPECT_EQ(Page(0), (std::vector<FakePrinterService::TPrinted>{{"Text", {0, 0}}}));
}

TEST_F(PrintTest, ANonPrintableMarginOfNoWholeTenthIsRoundedUp) {
    // 100 pixels at 600 dpi are 4.23 mm: a margin of 4.2 mm would write into
    // the strip the printer cannot reach.
    Start("Text\r\n", {A4Printer(QStringLiteral("Fein"), 600, 600, 100, 100, 100, 100)});
    SetMargins(1, 1, 1, 1);
    OpenWindow();
    EXPECT_EQ(print_->findChild<QLabel*>(QStringLiteral("lblRL"))->text(), QStringLiteral("4,2 mm"));
    EXPECT_EQ(print_->nedLinks()->text(), QStringLiteral("4,3"));
    EXPECT_DOUBLE_EQ(Preset().RandUnten, 4.3);
    ClickPrint();
    ASSERT_EQ(Page(0).size(), 1u);
    EXPECT_GE(Page(0)[0].At.x, 0);
    EXPECT_GE(Page(0)[0].At.y, 0);
}

TEST_F(PrintTest, MarginsThatLeaveNoRoomAreRefusedWithAMessageNamingThem) {
    struct TCase {
        const char* Name;
        double Left, Top, Right, Bottom;
        std::vector<const char*> Named;
    };
    const TCase cases[] = {
        {"no character in a row", 105, 10, 104, 15, {"Links (105,0 mm)", "Rechts (104,0 mm)", "210,0 mm Breite"}},
        {"no row on a page", 10, 150, 10, 146, {"Oben (150,0 mm)", "Unten (146,0 mm)", "297,0 mm Höhe"}},
        {"neither", 105, 150, 104, 146, {"Links (105,0 mm)", "Unten (146,0 mm)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(NumberedLineText(1, 3));
        SetMargins(c.Left, c.Top, c.Right, c.Bottom);
        OpenWindow();
        const size_t before = ui_.TaskDialogs.size();
        ClickPrint();
        ASSERT_EQ(ui_.TaskDialogs.size(), before + 1);
        const TTaskDialogRequest& message = ui_.TaskDialogs.back();
        EXPECT_EQ(message.Caption, QStringLiteral("Drucken"));
        EXPECT_EQ(message.Title, QStringLiteral("Die Ränder lassen keinen Platz für den Text"));
        for (const char* named : c.Named) EXPECT_TRUE(message.Text.contains(QString::fromUtf8(named))) << named;
        EXPECT_TRUE(printer_->Events.empty());
        EXPECT_TRUE(print_->isVisible());
    }
    // Margins that leave two characters and one row print.
    Start("Abcde\r\n");
    SetMargins(102.5, 10, 102.5, 282);
    OpenWindow();
    ClickPrint();
    const std::vector<FakePrinterService::TPrinted> expected{{"Ab", {1025 - 42, RowY(1)}}};
    ASSERT_EQ(printer_->Pages.size(), 3u);
    EXPECT_EQ(Page(0), expected);
    EXPECT_EQ(Page(2).at(0).Text, "e");
}

TEST_F(PrintTest, WithoutAPrinterTheWindowSaysSoAndPrintsNothing) {
    Start("Text\r\n", {});
    Preset().LetzterDrucker = "Laser";
    SetMargins(1, 2, 3, 4);
    OpenWindow();
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Kein Drucker vorhanden!"));
    EXPECT_FALSE(print_->btnDrucken()->isEnabled());
    EXPECT_FALSE(print_->bbtnDrucker()->isEnabled());
    EXPECT_FALSE(print_->cbxDrucker()->isEnabled());
    // Neither raised nor stored.
    TypeMargin(print_->nedLinks(), QStringLiteral("7"));
    EXPECT_EQ(print_->nedOben()->text(), QStringLiteral("2,0"));
    EXPECT_DOUBLE_EQ(Preset().RandLinks, 1.0);
    EXPECT_EQ(Preset().LetzterDrucker, "Laser");
    ClickPrint();
    EXPECT_TRUE(printer_->Events.empty());
}

TEST_F(PrintTest, ThePrinterSetUpChoosesThePrinter) {
    Start("Text\r\n", {Laser(), A4Printer(QStringLiteral("Tinte"), 300, 300, 0, 0, 0, 0)});
    OpenWindow();
    // Cancelled, the printer chosen in it stays.
    ui_.PrinterSetupAnswers.push_back({QStringLiteral("Tinte"), false, false});
    QTest::mouseClick(print_->bbtnDrucker(), Qt::LeftButton);
    EXPECT_EQ(ui_.PrinterSetups, 1);
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Tinte"));
    EXPECT_EQ(Preset().LetzterDrucker, "Tinte");
    EXPECT_EQ(print_->findChild<QLabel*>(QStringLiteral("lblRL"))->text(), QStringLiteral("0,0 mm"));
    EXPECT_EQ(print_->cbxDrucker()->currentText(), QStringLiteral("Tinte"));
    // A failing dialog leaves the first printer; the window goes on.
    ui_.PrinterSetupAnswers.push_back({std::nullopt, true, true});
    QTest::mouseClick(print_->bbtnDrucker(), Qt::LeftButton);
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("Laser"));
    EXPECT_EQ(Preset().LetzterDrucker, "Laser");
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    ClickPrint();
    EXPECT_EQ(printer_->PrinterOfJob, QStringLiteral("Laser"));
}

TEST_F(PrintTest, PrintingIntoAPdfFileAsksForItsName) {
    Start("Text\r\n", {Laser(), A4Printer(kPdfPrinterName, 1200, 1200, 0, 0, 0, 0)});
    OpenWindow();
    QComboBox* choice = print_->cbxDrucker();
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(1), QStringLiteral("PDF-Datei"));
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(print_->windowTitle(), QStringLiteral("PDF-Datei"));
    EXPECT_EQ(Preset().LetzterDrucker, "PDF-Datei");
    // Cancelled: nothing printed, the window stays.
    ui_.SaveAnswers.push_back(std::nullopt);
    ClickPrint();
    ASSERT_EQ(ui_.SaveRequests.size(), 1u);
    EXPECT_EQ(ui_.SaveRequests[0].FileName, QStringLiteral("brief.pdf"));
    EXPECT_EQ(ui_.SaveRequests[0].Folder, QDir(dir_.path()).absolutePath());
    EXPECT_TRUE(printer_->Events.empty());
    EXPECT_TRUE(print_->isVisible());
    // An existing file: No asks again; a name without an extension gets ".pdf".
    const std::string existing = MakeFile("alt.pdf", "x");
    ui_.SaveAnswers.push_back(QString::fromStdString(existing));
    ui_.SaveAnswers.push_back(QString::fromStdString(Path("neu")));
    ui_.TaskAnswers.push_back(mrNo);
    ClickPrint();
    EXPECT_EQ(ui_.Titles().back(), "Überschreiben");
    EXPECT_EQ(printer_->OutputFile, QString::fromStdString(Path("neu.pdf")));
    EXPECT_EQ(printer_->PrinterOfJob, QStringLiteral("PDF-Datei"));
    EXPECT_EQ(printer_->Events, (std::vector<std::string>{"BeginDoc", "EndDoc"}));
    EXPECT_FALSE(print_->isVisible());
    EXPECT_TRUE(ui_.Drained());
}

TEST_F(PrintTest, AnErrorOfThePrinterAbortsTheJobAndIsReported) {
    struct TCase {
        const char* Name;
        void (*Fail)(FakePrinterService&);
        std::vector<std::string> Events;
        const char* Message;
    };
    const TCase cases[] = {
        {"writing a row", [](FakePrinterService& p) { p.FailAtTextOut = 5; }, {"BeginDoc", "Abort"},
         "Der Drucker antwortet nicht."},
        {"a new page", [](FakePrinterService& p) { p.FailAtNewPage = 0; }, {"BeginDoc", "Abort"}, "Papierstau"},
        {"ending the job", [](FakePrinterService& p) { p.FailEnd = true; }, {"BeginDoc", "NewPage", "Abort"},
         "Der Druckauftrag konnte nicht abgeschlossen werden."},
        {"beginning the job", [](FakePrinterService& p) { p.FailBegin = true; }, {},
         "Der Druckauftrag konnte nicht begonnen werden."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start(NumberedLineText(1, 60));
        c.Fail(*printer_);
        OpenWindow();
        const size_t before = ui_.TaskDialogs.size();
        ClickPrint();
        EXPECT_EQ(printer_->Events, c.Events);
        EXPECT_FALSE(printer_->Printing());
        ASSERT_EQ(ui_.TaskDialogs.size(), before + 1);
        EXPECT_EQ(ui_.TaskDialogs.back().Icon, TTaskDialogIcon::tdiError);
        EXPECT_EQ(ui_.TaskDialogs.back().Text, QString::fromUtf8(c.Message));
        EXPECT_TRUE(print_->isVisible());
        EXPECT_EQ(Text(S().AktTextfenster), NumberedLineText(1, 60));
        EXPECT_FALSE(Current()->GetModified());
    }
    // Once the printer works again, the same window prints.
    printer_->FailBegin = false;
    ClickPrint();
    EXPECT_EQ(printer_->Events, (std::vector<std::string>{"BeginDoc", "NewPage", "EndDoc"}));
}

TEST_F(PrintTest, TypedMarginsReachThePresetWhenABoxIsLeft) {
    Start("Text\r\n");
    OpenWindow();
    TypeMargin(print_->nedOben(), QStringLiteral("25,5"));
    EXPECT_DOUBLE_EQ(Preset().RandOben, 25.5);
    TypeMargin(print_->nedRechts(), QStringLiteral("12"));
    EXPECT_EQ(print_->nedRechts()->text(), QStringLiteral("12,0"));
    EXPECT_DOUBLE_EQ(Preset().RandRechts, 12.0);
    // Enter goes to the next box instead of printing.
    print_->nedLinks()->setFocus();
    QTest::keyClick(print_->nedLinks(), Qt::Key_Return);
    EXPECT_TRUE(print_->nedOben()->hasFocus());
    EXPECT_TRUE(printer_->Events.empty());
    // A full stop is no decimal separator here.
    QTest::keyClicks(print_->nedOben(), QStringLiteral("."));
    EXPECT_GE(ui_.Beeps, 1);
    // Cancelled, the margins stay in the preset and come back next time.
    QTest::mouseClick(print_->btnAbbruch(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Preset().RandOben, 25.5);
    print_->nedOben()->clear();
    OpenWindow();
    EXPECT_EQ(print_->nedOben()->text(), QStringLiteral("25,5"));
    EXPECT_EQ(print_->nedRechts()->text(), QStringLiteral("12,0"));
}

}  // namespace
}  // namespace vor::app::testing
