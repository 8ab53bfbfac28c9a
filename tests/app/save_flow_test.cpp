// What a save may and may not do to a file, as a person meets it: tabs as
// the presets' defaults leave them, a damaged tab width in the settings,
// another program writing the file while it is open, and the German reasons
// of the read and write failures. Files on disk, compared byte for byte.

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "app/files/file_error_text.h"
#include "app/frame/tab_row.h"
#include "support/tmpfs_mount.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// One tab opens the second line and one stands inside it, so a conversion of either kind of tab
// would change the bytes compared later.
const char* const kMakefile = "all:\r\n\techo\t1\r\n";

class SaveFlowTest : public AppTest {
protected:
    // Undoes a typed letter: the text is the file's again, the document
    // modified; then the save command.
    void TypeTakeBackAndSave() {
        Type(QStringLiteral("x"));
        Key(Qt::Key_Backspace);
        // Typing and deleting must leave the document modified although its text is the file's
        // again. A failed assertion leaves only this helper, not the calling test, which then
        // compares the file without a save.
        ASSERT_TRUE(Current()->GetModified());
        Trigger("actDateiSpeichern");
    }
    QString StatusModified() { return W().TabControl1()->StatusLabel(4)->text(); }
};

TEST_F(SaveFlowTest, TabsStayTabsWithEveryPresetsDefaultsOnlyPastedOnesBecomeSpaces) {
    const std::string file = MakeFile("Makefile", kMakefile);
    // No stored settings: the defaults of the three presets.
    Start({QString::fromStdString(file)}, false);
    for (int32_t n = 0; n < kPresetCount; ++n) {
        SCOPED_TRACE(n);
        const TPresetRecord& preset = S().Presets[static_cast<size_t>(n)];
        EXPECT_FALSE(preset.TabZuLeerOeffnen);
        EXPECT_TRUE(preset.TabZuLeerEinfuegen);
        EXPECT_FALSE(preset.TabZuLeerSpeichern);
        Trigger(("actAnsichtPreset" + std::to_string(n)).c_str());
        // Every pass opens the same file again, so it relies on the pass before having written the
        // bytes back unchanged. A converting save under one preset would also fail the passes
        // after it.
        W().TextfensterAnzeigen(W().DateiLaden(file));
        EXPECT_EQ(Text(S().AktTextfenster), kMakefile);
        EXPECT_FALSE(Current()->GetModified());
        TypeTakeBackAndSave();
        EXPECT_EQ(ReadBytes(file), kMakefile);
        // The list is not cleared between passes, so this also covers the presets already tried.
        EXPECT_TRUE(ui_.TaskDialogs.empty());
    }
}

