/*
 * Checks undo recording from the bottom up: single items, then groups of items, then the list that
 * turns blocks of changes into groups and tracks the unmodified and saved states. Results are
 * mainly compared as the text Describe produces, where a caret item reads "@x,y" and a text item
 * reads as its own text. The list tests share a fixture that supplies caret items on request and
 * counts the list's reports; its Step runs one whole command in the order the list needs. Text
 * items given a log record when they are undone or freed.
 */
#include "text/undo_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "text/undo_test_items.h"

namespace vor {
namespace {

using test::Caret;
using test::Describe;
using test::gLiveUndoItems;
using test::TTestCaretItem;
using test::TTestTextItem;
using Strings = std::vector<std::string>;

// A caret item of another class with the same data.
class TOtherCaretItem : public TTestCaretItem {
public:
    using TTestCaretItem::TTestCaretItem;
};

// An item kind that relies on every default of the base class.
class TPlainItem : public TVorEditUndoItem {
public:
    bool PerformUndo(TVorObject*) override { return false; }
};

// A given log receives a line such as "undo a" or "free a" from the item, so it must outlive
// whatever group or list ends up owning that item.
std::unique_ptr<TVorEditUndoItem> T(const std::string& s, Strings* log = nullptr) { return test::Text(s, log); }

// ---------------------------------------------------------------------------
// Items

TEST(UndoItem, BaseDefaultsAndEquality) {
    TPlainItem p1, p2;
    EXPECT_FALSE(p1.IsCaretInfo());
    EXPECT_EQ(p1.DebugString(), "");
    EXPECT_FALSE(p1.IsEqual(&p2)) << "the base cannot compare its content";

    TTestCaretItem c1({3, 4}), c2({3, 4}), c3({4, 3});
    // Compared with c1 in both directions, because a check that accepts subclasses would say yes
    // in one order and no in the other. Equality needs the exact same class.
    TOtherCaretItem o1({3, 4});
    TTestTextItem t1("x"), t2("x");
    struct Case {
        const char* name;
        const TVorEditUndoItem* a;
        const TVorEditUndoItem* b;
        bool equal;
    } cases[] = {
        {"same class, same position", &c1, &c2, true},
        {"same class, other position", &c1, &c3, false},
        {"subclass with same data", &c1, &o1, false},
        {"subclass the other way round", &o1, &c1, false},
        {"different kinds", &c1, &t1, false},
        {"text items with the same text", &t1, &t2, true},
        {"null", &c1, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a->IsEqual(c.b), c.equal) << c.name;
}

// ---------------------------------------------------------------------------
// Groups

TEST(UndoGroup, ConsecutiveCaretItemsKeepOnlyTheNewest) {
    struct Case {
        // The table holds functions that make the items, since the elements of an initializer list
        // are const and a unique_ptr cannot be moved out of them.
        std::vector<std::function<std::unique_ptr<TVorEditUndoItem>()>> items;
        const char* expected;
    } cases[] = {
        {{[] { return Caret(1); }, [] { return Caret(2); }}, "@2,1"},
        {{[] { return Caret(1); }, [] { return T("a"); }, [] { return Caret(2); }}, "@1,1 a @2,1"},
        {{[] { return T("a"); }, [] { return Caret(1); }, [] { return Caret(2); }, [] { return Caret(3); }},
         "a @3,1"},
        {{[] { return T("a"); }, [] { return T("b"); }}, "a b"},
    };
    for (const Case& c : cases) {
        TVorEditUndoGroup g;
        for (const auto& make : c.items) g.Add(make());
        EXPECT_EQ(Describe(g), c.expected);
        // The live count is shared by all items, so it equals this group's count only while no
        // other item is alive.
        EXPECT_EQ(gLiveUndoItems, g.Count()) << "replaced caret items are freed";
    }
    EXPECT_EQ(gLiveUndoItems, 0);
}

TEST(UndoGroup, GrowthAndClearCapacity) {
    TVorEditUndoGroup g;
    EXPECT_EQ(g.Capacity(), 0);
    // An argument of 0 lets the group choose the step itself: 0 becomes 10 here, and further down
    // 160 becomes 180, because an eighth of 160 is 20 and that exceeds 10.
    g.Grow(0);
    EXPECT_EQ(g.Capacity(), 10);
    // Ten items fill the capacity of 10, and the eleventh forces the growth to 20.
    for (int i = 0; i < 11; ++i) g.Add(T("x"));
    EXPECT_EQ(g.Capacity(), 20) << "growth by 10 while capacity/8 is smaller";
    g.Grow(5);
    EXPECT_EQ(g.Capacity(), 20) << "an explicit capacity never shrinks";
    g.Grow(160);
    EXPECT_EQ(g.Capacity(), 160);
    g.Grow(0);
    EXPECT_EQ(g.Capacity(), 180) << "growth by an eighth";

    g.SetReason(7);
    // With true the array keeps its size for reuse, while the items are freed and the reason goes
    // back to 0.
    g.Clear(true);
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.Capacity(), 180);
    EXPECT_EQ(g.Reason(), 0);
    EXPECT_EQ(gLiveUndoItems, 0);

    g.Add(T("y"));
    g.Clear(false);
    EXPECT_EQ(g.Capacity(), 100) << "a large array is cut back";
    g.Grow(0);
    g.Clear(false);
    EXPECT_EQ(g.Capacity(), 100) << "110 is cut back too";

    TVorEditUndoGroup small;
    // A capacity below 100 is left alone by Clear(false), so the cut is an upper limit and not a
    // fixed size.
    small.Grow(50);
    small.Clear(false);
    EXPECT_EQ(small.Capacity(), 50);
}

TEST(UndoGroup, ClearAndDestructorFreeLastToFirst) {
    Strings log;
    {
        // The inner scope makes the destructor run before the last check, while the log it writes
        // to still exists.
        TVorEditUndoGroup g;
        g.Add(T("a", &log));
        g.Add(T("b", &log));
        g.Clear(false);
        EXPECT_EQ(log, (Strings{"free b", "free a"}));
        // Emptied so that the final check sees only what the destructor frees, not the lines
        // already written by Clear.
        log.clear();
        g.Add(T("c", &log));
        g.Add(T("d", &log));
    }
    EXPECT_EQ(log, (Strings{"free d", "free c"}));
}

TEST(UndoGroup, PopItemInsertDeleteAndRangeChecks) {
    TVorEditUndoGroup g;
    EXPECT_EQ(g.PopItem(), nullptr);
    g.Add(T("a"));
    g.Add(T("c"));
    g.Insert(1, T("b"));
    // An index equal to the count is valid for Insert and appends: "a c" becomes "a b c" with the
    // insert at 1, then "a b c d" with the insert at 3.
    g.Insert(3, T("d"));
    EXPECT_EQ(Describe(g), "a b c d");
    g.Delete(0);
    EXPECT_EQ(Describe(g), "b c d");
    EXPECT_EQ(gLiveUndoItems, 3);

    EXPECT_THROW(g.Items(3), ERangeError);
    EXPECT_THROW(g.Items(-1), ERangeError);
    EXPECT_THROW(g.Delete(3), ERangeError);
    // The group holds 3 items here, so 3 would still be a valid place to insert and 4 is the first
    // that is not. Items and Delete already refuse 3.
    EXPECT_THROW(g.Insert(4, T("x")), ERangeError);
    // A refused call leaves the content as it was.
    EXPECT_EQ(Describe(g), "b c d");

    auto last = g.PopItem();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->DebugString(), "d");
    EXPECT_EQ(g.Count(), 2);
}

TEST(UndoGroup, TransferToMovesItemsAndReason) {
    Strings log;
    TVorEditUndoGroup src, dst;
    dst.Add(T("old", &log));
    dst.SetReason(3);
    // Gives the source a capacity of 40 for only two items, so the check below can tell whether
    // the target takes over the capacity or the count.
    src.Grow(40);
    src.Add(T("a"));
    src.Add(Caret(2));
    src.SetReason(9);

    src.TransferTo(dst);
    EXPECT_EQ(log, (Strings{"free old"}));
    EXPECT_EQ(Describe(dst), "a @2,1");
    EXPECT_EQ(dst.Reason(), 9);
    EXPECT_EQ(dst.Capacity(), 2) << "the target's capacity becomes the count";
    EXPECT_EQ(src.Count(), 0);
    EXPECT_EQ(src.Capacity(), 0);
    EXPECT_EQ(src.Reason(), 9) << "the source keeps its reason";

    dst.Add(T("b"));  // the taken-over array grows again
    EXPECT_EQ(Describe(dst), "a @2,1 b");
    // The taken-over array is exactly full with 2 items, so the third makes it grow by the minimum
    // step of 10, to 12.
    EXPECT_EQ(dst.Capacity(), 12);
}

// The last change is the last item that is not a caret. An insert goes right behind it and so
// stays ahead of trailing carets; with carets only, it goes to the front. Popping it can leave two
// carets side by side, as in "@1,1 @2,1", because only Add replaces a caret by its successor.
TEST(UndoGroup, LastChangeOperations) {
    struct Case {
        std::vector<std::function<std::unique_ptr<TVorEditUndoItem>()>> items;
        const char* afterInsert;  // InsertAfterLastChange("x")
        const char* lastChange;   // GetLastChange before the insert ("" = none)
        const char* afterPop;     // PopLastChange before the insert
    } cases[] = {
        {{}, "x", "", ""},
        {{[] { return Caret(1); }}, "x @1,1", "", "@1,1"},
        {{[] { return Caret(1); }, [] { return T("a"); }, [] { return Caret(2); }}, "@1,1 a x @2,1", "a",
         "@1,1 @2,1"},
        {{[] { return T("a"); }, [] { return T("b"); }}, "a b x", "b", "a"},
    };
    for (const Case& c : cases) {
        // Two equal groups are needed because the insert changes the first one, and the pop has to
        // start from the same items.
        TVorEditUndoGroup g, h;
        for (const auto& make : c.items) {
            g.Add(make());
            h.Add(make());
        }
        TVorEditUndoItem* last = g.GetLastChange();
        // A null result is written as an empty string in the table, so both calls must return null
        // when the group holds no change.
        EXPECT_EQ(last ? last->DebugString() : "", c.lastChange);
        g.InsertAfterLastChange(T("x"));
        EXPECT_EQ(Describe(g), c.afterInsert);

        auto popped = h.PopLastChange();
        EXPECT_EQ(popped ? popped->DebugString() : "", c.lastChange);
        EXPECT_EQ(Describe(h), c.afterPop);
    }
}

// The closing group is asked whether it may join the newest one. Unless the newest is empty, both
// need the same nonzero reason, and the closing group must begin with a caret equal to the one the
// newest ends with, in class as well as position.
TEST(UndoGroup, CanMergeWith) {
    auto group = [](uint16_t reason, std::vector<std::unique_ptr<TVorEditUndoItem>> items) {
        auto g = std::make_unique<TVorEditUndoGroup>();
        g->SetReason(reason);
        for (auto& i : items) g->Add(std::move(i));
        return g;
    };
    // Moves each temporary into the vector one at a time, because unique_ptr cannot be copied out
    // of a braced list.
    auto items = [](auto&&... i) {
        std::vector<std::unique_ptr<TVorEditUndoItem>> v;
        (v.push_back(std::move(i)), ...);
        return v;
    };
    struct Case {
        const char* name;
        std::unique_ptr<TVorEditUndoGroup> closing, newest;
        bool merge;
    };
    Case cases[] = {
        {"empty newest", group(0, items(T("b"))), group(5, {}), true},
        {"continuing", group(1, items(Caret(2), T("b"))), group(1, items(Caret(1), T("a"), Caret(2))), true},
        {"reasons differ", group(2, items(Caret(2), T("b"))), group(1, items(Caret(1), T("a"), Caret(2))),
         false},
        {"reason 0", group(0, items(Caret(2), T("b"))), group(0, items(Caret(1), T("a"), Caret(2))), false},
        {"caret moved", group(1, items(Caret(3), T("b"))), group(1, items(Caret(1), T("a"), Caret(2))), false},
        {"no leading caret", group(1, items(T("b"), Caret(2))), group(1, items(T("a"), Caret(2))), false},
        {"newest ends in text", group(1, items(Caret(2), T("b"))), group(1, items(Caret(1), T("a"))), false},
        {"caret of another class",
         group(1, items(std::make_unique<TOtherCaretItem>(TPoint{2, 1}), T("b"))),
         group(1, items(Caret(1), T("a"), Caret(2))), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.closing->CanMergeWith(*c.newest), c.merge) << c.name;
}

TEST(UndoGroup, MergeWithDropsTheSharedCaret) {
    Strings log;
    TVorEditUndoGroup newest, closing;
    newest.SetReason(4);
    newest.Add(Caret(1));
    newest.Add(T("a"));
    newest.Add(Caret(2));
    closing.SetReason(4);
    closing.Add(Caret(2));
    closing.Add(T("b"));
    closing.Add(Caret(3));
    ASSERT_TRUE(closing.CanMergeWith(newest));
    // The receiver ends up with everything, older items first: "@1,1 a @2,1" and "@2,1 b @3,1"
    // give "@1,1 a b @3,1". The newest group is left empty, and TransferTo then moves the result
    // back into it.
    closing.MergeWith(newest);
    EXPECT_EQ(newest.Count(), 0);
    EXPECT_EQ(Describe(closing), "@1,1 a b @3,1");
    closing.TransferTo(newest);
    EXPECT_EQ(Describe(newest), "@1,1 a b @3,1");
    EXPECT_EQ(newest.Reason(), 4);
    // Six items were added and the two copies of the caret at column 2 were freed, which leaves
    // four.
    EXPECT_EQ(gLiveUndoItems, 4);

    // A newest group that held only the shared caret gives way entirely.
    TVorEditUndoGroup only, next;
    only.Add(Caret(2));
    next.Add(Caret(2));
    next.Add(T("c"));
    // Once its only caret is dropped the newest group has nothing left, so the closing group keeps
    // its own leading caret. Dropping both here would lose the position to return to.
    next.MergeWith(only);
    next.TransferTo(only);
    EXPECT_EQ(Describe(only), "@2,1 c");

    // Joining groups without a shared caret loses nothing.
    TVorEditUndoGroup n2, c2;
    n2.Add(T("x"));
    c2.Add(T("y"));
    // MergeWith can be called without CanMergeWith having agreed; it drops carets only where there
    // is a shared one to drop.
    c2.MergeWith(n2);
    EXPECT_EQ(Describe(c2), "x y");
}

// ---------------------------------------------------------------------------
// The list

class UndoListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.SetOnAddedUndo({this, &UndoListTest::OnAdded});
        list.SetOnNeedCaretUndo({this, &UndoListTest::NeedCaret});
        // Grouping is off in a new list, so without this no step in these tests would merge.
        list.SetGroupUndo(true);
    }
    void OnAdded(TVorEditUndoList* sender) {
        EXPECT_EQ(sender, &list);
        ++added;
    }
    std::unique_ptr<TVorEditUndoItem> NeedCaret() {
        // Counting the requests lets tests check when the list asks: as the outermost block
        // begins, and as it ends with a change that no caret item follows.
        ++caretAsked;
        return Caret(caret.x, caret.y);
    }
    // One editor command: the caret at column `from` when it begins, `texts`
    // recorded, the caret at column `to` when it ends.
    void Step(uint16_t reason, int32_t from, const Strings& texts, int32_t to) {
        // Has to be set before BeginBlock, which asks for the opening caret at once. The new
        // position below must likewise be in place before EndBlock.
        caret = {from, 1};
        list.BeginBlock();
        // Comes after BeginBlock because beginning an outermost block discards any earlier reason.
        list.SetCurrentReason(reason);
        for (const std::string& t : texts) list.AddChange(T(t, &log));
        caret = {to, 1};
        list.EndBlock();
    }

