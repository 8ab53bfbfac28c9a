// Copy, cut and paste through the (offscreen) clipboard: between two
// editors, with plain text from elsewhere, column mode through the tagged
// payload and through the markers alone, the events, the overwrite rule,
// corrupt payloads, the primary selection, and the adding and line-copy
// commands.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit_command_test_support.h"
#include "model/clipboard_stream.h"
#include "platform/clipboard.h"
#include "text/line_limit.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// The payload's record with a tag, read through the stream.
std::optional<std::string> PayloadTag(int16_t tag) {
    // Both ways to get nothing, no payload on the clipboard or a payload without the asked tag,
    // come back as nullopt, so a test can check for a missing record without treating it as an
    // error.
    TVorClipboard clipboard;
    std::optional<std::string> payload = clipboard.GetFormat(TVorClipboardStream::ClipboardFormatId());
    if (!payload) return std::nullopt;
    TVorClipboardStream stream;
    stream.SetMemory(*payload);
    std::optional<std::string_view> data = stream.GetTag(tag);
    if (!data) return std::nullopt;
    // The copy gives the caller bytes of its own, because the stream that the view was read from
    // goes away on return.
    return std::string(*data);
}

// Format 0 means text alone. A test can pair any text with any payload or marker here, including
// pairs that no copy command would write, such as new text beside an old payload.
void PutOnClipboard(std::string_view text, TVorClipboardFormat format = 0, std::string_view data = {}) {
    TVorClipboard clipboard;
    clipboard.Open();
    clipboard.SetAsText(text);
    if (format != 0) clipboard.AddFormat(format, data);
    clipboard.Close();
}

// The clipboard outlives a single test, so SetUp empties it before each one; otherwise a payload
// left by an earlier copy could steer the next paste. Trimming is switched off in both editors so
// that spaces at line ends count in the comparisons.
class EditClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        TVorClipboard().Clear();
        for (TCommandEdit* e : {&a_, &b_}) SetOption(*e, eoTrimTrailingSpaces, false);
    }
    // The points are logical, while the caret argument is physical, hence the conversion of the
    // end point. The caret lands on the end of the selection, which the line limit test relies on
    // when it compares the caret after a refused paste.
    static void Select(TCustomVorEdit& e, TPoint start, TPoint end, TVorSelectionMode mode = smNormal) {
        e.PlaceCaretAndSelection(e.LogicalToPhysicalPos(end), start, end, mode, false);
    }

    TCommandEdit a_;
    TCommandEdit b_;
};

// A normal selection crosses a line break, goes to the second editor and is undone there. The
// payload must describe the text by its length and mode, and the marker for column text must be
// absent.
TEST_F(EditClipboard, CopyAndPasteBetweenTwoEditors) {
    SetLinesText(a_, {"hello world", "second"});
    Select(a_, {7, 1}, {4, 2});
    a_.ProcessCommand(ecCopy);
    EXPECT_EQ(TVorClipboard().AsText(), "world\r\nsec");
    // The length counts the break as two bytes: "world" is 5, CR LF is 2 and "sec" is 3, so 10,
    // stored in four bytes with the lowest first.
    EXPECT_EQ(PayloadTag(VorClipTagPlainTextLength), std::string("\x0a\x00\x00\x00", 4));
    EXPECT_EQ(PayloadTag(VorClipTagSelectionMode), std::string("\x00", 1));
    EXPECT_FALSE(PayloadTag(VorClipTagFolds));  // nothing folded: no fold records
    EXPECT_FALSE(TVorClipboard().HasFormat(TVorClipboardStream::ColumnSelectFormatId()));
    EXPECT_TRUE(a_.CanPaste());

    SetLinesText(b_, {"xy"});
    b_.SetLogicalCaretXY({2, 1});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_), (TLines{"xworld", "secy"}));
    EXPECT_EQ(b_.GetLogicalCaretXY(), (TPoint{4, 2}));
    // A single undo must take back the split and both pasted pieces together.
    b_.Undo();
    EXPECT_EQ(LinesText(b_), (TLines{"xy"}));
}

