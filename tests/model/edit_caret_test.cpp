#include "model/edit_caret.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TVectorLines;

class CaretTest : public ::testing::Test {
protected:
    void SetUp() override {
        lines.SetTabWidth(8);
        lines.SetWideCjk(true);
        lines.SetRtlHebrew(true);
        caret = std::make_unique<TVorEditCaret>();
        caret->SetLines(&lines);
        caret->AddChangeHandler(TVorNotifyEvent(this, &tag, [this](TVorObject* sender) {
            EXPECT_EQ(sender, caret.get());
            notified.push_back(caret->OldLineCharPos());
        }));
    }
    void SetText(const std::vector<std::string>& text) {
        lines.Clear();
        for (const auto& s : text) lines.Add(s);
    }
    // (byte column, offset, physical column) of the caret.
    std::vector<int32_t> Where() { return {caret->BytePos(), caret->BytePosOffset(), caret->CharPos()}; }

    TVectorLines lines;
    std::unique_ptr<TVorEditCaret> caret;
    std::vector<TPoint> notified;  // the old position each notification reported
    char tag = 0;
};

// Line a, tab, b: the tab covers physical columns 2 to 8.
TEST_F(CaretTest, StandsInsideATabUnlessTabsAreSkipped) {
    SetText({"a\tb"});
    caret->SetCharPos(5);
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 3, 5}));
    caret->SetSkipTabs(true);  // switching on moves it off the inside of the tab
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 0, 2}));
    caret->SetCharPos(5);
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 0, 2}));
    caret->SetSkipTabs(false);
    caret->IncAdjustLock();  // rounding goes to the next character
    caret->SetCharPos(5);
    EXPECT_EQ(Where(), (std::vector<int32_t>{3, 0, 9}));
    caret->DecAdjustLock();
}

TEST_F(CaretTest, MoveHorizStepsCellByCellThroughATab) {
    SetText({"a\tb"});
    caret->SetCharPos(2);
    EXPECT_TRUE(caret->MoveHoriz(1));
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_TRUE(caret->MoveHoriz(6));
    EXPECT_EQ(Where(), (std::vector<int32_t>{3, 0, 9}));
    EXPECT_TRUE(caret->MoveHoriz(-1));  // enters the tab at its last cell
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 6, 8}));
    EXPECT_TRUE(caret->MoveHoriz(-7));
    EXPECT_EQ(Where(), (std::vector<int32_t>{1, 0, 1}));
    caret->SetSkipTabs(true);
    EXPECT_TRUE(caret->MoveHoriz(2));  // one step over the whole tab
    EXPECT_EQ(Where(), (std::vector<int32_t>{3, 0, 9}));
}

TEST_F(CaretTest, WideCharacterIsOneStepAndNeverEntered) {
    SetText({"a\xE4\xB8\xAD" "b"});  // a, a two-cell CJK character (3 bytes), b
    caret->SetCharPos(3);                 // inside the wide character
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 0, 2}));
    caret->IncAdjustLock();
    caret->SetCharPos(3);
    EXPECT_EQ(Where(), (std::vector<int32_t>{5, 0, 4}));
    caret->DecAdjustLock();
    caret->SetBytePos(3);  // inside the UTF-8 sequence
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 0, 2}));
    EXPECT_TRUE(caret->MoveHoriz(1));
    EXPECT_EQ(Where(), (std::vector<int32_t>{5, 0, 4}));
    EXPECT_TRUE(caret->MoveHoriz(-1));
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 0, 2}));
}

