// Keys a person types while a save, "Speichern unter", the HTML export, printing to a PDF file, an opening or a quit
// waits for a file that another program holds: none of them acts, in part or whole. Esc (which closes a document),
// F1 (the help) and Return (a window's default button) run nothing, and no letter reaches any document; the action's
// next message or question says that what was typed was not taken, or the status bar where none follows.
// The keys are posted to the window as a platform without an X server delivers them (the window passes them to its
// control with the focus), a little into the wait; the holder lets the file go a little later, both from the waiting
// hook. The same through a real X server: save_wait_keys_test.cpp.

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <optional>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
#include "app/frame/tab_row.h"
#include "app/print/print_window.h"
#include "editor/edit.h"
#include "support/lease_holder.h"
#include "tests/app/print/print_test_support.h"
#include "text/saving/save_lock.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_wait_held_keys {

enum class TAction {
    Save,                // the save goes on once the holder lets go
    SaveChangedMeanwhile,  // the holder wrote the file: "Datei geändert", answered Ja
    SaveFails,           // the holder keeps the file past the wait
    SaveAs,              // onto another file the holder keeps
    HtmlExport,
    PrintToPdf,          // the focus in the print window
    Opening,             // of a third file the holder keeps
    Quit,                // over two changed documents; the first one's save waits
};

struct TRow {
    const char* Name;
    TAction Action;
};

void PrintTo(const TRow& row, std::ostream* out) { *out << row.Name; }

std::vector<std::string> LinesOf(const TVorEdit& edit) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < edit.Lines()->GetCount(); ++i) lines.push_back(edit.Lines()->GetString(i));
    return lines;
}

// A press and release of one key, sent to a window as the platform sends it.
void PostKey(QWindow* window, Qt::Key key, const QString& text = {}) {
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

class SaveWaitHeldKeysTest : public GermanAppTest, public ::testing::WithParamInterface<TRow> {
protected:
    void TearDown() override {
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        if (holder_) holder_->LetGo();
        holder_.reset();
        GermanAppTest::TearDown();
    }

    // x, Esc, F1, Return, y: at 300 ms into the wait, to `window`. The holder goes at 1 s unless it keeps the file;
    // where the file changes meanwhile, it is written once the holder is gone.
    void WatchTheWait(QWindow* window, bool keeps, const std::string& changeTo = {}) {
        programsLeaseHook_ = SetLeaseWaiting(nullptr);
        leaseHookTaken_ = true;
        SetLeaseWaiting([this, window, keeps, changeTo](const std::string& name, int64_t waited) {
            if (!typed_ && waited >= 300) {
                typed_ = true;
                PostKey(window, Qt::Key_X, QStringLiteral("x"));
                PostKey(window, Qt::Key_Escape, QStringLiteral("\x1b"));
                PostKey(window, Qt::Key_F1);
                PostKey(window, Qt::Key_Return, QStringLiteral("\r"));
                PostKey(window, Qt::Key_Y, QStringLiteral("y"));
            }
            if (!keeps && !letGo_ && waited >= 1000) {
                letGo_ = true;
                heldToTheEnd_ = static_cast<bool>(holder_->StillHolds());
                holderEnd_ = holder_->LetGo();
                if (!changeTo.empty()) WriteBytes(heldFile_, changeTo);
            }
            return programsLeaseHook_(name, waited);
        });
    }

    void Hold(const std::string& file) {
        heldFile_ = file;
        holder_.emplace(test::WriteLeaseHolder(file));
        ASSERT_TRUE(holder_->StillHolds()) << "set-up: the lease holder did not start";
    }

    // The wait happened as the row has it. Then the window handles what comes, as its loop does once the action is
    // over: keys left in the queue would act now.
    void ExpectTheWaitAsSetUp(bool keeps) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(typed_) << "set-up: the action never waited";
        if (keeps) {
            ASSERT_TRUE(holder_->StillHolds()) << "set-up: the holder died during the wait";
            holder_->LetGo();
            return;
        }
        ASSERT_TRUE(letGo_) << "set-up: the wait ended before the holder was let go";
        ASSERT_TRUE(heldToTheEnd_) << "set-up: the holder died during the wait";
        ASSERT_GE(holderEnd_, 0) << "set-up: the holder did not end";
    }

    // The status bar of the document shown says that the keys were not taken: no message said it.
    void ExpectToldInTheStatusBar() {
        const QString& notice = W().Document(S().AktTextfenster).Notice.Words;
        EXPECT_TRUE(notice.contains(MakeNotice(TNoticeKind::nkInputDropped).Words)) << notice.toStdString();
    }

    // Nothing the keys could run has run: no help, no document closed.
    void ExpectNoCommandRan(int32_t documents) {
        EXPECT_TRUE(ui_.OpenedUrls.empty()) << "F1 opened the help: " << ui_.OpenedUrls[0].toString().toStdString();
        for (const TTaskDialogRequest& request : ui_.TaskDialogs)
            EXPECT_NE(request.Caption, QStringLiteral("Hilfe")) << request.Text.toStdString();
        EXPECT_EQ(W().DocumentCount(), documents) << "Esc closed a document";
    }

    std::string heldFile_;
    std::optional<test::THoldingChild> holder_;
    bool typed_ = false;
    bool letGo_ = false;
    bool heldToTheEnd_ = false;
    int holderEnd_ = -1;
    TVorLeaseWaiting programsLeaseHook_;
    bool leaseHookTaken_ = false;
};

