#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"

#include <exception>

#include "text/interrupted_save.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

int Ask(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save) {
    const bool damaged = save.State == isDamaged;
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei öffnen");
    question.Title = QStringLiteral("Wiederherstellen");
    const QString saved = QStringLiteral("Das Speichern der Datei ") + Q(fileName) + QStringLiteral(" wurde unterbrochen. ");
    const QString backup = QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") + Q(save.Backup) +
                           QStringLiteral(" gesichert.\r\n\r\n");
    const QString answers =
        QStringLiteral("\u201EWiederherstellen\u201C schreibt ihn in die Datei zurück; was sie jetzt enthält, wird "
                       "vorher in einer Kopie neben ihr gesichert. ") +
        (damaged ? QStringLiteral("\u201EBeschädigt öffnen\u201C") : QStringLiteral("\u201EUnverändert öffnen\u201C")) +
        QStringLiteral(" öffnet die Datei, wie sie ist; die Sicherung bleibt erhalten. \u201ESicherung löschen\u201C "
                       "öffnet die Datei, wie sie ist, und löscht die Sicherung. \u201EAbbrechen\u201C öffnet nichts "
                       "und ändert nichts.");
    if (damaged) {
        question.Text = saved +
                        QStringLiteral("Die Datei enthält weder ihren vorherigen Inhalt noch vollständig den neuen; "
                                       "sie ist wahrscheinlich beschädigt. ") +
                        backup + answers;
    } else {
        question.Text = saved +
                        QStringLiteral("Seitdem wurde die Datei geändert, von einem anderen Programm oder durch "
                                       "Speichern; sie ist wahrscheinlich nicht beschädigt. ") +
                        backup + answers;
    }
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.CustomButtons = {{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                              {damaged ? QStringLiteral("Beschädigt öffnen") : QStringLiteral("Unverändert öffnen"),
                               mrOpenDamaged},
                              {QStringLiteral("Sicherung löschen"), mrDeleteBackup}};
    // Closing the question is Cancel.
    question.Buttons = {mrCancel};
    // A changed file is most likely what someone wanted: it stays.
    question.DefaultButton = damaged ? mrRestoreBackup : mrOpenDamaged;
    return ui.TaskDialog(parent, question);
}

void Report(UiServices& ui, QWidget* parent, const QString& title, const QString& text, TTaskDialogIcon icon) {
    TTaskDialogRequest report;
    report.Caption = QStringLiteral("Datei öffnen");
    report.Title = title;
    report.Text = text;
    report.Icon = icon;
    ui.TaskDialog(parent, report);
}

}  // namespace

QString FinishedSaveNotice(const std::string& fileName) {
    return QStringLiteral("Das unterbrochene Speichern von ") + Q(fileName) + QStringLiteral(" wurde abgeschlossen.");
}

TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName) {
    const TVorSettledSaves settled = SettleInterruptedSaves(fileName);
    TSaveRecovery result;
    result.Finished = settled.Finished;
    if (settled.Asked.empty()) return result;
    // The oldest backup holds the content from before the first save that
    // did not finish. Later ones stay for later openings: each holds
    // content the person had.
    const TVorInterruptedSave& oldest = settled.Asked.front();
    switch (Ask(ui, parent, fileName, oldest)) {
    case mrRestoreBackup:
        try {
            const std::string copy = RestoreSaveBackup(fileName, oldest.Backup);
            if (!copy.empty()) {
                Report(ui, parent, QStringLiteral("Wiederhergestellt"),
                       QStringLiteral("Der vorherige Inhalt der Datei ") + Q(fileName) +
                           QStringLiteral(" wurde wiederhergestellt.\r\n\r\nWas sie bis eben enthielt, ist in ") +
                           Q(copy) + QStringLiteral(" gesichert."),
                       TTaskDialogIcon::tdiInformation);
            }
            return result;
        } catch (const std::exception& e) {
            Report(ui, parent, QStringLiteral("Schreibfehler"),
                   QStringLiteral("Die Datei ") + Q(fileName) +
                       QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") + Q(FileFailureReason(e)) +
                       QStringLiteral("\r\n\r\nDie Sicherung ") + Q(oldest.Backup) + QStringLiteral(" bleibt erhalten."),
                   TTaskDialogIcon::tdiWarning);
            result.KeptBackup = oldest.Backup;
            return result;
        }
    case mrOpenDamaged: result.KeptBackup = oldest.Backup; return result;
    case mrDeleteBackup:
        RemoveSaveBackup(oldest.Backup);
        return result;
    default: result.Open = false; return result;
    }
}

}  // namespace vor::app
