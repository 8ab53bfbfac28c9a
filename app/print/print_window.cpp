/*
 * Runs the print dialog around the current preset, which holds the margins and the name of the
 * last printer. SetPrinterWerte is the centre: it selects the printer named in the preset, shows
 * its measures, raises margins that are too small and stores the result. A handler that changes
 * the printer therefore writes the name into the preset first and refreshes afterwards. Printing
 * refreshes too, computes the layout, asks for a file if the printer writes to one, paints the
 * pages and then hands a file's content to the document writer.
 */
#include "app/print/print_window.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include <cmath>
#include <string>

#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/files/save_target.h"
#include "app/frame/action_table.h"
#include "app/frame/app_state.h"
#include "app/frame/busy_cursor.h"
#include "app/frame/guarded.h"
#include "app/frame/window_placement.h"
#include "app/print/decimal_number_edit.h"
#include "app/print/print_layout.h"
#include "app/print/print_tools.h"
#include "app/services/app_ui_services.h"
#include "app/services/qt_printer_service.h"
#include "editor/edit.h"
#include "text/edit_lines.h"
#include "text/saving/text_file.h"
#include "text/saving/wait_bound.h"
#include "ui_print_window.h"

namespace vor::app {

namespace {

const QString kCaption = QStringLiteral("Drucken");

// The smallest margin with one decimal that is not below `minimum` (the
// small allowance keeps a minimum that is a tenth already from going up).
double RaisedMargin(double minimum) { return std::ceil(minimum * 10.0 - 1e-6) / 10.0; }

}  // namespace

TfrmDrucken::TfrmDrucken(AppState& state, UiServices& ui, QWidget* parent)
    : QDialog(parent), state_(state), ui_(ui), form_(std::make_unique<Ui::TfrmDrucken>()) {
    // setupUi creates the controls that the accessors hand out, so it comes before anything that
    // touches them. The printer is not asked here; that waits until the window is shown.
    form_->setupUi(this);
    // A fixed dialog frame with only the system menu, modal to the program.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(500, 320);
    setProperty("helpKeyword", HelpKeyword("DateiDrucken"));
    KeepWindowPlace(*this);

    for (TDecimalNumberEdit* box : {nedLinks(), nedOben(), nedRechts(), nedUnten()}) {
        box->SetMatrix(QStringLiteral("999,9"));
        box->SetBeep([this] { ui_.Beep(); });
        // The exit hook runs the full refresh, so a margin that is too small is raised and the
        // values are stored in the preset without waiting for the print button.
        box->OnExit = [this] { RunGuarded([this] { SetPrinterWerte(); }); };
    }
    connect(bbtnDrucker(), &QPushButton::clicked, this, [this] { RunGuarded([this] { bbtnDruckerClick(); }); });
    connect(btnDrucken(), &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDruckenClick(); }); });
    connect(btnAbbruch(), &QPushButton::clicked, this, &QDialog::reject);
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so a refresh
    // that selects an entry does not call this handler again.
    connect(cbxDrucker(), &QComboBox::activated, this,
            [this](int index) { RunGuarded([this, index] { cbxDruckerSelect(index); }); });
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
TfrmDrucken::~TfrmDrucken() = default;

TDecimalNumberEdit* TfrmDrucken::nedLinks() const { return form_->nedLinks; }
TDecimalNumberEdit* TfrmDrucken::nedOben() const { return form_->nedOben; }
TDecimalNumberEdit* TfrmDrucken::nedRechts() const { return form_->nedRechts; }
TDecimalNumberEdit* TfrmDrucken::nedUnten() const { return form_->nedUnten; }
QPushButton* TfrmDrucken::btnDrucken() const { return form_->btnDrucken; }
QPushButton* TfrmDrucken::bbtnDrucker() const { return form_->bbtnDrucker; }
QPushButton* TfrmDrucken::btnAbbruch() const { return form_->btnAbbruch; }
QComboBox* TfrmDrucken::cbxDrucker() const { return form_->cbxDrucker; }