    Strings log;  // outlives the list, whose items write to it when freed
    TVorEditUndoList list;
    TPoint caret{1, 1};
    int added = 0;
    int caretAsked = 0;
};

TEST_F(UndoListTest, StartsEmpty) {
    TVorEditUndoList fresh;
    EXPECT_EQ(fresh.MaxUndoActions(), 1024);
    EXPECT_FALSE(fresh.GroupUndo());
    EXPECT_FALSE(fresh.IsInsideRedo());
    EXPECT_FALSE(fresh.FullUndoImpossible());
    EXPECT_EQ(fresh.UnmodifiedMarker(), -1);
    // The saved marker needs -2 for "none" because -1 has a meaning of its own: the saved state
    // was trimmed away, yet a save did happen, and SavedMarkerExists still returns true.
    EXPECT_EQ(fresh.SavedMarker(), -2);
    EXPECT_FALSE(fresh.UnModifiedMarkerExists());
    EXPECT_FALSE(fresh.SavedMarkerExists());
    EXPECT_FALSE(fresh.CanUndo());
    EXPECT_EQ(fresh.RealCount(), 0);
    EXPECT_EQ(fresh.PeekItem(), nullptr);
    EXPECT_EQ(fresh.PopItem(), nullptr);
    EXPECT_EQ(fresh.GetLastChange(), nullptr);
    EXPECT_EQ(fresh.PopLastChange(), nullptr);
    fresh.EndBlock();  // unmatched: nothing happens
    EXPECT_EQ(fresh.BlockCount(), 0);
    EXPECT_THROW(fresh.Groups(0), ERangeError);
}

