#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QFileInfo>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/files/recent_menu.h"
#include "app/files/save_recovery.h"
#include "app/files/save_target.h"
#include "app/frame/busy_cursor.h"
#include "app/frame/main_window.h"
#include "app/frame/q_string.h"
#include "app/frame/tab_row.h"
#include "app/services/front_window_keeper.h"
#include "platform/wait_input_dropper.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "text/edit_lines.h"
#include "text/file_stamp.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/text_file.h"
#include "text/saving/wait_bound.h"

namespace vor::app {

namespace {

const QString kFileFilter = QStringLiteral("Alle Dateien|*.*|Textdateien (*.txt)|*.txt");
// The title of the notice and of the question about a file that a save
// cannot give back byte for byte.
const QString kNotUnchanged = QStringLiteral("Nicht unverändert speicherbar");

// Sets a value for the time of a scope, then gives it back what it held.
template <typename T>
class TValueFor {
public:
    TValueFor(T& place, T value) : place_(place), before_(std::exchange(place, std::move(value))) {}
    ~TValueFor() { place_ = std::move(before_); }
    TValueFor(const TValueFor&) = delete;
    TValueFor& operator=(const TValueFor&) = delete;

private:
    T& place_;
    T before_;
};

// The German reason below the read-failure and write-failure messages.
QString Reason(const std::exception& e) { return QStringLiteral("\r\n\r\n") + Q(FileFailureReason(e)); }

// An answer in document `by` (-1: an opening that has no document yet)
// restored a save or removed its files: each document whose opening left
// that save alone keeps what was done, for its next save's question.
void NoteSettled(MainWindow& window, const TSettledSave& settled, int32_t by) {
    for (int32_t i = 0; i < window.DocumentCount(); ++i) {
        TPropClass& document = window.Document(i);
        const bool knows = std::any_of(document.LeftAlone.begin(), document.LeftAlone.end(),
                                       [&](const TVorInterruptedSave& left) { return left.Backup == settled.Backup; });
        if (!knows) continue;
        TSettledSave kept = settled;
        kept.ThisDocument = i == by;
        document.SettledHere.push_back(std::move(kept));
    }
}

}  // namespace

void MainWindow::ShowFileMessage(const QString& caption, const QString& title, const QString& text) {
    TTaskDialogRequest request;
    request.Caption = caption;
    request.Title = title;
    request.Text = text;
    request.Icon = TTaskDialogIcon::tdiWarning;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    ui_.TaskDialog(this, request);
}

// ---------------------------------------------------------------- opening

void MainWindow::actDateiOeffnenExecute() {
    int32_t last = -1;
    int32_t n = 0;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Datei öffnen");
    request.Folder = Q(state_.OrdnerOeffnen);
    request.Filter = kFileFilter;
    const QStringList files = ui_.OpenFiles(this, request);
    if (files.isEmpty()) return;
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists()) continue;
        last = DateiLaden(info.absoluteFilePath().toStdString());
        // A file that could not be read fills no document.
        if (last > -1) ++n;
    }
    if (last > -1 || n > 0) {
        state_.AktTextfenster = DocumentCount() - n;
        TextfensterAnzeigen(state_.AktTextfenster);
    }
}

