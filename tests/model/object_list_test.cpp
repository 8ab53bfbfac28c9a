/*
 * Checks how a TVorObjectList and its items share ownership, order and change reports. The fixture
 * counts the list's change reports, and the test item counts its live instances, so a test can
 * compare three things after a step: the order of the entries, the number of reports and the
 * number of items still alive. Creating an item reports as well, so tests that count the reports
 * of a later step set the counter back to zero first. The last test shares items between two lists
 * and destroys them in four different orders, ending with no live item each time.
 */
#include "model/object_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/range_error.h"

namespace vor {
namespace {

// An item with a priority (falling back to the address order on a tie, as
// the overview providers do) that counts its live instances.
class PrioItem : public TVorObjectListItem {
public:
    // The body runs after the base constructor has returned. If the base throws, neither this
    // increment nor the destructor's decrement happens, so the count stays balanced.
    PrioItem(TVorObject* owner, int prio, int* live) : TVorObjectListItem(owner), prio_(prio), live_(live) {
        ++*live_;
    }
    ~PrioItem() override { --*live_; }
    // Orders by the difference of the priorities: 5 against 3 gives 2, so the smaller priority
    // comes first. The subtraction needs priorities small enough not to overflow.
    int32_t Compare(const TVorObjectListItem* other) const override {
        // The cast yields null for a null pointer or another item type, and the comparison then
        // falls through to the base class.
        const auto* o = dynamic_cast<const PrioItem*>(other);
        if (o != nullptr && o->prio_ != prio_) return prio_ - o->prio_;
        return TVorObjectListItem::Compare(other);
    }
    const char* ClassName() const override { return "PrioItem"; }
    int prio_;
    bool initRan_ = false;

protected:
    // A virtual call made from the base constructor would not reach this override, so a set flag
    // proves that Init ran on the finished object.
    void Init() override { initRan_ = true; }

private:
    int* live_;
};

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<TVorObjectList>(&owner);
        // During list.reset() the unique_ptr is already null, so a report sent while the list is
        // being destroyed would fail the sender check.
        list->SetOnChange(TVorNotifyEvent(this, &tag, [this](TVorObject* sender) {
            EXPECT_EQ(sender, list.get());
            ++changes;
        }));
    }
    // The returned pointer does not pass ownership: the item belongs to the list it was created
    // in, which is the fixture's list when none is given.
    PrioItem* Make(int prio, TVorObjectList* l = nullptr) {
        return TVorObjectListItem::Create<PrioItem>(l != nullptr ? l : list.get(), prio, &live);
    }
    std::vector<int> Prios(const TVorObjectList& l) const {
        std::vector<int> out;
        for (int32_t i = 0; i < l.Count(); ++i) out.push_back(static_cast<PrioItem*>(l.Items(i))->prio_);
        return out;
    }

    TVorObject owner;
    // Declared after the owner it is constructed with, so it is destroyed before that owner.
    std::unique_ptr<TVorObjectList> list;
    int changes = 0;
    int live = 0;
    // Its address is what counts, as part of the event; the value is not read.
    char tag = 0;
};

TEST_F(ObjectListTest, ItemsRegisterOnCreationAndLeaveOnDestruction) {
    PrioItem* a = Make(1);
    PrioItem* b = Make(2);
    EXPECT_TRUE(a->initRan_);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Owner(), &owner);
    EXPECT_EQ(a->List(), list.get());
    EXPECT_EQ(a->GetParentComponent(), list.get());
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(changes, 2);
    delete a;  // silent: a destructor reports nothing
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(changes, 2);
    list->FreeItem(b);  // the reporting way
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(live, 0);
}

TEST_F(ObjectListTest, OwnerThatIsNoListIsAnInvalidCast) {
    TVorObject notAList;
    EXPECT_THROW(TVorObjectListItem::Create<PrioItem>(&notAList, 1, &live), std::bad_cast);
    // A null owner ends in the same exception as an owner of the wrong type.
    EXPECT_THROW(TVorObjectListItem::Create<PrioItem>(nullptr, 1, &live), std::bad_cast);
    EXPECT_EQ(live, 0);
}

TEST_F(ObjectListTest, SettingTheIndexClampsIntoTheList) {
    Make(1);
    Make(2);
    PrioItem* c = Make(3);
    struct Case {
        int32_t index;
        std::vector<int> order;
    };
    // The cases share one list, so each starts from the order the previous one left. Index -5
    // becomes 0, 1000 becomes the last index 2, and 1 is taken as it is.
    const Case cases[] = {{-5, {3, 1, 2}}, {1000, {1, 2, 3}}, {1, {1, 3, 2}}};
    for (const Case& k : cases) {
        c->SetIndex(k.index);
        EXPECT_EQ(Prios(*list), k.order) << k.index;
    }
}

