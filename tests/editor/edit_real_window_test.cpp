// The editor control in a real top-level window: created, shown, given
// text, driven through the command processor and destroyed. Runs on the
// offscreen platform with every test, and once more on a virtual X server
// (see tests/CMakeLists.txt).

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit_test_support.h"

namespace vor::test {
namespace {

TEST(EditRealWindow, CreateShowEditAndDestroy) {
    auto window = std::make_unique<QWidget>();
    window->resize(320, 240);
    auto* edit = new TRecordingEdit(window.get());
    edit->setGeometry(0, 0, 320, 240);
    window->show();
    window->activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->IsWindowReady());

    SetLinesText(*edit, {"first", "second"});
    std::vector<TVorEditorCommand> seen;
    edit->OnCommandProcessed = [&](TVorObject*, TVorEditorCommand& c, std::string&, void*) { seen.push_back(c); };
    edit->Execute = [edit](TVorEditorCommand, const std::string& ch) {
        const TPoint p = edit->GetLogicalCaretXY();
        edit->ReplaceTextBetweenPoints(p, p, ch, rcmAfterInsert);
    };
    edit->SetLogicalCaretXY({6, 1});
    edit->ProcessCommand(ecChar, "!");
    edit->ProcessCommand(ecChar, "?");
    edit->ProcessCommand(ecUserFirst + 3);
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"first!?", "second"}));
    EXPECT_EQ(edit->GetLogicalCaretXY(), (TPoint{8, 1}));
    EXPECT_EQ(seen, (std::vector<TVorEditorCommand>{ecChar, ecChar, ecUserFirst + 3}));
    edit->Undo();
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"first!", "second"}));

    // Painting a frame with the window shown must not disturb anything.
    edit->repaint();
    QApplication::processEvents();
    window.reset();
    QApplication::processEvents();
}

// Keystrokes from outside the program (xdotool, through the X server)
// change the text as QKeyEvents do. Only on a real X server with xdotool.
TEST(EditRealWindow, KeystrokesFromTheXServerType) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "not on an X server";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    auto window = std::make_unique<QWidget>();
    window->resize(320, 240);
    auto* edit = new TVorEdit(window.get());
    edit->setGeometry(0, 0, 320, 240);
    SetLinesText(*edit, {"  x"});
    edit->SetLogicalCaretXY({4, 1});
    window->show();
    window->activateWindow();
    edit->setFocus();
    // The window must be mapped and focused before the X server sends it keys.
    for (int i = 0; i < 200 && !(window->isActiveWindow() && edit->hasFocus()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_TRUE(edit->hasFocus());
    const std::vector<std::string> expected{"  xa$", "  b"};
    QProcess typing;
    typing.start(xdotool, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                           QStringLiteral("a$")});
    while (!typing.waitForFinished(10)) QApplication::processEvents();
    QProcess keys;
    keys.start(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("Return"), QStringLiteral("b")});
    while (!keys.waitForFinished(10)) QApplication::processEvents();
    // The events arrive through the event loop; wait for them (generously).
    for (int i = 0; i < 500 && LinesText(*edit) != expected; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_EQ(LinesText(*edit), expected);
    EXPECT_EQ(edit->GetLogicalCaretXY(), (TPoint{4, 2}));
    window.reset();
    QApplication::processEvents();
}

}  // namespace
}  // namespace vor::test