int32_t MainWindow::DateiLaden(const std::string& fileName) {
    TBusyCursor busy;
    // The opening's waits for the file (for another program's lease, while
    // a stopped save is settled and while it is read) share one allowance,
    // fileio::kLeaseWaitMilliseconds in all.
    const TVorWaitAllowance waits(fileName);
    const TValueFor<std::string> opening(openingFile_, fileName);
    const int waitsBefore = waitsTold_;
    const TPresetRecord& preset = state_.CurrentPreset();
    // A save of this file that was stopped half-way is settled first, so
    // that what is read is what the person chose.
    const TSaveRecovery recovery = OfferSaveRecovery(ui_, this, fileName);
    EndWaitingNotice();
    if (recovery.Settled) NoteSettled(*this, *recovery.Settled, -1);
    if (!recovery.Open) return -1;
    // The stamp and the file's identity come from the descriptor read,
    // taken before its first byte: a program that writes the file while it
    // is read then leaves another stamp, and the next save asks.
    TDocumentText loaded;
    try {
        loaded = ReadDocumentFile(fileName);
        EndWaitingNotice();
    } catch (const std::exception& e) {
        EndWaitingNotice();
        ShowFileMessage(QStringLiteral("Datei öffnen"), Q(ReadFailureTitle(e)),
                        QStringLiteral("Die Datei ") + Q(fileName) + QStringLiteral(" kann nicht geöffnet werden.") +
                            Reason(e));
        return -1;
    }
    // The document is chosen once the file is read, after every wait and
    // question: the untouched start-up document takes the file, as it is
    // now; otherwise a new one.
    const bool reuse = IsUntouchedStart();
    const int32_t index = reuse ? 0 : NeuesTextfenster();
    // The text then differs from the file: the document says so.
    const bool converted = preset.TabZuLeerOeffnen && loaded.Text.find('\t') != std::string::npos;
    if (converted) ReplaceTabsBySpaces(loaded.Text, ClampTabWidth(preset.Tabweite));
    TVorEdit* edit = Editor(index);
    TPropClass& document = Document(index);
    edit->Lines()->SetText(std::move(loaded.Text));
    // An empty file is one empty line, as a new document is: the caret's
    // line has its number in the gutter, and the line is written back as
    // nothing.
    if (edit->Lines()->GetCount() == 0) edit->Lines()->Add("");
    edit->ClearUndo();
    // A file opened damaged is not shown as unchanged: it is not what the
    // person last saved.
    edit->SetModified(converted || !recovery.KeptBackup.empty());
    document.FileName = fileName;
    document.Encoding = loaded.Encoding;
    document.LineBreak = loaded.LineBreak;
    document.FinalBreak = loaded.FinalBreak;
    document.SaveChanges = loaded.SaveChanges;
    document.DiskStamp = loaded.Stamp;
    document.DiskFile = loaded.File;
    document.FileHasText = !IsEmptyText(index);
    document.KeptBackup = recovery.KeptBackup;
    document.KeptNewContent = recovery.KeptNewContent;
    document.FailedSaves.clear();
    document.LeftAlone = recovery.LeftAlone;
    document.SettledHere.clear();
    ZuletztGeoeffnetHinzufuegen(Q(fileName));
    // A text the opening changed (tabs replaced, a damaged file) has the
    // mark of a changed text on its tab at once, shown or not.
    QTabBar* tabs = tabControl1_->Tabs();
    const QString tabText = (CountsAsModified(index) ? QStringLiteral("*") : QString()) + TabText(Document(index));
    if (reuse)
        tabs->setTabText(0, tabText);
    else
        tabs->addTab(tabText);
    highlighterChooser_->HighlighterSetzen(index, fileName);
    state_.OrdnerOeffnen = ExtractFilePath(fileName);
    ArmCommandStates();
    // Told without a question: nothing is left to choose; and, where the
    // opening was seen waiting, that it went on.
    const TNotice finished = FinishedSaveNotice(recovery);
    if (!finished.Words.isEmpty()) ShowNotice(index, finished);
    TellDoneAfterWait(waitsBefore, index, JoinNotices({finished, MakeNotice(TNoticeKind::nkOpenedAfterWait)}));
    if (!Document(index).SaveChanges.empty()) {
        // Told over its document: its tab, lines, title and status bar.
        TextfensterAnzeigen(index);
        ShowFileMessage(QStringLiteral("Datei öffnen"), kNotUnchanged,
                        QStringLiteral("Die Datei ") + Q(fileName) +
                            QStringLiteral(" kann nicht unverändert gespeichert werden:\r\n\r\n") +
                            Q(Document(index).SaveChanges) +
                            QStringLiteral("\r\n\r\nVor dem Speichern wird nachgefragt."));
    }
    return index;
}

void MainWindow::FormDropFiles(const QStringList& fileNames) {
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    const int32_t before = IsUntouchedStart() ? -1 : DocumentCount() - 1;
    int32_t result = 0;
    int32_t first = -1;
    for (const QString& name : fileNames) {
        result = DateiLaden(QFileInfo(name).absoluteFilePath().toStdString());
        if (first < 0 && result > -1) first = result;
    }
    // The first document the drop filled is shown.
    if (first > -1 && before < first) TextfensterAnzeigen(first);
    activateWindow();
    raise();
}

// ---------------------------------------------------------------- saving

std::string MainWindow::ChooseSaveName(const std::string& folder, const std::string& fileName, bool againOnNo,
                                       bool& cancelled, TVorFoundFile& found) {
    TFileDialogRequest request;
    request.Title = QStringLiteral("Datei speichern");
    request.Folder = Q(folder);
    request.FileName = Q(fileName);
    request.Filter = kFileFilter;
    const std::optional<std::string> chosen = ChooseSaveTarget(ui_, this, request, againOnNo, &found);
    // A wait for the chosen file (a look that only asks waits for none) is over.
    EndWaitingNotice();
    cancelled = !chosen;
    return chosen.value_or(std::string());
}

