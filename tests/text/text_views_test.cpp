// Linked text views and the views manager: which layer serves each group of
// operations, relinking, display view threading and handler bookkeeping.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/edit_strings_linked.h"
#include "text/test_layers.h"
#include "text/text_views_manager.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using test::TVectorLines;
using namespace test;

// Checks how calls, handlers and update brackets travel through a stack of linked layers down to a
// line store. The fixture builds the stack from the bottom up through the manager, which owns the
// layers and relinks them, while the tests keep raw pointers into it. Handlers added on a layer
// end up registered at the store, so adding up its counts over the notification reasons shows a
// lost or doubled registration. Layers report what reached them through call counters, the store
// through its logs. Some tests use their own manager or a bare layer to reach the states without
// views, buffer or lower lines.
int32_t TotalHandlers(const TVectorLines& lines) {
    int32_t n = 0;
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) n += lines.HandlerCount(NotifyReasonFromInt(r));
    return n;
}

// The stack of the editor: store, trimmer-like, double-width-like,
// right-to-left-like and one more on top.
class ViewStackTest : public ::testing::Test {
protected:
    // The callback writes to tops and the manager is given the address of store, so both must be
    // declared before manager: they are then built before it and destroyed after it. The four adds
    // each report a top view, which leaves four entries in tops before a test body starts.
    ViewStackTest()
        : manager(&store, TVorTopViewChangedEvent(this, &tag, [this](TVorEditStrings* top) { tops.push_back(top); })) {
        store.Add("abc");
        edit = Add<TEditLayer>();
        width = Add<TWidthLayer>();
        step = Add<TWidthStepLayer>();
        top = Add<TCountMapLayer>();
    }
    template <class T>
    T* Add() {
        return static_cast<T*>(manager.AddTextView(std::make_unique<T>()));
    }

    char tag = 0;
    std::vector<TVorEditStrings*> tops;
    TVectorLines store;
    TVorTextViewsManager manager;
    TEditLayer* edit = nullptr;
    TWidthLayer* width = nullptr;
    TWidthStepLayer* step = nullptr;
    TCountMapLayer* top = nullptr;
};

