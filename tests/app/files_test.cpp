// Opening, reading, dropping, saving and the encodings as a person uses
// them: the open and save commands with scripted dialogs, files on disk
// compared byte for byte.

#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

#include "app/files/document_file.h"
#include "app/files/recent_menu.h"
#include "app/files/save_recovery.h"
#include "app/frame/tab_row.h"
#include "support/child_process.h"
#include "support/holding_child.h"
#include "support/save_faults.h"
#include "text/saving/save_journal.h"
#include "text/saving/text_file.h"
#include "tests/app/app_test_support.h"
#include "tests/app/save_recovery_fixture.h"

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

// Whatever the source proposes (Shift asks for a move), a dropped file is opened as a copy: a source that honours a
// move removes the original. A source that offers no copy is refused.
TEST_F(OpenTest, ADroppedFileIsTakenAsACopyNeverAsAMove) {
    struct TRow {
        Qt::DropActions Offered;
        bool Taken;
    };
    for (const TRow& row : {TRow{Qt::CopyAction | Qt::MoveAction, true}, TRow{Qt::MoveAction, false}}) {
        SCOPED_TRACE(static_cast<int>(row.Offered));
        Start();
        const std::string a = MakeFile("a.txt", "dropped\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
        QDragEnterEvent enter(QPoint(10, 10), row.Offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(enter.proposedAction(), Qt::MoveAction) << "set-up: the source proposes no move";
        QCoreApplication::sendEvent(&W(), &enter);
        EXPECT_EQ(enter.isAccepted(), row.Taken);
        QDropEvent drop(QPointF(10, 10), row.Offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(&W(), &drop);
        EXPECT_EQ(drop.isAccepted(), row.Taken);
        if (row.Taken) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        ASSERT_EQ(W().DocumentCount(), 1);
        EXPECT_EQ(W().Document(0).FileName, row.Taken ? a : std::string("Unbenannt1"));
        window_.reset();
    }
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

// What runs during a question of the save (a timer, a queued call) may show
// another document: the new name goes to the saved document's own tab, in
// whichever row holds it, and every other tab keeps its name.
TEST_F(SaveTest, SaveAsNamesTheSavedDocumentsTabWhicheverIsCurrentAfterIt) {
    struct Case {
        const char* Name;
        bool Split;          // side by side, document 2 in the second pane
        int32_t Saved;       // current when "Speichern unter" starts
        int32_t ShownMeanwhile;
        QStringList Row1, Row2;
    };
    const Case cases[] = {
        {"single view", false, 0, 2, {"e.txt", "b.txt", "c.txt"}, {}},
        {"first pane", true, 0, 1, {"e.txt", "b.txt"}, {"c.txt"}},
        {"second pane", true, 2, 1, {"a.txt", "b.txt"}, {"e.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string existing = MakeFile("e.txt", "alt\r\n");
        Start({QString::fromStdString(MakeFile("a.txt", "a\r\n")), QString::fromStdString(MakeFile("b.txt", "b\r\n")),
               QString::fromStdString(MakeFile("c.txt", "c\r\n"))});
        W().resize(800, 600);
        if (c.Split) {
            W().TextfensterAnzeigen(2);
            Trigger("actAnsichtNebeneinander");
        }
        W().TextfensterAnzeigen(c.Saved);
        Type(QStringLiteral("neu "));
        ui_.SaveAnswers = {QString::fromStdString(existing)};
        ui_.TaskAnswers = {mrYes};
        ui_.OnTaskDialog = [&](const TTaskDialogRequest&) { W().TextfensterAnzeigen(c.ShownMeanwhile); };
        Trigger("actDateiSpeichernUnter");
        ui_.OnTaskDialog = nullptr;
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Überschreiben"});
        EXPECT_EQ(W().Document(c.Saved).FileName, existing);
        EXPECT_EQ(vor::app::testing::Names(W().TabControl1()->Tabs()), c.Row1);
        if (c.Split) {
            EXPECT_EQ(vor::app::testing::Names(W().TabControl2()->Tabs()), c.Row2);
        }
        EXPECT_TRUE(ui_.Drained());
        ui_.TaskDialogs.clear();
    }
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
    // Closing the program asks; Yes runs the save dialog, where the file
    // chosen may not be written: it is refused at once, with no overwrite
    // question (whose Ja could not write it), and the close stops.
    ui_.TaskAnswers = {mrYes};
    ui_.SaveAnswers = {QString::fromStdString(locked)};
    QCloseEvent close;
    QCoreApplication::sendEvent(&W(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(ReadBytes(locked), "alt\r\n");
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_EQ(ui_.TaskDialogs.back().Title, QStringLiteral("Schreibgeschützt"));
    EXPECT_EQ(ui_.TaskDialogs.back().Caption, QStringLiteral("Datei speichern"));
    EXPECT_TRUE(ui_.TaskDialogs.back().Text.contains(QString::fromStdString(locked)));
    EXPECT_TRUE(ui_.Drained());
    // The document stays, still modified.
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_TRUE(Current()->GetModified());
}

TEST_F(SaveTest, SaveAsOntoAFileThatMayNotBeWrittenAsksNothingAndOffersTheDialogAgain) {
    Start();
    Type(QStringLiteral("neu"));
    const std::string locked = MakeFile("locked.txt", "alt\r\n");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::string fresh = Path("frei.txt");
    ui_.SaveAnswers = {QString::fromStdString(locked), QString::fromStdString(fresh)};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(ReadBytes(locked), "alt\r\n");
    EXPECT_EQ(ReadBytes(fresh), "neu\n");
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u) << "no overwrite question, only the refusal";
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Schreibgeschützt"));
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(locked)));
    // The dialog comes again at the name refused.
    ASSERT_EQ(ui_.SaveRequests.size(), 2u);
    EXPECT_EQ(ui_.SaveRequests[1].FileName, QStringLiteral("locked.txt"));
    EXPECT_EQ(W().Document(0).FileName, fresh);
    EXPECT_TRUE(ui_.Drained());
}

// An append-only file (chattr +a) may be appended to, never written over, by root too, though access(2) lets a write
// pass: Ctrl+S on the document opened from it is refused at once as read-only, and "Speichern unter" onto it asks no
// overwrite question whose Ja could only fail.
TEST_F(SaveTest, AnAppendOnlyFileIsRefusedAtOnceAsReadOnly) {
    const std::string file = MakeFile("append-only.txt", "alt\r\n");
    std::optional<TAppendOnly> sealed;
    sealed.emplace(file);
    if (!sealed->Made) GTEST_SKIP() << "the test's disk keeps no append-only flag here: " << sealed->Error;
    sealed.reset();
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Speichern unter" : "Speichern");
        const std::string fresh = Path(saveAs ? "frei-2.txt" : "frei-1.txt");
        if (saveAs) {
            Start();
            ui_.SaveAnswers = {QString::fromStdString(file), QString::fromStdString(fresh)};
        } else {
            Start({QString::fromStdString(file)});
        }
        Type(QStringLiteral("neu"));
        sealed.emplace(file);
        ASSERT_TRUE(sealed->Made) << sealed->Error;
        Trigger(saveAs ? "actDateiSpeichernUnter" : "actDateiSpeichern");
        sealed.reset();
        EXPECT_EQ(ReadBytes(file), "alt\r\n");
        ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibgeschützt"}) << "no question, only the refusal";
        EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(file)));
        if (saveAs) {
            // The dialog came again, and the name given then was written.
            EXPECT_EQ(ReadBytes(fresh), "neu\n");
            EXPECT_EQ(W().Document(0).FileName, fresh);
        } else {
            EXPECT_TRUE(Current()->GetModified());
        }
        ui_.TaskDialogs.clear();
        window_.reset();
    }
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

// A save killed at any step of the in-place path, with the new content
// longer or shorter than the old, opened by its name, through the link
// beside it or through the link in another folder: the opening asks
// nothing, gives the old or the new content whole through every link,
// leaves nothing of the save behind, and tells when it finished a save.
TEST_F(SaveRecoveryTest, AKilledInPlaceSaveLeavesTheOldOrTheNewContentWithoutAQuestion) {
    using test::TSaveStep;
    struct Step {
        TSaveStep Step;
        int64_t Bytes;
        bool New;       // the new content after the opening
        bool Finishes;  // the opening writes the rest of it
    };
    const Step steps[] = {
        {TSaveStep::stBackupCreated, 0, false, false},    {TSaveStep::stBackupWriting, 65536, false, false},
        {TSaveStep::stBackupSynced, 0, false, false},     {TSaveStep::stBackupNamed, 0, false, false},
        {TSaveStep::stContentWriting, 65536, false, false}, {TSaveStep::stContentSynced, 0, false, false},
        {TSaveStep::stRecordNamed, 0, true, true},        {TSaveStep::stTargetWriting, 65536, true, true},
        {TSaveStep::stTargetTruncated, 0, true, false},   {TSaveStep::stTargetSynced, 0, true, false},
        {TSaveStep::stBackupRemoved, 0, true, false},     {TSaveStep::stRecordRemoved, 0, true, false},
    };
    for (const bool longer : {true, false}) {
        const std::string fresh = longer ? new_ : Lines('A', 1000);
        for (const Step& s : steps) {
            for (const char* reach : {"doc.txt", "link.txt", "elsewhere/far.txt"}) {
                SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(s.Step)
                                                  << (longer ? ", longer" : ", shorter") << ", opened as " << reach);
                const std::string file = Prepare();
                KillSaveAt(file, s.Step, s.Bytes, fresh);
                Start();
                Open(Path(reach));
                EXPECT_TRUE(ui_.TaskDialogs.empty()) << "nothing to ask";
                const std::string expected = s.New ? fresh : old_;
                for (const char* name : {"doc.txt", "link.txt", "elsewhere/far.txt"}) {
                    EXPECT_TRUE(ReadBytes(Path(name)) == expected) << name;
                }
                EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
                // The lock files the killed save left go where the opening
                // looks: beside the name it opened and in the cache folder.
                for (const std::string& lock : Ours(".vor-lock-")) {
                    EXPECT_NE(std::filesystem::path(lock).parent_path(), std::filesystem::path(Path(reach)).parent_path())
                        << lock;
                    EXPECT_NE(std::filesystem::path(lock).parent_path(), std::filesystem::path(Path("cache"))) << lock;
                }
                const TPropClass& document = W().Document(S().AktTextfenster);
                EXPECT_EQ(document.FileName, Path(reach));
                EXPECT_TRUE(Text(S().AktTextfenster) == AsLoaded(expected));
                EXPECT_FALSE(Current()->GetModified());
                EXPECT_EQ(StatusLabel(6), s.Finishes ? QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen: ") +
                                                           QString::fromStdString(Path(reach))
                                                     : QString::fromStdString(Path(reach)));
                // Each row starts afresh, whatever this one left.
                Clean();
            }
        }
    }
}

// What happened to the file after the kill, and every answer: a file
// changed since keeps the change by default, a damaged one gets its old
// content back by default, a save that could not be finished is tried
// again by default, Restore keeps a copy of what it replaces, and a file
// made anew is not asked about. Every question says what the file holds;
// deleting the copies is offered only where it holds one content whole.
TEST_F(SaveRecoveryTest, WhatHappenedSinceDecidesTheQuestionAndNoAnswerCostsACopy) {
    enum TSince { Changed, Damaged, MadeAnew, Unfinished };
    enum TAnswer { Default, Restore, OpenAsItIs, Delete, Closed };
    const std::string changed = "another program's work\n";
    for (const TSince since : {Changed, Damaged, MadeAnew, Unfinished}) {
        for (const TAnswer answer : {Default, Restore, OpenAsItIs, Delete, Closed}) {
            for (const char* reach : {"doc.txt", "elsewhere/far.txt"}) {
                if (since == MadeAnew && (answer != Default || std::string(reach) != "doc.txt")) continue;
                // Not offered while the file holds neither content whole.
                if (answer == Delete && since != Unfinished) continue;
                SCOPED_TRACE(::testing::Message() << "since " << since << ", answer " << answer << ", opened as "
                                                  << reach);
                const std::string file = Prepare();
                std::string left;
                if (since == Damaged) {
                    left = MakeDamaged(file);
                } else if (since == Unfinished) {
                    // Its new content complete beside the untouched file;
                    // the opening cannot make room for it (a full disk).
                    KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, new_);
                    left = old_;
                } else {
                    // Its new content complete beside it, but the file no
                    // longer what the copy left.
                    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
                    if (since == MadeAnew)
                        for (const char* name : {"doc.txt", "link.txt", "elsewhere/far.txt"})
                            std::filesystem::remove(Path(name));
                    WriteBytes(file, changed);  // through its inode: every link sees it
                    left = changed;
                }
                const std::vector<std::string> before = SaveFiles();
                const std::string backup = Backups().at(0);
                const std::string fresh = Ours(".vor-new-").at(0);
                Start();
                const bool asked = since != MadeAnew;
                const int press[] = {FakeUiServices::kDefaultAnswer, mrRestoreBackup, mrOpenDamaged, mrDeleteBackup,
                                     mrCancel};
                if (asked) ui_.TaskAnswers = {press[answer]};
                if (since == Unfinished) {
                    detail::SaveCalls().Allocate = [](int, off_t) {
                        errno = ENOSPC;
                        return -1;
                    };
                    // The disk has room again for the answer.
                    ui_.OnTaskDialog = [](const TTaskDialogRequest&) { detail::SaveCalls() = detail::SystemSaveCalls(); };
                }
                Open(Path(reach));
                ui_.OnTaskDialog = nullptr;
                detail::SaveCalls() = detail::SystemSaveCalls();
                EXPECT_TRUE(ui_.Drained());
                const bool restores = asked && (answer == Restore || (answer == Default && since == Damaged));
                const bool deletes = answer == Delete;
                const bool keeps = asked && !restores && !deletes;
                const bool opens = !(asked && answer == Closed);
                // Restore copies what the file holds unless that is the
                // old content already.
                const bool copied = restores && since != Unfinished;
                const std::string heading = since == Damaged ? "Beschädigte Datei" : "Unterbrochenes Speichern";
                if (asked) {
                    ASSERT_GE(ui_.TaskDialogs.size(), 1u);
                    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
                    EXPECT_EQ(question.Caption, QStringLiteral("Datei öffnen"));
                    // What happened, not what an answer does.
                    EXPECT_EQ(question.Title, since == Damaged ? QStringLiteral("Beschädigte Datei")
                                                               : QStringLiteral("Unterbrochenes Speichern"));
                    EXPECT_EQ(question.DefaultButton, since == Damaged ? mrRestoreBackup : mrOpenDamaged);
                    EXPECT_EQ(question.Buttons, std::vector<int>{mrCancel}) << "closing it is Cancel";
                    std::vector<std::pair<QString, int>> custom;
                    for (const TTaskDialogButton& b : question.CustomButtons) custom.emplace_back(b.Caption, b.ModalResult);
                    std::vector<std::pair<QString, int>> offered{
                        {QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                        {since == Damaged ? QStringLiteral("Beschädigt öffnen") : QStringLiteral("Unverändert öffnen"),
                         mrOpenDamaged}};
                    if (since == Unfinished) offered.emplace_back(QStringLiteral("Sicherung löschen"), mrDeleteBackup);
                    EXPECT_EQ(custom, offered);
                    const std::string text = question.Text.toStdString();
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(Path(reach)))) << text;
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup))) << text;
                    // The new content, complete or not, is a copy like the
                    // backup: named, and so are the answers that remove it.
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(fresh))) << text;
                    EXPECT_TRUE(question.Text.contains(QStringLiteral("Danach werden ") + QString::fromStdString(backup) +
                                                       QStringLiteral(" und ") + QString::fromStdString(fresh) +
                                                       QStringLiteral(" gelöscht.")))
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("und löscht ") + QString::fromStdString(backup)),
                              since == Unfinished)
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("Löschen wird nicht angeboten")), since != Unfinished)
                        << text;
                    // What the file holds.
                    EXPECT_EQ(question.Text.contains(QStringLiteral("Die Datei enthält ihren vorherigen Inhalt vollständig.")),
                              since == Unfinished)
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("weder ihren vorherigen noch den neuen Inhalt")),
                              since != Unfinished)
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("sie ist wahrscheinlich beschädigt")), since == Damaged)
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("seitdem wurde sie geändert")), since == Changed)
                        << text;
                    EXPECT_EQ(question.Text.contains(QStringLiteral("Es konnte beim Öffnen nicht abgeschlossen werden")),
                              since == Unfinished)
                        << text;
                } else {
                    EXPECT_TRUE(ui_.TaskDialogs.empty());
                }
                // The file's content, through every link left.
                const std::string now = ReadBytes(file);
                EXPECT_TRUE(now == (restores ? old_ : left));
                if (since != MadeAnew) {
                    EXPECT_TRUE(ReadBytes(Path("elsewhere/far.txt")) == now);
                }
                // Which copies exist.
                const std::vector<std::string> copies = Ours(".vor-replaced-");
                EXPECT_EQ(copies.size(), copied ? 1u : 0u);
                if (copied) {
                    EXPECT_TRUE(ReadBytes(copies.at(0)) == left) << "what Restore replaced is kept";
                    ASSERT_EQ(ui_.Titles(), (std::vector<std::string>{heading, "Wiederhergestellt"}));
                    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QString::fromStdString(copies[0])));
                } else if (asked) {
                    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{heading});
                }
                if (keeps || !asked) {
                    EXPECT_EQ(SaveFiles(), before) << "the save's files stay";
                    EXPECT_TRUE(ReadBytes(backup) == old_);
                } else {
                    EXPECT_EQ(SaveFiles(), copies) << "nothing of the save is left";
                }
                if (opens) {
                    EXPECT_EQ(W().Document(0).FileName, Path(reach));
                    EXPECT_TRUE(Text(0) == AsLoaded(now));
                    // A file opened as it is, with its backup kept, is not
                    // shown as what the person last saved.
                    EXPECT_EQ(Current()->GetModified(), keeps);
                    EXPECT_EQ(StatusLabel(4), keeps ? QStringLiteral("Geändert") : QStringLiteral("Unverändert"));
                    EXPECT_EQ(W().Document(0).KeptBackup, keeps ? backup : std::string());
                    EXPECT_EQ(W().Document(0).KeptNewContent, keeps && since != Damaged ? fresh : std::string());
                } else {
                    EXPECT_EQ(W().DocumentCount(), 1);
                    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
                }
                Clean();
            }
        }
    }
}

