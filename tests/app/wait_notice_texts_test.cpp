// What the status bar says while a save or an opening waits for another program that holds the file, in windows of
// the widths people use (980 px, 800 px): that input is not taken meanwhile, in whichever form has the room; and
// once the wait is over, what came of it: the save or opening went on (with what was typed meanwhile said apart), or
// it failed under the one title of that cause, "Datei belegt", for a save and an opening alike. So for the HTML export
// and a print into a PDF file that went on, naming the file written.
// The holder is let go, or the wait ended, from the waiting hook once the wait is told, so nothing depends on timing.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <optional>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
#include "app/frame/tab_row.h"
#include "app/print/print_window.h"
#include "support/holding_child.h"
#include "support/lease_holder.h"
#include "tests/app/app_test_support.h"
#include "tests/app/print/print_test_support.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace wait_notice_texts {

enum class TDoing { Save, Opening };
// Whether the holder lets the file go once the wait is told, or the wait ends then without it (as at its bound).
enum class TEnd { GoesOn, Fails };

struct TRow {
    const char* Name;
    int Width;
    TDoing Doing;
    TEnd End;
};

class WaitNoticeTextsTest : public AppTest, public ::testing::WithParamInterface<TRow> {
protected:
    void TearDown() override {
        if (hookTaken_) SetLeaseWaiting(programsHook_);
        AppTest::TearDown();
    }

    TVorLeaseWaiting programsHook_;
    bool hookTaken_ = false;
};

TEST_P(WaitNoticeTextsTest, TheWaitSaysInputIsNotTakenAndThenWhatCameOfIt) {
    const TRow row = GetParam();
    const bool opening = row.Doing == TDoing::Opening;
    const std::string file = MakeFile("Jahresbericht.txt", "alt\n");
    StartToOpenOrSave(file, opening);
    W().resize(row.Width, 700);
    W().show();
    QCoreApplication::processEvents();
    ASSERT_EQ(W().width(), row.Width);
    std::optional<test::THoldingChild> holder(std::in_place, test::WriteLeaseHolder(file));
    ASSERT_TRUE(holder->StillHolds());

    // Once the wait is told: what the status bar shows, a key typed (the person does not know it is lost), then the
    // holder let go or the wait ended.
    QString shown;
    bool told = false;
    programsHook_ = SetLeaseWaiting(nullptr);
    hookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        const bool goesOn = programsHook_(name, waited);
        // Every later wait of a failing action ends too: an opening may wait more than once.
        if (told) return goesOn && row.End == TEnd::GoesOn;
        if (waited < 200) return goesOn;
        told = true;
        shown = W().TabControl1()->ShownNameStatus();
        QCoreApplication::postEvent(Current(), new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(Current(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
        if (row.End == TEnd::Fails) return false;
        EXPECT_TRUE(holder->StillHolds());
        holder->Go();
        return goesOn;
    });
    Trigger(opening ? "actDateiOeffnen" : "actDateiSpeichern");
    ASSERT_TRUE(told) << "set-up: the wait was never told";
    holder.reset();

    // During the wait: that input is not taken, in whichever form fits; the whole words where the window is 980 px
    // wide and the save names no other file.
    const TNotice notTaken = MakeNotice(TNoticeKind::nkInputNotTaken);
    EXPECT_TRUE(shown.contains(notTaken.Words) || shown.contains(notTaken.Short)) << shown.toStdString();
    if (row.Width == 980 && !opening) {
        EXPECT_TRUE(shown.startsWith(WaitingNotice(TNoticeKind::nkLeaseWaiting).Words)) << shown.toStdString();
    }

    const QString label = W().TabControl1()->StatusLabel(6)->text();
    const QString dropped = MakeNotice(TNoticeKind::nkInputDropped).Words;
    if (row.End == TEnd::Fails) {
        // One title for the one cause, and the message says what was typed is lost; nothing about it in the status.
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Title.toStdString(), "Datei belegt");
        EXPECT_TRUE(ui_.TaskDialogs[0].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_FALSE(label.contains(dropped)) << label.toStdString();
        EXPECT_EQ(ReadBytes(file), "alt\n");
        return;
    }
    // It went on: said plainly, after (and apart from) the keys that were dropped, and the file's name last.
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
    const QString done = MakeNotice(opening ? TNoticeKind::nkOpenedAfterWait : TNoticeKind::nkSavedAfterWait).Words;
    EXPECT_EQ(label.toStdString(), (dropped + QStringLiteral("; ") + done + QStringLiteral(": ")).toStdString() + file);
    EXPECT_EQ(W().Document(S().AktTextfenster).FileName, file);
    EXPECT_EQ(ReadBytes(file), opening ? "alt\n" : "neu alt\n");
    EXPECT_EQ(Current()->Lines()->GetString(0), opening ? "alt" : "neu alt");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WaitNoticeTextsTest,
    ::testing::Values(TRow{"SaveGoesOnIn980Px", 980, TDoing::Save, TEnd::GoesOn},
                      TRow{"SaveFailsIn800Px", 800, TDoing::Save, TEnd::Fails},
                      TRow{"OpeningGoesOnIn800Px", 800, TDoing::Opening, TEnd::GoesOn},
                      TRow{"OpeningFailsIn980Px", 980, TDoing::Opening, TEnd::Fails}),
    [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

// The HTML export and a print into a PDF file onto a file another program holds, which lets it go once the wait is
// told: the status bar of the document says that it was written after the wait, naming the file written.
class WaitedExportTextsTest : public GermanAppTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        if (hookTaken_) SetLeaseWaiting(programsHook_);
        GermanAppTest::TearDown();
    }

    TVorLeaseWaiting programsHook_;
    bool hookTaken_ = false;
};

TEST_P(WaitedExportTextsTest, AnExportThatWentOnAfterItsWaitSaysSoNamingItsFile) {
    const bool html = GetParam();
    const std::string document = MakeFile("doc.cpp", "int a;\n");
    Start({QString::fromStdString(document)});
    const std::string target = MakeFile(html ? "doc.html" : "doc.pdf", "alt");
    TfrmDrucken* print = nullptr;
    if (!html) {
        print = ShowPdfPrintWindow();
        ASSERT_NE(print, nullptr);
    }
    test::THoldingChild holder(test::WriteLeaseHolder(target));
    ASSERT_TRUE(holder.StillHolds());
    bool told = false;
    programsHook_ = SetLeaseWaiting(nullptr);
    hookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        const bool goesOn = programsHook_(name, waited);
        if (!told && waited >= 200) {
            told = true;
            EXPECT_TRUE(holder.StillHolds());
            holder.Go();
        }
        return goesOn;
    });
    ExportOver(target, print);
    ASSERT_TRUE(told) << "set-up: the writing never waited";

    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Überschreiben"});
    EXPECT_NE(ReadBytes(target), "alt");
    EXPECT_EQ(W().TabControl1()->StatusLabel(6)->text().toStdString(),
              (MakeNotice(TNoticeKind::nkSavedAfterWait).Words + QStringLiteral(" (")).toStdString() + target + "): " +
                  document);
}

INSTANTIATE_TEST_SUITE_P(Exports, WaitedExportTextsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HtmlExport" : "PrintToPdf");
                         });

}  // namespace wait_notice_texts
}  // namespace
}  // namespace vor::app::testing
