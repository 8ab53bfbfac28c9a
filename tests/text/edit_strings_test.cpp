/*
 * Exercises an editor's line list through an in-memory store: splitting text, update brackets,
 * notifications, index and column conversions, and handler registration. Most tests share a
 * fixture that attaches a recorder to the lines, so a call leaves entries in rec.Log while the
 * store logs update-state changes and their senders itself. Where a test prepares text first, it
 * clears the logs it is about to compare, because the comparisons are exact and order matters.
 * Line indexes count from 0, whereas the columns and lines in a TPoint count from 1.
 */
#include "text/edit_strings.h"

#include <gtest/gtest.h>

#include "base/editor_types.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TNotificationRecorder;
using test::TVectorLines;

class EditStringsTest : public ::testing::Test {
protected:
    void SetUp() override { rec.Attach(lines); }
    // Declared before rec, so the recorder attached to it is destroyed first.
    TVectorLines lines;
    TNotificationRecorder rec;
};

// The name only labels failures; lines holds what text must split into.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST_F(EditStringsTest, WholeTextSetterSplitsLinesAndAddsThemInOneStep) {
    // A CR LF or LF CR pair ends one line, but two CRs end two, so "a\r\rb" has an empty line in
    // the middle. A break at the very end opens no further line: "\r\n" alone gives one empty
    // line, not two.
    const TextCase cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"LF CR", "a\n\rb", {"a", "b"}},
        {"CR CR", "a\r\rb", {"a", "", "b"}},
        {"trailing CR LF", "a\r\n", {"a"}},
        {"only CR LF", "\r\n", {""}},
        {"invalid UTF-8 kept", "\xC3\r\n\xFF\x80", {"\xC3", "\xFF\x80"}},
    };
    for (const auto& c : cases) {
        // Two old lines make the removal visible as a count of -2 in the log checked below.
        lines.SetText("old1\nold2");
        rec.Log.clear();
        lines.UpdateStateLog.clear();
        lines.SetText(c.text);
        // This must be fatal, since the loop below indexes c.lines by lines.Count() and could
        // otherwise read past its end.
        ASSERT_EQ(lines.Count(), static_cast<int32_t>(c.lines.size())) << c.name;
        for (int32_t i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines.Strings(i), c.lines[static_cast<size_t>(i)]);
        // Cleared, then every new line reported by one line-count notification,
        // all inside one update bracket without sender.
        EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1, -1})) << c.name;
        // The sender log is not cleared between cases, so only its latest entry, from the closing
        // change, is examined.
        EXPECT_EQ(lines.UpdateSenderLog.back(), nullptr);
        // Keeps only line-count and cleared entries; rfind with position 0 acts as a prefix test.
        // Other notifications of the same call are dropped, so just the relative order of these is
        // compared.
        const std::vector<std::string> lineCounts = [&] {
            std::vector<std::string> v;
            for (const auto& e : rec.Log)
                if (e.rfind("nrLineCount(", 0) == 0 || e == "nrCleared") v.push_back(e);
            return v;
        }();
        EXPECT_EQ(lineCounts, std::vector<std::string>({"nrLineCount(0,-2)", "nrCleared",
                                                        "nrLineCount(0," + std::to_string(c.lines.size()) + ")"}))
            << c.name;
    }
}

// With nothing to add, the setter only clears. The unfiltered log fixes the order: lines modified,
// then line count, then cleared.
TEST_F(EditStringsTest, EmptyTextClearsWithoutBracket) {
    lines.SetText("a\nb");
    rec.Log.clear();
    lines.UpdateStateLog.clear();
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_TRUE(lines.UpdateStateLog.empty());
    EXPECT_EQ(rec.Log, std::vector<std::string>({"nrLinesModified(0,-2,0)", "nrLineCount(0,-2)", "nrCleared"}));
}

// A lone CR and a lone LF both split, but reading joins with CR LF and puts a break after the last
// line too, so the original break bytes are not preserved.
TEST_F(EditStringsTest, TextReadJoinsWithLineBreak) {
    lines.SetText("a\rb\n");
    EXPECT_EQ(lines.Text(), "a\r\nb\r\n");
}

// Makes the adding step of SetText throw while its bracket is open. This relies on SetText going
// through the virtual AddStrings.
class FailingLines : public TVectorLines {
public:
    void AddStrings(const TVorStrings&) override { throw std::runtime_error("storage full"); }
};

// The 1 is followed by -1 although adding threw, and the exception still reaches the caller.
TEST(EditStringsSetText, ClosesItsBracketWhenAddingFails) {
    FailingLines lines;
    EXPECT_THROW(lines.SetText("a\nb"), std::runtime_error);
    EXPECT_FALSE(lines.IsUpdating());
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1, -1}));
}

