#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"

#include <exception>
#include <vector>

#include "text/text_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

int AskAboutDamage(UiServices& ui, QWidget* parent, const std::string& fileName, const std::string& backup) {
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei öffnen");
    question.Title = QStringLiteral("Wiederherstellen");
    question.Text = QStringLiteral("Das Speichern der Datei ") + Q(fileName) +
                    QStringLiteral(" wurde unterbrochen. Die Datei enthält weder ihren vorherigen Inhalt noch "
                                   "vollständig den neuen; sie ist wahrscheinlich beschädigt.\r\n\r\n"
                                   "Der vorherige Inhalt ist in ") +
                    Q(backup) +
                    QStringLiteral(" gesichert.\r\n\r\n"
                                   "\u201EWiederherstellen\u201C schreibt ihn in die Datei zurück. "
                                   "\u201EBeschädigt öffnen\u201C öffnet die Datei, wie sie ist; die Sicherung bleibt "
                                   "erhalten. \u201ESicherung löschen\u201C öffnet die Datei, wie sie ist, und löscht "
                                   "die Sicherung. \u201EAbbrechen\u201C öffnet nichts und ändert nichts.");
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.CustomButtons = {{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                              {QStringLiteral("Beschädigt öffnen"), mrOpenDamaged},
                              {QStringLiteral("Sicherung löschen"), mrDeleteBackup}};
    // Closing the question is Cancel.
    question.Buttons = {mrCancel};
    question.DefaultButton = mrRestoreBackup;
    return ui.TaskDialog(parent, question);
}

}  // namespace

TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName) {
    RemoveEndedSaveLeftovers(fileName);
    std::vector<std::string> damaged;
    for (const std::string& backup : FindInterruptedSaveBackups(fileName)) {
        // The file still holds the old content, or all of the new: the
        // backup is no longer needed.
        if (InterruptedSaveState(fileName, backup) == isDamaged)
            damaged.push_back(backup);
        else
            RemoveSaveBackup(backup);
    }
    if (damaged.empty()) return {};
    // The oldest backup holds the content from before the first save that
    // did not finish. Later ones (a damaged file saved again, and stopped
    // again) stay for later openings: each holds content the person had.
    const std::string& oldest = damaged.front();
    switch (AskAboutDamage(ui, parent, fileName, oldest)) {
    case mrRestoreBackup:
        try {
            RestoreSaveBackup(fileName, oldest);
            return {};
        } catch (const std::exception& e) {
            TTaskDialogRequest report;
            report.Caption = QStringLiteral("Datei öffnen");
            report.Title = QStringLiteral("Schreibfehler");
            report.Text = QStringLiteral("Die Datei ") + Q(fileName) +
                          QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") + Q(FileFailureReason(e)) +
                          QStringLiteral("\r\n\r\nDie Sicherung ") + Q(oldest) + QStringLiteral(" bleibt erhalten.");
            report.Icon = TTaskDialogIcon::tdiWarning;
            ui.TaskDialog(parent, report);
            return {true, oldest};
        }
    case mrOpenDamaged: return {true, oldest};
    case mrDeleteBackup:
        RemoveSaveBackup(oldest);
        return {};
    default: return {false, {}};
    }
}

}  // namespace vor::app
