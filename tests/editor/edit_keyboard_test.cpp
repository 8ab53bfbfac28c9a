// Typing through real QKeyEvents sent to the widget: keys go through the
// key map (two-key shortcuts included) to the command processor, typed text
// becomes one character command per code point, a key that became a command
// types nothing; and the focus shows and hides the caret.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include "base/virtual_keys.h"
#include "edit_test_support.h"
#include "line_limit_test_support.h"
#include "model/screen_caret.h"
#include "text/line_limit.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// Checks the editor's keyboard handling by what it leaves behind: text, caret, undo groups and the
// list of commands run. SetUp hooks the widget so that a finished command lands in commands_ and
// its character in characters_, at the same index. Most tests set the text, place the caret, send
// keys through Press and compare these records. Others call KeyDown, KeyUp or UTF8KeyPress
// directly, because their by-reference argument shows whether the editor took the key: zero or an
// empty string means taken. Positions are {column, line}, both counted from 1, with columns in
// bytes.
class EditKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        edit_.ResetKeystrokes();
        // This replaces the whole option set. Scrolling past the line's end lets the limit cases
        // put the caret at column 11 of a six-letter line, and auto indent gives Return its
        // leading blanks.
        edit_.SetOptions({eoScrollPastEol, eoAutoIndent});
        // Runs after the editor has dealt with a command, so a key that only starts a two-key
        // shortcut leaves no entry here.
        edit_.OnCommandProcessed = [this](TVorObject*, TVorEditorCommand& command, std::string& character, void*) {
            commands_.push_back(command);
            characters_.push_back(character);
        };
    }
    // A press (and release) as the platform sends it: key, modifiers, text.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&edit_, &press);
        // Read before the release is sent, and the release is an event of its own, so the flag
        // tells only what became of the press.
        lastAccepted_ = press.isAccepted();
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&edit_, &release);
    }
    // Counts undo steps rather than single edits: Return with its indentation is two changes to
    // the text but one group.
    int32_t UndoGroups() { return edit_.GetTextBuffer()->GetUndoList()->GroupCount(); }
    // Adds the option to those already set, so calling it again in a loop changes nothing.
    void SetOption2(TVorEditorOption2 option) { edit_.SetOptions2(edit_.Options2() | TVorEditorOptions2{option}); }

    TVorEdit edit_;
    std::vector<TVorEditorCommand> commands_;
    std::vector<std::string> characters_;
    bool lastAccepted_ = false;
};

TEST_F(EditKeyboard, LettersAreTypedOneUndoStepEach) {
    SetLinesText(edit_, {""});
    QTest::keyClicks(&edit_, "Ab");
    EXPECT_EQ(LinesText(edit_), (TLines{"Ab"}));
    // Two letters typed from column 1 leave the caret at column 3, just behind the last one.
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 1}));
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecChar, ecChar}));
    EXPECT_EQ(UndoGroups(), 2);
    // With two groups on the list, one undo takes back only the "b".
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"A"}));
}

TEST_F(EditKeyboard, ReturnBreaksAndIndents) {
    SetLinesText(edit_, {"  begin"});
    // The line has seven characters, so column 8 is its end and Return moves no text down: the new
    // line holds nothing but the two copied blanks.
    edit_.SetLogicalCaretXY({8, 1});
    Press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(LinesText(edit_), (TLines{"  begin", "  "}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{3, 2}));
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecLineBreak}));
    EXPECT_EQ(UndoGroups(), 1);
    // One undo must remove both the break and the indentation, and bring the caret back to column
    // 8 of the first line.
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (TLines{"  begin"}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{8, 1}));
}

TEST_F(EditKeyboard, BackspaceDeleteAndControlBackspace) {
    SetLinesText(edit_, {"foo bar baz"});
    // Column 8 is the blank behind "bar". Backspace takes the "r" and leaves the caret at 7,
    // Delete takes the blank now under it, and Ctrl+Backspace then removes "ba" back to the word's
    // start at column 5.
    edit_.SetLogicalCaretXY({8, 1});
    Press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(LinesText(edit_), (TLines{"foo ba baz"}));
    Press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    EXPECT_EQ(LinesText(edit_), (TLines{"foo babaz"}));
    Press(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(LinesText(edit_), (TLines{"foo baz"}));
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{5, 1}));
    // The control characters sent with Backspace and Delete show up neither in the text nor as
    // ecChar: each key gave just its command.
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecDeleteLastChar, ecDeleteChar, ecDeleteLastWord}));
    EXPECT_EQ(UndoGroups(), 3);
}

