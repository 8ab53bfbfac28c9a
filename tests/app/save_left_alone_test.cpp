// A document whose opening left a stopped save of its file alone (one that
// may still run, one whose lock something else blocks, one whose files
// cannot be read or are another user's): its text may be what a stopped
// copy left. It says so in its status panel for as long as it shows that
// text, whatever was opened after it, and its first save (Ctrl+S, or
// closing with saving) looks at that save again before anything is
// written: ended since, it asks as an opening does, saying that the text
// was read while the save was not finished; still there, it asks whether
// to write anyway. The file and every copy stay as they are until an
// answer says otherwise.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QRegularExpression>

#include "app/files/save_recovery.h"
#include "support/child_process.h"
#include "support/holding_child.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace left_alone {

// How the opening finds the save and leaves it alone.
enum class TLeft {
    Stopped,     // its program stopped while it copies over the file: its files locked
    Process,     // its process lives on (a failed save of an instance that still runs)
    Blocked,     // something else lies under the name of the file's lock file
    Unreadable,  // its record cannot be read
};

// The hook every wait for the save lock calls, for the time of a scope.
class TGiveUpWaiting {
public:
    TGiveUpWaiting() : program_(SetSaveLockWaiting([](const std::string&, int64_t, const std::string&) { return false; })) {}
    ~TGiveUpWaiting() { SetSaveLockWaiting(std::move(program_)); }
    TGiveUpWaiting(const TGiveUpWaiting&) = delete;
    TGiveUpWaiting& operator=(const TGiveUpWaiting&) = delete;

private:
    TVorSaveLockWaiting program_;
};

class SaveLeftAloneTest : public SaveRecoveryTest {
protected:
    void TearDown() override {
        End();
        SaveRecoveryTest::TearDown();
    }

    // A save of the file, left alone by the next opening as `left` says.
    void Leave(const std::string& file, TLeft left) {
        left_ = left;
        if (left == TLeft::Stopped) {
            // Held once it has copied 256 KiB over the file: told to go on,
            // it finishes.
            held_.emplace([&](const test::THoldingChild::TPause& pause) {
                test::PauseSaveAt(pause, test::TSaveStep::stTargetWriting, false, 262144);
                WriteDocumentFile(file, new_, "UTF8");
                return 0;
            });
            ASSERT_TRUE(held_->Ready()) << "set-up error: the save was not held while it copies over the file";
            return;
        }
        KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        switch (left) {
        case TLeft::Process: {
            held_.emplace(test::THoldingChild::Living());
            ASSERT_TRUE(held_->Ready()) << "set-up error: no process of the save's";
            // The save's files carry that process's id, written after it
            // started.
            for (const std::string& name : SaveFiles()) {
                std::optional<journal::TEntry> entry = journal::ParseLeaf(std::filesystem::path(name).filename().string());
                ASSERT_TRUE(entry.has_value());
                journal::TSaveId id = entry->Id();
                id.Pid = static_cast<uint64_t>(held_->Pid());
                const std::string renamed =
                    journal::NameFor(std::filesystem::path(name).parent_path().string(), entry->Stem, entry->Kind, id);
                std::filesystem::rename(name, renamed);
                ASSERT_EQ(::utimensat(AT_FDCWD, renamed.c_str(), nullptr, 0), 0);
            }
            break;
        }
        case TLeft::Blocked: {
            // This user's own file: its lock file lies in the meeting folder alone.
            const fileio::TCheckedFile checked(file);
            planted_ = journal::LockFileName(Path("locks"), checked.Key);
            ::unlink(planted_.c_str());
            ASSERT_EQ(::mkdir(planted_.c_str(), 0700), 0) << planted_;
            break;
        }
        case TLeft::Unreadable: {
            // A record this user cannot read: a pipe in its place where this
            // user may read every file (root), else one without permission.
            const std::vector<std::string> records = Ours(".vor-record-");
            ASSERT_EQ(records.size(), 1u);
            record_ = records[0];
            recordBytes_ = ReadBytes(record_);
            struct stat st {};
            ASSERT_EQ(::stat(record_.c_str(), &st), 0);
            recordMode_ = st.st_mode & 07777;
            if (::geteuid() == 0) {
                ASSERT_EQ(::unlink(record_.c_str()), 0);
                ASSERT_EQ(::mkfifo(record_.c_str(), 0600), 0);
            } else {
                ASSERT_EQ(::chmod(record_.c_str(), 0), 0);
            }
            break;
        }
        case TLeft::Stopped: break;
        }
    }

