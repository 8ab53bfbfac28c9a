#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "text/interrupted_save.h"
#include "text/text_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Where each copy of the save is, for the question's text.
QString Copies(const TVorInterruptedSave& save) {
    QString text = QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") + Q(save.Backup) +
                   QStringLiteral(" gesichert");
    if (!save.NewContent.empty())
        text += QStringLiteral(", der neue Inhalt vollständig in ") + Q(save.NewContent);
    return text + QStringLiteral(".\r\n\r\n");
}

QString OpenButton(const TVorInterruptedSave& save) {
    return save.State == isDamaged ? QStringLiteral("Beschädigt öffnen") : QStringLiteral("Unverändert öffnen");
}

int Ask(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save) {
    const bool both = !save.NewContent.empty();
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei öffnen");
    question.Title = QStringLiteral("Wiederherstellen");
    QString what = QStringLiteral("Das Speichern der Datei ") + Q(fileName) + QStringLiteral(" wurde unterbrochen. ");
    switch (save.State) {
    case isUnfinished:
        what += QStringLiteral("Es konnte beim Öffnen nicht abgeschlossen werden: ") +
                Q(SystemErrorText(save.ErrorNumber)) +
                QStringLiteral(" Beim nächsten Öffnen wird es erneut versucht. ");
        break;
    case isDamaged:
        what += QStringLiteral("Die Datei enthält stellenweise ihren vorherigen Inhalt, stellenweise einen neuen, "
                               "der nicht mehr vollständig erhalten ist; sie ist wahrscheinlich beschädigt. ");
        break;
    case isRestoreStopped:
        what += QStringLiteral("Das Wiederherstellen ihres vorherigen Inhalts, das Sie gewählt hatten, wurde ebenfalls "
                               "unterbrochen, bevor es die Datei änderte. ");
        break;
    default:
        // Only a complete new content tells a stopped copy for sure; without
        // it, the file may be either.
        what += both ? QStringLiteral("Seitdem wurde die Datei geändert, von einem anderen Programm oder durch "
                                      "Speichern; sie ist wahrscheinlich nicht beschädigt. ")
                     : QStringLiteral("Die Datei enthält nicht mehr ihren vorherigen Inhalt. Ob sie seitdem geändert "
                                      "wurde, von einem anderen Programm oder durch Speichern, oder ob das Speichern sie "
                                      "unvollständig hinterlassen hat, lässt sich nicht feststellen: Der neue Inhalt "
                                      "ist nicht mehr vorhanden. ");
        break;
    }
    const QString copies = both ? QStringLiteral("beide Sicherungen") : QStringLiteral("die Sicherung");
    const QString answers =
        QStringLiteral("\u201EWiederherstellen\u201C schreibt den vorherigen Inhalt in die Datei zurück; was sie jetzt "
                       "enthält, wird vorher in einer Kopie neben ihr gesichert") +
        (both ? QStringLiteral(", und der neue Inhalt wird gelöscht. ") : QStringLiteral(". ")) +
        QStringLiteral("\u201E") + OpenButton(save) + QStringLiteral("\u201C öffnet die Datei, wie sie ist; ") +
        copies + (both ? QStringLiteral(" bleiben erhalten. ") : QStringLiteral(" bleibt erhalten. ")) +
        QStringLiteral("\u201ESicherung löschen\u201C öffnet die Datei, wie sie ist, und löscht ") + copies +
        QStringLiteral(". \u201EAbbrechen\u201C öffnet nichts und ändert nichts.");
    question.Text = what + Copies(save) + answers;
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.CustomButtons = {{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                              {OpenButton(save), mrOpenDamaged},
                              {QStringLiteral("Sicherung löschen"), mrDeleteBackup}};
    // Closing the question is Cancel.
    question.Buttons = {mrCancel};
    // Only a file that a stopped copy damaged, or whose restore the person
    // chose, is put back by default; a changed file is most likely what
    // someone wanted, and an unfinished save is tried again.
    question.DefaultButton = save.State == isDamaged || save.State == isRestoreStopped ? mrRestoreBackup : mrOpenDamaged;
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

// Tells the saves the opening left alone.
QString LeftAloneNotice(const std::string& fileName, const std::vector<TVorInterruptedSave>& left) {
    bool running = false, unreadable = false;
    for (const TVorInterruptedSave& save : left) (save.State == isUnreadable ? unreadable : running) = true;
    QString notice;
    if (running)
        notice = QStringLiteral("Ein Speichern von ") + Q(fileName) +
                 QStringLiteral(" läuft möglicherweise noch; es wurde beim Öffnen nicht angetastet.");
    if (unreadable) {
        if (!notice.isEmpty()) notice += QLatin1Char(' ');
        notice += QStringLiteral("Ein unterbrochenes Speichern von ") + Q(fileName) +
                  QStringLiteral(" wurde nicht bereinigt: seine Dateien können nicht gelesen oder entfernt werden.");
    }
    return notice;
}

}  // namespace

QString FinishedSaveNotice(const std::string& fileName) {
    return QStringLiteral("Das unterbrochene Speichern von ") + Q(fileName) + QStringLiteral(" wurde abgeschlossen.");
}

TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName) {
    const TVorSettledSaves settled = SettleInterruptedSaves(fileName);
    TSaveRecovery result;
    result.Finished = settled.Finished;
    result.Notice = LeftAloneNotice(fileName, settled.LeftAlone);
    if (settled.Asked.empty()) return result;
    // A save that could not be finished left the file as its stopped copy:
    // it is asked about first (the newest such), since every other answer
    // would be about what that save is still to write. Otherwise the oldest
    // backup, which holds the content from before the first save that did
    // not finish. The others stay for later openings: each holds content
    // the person had.
    const auto unfinished = std::find_if(settled.Asked.rbegin(), settled.Asked.rend(),
                                         [](const TVorInterruptedSave& save) { return save.State == isUnfinished; });
    const TVorInterruptedSave& oldest = unfinished != settled.Asked.rend() ? *unfinished : settled.Asked.front();
    const auto openAsItIs = [&] {
        result.KeptBackup = oldest.Backup;
        if (!oldest.NewContent.empty() && QFileInfo::exists(Q(oldest.NewContent)))
            result.KeptNewContent = oldest.NewContent;
        return result;
    };
    switch (Ask(ui, parent, fileName, oldest)) {
    case mrRestoreBackup: {
        std::string copy;
        try {
            RestoreSaveBackup(fileName, oldest.Backup, &copy);
            if (!copy.empty()) {
                Report(ui, parent, QStringLiteral("Wiederhergestellt"),
                       QStringLiteral("Der vorherige Inhalt der Datei ") + Q(fileName) +
                           QStringLiteral(" wurde wiederhergestellt.\r\n\r\nWas sie bis eben enthielt, ist in ") +
                           Q(copy) + QStringLiteral(" gesichert."),
                       TTaskDialogIcon::tdiInformation);
            }
            return result;
        } catch (const std::exception& e) {
            QString kept = QStringLiteral("\r\n\r\nDie Sicherung ") + Q(oldest.Backup) + QStringLiteral(" bleibt erhalten");
            if (!oldest.NewContent.empty())
                kept += QStringLiteral(", ebenso der neue Inhalt in ") + Q(oldest.NewContent);
            if (!copy.empty()) kept += QStringLiteral(" und die Kopie dessen, was die Datei enthielt, in ") + Q(copy);
            Report(ui, parent, QStringLiteral("Schreibfehler"),
                   QStringLiteral("Die Datei ") + Q(fileName) +
                       QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") + Q(FileFailureReason(e)) + kept +
                       QStringLiteral("."),
                   TTaskDialogIcon::tdiWarning);
            return openAsItIs();
        }
    }
    case mrOpenDamaged: return openAsItIs();
    case mrDeleteBackup:
        if (!RemoveSaveBackup(oldest.Backup)) {
            Report(ui, parent, QStringLiteral("Löschfehler"),
                   QStringLiteral("Die Sicherung ") + Q(oldest.Backup) +
                       QStringLiteral(" kann nicht gelöscht werden. Die Datei ") + Q(fileName) +
                       QStringLiteral(" wird geöffnet, wie sie ist; ihre Sicherungen bleiben erhalten, soweit sie "
                                      "nicht gelöscht werden konnten."),
                   TTaskDialogIcon::tdiWarning);
            return openAsItIs();
        }
        return result;
    default: result.Open = false; return result;
    }
}

}  // namespace vor::app