// A key that would make a line longer than the editor's limit types
// nothing: the user is told the reason, and the text, caret, selection, undo
// lists and modified mark stay as they were. The limit counts the line as
// the key would leave it: the blanks up to a caret past the line's end, the
// character overwritten, what stays of a selection's lines, a tab made
// blanks, and the new line's indentation after Return.
TEST_F(EditKeyboard, AKeyThatWouldMakeALineTooLongTypesNothing) {
    struct TCase {
        const char* name;
        TLines lines;
        TPoint caret;
        TPoint selStart;  // {0, 0}: nothing selected
        TPoint selEnd;
        TVorEditorOptions options;  // besides the fixture's
        bool overwrite;
        Qt::Key key;
        QString text;
        TLines typed;  // empty: refused
    };
    // Two bytes in UTF-8 against three for the euro sign, which is what separates fitting from
    // refused behind eight letters.
    const QString ae = QString::fromUtf8("\xC3\xA4");
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    // The expected results rest on a limit of ten bytes a line. With "abcdef" and the caret at
    // column 11, four blanks and the "x" make 11, which is refused; at column 10 it is three
    // blanks and exactly 10. Replacing "e" by a two-byte letter in a full line gives 10 - 1 + 2 =
    // 11. Typing over the two-line selection would join "abcdef", "x" and "klmnop" to 13.
    const TCase cases[] = {
        {"a letter at the end of a full line", {"abcdefghij"}, {11, 1}, {}, {}, {}, false, Qt::Key_X, "x", {}},
        {"a letter inside a full line", {"abcdefghij"}, {5, 1}, {}, {}, {}, false, Qt::Key_X, "x", {}},
        {"a letter that just fits", {"abcdefghi"}, {10, 1}, {}, {}, {}, false, Qt::Key_X, "x", {"abcdefghix"}},
        {"a two-byte letter that just fits", {"abcdefgh"}, {9, 1}, {}, {}, {}, false, Qt::Key_Adiaeresis, ae,
         {"abcdefgh\xC3\xA4"}},
        {"a three-byte character a byte too many", {"abcdefgh"}, {9, 1}, {}, {}, {}, false, Qt::Key_unknown, euro,
         {}},
        {"past the line's end the blanks up to the caret count", {"abcdef"}, {11, 1}, {}, {}, {}, false,
         Qt::Key_X, "x", {}},
        {"past the line's end, just fitting", {"abcdef"}, {10, 1}, {}, {}, {}, false, Qt::Key_X, "x",
         {"abcdef   x"}},
        {"overwriting keeps a full line full", {"abcdefghij"}, {5, 1}, {}, {}, {}, true, Qt::Key_X, "x",
         {"abcdxfghij"}},
        {"overwriting a letter with a wider character", {"abcdefghij"}, {5, 1}, {}, {}, {}, true,
         Qt::Key_Adiaeresis, ae, {}},
        {"overwriting at the end of a full line adds", {"abcdefghij"}, {11, 1}, {}, {}, {}, true, Qt::Key_X, "x",
         {}},
        {"typing over a selection that leaves room", {"abcdefghij"}, {5, 1}, {3, 1}, {5, 1}, {}, false, Qt::Key_X,
         "x", {"abxefghij"}},
        {"typing over a selection joins what stays of its lines", {"abcdefgh", "ijklmnop"}, {3, 2}, {7, 1},
         {3, 2}, {}, false, Qt::Key_X, "x", {}},
        {"a tab made blanks", {"abcdefgh"}, {9, 1}, {}, {}, {eoTabsToSpaces}, false, Qt::Key_Tab, "\t", {}},
        {"a tab kept a tab", {"abcdefgh"}, {9, 1}, {}, {}, {}, false, Qt::Key_Tab, "\t", {"abcdefgh\t"}},
        // The tab of the line above becomes eight blanks in front of the
        // rest of the line.
        {"Return with an indentation longer than the tab it copies", {"\tabcdefgh"}, {2, 1}, {}, {}, {}, false,
         Qt::Key_Return, "\r", {}},
        {"Return with an indentation that fits", {"  abcdefgh"}, {3, 1}, {}, {}, {}, false, Qt::Key_Return, "\r",
         {"  ", "  abcdefgh"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh from the fixture's options in each round, so that the tab case's
        // eoTabsToSpaces does not leak into the cases after it.
        edit_.SetOptions(TVorEditorOptions{eoScrollPastEol, eoAutoIndent} | c.options);
        SetOption2(eoOverwriteBlock);
        // Set in every round, since the same widget serves all cases and an overwrite case would
        // otherwise change the mode of the next.
        edit_.SetInsertMode(!c.overwrite);
        PrepareLimitedText(edit_, c.lines);
        if (c.selStart.y > 0)
            edit_.PlaceCaretAndSelection(edit_.LogicalToPhysicalPos(c.caret), c.selStart, c.selEnd);
        else
            edit_.SetLogicalCaretXY(c.caret);
        // Guards the case itself: if the caret were pulled back to the line's end, the blanks in
        // front of it would not be tested.
        ASSERT_EQ(edit_.GetLogicalCaretXY(), c.caret);
        // Has to be made after the text, caret and selection are in place and before the key is
        // pressed, as it is the state that a refused key is compared with.
        const TUnchangedByRefusal unchanged(edit_);
        TRecordedReports reports;
        Press(c.key, Qt::NoModifier, c.text);
        // An empty list stands for a refusal; an accepted key must give exactly these lines and no
        // message.
        if (!c.typed.empty()) {
            EXPECT_TRUE(reports.messages.empty());
            EXPECT_EQ(LinesText(edit_), c.typed);
            continue;
        }
        // Exactly one message is expected, so reporting the same refusal twice would fail too.
        EXPECT_EQ(reports.messages, std::vector<std::string>{LineTooLongReason()});
        unchanged.Expect();
    }
}

TEST_F(EditKeyboard, UmlautsAndOtherCharactersOneCommandPerCodePoint) {
    SetLinesText(edit_, {""});
    Press(Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\xC3\xA4"));
    Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xC3\x9F"));
    Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xE2\x82\xAC"));
    // This character lies outside the basic plane, so the QString holds it as two UTF-16 units; it
    // must still arrive as one command with all four bytes.
    Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xF0\x9F\x98\x80"));
    // An input method may deliver several code points in one event.
    Press(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("e\xCC\x81"));
    // The literal is split before the "e" because "e" is a hexadecimal digit and would otherwise
    // be read as part of the escape \x80.
    EXPECT_EQ(LinesText(edit_), (TLines{"\xC3\xA4\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80" "e\xCC\x81"}));
    // Six commands come from five key events: the last event's letter and combining accent are
    // handed over separately.
    EXPECT_EQ(characters_,
              (std::vector<std::string>{"\xC3\xA4", "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "e", "\xCC\x81"}));
    // The bytes add up to 2 + 2 + 3 + 4 + 1 + 2 = 14, so the caret stands at column 15.
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{15, 1}));
}

TEST_F(EditKeyboard, TabReachesTheKeyMapWhileWanted) {
    SetLinesText(edit_, {"ab"});
    std::vector<TVorEditorCommand> seen;
    // Called before a command is carried out and able to change it: ecNone stops the tab from
    // altering the text, while seen still records what the key map found.
    edit_.OnProcessCommand = [&seen](TVorObject*, TVorEditorCommand& command, std::string&, void*) {
        seen.push_back(command);
        if (command == ecTab || command == ecShiftTab) command = ecNone;  // taken here
    };
    Press(Qt::Key_Tab, Qt::NoModifier, "\t");
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, which has to reach the map as
    // ecShiftTab.
    Press(Qt::Key_Backtab, Qt::ShiftModifier, "");
    EXPECT_EQ(seen, (std::vector<TVorEditorCommand>{ecTab, ecShiftTab}));
    EXPECT_EQ(LinesText(edit_), (TLines{"ab"}));  // the key's text is not typed as well
    seen.clear();
    edit_.SetWantTabs(false);
    // KeyDown takes the key by reference and clears it when used, so a value still equal to VK_TAB
    // shows that the editor left it alone.
    uint16_t key = VK_TAB;
    edit_.KeyDown(key, {});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(key, VK_TAB);  // left to the platform
    key = VK_TAB;
    edit_.KeyDown(key, {ssCtrl});  // Control+Tab is looked up all the same
    EXPECT_EQ(key, VK_TAB);         // (no binding)
}

TEST_F(EditKeyboard, TwoKeyShortcutRunsItsCommand) {
    SetLinesText(edit_, {"one", "two", "three"});
    // The stroke is added to the editor's own key map, next to the bindings already there. Both
    // shortcuts must be set for it to wait for a second key.
    TVorEditKeyStroke& stroke = edit_.Keystrokes()->Add();
    stroke.SetCommand(ecDeleteLine);
    stroke.SetShortCut(ShortCut(VK_K, {ssCtrl}));
    stroke.SetShortCut2(ShortCut(VK_D, {ssCtrl}));
    edit_.SetLogicalCaretXY({2, 2});
    Press(Qt::Key_K, Qt::ControlModifier, "\x0b");
    EXPECT_TRUE(commands_.empty());
    // While the second key is awaited, the pending state points to the key map that holds the
    // started shortcut; it is null again once the command has run.
    EXPECT_EQ(edit_.PendingKeyState(), edit_.Keystrokes());
    // A bare modifier between the keys keeps the shortcut pending.
    Press(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(edit_.PendingKeyState(), edit_.Keystrokes());
    Press(Qt::Key_D, Qt::ControlModifier, "\x04");
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecDeleteLine}));
    EXPECT_EQ(LinesText(edit_), (TLines{"one", "three"}));
    EXPECT_EQ(edit_.PendingKeyState(), nullptr);
}

TEST_F(EditKeyboard, FirstKeyThenAnotherKeyRunsTheOtherAlone) {
    SetLinesText(edit_, {"abc"});
    TVorEditKeyStroke& stroke = edit_.Keystrokes()->Add();
    stroke.SetCommand(ecDeleteLine);
    stroke.SetShortCut(ShortCut(VK_K, {ssCtrl}));
    stroke.SetShortCut2(ShortCut(VK_D, {ssCtrl}));
    edit_.SetLogicalCaretXY({1, 1});
    Press(Qt::Key_K, Qt::ControlModifier, "\x0b");
    Press(Qt::Key_Right);
    // The pending Ctrl+K is dropped without a command, and Right is looked up as a first key
    // rather than lost.
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecRight}));
    EXPECT_EQ(edit_.PendingKeyState(), nullptr);
    // A plain letter after a first key is typed.
    Press(Qt::Key_K, Qt::ControlModifier, "\x0b");
    Press(Qt::Key_X, Qt::NoModifier, "x");
    // Right had moved the caret to column 2, so the "x" lands between "a" and "b".
    EXPECT_EQ(LinesText(edit_), (TLines{"axbc"}));
}