// Opened as it is and knowingly saved: no later opening asks about that
// save again, and its backup stays where the save question said.
TEST_F(SaveRecoveryTest, AKnowingSaveOfADamagedFileEndsTheQuestionsAndKeepsTheBackup) {
    for (const char* reach : {"doc.txt", "link.txt", "elsewhere/far.txt"}) {
        SCOPED_TRACE(reach);
        const std::string file = Prepare();
        const std::string left = MakeDamaged(file);
        const std::string backup = Backups().at(0);
        Start();
        ui_.TaskAnswers = {mrOpenDamaged};
        Open(Path(reach));
        EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QLatin1Char('*') + QFileInfo(QString::fromStdString(reach)).fileName());
        // Ctrl+S: asked first (No the default); No writes nothing.
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Save();
        ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
        EXPECT_EQ(question.DefaultButton, mrNo);
        EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup)));
        EXPECT_TRUE(question.Text.contains(QStringLiteral("nicht mehr nach ihr gefragt")));
        EXPECT_TRUE(ReadBytes(file) == left);
        EXPECT_TRUE(Current()->GetModified());
        // Yes writes the file; the backup of the old content stays.
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {mrYes};
        Type(QStringLiteral("repaired "));
        Save();
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
        EXPECT_FALSE(Current()->GetModified());
        EXPECT_EQ(StatusLabel(4), QStringLiteral("Unverändert"));
        const std::string saved = ReadBytes(file);
        EXPECT_EQ(saved.substr(0, 9), "repaired ");
        EXPECT_EQ(Backups(), std::vector<std::string>{backup});
        EXPECT_TRUE(ReadBytes(backup) == old_);
        // Saved once, the document asks no more; nor does any opening.
        ui_.TaskDialogs.clear();
        Type(QStringLiteral("x"));
        Save();
        for (const char* name : {"doc.txt", "link.txt", "elsewhere/far.txt"}) Open(Path(name));
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(Backups(), std::vector<std::string>{backup});
        EXPECT_EQ(ReadBytes(file).substr(0, 10), "repaired x");
        EXPECT_TRUE(ui_.Drained());
        Clean();
    }
}

