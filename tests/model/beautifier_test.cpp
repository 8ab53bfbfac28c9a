// The auto-indenter through the test editor: the backspace outdent before a
// command, the indentation of a new line after one, and the indentation a
// line would get.

#include "model/beautifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/assign_error.h"
#include "model/test_edit_base.h"

namespace vor {
namespace {

using test::TTestVorEdit;
using Text = std::vector<std::string>;

// The fixture pairs one test editor with one beautifier and calls the beautifier's hooks directly,
// with no editor command running around them. A test therefore has to make the text change itself
// before it calls AfterCommand, and after BeforeCommand it sees only what the hook did.
class BeautifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Table tests call SetUp again to get a fresh editor for a row. The beautifier is not
        // rebuilt: auto-indent is switched on again, but an indent type or callback set earlier
        // stays, so a row that depends on one must set it.
        edit = std::make_unique<TTestVorEdit>();
        beautifier.SetAutoIndent(true);
    }
    TVorEditCaret& Caret() { return *edit->GetCaret(); }
    TVorEditStrings& Lines() { return *edit->Top(); }

    // Runs the hook of a backspace with the caret at (physical column,
    // line) inside an undo block; answers the command it leaves.
    TVorEditorCommand Backspace(TPoint caret) {
        Caret().SetLineCharPos(caret);
        return BackspaceHere();
    }
    // A result of ecNone means that the hook did the outdent itself and left nothing to run;
    // ecDeleteLastChar means that it declined. The deletion is not carried out here, so unchanged
    // text shows only that the hook made no edit.
    TVorEditorCommand BackspaceHere() {
        TVorEditorCommand command = ecDeleteLastChar;
        edit->BeginUndoBlock();
        beautifier.BeforeCommand(edit.get(), &Lines(), &Caret(), command, command);
        edit->EndUndoBlock();
        return command;
    }
    // A line break at the caret (byte column, line) as the editor does it,
    // then the hook.
    void Enter(TPoint byteCaret) {
        Lines().EditLineBreak(byteCaret.x, byteCaret.y);
        Caret().SetLineBytePos(TPoint{1, byteCaret.y + 1});
        TVorEditorCommand command = ecLineBreak;
        beautifier.AfterCommand(edit.get(), &Lines(), &Caret(), command, command, byteCaret.y, byteCaret.y + 1);
    }
    uint16_t NewestUndoReason() {
        TVorEditUndoList* undo = edit->GetTextBuffer()->GetUndoList();
        // The empty list is handled first, because the index of the newest group is the count less
        // one and would be -1.
        return undo->GroupCount() == 0 ? 0 : undo->Groups(undo->GroupCount() - 1)->Reason();
    }

    std::unique_ptr<TTestVorEdit> edit;
    TVorBeautifier beautifier;
};

TEST_F(BeautifierTest, BackspaceAtTheEndOfTheIndentationOutdents) {
    struct Case {
        Text text;
        TPoint caret;  // physical column, line
        int32_t tabWidth;
        std::string expectedLine;
        int32_t expectedColumn;
    };
    // The caret column is the remaining indentation plus one: eight blanks below a line of four
    // shrink to 4, which puts the caret at column 5. In the sixth row the tab reaches column 8 but
    // the target is 3, so the tab gives way to three spaces.
    const Case cases[] = {
        {{"    a", "        b"}, {9, 2}, 8, "    b", 5},
        {{"    a", "    b"}, {5, 2}, 8, "b", 1},  // the line above is not below 4: outdent to 0
        {{"    a", "", "        b"}, {9, 3}, 8, "    b", 5},  // the empty line is passed over
        {{"    a", "  ", "        b"}, {9, 3}, 8, "  b", 3},   // a line of blanks is not empty
        {{"\ta", "\t\tb"}, {17, 2}, 8, "\tb", 9},
        {{"   a", "\tb"}, {9, 2}, 8, "   b", 4},  // ends inside the tab: filled with spaces
        {{"  a", "\t\tb"}, {9, 2}, 4, "  b", 3},
    };
    for (const Case& c : cases) {
        SetUp();
        // The tab width has to be in place before the caret, since it decides which character a
        // physical column falls on. In the last row, column 9 lies behind two tabs of width 4;
        // with width 8 it would lie between them.
        edit->Top()->TabWidth = c.tabWidth;
        edit->SetText(c.text);
        const int32_t y = c.caret.y;
        EXPECT_EQ(Backspace(c.caret), ecNone) << c.expectedLine;
        EXPECT_EQ(edit->Text()[static_cast<size_t>(y - 1)], c.expectedLine);
        EXPECT_EQ(Caret().CharPos(), c.expectedColumn) << c.expectedLine;
        EXPECT_EQ(Caret().LinePos(), y);
        EXPECT_EQ(NewestUndoReason(), 512);
    }
}

