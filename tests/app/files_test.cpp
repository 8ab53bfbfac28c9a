// Opening, reading, dropping, saving and the encodings as a person uses
// them: the open and save commands with scripted dialogs, files on disk
// compared byte for byte.

#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "app/files/document_file.h"
#include "app/files/recent_menu.h"
#include "app/files/save_recovery.h"
#include "app/frame/tab_row.h"
#include "support/save_faults.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

class OpenTest : public AppTest {};

TEST_F(OpenTest, OneFileTakesTheUntouchedStartDocumentAfterATypedKeyANewOne) {
    Start();
    const std::string a = MakeFile("a.txt", "a\r\n");
    ui_.OpenAnswers = {QStringList{QString::fromStdString(a)}};
    Trigger("actDateiOeffnen");
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, a);
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("a.txt"));
    EXPECT_EQ(ui_.OpenRequests.at(0).Title, QStringLiteral("Datei öffnen"));
    Trigger("actDateiNeu");
    Type(QStringLiteral("x"));
    ui_.OpenAnswers = {QStringList{QString::fromStdString(a)}};
    Trigger("actDateiOeffnen");
    EXPECT_EQ(W().DocumentCount(), 3);
    EXPECT_EQ(S().AktTextfenster, 2);
}

TEST_F(OpenTest, SeveralFilesShowTheFirstMissingOnesAreSkipped) {
    Start();
    Type(QStringLiteral("keep"));
    const std::string a = MakeFile("a.txt", "a\r\n");
    const std::string b = MakeFile("b.txt", "b\r\n");
    ui_.OpenAnswers = {QStringList{QString::fromStdString(a), QString::fromStdString(Path("gone.txt")),
                                   QString::fromStdString(b)}};
    Trigger("actDateiOeffnen");
    ASSERT_EQ(W().DocumentCount(), 3);
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_EQ(W().Document(1).FileName, a);
    EXPECT_EQ(W().Document(2).FileName, b);
}

TEST_F(OpenTest, AnUnreadableFileLeavesNoDocumentWithoutATab) {
    Start();
    Type(QStringLiteral("keep"));
    const std::string fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Dropped names are read without an existence test: the pipe is
    // refused at once, never read.
    W().FormDropFiles({QString::fromStdString(fifo)});
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().TabControl1()->Tabs()->count(), 1);
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Lesefehler"});
    EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Datei öffnen"));
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.startsWith(QStringLiteral("Die Datei ") + QString::fromStdString(fifo) +
                                                   QStringLiteral(" kann nicht geöffnet werden.")));
    // The reused start document stays untitled and empty too.
    window_.reset();
    ui_.TaskDialogs.clear();
    Start();
    W().FormDropFiles({QString::fromStdString(Path("folder-that-is-not-there"))});
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
}

TEST_F(OpenTest, DroppedLocalFilesGoToTheWindowNotIntoTheText) {
    Start();
    const std::string a = MakeFile("a.txt", "dropped\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl(QStringLiteral("https://example.org/x"))});
    // As the drag manager delivers it: enter, then drop on the same target.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&W(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&W(), &drop);
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(Text(0), "dropped\r\n");
    EXPECT_EQ(W().Document(0).FileName, a);
}

TEST_F(OpenTest, ADropOfSeveralFilesShowsTheFirst) {
    for (const bool untouched : {true, false}) {
        SCOPED_TRACE(untouched);
        Start();
        if (!untouched) Type(QStringLiteral("x"));
        const std::string a = MakeFile("a.txt", "erste\r\n");
        const std::string b = MakeFile("b.txt", "zweite\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&W(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&W(), &drop);
        const int32_t first = untouched ? 0 : 1;
        ASSERT_EQ(W().DocumentCount(), first + 2);
        EXPECT_EQ(W().Document(first).FileName, a);
        EXPECT_EQ(W().Document(first + 1).FileName, b);
        EXPECT_EQ(S().AktTextfenster, first);
        EXPECT_TRUE(W().Editor(first)->isVisible());
        EXPECT_EQ(W().TabControl1()->Tabs()->currentIndex(), first);
        window_.reset();
    }
}

TEST_F(OpenTest, TabsBecomeSpacesWhenThePresetSaysSo) {
    Start();
    S().CurrentPreset().TabZuLeerOeffnen = true;
    S().CurrentPreset().Tabweite = 4;
    W().DateiLaden(MakeFile("t.txt", "a\tb\r\n"));
    EXPECT_EQ(Text(0), "a    b\r\n");
}

class SaveTest : public AppTest {};

TEST_F(SaveTest, SaveWritesTheDocumentsTextAndClearsModified) {
    const std::string file = MakeFile("s.txt", "text\r\n");
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("new "));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "new text\r\n");
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("s.txt"));
    EXPECT_EQ(W().RecentFiles()->Caption(0), QString::fromStdString(file));
}