PrinterService& TfrmDrucken::Printer() {
    if (!printer_) printer_ = std::make_unique<QtPrinterService>();
    return *printer_;
}

// Replacing the service destroys the previous one, so references obtained from Printer() before
// this call must no longer be used. After a null pointer, the next Printer() call makes the Qt
// service.
void TfrmDrucken::SetPrinterService(std::unique_ptr<PrinterService> printer) { printer_ = std::move(printer); }

// Hands the body to Guarded and passes its answer on. OnHandled is called once Guarded has
// returned, whether the answer was true or false.
bool TfrmDrucken::RunGuarded(const std::function<void()>& body) {
    const bool ran =
        Guarded(ui_, this, state_.Caption(), body);
    if (OnHandled) OnHandled();
    return ran;
}

// ---------------------------------------------------------------- showing

void TfrmDrucken::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow has to come first: it fills the boxes from the preset, while FormActivate ends in a
    // refresh that reads the boxes back into the preset. The other way round, old box contents
    // would overwrite the stored margins.
    RunGuarded([this] {
        FormShow();
        // Activation is not waited for: a window shown on a platform
        // without a window manager may never become active.
        FormActivate();
    });
}

void TfrmDrucken::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the window loses activation, so only gaining it counts.
    // The refresh then picks up printers added or removed while another window was in front.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        RunGuarded([this] { FormActivate(); });
}

void TfrmDrucken::FormShow() {
    const TPresetRecord& preset = state_.CurrentPreset();
    nedLinks()->setText(MmText(preset.RandLinks));
    nedOben()->setText(MmText(preset.RandOben));
    nedRechts()->setText(MmText(preset.RandRechts));
    nedUnten()->setText(MmText(preset.RandUnten));
}

void TfrmDrucken::FormActivate() {
    // Enabled before the refresh, because SetPrinterWerte only ever disables these two buttons,
    // when there is no printer. Enabling them afterwards would undo that.
    btnDrucken()->setEnabled(true);
    bbtnDrucker()->setEnabled(true);
    btnDrucken()->setFocus();
    SetPrinterWerte();
}

// ---------------------------------------------------------------- the printer values

void TfrmDrucken::ShowPrinterChoice() {
    PrinterService& printer = Printer();
    QComboBox* choice = cbxDrucker();
    // Keeps the list from emitting signals while it is cleared, filled and set; the blocker lifts
    // when the function returns.
    const QSignalBlocker blocker(choice);
    const QStringList printers = printer.Printers();
    QStringList shown;
    for (int i = 0; i < choice->count(); ++i) shown << choice->itemText(i);
    // The list is rebuilt only when the names or their order differ, so repeated refreshes leave
    // the control's entries alone.
    if (shown != printers) {
        choice->clear();
        choice->addItems(printers);
    }
    // Set after filling, since the index counts in the printer's own list and clear() drops the
    // selection.
    choice->setCurrentIndex(printer.PrinterIndex());
    choice->setEnabled(!printers.isEmpty());
}

