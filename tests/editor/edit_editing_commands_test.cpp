// Editing commands through the command processor: a table of (text, caret,
// command, options) and the text and caret after it; each command is one
// undo step that undo takes back whole; read-only refuses them all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// One row of the table, filled by position, so a new or moved field shifts the values of every row
// below. A row whose expectText equals text says that the command changes nothing, and the test
// then checks for an unmodified editor and skips undo.
struct TEditCase {
    const char* name;
    TLines text;
    // The physical form reaches cells that no byte column names: {-5, 1} on "a\tb" puts the caret
    // inside the tab, which covers columns 2 to 8.
    TPoint caret;  // (byte column, line); x <= 0: physical column -x
    TPoint selStart;  // (0, 0): no selection
    TPoint selEnd;
    // Applied only when the row has a selection.
    bool persistent;
    bool insertMode;
    TVorEditorCommand command;
    // UTF-8 bytes handed to every command; rows for commands other than ecChar leave it empty.
    const char* character;
    TLines expectText;
    TPoint expectCaret;  // (byte column, line)
    // Differs from the byte column after tabs and multi-byte characters: in TypeUmlaut byte column
    // 4 is physical column 3, in TypeTabInsertsTab byte column 3 is physical column 9.
    int32_t expectPhysX;  // 0: not checked
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TEditCase. A failure then shows the row's name instead of a dump of its bytes.
void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.name; }

// Options without auto-indent, trimming and grouping, so that each case
// shows the command alone.
constexpr TVorEditorOptions kPlain{eoScrollPastEol};

// Holds no state of its own; both tests build a fresh editor and bring it to the same starting
// point through Prepare.
class EditingCommands : public ::testing::TestWithParam<TEditCase> {
protected:
    // The caret is set last, so the command starts from the row's caret and not from wherever the
    // text or selection calls left it. Options come first, before the text and a caret that may
    // lie beyond the line end.
    void Prepare(TVorEdit& edit, const TEditCase& c) {
        edit.SetOptions(kPlain);
        edit.SetOptions2({eoOverwriteBlock});
        SetLinesText(edit, c.text);
        edit.SetInsertMode(c.insertMode);
        if (c.selStart != TPoint{0, 0}) {
            edit.SetBlockBegin(c.selStart);
            edit.SetBlockEnd(c.selEnd);
            edit.Selection()->SetPersistent(c.persistent);
        }
        // {-7, 1} becomes SetCaretXY({7, 1}), three columns beyond the end position of "abc",
        // while {5, 1} goes through as byte column 5.
        if (c.caret.x <= 0)
            edit.SetCaretXY({-c.caret.x, c.caret.y});
        else
            edit.SetLogicalCaretXY(c.caret);
    }
};

// Runs the row's command once, then checks the result, the undo and the redo in turn on the same
// editor.
TEST_P(EditingCommands, ChangeTextAndCaretAsOneUndoStep) {
    const TEditCase& c = GetParam();
    TVorEdit edit;
    Prepare(edit, c);
    // Read back from the editor because a row with a physical caret has no byte column in the
    // table to compare with after undo.
    const TPoint caretBefore = edit.GetLogicalCaretXY();
    edit.CommandProcessor(c.command, c.character);
    EXPECT_EQ(LinesText(edit), c.expectText);
    EXPECT_EQ(edit.GetLogicalCaretXY(), c.expectCaret);
    if (c.expectPhysX != 0) {
        EXPECT_EQ(edit.GetCaretX(), c.expectPhysX);
    }
    const TVorEditUndoList* undo = edit.GetTextBuffer()->GetUndoList();
    // The caret may still have moved, as in DeleteToLineEndBeyondEndMovesBack from column 7 to 4,
    // but there is no text change to take back, so the undo checks below don't apply.
    if (c.expectText == c.text) {
        EXPECT_FALSE(edit.GetModified());
        return;
    }
    // Counts all groups in the list, so it also fails if Prepare leaves an undo step behind.
    EXPECT_EQ(undo->GroupCount(), 1);
    edit.Undo();
    EXPECT_EQ(LinesText(edit), c.text);
    EXPECT_EQ(edit.GetLogicalCaretXY(), caretBefore);
    // After redo only the text is compared, not the caret.
    edit.Redo();
    EXPECT_EQ(LinesText(edit), c.expectText);
}

