// Input-method support against a test editor and a scripted input method:
// the start, composition, end and position steps, undo, markups, scrolling
// and the status handler.

#include "model/input_method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/ime_test_editor.h"

namespace vor {
namespace {

using test::TImeTestEditor;

// Calls the message handlers of VorImeFull directly, with the test editor also playing the input
// method: a test stores strings, attributes and a cursor in the editor, then reports flags that
// say which of them to read. A usual run is Start, one or more Compose calls, perhaps Commit, then
// End. Composition text stands in the line without being recorded for undo; a result becomes an
// undo step, and an End without one puts the old text back. TPoints hold a byte column and a line,
// both from 1, while strings, attributes and cursors from the input method count UTF-16 units from
// 0.
class ImeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ime = std::make_unique<VorImeFull>(&ed);
        ime->SetInvalidateLinesMethod([this](int32_t a, int32_t b) { invalidated.push_back({a, b}); });
    }
    // The object is destroyed by hand so that ContextsOut is checked after its destructor has run;
    // the count must be back at 0 however the test ended its composition.
    void TearDown() override {
        ime.reset();
        EXPECT_EQ(ed.ContextsOut, 0);
    }
    void SetText(const std::string& text) { ed.Lines.SetText(text); }
    int64_t Start() {
        TVorImeMessage m;
        ime->WMImeStartComposition(m);
        return m.Result;
    }
    // LParam carries the flags; the data itself is read from the fields of ed, which keep their
    // values between reports. A report of GCS_CURSORPOS alone thus moves the caret within the text
    // already there.
    int64_t Report(uint32_t flags) {
        TVorImeMessage m;
        m.LParam = flags;
        ime->WMImeComposition(m);
        return m.Result;
    }
    // attrs holds one byte per UTF-16 unit, though some tests pass fewer where the clauses don't
    // matter. The cursor is also in units, so a surrogate pair counts as two.
    void Compose(const std::u16string& text, std::vector<uint8_t> attrs, int32_t cursor) {
        ed.CompString = text;
        ed.CompAttributes = std::move(attrs);
        ed.CursorPos = cursor;
        Report(GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS);
    }
    // Reports the result alone, without ending the composition; End still has to follow, as a real
    // input method sends both.
    void Commit(const std::u16string& result) {
        ed.ResultString = result;
        Report(GCS_RESULTSTR);
    }
    int64_t End() {
        TVorImeMessage m;
        ime->WMImeEndComposition(m);
        return m.Result;
    }
    static std::pair<TPoint, TPoint> Range(TVorEditSelection* s) { return {s->FirstLineBytePos(), s->LastLineBytePos()}; }

    // Declared before ime, which is built on its address, so the editor is destroyed after it.
    TImeTestEditor ed;
    std::unique_ptr<VorImeFull> ime;
    std::vector<std::pair<int32_t, int32_t>> invalidated;
};

TEST_F(ImeTest, ConstructionAddsTheMarkupsWithTheirColours) {
    ASSERT_EQ(ed.Markups.size(), 3u);
    EXPECT_EQ(ed.Markups[0], ime->CompositionMarkup());
    EXPECT_EQ(ed.Markups[1], ime->ConvertedMarkup());
    EXPECT_EQ(ed.Markups[2], ime->UnconvertedMarkup());
    const TVorSelectedColor& comp = ime->CompositionMarkup()->MarkupInfo();
    // One below the frame priority of the converted markup, so the two frames don't tie where a
    // converted clause lies inside the composition.
    EXPECT_EQ(comp.FramePriority(), 0x7FFFFFFE);
    EXPECT_EQ(comp.FrameColor(), clDefault);
    EXPECT_EQ(comp.FrameStyle(), slsDotted);
    EXPECT_EQ(comp.FrameEdges(), sfeBottom);
    EXPECT_EQ(comp.UnderlinePriority(), 0x7FFFFFFF);
    EXPECT_TRUE(comp.Style().Empty());
    EXPECT_EQ(comp.StyleMask(), TFontStyles{fsUnderline});
    const TVorSelectedColor& conv = ime->ConvertedMarkup()->MarkupInfo();
    EXPECT_EQ(conv.FramePriority(), 0x7FFFFFFF);
    EXPECT_EQ(conv.FrameStyle(), slsSolid);
    EXPECT_EQ(conv.FrameEdges(), sfeBottom);
    EXPECT_EQ(ime->UnconvertedMarkup()->MarkupInfo().Background(), ed.SelectedColor.Background());
    EXPECT_EQ(ed.HandlerCount(), 3);
    // The editor outlives the object, so the destructor has to take its markups and its three
    // handlers out again.
    ime.reset();
    EXPECT_TRUE(ed.Markups.empty());
    EXPECT_EQ(ed.HandlerCount(), 0);
}