    // The save left alone ends: its program killed, the thing under the
    // lock file's name removed, its files readable or this user's again.
    void End() {
        if (held_) held_->Kill();
        held_.reset();
        if (!planted_.empty()) ::rmdir(planted_.c_str());
        planted_.clear();
        if (!record_.empty()) {
            if (::geteuid() == 0) {
                ::unlink(record_.c_str());
                WriteBytes(record_, recordBytes_);
            }
            ::chmod(record_.c_str(), recordMode_);
            record_.clear();
        }
    }

    // The save stopped while it copies goes on and finishes.
    void Finish() {
        ASSERT_EQ(left_, TLeft::Stopped);
        ASSERT_TRUE(held_.has_value());
        ASSERT_TRUE(held_->StillHolds()) << "the save stopped while it copies, until it is told to go on";
        const int status = held_->LetGo();
        held_.reset();
        ASSERT_EQ(status, 0) << "the save, told to go on, finishes";
    }

    // Whether the process of the save left alone (stopped while it copies,
    // or living on) is still there, where it has one: a set-up error where
    // it has gone.
    ::testing::AssertionResult StillLeft() { return held_ ? held_->StillHolds() : ::testing::AssertionSuccess(); }

    // The status label that names the current document's file.
    QString NameLabel() {
        TVorEdit* edit = Current();
        TTabRow* row = edit->parentWidget() == W().TabControl2()->Client() ? W().TabControl2() : W().TabControl1();
        return row->StatusLabel(6)->text();
    }

    TLeft left_ = TLeft::Stopped;
    std::optional<test::THoldingChild> held_;
    std::string planted_;
    std::string record_, recordBytes_;
    mode_t recordMode_ = 0600;
};

struct TRow {
    const char* Name;
    TLeft Left;
    const char* Notice;  // the key words of the opening's notice
    const char* Why;     // what the question says of the save still left alone
    bool WritesAnyway;   // Ja to that question writes the file (no lock stands in the way)
};

const TRow kRows[] = {
    {"stopped while it copies", TLeft::Stopped, "Ein Speichern läuft möglicherweise noch und wurde beim Öffnen nicht "
     "angetastet", "Es läuft möglicherweise noch (seine Dateien sind gesperrt, oder sein Prozess läuft noch)", false},
    {"its process lives on", TLeft::Process, "Ein Speichern läuft möglicherweise noch und wurde beim Öffnen nicht "
     "angetastet", "Es läuft möglicherweise noch (seine Dateien sind gesperrt, oder sein Prozess läuft noch)", true},
    {"its lock blocked", TLeft::Blocked, "Ein unterbrochenes Speichern wurde beim Öffnen nicht abgeschlossen",
     "Es kann nicht abgeschlossen werden: Unter dem Namen der Sperrdatei liegt etwas anderes als eine Sperrdatei "
     "(ein Ordner): ", false},
    {"its files unreadable", TLeft::Unreadable, "Ein unterbrochenes Speichern wurde nicht bereinigt, seine Dateien "
     "können nicht gelesen oder entfernt werden", "Seine Dateien können nicht gelesen werden: Was es in der Datei "
     "hinterlassen hat, lässt sich nicht feststellen.", true},
};

bool HasButton(const TTaskDialogRequest& question, const char* caption) {
    for (const auto& button : question.CustomButtons)
        if (button.Caption == QString::fromUtf8(caption)) return true;
    return false;
}