TEST_P(EditingCommands, ReadOnlyRefusesEveryOne) {
    const TEditCase& c = GetParam();
    TVorEdit edit;
    Prepare(edit, c);
    // Set after Prepare, so that the text and selection are put in place while the editor is still
    // writable and only the command meets the lock. The caret is not compared here.
    edit.SetReadOnly(true);
    edit.CommandProcessor(c.command, c.character);
    EXPECT_EQ(LinesText(edit), c.text);
    EXPECT_FALSE(edit.GetModified());
}

// A literal is split after a hex escape when the next letter is a hex digit, as in "a\xC3\xA4"
// "b"; otherwise the b would become part of the escape. Columns count from 1: in
// DeleteBeyondEndJoinsWithSpaces "cd" ends at column 3 and the caret is at 5, so two spaces fill
// columns 3 and 4 and "ef" lands at the caret. LineBreakBeyondEndBreaksAtEnd, in contrast, leaves
// no padding behind.
const TEditCase kEditCases[] = {
    // Backspace.
    {"BackspaceBeyondLineEndOnlyMoves", {"abc"}, {-7, 1}, {}, {}, false, true, ecDeleteLastChar, "", {"abc"}, {6, 1}, 6},
    {"BackspaceAtLineStartJoins", {"ab", "cd", "ef"}, {1, 3}, {}, {}, false, true, ecDeleteLastChar, "", {"ab", "cdef"}, {3, 2}, 3},
    {"BackspaceAtTextStartDoesNothing", {"ab"}, {1, 1}, {}, {}, false, true, ecDeleteLastChar, "", {"ab"}, {1, 1}, 1},
    {"BackspaceInsideTabDeletesIt", {"a\tb"}, {-5, 1}, {}, {}, false, true, ecDeleteLastChar, "", {"ab"}, {2, 1}, 2},
    {"BackspaceAfterThreeByteCharacter", {"x\xE2\x82\xACy"}, {5, 1}, {}, {}, false, true, ecDeleteLastChar, "", {"xy"}, {2, 1}, 2},
    {"BackspaceRemovesSelection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, false, true, ecDeleteLastChar, "", {"aef"}, {2, 1}, 2},
    {"BackspaceKeepsPersistentSelection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, true, true, ecDeleteLastChar, "", {"abcef"}, {4, 1}, 4},
    // Delete.
    {"DeleteCharacter", {"a\xC3\xA4" "b"}, {2, 1}, {}, {}, false, true, ecDeleteChar, "", {"ab"}, {2, 1}, 2},
    {"DeleteBeyondEndJoinsWithSpaces", {"ab", "cd", "ef"}, {5, 2}, {}, {}, false, true, ecDeleteChar, "", {"ab", "cd  ef"}, {5, 2}, 5},
    {"DeleteNoCrLfBeyondEndDoesNothing", {"ab", "cd", "ef"}, {5, 2}, {}, {}, false, true, ecDeleteCharNoCrLf, "", {"ab", "cd", "ef"}, {5, 2}, 5},
    {"DeleteAtTextEndDoesNothing", {"ab"}, {3, 1}, {}, {}, false, true, ecDeleteChar, "", {"ab"}, {3, 1}, 3},
    {"DeleteRemovesSelection", {"abcdef"}, {2, 1}, {2, 1}, {5, 1}, false, true, ecDeleteChar, "", {"aef"}, {2, 1}, 2},
    // Words and line edges.
    {"DeleteWordRestOfWord", {"alpha beta"}, {3, 1}, {}, {}, false, true, ecDeleteWord, "", {"al beta"}, {3, 1}, 3},
    {"DeleteWordWithBlank", {"alpha beta"}, {1, 1}, {}, {}, false, true, ecDeleteWord, "", {"beta"}, {1, 1}, 1},
    {"DeleteWordAtLineEndJoins", {"ab", "cd"}, {3, 1}, {}, {}, false, true, ecDeleteWord, "", {"abcd"}, {3, 1}, 3},
    {"DeleteWordBeyondEndFillsGap", {"ab", "cd"}, {5, 1}, {}, {}, false, true, ecDeleteWord, "", {"ab  cd"}, {5, 1}, 5},
    {"DeleteWordAtTextEndDoesNothing", {"ab"}, {3, 1}, {}, {}, false, true, ecDeleteWord, "", {"ab"}, {3, 1}, 3},
    {"DeleteLastWord", {"foo bar"}, {7, 1}, {}, {}, false, true, ecDeleteLastWord, "", {"foo r"}, {5, 1}, 5},
    {"DeleteLastWordAtLineStartJoins", {"ab", "cd"}, {1, 2}, {}, {}, false, true, ecDeleteLastWord, "", {"abcd"}, {3, 1}, 3},
    {"DeleteToLineStart", {"abcdef"}, {4, 1}, {}, {}, false, true, ecDeleteBOL, "", {"def"}, {1, 1}, 1},
    {"DeleteToLineEnd", {"abcdef", "x"}, {4, 1}, {}, {}, false, true, ecDeleteEOL, "", {"abc", "x"}, {4, 1}, 4},
    {"DeleteToLineEndBeyondEndMovesBack", {"abc"}, {7, 1}, {}, {}, false, true, ecDeleteEOL, "", {"abc"}, {4, 1}, 4},
    {"DeleteLine", {"ab", "cd", "ef"}, {2, 2}, {}, {}, false, true, ecDeleteLine, "", {"ab", "ef"}, {1, 2}, 1},
    {"DeleteOnlyLineEmptiesIt", {"x"}, {2, 1}, {}, {}, false, true, ecDeleteLine, "", {""}, {1, 1}, 1},
    {"ClearAll", {"ab", "cd"}, {2, 2}, {}, {}, false, true, ecClearAll, "", {""}, {1, 1}, 1},
    // Line breaks.
    {"LineBreakSplits", {"abcd"}, {3, 1}, {}, {}, false, true, ecLineBreak, "", {"ab", "cd"}, {1, 2}, 1},
    {"LineBreakBeyondEndBreaksAtEnd", {"ab"}, {6, 1}, {}, {}, false, true, ecLineBreak, "", {"ab", ""}, {1, 2}, 1},
    {"LineBreakRemovesSelection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, false, true, ecLineBreak, "", {"a", "ef"}, {1, 2}, 1},
    {"InsertLineKeepsCaret", {"abcd"}, {3, 1}, {}, {}, false, true, ecInsertLine, "", {"ab", "cd"}, {3, 1}, 3},
    // Typed characters.
    {"TypeInserts", {"ac"}, {2, 1}, {}, {}, false, true, ecChar, "b", {"abc"}, {3, 1}, 3},
    {"TypeUmlaut", {"ac"}, {2, 1}, {}, {}, false, true, ecChar, "\xC3\xA4", {"a\xC3\xA4" "c"}, {4, 1}, 3},
    {"TypeBeyondEndPads", {"a"}, {4, 1}, {}, {}, false, true, ecChar, "x", {"a  x"}, {5, 1}, 5},
    {"TypeTabInsertsTab", {"ab"}, {2, 1}, {}, {}, false, true, ecChar, "\t", {"a\tb"}, {3, 1}, 9},
    {"OverwriteReplacesOneCharacter", {"a\xE2\x82\xAC" "c"}, {2, 1}, {}, {}, false, false, ecChar, "x", {"axc"}, {3, 1}, 3},
    {"OverwriteAtEndAppends", {"ab"}, {3, 1}, {}, {}, false, false, ecChar, "x", {"abx"}, {4, 1}, 4},
    {"TypeReplacesSelection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, false, true, ecChar, "x", {"axef"}, {3, 1}, 3},
    {"TypeKeepsPersistentSelection", {"abcdef"}, {5, 1}, {2, 1}, {5, 1}, true, true, ecChar, "x", {"abcdxef"}, {6, 1}, 6},
    {"TypeCarriageReturnBreaks", {"abcd"}, {3, 1}, {}, {}, false, true, ecChar, "\r", {"ab", "cd"}, {1, 2}, 1},
    {"TypeDeleteByteDoesNothing", {"ab"}, {2, 1}, {}, {}, false, true, ecChar, "\x7f", {"ab"}, {2, 1}, 2},
    {"TypeControlCharacterDoesNothing", {"ab"}, {2, 1}, {}, {}, false, true, ecChar, "\x1b", {"ab"}, {2, 1}, 2},
    {"TypeEmptyDoesNothing", {"ab"}, {2, 1}, {}, {}, false, true, ecChar, "", {"ab"}, {2, 1}, 2},
};

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EditingCommands, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<TEditCase>& info) { return info.param.name; });

// The caret at column 6 is the end of "  abc". The new line takes over the two blanks, which puts
// the caret at column 3.
TEST(EditingCommandsIndent, LineBreakIsIndentedAndUndoneInOneStep) {
    TVorEdit edit;
    edit.SetOptions({eoScrollPastEol, eoAutoIndent});
    SetLinesText(edit, {"  abc"});
    edit.SetLogicalCaretXY({6, 1});
    edit.CommandProcessor(ecLineBreak);
    EXPECT_EQ(LinesText(edit), (TLines{"  abc", "  "}));
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 2}));
    edit.CommandProcessor(ecChar, "x");
    EXPECT_EQ(LinesText(edit), (TLines{"  abc", "  x"}));
    // The first undo takes back the x, the second the line break together with its indentation. If
    // the indentation were a step of its own, two undos would not be enough.
    edit.Undo();
    edit.Undo();
    EXPECT_EQ(LinesText(edit), (TLines{"  abc"}));
}