TEST_P(SaveWaitHeldKeysTest, NoKeyOfTheWaitActsAndThePersonIsTold) {
    const TAction action = GetParam().Action;
    const bool cpp = action == TAction::HtmlExport || action == TAction::PrintToPdf;
    const std::string a = MakeFile(cpp ? "a.cpp" : "a.txt", "alt\n");
    const std::string b = MakeFile("b.txt", "Bb\n");
    Start({QString::fromStdString(a), QString::fromStdString(b)});
    ASSERT_EQ(W().DocumentCount(), 2);
    ASSERT_EQ(S().AktTextfenster, 0);
    Type(QStringLiteral("neu "));
    // The document's text: none of the keys in it, whatever the action.
    const std::vector<std::string> withoutKeys{"neu alt"};
    Current()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(Current()->hasFocus()) << "set-up: the editor has no focus";
    QWindow* main = W().windowHandle();
    ASSERT_NE(main, nullptr);
    const QString told = DroppedInputSentence();

    switch (action) {
    case TAction::Save:
    case TAction::SaveChangedMeanwhile:
    case TAction::SaveFails: {
        const bool keeps = action == TAction::SaveFails;
        const bool changed = action == TAction::SaveChangedMeanwhile;
        Hold(a);
        WatchTheWait(main, keeps, changed ? "anders\n" : "");
        std::vector<std::string> atMessage;
        ui_.OnTaskDialog = [&](const TTaskDialogRequest&) { atMessage = LinesOf(*W().Editor(0)); };
        if (changed) ui_.TaskAnswers = {mrYes};
        Trigger("actDateiSpeichern");
        ExpectTheWaitAsSetUp(keeps);
        ExpectNoCommandRan(2);
        EXPECT_EQ(LinesOf(*W().Editor(0)), withoutKeys);
        if (action == TAction::Save) {
            EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Title.toStdString();
            EXPECT_EQ(ReadBytes(a), "neu alt\n");
            EXPECT_FALSE(W().CountsAsModified(0));
            ExpectToldInTheStatusBar();
        } else {
            // The question or the message says it; the text was as before the wait.
            ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
            EXPECT_EQ(atMessage, withoutKeys);
            EXPECT_TRUE(ui_.TaskDialogs[0].Text.endsWith(told)) << ui_.TaskDialogs[0].Text.toStdString();
            if (changed) {
                EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Datei geändert"));
                EXPECT_EQ(ReadBytes(a), "neu alt\n");
                EXPECT_FALSE(W().CountsAsModified(0));
            } else {
                EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QStringLiteral("Die Datei wird gerade verwendet")))
                    << ui_.TaskDialogs[0].Text.toStdString();
                EXPECT_EQ(ReadBytes(a), "alt\n");
                EXPECT_TRUE(W().CountsAsModified(0));
            }
        }
        break;
    }
    case TAction::SaveAs: {
        const std::string c = MakeFile("c.txt", "alt c\n");
        Hold(c);
        WatchTheWait(main, false);
        ui_.SaveAnswers = {QString::fromStdString(c)};
        ui_.TaskAnswers = {mrYes};
        Trigger("actDateiSpeichernUnter");
        ExpectTheWaitAsSetUp(false);
        ExpectNoCommandRan(2);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Überschreiben"));
        EXPECT_EQ(ReadBytes(c), "neu alt\n");
        EXPECT_EQ(ReadBytes(a), "alt\n");
        EXPECT_EQ(W().Document(0).FileName, c);
        EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("c.txt"));
        EXPECT_EQ(LinesOf(*W().Editor(0)), withoutKeys);
        EXPECT_FALSE(W().CountsAsModified(0));
        if (!ui_.TaskDialogs[0].Text.endsWith(told)) ExpectToldInTheStatusBar();
        break;
    }
    case TAction::HtmlExport:
    case TAction::PrintToPdf: {
        const bool html = action == TAction::HtmlExport;
        const std::string target = MakeFile(html ? "a.html" : "a.pdf", "alt");
        QWindow* keysTo = main;
        TfrmDrucken* print = nullptr;
        if (!html) {
            print = ShowPdfPrintWindow();
            ASSERT_NE(print, nullptr);
            print->activateWindow();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), print) << "set-up: the print window is not in front";
            keysTo = print->windowHandle();
            ASSERT_NE(keysTo, nullptr);
        }
        Hold(target);
        WatchTheWait(keysTo, false);
        ExportOver(target, print);
        ExpectTheWaitAsSetUp(false);
        ExpectNoCommandRan(2);
        // One file dialog and one question: Return pressed no button again.
        EXPECT_EQ(ui_.SaveRequests.size(), 1u);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u) << ui_.TaskDialogs.back().Title.toStdString();
        EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Überschreiben"));
        EXPECT_NE(ReadBytes(target), "alt");
        EXPECT_EQ(LinesOf(*W().Editor(0)), withoutKeys);
        if (!ui_.TaskDialogs[0].Text.endsWith(told)) ExpectToldInTheStatusBar();
        break;
    }
    case TAction::Opening: {
        const std::string c = MakeFile("c.txt", "alt c\n");
        Hold(c);
        WatchTheWait(main, false);
        ui_.OpenAnswers = {QStringList{QString::fromStdString(c)}};
        Trigger("actDateiOeffnen");
        ExpectTheWaitAsSetUp(false);
        ExpectNoCommandRan(3);
        EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Title.toStdString();
        EXPECT_EQ(W().Document(2).FileName, c);
        EXPECT_EQ(LinesOf(*W().Editor(2)), std::vector<std::string>{"alt c"});
        EXPECT_EQ(LinesOf(*W().Editor(0)), withoutKeys);
        EXPECT_EQ(S().AktTextfenster, 2);
        ExpectToldInTheStatusBar();
        break;
    }
    case TAction::Quit: {
        W().TextfensterAnzeigen(1);
        Type(QStringLiteral("neu "));
        W().TextfensterAnzeigen(0);
        Current()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(W().Editor(0)->hasFocus());
        Hold(a);
        WatchTheWait(main, false);
        // Ja for a.txt, whose save waits; then Abbrechen for b.txt, asked after it. After a.txt's question, a box of
        // its own, no window is active until the window manager gives the main window its activation back; the
        // save's wait begins in that moment.
        std::vector<std::string> aAtBsQuestion;
        ui_.OnTaskDialog = [&](const TTaskDialogRequest&) { aAtBsQuestion = LinesOf(*W().Editor(0)); };
        bool noneActive = false;
        const auto deactivateOnce = [&noneActive] {
            if (noneActive) return;
            QApplication::setActiveWindow(nullptr);
            noneActive = QApplication::activeWindow() == nullptr && QApplication::focusWidget() == nullptr;
        };
        const TVorLeaseWaiting watching = SetLeaseWaiting(nullptr);
        SetLeaseWaiting([&](const std::string& name, int64_t waited) {
            deactivateOnce();
            return watching(name, waited);
        });
        const TVorSaveLockWaiting programsLockHook = SetSaveLockWaiting(nullptr);
        SetSaveLockWaiting([&](const std::string& name, int64_t waited, const std::string& blockedBy) {
            deactivateOnce();
            return programsLockHook(name, waited, blockedBy);
        });
        ui_.TaskAnswers = {mrYes, mrCancel};
        W().close();
        SetSaveLockWaiting(programsLockHook);
        EXPECT_TRUE(noneActive) << "set-up: the main window stayed active after a.txt's question";
        ExpectTheWaitAsSetUp(false);
        ExpectNoCommandRan(2);
        // b.txt's question came after the wait and says that the keys were not taken.
        ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
        EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("b.txt"))) << ui_.TaskDialogs[1].Text.toStdString();
        EXPECT_TRUE(ui_.TaskDialogs[1].Text.endsWith(told)) << ui_.TaskDialogs[1].Text.toStdString();
        EXPECT_TRUE(W().isVisible());
        // a.txt is what its save wrote, unchanged since; b.txt as it was.
        EXPECT_EQ(aAtBsQuestion, withoutKeys);
        EXPECT_EQ(ReadBytes(a), "neu alt\n");
        EXPECT_EQ(LinesOf(*W().Editor(0)), withoutKeys);
        EXPECT_FALSE(W().CountsAsModified(0));
        EXPECT_EQ(ReadBytes(b), "Bb\n");
        EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"neu Bb"});
        EXPECT_TRUE(W().CountsAsModified(1));
        break;
    }
    }
}