TEST_F(SaveLeftAloneTest, TheFirstSaveLooksAtTheSaveLeftAloneAgainAndWritesNothingUnasked) {
    for (const TRow& row : kRows) {
        for (const bool ended : {true, false}) {
            for (const bool closing : {false, true}) {
                SCOPED_TRACE(::testing::Message() << row.Name << (ended ? ", ended meanwhile" : ", still there")
                                                  << (closing ? ", closed with saving" : ", Ctrl+S"));
                const std::string file = Prepare();
                Leave(file, row.Left);
                const std::string left = ReadBytes(file);
                ASSERT_EQ(Backups().size(), 1u);
                const std::string backup = Backups()[0];
                Start();
                // Closing needs a second document.
                if (closing) Open(MakeFile("other.txt", "anderes\n"));
                ASSERT_TRUE(StillLeft()) << "the save left alone, before the opening";
                Open(file);
                ASSERT_TRUE(StillLeft()) << "the save left alone, all through the opening";
                ASSERT_EQ(ui_.Titles(), std::vector<std::string>{});
                const QString path = QString::fromStdString(file);
                const QString notice = QString::fromUtf8(row.Notice);
                EXPECT_TRUE(NameLabel().startsWith(notice)) << NameLabel().toStdString();
                EXPECT_TRUE(NameLabel().endsWith(QStringLiteral(": ") + path)) << NameLabel().toStdString();
                EXPECT_EQ(Text(S().AktTextfenster), AsLoaded(left));
                if (ended) End();
                // The save's files as the person saves (a record that cannot
                // be read is no regular file).
                const std::vector<std::string> files = SaveFiles();
                std::vector<std::string> copies = Ours(".vor-new-");
                copies.push_back(backup);
                Type(QStringLiteral("neu "));
                // The default answer writes nothing.
                const auto save = [&] {
                    const TGiveUpWaiting giveUp;
                    if (closing)
                        Trigger("actDateiSchliessen");
                    else
                        Save();
                };
                ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
                if (closing) ui_.TaskAnswers.insert(ui_.TaskAnswers.begin(), mrYes);
                ASSERT_TRUE(StillLeft()) << "the save left alone, before the first save";
                save();
                ASSERT_TRUE(StillLeft()) << "the save left alone, all through the first save";
                ASSERT_EQ(ui_.TaskDialogs.size(), closing ? 2u : 1u);
                const TTaskDialogRequest& question = ui_.TaskDialogs.back();
                EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
                EXPECT_TRUE(question.Text.contains(path)) << question.Text.toStdString();
                EXPECT_TRUE(question.Text.contains(QString::fromStdString(backup))) << question.Text.toStdString();
                if (ended) {
                    // As at an opening, with what the text in the window is.
                    EXPECT_TRUE(question.Title == QStringLiteral("Beschädigte Datei") ||
                                question.Title == QStringLiteral("Unterbrochenes Speichern"))
                        << question.Title.toStdString();
                    EXPECT_TRUE(question.Text.contains(QStringLiteral(
                        "Der Text in diesem Fenster wurde gelesen, als es noch nicht abgeschlossen war")))
                        << question.Text.toStdString();
                    EXPECT_EQ(question.DefaultButton, mrCancel);
                    EXPECT_TRUE(HasButton(question, "Trotzdem speichern"));
                    EXPECT_TRUE(HasButton(question, "Wiederherstellen"));
                    EXPECT_FALSE(HasButton(question, "Sicherung löschen")) << "no copy goes before the text is written";
                } else {
                    EXPECT_EQ(question.Title, QStringLiteral("Speichern nicht abgeschlossen"));
                    EXPECT_TRUE(question.Text.contains(QString::fromUtf8(row.Why))) << question.Text.toStdString();
                    EXPECT_TRUE(question.Text.contains(QStringLiteral(
                        "Der Text in diesem Fenster wurde gelesen, als es noch nicht abgeschlossen war: Er ist "
                        "womöglich weder ihr vorheriger noch der neue Inhalt vollständig.")))
                        << question.Text.toStdString();
                    EXPECT_EQ(question.DefaultButton, mrNo);
                }
                EXPECT_TRUE(ReadBytes(file) == left) << "nothing written";
                EXPECT_EQ(SaveFiles(), files);
                EXPECT_TRUE(ReadBytes(backup) == old_);
                EXPECT_EQ(W().DocumentCount(), closing ? 2 : 1) << "not closed";
                EXPECT_TRUE(Current()->GetModified());
                EXPECT_TRUE(NameLabel().startsWith(notice)) << "the notice stays: " << NameLabel().toStdString();

                // The answer that writes: the file takes the text, and every
                // copy stays.
                ui_.TaskDialogs.clear();
                ui_.TaskAnswers = {ended ? mrOpenDamaged : mrYes};
                if (closing) ui_.TaskAnswers.insert(ui_.TaskAnswers.begin(), mrYes);
                ASSERT_TRUE(StillLeft()) << "the save left alone, before the save that writes";
                save();
                ASSERT_TRUE(StillLeft()) << "the save left alone, all through the save that writes";
                const bool written = ended || row.WritesAnyway;
                if (written) {
                    EXPECT_EQ(ui_.Titles().size(), closing ? 2u : 1u);
                    EXPECT_TRUE(ReadBytes(file) == "neu " + left);
                    EXPECT_EQ(W().DocumentCount(), 1);
                    if (!closing) {
                        EXPECT_FALSE(Current()->GetModified());
                        EXPECT_EQ(NameLabel(), path) << "the notice is over";
                    }
                } else {
                    // Its lock stands in the way, until it is given up or
                    // the thing is removed: the save fails and says so.
                    ASSERT_EQ(ui_.TaskDialogs.size(), closing ? 3u : 2u);
                    EXPECT_EQ(ui_.TaskDialogs.back().Title, row.Left == TLeft::Blocked
                                                                ? QStringLiteral("Speichern blockiert")
                                                                : QStringLiteral("Datei belegt"));
                    EXPECT_TRUE(ReadBytes(file) == left);
                    EXPECT_TRUE(NameLabel().startsWith(notice)) << NameLabel().toStdString();
                }
                for (const std::string& copy : copies) EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
                EXPECT_TRUE(ReadBytes(backup) == old_);
                EXPECT_TRUE(ui_.Drained());
                if (ended && !closing) {
                    // Saved over knowingly: no opening asks about that save
                    // again, and its copies stay.
                    Open(file);
                    EXPECT_EQ(ui_.Titles().size(), 1u);
                    EXPECT_TRUE(std::filesystem::exists(backup));
                }
                End();
                Clean();
            }
        }
    }
}