// Column 5 is just behind the four blanks. One backspace removes two of them, down to the
// indentation of the line above, and the caret lands at column 3.
TEST(EditingCommandsIndent, BackspaceInIndentationUnindents) {
    TVorEdit edit;
    edit.SetOptions({eoScrollPastEol, eoAutoIndent});
    SetLinesText(edit, {"  a", "    b"});
    edit.SetLogicalCaretXY({5, 2});
    edit.CommandProcessor(ecDeleteLastChar);
    EXPECT_EQ(LinesText(edit), (TLines{"  a", "  b"}));
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{3, 2}));
}

TEST(EditingCommandsGrouping, TypedCharactersJoinOneUndoGroupWhenGrouping) {
    TVorEdit edit;
    edit.SetOptions({eoScrollPastEol, eoGroupUndo});
    SetLinesText(edit, {""});
    // Three separate commands; with eoGroupUndo they still have to end up in one group, so that a
    // single undo empties the line again.
    for (const char* c : {"a", "b", "c"}) edit.CommandProcessor(ecChar, c);
    EXPECT_EQ(LinesText(edit), (TLines{"abc"}));
    EXPECT_EQ(edit.GetTextBuffer()->GetUndoList()->GroupCount(), 1);
    edit.Undo();
    EXPECT_EQ(LinesText(edit), (TLines{""}));
}

TEST(EditingCommandsGrouping, TypingOnEmptyTextCreatesTheFirstLine) {
    TVorEdit edit;
    // Clears the line list itself, where the test above sets one empty line. No options are set,
    // so the editor's defaults apply.
    edit.Lines()->Clear();
    edit.ClearUndo();
    edit.CommandProcessor(ecChar, "x");
    EXPECT_EQ(LinesText(edit), (TLines{"x"}));
    EXPECT_EQ(edit.GetLogicalCaretXY(), (TPoint{2, 1}));
}

}  // namespace
}  // namespace vor::test
