// Keys typed while a save waits for its file reach the text, in their order, before any message the save shows, also
// where the wait ends in a failure: another program keeps a write lease on the file for longer than the save's 10 s.
// The keys are pressed through the X server (xdotool) during the wait, on a US, a German and a French layout; the
// message that follows finds them in the document, not in the file, and none left over to close it.
//
// Only on a real X server: tests/CMakeLists.txt runs this suite on a virtual server of its own, whose layout it
// changes and gives back.

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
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
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        ASSERT_FALSE(xdotool_.isEmpty()) << "xdotool is not installed";
        setxkbmap_ = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
        ASSERT_FALSE(setxkbmap_.isEmpty()) << "setxkbmap is not installed (x11-xkb-utils)";
        ASSERT_TRUE(test::QueryLayout(setxkbmap_, found_)) << "setxkbmap -query named no layout";
        foundKnown_ = true;
        ASSERT_EQ(test::RunWhileEventsFlow(setxkbmap_, {QStringLiteral("-layout"), QString::fromLatin1(GetParam()),
                                                        QStringLiteral("-option"), QString()}),
                  0)
            << "setxkbmap failed";
        test::TXkbNames now;
        ASSERT_TRUE(test::QueryLayout(setxkbmap_, now));
        ASSERT_EQ(now.Layout, QString::fromLatin1(GetParam())) << "set-up: the layout is not in force";
    }

    void TearDown() override {
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        holder_.reset();
        AppTest::TearDown();
        QApplication::processEvents();
        if (!foundKnown_) return;
        EXPECT_TRUE(test::RestoreLayout(setxkbmap_, found_)) << "setxkbmap failed to give back " << found_;
        test::TXkbNames after;
        EXPECT_TRUE(test::QueryLayout(setxkbmap_, after));
        EXPECT_EQ(after, found_) << "the X server did not get its layout back";
    }

    QString xdotool_;
    QString setxkbmap_;
    test::TXkbNames found_;
    bool foundKnown_ = false;
    std::optional<test::THoldingChild> holder_;
    TVorLeaseWaiting programsLeaseHook_;
    bool leaseHookTaken_ = false;
};

TEST_P(SaveWaitKeysTest, KeysTypedDuringAWaitThatFailsReachTheTextBeforeTheMessage) {
    const std::string file = MakeFile("doc.txt", "alt\n");
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));
    // No window manager gives the window the focus: it takes it itself.
    W().activateWindow();
    Current()->setFocus();
    for (int i = 0; i < 500 && !(W().isActiveWindow() && Current()->hasFocus()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_TRUE(W().isActiveWindow() && Current()->hasFocus()) << "set-up: the editor did not get the keyboard focus";

    // Another program keeps a write lease on the file: it never gives it up.
    holder_.emplace(test::WriteLeaseHolder(file));
    ASSERT_TRUE(holder_->StillHolds());

    // The keys are pressed a little into the wait, while the save waits (xdotool ends once the X server has them).
    int typed = -1;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        if (typed < 0 && waited >= 300)
            typed = QProcess::execute(xdotool_, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                 QStringLiteral("a"), QStringLiteral("space"), QStringLiteral("z"),
                                                 QStringLiteral("Return"), QStringLiteral("q"), QStringLiteral("y")});
        return programsLeaseHook_(name, waited);
    });
    // What the text is when the message comes, and whether any key was left over for the message.
    std::vector<std::string> atMessage, afterMessage;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        atMessage = LinesOf(*Current());
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        afterMessage = LinesOf(*Current());
    };
    Trigger("actDateiSpeichern");
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed, or the save never waited";
    ASSERT_TRUE(holder_->StillHolds());
    // Let go before the file is read: a read would wait for the lease.
    holder_->LetGo();

    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_NE(ui_.TaskDialogs[0].Text.toStdString().find("Die Datei wird gerade verwendet"), std::string::npos)
        << ui_.TaskDialogs[0].Text.toStdString();
    const std::vector<std::string> typedIn{"neu a z", "qyalt"};
    EXPECT_EQ(atMessage, typedIn);
    EXPECT_EQ(afterMessage, typedIn) << "keys typed during the wait were left over for the message";
    EXPECT_EQ(LinesOf(*Current()), typedIn);
    EXPECT_TRUE(W().CountsAsModified(0));
    EXPECT_EQ(ReadBytes(file), "alt\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveWaitKeysTest, ::testing::Values("us", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace save_wait_keys
}  // namespace
}  // namespace vor::app::testing