TEST_F(SaveRecoveryTest, ASaveFinishedAtStartUpIsToldInTheStatusBar) {
    const std::string file = Prepare();
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
    Start({QString::fromStdString(file)});
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_TRUE(ReadBytes(file) == new_);
    EXPECT_TRUE(ReadBytes(Path("link.txt")) == new_);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_EQ(StatusLabel(6), "Das unterbrochene Speichern wurde abgeschlossen: " + QString::fromStdString(file));
}

// An opening that leaves a save alone says so in the status bar, naming
// the file: a save that may still run (its process lives, as after a save
// that failed in another instance that still runs), or one whose files it
// may not read. Files of a user who may not write the file (as root, who
// reads every file, given to such a user) are no save of it: left
// unchanged, and nothing is said of them.
TEST_F(SaveRecoveryTest, ASaveLeftAloneIsToldInTheStatusBar) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "may still run" : "cannot be read");
        const std::string file = Prepare();
        KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        const std::string left = ReadBytes(file);
        std::optional<test::THoldingChild> live;
        if (running) {
            live.emplace(test::THoldingChild::Living());
            ASSERT_TRUE(live->Ready());
            usleep(20000);
        }
        // The save's files (its lock files held no lock once it was
        // killed: the opening removes them).
        for (const std::string& name : SaveFiles()) {
            std::optional<journal::TEntry> entry = journal::ParseLeaf(std::filesystem::path(name).filename().string());
            ASSERT_TRUE(entry.has_value());
            if (running) {
                journal::TSaveId id = entry->Id();
                id.Pid = static_cast<uint64_t>(live->Pid());
                const std::string renamed =
                    journal::NameFor(std::filesystem::path(name).parent_path().string(), entry->Stem, entry->Kind, id);
                std::filesystem::rename(name, renamed);
                ASSERT_EQ(utimensat(AT_FDCWD, renamed.c_str(), nullptr, 0), 0);  // written after the process started
            } else if (geteuid() == 0) {
                // Another user's files (as root, all are readable: the
                // file must not be this user's or its owner's).
                ASSERT_EQ(chown(name.c_str(), 4714, 4714), 0);
            } else {
                ASSERT_EQ(chmod(name.c_str(), 0), 0);
            }
        }
        const std::vector<std::string> files = SaveFiles();
        Start();
        // Another user's save keeps its note in that user's cache folder:
        // it is found beside the file.
        const std::string opened = running ? Path("elsewhere/far.txt") : file;
        if (live) {
            ASSERT_TRUE(live->StillHolds()) << "the process of the save, before the opening";
        }
        Open(opened);
        if (live) {
            ASSERT_TRUE(live->StillHolds()) << "the process of the save, all through the opening";
        }
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_TRUE(ReadBytes(file) == left);
        EXPECT_EQ(SaveFiles(), files);
        EXPECT_FALSE(Current()->GetModified());
        const QString notice = StatusLabel(6);
        const bool foreign = !running && geteuid() == 0;
        if (foreign) {
            EXPECT_EQ(notice, QString::fromStdString(opened));
        } else {
            EXPECT_TRUE(notice.contains(QString::fromStdString(opened))) << notice.toStdString();
        }
        EXPECT_EQ(notice.contains(QStringLiteral("läuft möglicherweise noch")), running) << notice.toStdString();
        EXPECT_EQ(notice.contains(QStringLiteral("können nicht gelesen oder entfernt werden")), !running && !foreign)
            << notice.toStdString();
        live.reset();
        for (const std::string& name : files) chmod(name.c_str(), 0600);
        Clean();
    }
}

