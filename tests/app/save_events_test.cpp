// What other instances of the program do while this one asks about an
// interrupted save or saves a file, through the main window: a question is
// answered only for the situation it asked about, a save that waits for
// another finds the file changed and asks, the saves a document knew of
// are asked about no more, and the status bar keeps a notice's key words
// in view.

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/save_recovery.h"
#include "app/frame/tab_row.h"
#include "support/child_process.h"
#include "support/holding_child.h"
#include "support/save_faults.h"
#include "text/saving/file_io.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

// Runs `body` in a child process (another instance of the program); its
// answer (0: it went as meant, -1: it did not end by itself).
int InChild(const std::function<int()>& body) {
    const pid_t child = test::Fork();
    if (child == 0) {
        int answer = 1;
        try {
            answer = body();
        } catch (...) {
            answer = 100;
        }
        ::_exit(answer);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveEventsTest : public SaveRecoveryTest {
protected:
    void SetUp() override {
        SaveRecoveryTest::SetUp();
        // The texts may name the folder as given or as resolved.
        folders_ = {dir_.path().toStdString() + "/"};
        const std::string resolved = std::filesystem::canonical(dir_.path().toStdString()).string() + "/";
        if (resolved != folders_[0]) folders_.push_back(resolved);
        // Every copy a dialog names exists while it is shown.
        ui_.OnTaskDialog = [this](const TTaskDialogRequest& request) {
            for (const std::string& path : SaveFilesIn(request.Text.toStdString()))
                EXPECT_TRUE(std::filesystem::exists(path))
                    << request.Title.toStdString() << " names " << path << ", which is not there";
            if (atDialog_) atDialog_(request);
        };
    }
    void TearDown() override {
        ui_.OnTaskDialog = nullptr;
        detail::SaveCalls() = detail::SystemSaveCalls();
        SaveRecoveryTest::TearDown();
    }

    // The save's files a dialog's text names: paths in the test's folder
    // whose names are the writer's (none of them holds a space).
    std::vector<std::string> SaveFilesIn(const std::string& text) const {
        std::vector<std::string> paths;
        for (const std::string& folder : folders_) {
            for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 1)) {
                size_t end = text.find_first_of(" \r\n,;\xE2", at);  // \xE2: a closing quotation mark
                if (end == std::string::npos) end = text.size();
                std::string path = text.substr(at, end - at);
                while (!path.empty() && path.back() == '.') path.pop_back();
                if (std::filesystem::path(path).filename().string().find(".vor-") != std::string::npos)
                    paths.push_back(path);
            }
        }
        return paths;
    }

    std::vector<std::string> folders_;
    // Runs at each dialog, after the named copies were looked at.
    std::function<void(const TTaskDialogRequest&)> atDialog_;
};

// ---------------------------------------------------------------- during the question

// While the question about an interrupted save is shown, another instance
// saves the file, or tries to settle, restore or remove that save; then
// each answer. The other instance's attempts fail and change nothing (the
// save is held for the question); after its save, no answer is carried out
// over what it wrote: Restore and Delete ask again, saying the situation
// changed, and opening it as it is shows what is there now.
TEST_F(SaveEventsTest, WhatAnotherInstanceDoesDuringTheQuestionIsNeverAnsweredBlindly) {
    enum TSituation { Damaged, Unfinished };
    enum TEvent { Nothing, Saved, Settled, Restored, Removed };
    enum TAnswer { Restore, OpenAsItIs, Delete, Closed };
    const char* const situations[] = {"damaged", "unfinished"};
    const char* const events[] = {"nothing", "saved", "settled", "restored", "removed"};
    const char* const answers[] = {"restore", "open as it is", "delete", "closed"};
    const std::string theirs = Lines('0', 500);
    for (const TSituation situation : {Damaged, Unfinished}) {
        for (const TEvent event : {Nothing, Saved, Settled, Restored, Removed}) {
            for (const TAnswer answer : {Restore, OpenAsItIs, Delete, Closed}) {
                // Deleting the copies is offered only where the file holds
                // one content whole.
                if (situation == Damaged && answer == Delete) continue;
                SCOPED_TRACE(::testing::Message() << situations[situation] << ", " << events[event] << ", "
                                                  << answers[answer]);
                const std::string file = Prepare();
                std::string left;
                if (situation == Damaged) {
                    left = MakeDamaged(file);
                } else {
                    // Complete beside the untouched file; the opening cannot
                    // make room for it (a full disk): unfinished, the file
                    // holding its old content.
                    KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, new_);
                    left = old_;
                    detail::SaveCalls().Allocate = [](int, off_t) {
                        errno = ENOSPC;
                        return -1;
                    };
                }
                const std::string backup = Backups().at(0);
                const std::vector<std::string> before = SaveFiles();
                Start();
                int other = -1;
                bool acted = false;
                std::vector<std::string> duringQuestion;
                atDialog_ = [&](const TTaskDialogRequest& request) {
                    if (request.Caption != QStringLiteral("Datei öffnen") || acted) return;
                    acted = true;
                    detail::SaveCalls() = detail::SystemSaveCalls();
                    switch (event) {
                    case Nothing: other = 0; break;
                    case Saved:
                        other = InChild([&] {
                            WriteDocumentFile(file, theirs, "UTF8");
                            return 0;
                        });
                        break;
                    case Settled:
                        other = InChild([&] {
                            const TVorSettledSaves settled = SettleInterruptedSaves(file);
                            return settled.Asked.empty() && settled.Finished == 0 && settled.LeftAlone.size() == 1 ? 0
                                                                                                                  : 1;
                        });
                        break;
                    case Restored:
                        other = InChild([&] {
                            try {
                                RestoreSaveBackup(file, backup);
                            } catch (const EVorFileError&) {
                                return 0;
                            }
                            return 1;
                        });
                        break;
                    case Removed: other = InChild([&] { return RemoveSaveBackup(backup) ? 1 : 0; }); break;
                    }
                    duringQuestion = SaveFiles();
                };
                const bool saved = event == Saved;
                // After the other instance's save, Restore and Delete are
                // asked about again; that question is closed.
                const bool askedAgain = saved && (answer == Restore || answer == Delete);
                const int press[] = {mrRestoreBackup, mrOpenDamaged, mrDeleteBackup, mrCancel};
                ui_.TaskAnswers = {press[answer]};
                if (askedAgain) ui_.TaskAnswers.push_back(mrCancel);
                Open(file);
                ASSERT_TRUE(acted) << "no question";
                EXPECT_EQ(other, 0) << "the other instance";
                // Nothing of the asked save changed meanwhile (a save leaves
                // no file of its own once it succeeded).
                EXPECT_EQ(duringQuestion, before) << "while the question was shown";
                const std::string there = saved ? theirs : left;
                const TTaskDialogRequest& question = ui_.TaskDialogs.at(0);
                std::vector<int> offered;
                for (const TTaskDialogButton& b : question.CustomButtons) offered.push_back(b.ModalResult);
                EXPECT_EQ(std::find(offered.begin(), offered.end(), mrDeleteBackup) != offered.end(),
                          situation == Unfinished);
                const bool restored = !saved && answer == Restore;
                const bool removed = !saved && answer == Delete;
                const bool opens = answer != Closed && !askedAgain;
                // Headed with what happened: the damaged file a stopped copy;
                // asked again, the file the other instance saved.
                std::vector<std::string> titles{situation == Damaged ? "Beschädigte Datei" : "Unterbrochenes Speichern"};
                if (askedAgain) titles.push_back("Unterbrochenes Speichern");
                // Restore keeps what it replaces, and says where.
                if (restored && situation == Damaged) titles.push_back("Wiederhergestellt");
                EXPECT_EQ(ui_.Titles(), titles);
                if (askedAgain) {
                    ASSERT_GE(ui_.TaskDialogs.size(), 2u);
                    EXPECT_TRUE(ui_.TaskDialogs[1].Text.startsWith(
                        QStringLiteral("Die Datei oder ihre Sicherungen haben sich geändert")))
                        << ui_.TaskDialogs[1].Text.toStdString();
                }
                EXPECT_TRUE(ui_.Drained());
                // The file, through every link.
                const std::string now = ReadBytes(file);
                EXPECT_TRUE(now == (restored ? old_ : there)) << now.substr(0, 40);
                EXPECT_TRUE(ReadBytes(Path("link.txt")) == now);
                // The save's files: gone only by an answer that said so.
                std::vector<std::string> saveFiles;
                for (const std::string& name : SaveFiles())
                    if (name.find(".vor-replaced-") == std::string::npos) saveFiles.push_back(name);
                if (restored || removed) {
                    EXPECT_EQ(saveFiles, std::vector<std::string>{});
                } else {
                    EXPECT_EQ(saveFiles, before);
                    EXPECT_TRUE(ReadBytes(backup) == old_);
                }
                const std::vector<std::string> copies = Ours(".vor-replaced-");
                EXPECT_EQ(copies.size(), restored && situation == Damaged ? 1u : 0u);
                if (opens) {
                    EXPECT_EQ(W().Document(0).FileName, file);
                    EXPECT_TRUE(Text(0) == AsLoaded(now));
                    EXPECT_EQ(W().Document(0).KeptBackup, answer == OpenAsItIs ? backup : std::string());
                } else {
                    EXPECT_EQ(W().DocumentCount(), 1);
                    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
                }
                atDialog_ = nullptr;
                detail::SaveCalls() = detail::SystemSaveCalls();
                Clean();
            }
        }
    }
}

