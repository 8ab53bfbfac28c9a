// The linked views and the string-list facade over the real line store.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/edit_lines.h"
#include "text/edit_string_list.h"
#include "text/test_layers.h"
#include "text/text_views_manager.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using namespace test;

// Runs the layer manager and the string-list facade against the real line store and reads the
// outcome back from the store itself. The first tests stack layers through a manager, then look at
// which handlers the store holds and how the display views are linked. The others write through
// TVorEditLines and check the store's lines, the notifications it sent, its undo state and its
// errors. The helper here copies a list line by line, so that a whole text compares in one step.
std::vector<std::string> StringsOf(const TVorStrings& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetString(i));
    return out;
}

TEST(TextViewsManager, DestroyingLeavesNoHandlerWithTheRealStore) {
    TVorEditStringList store;
    store.Add("");
    THandlerOwner owner;
    {
        // The inner block destroys the manager while the store and the owner live on, so the
        // counts taken after it show what the destruction left behind.
        TVorTextViewsManager manager(&store, nullptr);
        auto* view = manager.AddTextView(std::make_unique<TEditLayer>());
        view->AddChangeHandler(nrLineChange, owner.ChangeHandler());
        view->AddEditHandler(owner.EditHandler());
        manager.AddTextView(std::make_unique<TPlainLayer>());
        // The owner registered with the view, not with the store, yet the store's own lists are
        // where one handler of each kind is expected.
        EXPECT_EQ(store.RangeHandlers(nrLineChange).Count(), 1);
        EXPECT_EQ(store.LineEditHandlers().Count(), 1);
        manager.TopView()->EditInsert(1, 1, "abc");
        EXPECT_EQ(owner.Edits, 1);
        EXPECT_EQ(store.GetString(0), "abc");
    }
    EXPECT_EQ(store.RangeHandlers(nrLineChange).Count(), 0);
    EXPECT_EQ(store.LineEditHandlers().Count(), 0);
}

TEST(TextViewsManager, DisplayViewsAreThreadedAlongTheLayers) {
    TVorEditStringList store;
    TVorTextViewsManager manager(&store, nullptr);
    auto* low = static_cast<TEditLayer*>(manager.AddTextView(std::make_unique<TEditLayer>()));
    auto* mid = manager.AddTextView(std::make_unique<TPlainLayer>());
    auto* high = static_cast<TEditLayer*>(manager.AddTextView(std::make_unique<TEditLayer>()));
    EXPECT_EQ(low->View.LowerView(), store.GetDisplayView());
    EXPECT_EQ(mid->GetDisplayView(), &low->View);  // passes the one below on
    EXPECT_EQ(high->View.LowerView(), &low->View);
    EXPECT_EQ(high->GetDisplayView(), &high->View);
    // A layer put first is threaded between the store and the old first.
    auto* first = static_cast<TEditLayer*>(manager.AddTextView(std::make_unique<TEditLayer>(), true));
    EXPECT_EQ(first->View.LowerView(), store.GetDisplayView());
    // The layer that used to rest on the store has to be relinked; with its old link the new view
    // would be left out of the chain.
    EXPECT_EQ(low->View.LowerView(), &first->View);
}

TEST(EditLinesText, WritingIsOneUpdateOfTheStore) {
    TVorEditStringList store;
    TNotificationRecorder rec;
    rec.Attach(store);
    TVorEditLines lines(&store);
    // Nothing to clear, nothing to add: only the update brackets.
    lines.SetText("");
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}));

    rec.Log.clear();
    lines.SetText("a\nb\nc");
    // Three lines arrive as a single nrLineCount(0,3), not as three separate counts.
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrLineCount(0,3)", "nrLinesModified(0,3,0)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd"}));
    EXPECT_FALSE(store.IsUpdating());

    // A bracket on the facade holds several writes together.
    rec.Log.clear();
    lines.BeginUpdate();
    lines.Add("d");
    lines.SetStrings(0, "A");
    lines.EndUpdate();
    // The log was cleared before BeginUpdate, so the one begin belongs to the outer bracket and
    // the two writes inside add none.
    EXPECT_EQ(std::count(rec.Log.begin(), rec.Log.end(), "nrUpdateBegin"), 1);
    EXPECT_EQ(std::count(rec.Log.begin(), rec.Log.end(), "nrUpdateEnd"), 1);
    EXPECT_EQ(StringsOf(store), (std::vector<std::string>{"A", "b", "c", "d"}));
}

TEST(EditLinesText, WritesLeaveTheUndoListsUntouched) {
    TVorEditStringList store;
    store.Add("abc");
    store.EditInsert(1, 1, "x");  // one real undo step
    // Taken after a real edit, so the undo list is not empty and a write that cleared it would
    // show as well as one that added to it.
    const int32_t undoGroups = store.GetUndoList()->GroupCount();
    const int32_t undoItems = store.GetUndoList()->RealCount();
    const int64_t stamp = store.GetTextChangeStamp();
    const bool modified = store.Modified();

    TVorEditLines lines(&store);
    lines.SetText("one\r\ntwo\r\n");
    lines.SetStrings(1, "TWO");
    lines.Insert(0, "zero");
    lines.Delete(2);
    lines.Add("end");
    // SetText gives one, two, with no third line for the final line break. Then TWO replaces two,
    // zero goes in front, Delete(2) removes TWO and end is appended.
    EXPECT_EQ(StringsOf(store), (std::vector<std::string>{"zero", "one", "end"}));
    EXPECT_EQ(store.GetUndoList()->GroupCount(), undoGroups);
    EXPECT_EQ(store.GetUndoList()->RealCount(), undoItems);
    EXPECT_FALSE(store.GetRedoList()->CanUndo());
    EXPECT_EQ(store.Modified(), modified);
    // The stamp moves although Modified does not, so only the stamp tells that the facade changed
    // the text.
    EXPECT_NE(store.GetTextChangeStamp(), stamp);
    lines.Clear();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetUndoList()->RealCount(), undoItems);
}

TEST(EditLinesText, ErrorsComeFromTheStoreAndCloseTheBracket) {
    TVorEditStringList store;
    TVorEditLines lines(&store);
    EXPECT_THROW(lines.SetStrings(3, "x"), ERangeError);
    EXPECT_THROW(lines.Delete(0), ERangeError);
    // Reading past the end answers an empty string, while writing or deleting there throws.
    EXPECT_EQ(lines.Strings(5), "");
    // Both throws above left a write halfway; a bracket still open would keep the store updating.
    EXPECT_FALSE(store.IsUpdating());
    TVorStringList other(std::vector<std::string>{"p", "q"});
    lines.Assign(other);
    EXPECT_EQ(StringsOf(store), (std::vector<std::string>{"p", "q"}));
    lines.AddStrings(other);
    // Assign replaced the text with two lines and AddStrings appended the same two.
    EXPECT_EQ(lines.Count(), 4);
}

}  // namespace
}  // namespace vor