// "Sicherung löschen" that cannot remove the backup says so, and the file
// opens as it is with the backup kept.
TEST_F(SaveRecoveryTest, ADeleteThatFailsSaysSo) {
    const std::string file = Prepare();
    const std::string left = MakeDamaged(file);
    const std::string backup = Backups().at(0);
    Start();
    ui_.TaskAnswers = {mrDeleteBackup};
    static std::string refused;
    refused = std::filesystem::path(backup).filename().string();  // the name in its folder
    detail::SaveCalls().Unlink = [](int dir, const char* path) {
        if (refused != path) return ::unlinkat(dir, path, 0);
        errno = EPERM;
        return -1;
    };
    Open(file);
    detail::SaveCalls() = detail::SystemSaveCalls();
    ASSERT_EQ(ui_.Titles(), (std::vector<std::string>{"Beschädigte Datei", "Löschfehler"}));
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QString::fromStdString(backup)));
    EXPECT_TRUE(ReadBytes(backup) == old_);
    EXPECT_TRUE(ReadBytes(file) == left);
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_EQ(W().Document(0).KeptBackup, backup);
    EXPECT_TRUE(Current()->GetModified());
}

TEST_F(SaveRecoveryTest, AKilledOrdinarySaveAsksNothingAndItsLeftoverGoesAtTheNextOpening) {
    const std::string file = MakeFile("doc.txt", old_);
    KillSaveAt(file, test::TSaveStep::stTempWriting, 262144, new_);
    EXPECT_TRUE(ReadBytes(file) == old_);
    ASSERT_EQ(Ours(".vor-save-").size(), 1u);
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

// A failed save that could not put the old content back keeps both
// copies and names them; with both, the next opening knows each block of
// the file and finishes what the person saved, without a question.
TEST_F(SaveRecoveryTest, AFailedSaveThatCouldNotPutTheOldContentBackIsFinishedAtTheNextOpening) {
    const std::string file = Prepare();
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("x"));
    const std::string saved = "x" + old_;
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
    ASSERT_EQ(Ours(".vor-new-").size(), 1u);
    const std::string fresh = Ours(".vor-new-")[0];
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(backup)));
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(fresh)));
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_TRUE(ReadBytes(backup) == old_);
    EXPECT_TRUE(ReadBytes(fresh) == saved);
    EXPECT_FALSE(ReadBytes(file) == old_);

    ui_.TaskDialogs.clear();
    Open(Path("elsewhere/far.txt"));
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_TRUE(ReadBytes(file) == saved);
    EXPECT_TRUE(ReadBytes(Path("link.txt")) == saved);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
}