TEST_F(EditClipboard, ColumnBlockThroughThePayload) {
    SetLinesText(a_, {"abcd", "efgh", "ijkl"});
    // The end column is exclusive, so columns 2 and 3 of the three lines are taken: "bc", "fg" and
    // "jk".
    Select(a_, {2, 1}, {4, 3}, smColumn);
    a_.ProcessCommand(ecCopy);
    EXPECT_EQ(TVorClipboard().AsText(), "bc\r\nfg\r\njk");
    EXPECT_EQ(PayloadTag(VorClipTagSelectionMode), std::string("\x02", 1));
    const TVorClipboard clipboard;
    // Besides the mode inside the payload, a column copy leaves two separate marker formats, each
    // holding one byte of 2.
    EXPECT_EQ(clipboard.GetFormat(TVorClipboardStream::ColumnSelectFormatId()), std::string("\x02", 1));
    EXPECT_EQ(clipboard.GetFormat(TVorClipboardStream::BlockTypeFormatId()), std::string("\x02", 1));

    SetLinesText(b_, {"12345", "67890", "abcde"});
    b_.SetLogicalCaretXY({3, 1});
    b_.ProcessCommand(ecPaste);
    // Each piece goes in at column 3 of its own line, from the caret's line downward, so "12345"
    // becomes "12", "bc", "345". No line is split and the line count stays at three.
    EXPECT_EQ(LinesText(b_), (TLines{"12bc345", "67fg890", "abjkcde"}));
}

// One clipboard content with at most one marker beside the text, and whether the paste must come
// out as a column block.
struct TMarkerCase {
    const char* name;
    TVorClipboardFormat format;
    std::string data;
    bool column;
};

// No payload is present here, so the mode can come only from a marker. The two markers follow
// different rules: the first counts whatever its byte is, the second only when it is exactly one
// byte of value 2.
TEST_F(EditClipboard, ColumnModeThroughTheMarkersAlone) {
    const TMarkerCase cases[] = {
        {"MSDEV marker counts by its presence", TVorClipboardStream::ColumnSelectFormatId(), std::string("\x07", 1),
         true},
        {"block type 2", TVorClipboardStream::BlockTypeFormatId(), std::string("\x02", 1), true},
        {"block type of another value", TVorClipboardStream::BlockTypeFormatId(), std::string("\x01", 1), false},
        {"block type too long", TVorClipboardStream::BlockTypeFormatId(), std::string("\x02\x02", 2), false},
        {"no marker", 0, "", false},
    };
    for (const TMarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round must start without the marker of the round before. If the one from the first
        // case stayed, the later cases that expect normal text would paste as a block.
        PutOnClipboard("A\r\nB", c.format, c.data);
        SetLinesText(b_, {"xy", "zw"});
        b_.SetLogicalCaretXY({2, 1});
        b_.ProcessCommand(ecPaste);
        // As a block, "A" and "B" each go in at column 2 of their own line. As normal text the
        // break splits "xy", giving "xA" and "By", and "zw" is left alone.
        const TLines expected = c.column ? TLines{"xAy", "zBw"} : TLines{"xA", "By", "zw"};
        EXPECT_EQ(LinesText(b_), expected);
    }
}

TEST_F(EditClipboard, PlainTextFromElsewhere) {
    // The text was replaced while an old payload stayed: its length no
    // longer matches, so the payload (column mode, folds) is ignored.
    SetLinesText(a_, {"abc", "def"});
    // This block is "a" and "d", four bytes with the break between them, while the text put beside
    // its payload below has five. That difference is what gives the stale payload away.
    Select(a_, {1, 1}, {2, 2}, smColumn);
    a_.ProcessCommand(ecCopy);
    const std::string payload = *TVorClipboard().GetFormat(TVorClipboardStream::ClipboardFormatId());
    PutOnClipboard("P\r\nQQ", TVorClipboardStream::ClipboardFormatId(), payload);

    std::vector<std::string> seen;
    // The handler only notes what it is given, joined as text, mode, action and start column, so
    // one string shows the state that the paste was about to use.
    b_.OnPaste = [&](TVorObject*, std::string& text, TVorSelectionMode& mode, TPoint start,
                     TVorCopyPasteAction& action) {
        seen.push_back(text + "|" + std::to_string(static_cast<int>(mode)) + "|" +
                       std::to_string(static_cast<int>(action)) + "|" + std::to_string(start.x));
    };
    SetLinesText(b_, {"xy", "zw"});
    b_.SetLogicalCaretXY({2, 1});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_), (TLines{"xP", "QQy", "zw"}));
    // Mode 0 in the second field shows that the column mode of the stale payload was dropped
    // before the event, and 2 at the end is the caret's column.
    EXPECT_EQ(seen, (std::vector<std::string>{"P\r\nQQ|0|1|2"}));
}