// What became of a save stopped while it copies, between the opening that
// left it alone and the first save of the text read meanwhile: finished,
// killed, still running, ended with its lock blocked, or settled since (by
// this window's own Restore, by another instance's, or by an answer at
// another opening of the file in this window). Whatever it is, the
// question says that the text was read while the save was not finished
// and what the file holds now (what this window did, where it settled the
// save), names every file of the save that is there (and none that is
// not), and its default writes nothing. The answer that writes keeps every
// copy, and a copy of what the file held where it was written since the
// text was read.
TEST_F(SaveLeftAloneTest, TheFirstSaveSaysTheTextWasReadDuringASaveWhateverBecameOfIt) {
    enum TBecame {
        Finished,
        Killed,
        Running,
        Blocked,
        RestoredHere,              // killed; this window's save answered Restore
        RestoredHereWrittenSince,  // the same, then another program wrote the file
        RestoredElsewhere,         // killed; another instance restored it
        RestoredByAnotherOpening,  // killed, its new content damaged; opened again here, answered Restore
        RemovedByAnotherOpening,   // killed, saved over by another instance; opened again here, answered Delete
    };
    struct TBecameRow {
        const char* Name;
        TBecame Became;
        const char* Title;
        const char* Holds;  // what the question says the file holds now (and how the save ended, where it left no file)
        int Write;          // the answer that writes
        bool Written;       // it writes the file (no lock stands in the way)
    };
    const char* const mixture = "Die Datei enthält weder ihren vorherigen noch den neuen Inhalt vollständig, sondern "
                                "stellenweise den einen, stellenweise den anderen; sie ist wahrscheinlich beschädigt.";
    const char* const finishedOrElsewhere =
        "Es wurde abgeschlossen, oder ein anderes Fenster hat es bereinigt. Die Datei wurde geschrieben, seit der Text "
        "gelesen wurde: Sie enthält den neuen Inhalt jenes Speicherns vollständig, wenn es abgeschlossen wurde, sonst, "
        "was danach in sie geschrieben wurde.";
    const char* const restoredNotChanged = "Der vorherige Inhalt der Datei wurde zurückgeschrieben, und seine Dateien "
                                           "wurden gelöscht. Die Datei enthält den wiederhergestellten vorherigen "
                                           "Inhalt vollständig und wurde seitdem nicht geändert.";
    const std::string restoredHere = std::string("In diesem Fenster wurde \u201EWiederherstellen\u201C gewählt: ") +
                                     restoredNotChanged;
    const std::string restoredChanged =
        "In diesem Fenster wurde \u201EWiederherstellen\u201C gewählt: Der vorherige Inhalt der Datei wurde "
        "zurückgeschrieben, und seine Dateien wurden gelöscht. Seit dem Wiederherstellen wurde die Datei geschrieben, "
        "von einem anderen Programm oder durch Speichern: Sie enthält, was danach in sie geschrieben wurde.";
    const std::string restoredThere =
        std::string("Als die Datei in einem weiteren Fenster geöffnet wurde, wurde dort \u201EWiederherstellen\u201C "
                    "gewählt: ") +
        restoredNotChanged;
    const char* const removedThere = "Als die Datei in einem weiteren Fenster geöffnet wurde, wurde dort \u201ESicherung "
                                     "löschen\u201C gewählt: Seine Dateien wurden gelöscht, die Datei blieb, wie sie "
                                     "war. Die Datei enthält ihren vorherigen Inhalt vollständig und wurde seitdem "
                                     "nicht geändert.";
    const char* const ended = "Speichern inzwischen beendet";
    const TBecameRow rows[] = {
        {"finished", Finished, ended, finishedOrElsewhere, mrYes, true},
        {"killed", Killed, "Beschädigte Datei", mixture, mrOpenDamaged, true},
        {"still running", Running, "Speichern nicht abgeschlossen",
         "und kann die Datei weiter schreiben: Was sie jetzt enthält, lässt sich nicht feststellen.", mrYes, false},
        {"blocked", Blocked, "Speichern nicht abgeschlossen", mixture, mrYes, false},
        {"restored in this window", RestoredHere, ended, restoredHere.c_str(), mrYes, true},
        {"restored in this window, written since", RestoredHereWrittenSince, ended, restoredChanged.c_str(), mrYes, true},
        {"restored by another instance", RestoredElsewhere, ended, finishedOrElsewhere, mrYes, true},
        {"restored at another opening here", RestoredByAnotherOpening, ended, restoredThere.c_str(), mrYes, true},
        {"removed at another opening here", RemovedByAnotherOpening, ended, removedThere, mrYes, true},
    };
    const QString read = QStringLiteral("Der Text in diesem Fenster wurde gelesen, als es noch nicht abgeschlossen "
                                        "war: Er ist womöglich weder ihr vorheriger noch der neue Inhalt vollständig.");
    const std::string theirs = "was ein anderes Programm schrieb\n";
    // Every path in the test's folder a text names.
    const auto named = [&](const QString& text) {
        QStringList paths;
        const QRegularExpression path(QRegularExpression::escape(dir_.path()) + QStringLiteral("/[^\\s,;()]+"));
        for (auto match = path.globalMatch(text); match.hasNext();) {
            QString one = match.next().captured();
            while (one.endsWith(QLatin1Char('.'))) one.chop(1);
            paths << one;
        }
        return paths;
    };
    // Another instance's step, in a process of its own.
    const auto inAnotherInstance = [](const std::function<void()>& step) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                step();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    for (const TBecameRow& row : rows) {
        for (const bool writes : {false, true}) {
            // The default of the question about a settled save: once is enough.
            if (!writes && row.Became > RestoredHere) continue;
            SCOPED_TRACE(::testing::Message() << row.Name << (writes ? ", written" : ", the default"));
            const bool gone = row.Became != Killed && row.Became != Running && row.Became != Blocked;
            const std::string file = Prepare();
            Leave(file, row.Became == Blocked ? TLeft::Blocked : TLeft::Stopped);
            const std::string left = ReadBytes(file);
            ASSERT_TRUE(left != old_ && left != new_) << "a mixture is read";
            Start();
            ASSERT_TRUE(StillLeft()) << "the save left alone, before the opening";
            Open(file);
            ASSERT_TRUE(StillLeft()) << "the save left alone, all through the opening";
            ASSERT_EQ(ui_.Titles(), std::vector<std::string>{});
            EXPECT_EQ(Text(S().AktTextfenster), AsLoaded(left));
            ASSERT_EQ(Backups().size(), 1u);
            const std::string backup = Backups()[0];
            Type(QStringLiteral("neu "));
            if (row.Became == Finished) {
                Finish();
                ASSERT_TRUE(ReadBytes(file) == new_);
                ASSERT_EQ(SaveFiles(), std::vector<std::string>{}) << "a finished save leaves no file";
            }
            if (row.Became != Finished && row.Became != Running && row.Became != Blocked) End();
            // What the file holds once the save is settled, where it is.
            std::string settled = old_;
            switch (row.Became) {
            case RestoredHere:
            case RestoredHereWrittenSince:
                // The first save asks about the ended save, and Restore puts
                // the old content back, saving nothing.
                ui_.TaskAnswers = {mrRestoreBackup, FakeUiServices::kDefaultAnswer};
                Save();
                ASSERT_EQ(ui_.Titles(), (std::vector<std::string>{"Beschädigte Datei", "Wiederhergestellt"}));
                ASSERT_TRUE(ReadBytes(file) == old_);
                ASSERT_TRUE(Current()->GetModified());
                if (row.Became == RestoredHereWrittenSince) {
                    WriteBytes(file, theirs);
                    settled = theirs;
                }
                break;
            case RestoredElsewhere:
                inAnotherInstance([&] { RestoreSaveBackup(file, backup); });
                ASSERT_TRUE(ReadBytes(file) == old_);
                break;
            case RestoredByAnotherOpening:
            case RemovedByAnotherOpening:
                if (row.Became == RestoredByAnotherOpening) {
                    // Damaged since: the opening asks, and cannot finish it.
                    for (const std::string& name : Ours(".vor-new-")) {
                        std::string bytes = ReadBytes(name);
                        bytes[bytes.size() / 2] ^= 1;
                        WriteBytes(name, bytes);
                    }
                } else {
                    // Saved over by an instance that knew nothing of it: the
                    // file holds one content whole, and the opening offers
                    // to delete the copies.
                    SaveInAnotherInstance(file, old_);
                }
                ui_.TaskAnswers = {row.Became == RestoredByAnotherOpening ? mrRestoreBackup : mrDeleteBackup,
                                   FakeUiServices::kDefaultAnswer};
                Open(file);
                ASSERT_EQ(W().DocumentCount(), 2);
                ASSERT_GE(ui_.TaskDialogs.size(), 1u);
                ASSERT_TRUE(ReadBytes(file) == old_);
                W().TextfensterAnzeigen(0);
                ASSERT_EQ(S().AktTextfenster, 0);
                break;
            default: break;
            }
            if (row.Became >= RestoredHere) {
                ASSERT_EQ(Backups(), std::vector<std::string>{}) << "settled";
                ui_.TaskDialogs.clear();
            }
            const std::string before = ReadBytes(file);
            const std::vector<std::string> files = SaveFiles();
            ui_.TaskAnswers = {writes ? row.Write : FakeUiServices::kDefaultAnswer};
            {
                const TGiveUpWaiting giveUp;
                ASSERT_TRUE(StillLeft()) << "the save left alone, before the first save";
                Save();
                ASSERT_TRUE(StillLeft()) << "the save left alone, all through the first save";
            }
            ASSERT_GE(ui_.TaskDialogs.size(), 1u);
            const TTaskDialogRequest& question = ui_.TaskDialogs.front();
            const std::string told = question.Text.toStdString();
            EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
            EXPECT_EQ(question.Title, QString::fromUtf8(row.Title));
            EXPECT_TRUE(question.Text.contains(QString::fromStdString(file))) << told;
            EXPECT_TRUE(question.Text.contains(read)) << told;
            EXPECT_TRUE(question.Text.contains(QString::fromUtf8(row.Holds))) << told;
            // What this window did is told only where it did it.
            EXPECT_EQ(question.Text.contains(QStringLiteral("In diesem Fenster wurde")),
                      row.Became == RestoredHere || row.Became == RestoredHereWrittenSince)
                << told;
            EXPECT_EQ(question.Text.contains(QStringLiteral("in einem weiteren Fenster geöffnet")),
                      row.Became == RestoredByAnotherOpening || row.Became == RemovedByAnotherOpening)
                << told;
            // Every file of the save that is there is named, and nothing else
            // in the folder but the file.
            for (const std::string& one : files)
                if (one.find(".vor-note-") == std::string::npos && one.find(".vor-replaced-") == std::string::npos) {
                    EXPECT_TRUE(question.Text.contains(QString::fromStdString(one))) << one << " in " << told;
                }
            for (const QString& one : named(question.Text))
                EXPECT_TRUE(one.toStdString() == file || one.toStdString() == planted_ ||
                            std::find(files.begin(), files.end(), one.toStdString()) != files.end())
                    << one.toStdString() << " named in " << told;
            if (gone) {
                EXPECT_TRUE(question.Text.contains(QStringLiteral("keine seiner Dateien ist mehr vorhanden"))) << told;
                EXPECT_TRUE(question.Text.contains(QStringLiteral("Was sie jetzt enthält, wird vorher in einer Kopie "
                                                                  "neben ihr gesichert.")))
                    << told;
            } else {
                EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                        [](const std::string& one) { return one.find(".vor-note-") == std::string::npos; }),
                          3) << "backup, new content and record";
            }
            if (row.Became == Killed) {
                EXPECT_EQ(question.Buttons, std::vector<int>{mrCancel});
                EXPECT_TRUE(HasButton(question, "Wiederherstellen"));
                EXPECT_TRUE(HasButton(question, "Trotzdem speichern"));
                EXPECT_EQ(question.DefaultButton, mrCancel);
            } else {
                EXPECT_EQ(question.Buttons, (std::vector<int>{mrYes, mrNo}));
                EXPECT_TRUE(question.CustomButtons.empty());
                EXPECT_EQ(question.DefaultButton, mrNo);
            }
            if (row.Became == Running || row.Became == Blocked) {
                EXPECT_TRUE(question.Text.contains(QStringLiteral("Seine Dateien bleiben unverändert erhalten: die "
                                                                  "Sicherung ")))
                    << told;
            }
            if (!writes || !row.Written) {
                // Nothing written, nothing removed, no copy made.
                if (writes) {
                    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
                    EXPECT_EQ(ui_.TaskDialogs.back().Title, row.Became == Blocked ? QStringLiteral("Speichern blockiert")
                                                                                  : QStringLiteral("Datei belegt"));
                } else {
                    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
                }
                EXPECT_TRUE(ReadBytes(file) == before);
                EXPECT_EQ(SaveFiles(), files);
                EXPECT_TRUE(Current()->GetModified());
            } else {
                EXPECT_TRUE(ReadBytes(file) == "neu " + left);
                EXPECT_FALSE(Current()->GetModified());
                std::vector<std::string> remaining = files;
                if (gone) {
                    // What the file held is kept, and the copy named.
                    std::vector<std::string> kept = Ours(".vor-replaced-");
                    std::erase_if(kept, [&](const std::string& one) {
                        return std::find(files.begin(), files.end(), one) != files.end();
                    });
                    ASSERT_EQ(kept.size(), 1u);
                    EXPECT_TRUE(ReadBytes(kept[0]) == (row.Became == Finished ? new_ : settled));
                    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
                    EXPECT_EQ(ui_.TaskDialogs.back().Title, QStringLiteral("Kopie gesichert"));
                    EXPECT_TRUE(ui_.TaskDialogs.back().Text.contains(QString::fromStdString(kept[0])))
                        << ui_.TaskDialogs.back().Text.toStdString();
                    remaining.push_back(kept[0]);
                    std::sort(remaining.begin(), remaining.end());
                } else {
                    // Saved over knowingly: the note goes, the copies stay.
                    std::erase_if(remaining, [](const std::string& one) { return one.find(".vor-note-") != std::string::npos; });
                    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
                    EXPECT_TRUE(ReadBytes(Backups().at(0)) == old_);
                    EXPECT_TRUE(ReadBytes(Ours(".vor-new-").at(0)) == new_);
                }
                EXPECT_EQ(SaveFiles(), remaining);
            }
            EXPECT_TRUE(ui_.Drained());
            End();
            Clean();
        }
    }
}