TEST_F(SaveTest, AStarThatBelongsToTheFileNameStaysInItsTab) {
    const std::string file = MakeFile("*stern.txt", "text\r\n");
    Start({QString::fromStdString(file)});
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("*stern.txt"));
    Type(QStringLiteral("new "));
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("**stern.txt"));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "new text\r\n");
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("*stern.txt"));
}

TEST_F(SaveTest, SaveAsOverwriteQuestionNoAsksAgainCancelStops) {
    Start();
    Type(QStringLiteral("abc"));
    const std::string existing = MakeFile("e.txt", "old\r\n");
    const std::string fresh = Path("fresh.txt");
    ui_.SaveAnswers = {QString::fromStdString(existing), QString::fromStdString(fresh)};
    ui_.TaskAnswers = {mrNo};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(ReadBytes(existing), "old\r\n");
    EXPECT_EQ(ReadBytes(fresh), "abc\n");
    EXPECT_EQ(W().Document(0).FileName, fresh);
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("fresh.txt"));
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Überschreiben"));
    EXPECT_EQ(ui_.TaskDialogs[0].DefaultButton, mrNo);
    EXPECT_EQ(ui_.SaveRequests.at(0).FileName, QStringLiteral("Noname.txt"));
    EXPECT_EQ(ui_.SaveRequests.at(1).FileName, QStringLiteral("e.txt"));

    Type(QStringLiteral("x"));
    ui_.SaveAnswers = {QString::fromStdString(existing)};
    ui_.TaskAnswers = {mrCancel};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(ReadBytes(existing), "old\r\n");
    EXPECT_EQ(W().Document(0).FileName, fresh);
    EXPECT_TRUE(ui_.Drained());
}

TEST_F(SaveTest, SaveAsRemembersItsFolderForTheNextUntitledSave) {
    Start();
    QDir(dir_.path()).mkpath(QStringLiteral("Ablage"));
    const std::string folder = Path("Ablage");
    Type(QStringLiteral("eins"));
    ui_.SaveAnswers = {QString::fromStdString(folder + "/eins.txt")};
    Trigger("actDateiSpeichernUnter");
    ASSERT_EQ(W().Document(0).FileName, folder + "/eins.txt");
    // A new untitled document: its save dialog starts in that folder.
    Trigger("actDateiNeu");
    Type(QStringLiteral("zwei"));
    ui_.SaveAnswers = {std::nullopt};
    Trigger("actDateiSpeichern");
    ASSERT_EQ(ui_.SaveRequests.size(), 2u);
    EXPECT_EQ(QDir(ui_.SaveRequests[1].Folder).absolutePath(), QString::fromStdString(folder));
    EXPECT_EQ(ui_.SaveRequests[1].FileName, QStringLiteral("Noname.txt"));
}