TEST_F(EditKeyboard, CommandKeyTypesNoCharacterAndUnknownKeysAreLeft) {
    SetLinesText(edit_, {"abc"});
    edit_.SetLogicalCaretXY({1, 1});
    Press(Qt::Key_Right, Qt::NoModifier);
    EXPECT_TRUE(lastAccepted_);
    Press(Qt::Key_T, Qt::ControlModifier, "\x14");  // Ctrl+T deletes a word; its control character is not typed
    // Right puts the caret at column 2, and deleting the word from there takes "bc".
    EXPECT_EQ(LinesText(edit_), (TLines{"a"}));
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecRight, ecDeleteWord}));
    Press(Qt::Key_F9, Qt::NoModifier);  // no binding, no text: the parent may have it
    EXPECT_FALSE(lastAccepted_);
}

TEST_F(EditKeyboard, ReadOnlyProcessesButKeepsTheCharacter) {
    SetLinesText(edit_, {"abc"});
    edit_.SetReadOnly(true);
    std::string key = "x";
    edit_.UTF8KeyPress(key);
    // The character comes back untouched because nothing was inserted, although ecChar still went
    // through the command processor. The same string can therefore be sent again once the editor
    // is writable.
    EXPECT_EQ(key, "x");
    EXPECT_EQ(commands_, (std::vector<TVorEditorCommand>{ecChar}));
    EXPECT_EQ(LinesText(edit_), (TLines{"abc"}));
    edit_.SetReadOnly(false);
    edit_.UTF8KeyPress(key);
    EXPECT_TRUE(key.empty());
    EXPECT_EQ(LinesText(edit_), (TLines{"xabc"}));
}