TEST_F(UndoListTest, TypingTwoLettersMakesOneStep) {
    Step(1, 1, {"a"}, 2);
    Step(1, 2, {"b"}, 3);
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a b @3,1"}));
    EXPECT_EQ(list.PeekItem()->Reason(), 1);
    EXPECT_EQ(added, 2) << "a merge reports too";

    // One undo takes both letters back, the newest first.
    auto group = list.PopItem();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(list.CanUndo());
    while (auto item = group->PopItem()) item->PerformUndo(&list);
    // Each popped item belongs to the loop's own variable, so it is freed before the next one is
    // undone.
    EXPECT_EQ(log, (Strings{"undo b", "free b", "undo a", "free a"}));
}

TEST_F(UndoListTest, StepsThatStaySeparate) {
    struct Case {
        const char* name;
        uint16_t r1, r2;
        int32_t secondFrom;
        std::function<void(TVorEditUndoList&)> between;
    } cases[] = {
        {"different reasons", 1, 2, 2, nullptr},
        {"reason 0", 0, 0, 2, nullptr},
        {"caret moved in between", 1, 1, 5, nullptr},
        {"grouping off", 1, 1, 2, [](TVorEditUndoList& l) { l.SetGroupUndo(false); }},
        {"forced group end", 1, 1, 2, [](TVorEditUndoList& l) { l.ForceGroupEnd(); }},
        {"newest marked unmodified", 1, 1, 2, [](TVorEditUndoList& l) { l.MarkTopAsUnmodified(); }},
        {"newest marked saved", 1, 1, 2, [](TVorEditUndoList& l) { l.MarkTopAsSaved(); }},
    };
    for (const Case& c : cases) {
        list.Clear();
        // The "grouping off" case leaves grouping disabled. Without this line the cases after it
        // would stay separate for that reason and prove nothing about their own.
        list.SetGroupUndo(true);
        Step(c.r1, 1, {"a"}, 2);
        if (c.between) c.between(list);
        Step(c.r2, c.secondFrom, {"b"}, 3);
        std::string second = "@";
        second += std::to_string(c.secondFrom);
        second += ",1 b @3,1";
        EXPECT_EQ(Describe(list), (Strings{"@1,1 a @2,1", second}))
            << c.name;
        // Adding the second step uses up a forced end, so the flag is down even in the case that
        // set it.
        EXPECT_FALSE(list.IsGroupEndForced()) << c.name;
    }
}