TEST_F(ImeTest, TwoClausesThenCommitIsOneUndoStepWithTheCaretAfterIt) {
    SetText("ab\ncd");
    ed.Caret().SetLineBytePos({2, 1});
    const int32_t groups = ed.UndoGroups();
    EXPECT_EQ(Start(), 1);
    EXPECT_TRUE(ime->Composing());
    EXPECT_TRUE(ime->SessionActive());
    // "kan ji": the first clause is the target not yet converted, the second
    // converted.
    Compose(u"\u304b\u3093\u3058", {3, 3, 1}, 2);
    // Each kana is three bytes. The two units with attribute 3 cover columns 2 to 8 and the one
    // with attribute 1 covers 8 to 11; cursor 2 gives 2 + 2 * 3 = 8.
    EXPECT_EQ(ed.Lines.GetString(0), "a\xe3\x81\x8b\xe3\x82\x93\xe3\x81\x98" "b");
    EXPECT_EQ(Range(ime->CompositionSelection()), std::make_pair(TPoint{2, 1}, TPoint{11, 1}));
    EXPECT_EQ(Range(ime->UnconvertedSelection()), std::make_pair(TPoint{2, 1}, TPoint{8, 1}));
    EXPECT_EQ(Range(ime->ConvertedSelection()), std::make_pair(TPoint{8, 1}, TPoint{11, 1}));
    // Physical columns: each kana takes two cells.
    EXPECT_EQ(ime->TargetStart(), 2);
    // The target spans both clauses, three kana of two cells: 2 + 3 * 2 = 8. The caret's 8 below
    // is a byte column and equal only by chance.
    EXPECT_EQ(ime->TargetEnd(), 8);
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{8, 1}));
    EXPECT_TRUE(ime->Composing());  // its own caret moves commit nothing
    EXPECT_EQ(ed.UndoGroups(), groups);
    // The undo list must be unlocked again between messages, or the user's own edits would go
    // unrecorded.
    EXPECT_FALSE(ed.Lines.GetUndoList()->IsLocked());

    Commit(u"\u6f22\u5b57");
    EXPECT_EQ(End(), 1);
    EXPECT_FALSE(ime->Composing());
    EXPECT_FALSE(ime->SessionActive());
    EXPECT_EQ(ed.Text(), "a\xe6\xbc\xa2\xe5\xad\x97" "b\r\ncd\r\n");
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{8, 1}));
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    EXPECT_EQ(ed.Lines.GetUndoList()->PeekItem()->Reason(), 550);
    // Once ended, the composition range is empty and stands at the caret behind the result.
    EXPECT_EQ(Range(ime->CompositionSelection()), std::make_pair(TPoint{8, 1}, TPoint{8, 1}));
    EXPECT_FALSE(ime->ConvertedSelection()->SelAvail());
    ed.Undo();
    EXPECT_EQ(ed.Text(), "ab\r\ncd\r\n");
}

TEST_F(ImeTest, CancelOverASelectionRestoresIt) {
    SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    const int32_t groups = ed.UndoGroups();
    // The serial identifies the step on top, so the end of the test can tell that very step from
    // another one. PeekItem is read only when there is a step.
    const uint64_t top = ed.UndoGroups() ? ed.Lines.GetUndoList()->PeekItem()->Serial() : 0;
    Start();
    // The selection goes at the start message, before a composition string has arrived.
    EXPECT_EQ(ed.Text(), "xy\r\n");
    EXPECT_TRUE(ime->SelectionReplaced());
    // Unlike composition strings, this deletion is a recorded step, with the same reason as the
    // step of a result.
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    EXPECT_EQ(ed.Lines.GetUndoList()->PeekItem()->Reason(), 550);
    Compose(u"\u3042", {0}, 1);
    EXPECT_EQ(ed.Text(), "x\xe3\x81\x82y\r\n");
    End();
    EXPECT_EQ(ed.Text(), "xabcy\r\n");
    // Ending without a result undoes the deletion itself: the count is back and the step on top is
    // the earlier one.
    EXPECT_EQ(ed.UndoGroups(), groups);
    EXPECT_EQ(ed.UndoGroups() ? ed.Lines.GetUndoList()->PeekItem()->Serial() : 0, top);
    EXPECT_EQ(ed.Selection().SelText(), "abc");
}