TEST_F(CaretTest, CombiningMarkJoinsThePreviousCharacter) {
    SetText({"e\xCC\x81x"});  // e, combining acute accent, x
    caret->SetBytePos(1);
    EXPECT_TRUE(caret->MoveHoriz(1));
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 2}));
    caret->SetBytePos(2);  // on the mark
    EXPECT_EQ(Where(), (std::vector<int32_t>{1, 0, 1}));
    caret->SetBytePos(5);
    EXPECT_TRUE(caret->MoveHoriz(-2));
    EXPECT_EQ(Where(), (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(CaretTest, RightToLeftRunIsSteppedInByteOrder) {
    SetText({"a\xD7\x90\xD7\x91" "b"});  // a, two Hebrew letters, b
    caret->SetBytePos(1);
    std::vector<int32_t> bytes;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(caret->MoveHoriz(1));
        bytes.push_back(caret->BytePos());
        // The physical column always matches the conversion of the byte column.
        EXPECT_EQ(caret->CharPos(), lines.LogicalToPhysicalPos(caret->LineBytePos()).x);
    }
    EXPECT_EQ(bytes, (std::vector<int32_t>{2, 4, 6, 7}));
}

TEST_F(CaretTest, PastTheLineEnd) {
    SetText({"abc", "x"});
    caret->SetAllowPastEOL(false);
    caret->SetCharPos(20);
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 4}));
    EXPECT_FALSE(caret->MoveHoriz(1));  // at the end: nothing more
    EXPECT_EQ(caret->BytePos(), 4);
    caret->SetBytePos(1);
    EXPECT_FALSE(caret->MoveHoriz(-1));
    EXPECT_TRUE(caret->MoveHoriz(3));
    EXPECT_FALSE(caret->MoveHoriz(2));  // one step made of two
    EXPECT_EQ(caret->BytePos(), 4);
    EXPECT_EQ(caret->LinePos(), 1);  // MoveHoriz never leaves the line

    caret->SetAllowPastEOL(true);
    caret->SetOnGetMaxColumn([] { return 10; });
    caret->SetCharPos(20);
    EXPECT_EQ(Where(), (std::vector<int32_t>{10, 0, 10}));
    caret->SetBytePos(4);
    EXPECT_TRUE(caret->MoveHoriz(3));
    EXPECT_EQ(caret->BytePos(), 7);
    EXPECT_FALSE(caret->MoveHoriz(100));  // held at the maximum column
    EXPECT_EQ(caret->CharPos(), 10);
    EXPECT_TRUE(caret->MoveHoriz(-9));
    EXPECT_EQ(caret->BytePos(), 1);

    // Switching past-the-end off pulls the caret back to the line end.
    caret->SetCharPos(8);
    caret->SetAllowPastEOL(false);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{4, 1}));
    // The allow-past-EOL count overrides the switch.
    caret->IncAllowPastEOL();
    caret->SetCharPos(8);
    EXPECT_EQ(caret->CharPos(), 8);
    caret->DecAllowPastEOL();
}

// Requests far beyond any line must be clamped, not overflow 32 bits in the
// conversion: past the end every column is one byte, while a tab gives a line
// more cells than bytes and wide characters fewer.
TEST_F(CaretTest, HugeColumnsAreClampedInsteadOfOverflowing) {
    SetText({"a\tb", "\xE4\xB8\xAD\xE4\xB8\xAD"});
    const int32_t huge = std::numeric_limits<int32_t>::max();
    caret->IncFollowEdits();
    for (int32_t line : {1, 2}) {
        SCOPED_TRACE(line);
        EXPECT_NO_THROW(caret->SetLineBytePos(TPoint{huge, line}));
        EXPECT_EQ(caret->CharPos(), lines.LogicalToPhysicalPos(caret->LineBytePos()).x);
        EXPECT_NO_THROW(caret->SetLineCharPos(TPoint{huge, line}));
        EXPECT_EQ(caret->LineBytePos(), lines.PhysicalToLogicalPos(caret->LineCharPos()));
        EXPECT_NO_THROW(caret->SetViewedLineCharPos(TPoint{huge, line}));
        EXPECT_EQ(caret->CharPos(), lines.LogicalToPhysicalPos(caret->LineBytePos()).x);
        EXPECT_NO_THROW(lines.EditInsert(1, line, "xy"));  // followed past the end
        caret->SetBytePos(1);
        EXPECT_FALSE(caret->MoveHoriz(huge));
        EXPECT_GT(caret->BytePos(), 1000);
    }
    caret->DecFollowEdits();
    // With a maximum column, the column past the end stops there.
    caret->SetOnGetMaxColumn([] { return 12; });
    // "xya", tab to column 9, "b": the end is column 10 (byte 6); "xy" and two
    // wide characters: the end is column 7 (byte 9).
    const TPoint expected[] = {{8, 1}, {14, 2}};
    for (const TPoint& p : expected) {
        caret->SetLineBytePos(TPoint{huge, p.y});
        EXPECT_EQ(caret->LineCharPos(), (TPoint{12, p.y}));
        EXPECT_EQ(caret->LineBytePos(), p);
    }
}

