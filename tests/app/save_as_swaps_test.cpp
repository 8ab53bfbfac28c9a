// "Speichern unter" writes only what the person chose: onto an existing
// file, the file the overwrite question was about, as it was found then;
// onto a free name, that name only while it is still free. Another user
// then puts something under the name: after the question, or while the
// save runs. A symbolic link (or anything but an ordinary file of one
// link) ends the save as replaced, naming where the name leads, and
// nothing is written through it; an ordinary file of one link is asked
// about ("Datei geändert"), and Ja writes that file. The person answers
// Ja to every question.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/save_faults.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

namespace fs = std::filesystem;

class SaveAsSwapsTest : public SaveRecoveryTest {
protected:
    void TearDown() override {
        detail::SaveCalls() = detail::SystemSaveCalls();
        SaveRecoveryTest::TearDown();
    }
};

// What the save meets under the name, put there by another user.
enum class TSaveAsSwap { LinkToPrivate, OrdinaryFile, HardLinkOfOther };

// The swap the probe does, once, at the step it waits for.
struct TSaveAsProbe {
    test::TSaveStep Step = test::TSaveStep::stTempCreated;
    std::function<void()> Swap;
    bool Done = false;
};
TSaveAsProbe gSaveAsProbe;

TEST_F(SaveAsSwapsTest, WhatTookTheChosenNameIsAskedAboutOrEndsTheSaveAsReplaced) {
    enum TWhen { AfterTheOverwriteQuestion, NewNameWhileTheSaveRuns, OverwriteWhileTheSaveRuns };
    struct Row {
        const char* Name;
        TWhen When;
        TSaveAsSwap Swap;
    };
    const Row rows[] = {
        {"an existing name, a link put there after the overwrite question", AfterTheOverwriteQuestion,
         TSaveAsSwap::LinkToPrivate},
        {"an existing name, a hard link of another file put there after the question", AfterTheOverwriteQuestion,
         TSaveAsSwap::HardLinkOfOther},
        {"an existing name, an ordinary file renamed over it after the question", AfterTheOverwriteQuestion,
         TSaveAsSwap::OrdinaryFile},
        {"an existing name, a link put there while the save runs", OverwriteWhileTheSaveRuns,
         TSaveAsSwap::LinkToPrivate},
        {"a new name, a link put there while the save runs", NewNameWhileTheSaveRuns, TSaveAsSwap::LinkToPrivate},
        {"a new name, a hard link of another file put there while the save runs", NewNameWhileTheSaveRuns,
         TSaveAsSwap::HardLinkOfOther},
        {"a new name, an ordinary file put there while the save runs", NewNameWhileTheSaveRuns,
         TSaveAsSwap::OrdinaryFile},
    };
    const std::string privateContent = "the person's private file\n";
    const std::string theirs = "their file\n";
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = Path("round" + std::to_string(round++));
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string document = folder + "/doc.txt";
        WriteBytes(document, "text\n");
        const std::string report = folder + "/report.txt";
        const bool existing = row.When != NewNameWhileTheSaveRuns;
        if (existing) {
            WriteBytes(report, "the old report\n");
        }
        const std::string secret = folder + "/secret.txt";
        WriteBytes(secret, privateContent);
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const std::string swap = folder + "/swap.tmp";
        const auto doSwap = [&] {
            std::error_code ec;
            fs::remove(swap, ec);
            switch (row.Swap) {
            case TSaveAsSwap::LinkToPrivate:
                if (::symlink(secret.c_str(), swap.c_str()) != 0) return false;
                break;
            case TSaveAsSwap::HardLinkOfOther:
                if (::link(secret.c_str(), swap.c_str()) != 0) return false;
                break;
            case TSaveAsSwap::OrdinaryFile:
                WriteBytes(swap, theirs);
                if (::chmod(swap.c_str(), 0640) != 0) return false;
                break;
            }
            return ::rename(swap.c_str(), report.c_str()) == 0;
        };

        Start({QString::fromStdString(document)});
        Type(QStringLiteral("mine "));
        bool swapped = false;
        if (row.When == AfterTheOverwriteQuestion) {
            ui_.OnTaskDialog = [&](const TTaskDialogRequest& request) {
                if (request.Title == QStringLiteral("Überschreiben") && !swapped) swapped = doSwap();
            };
        } else {
            gSaveAsProbe = {test::TSaveStep::stTempCreated, [&] { swapped = doSwap(); }, false};
            detail::SaveCalls().Reached = [](test::TSaveStep step, int64_t) {
                if (gSaveAsProbe.Done || step != gSaveAsProbe.Step) return;
                gSaveAsProbe.Done = true;
                gSaveAsProbe.Swap();
            };
        }
        ui_.SaveAnswers = {QString::fromStdString(report)};
        ui_.TaskAnswers = {mrYes, mrYes, mrYes};
        Trigger("actDateiSpeichernUnter");
        detail::SaveCalls().Reached = nullptr;
        ui_.OnTaskDialog = nullptr;
        ASSERT_TRUE(swapped);

        std::vector<std::string> titles;
        if (existing) titles.push_back("Überschreiben");
        struct stat st {};
        if (row.Swap == TSaveAsSwap::OrdinaryFile) {
            // Asked about, and on Ja written: the file found then.
            titles.push_back("Datei geändert");
            EXPECT_EQ(ui_.Titles(), titles);
            EXPECT_EQ(ReadBytes(report), "mine text\n");
            ASSERT_EQ(::lstat(report.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file found keeps its mode";
            EXPECT_FALSE(Current()->GetModified());
            EXPECT_EQ(W().Document(0).FileName, report);
        } else {
            titles.push_back("Schreibfehler");
            ASSERT_EQ(ui_.Titles(), titles);
            const std::string text = ui_.TaskDialogs.back().Text.toStdString();
            EXPECT_NE(text.find("Die Datei wurde währenddessen ersetzt oder entfernt."), std::string::npos) << text;
            const std::string leads =
                row.Swap == TSaveAsSwap::LinkToPrivate
                    ? secret + ", einer anderen Datei."
                    : report + ", einer anderen Datei mit weiteren Namen (harten Verknüpfungen).";
            EXPECT_NE(text.find("Der Name führt jetzt zu " + leads), std::string::npos) << text;
            // Nothing written through it.
            EXPECT_EQ(ReadBytes(secret), privateContent);
            ASSERT_EQ(::stat(secret.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            ASSERT_EQ(::lstat(report.c_str(), &st), 0);
            EXPECT_EQ(S_ISLNK(st.st_mode), row.Swap == TSaveAsSwap::LinkToPrivate) << "what was put there stays";
            EXPECT_TRUE(Current()->GetModified());
            EXPECT_EQ(W().Document(0).FileName, document);
        }
        EXPECT_EQ(ReadBytes(document), "text\n");
        EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
        ui_.TaskAnswers.clear();
        ui_.TaskDialogs.clear();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A new document's first save is a new name too: a link put under the name
// chosen while the save runs is not written through.
TEST_F(SaveAsSwapsTest, ANewDocumentsFirstSaveTakesAFreeNameOnlyWhileItIsFree) {
    const std::string secret = Path("secret.txt");
    WriteBytes(secret, "private\n");
    const std::string chosen = Path("neu.txt");
    Start();
    Type(QStringLiteral("mine"));
    gSaveAsProbe = {test::TSaveStep::stTempSynced,
                    [&] { ASSERT_EQ(::symlink(secret.c_str(), chosen.c_str()), 0); }, false};
    detail::SaveCalls().Reached = [](test::TSaveStep step, int64_t) {
        if (gSaveAsProbe.Done || step != gSaveAsProbe.Step) return;
        gSaveAsProbe.Done = true;
        gSaveAsProbe.Swap();
    };
    ui_.SaveAnswers = {QString::fromStdString(chosen)};
    Save();
    detail::SaveCalls().Reached = nullptr;
    EXPECT_TRUE(gSaveAsProbe.Done);
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
    EXPECT_NE(ui_.TaskDialogs[0].Text.toStdString().find("Der Name führt jetzt zu " + secret + ", einer anderen Datei."),
              std::string::npos)
        << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_EQ(ReadBytes(secret), "private\n");
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vor::app::testing
