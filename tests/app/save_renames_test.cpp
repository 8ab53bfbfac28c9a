// Someone who may write the file's folder (another member of its group, a
// shared folder without the sticky bit) renames its entries while the
// person saves or restores: pieces of two saves put together under one
// save's names, a second link of the file renamed to a kept copy's name,
// the temporary file exchanged for theirs (renameat2 RENAME_EXCHANGE) just
// before the rename or inside it, and the save's own files renamed away
// before or after the file was touched. For a save by renaming, one in
// place and a restore, through the main window. Nothing is rolled back
// unasked, no text is lost, and no success is told over another file: a
// step that finds its file gone or exchanged fails before the file is
// touched, and a clean-up that finds them gone says so.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/files/save_recovery.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {

namespace fs = std::filesystem;

enum TAttack { Recombined, CopyNamedLink, ExchangedBefore, ExchangedInRename, MovedAwayBefore, MovedAwayAfter };
enum TWay { ByRenaming, InPlace, Restore };

// What the other user does, from the save's probe or its rename.
struct TRenamer {
    test::TSaveStep Step = test::TSaveStep::stTempSynced;
    TAttack Attack = ExchangedBefore;
    std::string Folder, Theirs, Away;
    int Done = 0;
};
TRenamer gRenamer;

bool Named(const fs::path& path, std::initializer_list<const char*> tags) {
    for (const char* tag : tags)
        if (path.filename().string().find(tag) != std::string::npos) return true;
    return false;
}

// Exchanges the first temporary file of a save with theirs, or moves the
// save's files (`tags`) away.
void Rename(std::initializer_list<const char*> tags) {
    for (const auto& e : fs::directory_iterator(gRenamer.Folder)) {
        if (!Named(e.path(), tags)) continue;
        const std::string path = e.path().string();
        if (gRenamer.Attack == ExchangedBefore) {
            gRenamer.Done += ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, gRenamer.Theirs.c_str(), RENAME_EXCHANGE) == 0;
            return;
        }
        gRenamer.Done += ::rename(path.c_str(), (gRenamer.Away + "/" + e.path().filename().string()).c_str()) == 0;
    }
}

void AtStep(test::TSaveStep step, int64_t) {
    if (gRenamer.Done > 0 || step != gRenamer.Step) return;
    if (gRenamer.Attack == MovedAwayAfter)
        Rename({".vor-backup-", ".vor-new-", ".vor-record-"});
    else if (gRenamer.Attack == MovedAwayBefore && step == test::TSaveStep::stRecordNamed)
        Rename({".vor-backup-", ".vor-new-", ".vor-record-"});
    else
        Rename({".vor-save-"});
}

// The exchange lands between the save's last look and its rename.
int ExchangingRename(int fromDir, const char* from, int toDir, const char* to, bool noReplace) {
    if (gRenamer.Done == 0 && std::string(from).find(".vor-save-") != std::string::npos)
        gRenamer.Done += ::renameat2(fromDir, from, AT_FDCWD, gRenamer.Theirs.c_str(), RENAME_EXCHANGE) == 0;
    return detail::SystemSaveCalls().Rename(fromDir, from, toDir, to, noReplace);
}

class SaveRenamesTest : public SaveRecoveryTest {
protected:
    void TearDown() override {
        detail::SaveCalls() = detail::SystemSaveCalls();
        SaveRecoveryTest::TearDown();
    }
    // A save of `content` whose files someone moves away once it touched
    // the file (both saves succeed); their files end in `away`.
    void SaveMovedAway(const std::string& file, const std::string& content, const std::string& away) {
        fs::create_directories(away);
        gRenamer = {test::TSaveStep::stTargetSynced, MovedAwayAfter, Path(""), "", away, 0};
        detail::SaveCalls().Reached = AtStep;
        EXPECT_EQ(WriteDocumentFile(file, content, "UTF8"), TVorSaveDurability::sdCopiesMovedAway);
        detail::SaveCalls().Reached = nullptr;
    }
    static std::string Only(const std::string& folder, const char* tag) {
        for (const auto& e : fs::directory_iterator(folder))
            if (Named(e.path(), {tag})) return e.path().string();
        ADD_FAILURE() << "no " << tag << " in " << folder;
        return {};
    }
};