TEST_F(EditClipboard, ForcedColumnModePastesANormalCopyAsABlock) {
    PutOnClipboard("A\r\nB");
    SetLinesText(b_, {"xy", "zw"});
    b_.SetLogicalCaretXY({2, 1});
    // The clipboard has neither payload nor marker, so the block comes from the command alone.
    // With ecPaste the same text and caret give "xA", "By", "zw", as in the case without a marker
    // above.
    b_.ProcessCommand(611);
    EXPECT_EQ(LinesText(b_), (TLines{"xAy", "zBw"}));
}

// By default a paste replaces the selection. With eoPersistentBlock the selection is left alone
// and the text goes in at the caret.
TEST_F(EditClipboard, OverwriteBlockAndPersistentSelection) {
    PutOnClipboard("NEW");
    SetLinesText(b_, {"abcdef"});
    Select(b_, {2, 1}, {4, 1});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_), (TLines{"aNEWdef"}));

    SetOption2(b_, eoPersistentBlock, true);
    SetLinesText(b_, {"abcdef"});
    Select(b_, {2, 1}, {4, 1});
    // Moving the caret away from the block lets the result tell the two rules apart: column 6 lies
    // between "e" and "f", outside the selected "bc". The selection has to survive both this move
    // and the paste.
    b_.SetLogicalCaretXY({6, 1});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_), (TLines{"abcdeNEWf"}));
    EXPECT_EQ(b_.GetSelText(), "bc");
}

// The event gets the text by reference, and its changes reach the clipboard, but the deletion
// works on the selection itself. So "<bc>" is copied while just "bc" leaves the line.
TEST_F(EditClipboard, CutCopyEventChangesWhatIsCopiedNotWhatIsCut) {
    SetLinesText(a_, {"abcdef"});
    a_.OnCutCopy = [](TVorObject*, std::string& text, TVorSelectionMode&, TPoint, TVorCopyPasteAction&) {
        text = "<" + text + ">";
    };
    Select(a_, {2, 1}, {4, 1});
    a_.ProcessCommand(ecCut);
    EXPECT_EQ(TVorClipboard().AsText(), "<bc>");
    EXPECT_EQ(LinesText(a_), (TLines{"adef"}));

    // An abort writes nothing; the cut still deletes.
    PutOnClipboard("old");
    a_.OnCutCopy = [](TVorObject*, std::string&, TVorSelectionMode&, TPoint, TVorCopyPasteAction& action) {
        action = scaAbort;
    };
    // The line is "adef" after the first cut, so this selects "ad" and the cut leaves "ef", even
    // though the handler aborts the copy.
    Select(a_, {1, 1}, {3, 1});
    a_.ProcessCommand(ecCut);
    EXPECT_EQ(TVorClipboard().AsText(), "old");
    EXPECT_EQ(LinesText(a_), (TLines{"ef"}));
    // Nothing selected: copy and cut do nothing.
    a_.ProcessCommand(ecCut);
    EXPECT_EQ(LinesText(a_), (TLines{"ef"}));
    EXPECT_EQ(TVorClipboard().AsText(), "old");
}

TEST_F(EditClipboard, PasteEventMayRefuse) {
    PutOnClipboard("text");
    SetLinesText(b_, {"ab"});
    b_.OnPaste = [](TVorObject*, std::string&, TVorSelectionMode&, TPoint, TVorCopyPasteAction& action) {
        action = scaAbort;
    };
    // The result tells the caller whether the paste went ahead: false after an abort, true when
    // the handler lets it pass.
    EXPECT_FALSE(b_.PasteFromClipboard());
    b_.OnPaste = [](TVorObject*, std::string& text, TVorSelectionMode&, TPoint, TVorCopyPasteAction&) {
        text = "T";
    };
    EXPECT_TRUE(b_.PasteFromClipboard());
    // The handler's "T" goes in place of "text" from the clipboard, at the start of the line where
    // the caret stands.
    EXPECT_EQ(LinesText(b_), (TLines{"Tab"}));
}