TEST_F(SaveTest, AnUntitledSaveOntoAReadOnlyFileIsRefused) {
    Start();
    Type(QStringLiteral("neu"));
    const std::string locked = MakeFile("locked.txt", "alt\r\n");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // Closing the program asks; Yes runs the save dialog, the file exists
    // (Yes, overwrite).
    ui_.TaskAnswers = {mrYes, mrYes};
    ui_.SaveAnswers = {QString::fromStdString(locked)};
    QCloseEvent close;
    QCoreApplication::sendEvent(&W(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(ReadBytes(locked), "alt\r\n");
    ASSERT_FALSE(ui_.TaskDialogs.empty());
    EXPECT_EQ(ui_.TaskDialogs.back().Title, QStringLiteral("Schreibgeschützt"));
    EXPECT_EQ(ui_.TaskDialogs.back().Caption, QStringLiteral("Datei speichern"));
    EXPECT_TRUE(ui_.TaskDialogs.back().Text.contains(QString::fromStdString(locked)));
    // The document stays, still modified.
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_TRUE(Current()->GetModified());
}

TEST_F(SaveTest, TheDocumentWrittenIsTheOneAskedForNotTheFocusedOne) {
    // Nothing here has the focus (the window is never activated): the
    // ask-to-save question of document 1 writes document 1.
    const std::string one = MakeFile("1.txt", "one\r\n");
    const std::string two = MakeFile("2.txt", "two\r\n");
    Start({QString::fromStdString(one), QString::fromStdString(two)});
    W().Editor(1)->SetTextBetweenPoints({1, 1}, {1, 1}, "changed ");
    W().Editor(0)->setFocus();
    ui_.TaskAnswers = {mrYes};
    EXPECT_TRUE(W().DateiSpeichernAbfragen(1, false));
    EXPECT_EQ(ReadBytes(two), "changed two\r\n");
    EXPECT_EQ(ReadBytes(one), "one\r\n");
    EXPECT_TRUE(W().DateiSchreiben(0, one));
    EXPECT_EQ(ReadBytes(one), "one\r\n");
}

TEST_F(SaveTest, FailuresLeaveTheOldFileAndTheDocumentModified) {
    struct Case {
        const char* Name;
        std::function<void(const std::string& file)> Prepare;
        std::function<void()> Undo;
        const char* Title;
    };
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    const Case cases[] = {
        {"read-only file", [](const std::string& f) { ASSERT_EQ(chmod(f.c_str(), 0444), 0); }, [] {},
         "Schreibgeschützt"},
        {"full disk", [&](const std::string&) {
             // Larger than the limit: the write fails half-way.
             rlimit limit = oldLimit;
             limit.rlim_cur = 4096;
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &oldLimit); }, "Schreibfehler"},
    };
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile(std::string(c.Name) + ".txt", "old content\r\n");
        Start({QString::fromStdString(file)});
        Current()->SetTextBetweenPoints({1, 1}, {1, 1}, std::string(100000, 'x'));
        c.Prepare(file);
        Trigger("actDateiSpeichern");
        c.Undo();
        EXPECT_EQ(ReadBytes(file), "old content\r\n");
        EXPECT_TRUE(Current()->GetModified());
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Title.toStdString(), c.Title);
        EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Datei speichern"));
        ui_.TaskDialogs.clear();
        window_.reset();
    }
}

TEST_F(SaveTest, AFolderThatCannotBeWrittenReportsTheReason) {
    if (geteuid() == 0) {
        // The superuser writes into any folder; the refusal cannot be made.
        GTEST_SKIP() << "runs as root: a folder without write permission is writable";
    }
    const std::string folder = Path("locked");
    QDir().mkpath(QString::fromStdString(folder));
    Start();
    Type(QStringLiteral("abc"));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ui_.SaveAnswers = {QString::fromStdString(folder + "/new.txt")};
    Trigger("actDateiSpeichernUnter");
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
}

