#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"

#include <exception>
#include <vector>

#include "text/text_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName) {
    std::vector<std::string> backups;
    for (const std::string& backup : FindInterruptedSaveBackups(fileName)) {
        if (BackupMatchesFile(fileName, backup))
            RemoveSaveBackup(backup);
        else
            backups.push_back(backup);
    }
    if (backups.empty()) return;
    // The oldest backup holds the content from before the first save that
    // did not finish; later ones can only hold what that save left.
    const std::string& oldest = backups.front();
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei öffnen");
    question.Title = QStringLiteral("Wiederherstellen");
    question.Text = QStringLiteral("Das Speichern der Datei ") + Q(fileName) +
                    QStringLiteral(" wurde unterbrochen; die Datei ist möglicherweise unvollständig.\r\n\r\n"
                                   "Der vorherige Inhalt ist in ") +
                    Q(oldest) +
                    QStringLiteral(" gesichert.\r\n\r\nSoll die Datei aus der Sicherung wiederhergestellt werden?");
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.Buttons = {mrYes, mrNo};
    question.DefaultButton = mrYes;
    const int answer = ui.TaskDialog(parent, question);
    if (answer != mrYes && answer != mrNo) return;
    if (answer == mrYes) {
        try {
            RestoreSaveBackup(fileName, oldest);
        } catch (const std::exception& e) {
            TTaskDialogRequest report;
            report.Caption = QStringLiteral("Datei öffnen");
            report.Title = QStringLiteral("Schreibfehler");
            report.Text = QStringLiteral("Die Datei ") + Q(fileName) +
                          QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") + Q(FileFailureReason(e)) +
                          QStringLiteral("\r\n\r\nDie Sicherung ") + Q(oldest) + QStringLiteral(" bleibt erhalten.");
            report.Icon = TTaskDialogIcon::tdiWarning;
            ui.TaskDialog(parent, report);
            return;
        }
    }
    // A restored backup is gone already.
    for (size_t i = answer == mrYes ? 1 : 0; i < backups.size(); ++i) RemoveSaveBackup(backups[i]);
}

}  // namespace vor::app