TEST_F(ViewStackTest, GroupTargetsAreTheNearestImplementingLayerBelow) {
    TVorEditStrings* s = &store;
    struct Row {
        TVorEditStringsLinked* layer;
        TVorEditStrings* lower;
        // edit, state, stepping, widths, mapping, notifications
        std::array<TVorEditStrings*, kLinkedGroupCount> targets;
    };
    // A row differs from the one above only where the layer below it implements a group: width
    // finds edit in the first column, step finds width in the fourth, and top finds step in the
    // third and fourth. The store fills the columns that no lower layer claims.
    const std::vector<Row> rows = {
        {edit, s, {s, s, s, s, s, s}},
        {width, edit, {edit, s, s, s, s, s}},
        {step, width, {edit, s, s, width, s, s}},
        {top, step, {edit, s, step, step, s, s}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        EXPECT_EQ(rows[i].layer->LowerLines(), rows[i].lower);
        // g is both the enum value and the column of targets, so the columns have to stand in the
        // order of the enum.
        for (int32_t g = 0; g < kLinkedGroupCount; ++g) {
            SCOPED_TRACE("group " + std::to_string(g));
            EXPECT_EQ(rows[i].layer->GroupTarget(static_cast<TVorLinkedGroup>(g)), rows[i].targets[static_cast<size_t>(g)]);
        }
    }
    // A layer above Count's overrider takes it as its state target.
    auto* plain = Add<TPlainLayer>();
    EXPECT_EQ(plain->GroupTarget(lgState), top);
    EXPECT_EQ(plain->GroupTarget(lgViewMapping), top);
    EXPECT_EQ(plain->GroupTarget(lgEdit), edit);
    EXPECT_EQ(plain->GroupTarget(lgNotifications), s);
}

TEST_F(ViewStackTest, CallsSkipLayersThatOnlyPassThemOn) {
    std::vector<uint8_t> widths;
    // The call starts at top, whose widths target is step, and goes on to width and the store. The
    // store gives one cell per character, so 1 + 1 + 1 makes the 3 seen for both bytes. A layer
    // reached twice would raise the sum and its own counter.
    top->GetPhysicalCharWidthsOfText(widths, "ab", 2, 0);
    // Both width layers added one cell; each was asked once.
    EXPECT_EQ(widths, (std::vector<uint8_t>{3, 3}));
    EXPECT_EQ(step->WidthCalls, 1);
    EXPECT_EQ(width->WidthCalls, 1);
    EXPECT_EQ(store.WidthCalls(), 1);

    EXPECT_EQ(top->DoBytePosAddChars("abc", 1, 1, 0), 2);
    EXPECT_EQ(step->StepCalls, 1);

    top->EditInsert(1, 1, "x");
    EXPECT_EQ(edit->Inserts, 1);
    EXPECT_EQ(store.GetString(0), "xabc");

    // The view mapping of a layer above the mapping layer is that layer's.
    auto* plain = Add<TPlainLayer>();
    EXPECT_EQ(plain->TextToViewIndex(1), 101);
    EXPECT_EQ(top->ViewToTextIndex(7), 7);
    // Operations outside the groups go to the layer right below.
    EXPECT_EQ(plain->GetCount(), 1);
    EXPECT_EQ(plain->GetString(0), "xabc");
}

TEST_F(ViewStackTest, TopViewIsReportedAfterEveryRelink) {
    ASSERT_EQ(tops.size(), 4u);
    EXPECT_EQ(tops.back(), top);
    auto* plain = Add<TPlainLayer>();
    EXPECT_EQ(tops.back(), plain);
    EXPECT_EQ(manager.TopView(), plain);
    // The constructor accounts for four reports, the plain layer for the fifth and this call for
    // the sixth, although the top view stays the same object: the report follows the relink, not a
    // change of top.
    manager.ReconnectViews();
    EXPECT_EQ(tops.size(), 6u);
    // A layer put first is linked on the store, and the old first lies on it.
    auto* first = static_cast<TPlainLayer*>(manager.AddTextView(std::make_unique<TPlainLayer>(), true));
    // The new bottom layer takes index 0 and moves the other five up by one, so valid indexes run
    // from 0 to 5 and 6 is out of range.
    EXPECT_EQ(first->LowerLines(), &store);
    EXPECT_EQ(edit->LowerLines(), first);
    EXPECT_EQ(manager.TextView(0), first);
    EXPECT_EQ(manager.Count(), 6);
    EXPECT_EQ(tops.back(), plain);
    EXPECT_THROW(manager.TextView(6), ERangeError);
}

TEST(TextViewsManager, WithoutViewsTheTopViewIsNeverReported) {
    TVectorLines a, b;
    int32_t calls = 0;
    char tag = 0;
    TVorTextViewsManager manager(&a, TVorTopViewChangedEvent(&manager, &tag, [&](TVorEditStrings*) { ++calls; }));
    // Both calls relink an empty stack. There is no top layer to pass to the event, so the
    // callback is left alone rather than called with null.
    manager.ReconnectViews();
    manager.SetTextBuffer(&b);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(manager.TopView(), nullptr);
}

TEST_F(ViewStackTest, HandlersStayRegisteredOnceAcrossRelinks) {
    THandlerOwner owner;
    top->AddChangeHandler(nrLineChange, owner.ChangeHandler());
    width->AddEditHandler(owner.EditHandler());
    edit->AddNotifyHandler(nrUpdateBegin, owner.UpdateHandler());
    top->AddLinesModifiedHandler(nrLinesModified, owner.ModifiedHandler());
    // Registering again through another layer moves it; it is still one.
    step->AddChangeHandler(nrLineChange, owner.ChangeHandler());
    const int32_t before = TotalHandlers(store);
    EXPECT_EQ(before, 4);
    EXPECT_EQ(store.HandlerCount(nrLineChange), 1);

    Add<TPlainLayer>();
    manager.ReconnectViews();
    manager.AddTextView(std::make_unique<TPlainLayer>(), true);
    EXPECT_EQ(TotalHandlers(store), before);
    EXPECT_EQ(manager.Handlers(nrLineChange).size(), 1u);

    manager.TopView()->PutString(0, "new");
    EXPECT_EQ(owner.LineChanges, 1);
    EXPECT_EQ(owner.Modified, (std::vector<int32_t>{0}));
    manager.TopView()->EditInsert(1, 1, "x");
    EXPECT_EQ(owner.Edits, 1);

    // The handler was last added through step but is removed through top: a registration belongs
    // to the stack, not to the layer that took it.
    top->RemoveChangeHandler(nrLineChange, owner.ChangeHandler());
    EXPECT_EQ(store.HandlerCount(nrLineChange), 0);
    EXPECT_TRUE(manager.Handlers(nrLineChange).empty());
    edit->RemoveHandlers(&owner);
    EXPECT_EQ(TotalHandlers(store), 0);
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) EXPECT_TRUE(manager.Handlers(NotifyReasonFromInt(r)).empty());
}