// ---------------------------------------------------------------- two saves at once

// Another instance holds the file's save lock and changes the file; the
// main window's save waits for it (its window alive meanwhile, telling
// what it waits for), then finds the file changed and asks. No leaves the
// other instance's content and the document modified; Yes writes the
// document into the file the name leads to now. So for a file written
// through its inode (with one link or two), for an ordinary file that the
// other instance's save replaced by renaming its new content over the
// name, and for a whole file renamed over a hard-linked name (the old
// file, through its other link, is then no longer the one saved).
TEST_F(SaveEventsTest, ASaveThatWaitedForAnotherFindsTheFileChangedAndAsks) {
    enum TOther { WritesThrough, SavesByRename, RenamesOver };
    struct Row {
        const char* Name;
        TOther Other;
        bool Linked;
    };
    const Row rows[] = {
        {"written through, one link", WritesThrough, false},
        {"written through, hard-linked", WritesThrough, true},
        {"saved by rename, one link", SavesByRename, false},
        {"a whole file renamed over, hard-linked", RenamesOver, true},
    };
    const std::string theirs = "their content\n";
    for (const Row& row : rows) {
        for (const int answer : {mrNo, mrYes}) {
            SCOPED_TRACE(::testing::Message() << row.Name << ", " << (answer == mrYes ? "yes" : "no"));
            const std::string file = MakeFile("doc.txt", "old\n");
            if (row.Linked) {
                ASSERT_EQ(link(file.c_str(), Path("link.txt").c_str()), 0);
            }
            Start({QString::fromStdString(file)});
            Type(QStringLiteral("mine "));
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            const pid_t child = test::Fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int status = 0;
                try {
                    // A save of the other instance, its lock held from its
                    // start; or the lock alone, taken by hand.
                    std::optional<TVorEditFileWriter> save;
                    std::unique_ptr<TVorSaveLock> lock;
                    if (row.Other == SavesByRename) {
                        save.emplace(file);
                        if (save->WritesInPlace()) _exit(7);
                        save->WriteBytes(theirs);
                    } else {
                        const fileio::TCheckedFile checked(file);
                        lock = TVorSaveLock::Take(checked.Key, checked.Access, fileio::FolderOf(checked.Target), file, 0);
                        if (!lock) _exit(3);
                    }
                    if (row.Other == WritesThrough) {
                        // Written through the file's inode, as an in-place
                        // save does.
                        const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
                        if (fd < 0 || write(fd, theirs.data(), theirs.size()) != static_cast<ssize_t>(theirs.size()) ||
                            close(fd) != 0)
                            _exit(4);
                    }
                    char c = 'r';
                    if (write(ready[1], &c, 1) != 1) _exit(5);
                    // Held until the other save has told that it waits.
                    if (read(go[0], &c, 1) != 1) _exit(6);
                    if (row.Other == SavesByRename) save->Commit();
                    if (row.Other == RenamesOver) {
                        const std::string swap = Path("swap.tmp");
                        WriteBytes(swap, theirs);
                        if (rename(swap.c_str(), file.c_str()) != 0) _exit(8);
                    }
                    save.reset();
                    lock.reset();
                } catch (...) {
                    status = 9;
                }
                _exit(status);
            }
            close(ready[1]);
            close(go[0]);
            char c = 0;
            ASSERT_EQ(read(ready[0], &c, 1), 1);
            close(ready[0]);
            // Each time the waiting save asks the program's hook: once it
            // tells that it waits, the other instance goes on.
            bool told = false, waitingShown = false;
            const TVorSaveLockWaiting program = SetSaveLockWaiting(nullptr);
            SetSaveLockWaiting(program);
            const TWaiting waiting([&](const std::string& fileName, int64_t waited, const std::string& blockedBy) {
                const bool goesOn = program(fileName, waited, blockedBy);
                waitingShown = waitingShown ||
                               W().TabControl1()->StatusLabel(6)->text() ==
                                   QStringLiteral("Wartet auf ein anderes Speichern der Datei") + kInputNotTaken +
                                       QStringLiteral(": ") +
                                       QString::fromStdString(file);
                if (waitingShown && !told) {
                    told = write(go[1], "g", 1) == 1;
                }
                return goesOn;
            });
            ui_.TaskAnswers = {answer};
            Trigger("actDateiSpeichern");
            close(go[1]);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(told) << "the save did not tell that it waits";
            EXPECT_TRUE(waitingShown) << "the wait was not told";
            ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Datei geändert"});
            EXPECT_EQ(ui_.TaskDialogs[0].DefaultButton, mrNo);
            EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(file)));
            const std::string expected = answer == mrYes ? "mine old\n" : theirs;
            EXPECT_EQ(ReadBytes(file), expected);
            if (row.Linked) {
                EXPECT_EQ(ReadBytes(Path("link.txt")), row.Other == WritesThrough ? expected : "old\n");
            }
            EXPECT_EQ(Current()->GetModified(), answer == mrNo);
            EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
            Clean();
        }
    }
}