void MainWindow::actDateiSpeichernExecute() {
    const int32_t c = state_.AktTextfenster;
    if (c < 0 || c >= DocumentCount()) return;
    if (IsUntitled(Document(c).FileName)) {
        actDateiSpeichernUnterExecute();
        return;
    }
    DateiSchreiben(c, Document(c).FileName);
}

void MainWindow::actDateiSpeichernUnterExecute() {
    const int32_t c = state_.AktTextfenster;
    if (c < 0 || c >= DocumentCount()) return;
    // The document is known by its editor: it is looked up again after the
    // dialog and after the save, which ask questions of their own.
    TVorEdit* edit = Editor(c);
    const std::string fileName = Document(c).FileName;
    // The look at a chosen file and its save share one allowance of waits.
    const TVorWaitAllowance waits(fileName);
    bool cancelled = false;
    TVorFoundFile found;
    const std::string chosen =
        IsUntitled(fileName)
            ? ChooseSaveName(state_.OrdnerSpeichern, "Noname.txt", true, cancelled, found)
            : ChooseSaveName(ExtractFilePath(fileName), ExtractFileName(fileName), true, cancelled, found);
    if (cancelled || IndexOfEditor(edit) < 0) return;
    // The overwrite question has been asked for an existing file.
    const bool saved = DateiSchreiben(IndexOfEditor(edit), chosen, &found);
    const int32_t index = IndexOfEditor(edit);
    if (index < 0) return;
    if (saved) {
        Document(index).FileName = chosen;
        // The saved document's own tab, which need not be the current one:
        // what came during the save's questions may have shown another.
        QTabBar* tabs = RowOf(edit)->Tabs();
        const int32_t tab = paneLayout_->TabInItsRow(index);
        if (tab >= 0 && tab < tabs->count()) tabs->setTabText(tab, TabText(Document(index)));
    }
    StatusAktualisieren();
    state_.OrdnerSpeichern = ExtractFilePath(chosen);
}