TEST(TextViewsManager, HandlersMoveOnlyWhenTheBufferIsExchanged) {
    TVectorLines a, b;
    THandlerOwner owner;
    {
        TVorTextViewsManager manager(&a, nullptr);
        auto* view = manager.AddTextView(std::make_unique<TPlainLayer>());
        view->AddChangeHandler(nrLineChange, owner.ChangeHandler());
        view->AddNotifyHandler(nrCleared, owner.UpdateHandler());
        EXPECT_EQ(TotalHandlers(a), 2);

        manager.SetTextBuffer(&a);  // the same buffer: nothing changes
        EXPECT_EQ(TotalHandlers(a), 2);

        manager.SetTextBuffer(&b);
        EXPECT_EQ(TotalHandlers(a), 0);
        EXPECT_EQ(TotalHandlers(b), 2);
        EXPECT_EQ(view->LowerLines(), &b);
        // Both buffers get the same writes, and the single line change can only come from b: a has
        // lost the handler, and Add does not count as a line change.
        b.Add("x");
        b.PutString(0, "y");
        a.Add("x");
        a.PutString(0, "y");
        EXPECT_EQ(owner.LineChanges, 1);

        // Without a buffer the manager still keeps its handlers.
        manager.SetTextBuffer(nullptr);
        EXPECT_EQ(TotalHandlers(b), 0);
        // Added while there is no store to take it, the handler waits in the manager. The next
        // buffer receives it together with the two kept from before, hence 3.
        view->AddChangeHandler(nrLineCount, owner.ChangeHandler());
        manager.SetTextBuffer(&b);
        EXPECT_EQ(TotalHandlers(b), 3);
    }
    // The destroyed manager leaves nothing behind.
    EXPECT_EQ(TotalHandlers(b), 0);
}

TEST(TextViewsManager, MismatchedHandlerKindIsRefusedEverywhere) {
    TVectorLines a;
    TVorTextViewsManager manager(&a, nullptr);
    auto* view = manager.AddTextView(std::make_unique<TPlainLayer>());
    THandlerOwner owner;
    // The refusal has to leave no trace in the manager either, because a handler kept in its lists
    // would be registered on the next buffer.
    EXPECT_THROW(view->AddGenericHandler(nrCleared, owner.ChangeHandler()), EVorEditError);
    EXPECT_TRUE(manager.Handlers(nrCleared).empty());
    EXPECT_EQ(TotalHandlers(a), 0);
}

TEST_F(ViewStackTest, EachLayerKeepsItsOwnUpdateBracket) {
    TVorObject sender;
    top->BeginUpdate(&sender);
    top->BeginUpdate(&sender);
    top->BeginUpdate();  // the string-list bracket of the same layer
    EXPECT_EQ(store.UpdateStateLog, (std::vector<int32_t>{1}));
    EXPECT_EQ(top->SenderUpdateCount(), 3);  // the list bracket counts as one without sender
    // The closes come in another order than the opens. The count goes from 3 to 2 to 1 without
    // reaching the store, and only the last close takes it to 0 and sends the -1.
    top->EndUpdate();
    top->EndUpdate(&sender);
    EXPECT_EQ(store.UpdateStateLog, (std::vector<int32_t>{1}));
    top->EndUpdate(&sender);
    EXPECT_EQ(store.UpdateStateLog, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(store.UpdateSenderLog, (std::vector<TVorObject*>{&sender, &sender}));
}

// A layer whose groups are chosen at run time, for comparing random stacks
// with the rule: the target is the nearest layer below that implements the
// group, else the store.
class TChosenLayer : public TVorEditStringsLinked {
public:
    explicit TChosenLayer(TVorLinkedGroups groups) : groups_(groups) {}
    TVorLinkedGroups OwnGroups() const override { return groups_; }

private:
    TVorLinkedGroups groups_;
};

TEST(TextViewsManager, RandomStacksFollowTheNearestLayerRule) {
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        TVectorLines store;
        TVorTextViewsManager manager(&store, nullptr);
        for (int k = 0; k < 7; ++k) {
            // Six groups make 64 possible sets, from none to all, so the remainder covers them.
            // About one layer in three goes to the bottom, which can change the targets of layers
            // linked earlier; that is why the whole stack is checked after each add.
            const auto groups = TVorLinkedGroups::FromBits(rng() % 64);
            manager.AddTextView(std::make_unique<TChosenLayer>(groups), rng() % 3 == 0);
            for (int32_t i = 0; i < manager.Count(); ++i) {
                TVorEditStringsLinked* view = manager.TextView(i);
                ASSERT_EQ(view->LowerLines(), i == 0 ? static_cast<TVorEditStrings*>(&store) : manager.TextView(i - 1));
                for (int32_t g = 0; g < kLinkedGroupCount; ++g) {
                    const auto group = static_cast<TVorLinkedGroup>(g);
                    TVorEditStrings* expected = &store;
                    // Starting at i - 1 leaves out the layer itself: implementing a group does not
                    // make a layer its own target. The first match on the way down is the nearest
                    // one.
                    for (int32_t j = i - 1; j >= 0; --j) {
                        if (manager.TextView(j)->OwnGroups().Contains(group)) {
                            expected = manager.TextView(j);
                            break;
                        }
                    }
                    ASSERT_EQ(view->GroupTarget(group), expected) << "layer " << i << " group " << g;
                }
            }
        }
    }
}