TEST_F(SaveFlowTest, AConversionOnOpeningMarksTheDocumentModifiedOnlyWhenItChangesTheText) {
    struct Case {
        const char* Content;
        const char* Text;
        bool Modified;
        const char* Status;
    };
    // With a width of 4 the tab after "a" becomes four full spaces, not the three that would reach
    // the next tab stop. The second text has no tab, so the conversion changes nothing and the
    // document stays unmodified.
    const Case cases[] = {
        {"a\tb\r\n", "a    b\r\n", true, "Geändert"},
        {"a    b\r\n", "a    b\r\n", false, "Unverändert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Content);
        Start();
        // Set after the start and before the open command, because the conversion happens while
        // the file is being opened.
        S().CurrentPreset().TabZuLeerOeffnen = true;
        S().CurrentPreset().Tabweite = 4;
        ui_.OpenAnswers = {QStringList{QString::fromStdString(MakeFile("t.txt", c.Content))}};
        Trigger("actDateiOeffnen");
        EXPECT_EQ(Text(0), c.Text);
        EXPECT_EQ(Current()->GetModified(), c.Modified);
        EXPECT_EQ(StatusModified().toStdString(), c.Status);
        window_.reset();
    }
}

TEST_F(SaveFlowTest, ADamagedTabWidthInTheSettingsIsHeldToOneToEight) {
    struct Case {
        int32_t Stored;
        size_t Used;
    };
    // The values lie on both sides of the range: 0 and -3 are raised to 1, while 9, the first
    // value too large, and 1000 are lowered to 8.
    const Case cases[] = {{0, 1}, {-3, 1}, {1000, 8}, {9, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        const std::string spaces(c.Used, ' ');
        // As another program or a damaged disk may leave the settings file.
        TSettings settings = ReadSettings({1024, 768});
        TPresetRecord& stored = settings.Presets[0];
        stored.Tabweite = c.Stored;
        stored.TabZuLeerOeffnen = true;
        // Conversion on saving is off at first, so the spaces seen in the window can only come
        // from opening.
        stored.TabZuLeerSpeichern = false;
        // The damaged value has to be on disk before the window is built and started, as it is
        // meant to come in through the stored settings.
        WriteSettings(settings);
        const std::string opened = MakeFile("opened.txt", "a\tb\r\n");
        const std::string saved = MakeFile("saved.txt", "a\tb\r\n");
        window_ = std::make_unique<MainWindow>(ui_);
        window_->startUp({QString::fromStdString(opened)});
        EXPECT_EQ(Text(0), "a" + spaces + "b\r\n");
        EXPECT_EQ(Current()->TabWidth(), static_cast<int32_t>(c.Used));

        // The two switches change places: the second file now reaches the window with its tab, and
        // saving does the converting. The width is left as it was loaded, so a stored 1000 must
        // give 8 spaces here too.
        S().CurrentPreset().TabZuLeerOeffnen = false;
        S().CurrentPreset().TabZuLeerSpeichern = true;
        W().TextfensterAnzeigen(W().DateiLaden(saved));
        TypeTakeBackAndSave();
        EXPECT_EQ(ReadBytes(saved), "a" + spaces + "b\r\n");
        window_.reset();
    }
}

// ---------------------------------------------------------------- changed on disk

TEST_F(SaveFlowTest, AFileAnotherProgramChangedIsOverwrittenOnlyAfterAsking) {
    struct Case {
        const char* Name;
        std::function<void(const std::string& file)> OtherProgram;
        const char* OnDisk;
    };
    // Each case leaves fewer traces than the one before: first another size, then the same size
    // with a later time, then the same bytes, size and modification time in a different file.
    const Case cases[] = {
        {"writes more", [](const std::string& f) { WriteBytes(f, "theirs, longer\r\n"); }, "theirs, longer\r\n"},
        {"writes as many bytes later",
         [](const std::string& f) {
             // Six bytes, as many as "mine\r\n", so the size cannot give the change away and only
             // the time set below does.
             WriteBytes(f, "them\r\n");
             struct stat st {};
             ASSERT_EQ(stat(f.c_str(), &st), 0);
             // One second on: a clock tick too coarse to tell two writes
             // apart is no concern of this case.
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
             ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         "them\r\n"},
        {"puts a new file in its place",
         [](const std::string& f) {
             // The new file is made while the old one still exists, so the two cannot share an
             // inode number. Writing into the old file would keep its number, and with the same
             // bytes and time the case would lose its point.
             const std::string fresh = f + ".new";
             WriteBytes(fresh, "mine\r\n");
             struct stat st {};
             ASSERT_EQ(stat(f.c_str(), &st), 0);
             // The old file's times are carried over to the new one before the rename, which
             // leaves the modification time as it was under the name.
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
             ASSERT_EQ(std::rename(fresh.c_str(), f.c_str()), 0);
         },
         "mine\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile("shared.txt", "mine\r\n");
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("x"));
        c.OtherProgram(file);

        // No keeps the other program's bytes and the document modified.
        ui_.TaskAnswers = {mrNo};
        Trigger("actDateiSpeichern");
        EXPECT_EQ(ReadBytes(file), c.OnDisk);
        EXPECT_TRUE(Current()->GetModified());
        // An assertion, not an expectation, because the next line takes element 0 of the list.
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
        EXPECT_EQ(question.Title, QStringLiteral("Datei geändert"));
        EXPECT_EQ(question.Text, QStringLiteral("Die Datei ") + QString::fromStdString(file) +
                                     QStringLiteral(" wurde geändert, seit sie geöffnet oder zuletzt gespeichert "
                                                    "wurde.\r\n\r\nSoll sie trotzdem überschrieben werden?"));
        EXPECT_EQ(question.Icon, TTaskDialogIcon::tdiQuestion);
        EXPECT_EQ(question.Buttons, (std::vector<int>{mrYes, mrNo}));
        // The preselected button is the answer that leaves the other program's bytes alone.
        EXPECT_EQ(question.DefaultButton, mrNo);

        // Yes writes the document.
        ui_.TaskAnswers = {mrYes};
        // The same command must ask a second time: answering No does not make the changed file
        // count as known. The list therefore grows to two entries.
        Trigger("actDateiSpeichern");
        EXPECT_EQ(ReadBytes(file), "xmine\r\n");
        EXPECT_FALSE(Current()->GetModified());
        EXPECT_EQ(ui_.TaskDialogs.size(), 2u);

        // What we wrote ourselves is no change of another program's.
        Type(QStringLiteral("y"));
        Trigger("actDateiSpeichern");
        EXPECT_EQ(ReadBytes(file), "xymine\r\n");
        // Still two entries, so the save after our own write asked nothing. This holds only if a
        // successful save takes note of the file's new state.
        EXPECT_EQ(ui_.TaskDialogs.size(), 2u);
        EXPECT_TRUE(ui_.Drained());
        ui_.TaskDialogs.clear();
        window_.reset();
        std::remove(file.c_str());
    }
}

TEST_F(SaveFlowTest, SavingTwiceInARowOrAFileDeletedOnDiskAsksNothing) {
    const std::string file = MakeFile("own.txt", "one\r\n");
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("a"));
    Trigger("actDateiSpeichern");
    Type(QStringLiteral("b"));
    Trigger("actDateiSpeichern");
    // The caret starts at the top of the text and moves on with each letter, so "a" and then "b"
    // land in front of "one".
    EXPECT_EQ(ReadBytes(file), "abone\r\n");
    // A missing file is not treated as a changed one: there is nothing left to overwrite, and the
    // next save makes the file again without asking.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    Type(QStringLiteral("c"));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "abcone\r\n");
    EXPECT_FALSE(Current()->GetModified());
    // Written anew, it is ours again.
    Type(QStringLiteral("d"));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "abcdone\r\n");
    EXPECT_TRUE(ui_.TaskDialogs.empty());
}

TEST_F(SaveFlowTest, SaveAsOntoTheChangedFileAsksOnlyWhetherToOverwrite) {
    const std::string file = MakeFile("as.txt", "mine\r\n");
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("x"));
    // A plain save would now ask about the changed file. Saving under a chosen name already asks
    // about overwriting, and one question has to be enough.
    WriteBytes(file, "theirs, longer\r\n");
    ui_.SaveAnswers = {QString::fromStdString(file)};
    ui_.TaskAnswers = {mrYes};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(ReadBytes(file), "xmine\r\n");
    // The whole list of titles is compared, so an additional question fails the test as well as a
    // different one.
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Überschreiben"});
}

