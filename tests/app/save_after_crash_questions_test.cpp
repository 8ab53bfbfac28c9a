// The questions an opening asks after a stopped save that it must not
// settle alone: one a later save of another instance wrote over, and one
// whose files match the file by its inode number alone (a file system
// without birth times). Through the main window, answered by default.

#include "app/files/save_recovery.h"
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