class SaveRecoveryTest : public AppTest {
protected:
    // A file with a second hard link (saved in place) or a plain one.
    std::string Prepare(bool linked) {
        const std::string file = MakeFile("doc.txt", old_);
        if (linked) {
            EXPECT_EQ(link(file.c_str(), Path("link.txt").c_str()), 0);
        }
        return file;
    }
    // The application's save of the new content, killed at `step`.
    void KillSaveAt(const std::string& file, test::TSaveStep step, int64_t bytes) {
        ASSERT_TRUE(test::SaveKilledAt(step, bytes, [&] { WriteDocumentFile(file, new_, "UTF8"); }));
    }
    void Open(const std::string& file) {
        ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
        Trigger("actDateiOeffnen");
    }
    // The folder's files of our writer whose names hold `tag` (all of them
    // by default: temporary files, backups and records).
    std::vector<std::string> Ours(const char* tag = ".vor-") const {
        std::vector<std::string> names;
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (name.contains(QLatin1String(tag))) names.push_back(Path(name.toStdString()));
        return names;
    }
    std::vector<std::string> Backups() const { return Ours(".vor-backup-"); }
    std::vector<std::string> Temporaries() const { return Ours(".vor-save-"); }
    static std::string Lines(char fill, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += std::string(99, static_cast<char>(fill + i % 5)) + "\n";
        return text;
    }
    QString StatusLabel(int n) { return W().TabControl1()->StatusLabel(n)->text(); }
    // Ctrl+S, once the command states are what the idle update makes them.
    void Save() {
        W().CommandStatesUpdate();
        Key(Qt::Key_S, Qt::ControlModifier);
    }

    const std::string old_ = Lines('a', 3000);
    const std::string new_ = Lines('A', 7000);
};

// Every state a killed in-place save can leave, every answer, opened by the
// file's own name and through its other link.
TEST_F(SaveRecoveryTest, AKilledInPlaceSaveCostsNoCopyWhateverTheAnswer) {
    enum TState { Old, New, Damaged };
    enum TAnswer { Restore, OpenAsItIs, Closed };
    for (const TState state : {Old, New, Damaged}) {
        for (const TAnswer answer : {Restore, OpenAsItIs, Closed}) {
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "state " << state << ", answer " << answer
                                                  << (throughLink ? ", through the link" : ", by its name"));
                const std::string file = Prepare(true);
                const std::string opened = throughLink ? Path("link.txt") : file;
                if (state == Old) KillSaveAt(file, test::TSaveStep::stRecordNamed, 0);
                if (state == New) KillSaveAt(file, test::TSaveStep::stTargetSynced, 0);
                if (state == Damaged) KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144);
                const std::string left = ReadBytes(file);
                ASSERT_EQ(Backups().size(), 1u);
                const std::string backup = Backups()[0];
                ASSERT_FALSE(Temporaries().empty()) << "the killed save left its temporary files";
                Start();
                const bool asked = state == Damaged;
                if (asked) ui_.TaskAnswers = {answer == Restore ? mrRestoreBackup
                                              : answer == OpenAsItIs ? mrOpenDamaged
                                                                     : mrCancel};
                Open(opened);
                if (asked) {
                    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
                    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
                    EXPECT_EQ(question.Caption, QStringLiteral("Datei öffnen"));
                    EXPECT_EQ(question.Title, QStringLiteral("Wiederherstellen"));
                    EXPECT_EQ(question.Icon, TTaskDialogIcon::tdiQuestion);
                    EXPECT_EQ(question.DefaultButton, mrRestoreBackup);
                    // Closing the question is Cancel, which no choice shares.
                    EXPECT_EQ(question.Buttons, std::vector<int>{mrCancel});
                    std::vector<std::pair<QString, int>> custom;
                    for (const TTaskDialogButton& b : question.CustomButtons) custom.emplace_back(b.Caption, b.ModalResult);
                    EXPECT_EQ(custom, (std::vector<std::pair<QString, int>>{
                                          {QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                                          {QStringLiteral("Beschädigt öffnen"), mrOpenDamaged},
                                          {QStringLiteral("Sicherung löschen"), mrDeleteBackup}}));
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(opened)));
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup)));
                } else {
                    EXPECT_TRUE(ui_.TaskDialogs.empty()) << "nothing to ask: the file is the old or the new content";
                }
                EXPECT_TRUE(ui_.Drained());

                const bool restored = asked && answer == Restore;
                const bool keepsBackup = asked && !restored;
                const std::string expected = state == Old ? old_ : state == New ? new_ : restored ? old_ : left;
                const std::string now = ReadBytes(file);
                EXPECT_TRUE(now == expected);
                EXPECT_TRUE(ReadBytes(Path("link.txt")) == now);
                EXPECT_TRUE(Temporaries().empty());
                EXPECT_EQ(Backups(), keepsBackup ? std::vector<std::string>{backup} : std::vector<std::string>{});
                // A record only beside its backup.
                EXPECT_EQ(Ours().size(), keepsBackup ? 2u : 0u);
                if (keepsBackup) {
                    EXPECT_TRUE(ReadBytes(backup) == old_);
                }

                const bool openedIt = !(asked && answer == Closed);
                if (openedIt) {
                    EXPECT_EQ(W().Document(0).FileName, opened);
                    std::string lines = now;
                    for (size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 2) lines.insert(at, "\r");
                    EXPECT_TRUE(Text(0) == lines);
                    // A damaged file is not shown as unchanged.
                    EXPECT_EQ(Current()->GetModified(), keepsBackup);
                    EXPECT_EQ(StatusLabel(4), keepsBackup ? QStringLiteral("Geändert") : QStringLiteral("Unverändert"));
                    EXPECT_EQ(W().Document(0).KeptBackup, keepsBackup ? backup : std::string());
                } else {
                    // Closing the question opens nothing.
                    EXPECT_EQ(W().DocumentCount(), 1);
                    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
                }
                window_.reset();
                ui_.TaskDialogs.clear();
                for (const std::string& name : Ours()) QFile::remove(QString::fromStdString(name));
                QFile::remove(QString::fromStdString(file));
                QFile::remove(QString::fromStdString(Path("link.txt")));
            }
        }
    }
}

