// Fold configurations and the node list on its own (filled by hand).

#include <gtest/gtest.h>

#include "base/range_error.h"
#include "highlight/fold_config.h"

namespace vor {
namespace {

using TModes = TVorCustomFoldConfigModes;

TEST(FoldConfig, NewConfigs) {
    TVorCustomFoldConfig plain;
    EXPECT_FALSE(plain.Enabled());
    EXPECT_TRUE(plain.IsEssential());
    EXPECT_EQ(plain.SupportedModes(), TModes{fmFold});
    EXPECT_EQ(plain.Modes(), TModes{fmFold});
    EXPECT_EQ(plain.FoldActions().Bits(), 0x0Cu);

    // The modes are not narrowed to the supported ones at construction.
    TVorCustomFoldConfig withModes(TModes{fmHide}, false);
    EXPECT_FALSE(withModes.IsEssential());
    EXPECT_EQ(withModes.Modes(), TModes{fmFold});
}

// A mode contributes fixed action bits, and the bits of several modes are OR-ed. Fold gives 0x0C
// and hide gives 0x14, so the two share 0x04; with 0x800 for markup and 0x1000 for outline, the
// full set comes to 0x181C, less than the plain sum because of the shared bit.
TEST(FoldConfig, ModesGiveActionBits) {
    struct Case {
        TModes supported, set, modes;
        uint32_t actions;
    };
    const TModes all{fmFold, fmHide, fmMarkup, fmOutline};
    // In the first row markup is requested but not supported, so SetModes drops it and only the
    // bits of hide remain.
    const Case cases[] = {
        {{fmFold, fmHide}, {fmHide, fmMarkup}, {fmHide}, 0x14},
        {all, {fmFold}, {fmFold}, 0x0C},
        {all, {fmMarkup}, {fmMarkup}, 0x800},
        {all, {fmOutline}, {fmOutline}, 0x1000},
        {all, all, all, 0x181C},
        {all, {}, {}, 0},
    };
    for (const Case& c : cases) {
        TVorCustomFoldConfig config(c.supported, true);
        config.SetModes(c.set);
        EXPECT_EQ(config.Modes(), c.modes);
        EXPECT_EQ(config.FoldActions().Bits(), c.actions);
        // The free function must give the same bits as the config's own setter path.
        EXPECT_EQ(FoldActionsOfModes(c.modes).Bits(), c.actions);
    }
}

// The call counter is never reset, so an expectation that repeats the previous count proves that
// the step before it reported nothing.
TEST(FoldConfig, ChangesAreReportedOncePerChange) {
    TVorCustomFoldConfig config;
    int calls = 0;
    TVorObject* sender = nullptr;
    static const char tag = 0;
    config.SetOnChange(TVorNotifyEvent(&config, &tag, [&](TVorObject* s) {
        ++calls;
        sender = s;
    }));
    config.SetEnabled(false);  // unchanged
    config.SetModes({fmFold, fmHide});  // narrowed to [fmFold]: unchanged
    EXPECT_EQ(calls, 0);
    config.SetEnabled(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &config);
    // Narrowing the supported modes to none empties the modes: one report.
    config.SetSupportedModes({});
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(config.Modes().Empty());
    EXPECT_TRUE(config.FoldActions().Empty());
    // Widening them again does not bring modes back.
    config.SetSupportedModes({fmFold});
    // The supported set did change here, but Modes stayed empty, so no report is due.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(config.Modes().Empty());
}

// Source differs from a default config in the compared properties, so a property that Assign
// skipped would show. The target keeps its own essential flag, true by default, although the
// source has false.
TEST(FoldConfig, AssignCopiesAllButTheEssentialFlag) {
    TVorCustomFoldConfig source(TModes{fmFold, fmHide, fmMarkup}, false);
    source.SetEnabled(true);
    source.SetModes({fmHide, fmMarkup});
    TVorCustomFoldConfig target;
    target.Assign(source);
    EXPECT_TRUE(target.Enabled());
    EXPECT_EQ(target.SupportedModes(), (TModes{fmFold, fmHide, fmMarkup}));
    EXPECT_EQ(target.Modes(), (TModes{fmHide, fmMarkup}));
    EXPECT_EQ(target.FoldActions().Bits(), 0x814u);
    EXPECT_TRUE(target.IsEssential());
}

// A list filled by hand, as a highlighter fills it while collecting.
class TNodeListTest : public ::testing::Test {
protected:
    TVorFoldNodeInfoListRef list{new TVorFoldNodeInfoList()};