// A quit asks about every document once more that changed after its question was answered, however it changed:
// none goes with changes nobody was asked about.
using QuitAsksAgainTest = GermanAppTest;

TEST_F(QuitAsksAgainTest, ADocumentChangedAfterItsQuestionIsAskedAgainBeforeTheWindowCloses) {
    const std::string a = MakeFile("a.txt", "alt\n");
    const std::string b = MakeFile("b.txt", "Bb\n");
    Start({QString::fromStdString(a), QString::fromStdString(b)});
    ASSERT_EQ(W().DocumentCount(), 2);
    Type(QStringLiteral("neu "));
    W().TextfensterAnzeigen(1);
    Type(QStringLiteral("neu "));
    // At b.txt's question a.txt, saved after its own, changes again.
    int asked = 0;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        if (++asked == 2) W().Editor(0)->CommandProcessor(ecChar, "!");
    };
    ui_.TaskAnswers = {mrYes, mrNo, mrYes};
    W().close();
    ASSERT_EQ(ui_.TaskDialogs.size(), 3u);
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QStringLiteral("a.txt")));
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("b.txt")));
    EXPECT_TRUE(ui_.TaskDialogs[2].Text.contains(QStringLiteral("a.txt"))) << ui_.TaskDialogs[2].Text.toStdString();
    // Saved with the change its second question was about.
    ASSERT_EQ(W().Editor(0)->Lines()->GetCount(), 1);
    EXPECT_NE(LinesOf(*W().Editor(0))[0], "neu alt");
    EXPECT_EQ(ReadBytes(a), LinesOf(*W().Editor(0))[0] + "\n");
    EXPECT_EQ(ReadBytes(b), "Bb\n");
    EXPECT_FALSE(W().isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveWaitHeldKeysTest,
                         ::testing::Values(TRow{"Save", TAction::Save},
                                           TRow{"SaveChangedMeanwhileAnsweredJa", TAction::SaveChangedMeanwhile},
                                           TRow{"SaveThatFails", TAction::SaveFails},
                                           TRow{"SaveAs", TAction::SaveAs}, TRow{"HtmlExport", TAction::HtmlExport},
                                           TRow{"PrintToPdfFromThePrintWindow", TAction::PrintToPdf},
                                           TRow{"Opening", TAction::Opening}, TRow{"QuitOverTwoDocuments", TAction::Quit}),
                         [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

}  // namespace save_wait_held_keys
}  // namespace
}  // namespace vor::app::testing
