// The editor control in a real top-level window: created, shown, given
// text, driven through the command processor and destroyed. Runs on the
// offscreen platform with every test, and once more on a virtual X server
// (see tests/CMakeLists.txt).

#include <QApplication>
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

}  // namespace
}  // namespace vor::test