// ---------------------------------------------------------------- German reasons

// Reads and writes of this thread as an ordinary user would make them,
// so that permissions count also where the tests run as the superuser.
class TUnprivileged {
public:
    // setfsuid returns the previous id, which is 0 for the superuser, so 0 is a value to restore
    // and -1 means that nothing was switched. Leaving id 0 also takes away the superuser's right
    // to pass over file permissions until the destructor switches back.
    TUnprivileged() : previous_(geteuid() == 0 ? setfsuid(65534) : -1) {}
    ~TUnprivileged() {
        if (previous_ >= 0) setfsuid(static_cast<uid_t>(previous_));
    }
    // A copy would restore the id a second time, possibly in the middle of another object's scope.
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;

private:
    int previous_;
};

TEST_F(SaveFlowTest, AWriteFailureGivesItsReasonInGerman) {
    struct Case {
        const char* Name;
        const char* Folder;  // in the private folder
        std::function<void(const std::string& folder)> Prepare;
        // 0 is a valid value, a mount without special flags as the full disk needs it, so "none"
        // has to be a different one.
        unsigned long MountFlags;  // a small file system of its own; ~0: none
        const char* Reason;
    };
    const Case cases[] = {
        {"missing folder", "gone", [](const std::string&) {}, ~0ul, "Die Datei oder der Ordner ist nicht vorhanden."},
        {"folder without write permission", "locked",
         [](const std::string& folder) { ASSERT_EQ(mkdir(folder.c_str(), 0555), 0); }, ~0ul,
         "Zugriff verweigert: Es fehlt die Berechtigung."},
        {"full disk", "full", [](const std::string&) {}, 0, "Auf dem Datenträger ist kein Platz mehr frei."},
        {"read-only file system", "readonly", [](const std::string&) {}, MS_RDONLY,
         "Das Dateisystem ist schreibgeschützt."},
    };
    // The private folder is the superuser's; an ordinary user may pass.
    ASSERT_EQ(chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Path(c.Folder);
        c.Prepare(folder);
        std::unique_ptr<test::TTmpfsMount> fileSystem;
        if (c.MountFlags != ~0ul) {
            // 64k is 65536 bytes, fewer than the 200000 characters to be saved. Mode 0777 lets the
            // ordinary user write, so the failure comes from the space or the read-only mount and
            // not from permissions.
            fileSystem = std::make_unique<test::TTmpfsMount>(folder, "size=64k,mode=0777", c.MountFlags);
            if (!fileSystem->Mounted) {
                std::printf("[  SKIPPED ] %s: no file system can be mounted here\n", c.Name);
                // Only this case is passed over; the others still count. Nothing has been started
                // yet in this pass, so there is nothing to clear up.
                continue;
            }
        }
        const std::string target = folder + "/new.txt";
        Start();
        // More than the small file system holds.
        Current()->SetTextBetweenPoints({1, 1}, {1, 1}, std::string(200000, 'x'));
        ui_.SaveAnswers = {QString::fromStdString(target)};
        {
            // The inner block limits the switched id to the save command. Preparing, mounting and
            // closing the window run with the test's own rights.
            TUnprivileged user;
            Trigger("actDateiSpeichernUnter");
        }
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& report = ui_.TaskDialogs[0];
        EXPECT_EQ(report.Caption, QStringLiteral("Datei speichern"));
        EXPECT_EQ(report.Title, QStringLiteral("Schreibfehler"));
        // Nothing lay under the name: the file was not made.
        const bool room = c.MountFlags == 0;
        EXPECT_EQ(report.Text.toStdString(),
                  "Die Datei „" + target + "“ wurde nicht angelegt; Ihr Text ist weiterhin im Fenster. " + kSaveAsWay +
                      (room ? " Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz auf "
                              "dem Datenträger."
                            : "") +
                      "\r\n\r\n" + c.Reason);
        EXPECT_TRUE(Current()->GetModified());
        // A failed save must not give the document the chosen name; it keeps the one it was
        // started with.
        EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
        ui_.TaskDialogs.clear();
        window_.reset();
    }
}