void TfrmDrucken::SetPrinterWerte() {
    PrinterService& printer = Printer();
    TPresetRecord& preset = state_.CurrentPreset();
    // With no printer the function ends here, leaving the preset's margins and printer name and
    // the last known strips as they were.
    if (printer.Printers().isEmpty()) {
        setWindowTitle(QStringLiteral("Kein Drucker vorhanden!"));
        btnDrucken()->setEnabled(false);
        bbtnDrucker()->setEnabled(false);
        ShowPrinterChoice();
        return;
    }
    // A stored name that cannot be selected falls back to the first printer. The name read back
    // below then replaces the stored one, so the fallback is remembered.
    if (!printer.SelectPrinterByName(QString::fromStdString(preset.LetzterDrucker))) printer.SelectPrinter(0);
    const QString name = printer.PrinterName();
    setWindowTitle(name);
    preset.LetzterDrucker = name.toStdString();
    ShowPrinterChoice();

    // The strips come after the selection, because both the rectangles and the resolution belong
    // to the selected printer.
    unprintableLeft_ = static_cast<float>(PixelZuMmX(printer, RandLinksPixel(printer)));
    unprintableTop_ = static_cast<float>(PixelZuMmY(printer, RandObenPixel(printer)));
    unprintableRight_ = static_cast<float>(PixelZuMmX(printer, RandRechtsPixel(printer)));
    unprintableBottom_ = static_cast<float>(PixelZuMmY(printer, RandUntenPixel(printer)));
    const QString mm = QStringLiteral(" mm");
    form_->lblRL->setText(MmText(unprintableLeft_) + mm);
    form_->lblRO->setText(MmText(unprintableTop_) + mm);
    form_->lblRR->setText(MmText(unprintableRight_) + mm);
    form_->lblRU->setText(MmText(unprintableBottom_) + mm);

    const TRect paper = printer.PaperRect();
    const TRect page = printer.PageRect();
    const QString by = QStringLiteral("  x  ");
    form_->lblPapierGroesse->setText(QStringLiteral("Papiergröße: ") +
                                     MmText(PixelZuMmX(printer, paper.right - paper.left)) + by +
                                     MmText(PixelZuMmY(printer, paper.bottom - paper.top)));
    form_->lblDruckbereich->setText(QStringLiteral("Druckbereich: ") +
                                    MmText(PixelZuMmX(printer, page.right - page.left)) + by +
                                    MmText(PixelZuMmY(printer, page.bottom - page.top)));

    // Pairs each box with the strip on its own side, so that one loop can check all four.
    const struct {
        TDecimalNumberEdit* Box;
        float Minimum;
    } margins[] = {{nedLinks(), unprintableLeft_},
                   {nedOben(), unprintableTop_},
                   {nedRechts(), unprintableRight_},
                   {nedUnten(), unprintableBottom_}};
    for (const auto& margin : margins) {
        // A strip of 4.23 mm against a box with 4.0 gives ceil(42.3) / 10 = 4.3; MmText alone
        // would round to 4.2 and leave text in the strip. The allowance in the comparison absorbs
        // float error: 4.3 stored as a float is slightly above 4.3, and a box already showing 4.3
        // must not count as too small.
        if (margin.Box->Value() < margin.Minimum - 1e-6) margin.Box->setText(MmText(RaisedMargin(margin.Minimum)));
    }
    // Read from the boxes after the raising, so the preset and the later page layout use the
    // margins that are shown.
    preset.RandLinks = nedLinks()->Value();
    preset.RandRechts = nedRechts()->Value();
    preset.RandOben = nedOben()->Value();
    preset.RandUnten = nedUnten()->Value();
}

// ---------------------------------------------------------------- choosing a printer

void TfrmDrucken::bbtnDruckerClick() {
    PrinterService& printer = Printer();
    try {
        ui_.PrinterSetup(this, printer);
    } catch (const std::exception&) {
        // A set-up dialog that fails leaves the first printer chosen; the
        // window goes on.
        if (!printer.Printers().isEmpty()) printer.SelectPrinter(0);
    }
    // The name must reach the preset before the refresh, which selects by that name and would
    // otherwise return to the previous printer.
    state_.CurrentPreset().LetzterDrucker = printer.PrinterName().toStdString();
    SetPrinterWerte();
}

void TfrmDrucken::cbxDruckerSelect(int index) {
    const QStringList printers = Printer().Printers();
    // The index is checked against a list asked for anew, which may be shorter than the one the
    // control was filled with.
    if (index < 0 || index >= printers.size()) return;
    // Only the name is stored here; the refresh does the selecting.
    state_.CurrentPreset().LetzterDrucker = printers.at(index).toStdString();
    SetPrinterWerte();
}

// ---------------------------------------------------------------- printing

