// A stopped save of another disk's file is no question for this file's
// opening: its files lie in the cache folder, which keeps saves of files on
// every disk, and match this file by inode number alone. Through the main
// window, where the cache folder lies on the file's file system (home and
// documents on one disk).

#include <sys/stat.h>

#include "app/files/save_recovery.h"
#include "text/saving/save_journal.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

class SaveIdentityQuestionTest : public SaveRecoveryTest {};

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

// Without birth time a disk may give its files other inode numbers at a
// remount: the save's files (its note among them) then carry the number
// that another file, other3.txt, has now. Its note leads to the file: the
// file's opening asks about it, uncertainly, and the default answer keeps
// the file as it is and every copy; other3.txt's opening asks nothing.
TEST_F(SaveIdentityQuestionTest, ARenumberedFilesSaveIsAskedAboutByItsNoteAndNotByTheFileOfItsOldNumber) {
    detail::SaveCalls().BirthOf = NoBirthTime;
    const std::string file = Prepare();
    const std::string other = MakeFile("other3.txt", "eine andere Datei\n");
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
    const std::string left = ReadBytes(file);
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    for (const std::string& name : SaveFiles()) {
        const std::optional<journal::TEntry> entry = journal::ParseLeaf(std::filesystem::path(name).filename().string());
        ASSERT_TRUE(entry && entry->Key) << name;
        journal::TSaveId id = entry->Id();
        id.Key.Inode = static_cast<uint64_t>(st.st_ino);
        std::filesystem::rename(
            name, journal::NameFor(std::filesystem::path(name).parent_path().string(), entry->Stem, entry->Kind, id));
    }
    const std::vector<std::string> copies = SaveFiles();
    ASSERT_EQ(copies.size(), 4u) << "backup, new content, record and note";
    Start();
    Open(other);
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << "another file's save is never asked about";
    EXPECT_EQ(ReadBytes(other), "eine andere Datei\n");
    EXPECT_EQ(SaveFiles(), copies);

    ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
    Open(file);
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
    EXPECT_TRUE(question.Text.contains(QStringLiteral("Das Dateisystem kennt keine Entstehungszeit der Dateien")))
        << question.Text.toStdString();
    EXPECT_EQ(question.DefaultButton, mrOpenDamaged) << "never put back by default";
    EXPECT_EQ(ReadBytes(file), left) << "never finished unasked";
    EXPECT_TRUE(Text(S().AktTextfenster) == AsLoaded(left));
    EXPECT_EQ(SaveFiles(), copies) << "every copy stays";
    detail::SaveCalls() = detail::SystemSaveCalls();
}

}  // namespace
}  // namespace vor::app::testing
