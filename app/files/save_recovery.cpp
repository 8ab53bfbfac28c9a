#include "app/files/save_recovery.h"

#include "app/files/file_error_text.h"
#include "app/files/lock_blocker.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

#include "app/frame/q_string.h"
#include "text/file_stamp.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::app {

namespace {

bool IsChange(const EVorFileError& e) { return e.Failure == ffChanged || e.Failure == ffReplaced; }

QString Exists(const std::string& path) { return !path.empty() && QFileInfo::exists(Q(path)) ? Q(path) : QString(); }

// A new content not known complete: one that was (a record names it) and has been damaged since, or one that no record
// of its save names, which the save may have stopped writing or have written whole just before it stopped.
QString SpoiledNewContent(const TVorInterruptedSave& save) {
    return save.NewContentRecorded ? QStringLiteral("der nicht mehr vollständige neue Inhalt")
                                   : QStringLiteral("der neue Inhalt, von dem nicht bekannt ist, ob er vollständig ist,");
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

// Every file of a save that is there, for a question before saving: its backup, its new content (complete or not, as
// far as it was looked at) and the record of the new content.
QString FilesOf(const TVorInterruptedSave& save) {
    QStringList files{QStringLiteral("die Sicherung ") + Q(save.Backup)};
    if (!save.NewContent.empty())
        files << QStringLiteral("der neue Inhalt vollständig in ") + Q(save.NewContent);
    else if (!save.SpoiledNewContent.empty())
        files << SpoiledNewContent(save) + QStringLiteral(" in ") + Q(save.SpoiledNewContent);
    else if (const QString fresh = Exists(journal::Sibling(save.Backup, journal::TKind::NewContent)); !fresh.isEmpty())
        files << QStringLiteral("der neue Inhalt, womöglich unvollständig, in ") + fresh;
    if (const QString record = Exists(SaveRecordOf(save.Backup)); !record.isEmpty())
        files << QStringLiteral("die Aufzeichnung des neuen Inhalts in ") + record;
    return files.join(QStringLiteral(", "));
}

// Said first by every question before the first save of a text read while a save was not finished.
QString ReadUnfinished() {
    return QStringLiteral("Der Text in diesem Fenster wurde gelesen, als es noch nicht abgeschlossen war: Er ist "
                          "womöglich weder ihr vorheriger noch der neue Inhalt vollständig. ");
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

QString Caption(bool beforeSaving) {
    return beforeSaving ? QStringLiteral("Datei speichern") : QStringLiteral("Datei öffnen");
}

// Asked at an opening, or `beforeSaving` a document whose opening left the
// save alone: its text was read while the save was not finished, and the
// answers are to save it anyway (keeping every copy), to restore the file
// (the text is not saved), or neither.
int Ask(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save,
        const QString& again, bool beforeSaving) {
    TTaskDialogRequest question;
    question.Caption = Caption(beforeSaving);
    // What happened, as the confirmation before saving heads it: never what
    // an answer would do.
    question.Title = Damaged(save) ? QStringLiteral("Beschädigte Datei") : QStringLiteral("Unterbrochenes Speichern");
    QString what = again + QStringLiteral("Das Speichern der Datei ") + Q(fileName) + QStringLiteral(" wurde unterbrochen. ");
    if (beforeSaving) what += ReadUnfinished();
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
        Removed(save) + QStringLiteral(" gelöscht");
    if (beforeSaving)
        answers += QStringLiteral("; der Text in diesem Fenster wird nicht gespeichert. \u201ETrotzdem speichern\u201C "
                                  "schreibt den Text in diesem Fenster in die Datei; seine Dateien bleiben erhalten (") +
                   FilesOf(save) + QStringLiteral("), und beim Öffnen wird nicht mehr nach jenem Speichern gefragt. ");
    else
        answers += QStringLiteral(". \u201E") + OpenButton(save) + QStringLiteral("\u201C öffnet die Datei, wie sie ist; ") +
                   KeptByOpening(save) + QStringLiteral(". ");
    if (beforeSaving) {
        // Copies the text in the window may not hold are not offered for
        // removal before it is written.
        answers += QStringLiteral("\u201EAbbrechen\u201C speichert nichts und ändert nichts") +
                   (save.State == isFinishable && !save.Uncertain
                        ? QStringLiteral("; beim nächsten Öffnen der Datei wird jenes Speichern abgeschlossen.")
                        : QStringLiteral("."));
    } else if (OffersDelete(save))
        answers += QStringLiteral("\u201ESicherung löschen\u201C öffnet die Datei, wie sie ist, und löscht ") + Removed(save) +
                   QStringLiteral(". ");
    else if (!save.NewContent.empty())
        answers += QStringLiteral("Löschen wird nicht angeboten: Die Sicherungen sind alles, was von den beiden Inhalten "
                                  "vollständig erhalten ist. ");
    else
        answers += QStringLiteral("Löschen wird nicht angeboten: Nur die Sicherung enthält den vorherigen Inhalt noch "
                                  "vollständig. ");
    if (!beforeSaving) answers += QStringLiteral("\u201EAbbrechen\u201C öffnet nichts und ändert nichts.");
    question.Text = what + Copies(save) + answers;
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.CustomButtons = {{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                              {beforeSaving ? QStringLiteral("Trotzdem speichern") : OpenButton(save), mrOpenDamaged}};
    if (OffersDelete(save) && !beforeSaving)
        question.CustomButtons.push_back({QStringLiteral("Sicherung löschen"), mrDeleteBackup});
    // Closing the question is Cancel.
    question.Buttons = {mrCancel};
    // Only a file that a stopped copy damaged, or whose restore this person
    // chose, is put back by default; a changed file is most likely what
    // someone wanted, and an unfinished save is tried again. Copies that
    // may be an earlier file's never replace this one by default.
    const bool restore =
        !save.Uncertain && (save.State == isDamaged || (save.State == isRestoreStopped && save.ChosenHere));
    // Before saving, nothing is written by default.
    question.DefaultButton = restore ? mrRestoreBackup : beforeSaving ? mrCancel : mrOpenDamaged;
    return ui.TaskDialog(parent, question);
}

void Report(UiServices& ui, QWidget* parent, const QString& title, const QString& text, TTaskDialogIcon icon,
            bool beforeSaving = false) {
    TTaskDialogRequest report;
    report.Caption = Caption(beforeSaving);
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

// Said after a restore before saving: the window's text stays unsaved.
const QString kNotSaved = QStringLiteral("\r\n\r\nDer Text in diesem Fenster wurde nicht gespeichert.");

void ReportRestoreFailure(UiServices& ui, QWidget* parent, const std::string& fileName, const TVorInterruptedSave& save,
                          const std::string& copy, const std::exception& e, bool beforeSaving) {
    if (beforeSaving) {
        // The save is refused: told as every refusal of a save is.
        const QString still = StillThere(save, copy);
        TRefusal refusal;
        if (std::string way = InUseWay(e); !way.empty()) refusal.Way = std::move(way);
        refusal.Why = "Der vorherige Inhalt der Datei kann nicht wiederhergestellt werden.\r\n\r\n" + FileFailureReason(e) +
                      (still.isEmpty() ? std::string() : "\r\n\r\nE" + still.mid(3).toStdString() + ".");
        Report(ui, parent, Q(FailureTitle(e)), Q(RefusalText(fileName, refusal)), TTaskDialogIcon::tdiWarning, true);
        return;
    }
    Report(ui, parent, Q(FailureTitle(e)),
           QStringLiteral("Die Datei ") + Q(fileName) + QStringLiteral(" kann nicht wiederhergestellt werden.\r\n\r\n") +
               Q(FileFailureReason(e)) + QStringLiteral("\r\n\r\nSie wird geöffnet, wie sie ist") + StillThere(save, copy) +
               QStringLiteral("."),
           TTaskDialogIcon::tdiWarning);
}

// Asks about `asked` and carries out a Restore: the answer, or nullopt
// where the file or the save changed under the question (it is asked
// again). A Restore that fails is reported, and answers that the file
// stays as it is (before saving: nothing is written); one that succeeds
// is told in `settled`.
std::optional<int> AskAndRestore(UiServices& ui, QWidget* parent, const std::string& fileName,
                                 const TVorInterruptedSave& asked, const QString& again, bool beforeSaving,
                                 std::optional<TSettledSave>& settled) {
    const int answer = Ask(ui, parent, fileName, asked, again, beforeSaving);
    if (answer != mrRestoreBackup) return answer;
    std::string copy;
    bool movedAway = false;
    try {
        TVorFileStamp restored;
        RestoreSaveBackup(fileName, asked, &copy, &movedAway, &restored);
        settled = TSettledSave{asked.Backup, TSettledHow::shRestored, true, fhOld, restored};
        if (!copy.empty() || movedAway || beforeSaving) {
            Report(ui, parent, QStringLiteral("Wiederhergestellt"),
                   QStringLiteral("Der vorherige Inhalt der Datei ") + Q(fileName) + QStringLiteral(" wurde wiederhergestellt.") +
                       (copy.empty() ? QString()
                                     : QStringLiteral("\r\n\r\nWas sie bis eben enthielt, ist in ") + Q(copy) +
                                           QStringLiteral(" gesichert.")) +
                       (movedAway ? QStringLiteral("\r\n\r\n") + Q(CopiesMovedAwayText()) : QString()) +
                       (beforeSaving ? kNotSaved : QString()),
                   TTaskDialogIcon::tdiInformation, beforeSaving);
        }
        return answer;
    } catch (const EVorFileError& e) {
        if (IsChange(e) && copy.empty()) return std::nullopt;
        ReportRestoreFailure(ui, parent, fileName, asked, copy, e, beforeSaving);
    } catch (const std::exception& e) {
        ReportRestoreFailure(ui, parent, fileName, asked, copy, e, beforeSaving);
    }
    return beforeSaving ? mrCancel : mrOpenDamaged;
}

// The save asked about first: one that could not be finished left the
// file as its stopped copy (the newest such), since every other answer
// would be about what that save is still to write; otherwise the oldest
// backup, which holds the content from before the first save that did not
// finish. The others stay: each holds content the person had.
const TVorInterruptedSave& AskedFirst(const std::vector<TVorInterruptedSave>& asked) {
    const auto unfinished = std::find_if(asked.rbegin(), asked.rend(),
                                         [](const TVorInterruptedSave& save) { return save.State == isUnfinished; });
    return unfinished != asked.rend() ? *unfinished : asked.front();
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
    std::vector<TNotice> notices;
    if (!blockedBy.empty())
        notices.push_back(MakeNotice(TNoticeKind::nkBlockedOpening, Q(LockBlockerText(DescribeLockBlocker(blockedBy)))));
    if (running) notices.push_back(MakeNotice(TNoticeKind::nkRunning));
    if (unreadable) notices.push_back(MakeNotice(TNoticeKind::nkUnreadable));
    // Readable, perhaps removable, but no save of this user's made them:
    // they are neither trusted nor touched.
    if (foreign) notices.push_back(MakeNotice(TNoticeKind::nkForeign));
    return JoinNotices(notices);
}

}  // namespace

TNotice FinishedSaveNotice(const TSaveRecovery& recovery) {
    std::vector<TNotice> notices;
    if (recovery.FinishedRestores > 0) notices.push_back(MakeNotice(TNoticeKind::nkRestoreFinished));
    if (recovery.Finished > recovery.FinishedRestores) notices.push_back(MakeNotice(TNoticeKind::nkSaveFinished));
    notices.push_back(recovery.Notice);
    return JoinNotices(notices);
}

// Before a question asked again.
const QString kAskedAgain = QStringLiteral("Die Datei oder ihre Sicherungen haben sich geändert, während die Frage "
                                           "offen war; die Frage gilt dem, was jetzt ist.\r\n\r\n");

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
        result.LeftAlone = settled.LeftAlone;
        if (settled.Asked.empty()) return result;
        const TVorInterruptedSave& oldest = AskedFirst(settled.Asked);
        const auto openAsItIs = [&] {
            result.KeptBackup = Exists(oldest.Backup).toStdString();
            result.KeptNewContent = Exists(oldest.NewContent).toStdString();
            return result;
        };
        const std::optional<int> answer = AskAndRestore(ui, parent, fileName, oldest, again, false, result.Settled);
        again = kAskedAgain;
        if (!answer) continue;
        switch (*answer) {
        case mrRestoreBackup: return result;
        case mrOpenDamaged: return openAsItIs();
        case mrDeleteBackup: {
            // Between the sentences: why, where something else lies under
            // the lock file's name (who may remove it).
            QString between = QStringLiteral(" ");
            try {
                TVorFileStamp left;
                RemoveSaveBackup(fileName, oldest, &left);
                result.Settled = TSettledSave{oldest.Backup, TSettledHow::shRemoved, true, oldest.Holds, left};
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

namespace {

// Whether to write the window's text although saves the opening left alone
// are still there (running, blocked, unreadable, foreign): each told with
// why, what the file holds as far as known, and every file it has; No the
// default.
bool WriteAnyway(UiServices& ui, QWidget* parent, const std::string& fileName,
                 const std::vector<TVorInterruptedSave>& still) {
    bool running = false, unreadable = false, foreign = false;
    QString blocked, holds;
    QStringList copies;
    for (const TVorInterruptedSave& save : still) {
        copies << FilesOf(save);
        if (save.State == isBlocked && blocked.isEmpty()) {
            blocked = QStringLiteral("Es kann nicht abgeschlossen werden: Unter dem Namen der Sperrdatei liegt etwas "
                                     "anderes als eine Sperrdatei") +
                      Q(LockBlockerText(DescribeLockBlocker(save.BlockedBy))) + QStringLiteral(". ");
            // Looked at as it is now, its files held meanwhile.
            if (save.Held) holds = Holds(save);
        } else if (save.State != isBlocked) {
            (save.State == isUnreadable ? unreadable : save.State == isForeign ? foreign : running) = true;
        }
    }
    QString why;
    if (running)
        why += QStringLiteral("Es läuft möglicherweise noch (seine Dateien sind gesperrt, oder sein Prozess läuft noch) "
                              "und kann die Datei weiter schreiben: Was sie jetzt enthält, lässt sich nicht "
                              "feststellen. ");
    why += blocked + (running ? QString() : holds);
    if (unreadable || foreign)
        why += (unreadable ? QStringLiteral("Seine Dateien können nicht gelesen werden")
                           : QStringLiteral("Seine Dateien stammen nicht von diesem Benutzer")) +
               QStringLiteral(": Was es in der Datei hinterlassen hat, lässt sich nicht feststellen. ");
    TTaskDialogRequest question;
    question.Caption = Caption(true);
    question.Title = QStringLiteral("Speichern nicht abgeschlossen");
    question.Text = QStringLiteral("Ein Speichern der Datei ") + Q(fileName) +
                    QStringLiteral(" war beim Öffnen nicht abgeschlossen und wurde nicht angetastet. ") +
                    ReadUnfinished() + why + QStringLiteral("Seine Dateien bleiben unverändert erhalten: ") +
                    copies.join(QStringLiteral("; ")) +
                    QStringLiteral(".\r\n\r\nSoll der Text in diesem Fenster trotzdem in die Datei geschrieben "
                                   "werden?");
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.Buttons = {mrYes, mrNo};
    question.DefaultButton = mrNo;
    return ui.TaskDialog(parent, question) == mrYes;
}

// What an answer in this window did to a save that left no file.
QString SettledHere(const TSettledSave& settled) {
    const bool restored = settled.How == TSettledHow::shRestored;
    const QString button = restored ? QStringLiteral("\u201EWiederherstellen\u201C")
                                    : QStringLiteral("\u201ESicherung löschen\u201C");
    return (settled.ThisDocument
                ? QStringLiteral("In diesem Fenster wurde ") + button + QStringLiteral(" gewählt")
                : QStringLiteral("Als die Datei in einem weiteren Fenster geöffnet wurde, wurde dort ") + button +
                      QStringLiteral(" gewählt")) +
           (restored ? QStringLiteral(": Der vorherige Inhalt der Datei wurde zurückgeschrieben, und seine Dateien "
                                      "wurden gelöscht. ")
                     : QStringLiteral(": Seine Dateien wurden gelöscht, die Datei blieb, wie sie war. "));
}

// What the file holds after that answer: what it left, where the file's
// stamp is still the one taken right after it, else what was written
// since.
QString HoldsSinceSettled(const TSettledSave& settled, bool changedSince) {
    const bool restored = settled.How == TSettledHow::shRestored;
    if (changedSince)
        return restored ? QStringLiteral("Seit dem Wiederherstellen wurde die Datei geschrieben, von einem anderen "
                                         "Programm oder durch Speichern: Sie enthält, was danach in sie geschrieben "
                                         "wurde. ")
                        : QStringLiteral("Seit dem Löschen wurde die Datei geschrieben, von einem anderen Programm "
                                         "oder durch Speichern: Sie enthält, was danach in sie geschrieben wurde. ");
    if (restored)
        return QStringLiteral("Die Datei enthält den wiederhergestellten vorherigen Inhalt vollständig und wurde "
                              "seitdem nicht geändert. ");
    return settled.Holds == fhNew ? QStringLiteral("Die Datei enthält den neuen Inhalt jenes Speicherns vollständig "
                                                   "und wurde seitdem nicht geändert. ")
                                  : QStringLiteral("Die Datei enthält ihren vorherigen Inhalt vollständig und wurde "
                                                   "seitdem nicht geändert. ");
}

// Whether to write the window's text although the saves the opening left
// alone have ended since and left no file; No the default. How they ended
// is told where an answer in this window settled one (`settled`, the
// latest such; `othersToo`, some other ended elsewhere), else that each
// finished or was settled by another window. What the file holds then is
// kept in a copy where it was written since the text was read.
bool WriteOverEnded(UiServices& ui, QWidget* parent, const std::string& fileName, bool writtenSince,
                    const std::optional<TSettledSave>& settled, bool othersToo, bool changedSinceSettled,
                    const QString& again) {
    const QString write = writtenSince ? QStringLiteral("\r\n\r\nSoll der Text in diesem Fenster trotzdem in die Datei "
                                                        "geschrieben werden? Was sie jetzt enthält, wird vorher in einer "
                                                        "Kopie neben ihr gesichert.")
                                       : QStringLiteral("\r\n\r\nSoll der Text in diesem Fenster trotzdem in die Datei "
                                                        "geschrieben werden?");
    QString ended;
    if (settled) {
        ended = QStringLiteral("Inzwischen ist es beendet, und keine seiner Dateien ist mehr vorhanden (weder Sicherung "
                               "noch neuer Inhalt noch Aufzeichnung). ") +
                SettledHere(*settled) +
                (othersToo ? QStringLiteral("Ein weiteres Speichern, das beim Öffnen nicht abgeschlossen war, ist "
                                            "ebenfalls beendet: Es wurde abgeschlossen, oder ein anderes Fenster hat "
                                            "es bereinigt. ")
                           : QString()) +
                HoldsSinceSettled(*settled, changedSinceSettled);
    } else {
        ended = QStringLiteral("Inzwischen ist es beendet, und keine seiner Dateien ist mehr vorhanden (weder Sicherung "
                               "noch neuer Inhalt noch Aufzeichnung): Es wurde abgeschlossen, oder ein anderes Fenster "
                               "hat es bereinigt. ") +
                (writtenSince ? QStringLiteral("Die Datei wurde geschrieben, seit der Text gelesen wurde: Sie enthält "
                                               "den neuen Inhalt jenes Speicherns vollständig, wenn es abgeschlossen "
                                               "wurde, sonst, was danach in sie geschrieben wurde.")
                              : QStringLiteral("Die Datei wurde nicht geändert, seit der Text gelesen wurde."));
    }
    // The last sentence ends with its full stop, before the question.
    if (ended.endsWith(QLatin1Char(' '))) ended.chop(1);
    TTaskDialogRequest question;
    question.Caption = Caption(true);
    question.Title = QStringLiteral("Speichern inzwischen beendet");
    question.Text = again + QStringLiteral("Ein Speichern der Datei ") + Q(fileName) +
                    QStringLiteral(" war beim Öffnen nicht abgeschlossen. ") + ReadUnfinished() + ended + write;
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.Buttons = {mrYes, mrNo};
    question.DefaultButton = mrNo;
    return ui.TaskDialog(parent, question) == mrYes;
}

}  // namespace

TSaveOverLeftAlone AskBeforeSavingOverLeftAlone(UiServices& ui, QWidget* parent, const std::string& fileName,
                                                const std::vector<TVorInterruptedSave>& leftAlone,
                                                const std::vector<TSettledSave>& settled, const TVorFileStamp& read) {
    TSaveOverLeftAlone result;
    bool stillAsked = false;
    QString again;
    for (int round = 0; round < 8; ++round) {
        // Each save as it is now, oldest first (as an opening asks); ended
        // ones held for the question.
        std::vector<TVorInterruptedSave> still, ended;
        bool gone = false;
        // Of those gone, the latest that an answer in this window settled,
        // and whether any other went otherwise.
        std::ptrdiff_t latestHere = -1;
        bool goneElsewhere = false;
        for (auto left = leftAlone.rbegin(); left != leftAlone.rend(); ++left) {
            try {
                TVorInterruptedSave now = InterruptedSaveNow(fileName, left->Backup);
                // Ended, but still blocked by what lay under the lock file's
                // name: no save can take the lock until it is gone. What the
                // file holds is told as now.
                if (left->State == isBlocked &&
                    DescribeLockBlocker(left->BlockedBy).Kind != TVorLockBlocker::TKind::Unknown) {
                    now.State = isBlocked;
                    now.BlockedBy = left->BlockedBy;
                }
                (now.Held && now.State != isBlocked ? ended : still).push_back(std::move(now));
            } catch (const std::exception&) {
                // Gone since (finished, settled or answered elsewhere, or by
                // an answer in this window), or no longer this file's:
                // nothing of it is left to ask about.
                gone = true;
                // The latest answer here about it, if any.
                const auto here = std::find_if(settled.rbegin(), settled.rend(), [&](const TSettledSave& one) {
                    return one.Backup == left->Backup;
                });
                if (here == settled.rend())
                    goneElsewhere = true;
                else
                    latestHere = std::max(latestHere, settled.rend() - here - 1);
            }
        }
        if (!still.empty() && !stillAsked) {
            stillAsked = true;
            if (!WriteAnyway(ui, parent, fileName, still)) return result;
        }
        if (ended.empty()) {
            const TVorFileStamp now = FileStampOf(fileName);
            if (gone && !stillAsked && now.Exists) {
                // The file a save that ended since wrote is never written over
                // unasked, nor without a copy of it.
                const bool writtenSince = !(now == read);
                const std::optional<TSettledSave> settledHere =
                    latestHere < 0 ? std::nullopt : std::optional<TSettledSave>(settled[static_cast<size_t>(latestHere)]);
                const bool changedSinceSettled = settledHere && !(now == settledHere->Stamp);
                if (!WriteOverEnded(ui, parent, fileName, writtenSince, settledHere, goneElsewhere, changedSinceSettled,
                                    again))
                    return result;
                again = kAskedAgain;
                if (writtenSince) {
                    try {
                        TVorFileStamp copied;
                        result.Copy = KeepCopyOfFile(fileName, &copied);
                        result.Expected = copied;
                    } catch (const EVorFileError& e) {
                        if (e.Failure == ffChanged) continue;
                        TRefusal refusal;
                        if (std::string way = InUseWay(e); !way.empty()) refusal.Way = std::move(way);
                        refusal.Why = "Was die Datei jetzt enthält, kann nicht in einer Kopie gesichert werden.\r\n\r\n" +
                                      FileFailureReason(e);
                        Report(ui, parent, Q(FailureTitle(e)), Q(RefusalText(fileName, refusal)),
                               TTaskDialogIcon::tdiWarning, true);
                        return result;
                    }
                }
            }
            result.Write = true;
            return result;
        }
        const TVorInterruptedSave& asked = AskedFirst(ended);
        const std::optional<int> answer = AskAndRestore(ui, parent, fileName, asked, again, true, result.Settled);
        again = kAskedAgain;
        if (!answer) continue;
        // Saved anyway: the answer named its copies, which stay; the save
        // ends the question about it.
        if (*answer == mrOpenDamaged) {
            result.Write = true;
            result.Known.push_back(asked.Backup);
        }
        return result;
    }
    return result;
}

}  // namespace vor::app