TEST_F(UndoListTest, ForcedGroupEndHoldsOnlyForTheNextStep) {
    Step(1, 1, {"a"}, 2);
    list.ForceGroupEnd();
    Step(1, 1, {}, 1);  // a step without changes leaves the flag set
    EXPECT_TRUE(list.IsGroupEndForced());
    Step(1, 2, {"b"}, 3);
    // The flag was used up when "b" was added, so "c" joins "b" in the ordinary way.
    Step(1, 3, {"c"}, 4);
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a @2,1", "@2,1 b c @4,1"}));
}

TEST_F(UndoListTest, MarkersSurviveMerges) {
    list.MarkTopAsUnmodified();  // the empty text is unmodified
    list.MarkTopAsSaved();
    Step(1, 1, {"a"}, 2);
    Step(1, 2, {"b"}, 3);
    EXPECT_EQ(list.GroupCount(), 1);
    EXPECT_FALSE(list.IsTopMarkedAsUnmodified());
    EXPECT_FALSE(list.IsTopMarkedAsSaved());
    // Both letters share one group, so a single pop takes the depth from 1 to 0, where both
    // markers were set.
    list.PopItem();
    EXPECT_TRUE(list.IsTopMarkedAsUnmodified());
    EXPECT_TRUE(list.IsTopMarkedAsSaved());
}

