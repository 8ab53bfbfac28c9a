// Handler registration and the editor's own events.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "text/edit_string_list.h"

namespace vor::test {
namespace {

// Handlers with identities of their own, logging their name.
class THandlers {
public:
    std::vector<std::string> Log;

    // Gives each name one address that stays the same for the life of this object. Handlers built
    // twice under one name hold different closures but the same owner and tag, which is how the
    // tests register again or unregister with a freshly built event. The int's value is never
    // used.
    const void* Tag(const std::string& name) {
        auto& slot = tags_[name];
        if (!slot) slot = std::make_unique<int>(0);
        return slot.get();
    }
    TVorStatusChangeEvent Status(const std::string& name) {
        return TVorStatusChangeEvent(this, Tag(name), [this, name](TVorObject*, TVorStatusChanges c) {
            Log.push_back(name + ":" + std::to_string(c.Bits()));
        });
    }
    // Logs the key as it arrives and then raises it by one, so the numbers in the log show both
    // the call order and that the key is handed on by reference. The optional action runs last,
    // after the entry is written.
    TVorKeyDownEvent KeyDown(const std::string& name, std::function<void()> action = nullptr) {
        return TVorKeyDownEvent(this, Tag(name), [this, name, action](TVorObject*, uint16_t& key, TShiftState) {
            Log.push_back(name + ":" + std::to_string(key));
            ++key;
            if (action) action();
        });
    }
    // Returns the given answer without looking at the item, so the tests can pass a null item.
    TVorUndoRedoItemEvent Item(const std::string& name, bool answer) {
        return TVorUndoRedoItemEvent(this, Tag(name), [this, name, answer](TVorObject*, TVorEditUndoItem*) {
            Log.push_back(name);
            return answer;
        });
    }
    // Logs the priority it receives before raising it, so a second handler logs a number one
    // higher than the first.
    TVorQueryMouseCursorEvent Cursor(const std::string& name) {
        return TVorQueryMouseCursorEvent(this, Tag(name),
                                         [this, name](TVorObject*, TPoint, int32_t& cursor, int32_t& prio,
                                                      TVorObject*&) {
                                             Log.push_back(name + ":" + std::to_string(prio));
                                             cursor = 7;
                                             ++prio;
                                         });
    }
    // Logs whether only the end of a combination is asked for, and adds ":h" if an earlier handler
    // had already set handled.
    TVorKeyTranslationEvent Translate(const std::string& name) {
        return TVorKeyTranslationEvent(
            this, Tag(name),
            [this, name](TVorObject*, uint16_t, TShiftState, void*&, bool&, bool& handled, TVorEditorCommand&,
                         bool finishOnly, TVorEditKeyStrokes*&) {
                Log.push_back(name + (finishOnly ? ":finish" : ":any") + (handled ? ":h" : ""));
                handled = true;
            });
    }

private:
    std::map<std::string, std::unique_ptr<int>> tags_;
};

class EditHandlers : public ::testing::Test {
protected:
    TVorEdit edit_;
    THandlers h_;
};

// The second registration only names scCaretY, yet the count grows by one in total. One log entry
// for two reports shows that scCaretY gets through once and scFocus not at all.
TEST_F(EditHandlers, StatusHandlerRegisteredTwiceWidensItsFilter) {
    // The folded view's status handler is there from the start.
    const int32_t own = edit_.StatusChangedHandlers().Count();
    edit_.RegisterStatusChangedHandler(h_.Status("s"), {scCaretX});
    edit_.RegisterStatusChangedHandler(h_.Status("s"), {scCaretY});
    EXPECT_EQ(edit_.StatusChangedHandlers().Count(), own + 1);
    edit_.StatusChanged({scCaretY});
    edit_.StatusChanged({scFocus});  // outside the filter
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"s:" + std::to_string(TVorStatusChanges{scCaretY}.Bits())}));
    edit_.UnregisterStatusChangedHandler(h_.Status("s"));
    EXPECT_EQ(edit_.StatusChangedHandlers().Count(), own);
}

TEST_F(EditHandlers, StatusHandlersRunLastToFirstThenTheEvent) {
    edit_.RegisterStatusChangedHandler(h_.Status("a"), {scOptions});
    edit_.RegisterStatusChangedHandler(h_.Status("b"), {scOptions});
    edit_.OnStatusChange = [this](TVorObject*, TVorStatusChanges) { h_.Log.push_back("event"); };
    // The handlers are reached through a real option change here and not through a direct call of
    // StatusChanged.
    edit_.SetOptions(edit_.Options() | TVorEditorOptions{eoTabIndent});
    const std::string bits = std::to_string(TVorStatusChanges{scOptions}.Bits());
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"b:" + bits, "a:" + bits, "event"}));
}