bool MainWindow::DateiSchreiben(int32_t index, const std::string& fileName, const TVorFoundFile* chosen) {
    if (index < 0 || index >= DocumentCount()) return false;
    std::string target = fileName;
    // Every wait of the save for the file (for another's save, for another
    // program's lease, whatever leases it meets one after another) takes
    // from one allowance, fileio::kLeaseWaitMilliseconds in all, a retry
    // after a question included.
    const TVorWaitAllowance waits(fileName);
    // The untitled test comes before the read-only test: an untitled name
    // is no file at all. The read-only test is the save's, made of the
    // file it checked.
    const auto refuseReadOnly = [this](const std::string& name) {
        TRefusal refusal;
        refusal.Why = "Die Datei ist schreibgeschützt.";
        ShowFileMessage(QStringLiteral("Datei speichern"), QStringLiteral("Schreibgeschützt"),
                        Q(RefusalText(name, refusal)));
        return false;
    };
    TVorFoundFile chosenHere;
    if (IsUntitled(target)) {
        bool cancelled = false;
        target = ChooseSaveName(state_.OrdnerSpeichern, "Noname.txt", false, cancelled, chosenHere);
        if (cancelled) return false;
        chosen = &chosenHere;
    }
    // The waits from here on are for the file chosen.
    std::optional<TVorWaitAllowance> named;
    if (target != fileName) named.emplace(target);
    TVorEdit* edit = Editor(index);
    TPropClass& document = Document(index);
    // A wait for the save lock from here on is this document's, whatever
    // name it is saved under.
    const TValueFor<const TVorEdit*> saving(savingIn_, edit);
    // The text may be what a save the opening left alone had left in the
    // file: that save is looked at again before anything is written.
    TSaveOverLeftAlone overLeftAlone;
    if (target == document.FileName && !document.LeftAlone.empty()) {
        overLeftAlone = AskBeforeSavingOverLeftAlone(ui_, this, target, document.LeftAlone, document.SettledHere,
                                                     document.DiskStamp);
        if (overLeftAlone.Settled) NoteSettled(*this, *overLeftAlone.Settled, index);
        if (!overLeftAlone.Write) return false;
    }
    if (target == document.FileName && !document.SaveChanges.empty() && !ConfirmSaveChanges(document)) return false;
    const bool overDamage = target == document.FileName && !document.KeptBackup.empty();
    if (overDamage && !ConfirmSaveDamaged(document)) return false;
    const TPresetRecord& preset = state_.CurrentPreset();
    TVorSaveDurability durability = TVorSaveDurability::sdSynced;
    // The file must still be as it was read or last written here; the save
    // compares under its lock, right before it writes, and asks when
    // another program (or instance) wrote it meanwhile. It must also be
    // that very file, its name leading there the same way: else the save
    // asks about a regular file of one link that took the name (another
    // save's), and ends as replaced for anything else.
    // A name just chosen: the file the overwrite question was about, as it
    // was found then (its folder too), or a name that was free and is
    // taken only while it still is.
    TVorWriteOptions options;
    if (chosen != nullptr) {
        options = WriteOptionsFor(*chosen);
    } else if (target == document.FileName && document.DiskStamp.Exists) {
        options.Expected = document.DiskStamp;
        options.Known = document.DiskFile;
    }
    // Asked about what a save that ended since wrote, and kept in a copy:
    // that is what this save writes over.
    if (overLeftAlone.Expected) options.Expected = overLeftAlone.Expected;
    // Knowingly saved over, once written: no later opening asks about that
    // save again, and its copies stay where the question said. So for this
    // document's own saves that failed earlier. Every other save of the
    // file is not this document's to end: the save marks it under its lock
    // so that the next opening asks about it, never finishing it over what
    // this save wrote.
    if (overDamage) options.KnownSaves.push_back(document.KeptBackup);
    options.KnownSaves.insert(options.KnownSaves.end(), document.FailedSaves.begin(), document.FailedSaves.end());
    options.KnownSaves.insert(options.KnownSaves.end(), overLeftAlone.Known.begin(), overLeftAlone.Known.end());
    // A name under which nothing lay when it was chosen: a refusal says the file was not made.
    const bool fresh = chosen != nullptr && chosen->Type == 0;
    TVorFileStamp written;
    std::optional<TVorKnownFile> writtenFile;
    // An emptied file is written empty: no line break is left of the text
    // taken out, as a person who empties a file expects.
    const bool emptied = IsEmptyText(index) && document.EmptyingIsChange();
    const TVorFinalBreak finalBreak = emptied ? fbUnlessEmpty : document.FinalBreak;
    const int waitsBefore = waitsTold_;
    for (;;) {
        try {
            TBusyCursor busy;
            // The lines go out as they are stored; a copy of the whole text
            // would double what a save of a large file costs.
            const TVorEditLines& lines = *edit->Lines();
            const bool tabsToSpaces = preset.TabZuLeerSpeichern;
            const int32_t tabWidth = ClampTabWidth(preset.Tabweite);
            durability = WriteDocumentFile(
                target,
                [&](const TTextSink& sink) {
                    lines.ForEachPiece([&](std::string_view piece) {
                        if (!tabsToSpaces || piece.find('\t') == std::string_view::npos) {
                            sink(piece);
                            return;
                        }
                        std::string expanded(piece);
                        ReplaceTabsBySpaces(expanded, tabWidth);
                        sink(expanded);
                    }, document.LineBreak, finalBreak);
                },
                document.Encoding, options, &written, &writtenFile);
            EndWaitingNotice();
            break;
        } catch (const EVorFileError& e) {
            EndWaitingNotice();
            if (e.Failure == ffChanged && e.Found) {
                // Asked about the file the save found, and on Ja written
                // only to that very file, as it was found: should the name
                // lead elsewhere by then, or the file change again, the
                // save asks again or ends as replaced.
                // The file the document knew stays the bound of what the
                // text may be given: the file found may be more open.
                if (!OverwriteChangedFile(document, *e.Found, options.Known, options.Expected)) return false;
                options.Known = e.Found->Known(options.Known ? options.Known->Access : std::nullopt);
                options.Expected = e.Found->Stamp;
                continue;
            }
            if (e.Failure == ffReadOnly) return refuseReadOnly(target);
            if (e.Failure == ffReplaced && !e.Found) {
                // Told where the name leads now.
                EVorFileError told = e;
                told.Found = FoundUnder(target);
                ShowWriteFailure(target, told, options.Known, fresh);
                return false;
            }
            // A failed save that kept its copies is this document's: the
            // next successful save ends the question about it. What it left
            // in the file is this document's doing too, not another
            // program's: the next save compares with that.
            if (!e.KeptBackup.empty()) {
                document.FailedSaves.push_back(e.KeptBackup);
                document.DiskStamp = FileStampOf(target);
            }
            ShowWriteFailure(target, e, options.Known, fresh);
            return false;
        } catch (const std::exception& e) {
            EndWaitingNotice();
            // The old file keeps its content; the document stays modified.
            ShowWriteFailure(target, e, std::nullopt, fresh);
            return false;
        }
    }
    // Saved under another name: the failed saves of the old file end all
    // the same, since the document they belonged to is saved.
    if (target != document.FileName)
        for (const std::string& failed : document.FailedSaves) KeepSaveBackup(failed);
    document.FailedSaves.clear();
    // What is on disk now is ours (taken under the save's lock): the next
    // save compares with it.
    document.DiskStamp = written.Exists ? written : FileStampOf(target);
    document.DiskFile = writtenFile;
    edit->SetModified(false);
    document.FileHasText = !IsEmptyText(index);
    // The file now holds what the document writes. A backup from before a
    // damage stays on disk, but the document is what the person saved.
    document.SaveChanges.clear();
    document.KeptBackup.clear();
    document.KeptNewContent.clear();
    // Nor is it a stopped copy's: the notice of the saves left alone goes.
    if (!document.LeftAlone.empty()) {
        document.LeftAlone.clear();
        document.SettledHere.clear();
        document.Notice = {};
    }
    highlighterChooser_->HighlighterSetzen(index, target);
    ZuletztGeoeffnetHinzufuegen(Q(target));
    if (index == state_.AktTextfenster) StatusAktualisieren();
    // A save seen waiting says that it went on.
    TellDoneAfterWait(waitsBefore, index, MakeNotice(TNoticeKind::nkSavedAfterWait));
    ArmCommandStates();
    // Told once the document is what was saved: whatever runs while a
    // message is open finds it so.
    if (durability == TVorSaveDurability::sdFolderNotSynced) {
        // Saved all the same: the new content is complete in the file's
        // place, only its folder's entry may not yet be on the disk.
        ShowFileMessage(QStringLiteral("Datei speichern"), QStringLiteral("Warnung"),
                        QStringLiteral("Die Datei ") + Q(target) +
                            QStringLiteral(" wurde gespeichert, ihr Ordner konnte aber nicht auf den Datenträger "
                                           "geschrieben werden.\r\n\r\nBei einem Stromausfall kann die Änderung "
                                           "verloren gehen."));
    }
    if (durability == TVorSaveDurability::sdCopiesMovedAway) ShowCopiesMovedAway(target);
    if (!overLeftAlone.Copy.empty())
        ShowFileMessage(QStringLiteral("Datei speichern"), QStringLiteral("Kopie gesichert"),
                        QStringLiteral("Die Datei ") + Q(target) +
                            QStringLiteral(" wurde gespeichert. Was sie vorher enthielt, ist in ") +
                            Q(overLeftAlone.Copy) + QStringLiteral(" gesichert."));
    return true;
}