TEST_F(UndoListTest, NoMergeIntoTheGroupMarkedUnmodified) {
    Step(1, 1, {"a"}, 2);
    // Joining "b" to this group would leave no depth at which the text is just "a", and undo could
    // no longer reach the unmodified state.
    list.MarkTopAsUnmodified();
    Step(1, 2, {"b"}, 3);
    Step(1, 3, {"c"}, 4);  // may join "b", which is not marked
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a @2,1", "@2,1 b c @4,1"}));
    EXPECT_FALSE(list.IsTopMarkedAsUnmodified());
    list.PopItem();
    EXPECT_TRUE(list.IsTopMarkedAsUnmodified()) << "the state after 'a' is reachable again";
}

TEST_F(UndoListTest, MarkInsideABlockKeepsTheBlockASeparateStep) {
    Step(1, 1, {"a"}, 2);
    caret = {2, 1};
    list.BeginBlock();
    list.SetCurrentReason(1);
    list.AddChange(T("b"));
    // An open block that holds a change counts as a step, so with one finished group the marker
    // becomes 2, the depth the block will have once it closes as its own group.
    list.MarkTopAsUnmodified();
    EXPECT_EQ(list.UnmodifiedMarker(), 2);
    caret = {3, 1};
    list.EndBlock();
    EXPECT_EQ(list.GroupCount(), 2) << "merging would leave the marker past the top";
    EXPECT_TRUE(list.IsTopMarkedAsUnmodified());
    Step(1, 3, {"c"}, 4);
    EXPECT_EQ(list.GroupCount(), 3);
    EXPECT_FALSE(list.IsTopMarkedAsUnmodified());
}

TEST_F(UndoListTest, EmptyNewestGroupIsReplaced) {
    list.AddChange(T("a"));
    // Takes the only item out but leaves the empty group in the list. The next step fills that
    // group, and its reason 7 replaces the old 0.
    list.PopLastChange();
    ASSERT_EQ(list.PeekItem()->Count(), 0);
    Step(7, 5, {"b"}, 6);
    EXPECT_EQ(Describe(list), (Strings{"@5,1 b @6,1"}));
    EXPECT_EQ(list.PeekItem()->Reason(), 7);
}

TEST_F(UndoListTest, ClosingGroupWithoutLeadingCaretNeverMerges) {
    Step(1, 1, {"a"}, 2);
    // Without a provider the block records no caret items, so the group is just "b" and has
    // nothing to match with the "@2,1" at the end of the newest.
    list.SetOnNeedCaretUndo(nullptr);
    Step(1, 2, {"b"}, 3);
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a @2,1", "b"}));
}

TEST_F(UndoListTest, BlockWithOnlyCaretItemsAddsNothing) {
    list.SetIsInsideRedo(true);
    list.ForceGroupEnd();
    list.BeginBlock();
    // Replaces the opening "@1,1" instead of following it, which is why the open group holds one
    // item below.
    list.AddChange(Caret(9));
    EXPECT_EQ(list.RealCount(), 0);
    list.EndBlock();
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(caretAsked, 1) << "no closing caret without a change";
    EXPECT_TRUE(list.IsInsideRedo());
    EXPECT_TRUE(list.IsGroupEndForced());
    EXPECT_EQ(list.OpenGroup().Count(), 1) << "kept until the next block begins";

    caret = {4, 1};
    list.BeginBlock();
    // Beginning the block has thrown away the leftover "@9,1" and recorded a new opening caret.
    EXPECT_EQ(Describe(list.OpenGroup()), "@4,1");
    list.AddChange(T("x"));
    list.EndBlock();
    EXPECT_FALSE(list.IsInsideRedo()) << "cleared once a group was added";
    EXPECT_FALSE(list.IsGroupEndForced());
}