TEST_F(CaretTest, LinesAreClampedAndEmptyTextHasOneLine) {
    SetText({"abc", "de"});
    caret->SetLineCharPos(TPoint{2, 9});
    EXPECT_EQ(caret->LineCharPos(), (TPoint{2, 2}));
    caret->SetLineCharPos(TPoint{-3, -3});
    EXPECT_EQ(caret->LineCharPos(), (TPoint{1, 1}));

    lines.Clear();
    caret->SetAllowPastEOL(false);
    caret->SetLineCharPos(TPoint{5, 3});
    EXPECT_EQ(caret->LineCharPos(), (TPoint{1, 1}));
    caret->SetAllowPastEOL(true);
    caret->SetOnGetMaxColumn([] { return 4; });
    caret->SetLineBytePos(TPoint{7, 3});
    EXPECT_EQ(caret->LineBytePos(), (TPoint{4, 1}));
}

TEST_F(CaretTest, KeepCaretXReturnsToThePreferredColumn) {
    SetText({"0123456789", "ab", "0123456789"});
    caret->SetAllowPastEOL(false);
    caret->SetKeepCaretX(true);
    caret->SetCharPos(8);
    caret->SetLinePos(2);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{3, 2}));
    caret->SetKeepCaretX(true);  // set again (options re-applied): the column stays
    caret->SetLinePos(3);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{8, 3}));
    caret->SetViewedLinePos(1);
    EXPECT_EQ(caret->ViewedLineCharPos(), (TPoint{8, 1}));
    // A horizontal set renews the kept column.
    caret->SetCharPos(2);
    caret->SetLinePos(3);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{2, 3}));
    caret->SetKeepCaretX(false);
    caret->SetCharPos(9);
    caret->SetLinePos(2);
    caret->SetLinePos(1);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{3, 1}));
}

TEST_F(CaretTest, ViewFormFollowsTheSetForm) {
    SetText({"a\tb", "x"});
    caret->SetViewedLineCharPos(TPoint{5, 1});
    EXPECT_EQ(Where(), (std::vector<int32_t>{2, 3, 5}));
    caret->SetViewedLineCharPos(TPoint{3, 2});
    EXPECT_EQ(caret->LineBytePos(), (TPoint{3, 2}));
    caret->SetLineBytePos(TPoint{3, 1});
    EXPECT_EQ(caret->ViewedLineCharPos(), (TPoint{9, 1}));
    EXPECT_EQ(caret->ViewedLinePos(), 1);
    // A view-mapping change drops the view form.
    EXPECT_TRUE(caret->ViewFormValid());
    lines.SendNotification(nrViewMappingChanged, &lines, 0, 1);
    EXPECT_FALSE(caret->ViewFormValid());
}

TEST_F(CaretTest, NotifiesOnceWhenTheOutermostLockEnds) {
    SetText({"abcdef", "ghijkl"});
    caret->SetCharPos(3);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], (TPoint{1, 1}));  // handlers still see the old position
    notified.clear();

    caret->SetCharPos(3);  // same position: nobody
    EXPECT_TRUE(notified.empty());
    caret->MarkTouched();
    caret->SetCharPos(3);  // touched: notified even so
    EXPECT_EQ(notified.size(), 1u);
    notified.clear();

    caret->Lock();
    caret->SetCharPos(5);
    caret->SetLinePos(2);
    EXPECT_TRUE(notified.empty());
    caret->Unlock();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], (TPoint{3, 1}));
    notified.clear();

    caret->Lock();
    caret->SetLineCharPos(TPoint{1, 1});
    caret->SetLineCharPos(TPoint{5, 2});  // back where the lock began
    caret->Unlock();
    EXPECT_TRUE(notified.empty());

    caret->Lock();
    caret->ForceChangeNotify(true);
    caret->Unlock();
    EXPECT_EQ(notified.size(), 1u);
}