// ---------------------------------------------------------------- which saves a save ends

// A save of the document that failed and kept its copies (putting the old
// content back failed too), then one that succeeded: the next opening asks
// nothing about the failed save, and its copies stay where the failure
// said.
TEST_F(SaveEventsTest, ASuccessfulSaveEndsTheQuestionAboutTheDocumentsOwnFailedSave) {
    const std::string file = FailASaveThatKeepsItsCopies();
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
    ASSERT_EQ(Backups().size(), 1u);
    const std::string backup = Backups()[0];
    ui_.TaskDialogs.clear();
    Type(QStringLiteral("y"));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{}) << "the file was changed by this document's own save";
    EXPECT_FALSE(Current()->GetModified());
    const std::string saved = "xy" + old_;
    EXPECT_TRUE(ReadBytes(file) == saved);
    window_.reset();
    ui_.TaskDialogs.clear();
    Start();
    for (const char* name : {"doc.txt", "link.txt", "elsewhere/far.txt"}) Open(Path(name));
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
    EXPECT_TRUE(ReadBytes(file) == saved);
    EXPECT_TRUE(ReadBytes(backup) == old_) << "the copies stay";
    EXPECT_FALSE(Current()->GetModified());
}

// A save of the main window ends no other save of the file: another
// instance's save, killed after it named its record, is asked about at the
// next opening as a changed file, the default keeping the file as it is
// and every copy, each one named.
TEST_F(SaveEventsTest, ASuccessfulSaveLeavesAnUnknownSaveToTheNextOpening) {
    const std::string file = Prepare();
    Start({QString::fromStdString(file)});
    KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, new_);
    ASSERT_EQ(Backups().size(), 1u);
    const std::string backup = Backups()[0];
    ASSERT_EQ(Ours(".vor-new-").size(), 1u);
    const std::string fresh = Ours(".vor-new-")[0];
    const std::vector<std::string> before = SaveFiles();
    Type(QStringLiteral("mine "));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
    EXPECT_FALSE(Current()->GetModified());
    const std::string mine = "mine " + old_;
    EXPECT_TRUE(ReadBytes(file) == mine);
    EXPECT_EQ(SaveFiles(), before) << "the other save's files stay";
    window_.reset();
    Start();
    ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
    Open(file);
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Unterbrochenes Speichern"});
    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
    EXPECT_EQ(question.DefaultButton, mrOpenDamaged);
    EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup)));
    EXPECT_TRUE(question.Text.contains(QString::fromStdString(fresh)));
    EXPECT_TRUE(question.Text.contains(QStringLiteral("weder ihren vorherigen noch den neuen Inhalt")))
        << question.Text.toStdString();
    std::vector<std::pair<QString, int>> buttons;
    for (const TTaskDialogButton& b : question.CustomButtons) buttons.emplace_back(b.Caption, b.ModalResult);
    EXPECT_EQ(buttons, (std::vector<std::pair<QString, int>>{{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                                                             {QStringLiteral("Unverändert öffnen"), mrOpenDamaged}}));
    EXPECT_TRUE(ReadBytes(file) == mine);
    EXPECT_EQ(SaveFiles(), before);
    EXPECT_EQ(W().Document(0).KeptBackup, backup);
    EXPECT_EQ(W().Document(0).KeptNewContent, fresh);
    EXPECT_TRUE(Text(0) == AsLoaded(mine));
}

// ---------------------------------------------------------------- the status bar