TEST_F(UndoListTest, RedoneStepNeverJoinsTheNewest) {
    Step(1, 1, {"a"}, 2);
    // Reason and caret both match, so the two steps would merge as ordinary typing; only this flag
    // keeps them apart.
    list.SetIsInsideRedo(true);
    Step(1, 2, {"b"}, 3);
    EXPECT_FALSE(list.IsInsideRedo());
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a @2,1", "@2,1 b @3,1"}));
}

TEST_F(UndoListTest, InsideRedoLastsUntilTheOutermostBlockAddsItsGroup) {
    list.BeginBlock();  // the command processor's block
    list.SetIsInsideRedo(true);
    list.BeginBlock();  // the redo's own
    list.AddChange(T("x"));
    // Takes the depth from 2 to 1 and adds no group, so the redo flag has to survive until the
    // outer block closes.
    list.EndBlock();
    EXPECT_TRUE(list.IsInsideRedo());
    EXPECT_EQ(added, 0);
    list.EndBlock();
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(list.IsInsideRedo());
}

TEST_F(UndoListTest, AddChangeOutsideABlock) {
    list.AddChange(T("a"));
    EXPECT_EQ(Describe(list), (Strings{"a"}));
    EXPECT_EQ(added, 1);
    // A change recorded outside a block becomes a group without carets, and with reason 0, so a
    // later step with content cannot join it.
    EXPECT_EQ(caretAsked, 0);
    EXPECT_EQ(list.PeekItem()->Reason(), 0);
}

TEST_F(UndoListTest, OnlyTheOutermostBlockActs) {
    caret = {1, 1};
    list.BeginBlock();
    list.SetCurrentReason(3);
    list.AddChange(T("a"));
    list.BeginBlock();
    list.SetCurrentReason(4);  // the first tag wins
    list.AddChange(T("b"));
    list.EndBlock();
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_EQ(added, 0);
    // The open block counts as a step as soon as it holds a change, although GroupCount is still
    // 0.
    EXPECT_EQ(list.RealCount(), 1);
    caret = {3, 1};
    list.EndBlock();
    list.EndBlock();  // unmatched
    EXPECT_EQ(list.BlockCount(), 0);
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a b @3,1"}));
    EXPECT_EQ(list.PeekItem()->Reason(), 3);
    // One request when the outer block began and one when it ended; the inner pair asks for
    // nothing.
    EXPECT_EQ(caretAsked, 2);
    EXPECT_EQ(added, 1);
}

TEST_F(UndoListTest, BlockEndingWithACaretItemAsksNoMoreCaret) {
    list.BeginBlock();
    list.AddChange(T("a"));
    list.AddChange(Caret(8));
    list.EndBlock();
    EXPECT_EQ(caretAsked, 1);
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a @8,1"}));
}

TEST_F(UndoListTest, BeginBlockDropsTheOldReason) {
    // Step passes reason 0, which does not replace a reason already set, so a 5 that survived
    // BeginBlock would show up in the finished group.
    list.SetCurrentReason(5);  // outside a block: tags the idle open group
    Step(0, 1, {"a"}, 2);
    EXPECT_EQ(list.PeekItem()->Reason(), 0);
}

TEST_F(UndoListTest, RealCountCountsAnOpenBlockWithAChange) {
    list.AddChange(T("a"));
    list.BeginBlock();
    EXPECT_EQ(list.RealCount(), 1) << "only the caret item so far";
    list.AddChange(T("b"));
    EXPECT_EQ(list.RealCount(), 2);
    list.EndBlock();
    // Closing the block moves it from the open part of the count to the finished groups, so the
    // total stays at 2.
    EXPECT_EQ(list.RealCount(), 2);
}

TEST_F(UndoListTest, LockDropsUnforcedItems) {
    list.Lock();
    list.Lock();
    list.AddChange(T("dropped", &log));
    EXPECT_EQ(log, (Strings{"free dropped"})) << "freed at once";
    list.AddChange(T("forced"), true);
    EXPECT_EQ(Describe(list), (Strings{"forced"}));
    // Appending obeys the lock as well: the item is freed although the forced step could have
    // taken it.
    list.AppendToLastChange(T("appended", &log));
    EXPECT_EQ(log.back(), "free appended");
    list.Unlock();
    EXPECT_TRUE(list.IsLocked());
    list.Unlock();
    // If the count could fall below 0, the next Lock would only bring it back to 0 and IsLocked
    // would wrongly be false.
    list.Unlock();  // not below 0
    EXPECT_EQ(list.LockCount(), 0);
    list.Lock();
    EXPECT_TRUE(list.IsLocked());
    list.Unlock();
    list.AddChange(T("b"));
    EXPECT_EQ(list.GroupCount(), 2);
}