// An empty clipboard is an ordinary state: the paste reports false and does not throw.
TEST_F(EditClipboard, EmptyClipboardPastesNothing) {
    TVorClipboard().Clear();
    SetLinesText(b_, {"ab"});
    EXPECT_FALSE(b_.CanPaste());
    EXPECT_FALSE(b_.PasteFromClipboard());
    EXPECT_EQ(LinesText(b_), (TLines{"ab"}));
}

// Broken payloads fall into two groups. A record whose length cannot be right raises an error,
// while a cut header, an unknown mode or foreign fold data is passed over quietly. Neither group
// may touch the text.
TEST_F(EditClipboard, CorruptPayloadsNeverChangeTheText) {
    struct TCorrupt {
        const char* name;
        std::string payload;
        bool raises;
    };
    const TCorrupt cases[] = {
        {"text record runs past the end", std::string("\x01\x00\xff\x00\x00\x00" "ab", 8), true},
        {"negative length", std::string("\x03\x00\xfe\xff\xff\xff" "x", 7), true},
        {"header cut short", std::string("\x01\x00\x02", 3), false},
        {"mode out of range", std::string("\x03\x00\x01\x00\x00\x00\x09", 7), false},
        {"fold records of another program", std::string("\x04\x00\x05\x00\x00\x00zzzzz", 11), false},
    };
    for (const TCorrupt& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnClipboard("", TVorClipboardStream::ClipboardFormatId(), c.payload);
        SetLinesText(b_, {"ab"});
        if (c.raises) {
            EXPECT_THROW(b_.PasteFromClipboard(), EVorEditError);
        } else {
            EXPECT_NO_THROW(b_.PasteFromClipboard());
        }
        EXPECT_EQ(LinesText(b_), (TLines{"ab"}));
        // The undo block count must be back at zero on the throwing path too; a block left open
        // would draw later edits into the same undo step.
        EXPECT_EQ(b_.GetTextBuffer()->GetUndoList()->BlockCount(), 0);
    }
}

