// Block-type tree, fold ranges and the interning store.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <typeindex>
#include <vector>

#include "base/editor_types.h"
#include "highlight/fold_range.h"

namespace vor {
namespace {

TEST(FoldBlockTree, OneChildPerTypeAndParentLinks) {
    TVorCustomCodeFoldBlock root;
    TVorCustomCodeFoldBlock* a = root.GetChild(3);
    TVorCustomCodeFoldBlock* b = root.GetChild(1);
    EXPECT_EQ(root.GetChild(3), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(a->Parent(), &root);
    EXPECT_EQ(a->BlockType(), 3u);
    TVorCustomCodeFoldBlock* aa = a->GetChild(3);
    EXPECT_NE(aa, a);
    EXPECT_EQ(aa->Depth(), 2);
    // Types are ordered as unsigned values: a "negative" type is a large one.
    TVorCustomCodeFoldBlock* big = root.GetChild(static_cast<TVorFoldBlockType>(-1));
    EXPECT_EQ(big->BlockType(), std::numeric_limits<uintptr_t>::max());
    EXPECT_EQ(root.GetChild(static_cast<TVorFoldBlockType>(-1)), big);
}

TEST(FoldBlockTree, InitRootBlockTypeOnlyOnRoots) {
    TVorCustomCodeFoldBlock root;
    root.InitRootBlockType(7);
    EXPECT_EQ(root.BlockType(), 7u);
    try {
        root.GetChild(1)->InitRootBlockType(2);
        FAIL() << "a child accepted a root type";
    } catch (const EVorEditError& e) {
        EXPECT_STREQ(e.what(), "Attempt to modify a FoldBlock");
    }
}

TEST(FoldBlockTree, VeryDeepChainIsFreedWithoutRecursion) {
    auto root = std::make_unique<TVorCustomCodeFoldBlock>();
    TVorCustomCodeFoldBlock* b = root.get();
    for (int i = 0; i < 200000; ++i) b = b->GetChild(static_cast<TVorFoldBlockType>(i % 3));
    EXPECT_EQ(b->Depth(), 200000);
    root.reset();  // must not exhaust the stack
}

class TFoldRangeTest : public ::testing::Test {
protected:
    TVorCustomCodeFoldBlock root;
    TVorCustomHighlighterRange range;
    void SetUp() override { range.SetTopBlock(&root); }
};

TEST_F(TFoldRangeTest, AddAndPopTrackLevelsAndMinimums) {
    TVorCustomCodeFoldBlock* top = range.Add(1, true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top, root.GetChild(1));
    range.Add(2, false);
    EXPECT_EQ(range.NestLevel(), 2);
    EXPECT_EQ(range.FoldLevel(), 1);
    range.SetMinimumFoldLevel(1);
    range.SetMinimumNestLevel(2);
    range.Pop(false);
    EXPECT_EQ(range.NestLevel(), 1);
    EXPECT_EQ(range.MinimumNestLevel(), 1);
    EXPECT_EQ(range.FoldLevel(), 1);
    EXPECT_EQ(range.MinimumFoldLevel(), 1);
    range.Pop(true);
    EXPECT_EQ(range.TopBlock(), &root);
    EXPECT_EQ(range.FoldLevel(), 0);
    EXPECT_EQ(range.MinimumFoldLevel(), 0);
    EXPECT_EQ(range.MinimumNestLevel(), 0);
    // At the root nothing changes.
    range.Pop(true);
    EXPECT_EQ(range.TopBlock(), &root);
    EXPECT_EQ(range.NestLevel(), 0);
    EXPECT_EQ(range.FoldLevel(), 0);
}

class TLimitedRange : public TVorCustomHighlighterRange {
public:
    std::unique_ptr<TVorCustomHighlighterRange> NewInstance() const override {
        return std::make_unique<TLimitedRange>();
    }
    int32_t MaxFoldLevel() const override { return 100; }
};

TEST(FoldRange, MaxFoldLevelStopsPushing) {
    TVorCustomCodeFoldBlock root;
    TLimitedRange range;
    range.SetTopBlock(&root);
    for (int i = 0; i < 100; ++i) ASSERT_NE(range.Add(1, true), nullptr);
    TVorCustomCodeFoldBlock* top = range.TopBlock();
    EXPECT_EQ(range.Add(1, true), nullptr);
    EXPECT_EQ(range.Add(1, false), nullptr);  // the limit holds for blocks that do not fold, too
    EXPECT_EQ(range.TopBlock(), top);
    EXPECT_EQ(range.FoldLevel(), 100);
    EXPECT_EQ(range.NestLevel(), 100);
}

TEST_F(TFoldRangeTest, SaturatedCountersPushNothing) {
    range.SetFoldLevel(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(range.Add(1, true), nullptr);
    EXPECT_NE(range.Add(1, false), nullptr);  // the nest level still has room
    range.SetNestLevel(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(range.Add(1, false), nullptr);
}

TEST_F(TFoldRangeTest, CompareIsATotalOrderOverAllFields) {
    TVorCustomHighlighterRange other;
    other.Assign(&range);
    EXPECT_EQ(range.Compare(other), 0);

    // RangeType: the larger one sorts first.
    other.SetRangeType(5);
    EXPECT_EQ(other.Compare(range), -1);
    EXPECT_EQ(range.Compare(other), 1);
    other.Assign(&range);

    // The top block by address, smaller first.
    TVorCustomCodeFoldBlock* c1 = root.GetChild(1);
    TVorCustomCodeFoldBlock* c2 = root.GetChild(2);
    TVorCustomCodeFoldBlock* lo = c1 < c2 ? c1 : c2;
    TVorCustomCodeFoldBlock* hi = c1 < c2 ? c2 : c1;
    range.SetTopBlock(lo);
    other.SetTopBlock(hi);
    EXPECT_EQ(range.Compare(other), -1);
    other.Assign(&range);

    // Levels in the order MinimumNest, Nest, MinimumFold, Fold; extreme
    // values must not overflow.
    struct Case {
        void (TVorCustomHighlighterRange::*set)(int32_t);
    };
    const Case cases[] = {{&TVorCustomHighlighterRange::SetMinimumNestLevel},
                          {&TVorCustomHighlighterRange::SetNestLevel},
                          {&TVorCustomHighlighterRange::SetMinimumFoldLevel},
                          {&TVorCustomHighlighterRange::SetFoldLevel}};
    for (const Case& c : cases) {
        TVorCustomHighlighterRange a, b;
        (a.*c.set)(std::numeric_limits<int32_t>::min());
        (b.*c.set)(std::numeric_limits<int32_t>::max());
        EXPECT_EQ(a.Compare(b), -1);
        EXPECT_EQ(b.Compare(a), 1);
    }
    // An earlier field decides before a later one.
    TVorCustomHighlighterRange a, b;
    a.SetMinimumNestLevel(1);
    b.SetFoldLevel(9);
    EXPECT_EQ(a.Compare(b), 1);
}

TEST(FoldRange, AssignNullClearsAndCreateFromCopies) {
    TVorCustomCodeFoldBlock root;
    TVorCustomHighlighterRange r;
    r.SetTopBlock(&root);
    r.Add(4, true);
    r.SetRangeType(3);
    auto copy = TVorCustomHighlighterRange::CreateFrom(r);
    EXPECT_EQ(copy->Compare(r), 0);
    r.Assign(nullptr);
    EXPECT_EQ(r.TopBlock(), nullptr);
    EXPECT_EQ(r.FoldLevel() + r.NestLevel() + static_cast<int32_t>(r.RangeType()), 0);
}

class TForgetfulRange : public TVorCustomHighlighterRange {};  // does not override NewInstance

TEST(FoldRange, CreateFromRejectsAClassThatMakesAnotherClass) {
    TForgetfulRange r;
    EXPECT_THROW(TVorCustomHighlighterRange::CreateFrom(r), EVorEditError);
}

struct TStoreOwnerA {};
struct TStoreOwnerB {};

TEST(RangeStore, InternsEqualStatesOnceAndLivesWhileReferenced) {
    const int32_t before = TVorCustomHighlighterRanges::StoreCount();
    {
        TVorRangeStoreRef a1 = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerA));
        TVorRangeStoreRef a2 = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerA));
        TVorRangeStoreRef b = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerB));
        EXPECT_EQ(a1.Get(), a2.Get());
        EXPECT_NE(a1.Get(), b.Get());
        EXPECT_EQ(a1->RefCount(), 2);
        EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), before + 2);

        TVorCustomCodeFoldBlock root;
        TVorCustomHighlighterRange work;
        work.SetTopBlock(&root);
        work.Add(1, true);
        const TVorCustomHighlighterRange* s1 = a1->GetEqual(&work);
        EXPECT_NE(s1, &work);  // a copy is interned, not the working object
        EXPECT_EQ(s1->Compare(work), 0);
        work.Pop(true);
        work.Add(1, true);
        EXPECT_EQ(a1->GetEqual(&work), s1);  // equal again: the same object
        work.SetRangeType(2);
        const TVorCustomHighlighterRange* s2 = a1->GetEqual(&work);
        EXPECT_NE(s2, s1);
        EXPECT_EQ(a1->Count(), 2);
        EXPECT_EQ(a1->GetEqual(nullptr), nullptr);
        EXPECT_EQ(b->Count(), 0);

        // Interned ranges of a descendant class keep their class.
        TLimitedRange limited;
        const auto* s3 = a1->GetEqual(&limited);
        EXPECT_NE(dynamic_cast<const TLimitedRange*>(s3), nullptr);

        a2.Reset();
        EXPECT_EQ(a1->RefCount(), 1);
        EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), before + 2);
    }
    // The last holders are gone: the stores (and their ranges) are freed.
    EXPECT_EQ(TVorCustomHighlighterRanges::StoreCount(), before);
    TVorRangeStoreRef again = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerA));
    EXPECT_EQ(again->Count(), 0);
}