TEST_F(SaveRecoveryTest, ADamagedFileOpenedAsItIsAsksBeforeItIsSavedAndKeepsTheBackup) {
    const std::string file = Prepare(true);
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144);
    const std::string left = ReadBytes(file);
    const std::string backup = Backups().at(0);
    Start();
    ui_.TaskAnswers = {mrOpenDamaged};
    Open(file);
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("*doc.txt"));
    // Ctrl+S: asked first (No the default); No writes nothing.
    ui_.TaskDialogs.clear();
    ui_.TaskAnswers = {mrNo};
    Save();
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
    EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
    EXPECT_EQ(question.DefaultButton, mrNo);
    EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup)));
    EXPECT_TRUE(ReadBytes(file) == left);
    EXPECT_TRUE(Current()->GetModified());
    // Yes writes the file; the backup of the old content stays.
    ui_.TaskDialogs.clear();
    ui_.TaskAnswers = {mrYes};
    Save();
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(StatusLabel(4), QStringLiteral("Unverändert"));
    EXPECT_EQ(Backups(), std::vector<std::string>{backup});
    EXPECT_TRUE(ReadBytes(backup) == old_);
    EXPECT_TRUE(Temporaries().empty());
    // Saved once, the document asks no more.
    ui_.TaskDialogs.clear();
    Type(QStringLiteral("x"));
    Save();
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    // The next opening asks again; deleting the backup is a choice of its
    // own, and the file then opens as it is.
    const std::string saved = ReadBytes(file);
    ui_.TaskAnswers = {mrDeleteBackup};
    Open(file);
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Wiederherstellen"});
    EXPECT_TRUE(Ours().empty());
    EXPECT_TRUE(ReadBytes(file) == saved);
    EXPECT_EQ(W().Document(1).FileName, file);
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_TRUE(ui_.Drained());
}