// The status panel of a tab row as drawn, checked for what every panel
// keeps at any width: labels 1 to 5 show their text whole, shortened at its
// end after their first word ("Zeile: 1 - Sp…", never "T…"), or nothing;
// a label that shows a path (label 6 without a notice) shows it whole, with
// its folder shortened from the start at a folder's boundary ("…/doc.txt",
// never "…o/doc.txt"), or not at all; and no label is shortened or hidden
// while the others keep room that would show more of it: their room
// together and the panel's room after the last label, given to it, show no
// more (a label not shown would also need the line before it). `notice`:
// label 6 shows a notice, checked by the caller.
void ExpectPanelShares(TTabRow* bar, bool notice, const std::string& where) {
    const QChar ellipsis(0x2026);
    int line = 0;
    for (const QFrame* frame : bar->StatusPanel()->findChildren<QFrame*>())
        if (frame->frameShape() == QFrame::VLine) line = std::max(line, frame->width());
    if (line == 0) line = 3;
    struct TDrawn {
        QString Text, Shown;
        int Width = 0;  // the text area (label 6: after its indent)
        int Room = 0;   // the width it keeps beyond what it draws
    };
    std::array<TDrawn, 6> drawn;
    // The panel's room after the last label it shows.
    int end = 0;
    for (const QWidget* child : bar->StatusPanel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->width() > 0) end = std::max(end, child->geometry().right() + 1);
    const int after = std::max(0, bar->StatusPanel()->width() - end);
    for (int n = 1; n <= 6; ++n) {
        const QLabel* label = bar->StatusLabel(n);
        const QFontMetrics metrics = label->fontMetrics();
        TDrawn& d = drawn[size_t(n - 1)];
        d.Text = label->text();
        d.Width = label->contentsRect().width() - (n == 6 ? label->indent() : 0);
        d.Shown = n == 6 ? bar->ShownNameStatus() : bar->ShownStatus(n);
        // Labels 1 to 5 keep a blank beside their text.
        const int blank = n == 6 ? 0 : metrics.horizontalAdvance(QLatin1Char(' '));
        // A notice's mark is a sign a line high, with a blank after it.
        const bool mark = n == 6 && notice && d.Shown == QString(QChar(0x26A0));
        d.Room = std::max(0, d.Width - blank -
                                 (mark ? metrics.height() + label->indent() : metrics.horizontalAdvance(d.Shown)));
        const std::string told = where + ", label " + std::to_string(n) + " \"" + d.Text.toStdString() +
                                 "\" drawn as \"" + d.Shown.toStdString() + "\" in " + std::to_string(d.Width) + " px";
        EXPECT_LE(mark ? metrics.height() : metrics.horizontalAdvance(d.Shown), std::max(d.Width, 0)) << told;
        if (n <= 5) {
            const qsizetype word = d.Text.indexOf(QLatin1Char(' '));
            const QString first = word < 0 ? d.Text : d.Text.left(word);
            EXPECT_TRUE(d.Shown.isEmpty() || d.Shown == d.Text ||
                        (d.Shown.endsWith(ellipsis) && d.Text.startsWith(d.Shown.chopped(1)) &&
                         d.Shown.chopped(1).startsWith(first) && !d.Shown.at(d.Shown.size() - 2).isSpace()))
                << told;
        } else if (!notice) {
            // A path: whole, "…/NAME" with more or less of its folder, or
            // nothing.
            const QString name = d.Text.mid(d.Text.lastIndexOf(QLatin1Char('/')));
            EXPECT_TRUE(d.Shown.isEmpty() || d.Shown == d.Text ||
                        (d.Shown.startsWith(QString(ellipsis) + QLatin1Char('/')) && d.Shown.endsWith(name) &&
                         name.startsWith(QLatin1Char('/')) && d.Text.endsWith(d.Shown.mid(1))))
                << told;
        }
    }
    for (int n = 1; n <= 6; ++n) {
        const TDrawn& cut = drawn[size_t(n - 1)];
        if (cut.Shown == cut.Text) continue;
        int room = after;
        for (int other = 1; other <= 6; ++other)
            if (other != n) room += drawn[size_t(other - 1)].Room;
        const bool hidden = bar->StatusLabel(n)->width() == 0;
        const int more = cut.Width + room - (hidden ? line : 0);
        const QString wider = n == 6 ? bar->ShownNameStatus(more) : bar->ShownStatus(n, more);
        EXPECT_EQ(wider.toStdString(), cut.Shown.toStdString())
            << where << ": label " << n << " \"" << cut.Text.toStdString() << "\" drawn as \"" << cut.Shown.toStdString()
            << "\" while the others keep " << room << " px";
        // Plainly: while a label is shortened or hidden, labels 1 to 5 that
        // show their text whole are as wide as it and their blank (label 6,
        // the last, ends the panel: its room is counted above).
        for (int other = 1; other <= 5; ++other) {
            const TDrawn& whole = drawn[size_t(other - 1)];
            if (other == n || whole.Shown != whole.Text) continue;
            EXPECT_LE(whole.Room, 2) << where << ": label " << n << " shortened, label " << other << " \""
                                     << whole.Text.toStdString() << "\" keeps " << whole.Room << " px";
        }
    }
}

// Labels 1, 2 and 4 of a panel (the document's number, the caret's place
// and the modified mark) as drawn: each whole, within the panel, its text
// as wide as its label's text area at most.
void ExpectKeptWhole(TTabRow* bar, const std::string& where) {
    const QRegularExpression texts[] = {QRegularExpression(QStringLiteral("^Text \\d+ von \\d+$")),
                                        QRegularExpression(QStringLiteral("^Zeile: \\d+ - Spalte: \\d+$")),
                                        QRegularExpression(QStringLiteral("^(Unver\u00e4ndert|Ge\u00e4ndert)$"))};
    const int numbers[] = {1, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        const int n = numbers[i];
        const QLabel* label = bar->StatusLabel(n);
        const std::string told = where + ", label " + std::to_string(n) + " \"" + label->text().toStdString() +
                                 "\" drawn as \"" + bar->ShownStatus(n).toStdString() + "\" in " +
                                 std::to_string(label->contentsRect().width()) + " px";
        EXPECT_TRUE(texts[i].match(label->text()).hasMatch()) << told;
        EXPECT_TRUE(label->isVisible()) << told;
        EXPECT_EQ(bar->ShownStatus(n), label->text()) << told;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << told;
        EXPECT_GE(label->x(), bar->SideBarButton()->width()) << told;
        EXPECT_LE(label->geometry().right(), bar->StatusPanel()->width()) << told;
    }
}

// A notice's mark as drawn: a warning's amber in the label (neither the
// panel's grey nor the text's black).
bool MarkSeen(QLabel* label) {
    const QImage image = label->grab().toImage();
    int amber = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 120 && c.green() < 220 && c.blue() < 80) ++amber;
        }
    return amber >= 20;
}

// The notices of the status bar: a save finished by the opening, a restore
// finished by it, one the opening left alone (its process lives on), one
// whose files cannot be read, a finished save beside an unreadable one (the
// longest), one whose files another user put beside the file (readable,
// but no save of this user's made them), a save that waits for another
// instance's or for something under the lock file's name, an opening that
// meets such a thing; and none.
enum TNoticeCase { Finished, RestoreFinished, LeftAlone, Unreadable, FinishedAndUnreadable, Waiting,
                   BlockedWaiting, BlockedOpening, NoNotice };

class StatusNoticeTest : public SaveEventsTest, public ::testing::WithParamInterface<TNoticeCase> {};