TEST_F(EditKeyboard, IgnoreNextCharacterSwallowsOnce) {
    SetLinesText(edit_, {""});
    uint16_t key = VK_LEFT;
    edit_.KeyDown(key, {});
    EXPECT_EQ(key, 0);
    // A key that became a command sets this flag, so that the character the platform sends after
    // it is dropped. It holds for one character: the first "q" is swallowed, the second typed.
    EXPECT_TRUE(edit_.StateFlags().Contains(sfIgnoreNextChar));
    std::string first = "q";
    edit_.UTF8KeyPress(first);
    EXPECT_TRUE(first.empty());
    std::string second = "q";
    edit_.UTF8KeyPress(second);
    EXPECT_EQ(LinesText(edit_), (TLines{"q"}));
    // A key that becomes nothing lets its character through.
    key = VK_F1 + 8;  // F9
    edit_.KeyDown(key, {});
    EXPECT_FALSE(edit_.StateFlags().Contains(sfIgnoreNextChar));
}

TEST_F(EditKeyboard, KeySetToZeroByABeforeHandlerEndsKeyDown) {
    SetLinesText(edit_, {"abc"});
    static const char tag = 0;
    // The handler runs before the key map is consulted. Clearing the key there ends the handling,
    // so Right neither runs ecRight nor moves the caret.
    edit_.RegisterBeforeKeyDownHandler(TVorKeyDownEvent(this, &tag, [](TVorObject*, uint16_t& key, TShiftState) {
        if (key == VK_RIGHT) key = 0;
    }));
    Press(Qt::Key_Right);
    EXPECT_TRUE(commands_.empty());
    EXPECT_EQ(edit_.GetLogicalCaretXY(), (TPoint{1, 1}));
}