TEST_F(ObjectListTest, SortedListKeepsOrderAndRefusesMoves) {
    Make(5);
    Make(1);
    list->SetSorted(true);
    EXPECT_EQ(Prios(*list), (std::vector<int>{1, 5}));
    changes = 0;
    PrioItem* c = TVorObjectListItem::Create<PrioItem>(list.get(), 3, &live);
    EXPECT_EQ(c->Index(), 1);  // sorted in between
    EXPECT_EQ(changes, 1);
    // Add answers where the item was appended, not where sorting put it.
    auto* unlisted = new PrioItem(list.get(), 0, &live);
    // Create returns the item, so new and Add are used here to see the index. Three entries are
    // present, hence 3, while priority 0 then sorts to the front.
    EXPECT_EQ(list->Add(unlisted), 3);
    EXPECT_EQ(unlisted->Index(), 0);
    EXPECT_THROW(list->Move(0, 1), std::runtime_error);
    EXPECT_THROW(c->SetIndex(0), std::runtime_error);
    // Both refused moves must leave the order untouched.
    EXPECT_EQ(Prios(*list), (std::vector<int>{0, 1, 3, 5}));
}

TEST_F(ObjectListTest, EqualKeysKeepTheirOrderAndFallBackToAddresses) {
    PrioItem* a = Make(1);
    PrioItem* b = Make(1);
    // Which item has the lower address is up to the allocator, so the expected sign is worked out
    // from the pointers.
    EXPECT_EQ(a->Compare(b), a < b ? -1 : 1);
    EXPECT_EQ(a->Compare(a), 0);
    list->SetSorted(true);
    EXPECT_EQ(list->Items(0), a < b ? a : b);
}

TEST_F(ObjectListTest, ClearReportsOnceAfterTheItemsRemovals) {
    Make(1);
    Make(2);
    Make(3);
    changes = 0;
    std::vector<int32_t> countsSeen;
    list->SetOnChange(TVorNotifyEvent(this, &tag, [&](TVorObject*) { countsSeen.push_back(list->Count()); }));
    list->Clear();
    // The three removals report with the count already lowered, giving 2, 1 and 0. The second 0 is
    // the report of Clear itself.
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{2, 1, 0, 0}));
    EXPECT_EQ(live, 0);
}

TEST_F(ObjectListTest, DeleteKeepsTheItemOwnedUntilTheListGoes) {
    Make(1);
    // Delete takes away the entry but not the object, which is why one instance is still alive
    // until the list is reset.
    list->Delete(0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(live, 1);
    EXPECT_THROW(list->Delete(0), ERangeError);
    list.reset();
    EXPECT_EQ(live, 0);
}

TEST_F(ObjectListTest, StreamingHelpersWalkTheEntries) {
    Make(1);
    Make(2);
    std::vector<int> seen;
    // The second argument is the root: entries are handed out when it is the list itself.
    list->GetChildren([&](TVorObjectListItem* i) { seen.push_back(static_cast<PrioItem*>(i)->prio_); }, list.get());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    list->GetChildren([&](TVorObjectListItem*) { seen.push_back(-1); }, &owner);  // another root: nothing
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(list->GetChildOwner(), list.get());
    changes = 0;
    list->SetChildOrder(list->Items(1), 0);
    EXPECT_EQ(Prios(*list), (std::vector<int>{2, 1}));
    EXPECT_EQ(changes, 2);  // the move and the order change
    list->Items(0)->SetName("Marks");
    EXPECT_EQ(list->Items(0)->DescriptiveText(), "Marks (PrioItem)");
}

// Assign shares items; each list frees only what it owns, and an item gone
// leaves every list that held it. Every destruction order, under ASan.
TEST_F(ObjectListTest, AssignedListsNeverFreeASharedItemTwice) {
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        auto src = std::make_unique<TVorObjectList>(&owner);
        auto dst = std::make_unique<TVorObjectList>(&owner);
        PrioItem* a = Make(1, src.get());
        PrioItem* b = Make(2, src.get());
        Make(9, dst.get());  // dst's own item, dropped from its entries by Assign
        dst->Assign(*src);
        EXPECT_EQ(Prios(*dst), (std::vector<int>{1, 2}));
        EXPECT_FALSE(dst->Owns(a));
        // Items 1 and 2 belong to src. Item 9 has lost its entry in dst but is still owned by it,
        // which makes three.
        EXPECT_EQ(live, 3);
        switch (order) {
            case 0:  // source first: dst's entries of its items go with them
                src.reset();
                EXPECT_EQ(dst->Count(), 0);
                // The survivor is item 9, freed with dst.
                EXPECT_EQ(live, 1);
                dst.reset();
                break;
            case 1:  // target first: the shared items stay with the source
                dst.reset();
                EXPECT_EQ(Prios(*src), (std::vector<int>{1, 2}));
                EXPECT_EQ(live, 2);
                src.reset();
                break;
            case 2:  // a shared item first
                delete a;
                EXPECT_EQ(Prios(*src), (std::vector<int>{2}));
                EXPECT_EQ(Prios(*dst), (std::vector<int>{2}));
                dst->Clear();  // drops the shared entry, frees nothing of src
                EXPECT_EQ(Prios(*src), (std::vector<int>{2}));
                // Item 1 is deleted, so item 2 in src and the unlisted item 9 in dst remain.
                EXPECT_EQ(live, 2);
                src.reset();
                dst.reset();
                break;
            case 3:  // the target clears and frees through FreeItem
                // FreeItem destroys b although src owns it, and src loses its entry too.
                dst->FreeItem(b);
                EXPECT_EQ(Prios(*src), (std::vector<int>{1}));
                src->Clear();
                EXPECT_EQ(dst->Count(), 0);
                dst.reset();
                src.reset();
                break;
        }
        EXPECT_EQ(live, 0);
    }
}

}  // namespace
}  // namespace vor
