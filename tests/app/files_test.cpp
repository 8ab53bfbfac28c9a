// Opening, reading, dropping, saving and the encodings as a person uses
// them: the open and save commands with scripted dialogs, files on disk
// compared byte for byte.

#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "app/files/recent_menu.h"
#include "app/frame/tab_row.h"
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

TEST_F(OpenTest, TabsBecomeSpacesWhenThePresetSaysSo) {
    Start();
    S().AktuellesPreset().TabZuLeerOeffnen = true;
    S().AktuellesPreset().Tabweite = 4;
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
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        Start();
        W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/stored.txt"));
        S().AktuellesPreset().ZuletztGeoeffnetLoeschen = clear;
        W().close();
        window_.reset();
        Start();
        EXPECT_EQ(W().RecentFiles()->Caption(0), clear ? QString() : QStringLiteral("/stored.txt"));
        window_.reset();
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