TEST_F(ImeTest, ResultOverASelectionUndoesInOneStep) {
    SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    const int32_t groups = ed.UndoGroups();
    Start();
    Compose(u"\u3042", {0}, 1);
    Commit(u"\u4e9c");
    End();
    EXPECT_EQ(ed.Text(), "x\xe4\xba\x9cy\r\n");
    // The deletion and the result merged into one step.
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    ed.Undo();
    EXPECT_EQ(ed.Text(), "xabcy\r\n");
}

TEST_F(ImeTest, SomethingRecordedAfterTheDeletionIsNotUndone) {
    SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    Start();
    // An edit of its own, recorded after the deletion.
    ed.Lines.EditInsert(1, 1, "Q");
    End();
    // Undoing the top step would now take back the Q and not the deletion, so End leaves both:
    // xabcy became xy, then Qxy.
    EXPECT_EQ(ed.Text(), "Qxy\r\n");
}

TEST_F(ImeTest, SelectionStaysWithoutOverwriteBlockOrWhenPersistent) {
    // Variant 0 clears the options under an ordinary selection; variant 1 keeps the default
    // options but makes the selection persistent. Either one alone must stop the replacement.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        SetText("xabcy");
        ed.Options2 = variant == 0 ? TVorEditorOptions2{} : VorEditDefaultOptions2;
        ed.Selection().SetPersistent(variant == 1);
        ed.Select({2, 1}, {5, 1});
        Start();
        EXPECT_FALSE(ime->SelectionReplaced());
        EXPECT_EQ(ed.Text(), "xabcy\r\n");
        Compose(u"Z", {0}, 1);
        // The caret stands at the selection's end, column 5, so the Z lands behind abc.
        EXPECT_EQ(ed.Text(), "xabcZy\r\n");
        End();
        EXPECT_EQ(ed.Text(), "xabcy\r\n");
        ed.Selection().SetPersistent(false);
    }
}

TEST_F(ImeTest, CompositionStringsAreNotRecorded) {
    SetText("abc\nxyz");
    // Line 1 changed; a change of line 2 undone: one step in the redo list.
    for (int32_t line : {1, 2}) {
        ed.BeginUpdate(true);
        ed.Lines.EditInsert(1, line, "0");
        ed.EndUpdate();
    }
    ed.Undo();
    const int32_t undo = ed.Lines.GetUndoList()->RealCount();
    const int32_t redo = ed.Lines.GetRedoList()->RealCount();
    // A newly recorded edit would empty the redo list, so this one step shows whether a
    // composition string gets recorded.
    ASSERT_EQ(redo, 1);
    ed.Caret().SetLineBytePos({2, 1});
    Start();
    for (const char16_t* s : {u"k", u"ka", u"\u304b", u"\u304bn"}) Compose(s, {0}, 1);
    EXPECT_EQ(ed.Lines.GetString(0), "0\xe3\x81\x8bnabc");
    EXPECT_EQ(ed.Lines.GetUndoList()->RealCount(), undo);
    EXPECT_EQ(ed.Lines.GetRedoList()->RealCount(), redo);
    End();
    EXPECT_EQ(ed.Lines.GetString(0), "0abc");
    EXPECT_EQ(ed.Lines.GetUndoList()->RealCount(), undo);
    EXPECT_EQ(ed.Lines.GetRedoList()->RealCount(), redo);
}