// Reasons 0 to 5 belong to handlers that take extra arguments such as ranges, which a call
// carrying just a sender cannot supply.
TEST_F(EditStringsTest, SendSimpleNotificationRefusesReasonsWithOtherHandlerTypes) {
    TVorObject sender;
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
        rec.Log.clear();
        const auto reason = NotifyReasonFromInt(r);
        if (r <= 5) {
            try {
                lines.SendSimpleNotification(reason, &sender);
                ADD_FAILURE() << "reason " << r << " was not refused";
            } catch (const EVorEditError& e) {
                EXPECT_STREQ(e.what(), "Invalid");
            }
            // Refusal has to come before any handler runs.
            EXPECT_TRUE(rec.Log.empty()) << r;
        } else {
            lines.SendSimpleNotification(reason, &sender);
            EXPECT_EQ(rec.Log, std::vector<std::string>({test::NotifyReasonName(reason)}));
        }
    }
    // The cast skips the check in NotifyReasonFromInt, so the send call must detect the bad value
    // itself.
    EXPECT_THROW(lines.SendSimpleNotification(static_cast<TVorEditNotifyReason>(21), &sender), ERangeError);
}

TEST_F(EditStringsTest, SenderBracketNestsAndReportsSender) {
    TVorObject editor;
    lines.BeginUpdate(&editor);
    lines.BeginUpdate(&editor);
    EXPECT_TRUE(lines.IsUpdating());
    lines.EndUpdate(&editor);
    // Still only the opening entry: the inner close lowers the nesting without changing the state.
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1}));
    lines.EndUpdate(&editor);
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1, -1}));
    EXPECT_EQ(lines.UpdateSenderLog, std::vector<TVorObject*>({&editor, &editor}));
    EXPECT_EQ(rec.Log, std::vector<std::string>({"nrUpdateBegin", "nrUpdateEnd"}));
    EXPECT_FALSE(lines.IsUpdating());
}

// The counter stays at 0 instead of going negative, yet the closing state change is delivered with
// its sender. Code receiving state changes can therefore see a -1 without a preceding 1.
TEST_F(EditStringsTest, UnmatchedEndStillReachesUpdateState) {
    TVorObject editor;
    lines.EndUpdate(&editor);
    EXPECT_EQ(lines.SenderUpdateCount(), 0);
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({-1}));
    EXPECT_EQ(lines.UpdateSenderLog, std::vector<TVorObject*>({&editor}));
}

TEST_F(EditStringsTest, ListBracketBecomesSenderBracketWithoutSender) {
    TVorObject editor;
    lines.BeginUpdate();
    EXPECT_EQ(lines.SenderUpdateCount(), 1);
    lines.BeginUpdate(&editor);  // nests inside the open update
    lines.EndUpdate(&editor);
    EXPECT_TRUE(lines.IsUpdating());
    lines.EndUpdate();
    EXPECT_FALSE(lines.IsUpdating());
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1, -1}));
    // Senders come from the outermost calls, which had none; the nested editor leaves no trace.
    EXPECT_EQ(lines.UpdateSenderLog, std::vector<TVorObject*>({nullptr, nullptr}));
}

// Brackets need not close in the order they were opened. The nesting goes 1, 2, 1, 0, and the
// state change at each end carries the sender of the call that caused it: the editor on opening,
// null on closing.
TEST_F(EditStringsTest, InterleavedBracketsEndWithTheLastClose) {
    TVorObject editor;
    lines.BeginUpdate(&editor);
    lines.BeginUpdate();  // nests: the list's bracket also holds the sender counter
    lines.EndUpdate(&editor);
    EXPECT_TRUE(lines.IsUpdating());
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1}));
    lines.EndUpdate();
    EXPECT_FALSE(lines.IsUpdating());
    EXPECT_EQ(lines.UpdateStateLog, std::vector<int32_t>({1, -1}));
    EXPECT_EQ(lines.UpdateSenderLog, std::vector<TVorObject*>({&editor, nullptr}));
}

TEST_F(EditStringsTest, ViewMappingDefaultsAreIdentities) {
    lines.SetText("a\nbb\nccc");
    // Runs from one before the first line to one past the last, showing that the mapping neither
    // clamps nor rejects indexes outside the text.
    for (int32_t i = -1; i <= 3; ++i) {
        EXPECT_EQ(lines.TextToViewIndex(i), i);
        EXPECT_EQ(lines.ViewToTextIndex(i), i);
        EXPECT_TRUE(lines.IsTextLineVisible(i));
    }
    // Plain addition, 1 + 5, even though the text has only three lines.
    EXPECT_EQ(lines.TextIndexAddVisibleLines(1, 5), 6);
    EXPECT_EQ(lines.ViewXYToTextXY(TPoint{4, 2}), (TPoint{4, 2}));
    EXPECT_EQ(lines.TextXYToViewXY(TPoint{4, 2}), (TPoint{4, 2}));
    EXPECT_EQ(lines.GetViewedCount(), 3);
    EXPECT_EQ(lines.GetViewedLine(1), "bb");
    EXPECT_EQ(lines.GetExpandedString(2), "ccc");
    EXPECT_EQ(lines.GetExpandedString(3), "");
    EXPECT_EQ(lines.GetDisplayView(), nullptr);
    rec.Log.clear();
    lines.SendHighlightChanged(-1, -1);
    EXPECT_EQ(rec.Log, std::vector<std::string>({"nrHighlightChanged(-1,-1)"}));
}