TEST_F(CaretTest, AssignFromCopiesThePosition) {
    SetText({"a\tb", "x"});
    caret->SetCharPos(5);
    TVorEditCaret other;
    other.AssignFrom(*caret);
    EXPECT_EQ(other.Lines(), &lines);
    EXPECT_EQ(other.LineBytePos(), (TPoint{2, 1}));
    EXPECT_EQ(other.BytePosOffset(), 3);
    EXPECT_TRUE(other.IsAtPos(*caret));
    TVorEditBaseCaret base(&lines);
    base.SetLineCharPos(TPoint{4, 1});
    other.SetSkipTabs(true);
    other.AssignFrom(base);  // not a caret: aligned to a character
    EXPECT_EQ(other.CharPos(), 2);
}

// Following edits: (line, byte column) before, the edit, and after.
struct FollowCase {
    const char* name;
    TPoint before;
    void (*edit)(TVorEditStrings&);
    TPoint after;
};

TEST_F(CaretTest, FollowsEditsBeforeAtAndAfterIt) {
    const FollowCase cases[] = {
        {"insert at", {4, 2}, [](TVorEditStrings& l) { l.EditInsert(4, 2, "xyz"); }, {7, 2}},
        {"insert before", {4, 2}, [](TVorEditStrings& l) { l.EditInsert(2, 2, "xy"); }, {6, 2}},
        {"insert after", {4, 2}, [](TVorEditStrings& l) { l.EditInsert(5, 2, "xy"); }, {4, 2}},
        {"insert other line", {4, 2}, [](TVorEditStrings& l) { l.EditInsert(1, 1, "xy"); }, {4, 2}},
        {"delete before", {6, 2}, [](TVorEditStrings& l) { l.EditDelete(2, 2, 2); }, {4, 2}},
        {"delete across", {4, 2}, [](TVorEditStrings& l) { l.EditDelete(2, 2, 5); }, {2, 2}},
        {"delete after", {4, 2}, [](TVorEditStrings& l) { l.EditDelete(4, 2, 2); }, {4, 2}},
        {"split before", {10, 2}, [](TVorEditStrings& l) { l.EditLineBreak(4, 2); }, {7, 3}},
        {"split at", {4, 2}, [](TVorEditStrings& l) { l.EditLineBreak(4, 2); }, {1, 3}},
        {"split after", {4, 2}, [](TVorEditStrings& l) { l.EditLineBreak(6, 2); }, {4, 2}},
        {"split above", {4, 2}, [](TVorEditStrings& l) { l.EditLineBreak(2, 1); }, {4, 3}},
        {"join with line before", {3, 2}, [](TVorEditStrings& l) { l.EditLineJoin(1, ""); }, {8, 1}},
        {"join below", {3, 2}, [](TVorEditStrings& l) { l.EditLineJoin(2, ""); }, {3, 2}},
        {"lines inserted above", {3, 2}, [](TVorEditStrings& l) { l.EditLinesInsert(1, 2, ""); }, {3, 4}},
        {"lines deleted above", {3, 3}, [](TVorEditStrings& l) { l.EditLinesDelete(1, 2); }, {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetText({"12345", "abcdefghijkl", "ABCDEFGH"});
        caret->IncFollowEdits();
        caret->SetLineBytePos(c.before);
        c.edit(lines);
        EXPECT_EQ(caret->LineBytePos(), c.after);
        caret->DecFollowEdits();
        // At count 0 the registered handler does nothing.
        const TPoint kept = caret->LineBytePos();
        caret->Lines()->EditInsert(1, kept.y, "zz");
        EXPECT_EQ(caret->LineBytePos(), kept);
    }
}

TEST_F(CaretTest, DestroyedCaretLeavesNoHandlerBehind) {
    SetText({"abc", "def"});
    auto other = std::make_unique<TVorEditCaret>();
    other->SetLines(&lines);
    other->IncFollowEdits();
    other->SetLineCharPos(TPoint{2, 2});
    EXPECT_EQ(other->ViewedLinePos(), 2);
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 1);
    EXPECT_EQ(lines.HandlerCount(nrViewMappingChanged), 1);
    other.reset();
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 0);
    EXPECT_EQ(lines.HandlerCount(nrViewMappingChanged), 0);
    lines.EditInsert(1, 2, "xx");  // nothing reaches the freed caret (ASan would tell)
    lines.EditLineBreak(1, 1);
    lines.SendNotification(nrViewMappingChanged, &lines, 0, 1);

    // Moving to other lines takes the handler along.
    TVectorLines second;
    second.Add("q");
    caret->IncFollowEdits();
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 1);
    caret->SetLines(&second);
    EXPECT_EQ(lines.HandlerCount(nrLineEdit), 0);
    EXPECT_EQ(second.HandlerCount(nrLineEdit), 1);
    caret->SetLines(&lines);
}