void MainWindow::ShowCopiesMovedAway(const std::string& target) {
    // Saved, but not all the save's own files were where it left them:
    // someone who may write the folder renamed or exchanged them. They were
    // left as they are, never taken for another's.
    ShowFileMessage(QStringLiteral("Datei speichern"), QStringLiteral("Warnung"),
                    QStringLiteral("Die Datei ") + Q(target) + QStringLiteral(" wurde gespeichert.\r\n\r\n") +
                        Q(CopiesMovedAwayText()));
}

void MainWindow::ShowWriteFailure(const std::string& target, const std::exception& e,
                                  const std::optional<TVorKnownFile>& known, bool fresh) {
    TRefusal refusal = SaveRefusal(e, known ? &*known : nullptr);
    refusal.Fresh = fresh;
    ShowFileMessage(QStringLiteral("Datei speichern"), Q(FailureTitle(e)), Q(RefusalText(target, refusal)) +
                        // Copies earlier saves kept may be what fills the disk.
                        (ForWantOfRoom(e) ? Q(KeptCopiesNote(e, KeptCopiesOf(target))) : QString()));
}

bool MainWindow::WaitingForFile(const std::string& fileName, int64_t waitedMilliseconds, TNoticeKind kind) {
    // Said once the wait is noticeable. The window handles no events until
    // the save or opening goes on: a file dropped, a click on another tab or
    // a timer's work could otherwise open, close or switch documents in the
    // middle of it. What the person does meanwhile is dropped once the window
    // handles it (inputDropper_): it was done without an answer.
    // (A blocked lock file: no save holds the lock then, something else
    // under its name holds the save up until somebody removes it.)
    inputDropper_->Hold();
    // Whose save it is: the document being written, whatever name it is
    // written under; else (an answer about a file's stopped save) a
    // document of that file. Else an opening, the HTML export or a PDF,
    // which have no document of the file: told in the one shown.
    const TVorEdit* whose = savingIn_;
    for (int32_t i = 0; whose == nullptr && openingFile_.empty() && !fileName.empty() && i < DocumentCount(); ++i)
        if (Document(i).FileName == fileName) whose = Editor(i);
    const int32_t whoseIndex = whose != nullptr ? IndexOfEditor(whose) : -1;
    bool naming = whoseIndex >= 0 && Document(whoseIndex).FileName != fileName;
    if (whose == nullptr && state_.AktTextfenster >= 0 && state_.AktTextfenster < DocumentCount()) {
        whose = Editor(state_.AktTextfenster);
        naming = true;
        if (!openingFile_.empty() && kind == TNoticeKind::nkLeaseWaiting) kind = TNoticeKind::nkOpeningWaiting;
    }
    const TNotice notice =
        WaitingNotice(kind, naming && !fileName.empty() ? QStringLiteral(" (") + Q(fileName) + QStringLiteral(")")
                                                        : QString());
    if (waitedMilliseconds >= 200 && whose != nullptr && (waitingNotice_.Words != notice.Words || waitingIn_ != whose)) {
        const TVorEdit* before = waitingNotice_.Words.isEmpty() ? nullptr : waitingIn_;
        // A wait the person sees: the action says what came of it.
        if (waitingNotice_.Words.isEmpty()) ++waitsTold_;
        waitingNotice_ = notice;
        waitingIn_ = whose;
        if (before != nullptr && before != whose) ShowWaitingChange(before);
        ShowWaitingChange(whose);
        // Painted now: the window's events wait.
        repaint();
        waitPainted_.start();
    } else if (waitedMilliseconds >= 200 && whose != nullptr &&
               (!waitPainted_.isValid() || waitPainted_.elapsed() >= kWaitRepaintMilliseconds)) {
        // Shown again and again: a window that was covered meanwhile gets no
        // expose event handled, and would show what covered it. What the
        // window last painted is put on the screen again, nothing painted.
        if (QBackingStore* store = backingStore(); store != nullptr && windowHandle() != nullptr)
            store->flush(QRegion(rect()), windowHandle());
        waitPainted_.start();
    }
    return true;
}