TEST_F(SaveFlowTest, AReadFailureGivesItsReasonInGerman) {
    struct Case {
        const char* Name;
        std::function<std::string()> Make;
        const char* Reason;
    };
    const Case cases[] = {
        {"missing file", [&] { return Path("gone.txt"); }, "Die Datei oder der Ordner ist nicht vorhanden."},
        {"file without read permission",
         [&] {
             const std::string file = MakeFile("secret.txt", "secret\r\n");
             // Mode 0200 lacks the read bit for the owner too, so reading fails whether the test
             // runs as the superuser or as an ordinary user. EXPECT is used because ASSERT cannot
             // stand in a function that returns a value.
             EXPECT_EQ(chmod(file.c_str(), 0200), 0);
             return file;
         },
         "Zugriff verweigert: Es fehlt die Berechtigung."},
        {"folder",
         [&] {
             const std::string folder = Path("folder");
             // The folder is readable for everyone, so the reason given must be its kind and not a
             // missing permission.
             EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
             return folder;
         },
         "Der Name gehört nicht zu einer gewöhnlichen Datei (sondern zu einem Ordner, einem Gerät oder einer "
         "Pipe)."},
    };
    // Without passage through the private folder, the missing file would be reported as access
    // denied instead of not present.
    ASSERT_EQ(chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made before the user is switched, since the private folder lets only its owner create
        // files.
        const std::string file = c.Make();
        {
            TUnprivileged user;
            // Dropped names are read without an existence test.
            W().FormDropFiles({QString::fromStdString(file)});
        }
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& report = ui_.TaskDialogs[0];
        EXPECT_EQ(report.Caption, QStringLiteral("Datei öffnen"));
        EXPECT_EQ(report.Title, QStringLiteral("Lesefehler"));
        EXPECT_EQ(report.Text.toStdString(), "Die Datei " + file + " kann nicht geöffnet werden.\r\n\r\n" + c.Reason);
        EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
        // One window serves all the cases here, so the list is emptied for the next pass to find
        // exactly one report again.
        ui_.TaskDialogs.clear();
    }
}

}  // namespace
}  // namespace vor::app::testing
