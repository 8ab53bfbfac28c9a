// The questions an opening asks after a stopped save that it must not
// settle alone: one a later save of another instance wrote over (in place,
// or by renaming a new file over it), and one whose files match the file by
// its inode number alone (a file system without birth times). Through the
// main window, answered by default.

#include "app/files/save_recovery.h"
#include "support/test_users.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

class SaveAfterCrashQuestionTest : public SaveRecoveryTest {};

uint64_t NoBirth(int) { return 0; }

TEST_F(SaveAfterCrashQuestionTest, ASaveALaterSaveWroteOverIsAskedAboutAndTheLaterSaveStays) {
    struct Case {
        const char* Name;
        bool Damaged;  // the stopped save's new content no longer complete
        std::string Later;
    };
    const Case cases[] = {
        {"the old content", false, old_},
        {"something else", false, "etwas anderes\n"},
        {"a damaged save, then something else", true, "etwas anderes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Prepare();
        if (c.Damaged) {
            MakeDamaged(file);
        } else {
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        }
        SaveInAnotherInstance(Path("link.txt"), c.Later);
        const std::vector<std::string> copies = SaveFiles();
        Start();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Open(file);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        EXPECT_TRUE(question.Text.contains(QStringLiteral("späteres Speichern der Datei, das von diesem nichts wusste")))
            << question.Text.toStdString();
        EXPECT_EQ(question.DefaultButton, mrOpenDamaged) << "the default keeps what the later save wrote";
        EXPECT_FALSE(question.Text.contains(QStringLiteral("beschädigt")));
        EXPECT_TRUE(question.Text.contains(QString::fromStdString(Backups().at(0))));
        EXPECT_EQ(ReadBytes(file), c.Later);
        for (const std::string& copy : copies) EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
        Clean();
    }
}

// In a team folder (`O:team` 2775, the file `O:team` 0664), a member's save goes in place and is killed once its new
// content is whole, before or after its record; the owner's save, then root's, go by renaming, each a new file. Every
// later opening asks about the killed save and names its copies; its new content complete only where its own record
// says so, else not known to be. Without root, one user's save in place (the file's other links then removed) and saves
// by renaming of another instance.
TEST_F(SaveAfterCrashQuestionTest, AKilledSaveIsAskedAboutAfterSavesByRenamingPutNewFilesInItsPlace) {
    constexpr uid_t kOwner = 4711, kMember = 4712;
    constexpr gid_t kTeam = 4713;
    const bool team = ::geteuid() == 0;
    if (team) {
        ASSERT_TRUE(test::EnsureTestUser(kOwner, 4714, {kTeam}) && test::EnsureTestUser(kMember, kTeam));
        ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    }
    const std::string own = Path("cache");
    // A save of another instance, run by `user` (0: this process's) with a cache folder of its own.
    const auto saveAs = [&](uid_t user, const std::string& cache, const std::string& file, const std::string& content) {
        if (user != 0) test::BecomeUser(user);
        SetFallbackBackupFolder(cache);
        WriteDocumentFile(file, content, "UTF8");
    };
    for (const test::TSaveStep step : {test::TSaveStep::stContentSynced, test::TSaveStep::stRecordNamed}) {
        const bool recorded = step == test::TSaveStep::stRecordNamed;
        SCOPED_TRACE(recorded ? "killed once its record was named" : "killed before its record");
        std::string file, memberCache, ownerCache;
        if (team) {
            memberCache = CacheOutside(kMember, "member");
            ownerCache = CacheOutside(kOwner, "owner");
            SetFallbackBackupFolder(own);
            const std::string folder = Path("team");
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
            file = MakeFile("team/doc.txt", old_);
            ASSERT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
            ASSERT_TRUE(test::SaveKilledAt(step, 0, [&] { saveAs(kMember, memberCache, file, new_); }));
        } else {
            file = Prepare();
            KillSaveAt(file, step, 0, new_);
            ASSERT_EQ(::unlink(Path("link.txt").c_str()), 0);
            ASSERT_EQ(::unlink(Path("elsewhere/far.txt").c_str()), 0);
        }
        ASSERT_EQ(Backups().size(), 1u);
        ASSERT_EQ(Ours(".vor-new-").size(), 1u);
        ASSERT_EQ(Ours(".vor-record-").size(), recorded ? 1u : 0u);
        const QString backup = QString::fromStdString(Backups()[0]), fresh = QString::fromStdString(Ours(".vor-new-")[0]);
        ASSERT_TRUE(ReadBytes(fresh.toStdString()) == new_);
        const std::string laters[] = {"vom Eigentümer gespeichert\n", "von root gespeichert\n"};
        for (const std::string& later : laters) {
            SCOPED_TRACE(later);
            struct stat before {}, after {};
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
            const pid_t child = test::Fork();
            if (child == 0) {
                try {
                    const bool owner = team && &later == &laters[0];
                    saveAs(owner ? kOwner : 0, owner ? ownerCache : own, file, later);
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            ASSERT_NE(after.st_ino, before.st_ino) << "saved by renaming a new file over it";
            ASSERT_EQ(ReadBytes(file), later);

            Start();
            ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
            Open(file);
            EXPECT_TRUE(ui_.Drained());
            ASSERT_EQ(ui_.TaskDialogs.size(), 1u) << "asked about, never passed over";
            const TTaskDialogRequest& question = ui_.TaskDialogs[0];
            const QString& text = question.Text;
            const std::string told = text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("späteres Speichern der Datei, das von diesem nichts wusste"))) << told;
            EXPECT_TRUE(text.contains(QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") + backup)) << told;
            EXPECT_TRUE(text.contains((recorded ? QStringLiteral("der neue Inhalt vollständig in ")
                                                : QStringLiteral("der neue Inhalt, von dem nicht bekannt ist, ob er "
                                                                 "vollständig ist, in ")) +
                                      fresh))
                << told;
            EXPECT_FALSE(text.contains(QStringLiteral("unvollständig"))) << told;
            EXPECT_EQ(question.DefaultButton, mrOpenDamaged) << "the default keeps what the later save wrote";
            EXPECT_EQ(ReadBytes(file), later);
            EXPECT_TRUE(ReadBytes(backup.toStdString()) == old_);
            EXPECT_TRUE(ReadBytes(fresh.toStdString()) == new_);
            window_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ui_.TaskDialogs.clear();
        }
        Clean();
        std::error_code ec;
        std::filesystem::remove_all(Path("team"), ec);
    }
}

TEST_F(SaveAfterCrashQuestionTest, WithoutBirthTimesTheQuestionSaysTheCopiesMayBeAnEarlierFilesAndKeepsTheFile) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "finishable");
        detail::SaveCalls().BirthOf = NoBirth;
        const std::string file = Prepare();
        const std::string left = damaged ? MakeDamaged(file) : (KillSaveAt(file, test::TSaveStep::stTargetWriting,
                                                                           262144, new_),
                                                                ReadBytes(file));
        detail::SaveCalls().BirthOf = NoBirth;
        Start();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Open(file);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        EXPECT_TRUE(question.Text.contains(QStringLiteral("Entstehungszeit"))) << question.Text.toStdString();
        EXPECT_TRUE(question.Text.contains(QStringLiteral("früheren, inzwischen gelöschten Datei")));
        EXPECT_EQ(question.DefaultButton, mrOpenDamaged) << "never put back by default";
        EXPECT_EQ(ReadBytes(file), left) << "never finished unasked";
        detail::SaveCalls() = detail::SystemSaveCalls();
        Clean();
    }
}

}  // namespace
}  // namespace vor::app::testing