void MainWindow::DropHeldInput() {
    if (inputDropper_->TakeDroppedKeys() > 0) TellDroppedInput();
}

void MainWindow::TellDroppedInput() {
    const int32_t index = state_.AktTextfenster;
    if (index < 0 || index >= DocumentCount()) return;
    // Beside what the document tells already.
    ShowNotice(index, JoinNotices({MakeNotice(TNoticeKind::nkInputDropped), Document(index).Notice}));
}

void MainWindow::TellDoneAfterWait(int waitsBefore, int32_t index, const TNotice& done) {
    if (waitsTold_ == waitsBefore || index < 0 || index >= DocumentCount()) return;
    // After keys dropped, where that was told already; the file's name,
    // which the status bar puts after the words, is then the outcome's.
    const TNotice dropped = MakeNotice(TNoticeKind::nkInputDropped);
    ShowNotice(index, Document(index).Notice.Words.startsWith(dropped.Words) ? JoinNotices({dropped, done}) : done);
}

void MainWindow::EndWaitingNotice() {
    // The wait is over, whatever came of it.
    if (waitingNotice_.Words.isEmpty()) return;
    const TVorEdit* whose = waitingIn_;
    waitingNotice_ = {};
    waitingIn_ = nullptr;
    ShowWaitingChange(whose);
}

void MainWindow::ShowWaitingChange(const TVorEdit* edit) {
    const int32_t index = IndexOfEditor(edit);
    if (index < 0) return;
    if (index == state_.AktTextfenster) {
        StatusAktualisieren();
        return;
    }
    // Another pane's document, shown there: only its name label changes.
    if (Editor(index)->isHidden()) return;
    ShowNameStatus(RowOf(Editor(index)), index);
    KeepStatusWhole();
}

bool MainWindow::AskBeforeSaving(const QString& title, const QString& text) {
    TTaskDialogRequest question;
    question.Caption = QStringLiteral("Datei speichern");
    question.Title = title;
    question.Text = text;
    question.Icon = TTaskDialogIcon::tdiQuestion;
    question.Buttons = {mrYes, mrNo};
    question.DefaultButton = mrNo;
    return ui_.TaskDialog(this, question) == mrYes;
}

bool MainWindow::ConfirmSaveChanges(const TPropClass& document) {
    return AskBeforeSaving(kNotUnchanged,
                           QStringLiteral("Die Datei ") + Q(document.FileName) +
                               QStringLiteral(" wird beim Speichern auch dort verändert, wo Sie nichts geändert "
                                              "haben:\r\n\r\n") +
                               Q(document.SaveChanges) + QStringLiteral("\r\n\r\nSoll sie trotzdem gespeichert werden?"));
}

