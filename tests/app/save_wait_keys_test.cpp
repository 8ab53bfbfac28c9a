// Keys typed while a save waits for its file reach the text, in their order, before any message the save shows, also
// where the wait ends in a failure: another program keeps a write lease on the file for longer than the save's wait.
// The keys are pressed through the X server (xdotool) during the wait, on a US, a German and a French layout; the
// message that follows finds their text in the document, not in the file, and none left over to close it; Esc and
// F1 among them ran nothing (no document closed, no help opened inside the save).
//
// Only on a real X server: tests/CMakeLists.txt runs this suite on a virtual server of its own, whose layout it
// changes and gives back.

#include <QApplication>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "support/lease_holder.h"
#include "support/keyboard_layout.h"
#include "tests/app/app_test_support.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_wait_keys {

std::vector<std::string> LinesOf(const TVorEdit& edit) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < edit.Lines()->GetCount(); ++i) lines.push_back(edit.Lines()->GetString(i));
    return lines;
}

class SaveWaitKeysTest : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server in this run: the suite runs on one of its own (app_wait_keys_xcb)";
        ASSERT_TRUE(layout_.Set(QString::fromLatin1(GetParam())));
    }

    void TearDown() override {
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        holder_.reset();
        AppTest::TearDown();
        QApplication::processEvents();
        layout_.GiveBack();
    }

    test::TTestLayout layout_;
    std::optional<test::THoldingChild> holder_;
    TVorLeaseWaiting programsLeaseHook_;
    bool leaseHookTaken_ = false;
};

TEST_P(SaveWaitKeysTest, KeysTypedDuringAWaitThatFailsReachTheTextBeforeTheMessageAndRunNothing) {
    // Two documents: Esc closes one while another is left.
    const std::string file = MakeFile("doc.txt", "alt\n");
    const std::string other = MakeFile("other.txt", "anderes\n");
    Start({QString::fromStdString(file), QString::fromStdString(other)});
    ASSERT_EQ(W().DocumentCount(), 2);
    Type(QStringLiteral("neu "));
    ASSERT_TRUE(test::TakeKeyboardFocus(W(), *Current())) << "set-up: the editor did not get the keyboard focus";

    // Another program keeps a write lease on the file: it never gives it up.
    holder_.emplace(test::WriteLeaseHolder(file));
    ASSERT_TRUE(holder_->StillHolds());

    // The keys are pressed a little into the wait, while the save waits (xdotool ends once the X server has them):
    // text, then Esc (closes a document), F1 (the help), then text again.
    int typed = -1;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        if (typed < 0 && waited >= 300)
            typed = QProcess::execute(layout_.Xdotool,
                                      {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                                       QStringLiteral("a"), QStringLiteral("space"), QStringLiteral("z"),
                                       QStringLiteral("Return"), QStringLiteral("Escape"), QStringLiteral("F1"),
                                       QStringLiteral("q"), QStringLiteral("y")});
        return programsLeaseHook_(name, waited);
    });
    // What the text is when the message comes, and whether any key was left over for the message.
    std::vector<std::string> atMessage, afterMessage;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        atMessage = LinesOf(*W().Editor(0));
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        afterMessage = LinesOf(*W().Editor(0));
    };
    Trigger("actDateiSpeichern");
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed, or the save never waited";
    ASSERT_TRUE(holder_->StillHolds());
    // Let go before the file is read: a read would wait for the lease.
    holder_->LetGo();

    // Only the failure message: no help, no close question.
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u) << ui_.TaskDialogs.back().Title.toStdString();
    EXPECT_NE(ui_.TaskDialogs[0].Text.toStdString().find("Die Datei wird gerade verwendet"), std::string::npos)
        << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_TRUE(ui_.OpenedUrls.empty()) << "F1 opened the help inside the save";
    ASSERT_EQ(W().DocumentCount(), 2) << "Esc closed a document inside the save";
    const std::vector<std::string> typedIn{"neu a z", "qyalt"};
    EXPECT_EQ(atMessage, typedIn);
    EXPECT_EQ(afterMessage, typedIn) << "keys typed during the wait were left over for the message";
    EXPECT_EQ(LinesOf(*W().Editor(0)), typedIn);
    EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"anderes"});
    EXPECT_TRUE(W().CountsAsModified(0));
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_EQ(ReadBytes(other), "anderes\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveWaitKeysTest, ::testing::Values("us", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace save_wait_keys
}  // namespace
}  // namespace vor::app::testing