TEST_F(EditKeyboard, AltReleaseAfterAltMouseActionIsSuppressed) {
    std::vector<uint16_t> ups;
    edit_.OnKeyUp = [&ups](TVorObject*, uint16_t& key, TShiftState) { ups.push_back(key); };
    // Stands for a mouse action done with Alt and Shift held. The next release of Alt is swallowed
    // and uses up only the Alt entry; Shift stays for its own release.
    edit_.SetMouseActionShiftState({ssAlt, ssShift});
    uint16_t key = VK_MENU;
    edit_.KeyUp(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(edit_.MouseActionShiftState().Contains(ssAlt));
    EXPECT_TRUE(edit_.MouseActionShiftState().Contains(ssShift));
    key = VK_MENU;
    edit_.KeyUp(key, {});
    EXPECT_EQ(key, VK_MENU);
    // One entry for two releases: the suppressed one did not reach OnKeyUp.
    EXPECT_EQ(ups, (std::vector<uint16_t>{VK_MENU}));
}

TEST(EditFocus, GainingAndLosingTheFocusShowsAndHidesTheCaret) {
    QWidget window;
    // Owned by the window through Qt's parent link, so it is not deleted here.
    auto* edit = new TVorEdit(&window);
    edit->resize(200, 100);
    window.show();
    window.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // Without real focus the checks below would say nothing about the editor, so the test is
    // skipped rather than failed.
    if (!edit->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
    TVorStatusChanges seen;
    // Connected only after the focus has arrived, so the scFocus seen below comes from losing it.
    // The changes are gathered over all calls.
    edit->OnStatusChange = [&seen](TVorObject*, TVorStatusChanges changes) { seen |= changes; };
    EXPECT_TRUE(edit->GetScreenCaret()->Visible());
    // Left set on purpose: a release of Alt may go to another window once the focus is gone, so
    // losing it must empty this state.
    edit->SetMouseActionShiftState({ssAlt});
    edit->clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(edit->GetScreenCaret()->Visible());
    EXPECT_TRUE(edit->MouseActionShiftState().Empty());
    EXPECT_TRUE(seen.Contains(scFocus));
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->GetScreenCaret()->Visible());
    // A persistent caret stays when the focus goes.
    edit->SetOptions(edit->Options() | TVorEditorOptions{eoPersistentCaret});
    edit->clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit->GetScreenCaret()->Visible());
}

}  // namespace
}  // namespace vor::test