bool MainWindow::ConfirmSaveDamaged(TPropClass& document) {
    // Only copies that are there now are named: another opening may have
    // settled that save meanwhile, and then there is nothing to keep.
    if (!QFileInfo::exists(Q(document.KeptBackup))) {
        document.KeptBackup.clear();
        document.KeptNewContent.clear();
        return true;
    }
    if (!document.KeptNewContent.empty() && !QFileInfo::exists(Q(document.KeptNewContent)))
        document.KeptNewContent.clear();
    // What the file holds now, not what it held at the opening: another
    // instance may have saved it since, or the person put it back.
    const TVorInterruptedSave* found = nullptr;
    std::vector<TVorInterruptedSave> saves;
    {
        // The file is compared with the save's copies: a large one takes a
        // while.
        TBusyCursor busy;
        saves = FindInterruptedSaves(document.FileName);
    }
    for (const TVorInterruptedSave& save : saves)
        if (save.Backup == document.KeptBackup) found = &save;
    // A save another instance still runs, or whose files cannot be read,
    // tells nothing of the file.
    const bool told = found != nullptr && found->State != isRunning && found->State != isUnreadable &&
                      found->State != isForeign;
    const bool damaged = told && found->Holds == fhNeither && found->StoppedCopy;
    QString holds;
    if (!told) {
        holds = QStringLiteral("Was sie jetzt enthält, lässt sich nicht feststellen. ");
    } else if (found->Holds == fhOld) {
        holds = QStringLiteral("Sie enthält jetzt ihren vorherigen Inhalt vollständig. ");
    } else if (found->Holds == fhNew) {
        holds = QStringLiteral("Sie enthält jetzt den neuen Inhalt jenes Speicherns vollständig. ");
    } else if (damaged) {
        holds = QStringLiteral("Sie enthält jetzt weder ihren vorherigen noch den neuen Inhalt vollständig, sondern "
                               "stellenweise den einen, stellenweise den anderen") +
                (found->State == isChanged ? QStringLiteral(", und wurde danach geändert") : QString()) +
                QStringLiteral("; sie ist wahrscheinlich beschädigt. ");
    } else if (!found->NewContent.empty() || !found->SpoiledNewContent.empty()) {
        holds = QStringLiteral("Sie enthält jetzt weder ihren vorherigen noch den neuen Inhalt; sie wurde seitdem "
                               "geändert, von einem anderen Programm oder durch Speichern, und ist wahrscheinlich "
                               "nicht beschädigt. ");
    } else {
        // Without the new content a stopped copy cannot be told from a
        // change.
        holds = QStringLiteral("Sie enthält jetzt nicht ihren vorherigen Inhalt. Ob sie seitdem geändert wurde oder "
                               "ob das Speichern sie unvollständig hinterlassen hat, lässt sich nicht feststellen: Der "
                               "neue Inhalt ist nicht mehr vorhanden. ");
    }
    return AskBeforeSaving(damaged ? QStringLiteral("Beschädigte Datei") : QStringLiteral("Unterbrochenes Speichern"),
                           QStringLiteral("Die Datei ") + Q(document.FileName) +
                               QStringLiteral(" wurde nach einem unterbrochenen Speichern geöffnet, wie sie war. ") +
                               holds + QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") +
                               Q(document.KeptBackup) +
                               (document.KeptNewContent.empty()
                                    ? QStringLiteral(" gesichert; die Sicherung bleibt dort erhalten, bis Sie sie "
                                                     "löschen, und beim Öffnen wird nicht mehr nach ihr gefragt.")
                                    : QStringLiteral(" gesichert, der neue Inhalt jenes Speicherns in ") +
                                          Q(document.KeptNewContent) +
                                          QStringLiteral("; beide Sicherungen bleiben dort erhalten, bis Sie sie "
                                                         "löschen, und beim Öffnen wird nicht mehr nach ihnen "
                                                         "gefragt.")) +
                               QStringLiteral("\r\n\r\nSoll die Datei trotzdem gespeichert werden?"));
}