// Before saving, Restore puts the old content back (a copy of what the
// file held kept) and saves nothing: the text stays in the window.
TEST_F(SaveLeftAloneTest, RestoreBeforeSavingPutsTheOldContentBackAndSavesNothing) {
    const std::string file = Prepare();
    Leave(file, TLeft::Process);
    const std::string left = ReadBytes(file);
    ASSERT_TRUE(StillLeft()) << "the save's process, before the opening";
    Start({QString::fromStdString(file)});
    ASSERT_TRUE(StillLeft()) << "the save's process, all through the opening";
    End();
    Type(QStringLiteral("neu "));
    ui_.TaskAnswers = {mrRestoreBackup, FakeUiServices::kDefaultAnswer};
    Save();
    ASSERT_EQ(ui_.Titles().size(), 2u);
    EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Wiederhergestellt"));
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.endsWith(QStringLiteral("Der Text in diesem Fenster wurde nicht gespeichert.")))
        << ui_.TaskDialogs[1].Text.toStdString();
    EXPECT_TRUE(ReadBytes(file) == old_);
    EXPECT_TRUE(Backups().empty());
    const std::vector<std::string> kept = Ours(".vor-replaced-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(ReadBytes(kept[0]) == left);
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_EQ(Text(0), "neu " + AsLoaded(left));
}