// Every notice, alone in the window or in a split view, side by side or
// stacked (the notice's document in the second pane, another file of the
// same folder in the first), with a short name or a long name in a long
// folder, each notice made once and looked at as its window grows through
// 795, 900, 1000 and 1400 px. Labels 1, 2 and 4 of
// both panes show their texts whole in every row. The notice takes the
// room labels 1, 2 and 4 leave before labels 3 and 5 and the file's name:
// its key words whole where they fit there, else its short form whole,
// else its mark, a warning sign drawn in amber; never words cut, never
// hidden, and its tool tip the whole text. The file's name after the
// words is whole, its folder shortened from the start at a folder's
// boundary ("…/doc.txt"), or, where not even that fits, left out with its
// ": ". Each label is whole, shortened at its end after its first word, or
// not drawn; and in both panes, at the window's width and at every
// narrower width of the panel, no label is shortened or hidden while
// another keeps room (ExpectPanelShares). The other pane shows its own
// file's name, never the notice. A save's wait is looked at through the
// lock's waiting hook, while the save waits. Without a notice, a short
// file name shows in both panes.
TEST_P(StatusNoticeTest, ANoticeTakesTheRoomBeforeTheOtherLabelsOrShowsItsMark) {
    const TNoticeCase notice = GetParam();
    // A row is one notice made once and looked at in a window of each
    // width, from the narrowest up.
    struct Row {
        std::string Name;
        bool LongName;
        const char* View;  // the split view's menu action, or none
        bool Split() const { return View != nullptr; }
    };
    const char* const sideBySide = "actAnsichtNebeneinander";
    const char* const stacked = "actAnsichtUebereinander";
    const std::vector<int> windowWidths = {795, 900, 1000, 1400};
    std::vector<Row> rows;
    for (const char* view : {static_cast<const char*>(nullptr), sideBySide, stacked})
        for (const bool longName : {false, true})
            rows.push_back({std::string(view ? view : "single view") + (longName ? ", long name" : ", short name"),
                            longName, view});
    // A long name that leaves a 1000 px panel about as much room as the
    // other labels need.
    const std::string longName = "Niederschrift der ordentlichen Jahresversammlung mit allen Anlagen, "
                                 "Nachträgen und Berichtigungen.txt";
    const QChar ellipsis(0x2026);
    const QString mark(QChar(0x26A0));
    const QString finished = QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen");
    const QString unreadableKeys = QStringLiteral("Ein unterbrochenes Speichern wurde nicht bereinigt");
    const QString unreadable =
        unreadableKeys + QStringLiteral(", seine Dateien können nicht gelesen oder entfernt werden");
    // A record this user cannot read: a pipe under its name where this
    // user may read every file (root), else one without permission.
    const auto spoil = [](const std::string& record) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::unlink(record.c_str()), 0);
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::chmod(record.c_str(), 0), 0);
        }
    };
    const auto spoilRecord = [&] {
        for (const std::string& record : Ours(".vor-record-")) spoil(record);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string folder = dir_.path().toStdString();
        if (row.LongName) {
            folder += "/" + std::string(40, 'o');
            std::filesystem::create_directories(folder);
        }
        const std::string file = folder + "/" + (row.LongName ? longName : std::string("doc.txt"));
        WriteBytes(file, old_);
        ASSERT_EQ(link(file.c_str(), (folder + "/link.txt").c_str()), 0);
        // The first pane's file in the split view.
        const std::string otherFile = folder + "/other.txt";
        if (row.Split()) WriteBytes(otherFile, old_);
        // The notice's words, key words and short form.
        // least: the fewest words, where not even the short form fits ("": none).
        QString words, keywords, shortForm, least;
        switch (notice) {
        case Finished:
            words = keywords = finished;
            shortForm = QStringLiteral("Speichern beendet");
            break;
        case RestoreFinished:
            keywords = QStringLiteral("Das unterbrochene Wiederherstellen wurde abgeschlossen");
            words = keywords + QStringLiteral(", die Datei enthält wieder ihren vorherigen Inhalt");
            shortForm = QStringLiteral("Wiederhergestellt");
            break;
        case LeftAlone:
            words = keywords =
                QStringLiteral("Ein Speichern läuft möglicherweise noch und wurde beim Öffnen nicht angetastet");
            shortForm = QStringLiteral("Speichern läuft");
            break;
        case Unreadable:
            words = unreadable;
            keywords = unreadableKeys;
            shortForm = QStringLiteral("Nicht bereinigt");
            break;
        case FinishedAndUnreadable:
            words = finished + QStringLiteral("; ") + unreadable;
            keywords = finished + QStringLiteral("; ") + unreadableKeys;
            shortForm = QStringLiteral("Speichern beendet; Nicht bereinigt");
            break;
        case Waiting:
            words = keywords = QStringLiteral("Wartet auf ein anderes Speichern der Datei") + kInputNotTaken;
            shortForm = QStringLiteral("Speichern wartet") + kInputNotTakenShort;
            least = QStringLiteral("Keine Eingabe");
            break;
        case BlockedWaiting:
            words = keywords = QStringLiteral("Unter dem Namen der Sperrdatei liegt etwas anderes; das Speichern wartet") +
                               kInputNotTaken;
            shortForm = QStringLiteral("Sperre blockiert") + kInputNotTakenShort;
            least = QStringLiteral("Keine Eingabe");
            break;
        case BlockedOpening:
            // What lies there, and who may remove it, go to the tool tip
            // where the panel lacks the room (the words are read off the
            // label below).
            keywords = QStringLiteral("Ein unterbrochenes Speichern wurde beim Öffnen nicht abgeschlossen");
            shortForm = QStringLiteral("Speichern offen");
            break;
        case NoNotice: break;
        }
        // A folder under the name of the file's lock file (this user's
        // own, in the meeting folder: the file is only its owner's).
        const auto plantLockFolder = [&] {
            const fileio::TCheckedFile checked(file);
            const std::string planted = journal::LockFileName(Path("locks"), checked.Key);
            // (An idle lock file a killed save left goes first.)
            ::unlink(planted.c_str());
            EXPECT_EQ(::mkdir(planted.c_str(), 0700), 0) << planted << ": " << std::strerror(errno);
            return planted;
        };
        std::string planted;
        if (notice == BlockedOpening) {
            // A finishable save that the opening cannot finish: its
            // notice names what lies under the lock file's name.
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
            planted = plantLockFolder();
        }
        // The blocked opening's whole words name the lock file and who
        // may remove it: read off the label once it is shown.
        QString whole = words + QStringLiteral(": ") + QString::fromStdString(file);
        const QString path = QString::fromStdString(file);
        const QString name = QLatin1Char('/') + QString::fromStdString(file).section(QLatin1Char('/'), -1);
        // `form`, ": " and the file's name whole: the whole path, or "…"
        // and the path's end from a folder's boundary on.
        const auto named = [&](const QString& form, const QString& shown) {
            const QString kept = form + QStringLiteral(": ");
            if (!shown.startsWith(kept)) return false;
            const QString rest = shown.mid(kept.size());
            return rest == path || (rest.startsWith(QString(ellipsis) + QLatin1Char('/')) && rest.endsWith(name) &&
                                    path.endsWith(rest.mid(1)));
        };
        // The key words, with the name whole or left out (the rest of
        // the words only with the name).
        const auto keysKept = [&](const QString& shown) {
            return shown == keywords || named(keywords, shown) || named(whole.chopped(path.size() + 2), shown);
        };
        // The short form, with the name whole or left out.
        const auto shortKept = [&](const QString& shown) { return shown == shortForm || named(shortForm, shown); };
        const auto leastKept = [&](const QString& shown) {
            return !least.isEmpty() && (shown == least || named(least, shown));
        };
        const auto nameWhole = [&](const QString& shown) {
            return named(keywords, shown) || named(whole.chopped(path.size() + 2), shown) || named(shortForm, shown) ||
                   (!least.isEmpty() && named(least, shown));
        };
        // What a notice shows where its label's text may be `width` wide:
        // the key words whole, with the name where they and "…/doc.txt"
        // fit; else the short form whole, with the name where they fit;
        // else its mark where it has the room (a sign a line high: it has
        // where two lines' height fit); never words cut, nor the name.
        const auto expectForm = [&](const QFontMetrics& metrics, const QString& shown, int width,
                                    const std::string& where) {
            const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
            const QString andName = QStringLiteral(": ") + ellipsis + name;
            if (shown != mark) {
                EXPECT_LE(metrics.horizontalAdvance(shown), std::max(width, 0)) << where;
            }
            if (fits(keywords + andName)) {
                EXPECT_TRUE(keysKept(shown) && nameWhole(shown)) << where;
            } else if (fits(keywords)) {
                EXPECT_TRUE(keysKept(shown)) << where;
            } else if (fits(shortForm + andName)) {
                EXPECT_TRUE(shortKept(shown) && nameWhole(shown)) << where;
            } else if (fits(shortForm)) {
                EXPECT_EQ(shown.toStdString(), shortForm.toStdString()) << where;
            } else if (!least.isEmpty() && fits(least + andName)) {
                EXPECT_TRUE(leastKept(shown) && nameWhole(shown)) << where;
            } else if (!least.isEmpty() && fits(least)) {
                EXPECT_EQ(shown.toStdString(), least.toStdString()) << where;
            } else if (width >= 2 * metrics.height()) {
                EXPECT_EQ(shown.toStdString(), mark.toStdString()) << where;
            } else {
                EXPECT_TRUE(shown.isEmpty() || shown == mark) << where;
            }
        };
        // Both panes' status panels at the window's width, and in the
        // widest window at every narrower width of the panel.
        const auto sharesEverywhere = [&](TTabRow* bar, bool withNotice, const char* pane, bool widest) {
            QWidget* panel = bar->StatusPanel();
            const int full = panel->width();
            ExpectPanelShares(bar, withNotice, std::string(pane) + " at " + std::to_string(full) + " px");
            for (int narrower = full - 7; widest && narrower >= 30; narrower -= 13) {
                panel->resize(narrower, panel->height());
                ExpectPanelShares(bar, withNotice, std::string(pane) + " at " + std::to_string(narrower) + " px");
            }
            panel->resize(full, panel->height());
            ASSERT_EQ(panel->width(), full);
        };
        // The status bar while the notice is shown, in a window
        // `windowWidth` wide.
        const auto look = [&](int windowWidth) {
            const bool widest = windowWidth == windowWidths.back();
            TTabRow* bar = row.Split() ? W().TabControl2() : W().TabControl1();
            ExpectKeptWhole(bar, "the file's pane");
            if (row.Split()) ExpectKeptWhole(W().TabControl1(), "first pane");
            if (row.Split()) {
                EXPECT_TRUE(W().TabControl2()->isVisible());
                // Side by side, each pane has half the window; stacked, all of it.
                if (row.View == sideBySide) {
                    EXPECT_LT(bar->StatusPanel()->width(), windowWidth / 2 + 5);
                } else {
                    EXPECT_GT(bar->StatusPanel()->width(), windowWidth - 40);
                }
                // The other pane tells its own file, never the notice.
                const QLabel* first = W().TabControl1()->StatusLabel(6);
                EXPECT_EQ(first->text(), QString::fromStdString(otherFile));
                EXPECT_EQ(first->toolTip(), QString::fromStdString(otherFile));
                sharesEverywhere(W().TabControl1(), false, "first pane", widest);
                // Side by side in a window up to 1000 px, labels 1 to 5 may
                // leave it no room.
                if (windowWidth > 1000 || row.View != sideBySide) {
                    EXPECT_TRUE(W().TabControl1()->ShownNameStatus().endsWith(QStringLiteral("/other.txt")))
                        << W().TabControl1()->ShownNameStatus().toStdString();
                }
            }
            QLabel* label = bar->StatusLabel(6);
            if (notice == NoNotice) {
                EXPECT_EQ(label->text(), path);
                sharesEverywhere(bar, false, "the file's pane", widest);
                // A short file name has the room in every pane but side
                // by side in a window up to 1000 px.
                if (!row.LongName && (windowWidth > 1000 || row.View != sideBySide)) {
                    EXPECT_TRUE(bar->ShownNameStatus().endsWith(name)) << bar->ShownNameStatus().toStdString();
                }
                return;
            }
            const QFontMetrics metrics = label->fontMetrics();
            EXPECT_EQ(label->text(), whole);
            EXPECT_EQ(label->toolTip(), whole);
            EXPECT_TRUE(label->isVisible());
            const int width = label->contentsRect().width() - label->indent();
            const QString shown = bar->ShownNameStatus();
            const std::string where = shown.toStdString() + " in " + std::to_string(width) + " px, the window " +
                                      std::to_string(W().width()) + " px wide, labels 3 and 5 showing \"" +
                                      bar->ShownStatus(3).toStdString() + "\" and \"" +
                                      bar->ShownStatus(5).toStdString() + "\"";
            expectForm(metrics, shown, width, where);
            // The room labels 1, 2 and 4 leave is the notice's before
            // labels 3 and 5 have any: its key words where they fit
            // there, else its short form, else its fewest words, else its
            // mark.
            int line = 0;
            for (const QFrame* frame : bar->StatusPanel()->findChildren<QFrame*>())
                if (frame->frameShape() == QFrame::VLine) line = std::max(line, frame->width());
            int most = bar->StatusPanel()->width() - bar->SideBarButton()->width() - line - label->indent();
            for (const int n : {1, 2, 4}) most -= line + bar->StatusLabel(n)->width();
            if (metrics.horizontalAdvance(keywords) <= most) {
                EXPECT_TRUE(keysKept(shown)) << where << ", with " << most << " px left by labels 1, 2 and 4";
            } else if (metrics.horizontalAdvance(shortForm) <= most) {
                EXPECT_TRUE(shortKept(shown) || keysKept(shown))
                    << where << ", with " << most << " px left by labels 1, 2 and 4";
            } else if (!least.isEmpty() && metrics.horizontalAdvance(least) <= most) {
                EXPECT_TRUE(leastKept(shown) || shortKept(shown) || keysKept(shown))
                    << where << ", with " << most << " px left by labels 1, 2 and 4";
            } else {
                EXPECT_EQ(shown.toStdString(), mark.toStdString())
                    << where << ", with " << most << " px left by labels 1, 2 and 4";
                EXPECT_TRUE(MarkSeen(label)) << where;
            }
            // Side by side in a 900 px window, a notice is read in words, at
            // least its short form or fewest words (notices told at once
            // join theirs, which may need more). Labels 3 and 5 give way to
            // it.
            if (windowWidth == 900 && row.View == sideBySide && notice != FinishedAndUnreadable) {
                EXPECT_TRUE(shortKept(shown) || keysKept(shown) || leastKept(shown)) << where;
                EXPECT_NE(shown.toStdString(), mark.toStdString()) << where;
            }
            // Read right after the caret's position: before the insert
            // mode, the modified mark and the encoding, wherever they show.
            EXPECT_GT(label->x(), bar->StatusLabel(2)->geometry().right()) << where;
            for (const int n : {3, 4, 5}) {
                EXPECT_LE(label->geometry().right(), bar->StatusLabel(n)->x()) << where << ", label " << n;
            }
            // Whatever the label's width.
            for (int narrower = 0; widest && narrower <= width + 40; narrower += 3) {
                const QString at = bar->ShownNameStatus(narrower);
                expectForm(metrics, at, narrower, at.toStdString() + " in " + std::to_string(narrower) + " px");
            }
            sharesEverywhere(bar, true, "the notice's pane", widest);
        };
        // The same notice in a window of each width.
        int looked = 0;
        const auto lookAtEveryWidth = [&] {
            ++looked;
            for (const int windowWidth : windowWidths) {
                SCOPED_TRACE(std::to_string(windowWidth) + " px");
                W().resize(windowWidth, W().height());
                QCoreApplication::processEvents();
                ASSERT_EQ(W().width(), windowWidth);
                look(windowWidth);
            }
        };
        std::optional<test::THoldingChild> stopped;
        if (notice == LeftAlone) {
            // A save that stopped in the middle and whose process lives
            // on: left alone.
            stopped.emplace([&](const test::THoldingChild::TPause& pause) {
                test::PauseSaveAt(pause, test::TSaveStep::stTargetWriting);
                WriteDocumentFile(file, new_, "UTF8");
                return 0;
            });
            ASSERT_TRUE(stopped->Ready()) << "set-up error: the save was not held while it writes the file";
        } else if (notice == Finished) {
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        } else if (notice == RestoreFinished) {
            // A damaged file whose restore was chosen and stopped while
            // it wrote the old content back.
            MakeDamaged(file);
            ASSERT_EQ(Backups().size(), 1u);
            const std::string backup = Backups()[0];
            ASSERT_TRUE(test::SaveKilledAt(test::TSaveStep::stTargetWriting, 65536,
                                           [&] { RestoreSaveBackup(file, backup); }));
        } else if (notice == Unreadable) {
            KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, new_);
            spoilRecord();
        } else if (notice == FinishedAndUnreadable) {
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
            const std::vector<std::string> first = Ours(".vor-record-");
            ASSERT_EQ(first.size(), 1u);
            KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, old_);
            for (const std::string& record : Ours(".vor-record-")) {
                if (record != first[0]) spoil(record);
            }
        }
        Start();
        W().resize(windowWidths.front(), W().height());
        W().show();
        ASSERT_EQ(W().width(), windowWidths.front());
        if (row.Split()) Open(otherFile);
        if (stopped) {
            ASSERT_TRUE(stopped->StillHolds()) << "the save left alone, before the opening";
        }
        Open(file);
        if (stopped) {
            ASSERT_TRUE(stopped->StillHolds()) << "the save left alone, all through the opening";
        }
        if (row.Split()) Trigger(row.View);
        QCoreApplication::processEvents();
        ASSERT_EQ(W().width(), windowWidths.front());
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
        TTabRow* const noticeBar = row.Split() ? W().TabControl2() : W().TabControl1();
        if (notice == BlockedOpening) {
            const QString shownText = noticeBar->StatusLabel(6)->text();
            const QString prefix = keywords + QStringLiteral(": Unter "
                                                  "dem Namen der Sperrdatei liegt etwas anderes als eine Sperrdatei "
                                                  "(ein Ordner): ") +
                                   QString::fromStdString(planted) + QStringLiteral(". ");
            const QString suffix = QStringLiteral(": ") + QString::fromStdString(file);
            EXPECT_TRUE(shownText.startsWith(prefix)) << shownText.toStdString();
            ASSERT_TRUE(shownText.endsWith(suffix)) << shownText.toStdString();
            whole = shownText;
            lookAtEveryWidth();
            ::rmdir(planted.c_str());
        } else if (notice != Waiting && notice != BlockedWaiting) {
            lookAtEveryWidth();
        } else {
            // Another save holds the file's save lock: Ctrl+S waits, and
            // says so, until the lock is given up. The program's own
            // waiting hook tells the wait; the test's looks at the status
            // bar after it, while the save still waits, then lets it go on.
            Type(QStringLiteral("x"));
            std::unique_ptr<TVorSaveLock> other;
            if (notice == Waiting) {
                const fileio::TCheckedFile checked(file);
                other = TVorSaveLock::Take(checked.Key, checked.Access, fileio::FolderOf(checked.Target), file, 0);
                ASSERT_TRUE(other);
            } else {
                // Something else under the lock file's name, until it goes.
                planted = plantLockFolder();
            }
            TVorSaveLockWaiting program = SetSaveLockWaiting(nullptr);
            SetSaveLockWaiting(program);
            {
                const TWaiting held([&](const std::string& waitedFor, int64_t waited, const std::string& blockedBy) {
                    const bool goOn = program(waitedFor, waited, blockedBy);
                    if ((other || !planted.empty()) && noticeBar->StatusLabel(6)->text() == whole) {
                        EXPECT_EQ(waitedFor, file);
                        lookAtEveryWidth();
                        other.reset();
                        if (!planted.empty()) ::rmdir(planted.c_str());
                        planted.clear();
                    }
                    return goOn;
                });
                Trigger("actDateiSpeichern");
            }
            // The wait is over, and the save went on.
            EXPECT_EQ(noticeBar->StatusLabel(6)->text(), QStringLiteral("Nach dem Warten gespeichert: ") + path);
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
            EXPECT_FALSE(Current()->GetModified());
        }
        EXPECT_EQ(looked, 1);
        if (stopped) stopped->Kill();
        Clean();
    }
}

