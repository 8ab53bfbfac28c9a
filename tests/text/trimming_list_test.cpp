// The trailing-space trimmer through the real view stack: kept spaces, the
// lock store, the followed line, its undo items and its display view.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "text/display_view.h"
#include "text/edit_lines.h"
#include "text/test_layers.h"
#include "text/text_undo_items.h"
#include "text/trim_test_support.h"
#include "text/trim_undo_items.h"

namespace vor {
namespace {

using test::EditorStep;
using test::EditorUndoRedo;
using test::TViewStack;
using Lines = std::vector<std::string>;

class TrimmerTest : public ::testing::Test {
protected:
    TVorEditStrings& Top() { return s.Top(); }
    TVorEditUndoList& UndoList() { return *s.store.GetUndoList(); }
    TVorEditUndoList& RedoList() { return *s.store.GetRedoList(); }
    // Debug strings of the items of the newest group of a list.
    static std::vector<std::string> NewestItems(TVorEditUndoList& list) {
        std::vector<std::string> out;
        const TVorEditUndoGroup* g = list.PeekItem();
        // A list without groups gives an empty vector, so callers that take front() or back() need
        // a recorded step first.
        if (g == nullptr) return out;
        for (int32_t i = 0; i < g->Count(); ++i) out.push_back(g->Items(i)->DebugString());
        return out;
    }
    // Sends each byte as its own EditInsert, the way typing arrives, so a blank is inserted before
    // it is known what follows it. Cutting by byte limits the text to single-byte characters.
    void Type(int32_t x, int32_t y, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            Top().EditInsert(x + static_cast<int32_t>(i), y, text.substr(i, 1));
    }