TEST_F(ImeTest, CompositionOnAnUnchangedLineLeavesItsMarks) {
    SetText("abc\nxyz");
    const TVorEditStringFlags before = ed.Lines.GetLineFlags(0);
    const int32_t groups = ed.UndoGroups();
    Start();
    Compose(u"k", {0}, 1);
    EXPECT_EQ(ed.UndoGroups(), groups);
    End();
    EXPECT_EQ(ed.Lines.GetString(0), "abc");
    EXPECT_EQ(ed.UndoGroups(), groups);
    // Inserting and removing the k must not leave the line marked as modified.
    EXPECT_EQ(ed.Lines.GetLineFlags(0), before);
    // With a result the marks go with it: one undo restores text and marks.
    Start();
    Compose(u"k", {0}, 1);
    Commit(u"K");
    End();
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    EXPECT_TRUE(ed.Lines.GetLineFlags(0).Contains(sfModified));
    ed.Undo();
    EXPECT_EQ(ed.Lines.GetString(0), "abc");
    EXPECT_EQ(ed.Lines.GetLineFlags(0), before);
    EXPECT_EQ(ed.UndoGroups(), groups);
}

TEST_F(ImeTest, ClauseAttributesBecomeSelections) {
    // Each pair is a start and an end column. The composition starts at column 10 and is ASCII, so
    // unit n stands at 10 + n and byte and physical columns agree.
    struct Case {
        std::vector<uint8_t> attrs;
        std::pair<int32_t, int32_t> converted, unconverted, target;
    };
    // Attribute 1 gives the converted selection, 3 the unconverted one, and 0 and 2 neither. In
    // the second case units 0 and 1 become 10 to 12, units 2 and 3 become 12 to 14, and the target
    // is their union, 10 to 14. A pair of 10 and 10 is an empty selection at the composition's
    // start; -1 and -1 means no target.
    const Case cases[] = {
        {{0, 0, 1, 1, 0}, {12, 14}, {10, 10}, {12, 14}},
        {{3, 3, 1, 1, 0}, {12, 14}, {10, 12}, {10, 14}},
        {{1, 0, 1, 0, 0}, {12, 13}, {10, 10}, {10, 13}},  // the last run wins, the target spans both
        {{0, 2, 2, 0, 0}, {10, 10}, {10, 10}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SetText("123456789abcde");
        ed.Caret().SetLineBytePos({10, 1});
        Start();
        Compose(u"vwxyz", c.attrs, 0);
        EXPECT_EQ(Range(ime->ConvertedSelection()),
                  std::make_pair(TPoint{c.converted.first, 1}, TPoint{c.converted.second, 1}));
        EXPECT_EQ(Range(ime->UnconvertedSelection()),
                  std::make_pair(TPoint{c.unconverted.first, 1}, TPoint{c.unconverted.second, 1}));
        EXPECT_EQ(ime->TargetStart(), c.target.first);
        EXPECT_EQ(ime->TargetEnd(), c.target.second);
        End();
    }
    // Empty attribute data leaves everything as it was.
    SetText("abc");
    Start();
    Compose(u"xy", {1, 1}, 0);
    Compose(u"xy", {}, 0);
    EXPECT_TRUE(ime->ConvertedSelection()->SelAvail());
    End();
}

TEST_F(ImeTest, EmojiAndMultiByteCharactersKeepWholeCharacters) {
    SetText("ab");
    ed.Caret().SetLineBytePos({2, 1});
    Start();
    // e, an emoji (two UTF-16 units, four bytes), a CJK ideograph (three
    // bytes), z.
    const std::u16string s = u"e\U0001F600\u4e2dz";
    ASSERT_EQ(s.size(), 5u);
    // Both units of the emoji carry attribute 1. From column 2 the e ends at 3, the emoji at 7,
    // the ideograph at 10 and the z at 11; cursor 3 lies after the emoji, at 7.
    Compose(s, {0, 1, 1, 3, 0}, 3);
    EXPECT_EQ(ed.Lines.GetString(0), "ae\xf0\x9f\x98\x80\xe4\xb8\xad" "zb");
    EXPECT_EQ(Range(ime->ConvertedSelection()), std::make_pair(TPoint{3, 1}, TPoint{7, 1}));
    EXPECT_EQ(Range(ime->UnconvertedSelection()), std::make_pair(TPoint{7, 1}, TPoint{10, 1}));
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{7, 1}));  // after the emoji
    // A cursor between the two units of the pair stays at its start.
    ed.CursorPos = 2;
    Report(GCS_CURSORPOS);
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{3, 1}));
    // A cursor past the end stays at the end.
    ed.CursorPos = 99;
    Report(GCS_CURSORPOS);
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{11, 1}));
    Commit(u"\U0001F600");
    End();
    EXPECT_EQ(ed.Text(), "a\xf0\x9f\x98\x80" "b\r\n");
    // The result replaced the whole composition: 2 + 4 bytes = 6.
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{6, 1}));
    // A lone surrogate becomes the replacement character.
    Start();
    Commit(std::u16string(1, char16_t(0xD800)));
    End();
    EXPECT_EQ(ed.Text(), "a\xf0\x9f\x98\x80\xef\xbf\xbd" "b\r\n");
}