TEST(RangeStore, AStateFreedAfterItsLastLineIsInternedAfreshWhenItComesBack) {
    struct TStoreOwnerC {};
    TVorRangeStoreRef store = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerC));
    store->SetReleasesUnused(true);
    TVorCustomCodeFoldBlock root;
    TVorCustomHighlighterRange work;
    work.SetTopBlock(&root);
    work.SetRangeType(7);
    const TVorCustomHighlighterRange* first = store->GetEqual(&work);
    EXPECT_EQ(store->GetEqual(&work), first);  // asked twice in a row: the same state
    store->AddLineReference(first);
    store->ReleaseLineReference(first);  // the last line let go: freed
    EXPECT_EQ(store->Count(), 0);
    // The state answered last is gone; an equal one is interned again.
    const TVorCustomHighlighterRange* again = store->GetEqual(&work);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Compare(work), 0);
    EXPECT_EQ(store->Count(), 1);
    work.SetRangeType(8);
    const TVorCustomHighlighterRange* other = store->GetEqual(&work);
    EXPECT_EQ(other->RangeType(), 8u);
    EXPECT_EQ(store->Count(), 1);  // the unstored fresh state made way
}

TEST(RangeStore, StatesAskedBackAndForthAreFoundAndFreedOnesNeverReturned) {
    struct TStoreOwnerD {};
    TVorRangeStoreRef store = TVorCustomHighlighterRanges::AcquireRangeStore(typeid(TStoreOwnerD));
    store->SetReleasesUnused(true);
    TVorCustomCodeFoldBlock root;
    TVorCustomHighlighterRange work;
    work.SetTopBlock(&root);
    auto ask = [&](uintptr_t type) {
        work.SetRangeType(type);
        const TVorCustomHighlighterRange* state = store->GetEqual(&work);
        EXPECT_EQ(state->Compare(work), 0) << type;
        return state;
    };
    // Twenty states, each held by a line.
    std::vector<const TVorCustomHighlighterRange*> held;
    for (uintptr_t t = 1; t <= 20; ++t) {
        held.push_back(ask(t));
        store->AddLineReference(held.back());
    }
    // Asked again in another order: the same objects.
    for (uintptr_t t : {20u, 17u, 3u, 9u, 1u, 12u}) EXPECT_EQ(ask(t), held[t - 1]);
    // Every other one loses its line and is freed; asking for it makes a
    // new state (a freed one would be caught as a use after free).
    for (uintptr_t t = 2; t <= 20; t += 2) store->ReleaseLineReference(held[t - 1]);
    EXPECT_EQ(store->Count(), 10);
    for (uintptr_t t = 1; t <= 20; ++t) {
        const TVorCustomHighlighterRange* state = ask(t);
        if (t % 2 == 1) {
            EXPECT_EQ(state, held[t - 1]);  // still held by its line
        } else {
            store->AddLineReference(state);
            held[t - 1] = state;
        }
    }
    EXPECT_EQ(store->Count(), 20);
    for (const TVorCustomHighlighterRange* state : held) store->ReleaseLineReference(state);
    EXPECT_EQ(store->Count(), 0);
}

}  // namespace
}  // namespace vor