std::string NoticeCaseName(const ::testing::TestParamInfo<TNoticeCase>& info) {
    static const char* const names[] = {"Finished", "RestoreFinished", "LeftAlone", "Unreadable",
                                        "FinishedAndUnreadable", "Waiting", "BlockedWaiting",
                                        "BlockedOpening", "NoNotice"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryNotice, StatusNoticeTest,
                         ::testing::Values(Finished, RestoreFinished, LeftAlone, Unreadable, FinishedAndUnreadable,
                                           Waiting, BlockedWaiting, BlockedOpening, NoNotice),
                         NoticeCaseName);

// A save's wait is told in the pane of the document whose save waits,
// whichever pane that is, and whatever name it saves under: side by side
// in a 900 px window, Ctrl+S of the first pane's document, of the second
// pane's, and "Speichern unter" of the second pane's onto a file whose
// save lock another instance holds. While it waits, that pane's label 6
// shows the notice (or its mark), naming the file chosen where it is not
// the document's, with the whole text as tool tip; the
// other pane shows its own file's name; once the save went on, that it
// did, with the saved document's name.
TEST_F(SaveEventsTest, ASavesWaitIsToldInThePaneOfItsDocument) {
    enum TWay { FirstPane, SecondPane, SaveAs };
    const char* const ways[] = {"Ctrl+S in the first pane", "Ctrl+S in the second pane",
                                "Speichern unter onto a held file"};
    const QString words = QStringLiteral("Wartet auf ein anderes Speichern der Datei");
    for (const TWay way : {FirstPane, SecondPane, SaveAs}) {
        SCOPED_TRACE(ways[way]);
        const std::string first = MakeFile("erste.txt", "eins\n");
        const std::string second = MakeFile("zweite.txt", "zwei\n");
        const std::string held = MakeFile("gehalten.txt", "gehalten\n");
        Start();
        W().resize(900, W().height());
        W().show();
        Open(first);
        Open(second);
        Trigger("actAnsichtNebeneinander");
        QCoreApplication::processEvents();
        ASSERT_EQ(W().width(), 900);
        TTabRow* saving = W().TabControl2();
        TTabRow* beside = W().TabControl1();
        std::string saved = second;
        if (way == FirstPane) {
            QTabBar* tabs = W().TabControl1()->Tabs();
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
            ASSERT_EQ(Current(), W().Editor(0));
            std::swap(saving, beside);
            saved = first;
        }
        Type(QStringLiteral("x"));
        const std::string target = way == SaveAs ? held : saved;
        const fileio::TCheckedFile checked(target);
        std::unique_ptr<TVorSaveLock> other =
            TVorSaveLock::Take(checked.Key, checked.Access, fileio::FolderOf(checked.Target), target, 0);
        ASSERT_TRUE(other);
        // A name chosen is named: the wait is for that file, not for the document's.
        const QString chosen = way == SaveAs ? QStringLiteral(" (") + QString::fromStdString(held) + QStringLiteral(")")
                                             : QString();
        const QString whole = words + chosen + kInputNotTaken + QStringLiteral(": ") + QString::fromStdString(saved);
        const QString besideName = QString::fromStdString(saved == first ? second : first);
        TVorSaveLockWaiting program = SetSaveLockWaiting(nullptr);
        SetSaveLockWaiting(program);
        int looked = 0;
        {
            const TWaiting waiting([&](const std::string& waitedFor, int64_t waited, const std::string& blockedBy) {
                const bool goOn = program(waitedFor, waited, blockedBy);
                QLabel* label = saving->StatusLabel(6);
                if (other && label->text() == whole) {
                    ++looked;
                    EXPECT_EQ(waitedFor, target);
                    EXPECT_EQ(label->toolTip(), whole);
                    EXPECT_TRUE(label->isVisible());
                    const QString shown = saving->ShownNameStatus();
                    // Each form says that input is not taken.
                    EXPECT_TRUE(shown.startsWith(words) ||
                                shown.startsWith(QStringLiteral("Speichern wartet") + kInputNotTakenShort) ||
                                shown.startsWith(QStringLiteral("Keine Eingabe")) ||
                                (shown == QString(QChar(0x26A0)) && MarkSeen(label)))
                        << shown.toStdString();
                    EXPECT_EQ(beside->StatusLabel(6)->text(), besideName);
                    other.reset();
                }
                return goOn;
            });
            if (way == SaveAs) {
                ui_.SaveAnswers = {QString::fromStdString(held)};
                ui_.TaskAnswers = {mrYes};
                Trigger("actDateiSpeichernUnter");
            } else {
                Trigger("actDateiSpeichern");
            }
        }
        EXPECT_EQ(looked, 1);
        EXPECT_FALSE(Current()->GetModified());
        EXPECT_EQ(ReadBytes(target), (saved == first ? std::string("xeins\n") : std::string("xzwei\n")));
        // The save went on, in the pane of the document saved.
        EXPECT_EQ(saving->StatusLabel(6)->text(), QStringLiteral("Nach dem Warten gespeichert: ") + QString::fromStdString(target));
        EXPECT_EQ(beside->StatusLabel(6)->text(), besideName);
        EXPECT_TRUE(ui_.Drained());
        Clean();
    }
}

}  // namespace
}  // namespace vor::app::testing