    // Builds a node one column wide. Two nodes built with the same startX therefore stand for the
    // same token.
    static TVorFoldNode Node(int32_t startX, TVorFoldActions actions, int32_t group = 1) {
        TVorFoldNode n;
        n.StartX = startX;
        n.EndX = startX + 1;
        n.Actions = actions;
        n.Group = group;
        return n;
    }
    // Start columns are 0, 2, 4, 6 and 8, twice the index, which shows which node a deletion
    // removed. ClearNodes comes first so that the helper can be called again within a test, and
    // because a new list counts -1 rather than 0.
    void AddFive() {
        list->ClearNodes();
        for (int32_t i = 0; i < 5; ++i) list->Add(Node(i * 2, {fnaOpen}));
    }
};

// A count of -1 means the list has not been filled, unlike 0 for a list that was cleared. Reading
// an item then yields a node with Index -1 instead of throwing.
TEST_F(TNodeListTest, NewListIsNotValid) {
    EXPECT_FALSE(list->Valid());
    EXPECT_EQ(list->Line(), -1);
    EXPECT_EQ(list->Count(), -1);
    EXPECT_EQ(list->CountAll(), -1);
    EXPECT_EQ(list->GetItem(0).Index, -1);
    list->SetLine(-3);  // negative: nothing happens (no highlighter needed)
    EXPECT_FALSE(list->Valid());
}

TEST_F(TNodeListTest, DeleteRenumbers) {
    AddFive();
    // An index of -1 deletes the last node, here the one starting at 8.
    list->Delete(-1);
    ASSERT_EQ(list->CountAll(), 4);
    EXPECT_EQ(list->GetItem(3).StartX, 6);
    AddFive();
    list->Delete(2);
    ASSERT_EQ(list->CountAll(), 4);
    const int32_t starts[] = {0, 2, 6, 8};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->GetItem(i).AllIndex, i);
        EXPECT_EQ(list->GetItem(i).StartX, starts[i]);
    }
    list->Delete(0);
    EXPECT_EQ(list->GetItem(0).StartX, 2);
    // Three nodes are left, so 3 is the first index past the end.
    EXPECT_THROW(list->Delete(3), ERangeError);
    list->ClearNodes();
    list->Delete(-1);  // nothing to delete
    EXPECT_EQ(list->CountAll(), 0);
}

TEST_F(TNodeListTest, GrowsByDoublingAndShrinksWhenCleared) {
    list->ClearNodes();
    EXPECT_EQ(list->Capacity(), 0);
    list->Add(Node(0, {fnaOpen}));
    EXPECT_EQ(list->Capacity(), 8);
    for (int32_t i = 1; i < 8; ++i) list->Add(Node(i, {fnaOpen}));
    // The eighth node fills the array and doubles it at once. In the same way 16 nodes lead to 32
    // entries and 32 nodes to 64, which still holds at 40.
    EXPECT_EQ(list->Capacity(), 16);  // always one entry to spare
    for (int32_t i = 8; i < 40; ++i) list->Add(Node(i, {fnaOpen}));
    EXPECT_EQ(list->CountAll(), 40);
    EXPECT_EQ(list->Capacity(), 64);
    EXPECT_EQ(list->LastItemPointer()->StartX, 39);
    // Index 40 lies within the capacity of 64 but past the last node: the count is the limit.
    EXPECT_EQ(list->ItemPointer(40), nullptr);
    EXPECT_EQ(list->ItemPointer(-1), nullptr);
    list->ClearNodes();
    EXPECT_EQ(list->Capacity(), 8);
    EXPECT_EQ(list->LastItemPointer(), nullptr);
}

// The flag goes on both nodes of a pair, so adding the opening node also changes the closing node
// already in the list.
TEST_F(TNodeListTest, SameTokenCloseOpenNeedsTheSameToken) {
    list->ClearNodes();
    list->Add(Node(3, {fnaClose}));
    list->Add(Node(3, {fnaOpen}));
    list->Add(Node(5, {fnaClose}));
    list->Add(Node(6, {fnaOpen}));  // another token
    list->Add(Node(6, {fnaOpen}));  // the node before does not close
    const bool expected[] = {true, true, false, false, false};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list->GetItem(i).Actions.Contains(fnaSameTokenCloseOpen), expected[i]) << i;
}

TEST_F(TNodeListTest, FilterRunsOnlyAsFarAsNeededAndSeesLaterNodes) {
    list->ClearNodes();
    list->Add(Node(0, {fnaOpen}, 1));
    list->Add(Node(1, {fnaClose}, 2));
    list->Add(Node(2, {fnaOpen}, 2));
    list->SetGroupFilter(2);
    EXPECT_EQ(list->GetItem(0).StartX, 1);
    // Both filters apply together, and setting one restarts the filtering: item 0 was the closing
    // node at column 1 and is now the opening node at column 2.
    list->SetActionFilter({fnaOpen});
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0).StartX, 2);
    // A node added later (a descendant still collecting) is seen.
    list->Add(Node(3, {fnaOpen}, 2));
    EXPECT_EQ(list->Count(), 2);
    // GetItem takes a position among the filtered nodes, while AllIndex keeps the position in the
    // whole list.
    EXPECT_EQ(list->GetItem(1).AllIndex, 3);
    // A node changed in place before filtering is seen with its change.
    list->ClearFilter();
    list->ItemPointer(0)->Group = 2;
    list->SetGroupFilter(2);
    // The count of four includes the closing node, so ClearFilter has dropped the action filter
    // too.
    EXPECT_EQ(list->Count(), 4);
    // Clear drops nodes and filters.
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->GroupFilter(), 0);
    EXPECT_TRUE(list->ActionFilter().Empty());
}

TEST_F(TNodeListTest, ReferencesKeepTheListAlive) {
    EXPECT_EQ(list->RefCount(), 1);
    TVorFoldNodeInfoListRef second = list;
    EXPECT_EQ(list->RefCount(), 2);
    // Only the fixture's reference goes; the calls through the second one below still need the
    // list.
    list.Reset();
    EXPECT_EQ(second->RefCount(), 1);
    second->ClearNodes();
    EXPECT_EQ(second->Count(), 0);
}

}  // namespace
}  // namespace vor