    TViewStack s;
    test::THandlerOwner owner;
};

TEST_F(TrimmerTest, TypedBlanksAreKeptAndDroppedWhenTheCaretLeaves) {
    s.SetLines({"", "next"});
    // The block gathers the five single-character inserts into one group, which the later count of
    // one group relies on.
    UndoList().BeginBlock();
    Type(1, 1, "abc  ");
    UndoList().EndBlock();
    EXPECT_EQ(s.store.GetString(0), "abc");
    EXPECT_EQ(Top().GetString(0), "abc  ");
    EXPECT_EQ(s.trimmer->Spaces(0), "  ");
    // Leaving the line without a lock drops its blanks at once. The block is already closed here,
    // yet the forget item still lands at the end of that group.
    s.caret.SetLine(2);
    EXPECT_EQ(Top().GetString(0), "abc");
    EXPECT_EQ(s.caret.Invalidations, 1);
    // The forget item joined the typing step.
    EXPECT_EQ(UndoList().GroupCount(), 1);
    EXPECT_EQ(NewestItems(UndoList()).back(), "FPosY=1 FText=\"  \"");
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    EXPECT_EQ(s.ViewLines(), (Lines{"", "next"}));
    ASSERT_TRUE(EditorUndoRedo(s, true, 1));
    EXPECT_EQ(s.ViewLines(), (Lines{"abc  ", "next"}));
    EXPECT_EQ(s.StoreLines(), (Lines{"abc", "next"}));
}

TEST_F(TrimmerTest, InsertionCases) {
    struct Case {
        const char* name;
        std::string stored;
        std::string kept;  // typed before the case, at the end
        int32_t x;
        std::string text;
        std::string storedAfter;
        std::string keptAfter;
    };
    // Columns count from 1 over the visible line. With "ab" stored and a blank inserted at column
    // 6, columns 3 to 5 are filled up first, giving four kept spaces. For "c " at column 4 with
    // two kept spaces, the one in front of the c becomes stored text, "ab c", while the inserted
    // blank and the other old one are kept behind it.
    const Case cases[] = {
        {"text before stored blanks keeps them stored", "ab  ", "", 1, "x", "xab  ", ""},
        {"a blank in the middle goes straight in", "ab", "", 2, " ", "a b", ""},
        {"text after kept spaces takes them in", "abc", "  ", 6, "x", "abc  x", ""},
        {"text ending in blanks at the end", "ab", "", 3, "x  ", "abx", "  "},
        {"blanks beyond the visible end fill up", "ab", "", 6, " ", "ab", "    "},
        {"text beyond the visible end", "ab", " ", 6, "y", "ab   y", ""},
        {"blanks into kept spaces", "ab", "  ", 4, "\t", "ab", " \t "},
        {"text between the stored end and kept spaces", "ab", "  ", 3, "c", "abc", "  "},
        {"text with blanks inside the kept spaces", "ab", "  ", 4, "c ", "ab c", "  "},
        {"blanks before stored blanks", "ab  ", "", 2, " ", "a b", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.SetLines({c.stored});
        s.caret.SetLine(2);
        s.caret.SetLine(1);
        // The column just past the stored text, so these blanks are kept and not stored.
        if (!c.kept.empty()) Top().EditInsert(static_cast<int32_t>(c.stored.size()) + 1, 1, c.kept);
        Top().EditInsert(c.x, 1, c.text);
        EXPECT_EQ(s.store.GetString(0), c.storedAfter);
        EXPECT_EQ(s.trimmer->Spaces(0), c.keptAfter);
        EXPECT_EQ(Top().GetString(0), c.storedAfter + c.keptAfter);
    }
}

TEST_F(TrimmerTest, BlanksBeyondTheStoredEndSendOneChangeAndOneEdit) {
    s.SetLines({"ab"});
    s.tabs->AddChangeHandler(nrLineChange, owner.ChangeHandler());
    std::vector<std::string> edits;
    s.tabs->AddEditHandler(TLineEditEvent(&owner, &edits, [&edits](TVorEditStrings* sender, int32_t line,
                                                                   int32_t col, int32_t count, int32_t breaks,
                                                                   const std::string& text) {
        edits.push_back(std::to_string(line) + "," + std::to_string(col) + "," + std::to_string(count) + "," +
                        std::to_string(breaks) + ",'" + text + "'," + (sender == nullptr ? "?" : "s"));
    }));
    // Column 5 lies two past the end of "ab", so columns 3 and 4 are padded and the view grows by
    // three blanks. The edit event still names only the requested blank at column 5, and the
    // stored line does not change.
    Top().EditInsert(5, 1, " ");
    EXPECT_EQ(owner.LineChanges, 1);
    EXPECT_EQ(edits, (std::vector<std::string>{"1,5,1,0,' ',s"}));
    EXPECT_EQ(Top().GetString(0), "ab   ");
    EXPECT_EQ(s.store.GetString(0), "ab");
}

TEST_F(TrimmerTest, DeletionReachingIntoKeptSpaces) {
    s.SetLines({"ab cd"});
    Top().EditInsert(6, 1, "   ");
    EXPECT_EQ(Top().GetString(0), "ab cd   ");
    // Removes "cd" and the first of three kept spaces. That leaves "ab " in the store, whose blank
    // is now trailing and moves to the kept ones: 1 + 2 = 3.
    EXPECT_EQ(Top().EditDelete(4, 1, 3), "cd ");
    EXPECT_EQ(s.store.GetString(0), "ab");
    EXPECT_EQ(s.trimmer->Spaces(0), "   ");
    EXPECT_EQ(Top().GetString(0), "ab   ");
    // Only inside the kept spaces.
    EXPECT_EQ(Top().EditDelete(4, 1, 10), "  ");
    EXPECT_EQ(Top().GetString(0), "ab ");
}

TEST_F(TrimmerTest, EmptyReplacementRemovesAndReturnsKeptSpaces) {
    s.SetLines({"abc"});
    Top().EditInsert(4, 1, "  ");
    // The range covers the stored "c" and both kept spaces, and the returned text joins the two
    // parts in visible order.
    EXPECT_EQ(Top().EditReplace(3, 1, 3, ""), "c  ");
    EXPECT_EQ(Top().GetString(0), "ab");
    EXPECT_EQ(s.trimmer->Spaces(0), "");
    Top().EditInsert(3, 1, "  ");
    // Only one character stands at or after column 4, so one blank is returned despite the count
    // of 5. The kept space at column 3 now has text behind it and is part of the line.
    EXPECT_EQ(Top().EditReplace(4, 1, 5, "x"), " ");
    EXPECT_EQ(Top().GetString(0), "ab x");
}

TEST_F(TrimmerTest, DeletionReportsTheBytesRemoved) {
    s.SetLines({"ab"});
    Top().EditInsert(3, 1, "  ");
    std::vector<int32_t> counts;
    s.tabs->AddEditHandler(TLineEditEvent(&owner, &counts, [&counts](TVorEditStrings*, int32_t, int32_t,
                                                                     int32_t count, int32_t, const std::string&) {
        counts.push_back(count);
    }));
    // One stored byte and two kept ones are removed. Listeners get a single event with their sum,
    // negative for a deletion, and not the requested 20.
    EXPECT_EQ(Top().EditDelete(2, 1, 20), "b  ");
    EXPECT_EQ(counts, (std::vector<int32_t>{-3}));
}

TEST_F(TrimmerTest, LineBreakInsideKeptSpaces) {
    EditorStep(s, [&] { s.SetLines({"ab"}); }, 1);
    EditorStep(s, [&] { Top().EditInsert(3, 1, "    "); }, 1);
    EditorStep(s, [&] { Top().EditLineBreak(5, 1); }, 2);
    EXPECT_EQ(s.StoreLines(), (Lines{"ab", ""}));
    EXPECT_EQ(s.ViewLines(), (Lines{"ab", "  "}));
    // The spaces before the break went with the caret leaving line 1.
    EXPECT_EQ(s.trimmer->Spaces(1), "  ");
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    EXPECT_EQ(s.ViewLines(), (Lines{"ab    "}));
    EXPECT_EQ(s.StoreLines(), (Lines{"ab"}));
}

TEST_F(TrimmerTest, LineBreakInStoredTextMovesKeptSpacesDown) {
    EditorStep(s, [&] { s.SetLines({"ab cd"}); }, 1);
    EditorStep(s, [&] { Top().EditInsert(6, 1, "  "); }, 1);
    EditorStep(s, [&] { Top().EditLineBreak(4, 1); }, 2);
    EXPECT_EQ(s.StoreLines(), (Lines{"ab", "cd"}));
    EXPECT_EQ(s.ViewLines(), (Lines{"ab", "cd  "}));
}

TEST_F(TrimmerTest, JoinKeepsBothLinesKeptSpaces) {
    EditorStep(s, [&] { s.SetLines({"ab", "cd"}); }, 1);
    // All three edits share one lock, so both lines can hold spaces at the same time until the
    // join. Without it, the spaces of the line away from the caret would be dropped before the
    // join.
    EditorStep(s, [&] {
        Top().EditInsert(3, 1, "  ");
        Top().EditInsert(3, 2, " ");
        Top().EditLineJoin(1, "");
    }, 1);
    EXPECT_EQ(s.StoreLines(), (Lines{"ab  cd"}));
    EXPECT_EQ(s.ViewLines(), (Lines{"ab  cd "}));
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    EXPECT_EQ(s.ViewLines(), (Lines{"ab", "cd"}));
}

TEST_F(TrimmerTest, DeletedLinesTakeTheirKeptSpacesIntoTheUndo) {
    EditorStep(s, [&] { s.SetLines({"a", "b", "c"}); }, 2);
    EditorStep(s, [&] { Top().EditInsert(2, 2, "  "); }, 2);
    EditorStep(s, [&] { Top().EditLinesDelete(2, 1); }, 2);
    EXPECT_EQ(s.ViewLines(), (Lines{"a", "c"}));
    EXPECT_EQ(NewestItems(UndoList()).front(), "FPosY=2 FLen=2");
    ASSERT_TRUE(EditorUndoRedo(s, false, 2));
    EXPECT_EQ(s.ViewLines(), (Lines{"a", "b  ", "c"}));
    EXPECT_EQ(s.StoreLines(), (Lines{"a", "b", "c"}));
}

TEST_F(TrimmerTest, EndOfLockKeepsOnlyTheCaretLine) {
    s.SetLines({"a", "b", "c", "d"});
    s.tabs->AddChangeHandler(nrLineChange, owner.ChangeHandler());
    UndoList().BeginBlock();
    // While locked, kept spaces of several lines live side by side and moving the caret trims
    // nothing. The decision falls at UnLock, by the caret line at that moment.
    s.trimmer->Lock();
    Top().EditInsert(2, 1, " ");
    Top().EditInsert(2, 3, "  ");
    Top().EditInsert(2, 4, "   ");
    s.caret.SetLine(3);
    EXPECT_EQ(s.ViewLines(), (Lines{"a ", "b", "c  ", "d   "}));
    // Closed before the unlock, so the forget items must join a finished group instead of opening
    // a new one.
    UndoList().EndBlock();
    owner.LineChanges = 0;
    s.trimmer->UnLock();
    EXPECT_EQ(s.ViewLines(), (Lines{"a", "b", "c  ", "d"}));
    EXPECT_EQ(owner.LineChanges, 2);
    const auto items = NewestItems(UndoList());
    ASSERT_GE(items.size(), 2u);
    // Forget items are appended in line order, with lines counted from 1.
    EXPECT_EQ(items[items.size() - 2], "FPosY=1 FText=\" \"");
    EXPECT_EQ(items.back(), "FPosY=4 FText=\"   \"");
    EXPECT_EQ(s.trimmer->LockStore().Count(), 0);
}

TEST_F(TrimmerTest, FollowedLineMovesWithInsertedAndDeletedLines) {
    s.SetLines({"a", "b", "c"});
    s.caret.SetLine(2);
    Top().EditInsert(2, 2, "  ");
    s.trimmer->Lock();
    s.store.Insert(0, "new");
    EXPECT_EQ(s.trimmer->FollowedLine(), 2);
    EXPECT_EQ(Top().GetString(2), "b  ");
    // Lines inserted exactly at the followed line move it: the inserted line
    // never shows its spaces, and the forget item names the moved line.
    s.store.InsertLines(2, 1);
    EXPECT_EQ(s.trimmer->FollowedLine(), 3);
    EXPECT_EQ(Top().GetString(2), "");
    EXPECT_EQ(Top().GetString(3), "b  ");
    s.trimmer->UnLock();  // the caret stayed on line 2
    EXPECT_EQ(Top().GetString(3), "b");
    EXPECT_EQ(NewestItems(UndoList()).back(), "FPosY=4 FText=\"  \"");
    // Unlocked, a line inserted before the followed line drops its spaces at
    // once (the caret did not follow), naming the line where they were.
    s.caret.SetLine(1);
    Top().EditInsert(4, 1, "  ");
    EXPECT_EQ(Top().GetString(0), "new  ");
    s.store.Insert(0, "top");
    EXPECT_EQ(Top().GetString(1), "new");
    EXPECT_EQ(NewestItems(UndoList()).back(), "FPosY=2 FText=\"  \"");
    s.caret.SetLine(4);
    s.trimmer->Lock();
    s.store.Delete(3);
    // Deleting the followed line leaves nothing to follow, shown as -1, and the unlock after it
    // has to cope with that.
    EXPECT_EQ(s.trimmer->FollowedLine(), -1);
    s.trimmer->UnLock();
}

TEST_F(TrimmerTest, StringListOperationsRecordNoUndo) {
    s.SetLines({"a  ", "b", "c"});
    s.caret.SetLine(1);
    Top().EditInsert(2, 2, "  ");  // kept spaces on line 2 (not followed: dropped)
    // Counted after the insert above, so only the string list calls below are measured.
    const int32_t groups = UndoList().GroupCount();
    Top().PutString(0, "x ");
    // Deletes from the bottom up, so index 1 still means "b" in the next call.
    Top().Delete(2);
    Top().DeleteLines(1, 1);
    EXPECT_EQ(UndoList().GroupCount(), groups);
    EXPECT_EQ(s.StoreLines(), (Lines{"x"}));
    EXPECT_EQ(s.ViewLines(), (Lines{"x "}));  // the caret line keeps what was written
    TVorStringList added({"n1  ", "n2"});
    // Inserted lines are trimmed on their way down as well: "n1  " is stored as "n1".
    Top().InsertStrings(0, added);
    EXPECT_EQ(s.StoreLines(), (Lines{"n1", "n2", "x"}));
    EXPECT_EQ(UndoList().GroupCount(), groups);
}

TEST_F(TrimmerTest, SwitchingOffAndOnInsideALock) {
    s.SetLines({"ab"});
    Top().EditInsert(3, 1, "  ");
    const int64_t stamp = Top().GetViewChangeStamp();
    s.trimmer->Lock();
    // Switching off drops the kept spaces even inside a lock. The view text changes with no stored
    // text changing, so the view stamp has to move as well.
    s.trimmer->SetEnabled(false);
    EXPECT_EQ(Top().GetString(0), "ab");
    EXPECT_NE(Top().GetViewChangeStamp(), stamp);
    // Switching off a second time and then on again must leave the lock count at 1, or the outer
    // UnLock would no longer match.
    s.trimmer->SetEnabled(false);
    s.trimmer->SetEnabled(true);
    EXPECT_EQ(s.trimmer->LockCount(), 1);
    s.trimmer->UnLock();
    s.trimmer->UnLock();  // unmatched: ignored
    EXPECT_EQ(s.trimmer->LockCount(), 0);
    // Shows that the unmatched UnLock did not push the count below zero: one Lock gives 1 again.
    s.trimmer->Lock();
    EXPECT_EQ(s.trimmer->LockCount(), 1);
    s.trimmer->UnLock();
    // Disabled: edits pass straight down with their blanks.
    s.trimmer->SetEnabled(false);
    Top().EditInsert(3, 1, " ");
    EXPECT_EQ(s.store.GetString(0), "ab ");
}

TEST_F(TrimmerTest, PCharAndLongestLineSeeKeptSpaces) {
    s.SetLines({"abc", "de"});
    s.caret.SetLine(2);
    Top().EditInsert(3, 2, "      ");
    int32_t len = 0;
    const char* p = Top().GetPChar(1, len);
    // The returned length counts stored and kept bytes together, 2 + 6 = 8. The next call, for a
    // line without kept spaces, must not show any of them.
    EXPECT_EQ(std::string(p, static_cast<size_t>(len)), "de      ");
    p = Top().GetPChar(0, len);
    EXPECT_EQ(std::string(p, static_cast<size_t>(len)), "abc");
    EXPECT_EQ(s.trimmer->GetLengthOfLongestLine(), 8);
    EXPECT_EQ(Top().GetLengthOfLongestLine(), 8);
    // Column 9 is the position just behind the eighth visible character, so the mapping has to
    // reach past the two stored ones.
    EXPECT_EQ(Top().LogicalToPhysicalPos(TPoint{9, 2}).x, 9);
    s.caret.SetLine(1);
    EXPECT_EQ(Top().GetLengthOfLongestLine(), 3);
}

TEST_F(TrimmerTest, StaleKeptSpacesAreDroppedSilently) {
    s.SetLines({"ab"});
    Top().EditInsert(3, 1, "  ");
    const int32_t groups = UndoList().GroupCount();
    // The kept spaces belonged to "ab". Since the stored text no longer matches, they are not
    // shown behind the new text, and leaving the line adds neither a group nor a forget item.
    s.store.PutString(0, "other");  // the text changed below the trimmer
    EXPECT_EQ(Top().GetString(0), "other");
    s.caret.SetLine(2);
    EXPECT_EQ(UndoList().GroupCount(), groups);
    EXPECT_EQ(NewestItems(UndoList()).back().find("FText"), std::string::npos);
}

TEST_F(TrimmerTest, UndoItemsOfTypedBlanks) {
    s.SetLines({"ab", "x"});
    // Without a block around them the two inserts form two undo steps, which the separate undos
    // below depend on.
    Top().EditInsert(3, 1, " ");
    Top().EditInsert(4, 1, " ");
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    // FPosX counts within the kept spaces, not the line: column 4 behind two stored characters is
    // position 2. Undoing the insert records a delete item that holds the text, so redo can put it
    // back.
    EXPECT_EQ(NewestItems(RedoList()), (std::vector<std::string>{"FPosY=1 FPosX=2 FText=\" \""}));
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    EXPECT_EQ(Top().GetString(0), "ab");
    ASSERT_TRUE(EditorUndoRedo(s, true, 1));
    ASSERT_TRUE(EditorUndoRedo(s, true, 1));
    EXPECT_EQ(Top().GetString(0), "ab  ");
    // Redo records an insert item again, which needs only position and length because undoing it
    // just removes blanks.
    EXPECT_EQ(NewestItems(UndoList()), (std::vector<std::string>{"FPosY=1 FPosX=2 FLen=1"}));
}

TEST_F(TrimmerTest, ForgetItemRestoresWithoutRecording) {
    s.SetLines({"ab", "x"});
    UndoList().BeginBlock();
    Top().EditInsert(3, 1, "  ");
    UndoList().EndBlock();
    s.caret.SetLine(2);
    TVorEditUndoTrimForget forget(1, "  ");
    s.caret.SetLine(1);
    const int32_t undoGroups = UndoList().GroupCount();
    const int32_t redoGroups = RedoList().GroupCount();
    // Called directly on the item, not through the undo driver. It puts the spaces back and adds
    // no group to either list.
    EXPECT_TRUE(forget.PerformUndo(s.trimmer));
    EXPECT_EQ(Top().GetString(0), "ab  ");
    EXPECT_EQ(UndoList().GroupCount(), undoGroups);
    EXPECT_EQ(RedoList().GroupCount(), redoGroups);
}

TEST_F(TrimmerTest, ItemsOnOtherCallersAndTheirDebugStrings) {
    s.SetLines({"ab"});
    // The constructor takes the column before the line, while the debug string prints the line
    // first.
    TVorEditUndoTrimInsert insert(3, 7, 2);
    TVorEditUndoTrimMoveTo moveTo(4, 1);
    TVorEditUndoTrimMoveFrom moveFrom(4, 1);
    TVorEditUndoTrimDelete del(2, 1, " \t");
    TVorEditUndoTrimForget forget(1, "  ");
    EXPECT_EQ(insert.DebugString(), "FPosY=7 FPosX=3 FLen=2");
    EXPECT_EQ(moveTo.DebugString(), "FPosY=4 FLen=1");
    EXPECT_EQ(del.DebugString(), "FPosY=1 FPosX=2 FText=\" \t\"");
    TVorEditUndoItem* items[] = {&insert, &moveTo, &moveFrom, &del, &forget};
    for (TVorEditUndoItem* item : items) {
        // The items act only on a trimmer. For another caller or null they return false and leave
        // the text as it was.
        EXPECT_FALSE(item->PerformUndo(&s.store));
        EXPECT_FALSE(item->PerformUndo(nullptr));
        EXPECT_FALSE(item->IsCaretInfo());
    }
    EXPECT_EQ(s.ViewLines(), (Lines{"ab"}));
}

TEST_F(TrimmerTest, SavedFileHoldsNoKeptSpacesAndUndoBringsThemBack) {
    EditorStep(s, [&] { s.SetLines({"line one", "two"}); }, 1);
    EditorStep(s, [&] { Top().EditInsert(9, 1, "   "); }, 1);
    EditorStep(s, [&] { Top().EditInsert(4, 2, "\t "); }, 1);
    EXPECT_EQ(s.ViewLines(), (Lines{"line one   ", "two"}));
    // A name of this process's own: test programs of other checkouts run at
    // the same time in the same temporary folder.
    const std::string path = ::testing::TempDir() + "vor_trim_save_" + std::to_string(::getpid()) + ".txt";
    TVorEditLines facade(&s.store);
    facade.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "line one\r\ntwo\r\n");
    std::remove(path.c_str());
    EditorStep(s, [] {}, 2);
    EXPECT_EQ(s.ViewLines(), (Lines{"line one", "two"}));
    // Leaving the line joined its forget item to the newest step.
    ASSERT_TRUE(EditorUndoRedo(s, false, 1));
    EXPECT_EQ(s.ViewLines(), (Lines{"line one   ", "two"}));
    EXPECT_EQ(s.StoreLines(), (Lines{"line one", "two"}));
}

TEST_F(TrimmerTest, DisplayViewWithoutHighlighter) {
    s.SetLines({"ab", "cd"});
    Top().EditInsert(3, 1, "  ");
    TVorDisplayView* view = Top().GetDisplayView();
    // With no highlighter the view hands out the whole line as one token without attributes, kept
    // spaces included: 2 + 2 = 4 bytes.
    view->InitHighlighterTokens(nullptr);
    int32_t real = 0, start = 0, len = 0;
    view->SetHighlighterTokensLine(0, real, start, len);
    EXPECT_EQ(len, 4);
    TVorViewToken token;
    ASSERT_TRUE(view->GetNextHighlighterToken(token));
    EXPECT_EQ(std::string(token.TextStart, static_cast<size_t>(token.ByteLength)), "ab  ");
    EXPECT_EQ(token.Attr, nullptr);
    EXPECT_FALSE(view->GetNextHighlighterToken(token));
    view->SetHighlighterTokensLine(1, real, start, len);
    EXPECT_EQ(len, 2);
    ASSERT_TRUE(view->GetNextHighlighterToken(token));
    EXPECT_EQ(std::string(token.TextStart, static_cast<size_t>(token.ByteLength)), "cd");
    view->FinishHighlighterTokens();
    // After finishing, no token may come from the line chosen last.
    EXPECT_FALSE(view->GetNextHighlighterToken(token));
}

}  // namespace
}  // namespace vor