TEST_F(UndoListTest, TrimmingLowersTheMarkers) {
    struct Case {
        int32_t unmodified, saved;  // marked at these depths (-1/-2: not marked)
        int32_t unmodifiedAfter, savedAfter;
    } cases[] = {
        {1, 2, 0, 1},
        {0, 0, -1, -1},  // the saved state is gone, but a save happened
        {2, -2, 1, -2},
        {-1, 1, -1, 0},
    };
    for (const Case& c : cases) {
        TVorEditUndoList l;
        l.SetMaxUndoActions(2);
        // Depth 0 has to be marked before the first change; the loop marks the other depths right
        // after the change that reaches them.
        if (c.unmodified == 0) l.MarkTopAsUnmodified();
        if (c.saved == 0) l.MarkTopAsSaved();
        for (int depth = 1; depth <= 2; ++depth) {
            l.AddChange(T("x"));
            if (c.unmodified == depth) l.MarkTopAsUnmodified();
            if (c.saved == depth) l.MarkTopAsSaved();
        }
        EXPECT_FALSE(l.FullUndoImpossible());
        // The third group exceeds the maximum of 2, so the oldest goes and each marker that is set
        // moves down by one. An unmodified marker at 0 becomes -1, which means none, and an unset
        // saved marker stays at -2.
        l.AddChange(T("y"));
        EXPECT_EQ(l.GroupCount(), 2);
        EXPECT_TRUE(l.FullUndoImpossible());
        EXPECT_EQ(l.UnmodifiedMarker(), c.unmodifiedAfter);
        EXPECT_EQ(l.SavedMarker(), c.savedAfter);
        EXPECT_EQ(l.UnModifiedMarkerExists(), c.unmodifiedAfter >= 0);
        EXPECT_EQ(l.SavedMarkerExists(), c.savedAfter >= -1);
    }
}

TEST_F(UndoListTest, EndBlockDoesNotTrimButTheNextItemDoes) {
    list.SetMaxUndoActions(2);
    Step(1, 1, {"a"}, 2);
    Step(2, 2, {"b"}, 3);
    Step(3, 3, {"c"}, 4);
    EXPECT_EQ(list.GroupCount(), 3);
    EXPECT_FALSE(list.FullUndoImpossible());
    // This makes four groups with room for two, so "a" and "b" are both dropped in one go.
    list.AddChange(T("d"));
    EXPECT_EQ(Describe(list), (Strings{"@3,1 c @4,1", "d"}));
    EXPECT_TRUE(list.FullUndoImpossible());
}

TEST_F(UndoListTest, SetMaxUndoActionsTrimsAndTreatsNegativeAsZero) {
    for (int i = 0; i < 3; ++i) list.AddChange(T(std::to_string(i)));
    list.MarkTopAsSaved();
    // Drops two of three groups, so the saved marker goes from 3 to 1 and still names the top.
    list.SetMaxUndoActions(1);
    EXPECT_EQ(Describe(list), (Strings{"2"}));
    EXPECT_EQ(list.SavedMarker(), 1);
    list.SetMaxUndoActions(-5);
    EXPECT_EQ(list.MaxUndoActions(), 0);
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_EQ(list.SavedMarker(), 0);
    EXPECT_TRUE(list.IsTopMarkedAsSaved());
    // With a maximum of 0 the new group is dropped at once. The text has still moved on from the
    // saved state, so the marker goes from 0 to -1 and the top no longer matches it.
    list.AddChange(T("3"));
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_EQ(list.SavedMarker(), -1);
    EXPECT_EQ(gLiveUndoItems, 0);
}