// Holds a view position and the expected results; physShift is signed because rounding can go
// either way.
struct ViewPointCase {
    const char* name;
    TPoint viewPoint;
    uint32_t flags;
    int32_t byteCol, byteOffset, physShift;
};

TEST_F(EditStringsTest, ViewPointInfoRoundsInsideATab) {
    lines.SetText("a\tb");
    lines.SetTabWidth(8);  // the tab covers columns 2..8
    // The bytes a, tab and b start at columns 1, 2 and 9. Column 5 rounded to the tab's start
    // gives byte 2 and shift 5 - 2 = 3; rounded to its end it gives byte 3 and shift 5 - 9 = -4,
    // while ByteOffset stays 3. Past the end each column counts as one byte: the text ends before
    // column 10, which is byte 4, so column 12 is byte 6.
    const ViewPointCase cases[] = {
        {"inside tab, to start", {5, 1}, vpfTextPoint | vpfByteColumn, 2, 3, 3},
        {"inside tab, to end", {5, 1}, vpfTextPoint | vpfByteColumn | vpfRoundToCharEnd, 3, 3, -4},
        {"on a character", {9, 1}, vpfTextPoint | vpfByteColumnAlt, 3, 0, 0},
        {"past the end", {12, 1}, vpfTextPoint | vpfByteColumn, 6, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh object per case keeps values from an earlier case from satisfying the checks.
        TVorViewPointInfo info;
        lines.GetViewPointInfo(c.viewPoint, c.flags, info);
        EXPECT_EQ(info.ViewPhysCol, c.viewPoint.x) << c.name;
        EXPECT_EQ(info.ViewLine, 1) << c.name;
        EXPECT_EQ(info.TextPhysCol, c.viewPoint.x) << c.name;
        EXPECT_EQ(info.TextLine, 1) << c.name;
        EXPECT_EQ(info.ByteLine, 1) << c.name;
        EXPECT_EQ(info.ByteCol, c.byteCol) << c.name;
        EXPECT_EQ(info.ByteOffset, c.byteOffset) << c.name;
        EXPECT_EQ(info.PhysShift, c.physShift) << c.name;
        EXPECT_EQ(info.FirstViewCol, 1) << c.name;
    }
    TVorViewPointInfo info;
    lines.GetViewPointInfo(TPoint{3, 1}, vpfLineEnd, info);
    EXPECT_EQ(info.TextPhysCol, 3);
    // One past the last byte of the three-byte line.
    EXPECT_EQ(info.LineEndByteCol, 4);
    EXPECT_EQ(info.ByteCol, 0);  // not asked for
}

TEST_F(EditStringsTest, ColumnsOfAForeignTextLeaveTheLineCacheAlone) {
    lines.SetText("abc");
    lines.SetTabWidth(4);
    EXPECT_EQ(lines.LogicalToPhysicalPos(TPoint{3, 1}), (TPoint{3, 1}));
    const int32_t calls = lines.WidthCalls();
    // The foreign text is measured with this layer's widths (tab to column 5).
    EXPECT_EQ(lines.LogicalToPhysicalCol("x\ty", 0, 3), 5);
    // Column 3 lies inside the tab, which covers columns 2 to 4, so it maps to the tab's byte 2.
    EXPECT_EQ(lines.PhysicalToLogicalCol("x\ty", 0, 3), 2);
    EXPECT_EQ(lines.ColumnConvertor().CurrentLine(), 0);
    EXPECT_EQ(lines.LogicalToPhysicalPos(TPoint{4, 1}), (TPoint{4, 1}));
    EXPECT_EQ(lines.WidthCalls(), calls + 2);  // the two foreign texts only
}

TEST_F(EditStringsTest, PointConversionsRoundToCharacterStart) {
    lines.SetText("a\tb");
    lines.SetTabWidth(8);
    EXPECT_EQ(lines.LogicalToPhysicalPos(TPoint{3, 1}), (TPoint{9, 1}));
    // Column 5 is inside the tab and falls back to its first byte, so converting back would give
    // column 2, not 5.
    EXPECT_EQ(lines.PhysicalToLogicalPos(TPoint{5, 1}), (TPoint{2, 1}));
    EXPECT_EQ(lines.PhysicalToLogicalPos(TPoint{9, 1}), (TPoint{3, 1}));
    // A line that does not exist: every column is one byte.
    EXPECT_EQ(lines.PhysicalToLogicalPos(TPoint{7, 5}), (TPoint{7, 5}));
    EXPECT_EQ(lines.LogicalToPhysicalPos(TPoint{7, 5}), (TPoint{7, 5}));
}

TEST_F(EditStringsTest, WidthArraysOfLinesAndTexts) {
    lines.SetText("a\xC3\xA9\nxyz");
    std::vector<uint8_t> widths;
    lines.GetPhysicalCharWidthsOfLine(widths, 0);
    // One entry per byte: the two-byte character has its width on the first byte and 0 on the
    // second.
    EXPECT_EQ(widths, std::vector<uint8_t>({1, 1, 0}));
    lines.GetPhysicalCharWidthsOfText(widths, "", 0, 0);
    EXPECT_TRUE(widths.empty());

    // Filled with 7 so that untouched entries can be recognised. Only the first len entries are
    // valid after the call; the rest keep old values.
    std::vector<uint8_t> reused(10, 7);
    int32_t len = -1;
    lines.GetPhysicalCharWidthsInto(1, reused, len);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(reused.size(), 10u);  // never shrinks
    EXPECT_EQ(reused[0], 1);
    EXPECT_EQ(reused[3], 7);
    std::vector<uint8_t> small;
    lines.GetPhysicalCharWidthsInto(0, small, len);
    EXPECT_EQ(small, std::vector<uint8_t>({1, 1, 0}));
}

// The letter and its two-byte accent form one character over bytes 1 to 3, so valid positions are
// 1 and 4. From byte 2, the last flag decides between moving on to 4 and going back to 1.
TEST_F(EditStringsTest, SteppingWrappersPassTheirFlags) {
    const std::string line = "e\xCC\x81";  // e + combining acute
    EXPECT_EQ(lines.BytePosAddChars(line, 1, 1, true), 4);
    EXPECT_EQ(lines.BytePosAddChars(line, 1, 1, false), 1);
    EXPECT_EQ(lines.BytePosAdjustToChar(line, 3, false, false), 1);
    EXPECT_EQ(lines.BytePosAdjustToChar(line, 2, true, true), 4);
    EXPECT_EQ(lines.BytePosAdjustToChar(line, 2, true, false), 1);
}

TEST(GenericHandlers, KindsFollowTheReasons) {
    TVorObject owner;
    // Only the address matters: together with the owner it identifies a handler.
    static const char tag = 0;
    const TLineRangeEvent range(&owner, &tag, [](TVorEditStrings*, int32_t, int32_t) {});
    const TLinesModifiedEvent modified(&owner, &tag, [](TVorEditStrings*, int32_t, int32_t, int32_t) {});
    const TLineEditEvent edit(&owner, &tag,
                              [](TVorEditStrings*, int32_t, int32_t, int32_t, int32_t, const std::string&) {});
    const TNotifyEvent notify(&owner, &tag, [](TVorObject*) {});
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
        const auto reason = NotifyReasonFromInt(r);
        const bool isRange = r == 0 || r == 1 || r == 3 || r == 4;
        EXPECT_EQ(HandlerFitsReason(reason, range), isRange) << r;
        EXPECT_EQ(HandlerFitsReason(reason, modified), r == 2) << r;
        EXPECT_EQ(HandlerFitsReason(reason, edit), r == 5) << r;
        EXPECT_EQ(HandlerFitsReason(reason, notify), r >= 6) << r;
    }
    EXPECT_THROW(CheckHandlerFitsReason(nrLineEdit, notify), EVorEditError);
    EXPECT_THROW(NotifyReasonFromInt(21), ERangeError);
    EXPECT_EQ(HandlerObject(edit), &owner);
    // The two lambdas are distinct, so equality rests on owner and tag. The range handler shares
    // both but has another type, and so is not the same.
    EXPECT_TRUE(SameHandler(notify, TNotifyEvent(&owner, &tag, [](TVorObject*) {})));
    EXPECT_FALSE(SameHandler(notify, range));
}

TEST_F(EditStringsTest, RemoveHandlersByOwnerAlone) {
    TNotificationRecorder other;
    other.Attach(lines);
    lines.RemoveHandlers(&rec);
    // Both recorders were attached, so one remaining handler per reason shows that removal took
    // those of rec and left the others.
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) EXPECT_EQ(lines.HandlerCount(NotifyReasonFromInt(r)), 1);
    lines.SendSimpleNotification(nrCleared, &lines);
    EXPECT_TRUE(rec.Log.empty());
    EXPECT_EQ(other.Log, std::vector<std::string>({"nrCleared"}));
}

}  // namespace
}  // namespace vor
