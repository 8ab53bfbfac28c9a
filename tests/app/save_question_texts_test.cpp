// What the question about a stopped save says of its new content: complete,
// complete once and damaged since, not known to be complete (no record names
// it: the save stopped while writing it, or just after), or gone. Each time another program wrote the file since, so
// that the opening asks; the question must claim nothing that is not so.

#include <unistd.h>

#include <filesystem>

#include "app/files/save_recovery.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

TEST_F(SaveRecoveryTest, TheQuestionSaysWhetherTheNewContentIsCompleteWasOnceIsNotKnownOrIsGone) {
    // Unrecorded: stopped while the new content was written (cut short), or once it was whole, before its record.
    enum TNew { Complete, DamagedSince, CutShort, WholeUnrecorded, Gone };
    struct Row {
        const char* Name;
        TNew New;
        const char* Named;  // how the new content is named, with its path; "" when it is not
        const char* Kept;   // what opening the file as it is keeps
        const char* NoDelete;
    };
    const char* const bothWhole = "Löschen wird nicht angeboten: Die Sicherungen sind alles, was von den beiden Inhalten "
                                  "vollständig erhalten ist.";
    const char* const oldWhole = "Löschen wird nicht angeboten: Nur die Sicherung enthält den vorherigen Inhalt noch "
                                 "vollständig.";
    const Row rows[] = {
        {"complete", Complete, "der neue Inhalt vollständig in ", "beide Sicherungen bleiben erhalten", bothWhole},
        {"damaged since", DamagedSince, "der nicht mehr vollständige neue Inhalt in ",
         "die Sicherung und der nicht mehr vollständige neue Inhalt bleiben erhalten", oldWhole},
        {"cut short, no record", CutShort, "der neue Inhalt, von dem nicht bekannt ist, ob er vollständig ist, in ",
         "die Sicherung und der neue Inhalt, von dem nicht bekannt ist, ob er vollständig ist, bleiben erhalten",
         oldWhole},
        {"whole, no record", WholeUnrecorded, "der neue Inhalt, von dem nicht bekannt ist, ob er vollständig ist, in ",
         "die Sicherung und der neue Inhalt, von dem nicht bekannt ist, ob er vollständig ist, bleiben erhalten",
         oldWhole},
        {"gone", Gone, "", "die Sicherung bleibt erhalten", oldWhole},
    };
    const std::string theirs = "was ein anderes Programm schrieb\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string file = Prepare();
        const bool unrecorded = row.New == CutShort || row.New == WholeUnrecorded;
        if (unrecorded) {
            // Stopped while the new content was written, or once it was synced: no record.
            KillSaveAt(file, row.New == CutShort ? test::TSaveStep::stContentWriting : test::TSaveStep::stContentSynced,
                       65536, new_);
            ASSERT_EQ(Ours(".vor-record-").size(), 0u);
        } else {
            KillSaveAt(file, test::TSaveStep::stRecordNamed, 0, new_);
            ASSERT_EQ(Ours(".vor-record-").size(), 1u);
        }
        ASSERT_EQ(Backups().size(), 1u);
        const std::string backup = Backups()[0];
        ASSERT_EQ(Ours(".vor-new-").size(), 1u);
        const std::string fresh = Ours(".vor-new-")[0];
        if (row.New == WholeUnrecorded) {
            ASSERT_TRUE(ReadBytes(fresh) == new_);
        }
        if (row.New == CutShort) {
            // As a stop in the middle of writing it leaves it (the writer
            // hands it over in large pieces).
            std::filesystem::resize_file(fresh, new_.size() / 2);
            ASSERT_GT(ReadBytes(fresh).size(), 0u);
            ASSERT_LT(ReadBytes(fresh).size(), new_.size());
        }
        if (row.New == DamagedSince) {
            std::string bytes = ReadBytes(fresh);
            bytes[bytes.size() / 2] ^= 1;
            WriteBytes(fresh, bytes);
        }
        if (row.New == Gone) {
            ASSERT_TRUE(std::filesystem::remove(fresh));
        }
        // Another program writes the file in place: it holds neither content.
        WriteBytes(file, theirs);
        const std::vector<std::string> before = SaveFiles();

        Start();
        ui_.TaskAnswers = {mrCancel};
        Open(file);
        EXPECT_TRUE(ui_.Drained());
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        const QString& text = question.Text;
        const std::string told = text.toStdString();
        // What happened heads it, not what an answer does.
        EXPECT_EQ(question.Title, QStringLiteral("Unterbrochenes Speichern"));
        EXPECT_TRUE(text.contains(QStringLiteral("Ihr Inhalt von vor diesem Speichern ist in ") +
                                  QString::fromStdString(backup) + QStringLiteral(" gesichert")))
            << told;
        if (row.New == Gone) {
            EXPECT_FALSE(text.contains(QString::fromStdString(fresh))) << told;
            EXPECT_TRUE(text.contains(QStringLiteral("Der neue Inhalt ist nicht mehr vorhanden."))) << told;
        } else {
            EXPECT_TRUE(text.contains(QString::fromUtf8(row.Named) + QString::fromStdString(fresh))) << told;
        }
        // A new content no record names is called neither incomplete, nor one that no longer is, nor one of two
        // contents kept whole: whether it is complete is not known.
        EXPECT_EQ(text.contains(QStringLiteral("nicht mehr vollständig")), row.New == DamagedSince) << told;
        EXPECT_FALSE(text.contains(QStringLiteral("unvollständig geschrieben"))) << told;
        EXPECT_EQ(text.contains(QStringLiteral("nicht bekannt ist, ob er vollständig ist")), unrecorded) << told;
        EXPECT_EQ(text.contains(QStringLiteral("beiden Inhalten")), row.New == Complete) << told;
        EXPECT_EQ(text.contains(QStringLiteral("vollständig in ")), row.New == Complete) << told;
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.Kept))) << told;
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.NoDelete))) << told;
        // Restore removes the copies it names; every one of them is named.
        for (const std::string& copy : SaveFiles())
            if (copy.find(".vor-record-") == std::string::npos && copy.find(".vor-note-") == std::string::npos) {
                EXPECT_TRUE(text.contains(QString::fromStdString(copy))) << copy << " in " << told;
            }
        std::vector<std::pair<QString, int>> buttons;
        for (const TTaskDialogButton& b : question.CustomButtons) buttons.emplace_back(b.Caption, b.ModalResult);
        EXPECT_EQ(buttons, (std::vector<std::pair<QString, int>>{{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                                                                 {QStringLiteral("Unverändert öffnen"), mrOpenDamaged}}));
        EXPECT_EQ(question.DefaultButton, mrOpenDamaged);
        // Cancel changes nothing.
        EXPECT_TRUE(ReadBytes(file) == theirs);
        EXPECT_EQ(SaveFiles(), before);
        Clean();
    }
}

}  // namespace
}  // namespace vor::app::testing