TEST_F(BeautifierTest, SecondBackspaceOutdentsAgain) {
    edit->SetText({"    a", "        b"});
    Backspace({9, 2});
    // The first outdent left four blanks, so the caret goes to column 5. The line above has four
    // as well, which is not less, and the second outdent therefore goes down to column 1.
    EXPECT_EQ(Backspace({5, 2}), ecNone);
    EXPECT_EQ(edit->Text()[1], "b");
    EXPECT_EQ(Caret().CharPos(), 1);
}

TEST_F(BeautifierTest, OtherBackspacesAreLeftAlone) {
    struct Case {
        const char* what;
        TPoint caret;
        bool readOnly;
        bool select;
        bool autoIndent;
    };
    const Case cases[] = {
        {"inside the indentation", {6, 2}, false, false, true},
        {"column 1", {1, 2}, false, false, true},
        {"after the text", {11, 2}, false, false, true},
        {"read-only", {9, 2}, true, false, true},
        {"selection without persistent blocks", {9, 2}, false, true, true},
        {"auto-indent off", {9, 2}, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        edit->SetText({"    a", "        b"});
        edit->SetReadOnly(c.readOnly);
        // This must follow SetUp, which turns auto-indent on.
        beautifier.SetAutoIndent(c.autoIndent);
        Caret().SetLineCharPos(c.caret);
        if (c.select) {
            edit->SetBlockBegin({1, 1});
            edit->SetBlockEnd({3, 1});
            ASSERT_TRUE(edit->SelAvail());
        }
        EXPECT_EQ(BackspaceHere(), ecDeleteLastChar) << c.what;
        EXPECT_EQ(edit->Text()[1], "        b") << c.what;
    }
}

TEST_F(BeautifierTest, SelectionWithPersistentBlocksStillOutdents) {
    edit->SetText({"    a", "        b"});
    // With this option the selection that blocked the outdent in the table above no longer does:
    // the same text and the same caret now go from eight blanks to four.
    edit->SetOptions2({eoPersistentBlock});
    Caret().SetLineCharPos({9, 2});
    edit->SetBlockBegin({1, 1});
    edit->SetBlockEnd({3, 1});
    ASSERT_TRUE(edit->SelAvail());
    EXPECT_EQ(BackspaceHere(), ecNone);
    EXPECT_EQ(edit->Text()[1], "    b");
}

TEST_F(BeautifierTest, EnterIndentsTheNewLineByIndentType) {
    struct Case {
        TVorBeautifierIndentType type;
        int32_t tabWidth;
        Text text;
        TPoint caret;  // byte column, line of the break
        std::string expectedNewLine;
        int32_t expectedColumn;
    };
    // An indentation of 6 shows how the types differ. Spaces give six blanks and column 7; the
    // caret-only type reaches column 7 while the line stays empty. With tabs of 4, one tab and two
    // spaces also reach 7, whereas tabs alone drop the remainder of 2 and stop at column 5.
    const Case cases[] = {
        {sbitSpace, 8, {"      x"}, {8, 1}, "      ", 7},
        {sbitPositionCaret, 8, {"      x"}, {8, 1}, "", 7},
        {sbitConvertToTabSpace, 4, {"      x"}, {8, 1}, "\t  ", 7},
        {sbitConvertToTabOnly, 4, {"      x"}, {8, 1}, "\t", 5},
        {sbitCopySpaceTab, 8, {"\t  x"}, {5, 1}, "\t  ", 11},  // the first line's own white space
        {sbitCopySpaceTab, 8, {"  \t  x"}, {7, 1}, "  \t  ", 11},
        // Inside the text: the moved text keeps its own blanks after the indentation.
        {sbitSpace, 8, {"    ab cd"}, {7, 1}, "     cd", 5},
        // Below an empty line at column 1 of a non-empty line: no indentation.
        {sbitSpace, 8, {"    a", "    b"}, {1, 2}, "    b", 1},
        // On an empty line below an indented one: the indentation above.
        {sbitSpace, 8, {"    a", ""}, {1, 2}, "    ", 5},
        {sbitPositionCaret, 8, {"    a", "", "    c"}, {1, 2}, "", 5},
    };
    for (const Case& c : cases) {
        SetUp();
        beautifier.SetIndentType(c.type);
        edit->Top()->TabWidth = c.tabWidth;
        edit->SetText(c.text);
        Enter(c.caret);
        // The new line is the one below the break; lines count from 1 and the text vector from 0.
        const int32_t n = c.caret.y + 1;
        EXPECT_EQ(edit->Text()[static_cast<size_t>(n - 1)], c.expectedNewLine) << int(c.type) << " " << c.text[0];
        EXPECT_EQ(Caret().LinePos(), n);
        EXPECT_EQ(Caret().CharPos(), c.expectedColumn) << int(c.type) << " " << c.text[0];
    }
}

TEST_F(BeautifierTest, InsertLineIndentsTheLineBelowAndKeepsTheCaret) {
    edit->SetText({"    abc"});
    Caret().SetLineCharPos({3, 1});
    Lines().EditLinesInsert(2, 1, "");
    TVorEditorCommand command = ecInsertLine;
    beautifier.AfterCommand(edit.get(), &Lines(), &Caret(), command, command, 1, 2);
    EXPECT_EQ(edit->Text(), (Text{"    abc", "    "}));
    EXPECT_EQ(Caret().LineCharPos(), (TPoint{3, 1}));
}

TEST_F(BeautifierTest, NothingHappensWithoutAutoIndentOrChangedLines) {
    edit->SetText({"    a"});
    beautifier.SetAutoIndent(false);
    // With auto-indent off only the plain break remains, so the new line is empty.
    Enter({6, 1});
    EXPECT_EQ(edit->Text(), (Text{"    a", ""}));
    beautifier.SetAutoIndent(true);
    Lines().EditLineBreak(1, 2);
    TVorEditorCommand command = ecLineBreak;
    // A range of 0 to 0 names no changed line. The third line stays empty although four blanks
    // stand above it, which a real range would have copied down.
    beautifier.AfterCommand(edit.get(), &Lines(), &Caret(), command, command, 0, 0);
    EXPECT_EQ(edit->Text(), (Text{"    a", "", ""}));
}

TEST_F(BeautifierTest, CustomIndentTakesOverAndAppliesThroughTheCallback) {
    edit->SetText({"  a", "\tb", "c"});
    std::vector<TPoint> carets;
    char tag = 0;
    bool handle = true;
    // The callback refers to locals of this test, while the beautifier belongs to the fixture, so
    // it must not be called once the test body has ended.
    beautifier.SetOnCustomIndent(TVorCustomIndentEvent(this, &tag, [&](TVorObject* sender, TVorEditBase* editor,
                                                                       TPoint caret, TPoint, int32_t first, int32_t last,
                                                                       TVorEditorCommand command,
                                                                       const TVorApplyIndentProc& apply) {
        EXPECT_EQ(sender, &beautifier);
        EXPECT_EQ(editor, edit.get());
        EXPECT_EQ(first, 2);
        EXPECT_EQ(last, 3);
        EXPECT_EQ(command, ecLineBreak);
        carets.push_back(caret);
        if (handle) {
            apply(3, 2, 1, "", 0);     // 2 more than line 1: 4 spaces
            apply(2, 3, 0, "-", 0);    // repeated characters
        }
        // Answering true keeps the built-in indentation away from the lines the callback has set.
        return handle;
    }));
    Caret().SetLineBytePos({1, 3});
    TVorEditorCommand command = ecLineBreak;
    beautifier.AfterCommand(edit.get(), &Lines(), &Caret(), command, command, 2, 3);
    EXPECT_EQ(edit->Text(), (Text{"  a", "---b", "    c"}));
    ASSERT_EQ(carets.size(), 1u);
    EXPECT_EQ(carets[0], (TPoint{1, 3}));
}

TEST_F(BeautifierTest, DesiredIndentComesFromTheNearestNonEmptyLineAbove) {
    struct Case {
        TVorBeautifierIndentType type;
        int32_t expected;
        std::string text;
    };
    // Two spaces and a tab reach column 8, so the desired caret column is 9 in all rows. Only the
    // text differs: eight spaces, the white space as it stands, or the single tab that 8 columns
    // fill exactly.
    const Case cases[] = {
        {sbitSpace, 9, "        "},
        {sbitCopySpaceTab, 9, "  \t"},
        {sbitConvertToTabSpace, 9, "\t"},
        {sbitConvertToTabOnly, 9, "\t"},
    };
    for (const Case& c : cases) {
        SetUp();
        edit->SetText({"  \tx", "", "y"});
        beautifier.SetIndentType(c.type);
        Caret().SetLineCharPos({1, 3});
        // Both outputs start with values the call must overwrite, so an untouched one would show.
        bool replace = true;
        std::string text = "?";
        EXPECT_EQ(beautifier.GetDesiredIndentForLine(edit.get(), &Lines(), &Caret(), replace, text), c.expected);
        EXPECT_EQ(text, c.text) << int(c.type);
        EXPECT_FALSE(replace);
        EXPECT_EQ(beautifier.ActiveLines(), &Lines());
        EXPECT_EQ(beautifier.GetIndentForLine(edit.get(), &Lines(), &Caret()), c.expected);
    }
    edit->SetText({"    x", "  y"});
    beautifier.SetIndentType(sbitConvertToTabOnly);
    edit->Top()->TabWidth = 8;
    Caret().SetLineCharPos({1, 2});
    EXPECT_EQ(beautifier.GetIndentForLine(edit.get(), &Lines(), &Caret()), 1);  // 4 columns hold no tab
    Caret().SetLineCharPos({1, 1});
    EXPECT_EQ(beautifier.GetIndentForLine(edit.get(), &Lines(), &Caret()), 1);
}

TEST_F(BeautifierTest, CopiesCarryTheSettings) {
    beautifier.SetIndentType(sbitConvertToTabSpace);
    char tag = 0;
    beautifier.SetOnCustomIndent(TVorCustomIndentEvent(this, &tag, [](TVorObject*, TVorEditBase*, TPoint, TPoint, int32_t,
                                                                      int32_t, TVorEditorCommand,
                                                                      const TVorApplyIndentProc&) { return false; }));
    std::unique_ptr<TVorCustomBeautifier> copy = beautifier.GetCopy();
    auto* b = dynamic_cast<TVorBeautifier*>(copy.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->IndentType(), sbitConvertToTabSpace);
    EXPECT_TRUE(b->AutoIndent());
    EXPECT_TRUE(static_cast<bool>(b->OnCustomIndent()));
    // The copy belongs to the caller through the unique_ptr and has no owner, although it carries
    // the indent type, auto-indent and callback.
    EXPECT_EQ(b->Owner(), nullptr);
    TVorObject notABeautifier;
    // An object of an unrelated class and a null pointer are both refused with the same error.
    EXPECT_THROW(b->Assign(&notABeautifier), EVorAssignError);
    EXPECT_THROW(b->Assign(nullptr), EVorAssignError);
}

}  // namespace
}  // namespace vor
