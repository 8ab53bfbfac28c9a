// The editor control in a real top-level window: created, shown, given
// text, driven through the command processor and destroyed. Runs on the
// offscreen platform with every test, and once more on a virtual X server
// (see tests/CMakeLists.txt).

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/text_area.h"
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

// Scrolled to line 500,000 of a generated file, the window shows that line
// in its top row: the cells are compared where that line differs from its
// neighbours.
TEST(EditRealWindow, ScrolledFarDownShowsTheLineAtTheTop) {
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    auto* edit = new TRecordingEdit(window.get());
    edit->setGeometry(0, 0, 400, 300);
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(edit->IsWindowReady());

    std::string text;
    text.reserve(14'000'000);
    for (int i = 1; i <= 1'000'000; ++i) {
        if (i > 1) text += "\r\n";
        text += i == 500'000 ? std::string(15, '@') : "line " + std::to_string(i);
    }
    edit->Lines()->SetText(text);
    edit->SetTopLine(500'000);
    QApplication::processEvents();
    ASSERT_EQ(edit->GetTopLine(), 500'000);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 500'000);

    const QImage img = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int32_t cw = edit->GetCharWidth();
    const int32_t lh = edit->GetLineHeight();
    const int32_t x0 = edit->TextArea()->TextBounds().left;
    auto inked = [&](int row, int col) {
        int dark = 0;
        for (int y = row * lh; y < (row + 1) * lh; ++y)
            for (int x = x0 + col * cw; x < x0 + (col + 1) * cw; ++x) dark += img.pixelColor(x, y).red() < 128 ? 1 : 0;
        return dark > 0;
    };
    // Cells 0 and 13: '@' in the top row; the next row ("line 500001") has
    // nothing in cell 13, the top row nothing in cell 16 (the window, beside
    // its gutter, shows about 20 cells).
    EXPECT_TRUE(inked(0, 0));
    EXPECT_TRUE(inked(0, 13));
    EXPECT_TRUE(inked(1, 0));
    EXPECT_FALSE(inked(1, 13));
    ASSERT_LE(x0 + 17 * cw, img.width());
    EXPECT_FALSE(inked(0, 16));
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
    // Runs xdotool while the event loop turns (its keys arrive through it).
    // Waiting ends when the process has ended, however quickly: a finished
    // process answers every later wait with false.
    const auto runXdotool = [&](const QStringList& arguments) {
        QProcess process;
        process.start(xdotool, arguments);
        QElapsedTimer waited;
        waited.start();
        while (process.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
            process.waitForFinished(10);
            QApplication::processEvents();
        }
        EXPECT_EQ(process.state(), QProcess::NotRunning) << "xdotool did not end";
    };
    runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("a$")});
    runXdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Return"),
                QStringLiteral("b")});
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
