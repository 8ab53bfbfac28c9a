#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "text/saving/interrupted_save.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::app {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Exists(const std::string& path) { return !path.empty() && QFileInfo::exists(Q(path)) ? Q(path) : QString(); }

// A new content that is not complete: one that was (a record names it)
// and has been damaged since, or one the save stopped writing, which never
// was.
QString SpoiledNewContent(const TVorInterruptedSave& save) {
    return save.NewContentRecorded ? QStringLiteral("der nicht mehr vollständige neue Inhalt")
                                   : QStringLiteral("der unvollständig geschriebene neue Inhalt");
}

// Where each copy of the save is, for the question's text.
QString Copies(const TVorInterruptedSave& save) {
    QString text = QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") + Q(save.Backup) +
                   QStringLiteral(" gesichert");
    if (!save.NewContent.empty())
        text += QStringLiteral(", der neue Inhalt vollständig in ") + Q(save.NewContent);
    if (!save.SpoiledNewContent.empty())
        text += QStringLiteral(", ") + SpoiledNewContent(save) + QStringLiteral(" in ") + Q(save.SpoiledNewContent);
    return text + QStringLiteral(".\r\n\r\n");
}

// What "open as it is" keeps.
QString KeptByOpening(const TVorInterruptedSave& save) {
    if (!save.NewContent.empty()) return QStringLiteral("beide Sicherungen bleiben erhalten");
    if (!save.SpoiledNewContent.empty())
        return QStringLiteral("die Sicherung und ") + SpoiledNewContent(save) + QStringLiteral(" bleiben erhalten");
    return QStringLiteral("die Sicherung bleibt erhalten");
}

// The save's files that Restore and Delete remove, named.
QString Removed(const TVorInterruptedSave& save) {
    QString text = Q(save.Backup);
    for (const std::string* other : {&save.NewContent, &save.SpoiledNewContent})
        if (!other->empty()) text += QStringLiteral(" und ") + Q(*other);
    return text;
}

// The file's blocks are those of a stopped copy.
bool Damaged(const TVorInterruptedSave& save) { return save.Holds == fhNeither && save.StoppedCopy; }

QString OpenButton(const TVorInterruptedSave& save) {
    return Damaged(save) ? QStringLiteral("Beschädigt öffnen") : QStringLiteral("Unverändert öffnen");
}

// What the file holds, told truly: the old content whole, the new one
// whole, or neither.
QString Holds(const TVorInterruptedSave& save) {
    switch (save.Holds) {
    case fhOld: return QStringLiteral("Die Datei enthält ihren vorherigen Inhalt vollständig. ");
    case fhNew: return QStringLiteral("Die Datei enthält den neuen Inhalt vollständig. ");
    case fhNeither: break;
    }
    if (save.Superseded)
        return QStringLiteral("Die Datei enthält weder ihren vorherigen noch den neuen Inhalt, sondern was das spätere "
                              "Speichern geschrieben hat. ");
    if (save.StoppedCopy)
        return QStringLiteral("Die Datei enthält weder ihren vorherigen noch den neuen Inhalt vollständig, sondern "
                              "stellenweise den einen, stellenweise den anderen") +
               (save.State == isChanged ? QStringLiteral(", und wurde danach geändert") : QString()) +
               QStringLiteral("; sie ist wahrscheinlich beschädigt. ");
    if (!save.NewContent.empty() || !save.SpoiledNewContent.empty())
        return QStringLiteral("Die Datei enthält weder ihren vorherigen noch den neuen Inhalt; seitdem wurde sie "
                              "geändert, von einem anderen Programm oder durch Speichern, und ist wahrscheinlich nicht "
                              "beschädigt. ");
    // Without the new content the file may be either.
    return QStringLiteral("Die Datei enthält nicht mehr ihren vorherigen Inhalt. Ob sie seitdem geändert wurde, von "
                          "einem anderen Programm oder durch Speichern, oder ob das Speichern sie unvollständig "
                          "hinterlassen hat, lässt sich nicht feststellen: Der neue Inhalt ist nicht mehr vorhanden. ");
}

// Deleting the copies is offered only where the file holds one content
// whole: otherwise they are all that is left of both.
bool OffersDelete(const TVorInterruptedSave& save) { return save.Holds != fhNeither; }