// The list runs from last to first. Registering a again turns the order a, b into b, a, so a gets
// the key 10 and b gets 11. Had a kept its place, the log would read b:10, a:11.
TEST_F(EditHandlers, KeyDownRegisteredAgainMovesToTheEnd) {
    edit_.RegisterBeforeKeyDownHandler(h_.KeyDown("a"));
    edit_.RegisterBeforeKeyDownHandler(h_.KeyDown("b"));
    edit_.RegisterBeforeKeyDownHandler(h_.KeyDown("a"));
    uint16_t key = 10;
    edit_.BeforeKeyDownHandlers()->CallKeyDownHandlers(&edit_, key, {});
    // a is called first now; the key passes from one to the next.
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"a:10", "b:11"}));
    EXPECT_EQ(key, 12);
}

TEST_F(EditHandlers, KeyDownHandlerThatUnregistersItselfDisturbsNoOther) {
    edit_.RegisterBeforeKeyDownHandler(h_.KeyDown("a"));
    edit_.RegisterBeforeKeyDownHandler(h_.KeyDown("b"));
    // The event built inside the action carries no action of its own, but its tag is that of "c",
    // so it removes the handler that is running at that moment.
    edit_.RegisterBeforeKeyDownHandler(
        h_.KeyDown("c", [this] { edit_.UnregisterBeforeKeyDownHandler(h_.KeyDown("c")); }));
    uint16_t key = 0;
    edit_.BeforeKeyDownHandlers()->CallKeyDownHandlers(&edit_, key, {});
    // With c gone from the list in the middle of the call, b and a are still called once each and
    // in order.
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"c:0", "b:1", "a:2"}));
    EXPECT_EQ(edit_.BeforeKeyDownHandlers()->Count(), 2);
}

TEST_F(EditHandlers, LazyListsExistOnlyAfterTheFirstRegistration) {
    // Nothing of the editor registers a key-up handler at construction.
    EXPECT_EQ(edit_.BeforeKeyUpHandlers(), nullptr);
    // Unregistering must not create the list either, so the pointer is still null afterwards.
    edit_.UnregisterBeforeKeyUpHandler(h_.KeyDown("x"));  // nothing to remove from
    EXPECT_EQ(edit_.BeforeKeyUpHandlers(), nullptr);
    edit_.RegisterBeforeKeyUpHandler(h_.KeyDown("a"));
    edit_.RegisterBeforeKeyUpHandler(h_.KeyDown("b"));
    uint16_t key = 0;
    // Key-up handlers have the same event type as key-down ones and go through the same call,
    // again from last to first.
    edit_.BeforeKeyUpHandlers()->CallKeyDownHandlers(&edit_, key, {});
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"b:0", "a:1"}));
    EXPECT_EQ(key, 2);
}

TEST_F(EditHandlers, QueryMouseCursorListHoldsTheLinkMarkupFromConstruction) {
    // The link markup registers its cursor handler when it is created: it
    // is the first entry, so it is asked last, and without a link it
    // answers nothing.
    ASSERT_NE(edit_.QueryMouseCursorHandlers(), nullptr);
    EXPECT_EQ(edit_.QueryMouseCursorHandlers()->Count(), 1);
    edit_.RegisterQueryMouseCursorHandler(h_.Cursor("a"));
    edit_.RegisterQueryMouseCursorHandler(h_.Cursor("b"));
    int32_t cursor = 0;
    int32_t prio = 0;
    TVorObject* setBy = nullptr;
    edit_.QueryMouseCursorHandlers()->CallQueryMouseCursorHandlers(&edit_, {1, 1}, cursor, prio, setBy);
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"b:0", "a:1"}));
    EXPECT_EQ(cursor, 7);
    // Two handlers raised the priority from 0 to 2, so the link markup's own entry added nothing.
    EXPECT_EQ(prio, 2);
}

// The handler registered last is asked first. While it answers true, "early" is not reached; after
// it is replaced by one answering false, the call goes on to "early" and returns its true.
TEST_F(EditHandlers, UndoRedoItemHandlersStopAtTheFirstThatHandles) {
    edit_.RegisterUndoRedoItemHandler(h_.Item("early", true));
    edit_.RegisterUndoRedoItemHandler(h_.Item("late", true));
    EXPECT_TRUE(edit_.UndoRedoItemHandlers().CallUndoRedoItemHandlers(&edit_, nullptr));
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"late"}));
    h_.Log.clear();
    // The answer passed here does not matter for the removal, since the name's tag identifies the
    // handler.
    edit_.UnregisterUndoRedoItemHandler(h_.Item("late", true));
    edit_.RegisterUndoRedoItemHandler(h_.Item("no", false));
    EXPECT_TRUE(edit_.UndoRedoItemHandlers().CallUndoRedoItemHandlers(&edit_, nullptr));
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"no", "early"}));
}

