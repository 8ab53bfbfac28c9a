// Undo and redo as a person drives them: keys sent to the widget as
// QKeyEvents, through the key map and the command processor, whose own undo
// block encloses every command. Redo keeps the rest of the redo list, and
// typing, Backspace and undo group as the grouping rules say.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include "edit_command_test_support.h"
#include "text/undo_list.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

struct TKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const TKey kCtrlZ{Qt::Key_Z, Qt::ControlModifier};
const TKey kCtrlShiftZ{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
const TKey kAltBackspace{Qt::Key_Backspace, Qt::AltModifier};
const TKey kShiftAltBackspace{Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier};

class EditUndoKeys : public ::testing::Test {
protected:
    void SetUp() override {
        edit_.ResetKeystrokes();  // the default key map, as an editor with an owner has
        SetOption(edit_, eoTrimTrailingSpaces, false);
        SetOption(edit_, eoGroupUndo, true);
        SetLinesText(edit_, {""});
    }
    void Press(TKey k) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
        QApplication::sendEvent(&edit_, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
        QApplication::sendEvent(&edit_, &release);
    }
    void Type(const char* text) { QTest::keyClicks(&edit_, text); }
    std::string Text() { return LinesText(edit_).at(0); }
    int32_t RedoGroups() { return edit_.GetTextBuffer()->GetRedoList()->GroupCount(); }

    TVorEdit edit_;
};

// "one" typed, the caret moved home, "two" typed: two steps.
TEST_F(EditUndoKeys, RedoKeysBringBackEveryUndoneStep) {
    struct Case {
        const char* name;
        TKey undo;
        TKey redo;
    } cases[] = {
        {"Ctrl+Z, Ctrl+Shift+Z", kCtrlZ, kCtrlShiftZ},
        {"Alt+Backspace, Shift+Alt+Backspace", kAltBackspace, kShiftAltBackspace},
    };
    for (const Case& c : cases) {
        SetLinesText(edit_, {""});
        edit_.ClearUndo();
        Type("one");
        Press({Qt::Key_Home, Qt::NoModifier});
        Type("two");
        ASSERT_EQ(Text(), "twoone") << c.name;
        Press(c.undo);
        Press(c.undo);
        ASSERT_EQ(Text(), "") << c.name;
        ASSERT_EQ(RedoGroups(), 2) << c.name;
        Press(c.redo);
        EXPECT_EQ(Text(), "one") << c.name;
        EXPECT_EQ(RedoGroups(), 1) << c.name << ": the rest of the redo list stays";
        Press(c.redo);
        EXPECT_EQ(Text(), "twoone") << c.name;
        EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{4, 1})) << c.name;
        EXPECT_FALSE(edit_.GetCanRedo()) << c.name;
        // The redone steps are the steps they were.
        Press(c.undo);
        EXPECT_EQ(Text(), "one") << c.name;
    }
}

TEST_F(EditUndoKeys, RedoInsideAnUndoBlockKeepsTheRest) {
    Type("one");
    Press({Qt::Key_Home, Qt::NoModifier});
    Type("two");
    edit_.Undo();
    edit_.Undo();
    ASSERT_EQ(RedoGroups(), 2);
    edit_.BeginUndoBlock();
    edit_.Redo();
    edit_.EndUndoBlock();
    EXPECT_EQ(Text(), "one");
    EXPECT_EQ(RedoGroups(), 1);
    edit_.BeginUndoBlock();
    edit_.Redo();
    edit_.EndUndoBlock();
    EXPECT_EQ(Text(), "twoone");
    // A new edit still discards what could be redone.
    edit_.Undo();
    ASSERT_TRUE(edit_.GetCanRedo());
    Type("x");
    EXPECT_FALSE(edit_.GetCanRedo());
}

TEST_F(EditUndoKeys, TypingAndBackspaceGroupByCommand) {
    // Keys typed, then the text after each Ctrl+Z: typing joins typing,
    // Backspace joins Backspace, but the two never join each other.
    struct Case {
        const char* name;
        std::vector<const char*> steps;  // "\b" stands for one Backspace
        std::vector<std::string> afterEachUndo;
    } cases[] = {
        {"typing is one step", {"abc"}, {""}},
        {"Backspace after typing", {"abc", "\b"}, {"abc", ""}},
        {"two Backspaces are one step", {"abcd", "\b", "\b"}, {"abcd", ""}},
        {"typing after Backspace", {"ab", "\b", "x"}, {"a", "ab", ""}},
    };
    for (const Case& c : cases) {
        SetLinesText(edit_, {""});
        edit_.ClearUndo();
        for (const char* s : c.steps) {
            if (std::string(s) == "\b")
                Press({Qt::Key_Backspace, Qt::NoModifier});
            else
                Type(s);
        }
        for (const std::string& expected : c.afterEachUndo) {
            Press(kCtrlZ);
            EXPECT_EQ(Text(), expected) << c.name;
        }
        EXPECT_FALSE(edit_.GetCanUndo()) << c.name;
    }
}

}  // namespace
}  // namespace vor::test