int Ask(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save,
        const QString& again) {
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei öffnen");
    // What happened, as the confirmation before saving heads it: never what
    // an answer would do.
    question.Title = Damaged(save) ? QStringLiteral("Beschädigte Datei") : QStringLiteral("Unterbrochenes Speichern");
    QString what = again + QStringLiteral("Das Speichern der Datei ") + Q(fileName) + QStringLiteral(" wurde unterbrochen. ");
    switch (save.State) {
    case isUnfinished:
        what += QStringLiteral("Es konnte beim Öffnen nicht abgeschlossen werden: ") +
                Q(SystemErrorText(save.ErrorNumber)) +
                QStringLiteral(" Beim nächsten Öffnen wird es erneut versucht. ");
        break;
    case isDamaged: what += QStringLiteral("Sein neuer Inhalt ist nicht mehr vollständig erhalten. "); break;
    case isRestoreStopped:
        // Only this user's own record speaks for this user's choice.
        what += save.ChosenHere ? QStringLiteral("Das Wiederherstellen ihres vorherigen Inhalts, das Sie gewählt hatten, "
                                                 "wurde ebenfalls unterbrochen, bevor es die Datei änderte. ")
                                : QStringLiteral("Ein Wiederherstellen ihres vorherigen Inhalts wurde ebenfalls "
                                                 "unterbrochen, bevor es die Datei änderte. ");
        break;
    case isFinishable:
        what += QStringLiteral("Sein neuer Inhalt ist vollständig erhalten. ");
        break;
    default: break;
    }
    if (save.Superseded)
        what += QStringLiteral("Seitdem hat ein späteres Speichern der Datei, das von diesem nichts wusste, sie "
                               "geschrieben. ");
    if (save.Uncertain)
        what += QStringLiteral("Das Dateisystem kennt keine Entstehungszeit der Dateien: Die Sicherungen können auch zu "
                               "einer früheren, inzwischen gelöschten Datei gehören, deren Nummer diese Datei erhalten "
                               "hat. ");
    what += Holds(save);
    QString answers =
        QStringLiteral("\u201EWiederherstellen\u201C schreibt den vorherigen Inhalt in die Datei zurück; was sie jetzt "
                       "enthält, wird vorher in einer Kopie neben ihr gesichert. Danach werden ") +
        Removed(save) + QStringLiteral(" gelöscht. ") + QStringLiteral("\u201E") + OpenButton(save) +
        QStringLiteral("\u201C öffnet die Datei, wie sie ist; ") + KeptByOpening(save) + QStringLiteral(". ");
    if (OffersDelete(save))
        answers += QStringLiteral("\u201ESicherung löschen\u201C öffnet die Datei, wie sie ist, und löscht ") + Removed(save) +
                   QStringLiteral(". ");
    else if (!save.NewContent.empty())
        answers += QStringLiteral("Löschen wird nicht angeboten: Die Sicherungen sind alles, was von den beiden Inhalten "
                                  "vollständig erhalten ist. ");
    else
        answers += QStringLiteral("Löschen wird nicht angeboten: Nur die Sicherung enthält den vorherigen Inhalt noch "
                                  "vollständig. ");
    answers += QStringLiteral("\u201EAbbrechen\u201C öffnet nichts und ändert nichts.");
    question.Text = what + Copies(save) + answers;
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.CustomButtons = {{QStringLiteral("Wiederherstellen"), mrRestoreBackup}, {OpenButton(save), mrOpenDamaged}};
    if (OffersDelete(save)) question.CustomButtons.push_back({QStringLiteral("Sicherung löschen"), mrDeleteBackup});
    // Closing the question is Cancel.
    question.Buttons = {mrCancel};
    // Only a file that a stopped copy damaged, or whose restore this person
    // chose, is put back by default; a changed file is most likely what
    // someone wanted, and an unfinished save is tried again. Copies that
    // may be an earlier file's never replace this one by default.
    const bool restore =
        !save.Uncertain && (save.State == isDamaged || (save.State == isRestoreStopped && save.ChosenHere));
    question.DefaultButton = restore ? mrRestoreBackup : mrOpenDamaged;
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

// The copies of the save that are there now, for a report.
QString StillThere(const TVorInterruptedSave& save, const std::string& copy = std::string()) {
    QStringList there;
    if (const QString backup = Exists(save.Backup); !backup.isEmpty()) there << QStringLiteral("die Sicherung ") + backup;
    if (const QString fresh = Exists(save.NewContent); !fresh.isEmpty())
        there << QStringLiteral("der neue Inhalt in ") + fresh;
    if (const QString spoiled = Exists(save.SpoiledNewContent); !spoiled.isEmpty())
        there << SpoiledNewContent(save) + QStringLiteral(" in ") + spoiled;
    if (const QString kept = Exists(copy); !kept.isEmpty())
        there << QStringLiteral("die Kopie dessen, was die Datei enthielt, in ") + kept;
    if (there.isEmpty()) return QString();
    return QStringLiteral("; erhalten bleiben ") + there.join(QStringLiteral(", "));
}

void ReportRestoreFailure(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save,
                          const std::string& copy, const std::exception& e) {
    Report(ui, parent, QStringLiteral("Schreibfehler"),
           QStringLiteral("Die Datei ") + Q(fileName) + QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") +
               Q(FileFailureReason(e)) + QStringLiteral("\r\n\r\nSie wird geöffnet, wie sie ist") +
               StillThere(save, copy) + QStringLiteral("."),
           TTaskDialogIcon::tdiWarning);
}

// Tells the saves the opening left alone (the status bar adds the file's
// name). A save left because something else lies under the lock file's
// name is no running save: that thing is named, and who may remove it;
// where the status bar lacks the room, it keeps the words before them.
TNotice LeftAloneNotice(const std::vector<TVorInterruptedSave>& left) {
    bool running = false, unreadable = false, foreign = false;
    std::string blockedBy;
    for (const TVorInterruptedSave& save : left) {
        if (save.State == isBlocked) {
            // Every save of the file has the same lock file.
            if (blockedBy.empty()) blockedBy = save.BlockedBy;
            continue;
        }
        (save.State == isUnreadable ? unreadable : save.State == isForeign ? foreign : running) = true;
    }
    QStringList notice, keys;
    if (!blockedBy.empty()) {
        keys << QStringLiteral("Ein unterbrochenes Speichern wurde beim Öffnen nicht abgeschlossen");
        notice << keys.back() + QStringLiteral(": Unter dem Namen "
                                 "der Sperrdatei liegt etwas anderes als eine Sperrdatei") +
                      Q(LockBlockerText(DescribeLockBlocker(blockedBy)));
    }
    if (running)
        notice << QStringLiteral("Ein Speichern läuft möglicherweise noch und wurde beim Öffnen nicht angetastet");
    if (unreadable)
        notice << QStringLiteral("Ein unterbrochenes Speichern wurde nicht bereinigt, seine Dateien können nicht "
                                 "gelesen oder entfernt werden");
    // Readable, perhaps removable, but no save of this user's made them:
    // they are neither trusted nor touched.
    if (foreign)
        notice << QStringLiteral("Dateien eines unterbrochenen Speicherns stammen nicht von diesem Benutzer und bleiben "
                                 "unverändert");
    if (running || unreadable || foreign) keys << notice.mid(blockedBy.empty() ? 0 : 1);
    return {notice.join(QStringLiteral("; ")), keys.join(QStringLiteral("; "))};
}

bool IsChange(const EVorFileError& e) { return e.Failure == ffChanged || e.Failure == ffReplaced; }

}  // namespace