TEST_F(ImeTest, ResultsInARowMergeAndReplacementsReplace) {
    SetText("hello");
    ed.Caret().SetLineBytePos({6, 1});
    const int32_t groups = ed.UndoGroups();
    // Three full sessions, each result starting where the last one ended, must add up to a single
    // undo step.
    for (const char16_t* r : {u" w", u"or", u"ld"}) {
        Start();
        Commit(r);
        End();
    }
    EXPECT_EQ(ed.Text(), "hello world\r\n");
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    // A result that replaces the two characters before the caret.
    Start();
    // The offset counts from the caret, here column 12: two back and two long covers columns 10 to
    // 12, ld. Three new bytes put the caret at 10 + 3 = 13.
    ed.ReplaceStart = -2;
    ed.ReplaceLength = 2;
    Commit(u"LD!");
    End();
    EXPECT_EQ(ed.Text(), "hello worLD!\r\n");
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{13, 1}));
    // A range beyond the line is cut at its ends.
    Start();
    // The start is cut to column 1 and the end, far past the text, to the line's end, so the whole
    // line is replaced.
    ed.ReplaceStart = -100;
    ed.ReplaceLength = 1000;
    Commit(u"x");
    End();
    EXPECT_EQ(ed.Text(), "x\r\n");
}

TEST_F(ImeTest, CharsToBytesCountsPastTheLineEndAsOneByteEach) {
    SetText("a\xe4\xb8\xad" "b");
    Start();
    // The arguments are a byte column and a number of characters. From column 2 the ideograph
    // alone gives 3 bytes.
    EXPECT_EQ(ime->CharsToBytes(1, 1), 1);
    EXPECT_EQ(ime->CharsToBytes(2, 1), 3);
    EXPECT_EQ(ime->CharsToBytes(1, 3), 5);
    // Three characters take 1 + 3 + 1 = 5 bytes, and the two beyond the line's end add one each:
    // 7.
    EXPECT_EQ(ime->CharsToBytes(1, 5), 7);
    EXPECT_EQ(ime->CharsToBytes(6, 2), 2);
    End();
}

TEST_F(ImeTest, ScrollsToShowTheTarget) {
    struct Case {
        int32_t leftChar, charsInWindow, targetFrom, targetTo, expectedLeft;
    };
    // The window shows CharsInWindow columns from LeftChar. In the first case the target's end
    // decides, 35 - 10 = 25; in the second 40 - 3 = 37 would hide the start at 30, so 30 is taken.
    const Case cases[] = {
        {1, 10, 30, 35, 25},   // the end comes into view
        {1, 3, 30, 40, 30},    // wider than the window: the start wins
        {50, 10, 30, 35, 30},  // left of the window
        {28, 10, 30, 35, 28},  // visible: no scroll
    };
    for (const Case& c : cases) {
        SetText(std::string(60, 'x'));
        ed.LeftChar = c.leftChar;
        ed.CharsInWindow = c.charsInWindow;
        ed.Caret().SetLineBytePos({c.targetFrom, 1});
        Start();
        std::vector<uint8_t> attrs(static_cast<size_t>(c.targetTo - c.targetFrom), 1);
        // Attribute 1 on each unit makes the whole composition the target. Cursor 0 keeps the
        // caret at its start, so the 25 of the first case comes from the target's end and not from
        // the caret.
        Compose(std::u16string(attrs.size(), u'y'), attrs, 0);
        EXPECT_EQ(ed.LeftChar, c.expectedLeft);
        End();
    }
}