bool MainWindow::OverwriteChangedFile(const TPropClass& document, const TVorFoundFile& found,
                                      const std::optional<TVorKnownFile>& known,
                                      const std::optional<TVorFileStamp>& expected) {
    // Said where the file found is neither the person's nor the known
    // file's owner's: someone else put it there.
    const bool others = found.Owner != ::geteuid() && (!known || !known->Access || found.Owner != known->Access->Owner);
    const QString owner = others ? QStringLiteral(" Die Datei, die jetzt unter dem Namen liegt, gehört einem anderen "
                                                  "Benutzer (") +
                                       Q(UserName(found.Owner)) + QStringLiteral(").")
                                 : QString();
    if (known && Renumbered(found, *known)) {
        // Only its number differs, which such a disk does not keep across
        // a remount: what is known is told, not a change.
        const bool agree = expected && expected->SameSizeAndTime(found.Stamp);
        return AskBeforeSaving(
            agree ? QStringLiteral("Neue Dateinummer") : QStringLiteral("Datei geändert"),
            QStringLiteral("Der Datenträger hat der Datei ") + Q(document.FileName) +
                QStringLiteral(" eine neue Nummer gegeben, seit sie geöffnet oder zuletzt gespeichert wurde; er "
                               "bewahrt keine Entstehungszeit seiner Dateien, und nach einem erneuten Einhängen "
                               "nummeriert er sie neu. ") +
                (agree ? QStringLiteral("Größe und Zeitpunkt der letzten Änderung stimmen noch mit dem überein, was "
                                        "das Dokument gelesen oder gespeichert hat.")
                       : QStringLiteral("Größe oder Zeitpunkt der letzten Änderung stimmen nicht mehr mit dem "
                                        "überein, was das Dokument gelesen oder gespeichert hat: Die Datei wurde "
                                        "geändert.")) +
                owner + QStringLiteral("\r\n\r\nSoll sie überschrieben werden?"));
    }
    return AskBeforeSaving(QStringLiteral("Datei geändert"),
                           QStringLiteral("Die Datei ") + Q(document.FileName) +
                               QStringLiteral(" wurde geändert, seit sie geöffnet oder zuletzt gespeichert wurde.") +
                               owner + QStringLiteral("\r\n\r\nSoll sie trotzdem überschrieben werden?"));
}

bool MainWindow::DateiSpeichernAbfragen(int32_t index, bool offerAll) {
    bool result = true;
    bool save = false;
    TextfensterAnzeigen(index);
    TVorEdit* edit = Editor(index);
    if (edit->GetModified() && !state_.AlleSpeichern) {
        int32_t modified = 0;
        for (TVorEdit* e : state_.Textfenster)
            if (e->GetModified()) ++modified;
        TTaskDialogRequest question;
        question.Caption = QStringLiteral("Datei speichern");
        question.Title = QStringLiteral("Achtung");
        question.Text = QStringLiteral("Die Datei ") + Q(Document(index).FileName) +
                        QStringLiteral(" wurde verändert.\r\n\r\nSoll sie gespeichert werden?");
        question.Icon = TTaskDialogIcon::tdiQuestion;
        question.Buttons = {mrYes, mrNo, mrCancel};
        if (modified > 1 && offerAll) question.CustomButtons.push_back({QStringLiteral("Alle speichern"), mrSaveAll});
        question.DefaultButton = mrYes;
        const int answer = ui_.TaskDialog(this, question);
        if (answer == mrYes)
            save = true;
        else if (answer == mrSaveAll)
            state_.AlleSpeichern = true;
        else if (answer != mrNo)
            result = false;
    }
    if (result && (save || state_.AlleSpeichern) && edit->GetModified())
        result = DateiSchreiben(index, Document(index).FileName);
    return result;
}

// ---------------------------------------------------------------- encodings

void MainWindow::SetEncoding(const std::string& name) {
    const int32_t c = state_.AktTextfenster;
    if (c < 0 || c >= DocumentCount()) return;
    TPropClass& document = Document(c);
    if (Q(document.Encoding).toUpper() == Q(name)) return;
    document.Encoding = name;
    Editor(c)->SetModified(!state_.TextLeer || document.EmptyingIsChange());
    StatusAktualisieren();
    ArmCommandStates();
}

// ---------------------------------------------------------------- recent lists

void MainWindow::ZuletztGeoeffnetHinzufuegen(const QString& fileName) {
    recentFiles_->Add(fileName);
    if (QMenu* menu = Menu(QStringLiteral("menDateiZuletztGeoeffnet")))
        menu->setEnabled(!recentFiles_->Caption(0).isEmpty());
}

void MainWindow::ZuletztGeoeffnetClick(QAction* item) {
    const int slot = recentFiles_->SlotOf(item);
    if (slot < 0) return;
    const QString name = recentFiles_->Caption(slot);
    if (name.isEmpty() || !QFileInfo::exists(name)) return;
    const int32_t index = DateiLaden(name.toStdString());
    if (index < 0) return;
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    state_.AktTextfenster = index;
    TextfensterAnzeigen(index);
    // Reading put the entry at the top already.
    recentFiles_->Add(name);
}

void MainWindow::ZuletztGesuchtHinzufuegen(const QString& text) {
    // An empty text is never an entry.
    if (text.isEmpty()) return;
    recentSearches_->Add(text);
}

void MainWindow::ZuletztGesuchtClick(QAction* item) {
    const int slot = recentSearches_->SlotOf(item);
    if (slot < 0) return;
    state_.Suchtext = recentSearches_->Caption(slot).toStdString();
    searchWindows_->RecentSearchChosen(state_.Suchtext);
}

}  // namespace vor::app