// Unlike the undo handlers, these run in the order of registration, and b is still called after a
// has set handled.
TEST_F(EditHandlers, KeyTranslationRunsFirstToLastAndAsksForTheComboEnd) {
    edit_.RegisterKeyTranslationHandler(h_.Translate("a"));
    edit_.RegisterKeyTranslationHandler(h_.Translate("b"));
    void* data = nullptr;
    bool start = false;
    bool handled = false;
    TVorEditorCommand command = ecNone;
    TVorEditKeyStrokes* combo = nullptr;
    // combo is null in this first round, so both handlers are called with finishOnly false.
    edit_.KeyTranslationHandlers().CallHookedKeyTranslationHandlers(&edit_, 65, {}, data, start, handled, command,
                                                                    combo);
    // A combination in progress is passed now, which makes the handlers see finishOnly true.
    combo = edit_.Keystrokes();
    // The first round left handled set. It is cleared so that a sees an unhandled key again and
    // logs no ":h".
    handled = false;
    edit_.KeyTranslationHandlers().CallHookedKeyTranslationHandlers(&edit_, 65, {}, data, start, handled, command,
                                                                    combo);
    EXPECT_EQ(h_.Log, (std::vector<std::string>{"a:any", "b:any:h", "a:finish", "b:finish:h"}));
}

TEST_F(EditHandlers, PaintAndScrollListsFilterByEvent) {
    std::vector<int32_t> seen;
    int tag = 0;
    // The filter is a bit mask indexed by event number: 1 << 2 lets event 2 through and blocks
    // event 1.
    edit_.RegisterPaintEventHandler(
        TVorPaintEventHandler(&tag, &tag, [&](TVorObject*, int32_t e, const TRect&) { seen.push_back(e); }),
        uint32_t{1} << 2);
    edit_.PaintEventHandlers().CallPaintEventHandlers(&edit_, 1, TRect{});
    edit_.PaintEventHandlers().CallPaintEventHandlers(&edit_, 2, TRect{});
    EXPECT_EQ(seen, (std::vector<int32_t>{2}));
    // A different, empty closure is enough to unregister, because owner and tag are the same
    // address as before.
    edit_.UnregisterPaintEventHandler(
        TVorPaintEventHandler(&tag, &tag, [&](TVorObject*, int32_t, const TRect&) {}));
    EXPECT_EQ(edit_.PaintEventHandlers().Count(), 0);
}

TEST_F(EditHandlers, IsLinkAt) {
    int calls = 0;
    edit_.OnMouseLink = [&](TVorObject*, int32_t, int32_t, bool& allow) {
        ++calls;
        allow = false;
    };
    // Columns 3 to 3 make an empty range, which is refused before the event is asked, so the call
    // count stays 0.
    EXPECT_FALSE(edit_.IsLinkAt(1, 3, 3));
    EXPECT_EQ(calls, 0);
    // For a real range the event decides, and its false in allow becomes the result. With no event
    // set, the same range counts as a link.
    EXPECT_FALSE(edit_.IsLinkAt(1, 3, 5));
    EXPECT_EQ(calls, 1);
    edit_.OnMouseLink = nullptr;
    EXPECT_TRUE(edit_.IsLinkAt(1, 3, 5));
}

// The states seen here are 0 for an untouched line, 2 for a changed one and 1 for a changed one
// that was saved since. Points count lines from 1 and GetLineState from 0, so the insertion at {1,
// 2} shows at index 1.
TEST_F(EditHandlers, LineStateFollowsChangesAndSaves) {
    SetLinesText(edit_, {"a", "b", "c"});
    edit_.SetTextBetweenPoints({1, 2}, {1, 2}, "x");
    EXPECT_EQ(edit_.GetLineState(0), 0);
    EXPECT_EQ(edit_.GetLineState(1), 2);
    edit_.GetTextBuffer()->MarkSaved();
    EXPECT_EQ(edit_.GetLineState(1), 1);
    edit_.SetTextBetweenPoints({1, 3}, {1, 3}, "y");
    EXPECT_EQ(edit_.GetLineState(2), 2);
    // An index past the last line gives 0 and does not fail.
    EXPECT_EQ(edit_.GetLineState(99), 0);
}

TEST_F(EditHandlers, ReplaceTextWithoutEventCancels) {
    EXPECT_EQ(edit_.DoOnReplaceText("a", "b", 1, 1), raCancel);
    // The event answers through its reference parameter, and that value is what DoOnReplaceText
    // returns.
    edit_.OnReplaceText = [](TVorObject*, const std::string&, const std::string&, int32_t, int32_t,
                             TVorReplaceAction& a) { a = raReplaceAll; };
    EXPECT_EQ(edit_.DoOnReplaceText("a", "b", 1, 1), raReplaceAll);
}

TEST_F(EditHandlers, ChangeAndModifiedEventsFollowTheText) {
    int changes = 0;
    std::vector<TVorStatusChanges> status;
    edit_.OnChange = [&](TVorObject*) { ++changes; };
    edit_.OnStatusChange = [&](TVorObject*, TVorStatusChanges c) { status.push_back(c); };
    // Equal start and end points replace nothing, so this is a pure insertion of "x".
    edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    // Only a lower bound is checked, as one edit may report more than one change.
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(edit_.GetModified());
    bool modifiedReported = false;
    // The modified flag may come in any of the status reports, alone or together with other
    // changes, so all of them are searched.
    for (TVorStatusChanges c : status) modifiedReported = modifiedReported || c.Contains(scModified);
    EXPECT_TRUE(modifiedReported);
}

}  // namespace
}  // namespace vor::test