// A start with several files, the one whose save was left alone (or
// finished) first, in the middle or last: its notice shows on its document
// whenever that is the current one, in the single view and in both split
// views; the others show their names.
TEST_F(SaveLeftAloneTest, ANoticeShowsOnItsDocumentWhateverWasOpenedAfterIt) {
    struct TStart {
        int Files;
        int Stopped;  // its place among them
    };
    const TStart starts[] = {{2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}};
    for (const bool finished : {false, true}) {
        for (const TStart& start : starts) {
            SCOPED_TRACE(::testing::Message() << (finished ? "finished" : "left alone") << ", file " << start.Stopped + 1
                                              << " of " << start.Files);
            const std::string file = Prepare();
            if (finished)
                KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
            else
                Leave(file, TLeft::Process);
            QStringList args;
            for (int i = 0; i < start.Files; ++i)
                args << QString::fromStdString(i == start.Stopped ? file
                                                                  : MakeFile("plain" + std::to_string(i) + ".txt", "x\n"));
            ASSERT_TRUE(StillLeft()) << "the save's process, before the openings";
            Start(args);
            ASSERT_TRUE(StillLeft()) << "the save's process, all through the openings";
            ASSERT_EQ(W().DocumentCount(), start.Files);
            const QString notice = finished ? QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen: ")
                                            : QStringLiteral("Ein Speichern läuft möglicherweise noch und wurde beim "
                                                             "Öffnen nicht angetastet: ");
            const auto expectEachShowsItsOwn = [&](const char* view) {
                SCOPED_TRACE(view);
                for (int step = 0; step < start.Files; ++step) {
                    const int32_t current = S().AktTextfenster;
                    const QString name = QString::fromStdString(W().Document(current).FileName);
                    if (current == start.Stopped)
                        EXPECT_EQ(NameLabel(), notice + name);
                    else
                        EXPECT_EQ(NameLabel(), name);
                    Trigger("actAnsichtVor");
                }
            };
            // The first file named is the current document.
            EXPECT_EQ(S().AktTextfenster, 0);
            expectEachShowsItsOwn("single view");
            for (const char* split : {"actAnsichtNebeneinander", "actAnsichtUebereinander"}) {
                // The stopped one's document in the second pane, then in the
                // first.
                for (int z = 0; z < start.Files; ++z) {
                    Trigger("actAnsichtEinzelfenster");
                    W().TextfensterAnzeigen(z);
                    Trigger(split);
                    expectEachShowsItsOwn(split);
                }
            }
            Trigger("actAnsichtEinzelfenster");
            End();
            Clean();
        }
    }
}

}  // namespace left_alone
}  // namespace
}  // namespace vor::app::testing