// A paste that would make a line longer than the editor's limit is refused
// before it changes anything. The limit counts the lines as they come out:
// the pasted text's first and last line joined to what stays before and
// after it (the caret, an overwritten selection), whole lines pasted as
// lines, a column block line by line. A text that just fits goes in.
TEST_F(EditClipboard, ALineLongerThanTheLimitRefusesThePasteAndChangesNothing) {
    // A line-mode copy: whole lines, pasted in front of the caret's line.
    SetLinesText(a_, {"12345", "x"});
    Select(a_, {1, 1}, {3, 1}, smLine);
    a_.ProcessCommand(ecCopy);
    // Text and payload are kept together because the payload counts only beside a text of matching
    // length. The case for whole lines below puts both back on the clipboard.
    const std::string lineModePayload = *TVorClipboard().GetFormat(TVorClipboardStream::ClipboardFormatId());
    const std::string lineModeText = TVorClipboard().AsText();
    ASSERT_EQ(lineModeText, "12345\r\n");

    // Says what accompanies the text: nothing, the block type marker, or the payload of the line
    // copy made above.
    enum TClip { clPlain, clColumn, clLines };
    struct TCase {
        const char* name;
        TLines lines;
        TPoint caret;
        TPoint selStart;  // {0, 0}: nothing selected
        TPoint selEnd;
        TVorSelectionMode selMode;
        TClip clip;
        std::string text;
        TLines pasted;  // empty: refused
    };
    const TCase cases[] = {
        {"one line that just fits at the caret", {"abcd"}, {3, 1}, {}, {}, smNormal, clPlain, "123456",
         {"ab123456cd"}},
        {"one line a byte too long", {"abcd"}, {3, 1}, {}, {}, smNormal, clPlain, "1234567", {}},
        {"the first line joins the text before the caret", {"abcdefgh"}, {9, 1}, {}, {}, smNormal, clPlain,
         "123\r\nx", {}},
        {"the first line just fits before the caret", {"abcdefgh"}, {9, 1}, {}, {}, smNormal, clPlain, "12\r\nx",
         {"abcdefgh12", "x"}},
        {"the last line joins the text after the caret", {"abcdefgh"}, {1, 1}, {}, {}, smNormal, clPlain, "x\n123",
         {}},
        {"a line of the text alone", {"ab"}, {2, 1}, {}, {}, smNormal, clPlain, "x\r\n12345678901\r\ny", {}},
        {"a line between CR breaks", {"ab"}, {2, 1}, {}, {}, smNormal, clPlain, "x\r12345678901\ry", {}},
        {"an overwritten selection joins what stays around it", {"abcdefgh", "ijklmnop"}, {3, 2}, {5, 1}, {3, 2},
         smNormal, clPlain, "Z", {}},
        {"an overwritten selection that leaves room", {"abcdefgh", "ijklmnop"}, {4, 2}, {5, 1}, {4, 2}, smNormal,
         clPlain, "Z", {"abcdZlmnop"}},
        {"overwritten whole lines: the text joins the line after them", {"abc", "defgh", "ijklmnop"}, {2, 2},
         {1, 1}, {2, 2}, smLine, clPlain, "123", {}},
        {"overwritten whole lines that leave room", {"abc", "defgh", "ijklmnop"}, {2, 2}, {1, 1}, {2, 2}, smLine,
         clPlain, "12", {"12ijklmnop"}},
        {"an overwritten column: the text joins what stays of its first line", {"abcdefgh", "abcdefgh"}, {5, 2},
         {3, 1}, {5, 2}, smColumn, clPlain, "123456", {}},
        {"an overwritten column that leaves room", {"abcdefgh", "abcdefgh"}, {5, 2}, {3, 1}, {5, 2}, smColumn,
         clPlain, "1234", {"ab1234efgh", "abefgh"}},
        {"whole lines go in front of the caret's line", {"abcdefgh"}, {9, 1}, {}, {}, smNormal, clLines,
         lineModeText, {"12345", "abcdefgh"}},
        {"a column block's lines each join their line", {"abcdefgh", "abcdefghi"}, {3, 1}, {}, {}, smNormal,
         clColumn, "12\r\n34", {}},
        {"a column block that fits", {"abcdefgh", "abcdefgh"}, {3, 1}, {}, {}, smNormal, clColumn, "12\r\n34",
         {"ab12cdefgh", "ab34cdefgh"}},
    };
    b_.SetMaxLineBytes(10);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clip == clLines)
            PutOnClipboard(c.text, TVorClipboardStream::ClipboardFormatId(), lineModePayload);
        else if (c.clip == clColumn)
            PutOnClipboard(c.text, TVorClipboardStream::BlockTypeFormatId(), std::string("\x02", 1));
        else
            PutOnClipboard(c.text);
        SetLinesText(b_, c.lines);
        // Setting the lines is itself a change, so undo and the modified flag are reset
        // afterwards. Only then do the checks at the end speak about the paste alone.
        b_.ClearUndo();
        b_.SetModified(false);
        // Lines count from 1, so a y of 0 can stand for no selection. In the cases with a
        // selection the caret field equals selEnd, because Select puts the caret there.
        if (c.selStart.y > 0)
            Select(b_, c.selStart, c.selEnd, c.selMode);
        else
            b_.SetLogicalCaretXY(c.caret);
        if (!c.pasted.empty()) {
            b_.ProcessCommand(ecPaste);
            EXPECT_EQ(LinesText(b_), c.pasted);
            continue;
        }
        // The error must come out through ProcessCommand, and text, caret, undo list and modified
        // flag must be as before. For an overwritten selection this means that the check comes
        // before the deletion.
        EXPECT_THROW(b_.ProcessCommand(ecPaste), EVorLineTooLong);
        EXPECT_EQ(LinesText(b_), c.lines);
        EXPECT_EQ(b_.GetLogicalCaretXY(), c.caret);
        EXPECT_FALSE(b_.GetCanUndo());
        EXPECT_FALSE(b_.GetModified());
    }
}

