// A stopped save of another disk's file is no question for this file's
// opening: its files lie in the cache folder, which keeps saves of files on
// every disk, and match this file by inode number alone. Through the main
// window, where the cache folder lies on the file's file system (home and
// documents on one disk).

#include "text/saving/save_journal.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

class SaveIdentityQuestionTest : public SaveRecoveryTest {};

uint64_t NoBirthTime(int) { return 0; }

TEST_F(SaveIdentityQuestionTest, AnotherDisksStoppedSaveIsNeitherAskedAboutNorTouched) {
    for (const bool birth : {true, false}) {
        SCOPED_TRACE(birth ? "with birth times" : "without birth times");
        if (!birth) detail::SaveCalls().BirthOf = NoBirthTime;
        const std::string file = Prepare();
        KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        // What a save of a file of that inode on another disk leaves: its
        // files in the cache folder under that disk's device number, its
        // note leading to that disk's file. This disk's file is whole.
        const std::string cache = Path("cache");
        const std::string other = MakeFile("elsewhere/other.txt", "die Datei der anderen Platte\n");
        for (const std::string& name : SaveFiles()) {
            const std::optional<journal::TEntry> entry =
                journal::ParseLeaf(std::filesystem::path(name).filename().string());
            ASSERT_TRUE(entry && entry->Key) << name;
            if (entry->Kind == journal::TKind::Note) WriteBytes(name, journal::FormatNote({cache, other}));
            journal::TSaveId id = entry->Id();
            id.Key.Device += 7;
            std::filesystem::rename(name, journal::NameFor(cache, entry->Stem, entry->Kind, id));
        }
        WriteBytes(file, old_);
        const std::vector<std::string> copies = SaveFiles();
        ASSERT_EQ(copies.size(), 4u) << "backup, new content, record and note";
        Start();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Open(file);
        EXPECT_TRUE(ui_.TaskDialogs.empty()) << "never asked about";
        EXPECT_TRUE(Text(S().AktTextfenster) == AsLoaded(old_));
        EXPECT_EQ(ReadBytes(file), old_);
        EXPECT_EQ(SaveFiles(), copies) << "the other disk's copies stay";
        // Saving the file marks nothing of that save.
        const std::string record = ReadBytes(Ours(".vor-record-").at(0));
        Type(QStringLiteral("x"));
        Save();
        EXPECT_EQ(ReadBytes(Ours(".vor-record-").at(0)), record);
        EXPECT_EQ(SaveFiles(), copies);
        detail::SaveCalls() = detail::SystemSaveCalls();
        Clean();
    }
}

}  // namespace
}  // namespace vor::app::testing