TEST_F(UndoListTest, PopItemBelowAMarkerDropsIt) {
    // Going from two groups to one drops only markers at 2, since their state can no longer be
    // reached by undoing. Markers at 1 and 0 still name the top or a state below it.
    struct Case {
        int32_t markAt;
        int32_t unmodifiedAfter, savedAfter;  // after popping from 2 to 1 groups
    } cases[] = {{2, -1, -2}, {1, 1, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        TVorEditUndoList l;
        for (int depth = 0; depth <= 2; ++depth) {
            if (depth == c.markAt) {
                l.MarkTopAsUnmodified();
                l.MarkTopAsSaved();
            }
            if (depth < 2) l.AddChange(T("x"));
        }
        auto g = l.PopItem();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(Describe(*g), "x");
        EXPECT_EQ(l.UnmodifiedMarker(), c.unmodifiedAfter) << c.markAt;
        EXPECT_EQ(l.SavedMarker(), c.savedAfter) << c.markAt;
    }
}

TEST_F(UndoListTest, AppendToLastChange) {
    list.AppendToLastChange(T("nothing", &log));
    EXPECT_EQ(log, (Strings{"free nothing"})) << "no step to append to";

    Step(1, 1, {"a"}, 2);
    list.AppendToLastChange(T("t1"));
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a t1 @2,1"})) << "before the trailing caret";
    EXPECT_EQ(list.GetLastChange()->DebugString(), "t1");

    list.BeginBlock();
    // Only the opening caret is in the block so far, so the item goes to the newest finished group
    // instead.
    list.AppendToLastChange(T("t2"));  // the open group holds no change yet
    EXPECT_EQ(Describe(list), (Strings{"@1,1 a t1 t2 @2,1"}));
    list.AddChange(T("b"));
    list.AddChange(Caret(5));
    list.AppendToLastChange(T("t3"));
    EXPECT_EQ(Describe(list.OpenGroup()), "@2,1 b t3 @5,1");
    EXPECT_EQ(list.GetLastChange()->DebugString(), "t3");
    auto popped = list.PopLastChange();
    EXPECT_EQ(popped->DebugString(), "t3");
    EXPECT_EQ(Describe(list.OpenGroup()), "@2,1 b @5,1");
    list.EndBlock();
    // The block was never given a reason, so it stays separate although its first caret equals the
    // newest group's last one.
    EXPECT_EQ(list.GroupCount(), 2);
}

TEST_F(UndoListTest, AppendToLastChangeTrims) {
    list.SetMaxUndoActions(1);
    Step(1, 1, {"a"}, 2);
    Step(2, 2, {"b"}, 3);  // the list holds one group too many until the next item
    // No group is added by this call, yet it trims the surplus one: the item joins "b" and the
    // step "a" is dropped.
    list.AppendToLastChange(T("t"));
    EXPECT_EQ(Describe(list), (Strings{"@2,1 b t @3,1"}));
    EXPECT_TRUE(list.FullUndoImpossible());
}

TEST_F(UndoListTest, ClearKeepsBlockLockAndOpenGroup) {
    Step(1, 1, {"a"}, 2);
    // Drops the step, which raises FullUndoImpossible and so gives Clear a flag to reset; the
    // markers are then set at depth 0 for the same purpose.
    list.SetMaxUndoActions(0);
    list.MarkTopAsUnmodified();
    list.MarkTopAsSaved();
    list.SetMaxUndoActions(10);
    list.AddChange(T("b"));
    list.Lock();
    list.BeginBlock();
    list.AddChange(T("c"), true);
    list.Clear();
    EXPECT_EQ(list.GroupCount(), 0);
    EXPECT_FALSE(list.FullUndoImpossible());
    EXPECT_EQ(list.UnmodifiedMarker(), -1);
    EXPECT_EQ(list.SavedMarker(), -2);
    EXPECT_EQ(list.BlockCount(), 1);
    EXPECT_EQ(list.LockCount(), 1);
    EXPECT_EQ(Describe(list.OpenGroup()), "@2,1 c");
    list.Unlock();
    list.EndBlock();
    // The block closes normally after Clear. The caret has not moved since it began, so both ends
    // show the same position.
    EXPECT_EQ(Describe(list), (Strings{"@2,1 c @2,1"}));
}

TEST_F(UndoListTest, CaretUndoHandlersMayReplaceTheCaretItem) {
    Strings calls;
    int tagA = 0, tagB = 0;
    using Handler = TVorEditUpdateCaretUndoProcList::Method;
    list.CaretUndoHandlers().Add(Handler(this, &tagA, [&](std::unique_ptr<TVorEditUndoItem>& item, bool isBegin) {
        calls.push_back(std::string("A") + (isBegin ? "+" : "-") + (item ? item->DebugString() : "none"));
        // Handlers receive the item by reference, so this replacement is what the list stores:
        // column 10 as the opening caret and 20 as the closing one.
        item = Caret(isBegin ? 10 : 20);
    }));
    list.CaretUndoHandlers().Add(Handler(this, &tagB, [&](std::unique_ptr<TVorEditUndoItem>& item, bool isBegin) {
        calls.push_back(std::string("B") + (isBegin ? "+" : "-") + (item ? item->DebugString() : "none"));
    }));
    list.SetOnNeedCaretUndo(nullptr);
    list.BeginBlock();
    list.AddChange(T("a"));
    list.EndBlock();
    // B runs before A has set the item, so it sees none both times; in the order of registration
    // it would have seen "@10,1" and "@20,1".
    EXPECT_EQ(calls, (Strings{"B+none", "A+none", "B-none", "A-none"}))
        << "the most recently registered first, even without a provider";
    EXPECT_EQ(Describe(list), (Strings{"@10,1 a @20,1"}));
}

TEST_F(UndoListTest, DestroyingTheListFreesEverything) {
    {
        TVorEditUndoList l;
        l.AddChange(T("a"));
        // The block is left open on purpose, so the destructor has to free the items of the open
        // group as well as those of the finished one.
        l.BeginBlock();
        l.AddChange(T("b"));
        l.AddChange(Caret(1));
    }
    EXPECT_EQ(gLiveUndoItems, 0);
}

}  // namespace
}  // namespace vor