TEST_F(SaveRecoveryTest, AFileNamedOnTheCommandLineIsOfferedAtStartUp) {
    const std::string file = Prepare(true);
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144);
    ui_.TaskAnswers = {mrRestoreBackup};
    Start({QString::fromStdString(file)});
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Wiederherstellen"});
    EXPECT_TRUE(ReadBytes(file) == old_);
    EXPECT_TRUE(Ours().empty());
    EXPECT_EQ(W().Document(0).FileName, file);
}

TEST_F(SaveRecoveryTest, AKilledOrdinarySaveAsksNothingAndItsLeftoverGoesAtTheNextOpening) {
    const std::string file = Prepare(false);
    KillSaveAt(file, test::TSaveStep::stTempWriting, 262144);
    EXPECT_TRUE(ReadBytes(file) == old_);
    ASSERT_EQ(Temporaries().size(), 1u);
    Start();
    Open(file);
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_TRUE(Ours().empty());
    Type(QStringLiteral("x"));
    Trigger("actDateiSpeichern");
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_TRUE(Ours().empty());
}

TEST_F(SaveRecoveryTest, AFailedSaveThatCouldNotPutTheOldContentBackKeepsTheBackupForTheNextOpening) {
    const std::string file = Prepare(true);
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("x"));
    {
        // The disk fails for good once the new content has gone some way
        // over the file (after the backup, the new content beside it and
        // its record): putting the old content back fails too.
        test::TFaultySaveCalls fault({test::fcWrite | test::fcPWrite, 2 * static_cast<int64_t>(old_.size()) + 70000, true});
        Trigger("actDateiSpeichern");
    }
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
    ASSERT_EQ(Backups().size(), 1u);
    const std::string backup = Backups()[0];
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(backup)));
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_TRUE(ReadBytes(backup) == old_);
    EXPECT_FALSE(ReadBytes(file) == old_);

    ui_.TaskDialogs.clear();
    ui_.TaskAnswers = {mrRestoreBackup};
    Open(file);
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Wiederherstellen"});
    EXPECT_TRUE(ReadBytes(file) == old_);
    EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_);
    EXPECT_TRUE(Ours().empty());
}

TEST_F(SaveRecoveryTest, ARestoreThatFailsSaysSoAndKeepsTheBackup) {
    const std::string file = Prepare(true);
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144);
    Start();
    ui_.TaskAnswers = {mrRestoreBackup};
    {
        test::TFaultySaveCalls fault({test::fcPWrite, 0, true});
        Open(file);
    }
    ASSERT_EQ(ui_.Titles(), (std::vector<std::string>{"Wiederherstellen", "Schreibfehler"}));
    EXPECT_EQ(ui_.TaskDialogs[1].Caption, QStringLiteral("Datei öffnen"));
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QString::fromStdString(Backups()[0])));
    EXPECT_TRUE(ReadBytes(Backups()[0]) == old_);
    // The file opens as it is, marked.
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_EQ(W().Document(0).KeptBackup, Backups()[0]);
    EXPECT_TRUE(Current()->GetModified());
}

TEST_F(SaveRecoveryTest, AFolderThatCannotBeSyncedAfterTheRenameIsSavedWithAWarning) {
    const std::string file = Prepare(false);
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("x"));
    {
        test::TFaultySaveCalls fault({test::fcFSyncFolder, 0, true});
        Trigger("actDateiSpeichern");
        EXPECT_TRUE(test::TFaultySaveCalls::Fired());
    }
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Warnung"});
    const TTaskDialogRequest& warning = ui_.TaskDialogs[0];
    EXPECT_EQ(warning.Caption, QStringLiteral("Datei speichern"));
    EXPECT_EQ(warning.Icon, TTaskDialogIcon::tdiWarning);
    EXPECT_TRUE(warning.Text.contains(QString::fromStdString(file)));
    EXPECT_TRUE(warning.Text.contains(QStringLiteral("Stromausfall")));
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(ReadBytes(file).substr(0, 1), "x");
    EXPECT_TRUE(Ours().empty());
}

class RecentFilesTest : public AppTest {};