TNotice FinishedSaveNotice(const TSaveRecovery& recovery) {
    QStringList notice;
    if (recovery.FinishedRestores > 0)
        notice << QStringLiteral("Das unterbrochene Wiederherstellen wurde abgeschlossen, die Datei enthält wieder ihren "
                                 "vorherigen Inhalt");
    if (recovery.Finished > recovery.FinishedRestores)
        notice << QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen");
    QStringList keys = notice;
    if (!recovery.Notice.Words.isEmpty()) {
        notice << recovery.Notice.Words;
        keys << recovery.Notice.KeyWords;
    }
    return {notice.join(QStringLiteral("; ")), keys.join(QStringLiteral("; "))};
}

TSaveRecovery OfferSaveRecovery(UiServices& ui, QWidget* parent, const std::string& fileName) {
    TSaveRecovery result;
    QString again;
    // Asked again while the situation changes under the question; a few
    // rounds, then the file opens as it is.
    for (int round = 0; round < 8; ++round) {
        // Held for the answer until the next round, or the return.
        const TVorSettledSaves settled = SettleInterruptedSaves(fileName);
        result.Finished += settled.Finished;
        result.FinishedRestores += settled.FinishedRestores;
        result.Notice = LeftAloneNotice(settled.LeftAlone);
        if (settled.Asked.empty()) return result;
        // A save that could not be finished left the file as its stopped
        // copy: it is asked about first (the newest such), since every
        // other answer would be about what that save is still to write.
        // Otherwise the oldest backup, which holds the content from before
        // the first save that did not finish. The others stay for later
        // openings: each holds content the person had.
        const auto unfinished = std::find_if(settled.Asked.rbegin(), settled.Asked.rend(),
                                             [](const TVorInterruptedSave& save) { return save.State == isUnfinished; });
        const TVorInterruptedSave& oldest = unfinished != settled.Asked.rend() ? *unfinished : settled.Asked.front();
        const auto openAsItIs = [&] {
            result.KeptBackup = Exists(oldest.Backup).toStdString();
            result.KeptNewContent = Exists(oldest.NewContent).toStdString();
            return result;
        };
        const int answer = Ask(ui, parent, fileName, oldest, again);
        again = QStringLiteral("Die Datei oder ihre Sicherungen haben sich geändert, während die Frage offen war; "
                               "die Frage gilt dem, was jetzt ist.\r\n\r\n");
        switch (answer) {
        case mrRestoreBackup: {
            std::string copy;
            bool movedAway = false;
            try {
                RestoreSaveBackup(fileName, oldest, &copy, &movedAway);
                if (!copy.empty() || movedAway) {
                    QString text = QStringLiteral("Der vorherige Inhalt der Datei ") + Q(fileName) +
                                   QStringLiteral(" wurde wiederhergestellt.");
                    if (!copy.empty())
                        text += QStringLiteral("\r\n\r\nWas sie bis eben enthielt, ist in ") + Q(copy) +
                                QStringLiteral(" gesichert.");
                    if (movedAway) text += QStringLiteral("\r\n\r\n") + Q(CopiesMovedAwayText());
                    Report(ui, parent, QStringLiteral("Wiederhergestellt"), text, TTaskDialogIcon::tdiInformation);
                }
                return result;
            } catch (const EVorFileError& e) {
                if (IsChange(e) && copy.empty()) continue;
                ReportRestoreFailure(ui, parent, fileName, oldest, copy, e);
            } catch (const std::exception& e) {
                ReportRestoreFailure(ui, parent, fileName, oldest, copy, e);
            }
            return openAsItIs();
        }
        case mrOpenDamaged: return openAsItIs();
        case mrDeleteBackup: {
            // Between the sentences: why, where something else lies under
            // the lock file's name (who may remove it).
            QString between = QStringLiteral(" ");
            try {
                RemoveSaveBackup(fileName, oldest);
                return result;
            } catch (const EVorFileError& e) {
                if (IsChange(e)) continue;
                if (dynamic_cast<const EVorSaveLockBlocked*>(&e) != nullptr)
                    between = QStringLiteral("\r\n\r\n") + Q(FileFailureReason(e)) + QStringLiteral("\r\n\r\n");
            }
            Report(ui, parent, QStringLiteral("Löschfehler"),
                   QStringLiteral("Die Sicherung ") + Q(oldest.Backup) + QStringLiteral(" kann nicht gelöscht werden.") +
                       between + QStringLiteral("Die Datei ") + Q(fileName) +
                       QStringLiteral(" wird geöffnet, wie sie ist") + StillThere(oldest) + QStringLiteral("."),
                   TTaskDialogIcon::tdiWarning);
            return openAsItIs();
        }
        default: result.Open = false; return result;
        }
    }
    return result;
}

}  // namespace vor::app