void TfrmDrucken::Message(const QString& title, const QString& text) {
    TTaskDialogRequest request;
    request.Caption = kCaption;
    request.Title = title;
    request.Text = text;
    request.Icon = TTaskDialogIcon::tdiWarning;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    ui_.TaskDialog(this, request);
}

std::optional<QString> TfrmDrucken::ChoosePdfFile(TVorFoundFile& found) {
    TFileDialogRequest request;
    request.Title = QStringLiteral("In PDF-Datei drucken");
    request.Filter = QStringLiteral("PDF-Dateien (*.pdf)|*.pdf|Alle Dateien (*.*)|*.*");
    // The file printed into last, else the one named in the printer set-up
    // dialog, else the document's name with ".pdf" beside it.
    QString suggested = lastPdfFile_;
    // A service may have no QPrinter behind it, so the pointer is tested before its file name is
    // used.
    if (suggested.isEmpty() && Printer().QtPrinter() != nullptr) suggested = Printer().QtPrinter()->outputFileName();
    if (!suggested.isEmpty()) {
        request.Folder = QFileInfo(suggested).absolutePath();
        request.FileName = QFileInfo(suggested).fileName();
    } else {
        // at() throws for an index out of range; btnDruckenClick has checked the current document
        // before it comes here.
        const std::string& document = state_.PropListe.at(static_cast<size_t>(state_.AktTextfenster))->FileName;
        const QFileInfo info(QString::fromStdString(document));
        // An untitled document has no folder of its own, so the folder for saving is proposed
        // instead.
        request.Folder = IsUntitled(document) ? QString::fromStdString(state_.OrdnerSpeichern) : info.absolutePath();
        // completeBaseName drops only the last suffix: "report.v2.txt" is proposed as
        // "report.v2.pdf".
        request.FileName = info.completeBaseName() + QStringLiteral(".pdf");
    }
    // Repeats until a name is accepted, the dialog is cancelled or the question is answered with
    // stop. A refused file or another answer opens the dialog again with that name proposed.
    for (;;) {
        const std::optional<QString> chosen = ui_.SaveFile(this, request);
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        QString name = QFileInfo(*chosen).absoluteFilePath();
        // Completed before the file is looked at, so that the check, the question and the writing
        // all concern the same name. "letter" becomes "letter.pdf", while "letter.txt" stays.
        if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
        const QFileInfo target(name);
        // Looked at once: what the question is about is what printing may
        // write over.
        found = FoundUnder(QFile::encodeName(name).toStdString());
        // Something that exists but is no regular file, such as a folder, is refused like a
        // read-only file. When `found` names a shared folder's owner, this check is skipped and
        // the question below decides.
        if (!found.SharedFolderOwner && target.exists() &&
            (IsFileReadOnly(QFile::encodeName(name).toStdString()) || !target.isFile())) {
            Message(QStringLiteral("Schreibgeschützt"), QStringLiteral("Die Datei\r\n\r\n") + name +
                                                            QStringLiteral("\r\n\r\nkann nicht überschrieben werden."
                                                                           "\r\n\r\n\r\nBitte verwenden Sie einen "
                                                                           "anderen Dateinamen."));
        } else {
            const TChosenName answer = AskAboutChosenName(ui_, this, kCaption, QFile::encodeName(name).toStdString(), found);
            // `found` was filled in this same pass, so it describes exactly the name returned.
            if (answer == TChosenName::cnWrite) return name;
            if (answer == TChosenName::cnStop) return std::nullopt;
        }
        request.Folder = target.absolutePath();
        request.FileName = target.fileName();
    }
}