TEST_F(CaretTest, InvalidatedCaretTakesTheNextSet) {
    SetText({"abc", "def"});
    caret->SetLineBytePos(TPoint{3, 2});
    caret->Invalidate();
    EXPECT_EQ(caret->LineCharPos(), (TPoint{1, 1}));
    caret->SetLineBytePos(TPoint{2, 2});
    EXPECT_EQ(caret->LineCharPos(), (TPoint{2, 2}));
    caret->InvalidateBytePos();
    EXPECT_TRUE(caret->PhysicalFormValid());
    EXPECT_FALSE(caret->ByteFormValid());
    EXPECT_EQ(caret->BytePos(), 2);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A largest column that lies inside the text is converted, not counted back
// as bytes: the caret lands on a character start, never inside a multi-byte
// character.
TEST_F(CaretTest, MaxColumnInsideTheTextLandsOnACharacterStart) {
    SetText({"\xE4\xB8\xAD\xE4\xB8\xAD"});  // two two-cell characters of three bytes
    caret->SetAllowPastEOL(true);
    caret->SetOnGetMaxColumn([] { return 3; });
    caret->SetCharPos(10);
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 3}));
    caret->SetLineBytePos(TPoint{12, 1});
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 3}));
    caret->SetViewedLineCharPos(TPoint{10, 1});
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 3}));
    // Inside the second character's cells the start of that character is kept.
    caret->SetOnGetMaxColumn([] { return 4; });
    caret->SetCharPos(10);
    EXPECT_EQ(Where(), (std::vector<int32_t>{4, 0, 3}));
    // A limit past the line end still counts cells as bytes there.
    caret->SetOnGetMaxColumn([] { return 7; });
    caret->SetCharPos(10);
    EXPECT_EQ(Where(), (std::vector<int32_t>{9, 0, 7}));
}

// A change handler that throws during a move: the exception reaches the
// caller, the caret stands at its new place, its lock is closed, and the
// next move notifies as usual.
TEST_F(CaretTest, ThrowingChangeHandlerLeavesTheCaretUnlockedAndMoved) {
    SetText({"abcdef", "ghijkl"});
    bool armed = true;
    char throwTag = 0;
    caret->AddChangeHandler(TVorNotifyEvent(this, &throwTag, [&](TVorObject*) {
        if (armed) throw std::runtime_error("handler failed");
    }));
    notified.clear();
    EXPECT_THROW(caret->SetLineCharPos(TPoint{4, 2}), std::runtime_error);
    EXPECT_EQ(caret->LineCharPos(), (TPoint{4, 2}));
    EXPECT_FALSE(caret->Locked());
    // The other handler heard of the move all the same.
    EXPECT_EQ(notified, (std::vector<TPoint>{{1, 1}}));
    armed = false;
    caret->SetLineCharPos(TPoint{2, 1});
    EXPECT_EQ(notified, (std::vector<TPoint>{{1, 1}, {4, 2}}));
    // Inside an outer lock the handlers run once at its end.
    armed = true;
    caret->Lock();
    caret->SetCharPos(5);
    EXPECT_THROW(caret->Unlock(), std::runtime_error);
    EXPECT_FALSE(caret->Locked());
    EXPECT_EQ(caret->CharPos(), 5);
}

}  // namespace
}  // namespace vor