TEST(EditStringsLinked, UnlinkedLayerRefusesInsteadOfCrashing) {
    TPlainLayer layer;
    EXPECT_THROW(layer.GetCount(), EVorTextViewError);
    EXPECT_THROW(layer.EditInsert(1, 1, "x"), EVorTextViewError);
    std::vector<uint8_t> widths;
    EXPECT_THROW(layer.GetPhysicalCharWidthsOfText(widths, "a", 1, 0), EVorTextViewError);
    layer.SetIsUtf8(false);  // does nothing without lower lines
    THandlerOwner owner;
    EXPECT_THROW(layer.AddChangeHandler(nrLineChange, owner.ChangeHandler()), EVorTextViewError);
    EXPECT_EQ(layer.GroupTarget(lgEdit), nullptr);

    TVectorLines lines;
    layer.SetLowerLines(&lines);
    layer.SetIsUtf8(false);
    EXPECT_FALSE(lines.GetIsUtf8());
    // Null takes the link away again, and the targets must go with it, or they would still point
    // to lines the layer has left.
    layer.SetLowerLines(nullptr);
    EXPECT_EQ(layer.GroupTarget(lgWidths), nullptr);
}

TEST_F(ViewStackTest, WholeTextIsWrittenByTheLayerAndReadFromBelow) {
    THandlerOwner owner;
    top->AddNotifyHandler(nrUpdateBegin, owner.UpdateHandler());
    // The line-list rules: LF CR is one break here (the facade differs).
    top->SetText("a\n\rb\r\n");
    // LF CR separates a from b, and the closing CR LF ends b without starting a third line.
    // GetText then writes CR LF after both lines, whichever break was read.
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(top->GetText(), "a\r\nb\r\n");
    EXPECT_EQ(owner.Updates, 1);  // one bracket reached the store
    EXPECT_FALSE(top->IsUpdating());
}

TEST(EditStringsLinked, SimpleNotificationsReachTheStoreWithTheirSender) {
    TVectorLines lines;
    TVorTextViewsManager manager(&lines, nullptr);
    auto* view = manager.AddTextView(std::make_unique<TPlainLayer>());
    THandlerOwner owner;
    view->AddNotifyHandler(nrUndoAdded, owner.UpdateHandler());
    view->SendSimpleNotification(nrUndoAdded, view);
    EXPECT_EQ(owner.Updates, 1);
    // A line-edit handler expects positions and text besides the sender, which this call cannot
    // supply, so the reason is refused.
    EXPECT_THROW(view->SendSimpleNotification(nrLineEdit, view), EVorEditError);
    view->IgnoreSendNotification(nrLineChange, true);
    view->AddChangeHandler(nrLineChange, owner.ChangeHandler());
    view->SendNotification(nrLineChange, view, 0, 1);
    EXPECT_EQ(owner.LineChanges, 0);
}

}  // namespace
}  // namespace vor