void TfrmDrucken::btnDruckenClick() {
    const int32_t current = state_.AktTextfenster;
    // Without a current document there is nothing to print, and the window stays open.
    if (current < 0 || current >= state_.DocumentCount()) return;
    TVorEdit* edit = state_.Textfenster.at(static_cast<size_t>(current));
    PrinterService& printer = Printer();
    // The printer is chosen (and the margins raised to what it can print)
    // before its job begins.
    SetPrinterWerte();
    if (printer.Printers().isEmpty()) return;
    const TPresetRecord& preset = state_.CurrentPreset();
    // The values follow the member order Left, Right, Top, Bottom. All four are doubles, so a
    // swapped pair would compile and print with the wrong margins.
    const TPrintMargins margins{preset.RandLinks, preset.RandRechts, preset.RandOben, preset.RandUnten};
    const TVorFont font = PrinterFont(printer, edit->Font(), edit->logicalDpiY());
    const TPageLayout layout = ComputePageLayout(printer, font, margins);
    // Checked before a file is asked for and before the job begins, so a layout without room
    // leaves no started job behind. It also meets the precondition of PrintPages.
    if (!layout.Printable()) {
        Message(QStringLiteral("Die Ränder lassen keinen Platz für den Text"),
                LayoutError(layout, margins) + QStringLiteral("\r\n\r\nBitte verkleinern Sie die Ränder."));
        return;
    }
    std::optional<QString> file;
    TVorFoundFile found;
    // The look at a chosen file and its writing share one allowance of waits.
    const TVorWaitAllowance waits(std::string{});
    // The number is kept and given back to OnWrittenIntoFile after a successful write; it is 0
    // when no hook is set.
    const int begun = OnPrintBegins ? OnPrintBegins() : 0;
    if (printer.PrintsToFile()) {
        file = ChoosePdfFile(found);
        // Called before the test for a cancelled choice, so the notice of a wait goes in that case
        // too.
        if (OnWaitsOver) OnWaitsOver();
        if (!file) return;
        // Remembered before printing, so after a failed attempt the same file is proposed again.
        lastPdfFile_ = *file;
        // The target has to be known to the printer before BeginDoc starts the job.
        printer.SetOutputFile(*file);
    }
    {
        const TBusyCursor busy;
        TVorCanvas& canvas = printer.BeginDoc();
        try {
            canvas.SetFont(font);
            PrintPages(printer, canvas, layout, margins, font, *edit->Lines());
            printer.EndDoc();
        } catch (...) {
            // Nothing of a failed job reaches the printer or the file.
            printer.Abort();
            // The exception goes on to the caller, past accept(), so the window stays open after a
            // failed job.
            throw;
        }
        // The finished document goes as a save goes, through the checked
        // writer: only to the file the question was about, or to a name
        // that is still free; never a path looked up again.
        if (file) {
            const std::string name = QFile::encodeName(*file).toStdString();
            try {
                const TVorWaitAllowance named(name);
                // The writer is given a function instead of the data: TakeOutput passes the
                // printed document to the sink when the writer calls for it, which needs the job
                // ended by EndDoc above. The options are made from `found`, which ties the write
                // to what was seen when the name was chosen.
                WriteDocumentFile(name, [&](const TTextSink& sink) { printer.TakeOutput(sink); }, std::string(),
                                  WriteOptionsFor(found));
                if (OnWaitsOver) OnWaitsOver();
                // Reached only when the write did not throw, so a failed file is not reported as
                // written.
                if (OnWrittenIntoFile) OnWrittenIntoFile(begun, name);
            } catch (const EVorFileError& e) {
                if (OnWaitsOver) OnWaitsOver();
                printer.Abort();  // what the job made goes too
                TTaskDialogRequest report;
                report.Caption = kCaption;
                report.Title = QString::fromStdString(FailureTitle(e));
                report.Text = QString::fromStdString(CannotWriteText(name, e));
                report.Icon = TTaskDialogIcon::tdiError;
                report.Buttons = {mrOk};
                report.DefaultButton = mrOk;
                ui_.TaskDialog(this, report);
                // Leaves without accept(), so the window stays open and another file can be
                // chosen.
                return;
            }
        }
    }
    // Closes the window as accepted, once the job has ended and, when printing to a file, the file
    // has been written.
    accept();
}

}  // namespace vor::app
