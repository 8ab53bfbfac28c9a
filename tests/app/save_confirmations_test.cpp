// What a save of a file opened as it was after an interrupted save says,
// through the main window: the question before it tells what the file
// holds now, and a save that fails for want of room names the copies that
// earlier saves of the file keep, with the room each takes on the disk.

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/files/save_recovery.h"
#include "support/save_faults.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/text_file.h"

namespace vor::app::testing {
namespace {

using SaveConfirmationsTest = SaveRecoveryTest;

// A stopped copy, opened as it is ("Beschädigt öffnen"); then the file is
// left so, or something happens to it before Ctrl+S: another instance
// saves the old content or the save's new content (in place), another
// program writes something else, or the name is given to another file.
// The question before the save says what the file holds now; only a file
// whose blocks are those of a stopped copy is called damaged. No writes
// nothing.
TEST_F(SaveConfirmationsTest, TheQuestionBeforeSavingAFileOpenedAsItWasSaysWhatItHoldsNow) {
    enum TSince { Left, SavedOld, SavedNew, Changed, Replaced };
    struct Row {
        const char* Name;
        TSince Since;
        const char* Title;
        QString Holds;  // the sentence that tells it
    };
    const Row rows[] = {
        {"stopped copy", Left, "Beschädigte Datei",
         QStringLiteral("Sie enthält jetzt weder ihren vorherigen noch den neuen Inhalt vollständig, sondern "
                        "stellenweise den einen, stellenweise den anderen; sie ist wahrscheinlich beschädigt.")},
        {"old content saved", SavedOld, "Unterbrochenes Speichern",
         QStringLiteral("Sie enthält jetzt ihren vorherigen Inhalt vollständig.")},
        {"new content saved", SavedNew, "Unterbrochenes Speichern",
         QStringLiteral("Sie enthält jetzt den neuen Inhalt jenes Speicherns vollständig.")},
        {"changed by another program", Changed, "Unterbrochenes Speichern",
         QStringLiteral("Sie enthält jetzt weder ihren vorherigen noch den neuen Inhalt; sie wurde seitdem geändert, "
                        "von einem anderen Programm oder durch Speichern, und ist wahrscheinlich nicht beschädigt.")},
        {"name given to another file", Replaced, "Unterbrochenes Speichern",
         QStringLiteral("Was sie jetzt enthält, lässt sich nicht feststellen.")},
    };
    const QStringList everySentence = {QStringLiteral("wahrscheinlich beschädigt"),
                                       QStringLiteral("ihren vorherigen Inhalt vollständig"),
                                       QStringLiteral("den neuen Inhalt jenes Speicherns vollständig"),
                                       QStringLiteral("wahrscheinlich nicht beschädigt"),
                                       QStringLiteral("lässt sich nicht feststellen")};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string file = Prepare();
        MakeDamaged(file);
        const std::string backup = Backups().at(0);
        Start();
        ui_.TaskAnswers = {mrOpenDamaged};
        Open(file);
        ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
        ASSERT_EQ(W().Document(0).KeptBackup, backup);
        switch (row.Since) {
        case Left: break;
        case SavedOld: WriteDocumentFile(file, old_, "UTF8"); break;
        case SavedNew: WriteDocumentFile(file, new_, "UTF8"); break;
        case Changed: WriteBytes(file, Lines('0', 20)); break;  // through its inode
        case Replaced: {
            const std::string other = MakeFile("other.txt", old_);
            ASSERT_EQ(rename(other.c_str(), file.c_str()), 0);
            break;
        }
        }
        const std::string now = ReadBytes(file);
        Type(QStringLiteral("mine "));
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Trigger("actDateiSpeichern");
        ASSERT_EQ(ui_.Titles(), std::vector<std::string>{row.Title});
        const TTaskDialogRequest& question = ui_.TaskDialogs[0];
        const std::string text = question.Text.toStdString();
        EXPECT_EQ(question.Caption, QStringLiteral("Datei speichern"));
        EXPECT_EQ(question.DefaultButton, mrNo);
        EXPECT_EQ(question.Buttons, (std::vector<int>{mrYes, mrNo}));
        EXPECT_TRUE(question.Text.startsWith(QStringLiteral("Die Datei ") + QString::fromStdString(file) +
                                             QStringLiteral(" wurde nach einem unterbrochenen Speichern geöffnet, "
                                                            "wie sie war. ") +
                                             row.Holds + QStringLiteral(" Ihr Inhalt von vor diesem Speichern ist in ") +
                                             QString::fromStdString(backup) + QStringLiteral(" gesichert")))
            << text;
        for (const QString& sentence : everySentence)
            EXPECT_EQ(question.Text.contains(sentence), row.Holds.contains(sentence)) << text;
        EXPECT_TRUE(question.Text.contains(QStringLiteral("die Sicherung bleibt dort erhalten, bis Sie sie löschen, und "
                                                          "beim Öffnen wird nicht mehr nach ihr gefragt.")))
            << text;
        EXPECT_TRUE(question.Text.endsWith(QStringLiteral("Soll die Datei trotzdem gespeichert werden?"))) << text;
        // No: nothing is written, and the document stays as it is.
        EXPECT_TRUE(ReadBytes(file) == now);
        EXPECT_TRUE(Current()->GetModified());
        EXPECT_EQ(Backups(), std::vector<std::string>{backup});
        EXPECT_TRUE(ui_.Drained());
        Clean();
    }
}

// A save fails for want of room (the disk or the quota full) while the
// copies of an earlier interrupted save of the file are kept: the file
// opened as it was (asked about again at the next opening), or then saved
// over knowingly (asked about no more). The message names each copy with
// the room it takes on the disk (its blocks), which is what removing it
// frees: a copy made long and sparse since (5 GB of holes, as another user
// may put under a copy's name) is given by its few blocks, not its length.
// The save's own files are gone again.
TEST_F(SaveConfirmationsTest, ASaveThatFailsForWantOfRoomNamesTheKeptCopiesWithTheirRoom) {
    struct Row {
        const char* Name;
        bool SavedOver;  // the file then saved once, over the interrupted save
        int Error;
        const char* Reason;
        bool Sparse;  // the kept new content then made 5 GB long, all of it a hole past its bytes
    };
    const Row rows[] = {
        {"opened as it was, full disk", false, ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei.", false},
        {"saved over, full disk", true, ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei.", false},
        {"opened as it was, quota", false, EDQUOT, "Das Speicherkontingent auf dem Datenträger ist erschöpft.", false},
        {"saved over, a copy long and sparse", true, ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei.", true},
    };
    constexpr off_t kSparseLength = 5'000'000'000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string file = Prepare();
        MakeDamaged(file);
        const std::string backup = Backups().at(0);
        const std::vector<std::string> fresh = Ours(".vor-new-");
        ASSERT_EQ(fresh.size(), 1u);
        // The sizes of the old and of the new content.
        ASSERT_EQ(ReadBytes(backup).size(), 300000u);
        ASSERT_EQ(ReadBytes(fresh[0]).size(), 700000u);
        Start();
        ui_.TaskAnswers = {mrOpenDamaged};
        Open(file);
        Type(QStringLiteral("mine "));
        ui_.TaskDialogs.clear();
        if (row.SavedOver) {
            ui_.TaskAnswers = {mrYes};
            Trigger("actDateiSpeichern");
            ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Beschädigte Datei"});
            ASSERT_FALSE(Current()->GetModified());
            Type(QStringLiteral("more "));
            ui_.TaskDialogs.clear();
            if (row.Sparse) {
                ASSERT_EQ(::truncate(fresh[0].c_str(), kSparseLength), 0);
            }
        } else {
            ui_.TaskAnswers = {mrYes};
        }
        const std::vector<std::string> before = SaveFiles();
        const std::string held = ReadBytes(file);
        {
            test::TFaultySaveCalls full({test::fcAllocate | test::fcWrite | test::fcPWrite, 0, true, row.Error});
            Trigger("actDateiSpeichern");
            EXPECT_TRUE(test::TFaultySaveCalls::Fired());
        }
        const std::vector<std::string> titles =
            row.SavedOver ? std::vector<std::string>{"Schreibfehler"}
                          : std::vector<std::string>{"Beschädigte Datei", "Schreibfehler"};
        ASSERT_EQ(ui_.Titles(), titles);
        const TTaskDialogRequest& report = ui_.TaskDialogs.back();
        const std::string text = report.Text.toStdString();
        EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. " +
                                 kSaveAsWay + " Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen "
                                 "Sie Platz auf dem Datenträger.\r\n\r\n" + row.Reason +
                                 " Die Datei hat weitere Namen (harte Verknüpfungen), deshalb wird sie an Ort und "
                                 "Stelle überschrieben; dafür braucht das Speichern neben ihr ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find(".\r\n\r\nFrühere Speichervorgänge dieser Datei haben Kopien aufbewahrt, die Platz auf "
                            "dem Datenträger belegen; sie bleiben erhalten, bis Sie sie löschen:\r\n"),
                  std::string::npos)
            << text;
        // Each copy once, on a line of its own with its room: about its
        // content's length (a few blocks more at most), never the length
        // of its holes.
        for (const auto& [copy, length] : {std::pair{backup, int64_t{300000}}, std::pair{fresh[0], int64_t{700000}}}) {
            struct stat st {};
            ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
            const int64_t room = static_cast<int64_t>(st.st_blocks) * 512;
            EXPECT_GE(room, length);
            EXPECT_LT(room, length + 100000);
            EXPECT_EQ(st.st_size, row.Sparse && copy == fresh[0] ? kSparseLength : length);
            const std::string line = "\r\n" + copy + " (" + SizeText(room) + ")";
            EXPECT_NE(text.find(line), std::string::npos) << text;
            EXPECT_EQ(text.find(copy), text.rfind(copy)) << text;
        }
        // No room given in gigabytes (the sparse copy's length); the room's
        // own text, since a random folder name or suffix may hold "GB".
        EXPECT_EQ(text.find(" GB)"), std::string::npos) << text;
        // Nothing written, nothing of the failed save left.
        EXPECT_TRUE(ReadBytes(file) == held);
        EXPECT_EQ(SaveFiles(), before);
        EXPECT_TRUE(Current()->GetModified());
        EXPECT_TRUE(ui_.Drained());
        Clean();
    }
}

// The sizes the message gives: bytes, then units of 1000, a tenth below
// ten.
TEST(SizeTextTest, ASizeReadsAsAPersonReadsIt) {
    const std::pair<int64_t, const char*> rows[] = {
        {-5, "0 Bytes"},          {0, "0 Bytes"},           {1, "1 Byte"},
        {999, "999 Bytes"},       {1000, "1,0 KB"},         {9949, "9,9 KB"},
        {9950, "10 KB"},          {300000, "300 KB"},       {999499, "999 KB"},
        {999500, "1,0 MB"},       {243000000, "243 MB"},    {1500000000, "1,5 GB"},
        {INT64_MAX, "9,2 EB"},
    };
    for (const auto& [bytes, text] : rows) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace vor::app::testing
