/*
 * Exercises the markup manager by adding small recording markups to it and calling its row
 * protocol by hand, without an editor or a painter. The checks cover which markups take part, how
 * several boundary answers become one, in which order colours merge, and who frees a markup. A
 * typical test gives a markup a background so that it counts as active, adds it, then queries or
 * merges at a column of row 1. Tests of a single markup's own counters skip the manager and use a
 * local object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/markup/markup_manager.h"
#include "display/test_markup.h"
#include "model/edit_caret.h"

namespace vor {
namespace {

using test::TRangeMarkup;

TEST(MarkupManagerTest, InactiveMarkupsAreNotAskedAnythingWhilePainting) {
    TVorEditMarkupManager manager;
    auto* colourless = new TRangeMarkup("colourless");
    // The two markups are inactive for different reasons: this one is enabled but has an empty
    // colour set, the other has a colour but is switched off. Either reason alone must make
    // RealEnabled false.
    colourless->MarkupInfo().Clear();
    colourless->Ranges = {{2, 4}};
    auto* disabled = new TRangeMarkup("disabled");
    disabled->MarkupInfo().SetBackground(clRed);
    disabled->SetEnabled(false);
    manager.AddMarkup(colourless);
    manager.AddMarkup(disabled);
    EXPECT_FALSE(colourless->RealEnabled());
    EXPECT_FALSE(disabled->RealEnabled());

    manager.BeginMarkup();
    manager.PrepareMarkupForRow(1);
    // Both start at 0 so that the -1 checked below proves the manager writes its outputs even when
    // no markup is there to answer.
    int32_t p = 0, l = 0;
    manager.GetNextMarkupColAfterRowCol(1, TVorTokenBound{1, 1, 0}, TVorTokenRtlInfo{}, p, l);
    TVorSelectedColorMergeResult result;
    manager.MergeMarkupAttributeAtRowCol(1, TVorTokenBound{1, 1, 0}, TVorTokenBound{3, 3, 0}, TVorTokenRtlInfo{},
                                         result);
    manager.MergeMarkupAttributeAtWrapEnd(1, TVorTokenBound{5, 5, 0}, result);
    manager.FinishMarkupForRow(1);
    manager.EndMarkup();
    EXPECT_EQ(p, -1);
    EXPECT_EQ(l, -1);
    EXPECT_TRUE(colourless->Log.empty());
    EXPECT_TRUE(disabled->Log.empty());
    // Context still reaches every markup.
    manager.SetTopLine(7);
    manager.IncPaintLock();
    EXPECT_EQ(colourless->TopLine(), 7);
    EXPECT_EQ(disabled->PaintLock(), 1);
}

// Each answer comes from its own markup and the query starts at column 3. An answer counts only if
// it is greater than 3, and the smallest such answer wins: 7 and 5 give 5, while a lone 3 gives
// -1.
TEST(MarkupManagerTest, NearestLogicalBoundaryWinsAndWrongSidedAnswersAreDropped) {
    struct TCase {
        std::vector<int32_t> answers;
        int32_t expected;
    };
    const TCase cases[] = {
        {{7, 5}, 5},
        {{3, 7}, 7},   // 3 is not after the start
        {{-1, 6}, 6},
        {{0, 6}, 6},   // 0 means none and hides nothing
        {{-1, -1}, -1},
        {{3}, -1},
    };
    for (const TCase& c : cases) {
        TVorEditMarkupManager manager;
        for (int32_t a : c.answers) {
            auto* m = new TRangeMarkup("m");
            // Without a colour the markup would be inactive and its fixed answer would not be
            // asked for.
            m->MarkupInfo().SetBackground(clRed);
            m->FixedNextLog = a;
            manager.AddMarkup(m);
        }
        int32_t p = 0, l = 0;
        manager.GetNextMarkupColAfterRowCol(1, TVorTokenBound{3, 3, 0}, TVorTokenRtlInfo{}, p, l);
        EXPECT_EQ(l, c.expected);
        EXPECT_EQ(p, -1);
    }
}

TEST(MarkupManagerTest, PhysicalAnswersTakeTheNearestOnTheRightSide) {
    TVorEditMarkupManager manager;
    // With the start at column 4, painting left to right leaves 9 and 6 as candidates and 6 is
    // nearer. Right to left the next boundary lies at a smaller column, so only 2 qualifies.
    for (int32_t a : {9, 6, 2}) {
        auto* m = new TRangeMarkup("m");
        m->MarkupInfo().SetBackground(clRed);
        m->FixedNextPhys = a;
        manager.AddMarkup(m);
    }
    int32_t p = 0, l = 0;
    manager.GetNextMarkupColAfterRowCol(1, TVorTokenBound{4, 4, 0}, TVorTokenRtlInfo{}, p, l);
    EXPECT_EQ(p, 6);
    TVorTokenRtlInfo rtl;
    rtl.RightToLeft = true;
    manager.GetNextMarkupColAfterRowCol(1, TVorTokenBound{4, 4, 0}, rtl, p, l);
    EXPECT_EQ(p, 2);
}

TEST(MarkupManagerTest, MarkupByClassMatchesTheExactClassOnly) {
    TVorEditMarkupManager manager;
    auto* m = new TRangeMarkup("m");
    manager.AddMarkup(m);
    EXPECT_EQ(manager.MarkupByClass<TRangeMarkup>(), m);
    // The lookup does not settle for a more general type: m is listed, yet asking for
    // TVorEditMarkup finds nothing.
    EXPECT_EQ(manager.MarkupByClass<TVorEditMarkup>(), nullptr);
}

TEST(MarkupManagerTest, ListOrderDecidesMergeOrderAndAsFirstInsertsAtTheFront) {
    TVorEditMarkupManager manager;
    auto* a = new TRangeMarkup("a");
    a->MarkupInfo().SetBackground(clRed);
    a->Ranges = {{1, 10}};
    auto* b = new TRangeMarkup("b");
    b->MarkupInfo().SetBackground(clBlue);
    b->Ranges = {{1, 10}};
    manager.AddMarkup(a);
    // The second argument puts b at index 0 and moves a to index 1, although a was added first.
    // Merging runs in list order, so a's red is laid over b's blue.
    manager.AddMarkup(b, true);
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.Markup(0), b);
    TVorSelectedColorMergeResult result;
    result.Clear();
    result.SetBackground(clWhite);
    manager.PrepareMarkupForRow(1);
    manager.MergeMarkupAttributeAtRowCol(1, TVorTokenBound{2, 2, 0}, TVorTokenBound{3, 3, 0}, TVorTokenRtlInfo{},
                                         result);
    // The merged colours are resolved here, so this has to come before the background is read.
    result.ProcessMergeInfo();
    EXPECT_EQ(result.Background(), clRed);  // a comes last and wins
}

// The extra decrement at the start is the point: if it went to -1, the two increments and one
// decrement after it would end at 0 instead of 1.
TEST(MarkupManagerTest, PaintLockNeverGoesBelowZero) {
    TRangeMarkup m("m");
    m.DecPaintLock();
    EXPECT_EQ(m.PaintLock(), 0);
    m.IncPaintLock();
    m.IncPaintLock();
    m.DecPaintLock();
    EXPECT_EQ(m.PaintLock(), 1);
}

TEST(MarkupManagerTest, RemovingUnregistersTheCaretHandlerAndForeignMarkupsSurviveTheManager) {
    TVorEditCaret caret;
    // Forces a caret notification without moving the caret. Each call is expected to reach a
    // listening markup exactly once.
    auto notify = [&] {
        caret.Lock();
        caret.ForceChangeNotify(true);
        caret.Unlock();
    };
    TRangeMarkup kept("kept");
    // kept is a local object, so the manager must not delete it. This has to be set before the
    // manager's scope ends.
    kept.SetOwnedByManager(false);
    kept.WantsCaret = true;
    {
        TVorEditMarkupManager manager;
        manager.SetCaret(&caret);
        manager.AddMarkup(&kept);
        EXPECT_EQ(kept.Caret(), &caret);
        notify();
        EXPECT_EQ(kept.CaretChanges, 1);
        manager.RemoveMarkup(&kept);
        EXPECT_EQ(kept.Caret(), nullptr);
        notify();
        EXPECT_EQ(kept.CaretChanges, 1);
        manager.RemoveMarkup(&kept);  // not listed: nothing
        // Listed again so that the manager is destroyed while holding one foreign and one owned
        // markup, both listening to the caret.
        manager.AddMarkup(&kept);
        auto* owned = new TRangeMarkup("owned");
        owned->WantsCaret = true;
        manager.AddMarkup(owned);
    }
    // The manager freed the markup it owned (ASan would see a leak or a
    // double free otherwise) and left this one alone.
    EXPECT_EQ(kept.Name, "kept");
    // The caret outlives the manager. A handler still registered for the freed markup would be
    // called here, so the check is that this call does no harm.
    notify();
}

TEST(MarkupManagerTest, ColourSetChangesReachTheMarkupAndEnablingReportsOnce) {
    TRangeMarkup m("m");
    m.MarkupInfo().SetBackground(clLime);
    EXPECT_GE(m.MarkupChanges, 1);
    // Taken after the colour change so that only the SetEnabled calls below are measured. Enabling
    // a markup that is already enabled must not report.
    const int before = m.EnabledChanges;
    m.SetEnabled(true);
    EXPECT_EQ(m.EnabledChanges, before);
    m.SetEnabled(false);
    EXPECT_EQ(m.EnabledChanges, before + 1);
}

}  // namespace
}  // namespace vor
