// A refused save leads with what it means for the person: the file is
// unchanged and the text still in the window; then the way to keep the text
// ("Speichern unter", or first saving again once the file is let go) and
// what lets the file be saved again; the reasons come last, the title says
// what happened. Each refusal through the main window's save. (An in-place save
// that cannot leave its note is told in full in own_folders_test.cpp.)

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "app/files/file_error_text.h"
#include "support/save_faults.h"
#include "tests/app/app_test_support.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_refusal_texts {

int gSyncError = 0;

int FailingSync(int) {
    errno = gSyncError;
    return -1;
}

class SaveRefusalTextsTest : public AppTest {
public:
    // For the rows' set-ups.
    using AppTest::Current;
    using AppTest::Trigger;

protected:
    void TearDown() override {
        detail::SaveCalls() = detail::SystemSaveCalls();
        AppTest::TearDown();
    }
};

TEST_F(SaveRefusalTextsTest, EveryRefusalSaysFirstThatTheFileIsUnchangedAndTheTextKeptThenSpeichernUnter) {
    const std::string encodingWay = "Um ihn zu behalten, wählen Sie im Menü „Kodierung“ eine Kodierung, die jedes "
                                    "seiner Zeichen fassen kann (etwa UTF-8), und speichern Sie ihn erneut oder mit "
                                    "„Speichern unter“.";
    struct TRow {
        const char* Name;
        // Given the file and its folder, makes the save fail.
        std::function<void(SaveRefusalTextsTest&, const std::string&, const std::string&)> Prepare;
        std::string Way;     // the sentence after the first
        std::string Remedy;  // what follows it before the reasons ("" when nothing)
        std::string Reason;  // a sentence among the reasons
        std::string Title = "Schreibfehler";
    };
    const std::string room = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz auf "
                             "dem Datenträger.";
    const TRow rows[] = {
        {"sync refused", [](SaveRefusalTextsTest&, const std::string&, const std::string&) {
             gSyncError = EIO;
             detail::SaveCalls().FSync = FailingSync;
         }, kSaveAsWay, "", "Ein-/Ausgabefehler beim Zugriff auf den Datenträger."},
        {"no room", [](SaveRefusalTextsTest&, const std::string&, const std::string&) {
             gSyncError = ENOSPC;
             detail::SaveCalls().FSync = FailingSync;
         }, kSaveAsWay, room, "Auf dem Datenträger ist kein Platz mehr frei."},
        {"read-only", [](SaveRefusalTextsTest&, const std::string& file, const std::string&) { ASSERT_EQ(::chmod(file.c_str(), 0444), 0); },
         kSaveAsWay, "", "Die Datei ist schreibgeschützt.", "Schreibgeschützt"},
        {"a character the encoding cannot hold", [](SaveRefusalTextsTest& t, const std::string&, const std::string&) {
             t.Current()->SetTextBetweenPoints({1, 1}, {1, 1}, "\xE4\xB8\xAD");
             t.Trigger("actKodierungANSI");
         }, encodingWay, "", "in Zeile 1 kann in der Kodierung ANSI nicht gespeichert werden.",
         "Zeichen passt nicht in die Kodierung"},
        // Saved again once it is let go: said before another name.
        {"the file in use", [](SaveRefusalTextsTest&, const std::string&, const std::string&) {
             gSyncError = EBUSY;
             detail::SaveCalls().FSync = FailingSync;
         }, "Speichern Sie ihn erneut, sobald die Datei nicht mehr verwendet wird, oder wählen Sie „Speichern unter“ "
            "und einen anderen Namen.", "", "Die Datei wird gerade verwendet.", "Datei belegt"},
        {"the name made a folder", [](SaveRefusalTextsTest&, const std::string& file, const std::string& folder) {
             ASSERT_EQ(::rename(file.c_str(), (folder + "/elsewhere.txt").c_str()), 0);
             ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
         }, kSaveAsWay, "", "Die Datei wurde währenddessen ersetzt oder entfernt."},
        {"a file that lets more users write it took the name", [](SaveRefusalTextsTest&, const std::string& file,
                                                                  const std::string& folder) {
             // The same readers as the file (0644), but its group and everyone else may write it too.
             const std::string swap = folder + "/swap.txt";
             WriteBytes(swap, "alt\n");
             ASSERT_EQ(::chmod(swap.c_str(), 0666), 0);
             ASSERT_EQ(::rename(swap.c_str(), file.c_str()), 0);
         }, kSaveAsWay, "", "die mehr Benutzer schreiben dürfen als die Datei, die geöffnet oder zuletzt gespeichert "
                            "wurde; sie bekommt den Text nicht."},
    };
    int n = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = Path("row" + std::to_string(++n));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("neu "));
        row.Prepare(*this, file, folder);
        Trigger("actDateiSpeichern");
        detail::SaveCalls() = detail::SystemSaveCalls();
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Title.toStdString(), row.Title);
        const std::string text = ui_.TaskDialogs[0].Text.toStdString();
        const std::string lead = "Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. " + row.Way;
        EXPECT_EQ(text.substr(0, lead.size()), lead) << text;
        EXPECT_NE(row.Way.find("„Speichern unter“"), std::string::npos);
        // The remedy next, then the reasons apart.
        const std::string next = text.substr(std::min(text.size(), lead.size()));
        EXPECT_EQ(next.substr(0, row.Remedy.empty() ? 4 : row.Remedy.size() + 1),
                  row.Remedy.empty() ? "\r\n\r\n" : " " + row.Remedy)
            << text;
        EXPECT_NE(text.find(row.Reason), std::string::npos) << text;
        EXPECT_GT(text.find(row.Reason), text.find("\r\n\r\n")) << text;
        // What the first words say holds.
        const bool moved = std::filesystem::is_directory(file);
        EXPECT_EQ(ReadBytes(moved ? folder + "/elsewhere.txt" : file), "alt\n");
        EXPECT_TRUE(Current()->GetModified());
        window_.reset();
        ui_.TaskDialogs.clear();
    }
}

// A save in place that failed and could not put the old content back did
// change the file: it says first that the text is still in the window and
// where the old content is kept, then "Speichern unter".
TEST_F(SaveRecoveryTest, AFailedSaveThatKeptItsCopiesLeadsWithTheTextAndTheOldContent) {
    const std::string file = FailASaveThatKeepsItsCopies();
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
    ASSERT_EQ(Backups().size(), 1u);
    const std::string text = ui_.TaskDialogs[0].Text.toStdString();
    const std::string lead = "Ihr Text ist weiterhin im Fenster. Die Datei „" + file +
                             "“ enthält möglicherweise weder ihren alten noch den neuen Inhalt vollständig; der alte ist "
                             "in " + Backups()[0] + " erhalten";
    EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
    const size_t way = text.find(". " + std::string(kSaveAsWay));
    EXPECT_NE(way, std::string::npos) << text;
    EXPECT_LT(way, text.find("\r\n\r\n")) << text;
    EXPECT_TRUE(Current()->GetModified());
}

}  // namespace save_refusal_texts
}  // namespace
}  // namespace vor::app::testing
