/*
 * Shows the program's dialogs with Qt widgets and turns their outcome into plain results. Each
 * dialog method runs modally and returns only once the person has answered; cancelling gives an
 * empty list, an empty optional, false or, for a task dialog, mrCancel. The helpers above the
 * methods translate filters, line ends, icons and button numbers into Qt's forms. No state is kept
 * between calls, except that PrinterSetup changes the QPrinter of the service it is given.
 */
#include "app/services/qt_ui_services.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <map>

#include "app/services/font_color_dialog.h"
#include "app/services/printer_service.h"

namespace vor::app {

// Turns "description|patterns" pairs into Qt's name filters. "Text (*.txt)|*.txt;*.log|Alle|*.*"
// gives "Text (*.txt *.log)" and "Alle (*)": the bracketed list is rebuilt from the pattern part.
// A last part without a partner is ignored, and an empty filter gives an empty list.
QStringList QtFileFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // In Qt "*.*" matches only names that contain a dot; "*" also shows files without an
            // extension.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        QString description = parts.at(i);
        // A description that already names its patterns in brackets keeps
        // them; Qt reads the last bracketed list as the patterns.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0) description = description.left(open).trimmed();
        result.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

QString DisplayText(const QString& text) {
    QString result = text;
    // The pairs must go first: "a\r\nb" becomes "a\nb", whereas replacing single carriage returns
    // first would leave two line breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

namespace {

QMessageBox::Icon MessageIcon(TTaskDialogIcon icon) {
    switch (icon) {
        case TTaskDialogIcon::tdiInformation: return QMessageBox::Information;
        case TTaskDialogIcon::tdiWarning: return QMessageBox::Warning;
        case TTaskDialogIcon::tdiError: return QMessageBox::Critical;
        case TTaskDialogIcon::tdiQuestion: return QMessageBox::Question;
        case TTaskDialogIcon::tdiNone: break;
    }
    // Reached for tdiNone and for a value outside the enumeration.
    return QMessageBox::NoIcon;
}

struct TStandardButton {
    QString Caption;
    QMessageBox::ButtonRole Role;
};

TStandardButton StandardButton(int modalResult) {
    switch (modalResult) {
        case mrYes: return {QStringLiteral("Ja"), QMessageBox::YesRole};
        case mrNo: return {QStringLiteral("Nein"), QMessageBox::NoRole};
        case mrCancel: return {QStringLiteral("Abbrechen"), QMessageBox::RejectRole};
        // Any other number gets an OK button, yet TaskDialog still returns the number that was
        // asked for, not a fixed one.
        default: return {QStringLiteral("OK"), QMessageBox::AcceptRole};
    }
}

// The common base of the file dialogs' options; SaveFile and ChooseFolder add their own flags to
// it.
QFileDialog::Options DialogOptions() { return QFileDialog::DontUseNativeDialog; }

}  // namespace

int QtUiServices::TaskDialog(QWidget* parent, const TTaskDialogRequest& request) {
    QMessageBox box(parent);
    box.setWindowTitle(request.Caption);
    box.setIcon(MessageIcon(request.Icon));
    box.setText(DisplayText(request.Title));
    box.setInformativeText(DisplayText(request.Text));
    // Remembers which number each button stands for, since captions and roles need not be unique.
    // The box owns the buttons, so the pointers are good until the end of this method.
    std::map<QAbstractButton*, int> results;
    for (const int result : request.Buttons) {
        const TStandardButton b = StandardButton(result);
        QPushButton* button = box.addButton(b.Caption, b.Role);
        results[button] = result;
        // If several buttons carry the default number, the last one added wins, and custom buttons
        // are added after the standard ones.
        if (result == request.DefaultButton) box.setDefaultButton(button);
        // Escape and the window's close button then count as a click on this button.
        if (result == mrCancel) box.setEscapeButton(button);
    }
    for (const TTaskDialogButton& custom : request.CustomButtons) {
        QPushButton* button = box.addButton(custom.Caption, QMessageBox::ActionRole);
        results[button] = custom.ModalResult;
        if (custom.ModalResult == request.DefaultButton) box.setDefaultButton(button);
    }
    box.exec();
    const auto found = results.find(box.clickedButton());
    // A box that closed without one of the buttons entered above counts as cancelled, even when
    // the request had no cancel button.
    return found == results.end() ? mrCancel : found->second;
}

QStringList QtUiServices::OpenFiles(QWidget* parent, const TFileDialogRequest& request) {
    QFileDialog dialog(parent, request.Title, request.Folder);
    dialog.setOptions(DialogOptions());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QtFileFilters(request.Filter));
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> QtUiServices::SaveFile(QWidget* parent, const TFileDialogRequest& request) {
    QFileDialog dialog(parent, request.Title, request.Folder);
    // The dialog accepts the name of an existing file without asking, so a question about
    // replacing it is up to the caller.
    dialog.setOptions(DialogOptions() | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtFileFilters(request.Filter));
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    // The list is tested as well, because constFirst must not be called on an empty one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUiServices::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, title, folder, DialogOptions() | QFileDialog::ShowDirsOnly);
    // Qt answers a cancelled folder dialog with an empty string.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QFont> QtUiServices::ChooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // On cancel getFont returns the initial font, so only the flag tells a refusal from choosing
    // the same font again.
    if (!ok) return std::nullopt;
    return font;
}

std::optional<QColor> QtUiServices::ChooseColor(QWidget* parent, const QColor& initial) {
    const QColor color = QColorDialog::getColor(initial, parent);
    // A cancelled colour dialog returns an invalid colour, which no real choice is.
    if (!color.isValid()) return std::nullopt;
    return color;
}

void QtUiServices::Beep() { QApplication::beep(); }

bool QtUiServices::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<TFontChoice> QtUiServices::ChooseFontWithColor(QWidget* parent, const TFontChoice& initial) {
    TFontColorDialog dialog(parent);
    dialog.SetChoice(initial);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

// The dialog works on the service's own QPrinter, so accepted settings hold for later jobs without
// being copied back. A service without a QPrinter throws before any dialog opens.
bool QtUiServices::PrinterSetup(QWidget* parent, PrinterService& printer) {
    QPrinter* qtPrinter = printer.QtPrinter();
    if (qtPrinter == nullptr) throw EPrinterError("Dieser Drucker hat keine Druckereinrichtung.");
    QPrintDialog dialog(qtPrinter, parent);
    dialog.setWindowTitle(QStringLiteral("Druckereinrichtung"));
    // Only the printer and its settings: what is printed is the print
    // window's business.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vor::app