// The primary selection is answered on request from the serving editor's current selection instead
// of being stored once. One editor holds it until it is dropped, and a second one asking meanwhile
// is turned away without an error.
TEST_F(EditClipboard, PrimarySelectionServedByOneEditorAtATime) {
    const TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
    SetLinesText(a_, {"first"});
    SetLinesText(b_, {"second"});
    Select(a_, {1, 1}, {4, 1});
    a_.TakePrimarySelection();
    EXPECT_EQ(primary.AsText(), "fir");
    TVorClipboardStream stream;
    stream.ReadFromClipboard(const_cast<TVorClipboard&>(primary));
    ASSERT_TRUE(stream.TextData());
    EXPECT_EQ(*stream.TextData(), "fir");

    // The second editor does not take over while the first serves it.
    Select(b_, {1, 1}, {3, 1});
    b_.TakePrimarySelection();
    EXPECT_EQ(primary.AsText(), "fir");
    // The answer follows the serving editor's selection.
    Select(a_, {2, 1}, {6, 1});
    // No new TakePrimarySelection was needed: the changed selection, columns 2 to 5 of "first",
    // shows up at the next read.
    EXPECT_EQ(primary.AsText(), "irst");
    // Either one losing its selection removes the handler.
    b_.DropPrimarySelection();
    EXPECT_EQ(primary.AsText(), "");
    // With the handler gone the place is free, so the same call that had no effect above now
    // succeeds and serves "se".
    b_.TakePrimarySelection();
    EXPECT_EQ(primary.AsText(), "se");
}

TEST_F(EditClipboard, PrimarySelectionEndsWithItsEditor) {
    const TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
    {
        // The inner scope destroys the editor while it still serves the primary selection. The
        // read after it must find no handler, since one left behind would call into a destroyed
        // object.
        TCommandEdit gone;
        SetLinesText(gone, {"temporary"});
        Select(gone, {1, 1}, {5, 1});
        gone.TakePrimarySelection();
        EXPECT_EQ(primary.AsText(), "temp");
    }
    EXPECT_EQ(primary.AsText(), "");
}

// The added text is separated by one space, but only if the old text does not already end in one:
// "abc" and "abc " both become "abc def".
TEST_F(EditClipboard, CopyAddJoinsWithASpace) {
    SetLinesText(a_, {"def ghi"});
    Select(a_, {1, 1}, {4, 1});
    PutOnClipboard("abc");
    a_.ProcessCommand(ecCopyAdd);
    EXPECT_EQ(TVorClipboard().AsText(), "abc def");
    PutOnClipboard("abc ");
    a_.ProcessCommand(ecCopyAdd);
    EXPECT_EQ(TVorClipboard().AsText(), "abc def");
    a_.ProcessCommand(ecCutAdd);
    EXPECT_EQ(TVorClipboard().AsText(), "abc def def");
    EXPECT_EQ(LinesText(a_), (TLines{" ghi"}));
    // The joined text is written without a payload, so a later paste treats it as plain text.
    EXPECT_FALSE(TVorClipboard().HasFormat(TVorClipboardStream::ClipboardFormatId()));
}

TEST_F(EditClipboard, CopyAndCutCurrentLine) {
    SetLinesText(a_, {"one", "two", "three"});
    a_.SetLogicalCaretXY({2, 2});
    PutOnClipboard("before");
    a_.ProcessCommand(ecCopyAddCurrentLine);
    // Line text is joined by a break instead of a space: one goes in after "before", and the
    // copied line brings its own at the end.
    EXPECT_EQ(TVorClipboard().AsText(), "before\r\ntwo\r\n");
    a_.ProcessCommand(ecCutCurrentLine);
    // Without "Add" in the command the old content is replaced. The whole line goes together with
    // its break, so no empty line stays between "one" and "three".
    EXPECT_EQ(TVorClipboard().AsText(), "two\r\n");
    EXPECT_EQ(LinesText(a_), (TLines{"one", "three"}));
    // The line commands must leave this switch off when they finish, so that it does not carry
    // over into later commands.
    EXPECT_FALSE(a_.InternalSelection()->SelectLineWhenEmpty());
}

}  // namespace
}  // namespace vor::test