// A restore that fails keeps every copy and names each one: the backup,
// and the copy of what the file held once that was made; the file opens as
// it is, and the next opening asks again.
TEST_F(SaveRecoveryTest, ARestoreThatFailsSaysSoAndKeepsEveryCopy) {
    // Copying what the file holds goes by pwrite, the restore's own new
    // content by write.
    for (const unsigned calls : {unsigned{test::fcPWrite}, unsigned{test::fcWrite}}) {
        const bool copied = calls == test::fcWrite;
        SCOPED_TRACE(copied ? "the restore's write fails" : "the copy fails");
        const std::string file = Prepare();
        const std::string damaged = MakeDamaged(file);
        Start();
        ui_.TaskAnswers = {mrRestoreBackup};
        {
            test::TFaultySaveCalls fault({calls, 0, true});
            Open(file);
        }
        ASSERT_EQ(ui_.Titles(), (std::vector<std::string>{"Beschädigte Datei", "Schreibfehler"}));
        EXPECT_EQ(ui_.TaskDialogs[1].Caption, QStringLiteral("Datei öffnen"));
        ASSERT_EQ(Backups().size(), 1u);
        EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QString::fromStdString(Backups()[0])));
        EXPECT_TRUE(ReadBytes(Backups()[0]) == old_);
        const std::vector<std::string> copies = Ours(".vor-replaced-");
        ASSERT_EQ(copies.size(), copied ? 1u : 0u);
        if (copied) {
            EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QString::fromStdString(copies[0])));
            EXPECT_TRUE(ReadBytes(copies[0]) == damaged);
        }
        EXPECT_TRUE(ReadBytes(file) == damaged);
        // The file opens as it is, marked.
        EXPECT_EQ(W().Document(0).FileName, file);
        EXPECT_EQ(W().Document(0).KeptBackup, Backups()[0]);
        EXPECT_TRUE(Current()->GetModified());
        window_.reset();
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {mrCancel};
        Start();
        Open(file);
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"}) << "asked again";
        Clean();
    }
}

TEST_F(SaveRecoveryTest, AFolderThatCannotBeSyncedAfterTheRenameIsSavedWithAWarning) {
    const std::string file = MakeFile("doc.txt", old_);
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
