#pragma once
// Everything the application asks of the person in front of it goes through
// this one interface: task dialogs, file dialogs, font and colour dialogs,
// the beep and opening a web address. The program uses the Qt
// implementation (qt_ui_services.h); tests give the main window a scripted
// fake that records each request and answers from a queue, so that no test
// ever waits on a real modal dialog.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

class QWidget;

namespace vor::app {

class PrinterService;

// Modal results of a task dialog.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
// The custom button "Alle speichern".
inline constexpr int mrSaveAll = 10;

enum class TTaskDialogIcon { tdiNone, tdiInformation, tdiWarning, tdiError, tdiQuestion };

// One custom button of a task dialog: its caption and the modal result it
// gives.
struct TTaskDialogButton {
    QString Caption;
    int ModalResult = mrNone;
};

// Everything one task dialog shows. Texts keep their CR LF line breaks; the
// implementation shows them as line breaks.
struct TTaskDialogRequest {
    QString Caption;  // window title
    QString Title;    // the main instruction
    QString Text;     // the explanation below it
    TTaskDialogIcon Icon = TTaskDialogIcon::tdiNone;
    // Standard buttons, as modal results (mrOk, mrYes, mrNo, mrCancel), in
    // the order they are offered.
    std::vector<int> Buttons{mrOk};
    std::vector<TTaskDialogButton> CustomButtons;
    int DefaultButton = mrOk;
};

// A file dialog. Filter uses the form "Desc|pat;pat|Desc|pat".
struct TFileDialogRequest {
    QString Title;
    QString Folder;
    QString FileName;
    QString Filter;
};

// A font together with its colour, as the font dialog with an effects
// section chooses it.
struct TFontChoice {
    QFont Font;
    QColor Color;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    // Shows the task dialog modally; the modal result of the chosen button
    // (mrCancel when the dialog was closed without a choice).
    virtual int TaskDialog(QWidget* parent, const TTaskDialogRequest& request) = 0;
    // The chosen files (absolute names), empty when cancelled.
    virtual QStringList OpenFiles(QWidget* parent, const TFileDialogRequest& request) = 0;
    // The chosen file name, or nothing when cancelled. The dialog does not
    // ask about overwriting: the caller asks its own question.
    virtual std::optional<QString> SaveFile(QWidget* parent, const TFileDialogRequest& request) = 0;
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
    virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    virtual void Beep() = 0;
    // Hands the address to the default browser (or the program for its kind
    // of file); false when none could be started.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Our own font dialog: fixed-pitch fonts only, with the effects section
    // (colour, underline, strike-out); nothing when cancelled.
    virtual std::optional<TFontChoice> ChooseFontWithColor(QWidget* parent, const TFontChoice& initial) = 0;
    // The printer set-up dialog on the printer of `printer`: the person
    // chooses a printer (or the PDF file) and its settings, which stay with
    // that printer whether the dialog was confirmed (true) or cancelled. A
    // service without dialogs (benchmarks) cancels. Throws when the dialog
    // cannot work on that printer.
    virtual bool PrinterSetup(QWidget* parent, PrinterService& printer) {
        (void)parent;
        (void)printer;
        return false;
    }
};

// "Desc|pat;pat|Desc2|pat" becomes the Qt filter list "Desc (pat pat)";
// "*.*" becomes "*". A trailing description without patterns is dropped.
QStringList QtFileFilters(const QString& filter);

// CR LF and lone CR become "\n" for display.
QString DisplayText(const QString& text);

}  // namespace vor::app