TEST_F(ImeTest, PositionRequest) {
    // Three-byte characters of double width from byte column 1.
    SetText("\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86");
    ed.Caret().SetLineBytePos({1, 1});
    Start();
    // A request of another kind must leave both the result and the queried mark untouched.
    TVorImeMessage other;
    other.WParam = 5;
    other.Result = 77;
    TVorImeCharPosition pos;
    ime->WMImeRequest(other, &pos);
    EXPECT_EQ(other.Result, 77);
    EXPECT_FALSE(ime->PositionQueried());

    TVorImeMessage query;
    query.WParam = IMR_QUERYCHARPOSITION;
    // Counts characters from the start of the composition, at column 1 here; two characters of
    // double width are four cells.
    pos.dwCharPos = 2;
    ime->WMImeRequest(query, &pos);
    EXPECT_EQ(query.Result, 1);
    EXPECT_TRUE(ime->PositionQueried());
    // Physical column 5, row 1.
    EXPECT_EQ(pos.pt, (TPoint{1000 + 30 + 4 * 8, 500}));
    EXPECT_EQ(pos.cLineHeight, 16u);
    EXPECT_EQ(pos.rcDocument, (TRect{1000, 500, 1400, 800}));
    End();
}

TEST_F(ImeTest, CursorCellRectIsTheCellAtTheCaret) {
    SetText("a\xe3\x81\x82");
    ed.Caret().SetLineBytePos({2, 1});
    // Measured within the window, so without the screen offset of the position request: 30 + 8 =
    // 38.
    EXPECT_EQ(ime->CursorCellRect(), (TRect{38, 0, 54, 16}));  // a double-width cell
    ed.Caret().SetLineBytePos({5, 1});
    // Byte column 5 is the line's end and physical column 4, since the kana takes two cells: 30 +
    // 3 * 8 = 54.
    EXPECT_EQ(ime->CursorCellRect(), (TRect{54, 0, 62, 16}));  // past the end: one cell
    EXPECT_TRUE(ime->PositionQueried());
}

TEST_F(ImeTest, CaretMovesCommitAndRefocusOnceAfterAQuery) {
    SetText("abcdef");
    ed.Caret().SetLineBytePos({2, 1});
    // The input method answers a commit at once.
    ed.OnNotify = [this](bool commit) {
        if (commit) {
            ed.ResultString = ed.CompString;
            Report(GCS_RESULTSTR);
        }
        End();
    };
    Start();
    Compose(u"XY", {0, 0}, 2);
    TVorImeMessage query;
    query.WParam = IMR_QUERYCHARPOSITION;
    TVorImeCharPosition pos;
    ime->WMImeRequest(query, &pos);
    ed.Caret().SetLineBytePos({1, 1});  // the user moves
    // The earlier position query is what brings on the refocus. It is used up here, so the second
    // caret move leaves the count at 1.
    EXPECT_EQ(ed.RefocusCount, 1);
    EXPECT_EQ(ed.Notified, std::vector<bool>{true});
    EXPECT_FALSE(ime->Composing());
    // The result stays where the composition stood, at column 2, not at the column the user moved
    // to.
    EXPECT_EQ(ed.Text(), "aXYbcdef\r\n");
    ed.Caret().SetLineBytePos({3, 1});
    EXPECT_EQ(ed.RefocusCount, 1);
    EXPECT_EQ(ed.Notified.size(), 1u);  // nothing under way: nothing sent
}

TEST_F(ImeTest, CommandsClicksAndFocusLossCommit) {
    SetText("ab");
    for (int what = 0; what < 3; ++what) {
        SCOPED_TRACE(what);
        // The list keeps growing otherwise, and each round expects exactly one entry.
        ed.Notified.clear();
        Start();
        Compose(u"q", {0}, 1);
        if (what == 0) ed.RunCommand();
        if (what == 1) ed.PressMouse();
        if (what == 2) ime->FocusKilled();
        EXPECT_EQ(ed.Notified, std::vector<bool>{true});
        // No answer from the input method: the composition is committed here.
        EXPECT_FALSE(ime->Composing());
        EXPECT_FALSE(ime->SessionActive());
    }
    EXPECT_EQ(ed.Text(), "qqqab\r\n");
    // The three results adjoin, so they merged and a single undo removes them all.
    ed.Undo();
    EXPECT_EQ(ed.Text(), "ab\r\n");
}

TEST_F(ImeTest, FinishWithoutCommitDropsTheComposition) {
    SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    Start();
    Compose(u"q", {0}, 1);
    ime->FinishComposition(false);
    EXPECT_EQ(ed.Notified, std::vector<bool>{false});
    // OnNotify is not set, so no end message comes back; the composition is dropped by the call
    // itself, and the selection deleted at the start returns.
    EXPECT_EQ(ed.Text(), "xabcy\r\n");
    EXPECT_FALSE(ime->Composing());
}