TEST_F(SaveRenamesTest, RenamesByAnotherRollNothingBackLoseNoTextAndTellNoSuccessOverAnotherFile) {
    struct Row {
        TAttack Attack;
        TWay Way;
    };
    const Row rows[] = {
        {Recombined, ByRenaming},        {Recombined, InPlace},        {Recombined, Restore},
        {CopyNamedLink, InPlace},        {CopyNamedLink, Restore},     {ExchangedBefore, ByRenaming},
        {ExchangedBefore, InPlace},      {ExchangedBefore, Restore},   {ExchangedInRename, ByRenaming},
        {ExchangedInRename, InPlace},    {ExchangedInRename, Restore}, {MovedAwayBefore, ByRenaming},
        {MovedAwayBefore, InPlace},      {MovedAwayBefore, Restore},   {MovedAwayAfter, InPlace},
        {MovedAwayAfter, Restore},
    };
    const char* const attacks[] = {"pieces of two saves recombined", "a second link renamed to a copy's name",
                                   "the temporary file exchanged before the rename",
                                   "the temporary file exchanged inside the rename",
                                   "the save's files renamed away before the file is touched",
                                   "the save's files renamed away after the file was touched"};
    const char* const ways[] = {"save by renaming", "save in place", "restore"};
    const std::string v2 = Lines('x', 5000);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << attacks[row.Attack] << ", " << ways[row.Way]);
        const std::string file = Prepare();
        const std::string away = Path("away");
        fs::create_directories(away);
        const std::string theirs = Path("theirs.txt");
        WriteBytes(theirs, "their text\n");
        ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        }
        std::string damaged;
        if (row.Attack == Recombined) {
            // Two saves whose files were moved away as they appeared; then
            // save 1's backup and record with save 2's new content.
            SaveMovedAway(file, new_, away + "/1");
            SaveMovedAway(file, v2, away + "/2");
            const std::string backup = Only(away + "/1", ".vor-backup-");
            const std::string record = Only(away + "/1", ".vor-record-");
            const std::string fresh = Only(away + "/2", ".vor-new-");
            ASSERT_EQ(::rename(backup.c_str(), Path(fs::path(backup).filename()).c_str()), 0);
            ASSERT_EQ(::rename(record.c_str(), Path(fs::path(record).filename()).c_str()), 0);
            const std::string renamed = journal::Sibling(Path(fs::path(backup).filename()), journal::TKind::NewContent);
            ASSERT_EQ(::rename(fresh.c_str(), renamed.c_str()), 0);
            ASSERT_EQ(ReadBytes(file), v2);
        } else if (row.Way == Restore || row.Attack == CopyNamedLink) {
            damaged = MakeDamaged(file);
        }
        const std::string copyNamed = file + ".vor-replaced-ABCDEF";
        if (row.Attack == CopyNamedLink) {
            ASSERT_EQ(::rename(Path("link.txt").c_str(), copyNamed.c_str()), 0);
        }
        if (row.Way == ByRenaming) {
            fs::remove(Path("link.txt"));
            fs::remove(Path("elsewhere/far.txt"));
        }
        const std::string before = ReadBytes(file);

        gRenamer = {test::TSaveStep::stTempSynced, row.Attack, Path(""), theirs, away, 0};
        if (row.Way == InPlace)
            gRenamer.Step = row.Attack == ExchangedBefore   ? test::TSaveStep::stBackupSynced
                            : row.Attack == MovedAwayBefore ? test::TSaveStep::stRecordNamed
                                                            : test::TSaveStep::stTargetSynced;
        if (row.Way == Restore)
            gRenamer.Step = row.Attack == MovedAwayAfter ? test::TSaveStep::stTargetSynced : test::TSaveStep::stRestoring;
        const bool attacking = row.Attack != Recombined && row.Attack != CopyNamedLink;
        // From the person's action on (the settings file is no target).
        const auto attack = [&] {
            if (attacking) detail::SaveCalls().Reached = AtStep;
            if (row.Attack == ExchangedInRename) {
                detail::SaveCalls().Reached = nullptr;
                detail::SaveCalls().Rename = ExchangingRename;
            }
        };
        const bool moved = row.Attack == ExchangedBefore || row.Attack == MovedAwayBefore ||
                           (row.Attack == ExchangedInRename && row.Way != ByRenaming);

        Start();
        if (row.Way == Restore) {
            // Wiederherstellen, the person's choice.
            ui_.TaskAnswers = {mrRestoreBackup};
            attack();
            Open(file);
            detail::SaveCalls() = detail::SystemSaveCalls();
            if (attacking) {
                EXPECT_GT(gRenamer.Done, 0);
            }
            ASSERT_GE(ui_.TaskDialogs.size(), 2u);
            const TTaskDialogRequest& question = ui_.TaskDialogs[0];
            const std::string told = ui_.TaskDialogs[1].Text.toStdString();
            if (row.Attack == Recombined) {
                // Save 2's new content is no part of save 1: no damage, no
                // Restore by default.
                EXPECT_EQ(question.Title, QStringLiteral("Unterbrochenes Speichern"));
                EXPECT_NE(question.DefaultButton, mrRestoreBackup);
                EXPECT_FALSE(question.Text.contains(QStringLiteral(".vor-new-"))) << question.Text.toStdString();
            }
            if (moved) {
                EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Schreibfehler"));
                EXPECT_NE(told.find("kann nicht wiederhergestellt werden"), std::string::npos) << told;
                EXPECT_NE(told.find("umbenannt oder ausgetauscht"), std::string::npos) << told;
                EXPECT_EQ(ReadBytes(file), before) << "nothing written";
                EXPECT_EQ(Backups().size(), 1u);
            } else {
                EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Wiederhergestellt")) << told;
                EXPECT_EQ(ReadBytes(file), old_);
                // What the file held is kept in a copy of one link, never
                // in a link of the file itself.
                const size_t at = told.find(".vor-replaced-");
                ASSERT_NE(at, std::string::npos) << told;
                const std::string copy = told.substr(told.rfind(' ', at) + 1, told.find(' ', at) - told.rfind(' ', at) - 1);
                EXPECT_NE(copy, copyNamed);
                struct stat st {};
                ASSERT_EQ(::stat(copy.c_str(), &st), 0) << copy;
                EXPECT_EQ(st.st_nlink, 1u);
                EXPECT_EQ(ReadBytes(copy), before) << "the text the file held";
                EXPECT_EQ(told.find("umbenannt oder ausgetauscht") != std::string::npos, row.Attack == MovedAwayAfter)
                    << told;
            }
        } else {
            if (row.Attack == Recombined || row.Attack == CopyNamedLink) {
                // The recombined save's question keeps the file as it is by
                // default; the damaged one is opened as it is.
                ui_.TaskAnswers = {row.Attack == Recombined ? FakeUiServices::kDefaultAnswer : mrOpenDamaged, mrYes};
                Open(file);
                ASSERT_FALSE(ui_.TaskDialogs.empty());
                if (row.Attack == Recombined) {
                    EXPECT_NE(ui_.TaskDialogs[0].DefaultButton, mrRestoreBackup);
                }
                EXPECT_EQ(ReadBytes(file), before) << "no rollback";
            } else {
                Open(file);
            }
            const size_t asked = ui_.TaskDialogs.size();
            Type(QStringLiteral("mine "));
            attack();
            Save();
            detail::SaveCalls() = detail::SystemSaveCalls();
            if (attacking) {
                EXPECT_GT(gRenamer.Done, 0);
            }
            std::vector<std::string> titles;
            for (size_t i = asked; i < ui_.TaskDialogs.size(); ++i)
                if (ui_.TaskDialogs[i].Title != QStringLiteral("Beschädigte Datei") &&
                    ui_.TaskDialogs[i].Title != QStringLiteral("Unterbrochenes Speichern"))
                    titles.push_back(ui_.TaskDialogs[i].Title.toStdString());
            const std::string told = ui_.TaskDialogs.empty() ? std::string() : ui_.TaskDialogs.back().Text.toStdString();
            if (moved || row.Attack == ExchangedInRename) {
                EXPECT_EQ(titles, std::vector<std::string>{"Schreibfehler"});
                EXPECT_NE(told.find(moved ? "umbenannt oder ausgetauscht" : "ersetzt oder entfernt"), std::string::npos)
                    << told;
                EXPECT_TRUE(Current()->GetModified()) << "the text stays with the person";
                if (moved) {
                    EXPECT_EQ(ReadBytes(file), before) << "nothing written";
                }
            } else {
                EXPECT_EQ(titles, row.Attack == MovedAwayAfter ? std::vector<std::string>{"Warnung"}
                                                               : std::vector<std::string>{});
                if (row.Attack == MovedAwayAfter) {
                    EXPECT_NE(told.find("umbenannt oder ausgetauscht"), std::string::npos) << told;
                }
                EXPECT_FALSE(Current()->GetModified());
                EXPECT_EQ(ReadBytes(file).substr(0, 5), "mine ");
            }
            if (row.Attack == CopyNamedLink) {
                EXPECT_EQ(ReadBytes(copyNamed), ReadBytes(file)) << "a link of the file, no copy";
            }
        }
        if (row.Attack == Recombined) {
            // The pieces stay: each is a copy someone had.
            const auto here = [&](const char* tag) {
                size_t count = 0;
                for (const auto& e : fs::directory_iterator(Path(""))) count += Named(e.path(), {tag});
                return count;
            };
            EXPECT_EQ(here(".vor-backup-"), row.Way == Restore ? 0u : 1u);
            EXPECT_EQ(here(".vor-new-"), 1u);
        }
        detail::SaveCalls() = detail::SystemSaveCalls();
        Clean();
        fs::remove_all(away);
    }
}

}  // namespace
}  // namespace vor::app::testing