TEST_F(RecentFilesTest, MostRecentFirstMovedNeverDuplicatedTenEntries) {
    Start();
    QMenu* sub = W().Menu(QStringLiteral("menDateiZuletztGeoeffnet"));
    EXPECT_FALSE(sub->isEnabled());
    for (int i = 0; i < 11; ++i) W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/f%1").arg(i));
    EXPECT_TRUE(sub->isEnabled());
    EXPECT_EQ(W().RecentFiles()->Caption(0), QStringLiteral("/f10"));
    EXPECT_EQ(W().RecentFiles()->Caption(9), QStringLiteral("/f1"));
    W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/f5"));
    QStringList shown;
    for (QAction* a : sub->actions())
        if (a->isVisible()) shown << a->text();
    EXPECT_EQ(shown, (QStringList{"/f5", "/f10", "/f9", "/f8", "/f7", "/f6", "/f4", "/f3", "/f2", "/f1"}));
    QStringList dropDown;
    for (QAction* a : W().Menu(QStringLiteral("popZuletztGeoeffnet"))->actions()) dropDown << a->text();
    EXPECT_EQ(dropDown, shown);
}

TEST_F(RecentFilesTest, ClickingAnEntryOpensItAMissingFileDoesNothing) {
    Start();
    const std::string a = MakeFile("a.txt", "a\r\n");
    W().ZuletztGeoeffnetHinzufuegen(QString::fromStdString(a));
    W().ZuletztGeoeffnetHinzufuegen(QString::fromStdString(Path("gone.txt")));
    W().RecentFiles()->Item(1, 1)->trigger();
    EXPECT_EQ(W().Document(0).FileName, a);
    EXPECT_EQ(W().RecentFiles()->Caption(0), QString::fromStdString(a));
    W().RecentFiles()->Item(0, 1)->trigger();
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().RecentFiles()->Caption(1), QString::fromStdString(Path("gone.txt")));
}

TEST_F(RecentFilesTest, StoredAtCloseReadAtStartUnlessThePresetClearsThem) {
    // Each list by its own option: files, search texts.
    for (const bool clearFiles : {false, true}) {
        for (const bool clearSearches : {false, true}) {
            SCOPED_TRACE(std::to_string(clearFiles) + std::to_string(clearSearches));
            Start();
            W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/stored.txt"));
            W().ZuletztGesuchtHinzufuegen(QStringLiteral("gesucht"));
            S().CurrentPreset().ZuletztGeoeffnetLoeschen = clearFiles;
            S().CurrentPreset().ZuletztGesuchtLoeschen = clearSearches;
            W().close();
            window_.reset();
            Start();
            EXPECT_EQ(W().RecentFiles()->Caption(0), clearFiles ? QString() : QStringLiteral("/stored.txt"));
            EXPECT_EQ(W().RecentSearches()->Caption(0), clearSearches ? QString() : QStringLiteral("gesucht"));
            window_.reset();
        }
    }
}

class EncodingCommandTest : public AppTest {};

TEST_F(EncodingCommandTest, ACommandSetsTheNameAndModifiesUnlessEmpty) {
    Start();
    Trigger("actKodierungUCS2LE");
    EXPECT_EQ(W().Document(0).Encoding, "UCS2LE");
    EXPECT_FALSE(Current()->GetModified()) << "one empty line never counts as modified";
    Type(QStringLiteral("a"));
    Current()->SetModified(false);
    Trigger("actKodierungUCS2LE");
    EXPECT_FALSE(Current()->GetModified()) << "the same encoding changes nothing";
    W().Document(0).Encoding = "utf8bom";
    Trigger("actKodierungUTF8BOM");
    EXPECT_FALSE(Current()->GetModified()) << "names compare without letter case";
    Trigger("actKodierungANSI");
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_EQ(W().TabControl1()->StatusLabel(5)->text(), QStringLiteral("ANSI"));
}

}  // namespace
}  // namespace vor::app::testing