TEST_F(ImeTest, FinishCasesThatSendNothing) {
    SetText("ab");
    // No composition: nothing sent, the session left as it is.
    ime->StartSession();
    ime->FinishComposition(true);
    EXPECT_TRUE(ed.Notified.empty());
    EXPECT_TRUE(ime->SessionActive());
    ime->StopSession();
    // No window: nothing at all.
    Start();
    ed.Window = false;
    ime->FinishComposition(true);
    EXPECT_TRUE(ed.Notified.empty());
    // The composition begun here stays open, and the case without an input context finishes that
    // same one.
    EXPECT_TRUE(ime->SessionActive());
    ed.Window = true;
    // No input context: nothing sent, the composition finished here.
    ed.NoContext = true;
    ime->FinishComposition(true);
    EXPECT_TRUE(ed.Notified.empty());
    EXPECT_FALSE(ime->SessionActive());
    EXPECT_FALSE(ime->Composing());
}

TEST_F(ImeTest, SessionEventsAndEmptyReports) {
    int starts = 0, ends = 0;
    ime->SetOnImeSessionStart(TVorNotifyEvent(&starts, &starts, [&](TVorObject* s) {
        // The event's sender is the editor, not the object that handles the input method.
        EXPECT_EQ(s, &ed);
        ++starts;
    }));
    ime->SetOnImeSessionEnd(TVorNotifyEvent(&ends, &ends, [&](TVorObject*) { ++ends; }));
    SetText("ab");
    Start();
    // A second start message within an open session must not fire the event again; the one End
    // below closes it.
    Start();
    EXPECT_EQ(starts, 1);
    Compose(u"k", {0}, 1);
    // Empty strings change nothing; flags outside the four do nothing.
    ed.CompString.clear();
    EXPECT_EQ(Report(GCS_COMPSTR), 0);
    ed.ResultString.clear();
    EXPECT_EQ(Report(GCS_RESULTSTR), 0);
    EXPECT_EQ(Report(0x1), 0);
    EXPECT_EQ(ed.Text(), "kab\r\n");
    End();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ed.Text(), "ab\r\n");
}

TEST_F(ImeTest, FailingInputMethodLeavesEverythingClosed) {
    SetText("ab");
    Start();
    ed.CompString = u"k";
    ed.CompAttributes = {0};
    // A status handler that throws while the result is inserted.
    ed.RegisterStatusChangedHandler(
        TVorImeEditor::TStatusChangeEvent(&ed, &ed, [](TVorObject*, TVorStatusChanges) { throw std::runtime_error("x"); }),
        TVorStatusChanges{scCaretX});
    ed.ResultString = u"R";
    // The inserted R moves the caret, which runs the throwing handler. The exception has to reach
    // the caller, yet the update, the undo block, the undo lock and the input context must each be
    // closed on the way out.
    EXPECT_THROW(Report(GCS_RESULTSTR), std::runtime_error);
    EXPECT_FALSE(ime->Updating());
    EXPECT_EQ(ed.Lines.GetUndoList()->BlockCount(), 0);
    EXPECT_FALSE(ed.Lines.GetUndoList()->IsLocked());
    EXPECT_EQ(ed.ContextsOut, 0);
    // While it is registered, a change of the caret's column throws. The lambda differs from the
    // registered one; the two pointers are what both events share.
    ed.UnregisterStatusChangedHandler(
        TVorImeEditor::TStatusChangeEvent(&ed, &ed, [](TVorObject*, TVorStatusChanges) {}));
}

TEST(ImeUtf16, ConversionAndOffsets) {
    std::vector<int32_t> offsets;
    EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\u4e2d\U0001F600", &offsets), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    // One offset per unit plus one for the end: the characters start at bytes 0, 1, 3 and 6. The
    // second unit of the pair repeats 6, matching the rule that a cursor inside a pair stays
    // before it.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 1, 3, 6, 6, 10}));
    // A lone low surrogate turns into the three bytes of U+FFFD, and the x after it is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xef\xbf\xbdx");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
}

}  // namespace
}  // namespace vor
