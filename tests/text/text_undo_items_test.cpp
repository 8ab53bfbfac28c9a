// Undo, redo and the modified state of the line store: the text undo items,
// their inverses, the line flags across saves, and undo driving (including
// a step whose item fails).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/edit_string_list.h"
#include "text/store_test_support.h"
#include "text/text_undo_items.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

using test::LinesOf;
using test::TTestEditor;
using Lines = std::vector<std::string>;
using Flags = TVorEditStringFlags;

const Flags kNone;
const Flags kMod{sfModified};
const Flags kModSaved{sfModified, sfSaved};

class UndoTest : public ::testing::Test {
protected:
    TVorEditStringList lines;
    TTestEditor editor{lines};

    void SetUp() override { lines.SetModified(false); }
    void SetText(const Lines& text) {
        lines.Clear();
        for (const auto& s : text) lines.Add(s);
    }
    // The text items of the newest group of a list, as debug strings with
    // the class told apart by a prefix.
    static std::vector<std::string> TextItems(TVorEditUndoList& list) {
        std::vector<std::string> out;
        TVorEditUndoGroup* group = list.PeekItem();
        if (group == nullptr) return out;
        for (int32_t i = 0; i < group->Count(); ++i) {
            TVorEditUndoItem* item = group->Items(i);
            if (item->IsCaretInfo() || dynamic_cast<TVorEditUndoMarkModified*>(item) != nullptr) continue;
            std::string kind;
            if (dynamic_cast<TVorEditUndoTxtInsert*>(item)) kind = "ins ";
            if (dynamic_cast<TVorEditUndoTxtDelete*>(item)) kind = "del ";
            if (dynamic_cast<TVorEditUndoTxtLineBreak*>(item)) kind = "break";
            if (dynamic_cast<TVorEditUndoTxtLineJoin*>(item)) kind = "join ";
            if (dynamic_cast<TVorEditUndoTxtLinesIns*>(item)) kind = "lines+ ";
            if (dynamic_cast<TVorEditUndoTxtLinesDel*>(item)) kind = "lines- ";
            out.push_back(kind + item->DebugString());
        }
        return out;
    }
};

TEST_F(UndoTest, InsertUndoRedoAndTheModifiedState) {
    std::vector<bool> modified;
    char tag = 0;
    lines.AddGenericHandler(nrModifiedChanged,
                            TNotifyEvent(this, &tag, [&](TVorObject*) { modified.push_back(lines.Modified()); }));
    editor.Command([&] { lines.EditInsert(1, 1, "abc"); });
    EXPECT_EQ(LinesOf(lines), (Lines{"abc"}));
    EXPECT_TRUE(lines.Modified());
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(lines.Strings(0), "");
    EXPECT_FALSE(lines.Modified());
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(lines.Strings(0), "abc");
    EXPECT_TRUE(lines.Modified());
    EXPECT_FALSE(editor.Redo());
    EXPECT_EQ(modified, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(editor.UpdateCount(), 0);
    EXPECT_EQ(lines.SenderUpdateCount(), 0);
    EXPECT_FALSE(lines.GetIsUndoing());
    EXPECT_FALSE(lines.GetIsRedoing());
    lines.RemoveHandlers(this);
}

// What the handlers see of one undo and one redo: the editor's update around
// everything, the undo-redo bracket inside it, the text change, then the
// closed block's group with the modified change, and the collected range at
// the end of the update.
TEST_F(UndoTest, NotificationsOfUndoAndRedo) {
    SetText({"x", "abc"});
    lines.SetModified(false);
    editor.Command([&] { lines.EditInsert(2, 2, "q"); });
    test::TNotificationRecorder rec;
    rec.Attach(lines);
    editor.Undo();
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrUndoRedoBegin", "nrLineChange(1,1)", "nrLineEdit(2,2,-1,0,)", "nrModifiedChanged",
                                                 "nrUndoAdded", "nrUndoRedoEnd", "nrLinesModified(1,1,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"}));
    rec.Log.clear();
    editor.Redo();
    EXPECT_EQ(rec.Log, (std::vector<std::string>{"nrOwnerUpdateBegin", "nrBeforeUpdateBegin", "nrUpdateBegin", "nrAfterUpdateBegin", "nrUndoRedoBegin", "nrLineChange(1,1)", "nrLineEdit(2,2,1,0,q)", "nrModifiedChanged",
                                                 "nrUndoAdded", "nrUndoRedoEnd", "nrLinesModified(1,1,1)", "nrBeforeUpdateEnd", "nrUpdateEnd", "nrAfterUpdateEnd", "nrOwnerUpdateEnd"}));
    lines.RemoveHandlers(&rec);
}

// An undone step becomes one redo step with the undone step's command and
// the caret as it was before the undo; the caret items put the caret back.
TEST_F(UndoTest, StepsKeepTheirCommandAndCaretAcrossUndoAndRedo) {
    SetText({"abc"});
    editor.Caret = {2, 1};
    editor.Command([&] {
        lines.GetUndoList()->SetCurrentReason(42);
        lines.EditInsert(2, 1, "q");
        editor.Caret = {3, 1};
    });
    const auto firstItem = [](TVorEditUndoList& list) {
        return list.PeekItem()->Items(0)->DebugString();
    };
    EXPECT_EQ(firstItem(*lines.GetUndoList()), "@2,1");
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(editor.Caret, (TPoint{2, 1}));
    ASSERT_EQ(lines.GetRedoList()->GroupCount(), 1);
    EXPECT_EQ(lines.GetRedoList()->PeekItem()->Reason(), 42);
    EXPECT_EQ(firstItem(*lines.GetRedoList()), "@3,1");
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(editor.Caret, (TPoint{3, 1}));
    EXPECT_EQ(lines.Strings(0), "aqbc");
    ASSERT_EQ(lines.GetUndoList()->GroupCount(), 1);
    EXPECT_EQ(lines.GetUndoList()->PeekItem()->Reason(), 42);
    EXPECT_EQ(firstItem(*lines.GetUndoList()), "@2,1");
    EXPECT_FALSE(lines.GetUndoList()->IsInsideRedo());
}

// With grouping on, steps that a redo puts back stay the steps they were:
// type a, move to another line, type b, undo twice, redo twice, then one
// undo takes back only b.
TEST_F(UndoTest, RedoneStepsDoNotMergeAgain) {
    SetText({"", ""});
    lines.GetUndoList()->SetGroupUndo(true);
    const auto type = [&](TPoint at, const char* text) {
        editor.Caret = at;
        editor.Command([&] {
            lines.GetUndoList()->SetCurrentReason(7);
            lines.EditInsert(at.x, at.y, text);
            editor.Caret = {at.x + 1, at.y};
        });
    };
    type({1, 1}, "a");
    type({1, 2}, "b");
    ASSERT_EQ(lines.GetUndoList()->GroupCount(), 2);
    EXPECT_TRUE(editor.Undo());
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(LinesOf(lines), (Lines{"", ""}));
    EXPECT_TRUE(editor.Redo());
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(LinesOf(lines), (Lines{"a", "b"}));
    EXPECT_EQ(lines.GetUndoList()->GroupCount(), 2);
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(LinesOf(lines), (Lines{"a", ""}));
    // Typing on after a redo still merges as usual.
    EXPECT_TRUE(editor.Redo());
    type({2, 2}, "c");
    EXPECT_EQ(lines.GetUndoList()->GroupCount(), 2);
}

TEST_F(UndoTest, LineFlagsAcrossASaveAndBack) {
    SetText({"line"});
    EXPECT_EQ(lines.GetLineFlags(0), kNone);
    editor.Command([&] { lines.EditInsert(1, 1, "a"); });
    EXPECT_EQ(lines.GetLineFlags(0), kMod);
    lines.MarkSaved();
    EXPECT_EQ(lines.GetLineFlags(0), kModSaved);
    editor.Command([&] { lines.EditInsert(1, 1, "b"); });
    EXPECT_EQ(lines.GetLineFlags(0), kMod);
    editor.Undo();
    EXPECT_EQ(lines.GetLineFlags(0), kModSaved);
    EXPECT_EQ(lines.Strings(0), "aline");
    editor.Undo();
    EXPECT_EQ(lines.GetLineFlags(0), kNone);
    EXPECT_EQ(lines.Strings(0), "line");
    editor.Redo();
    EXPECT_EQ(lines.GetLineFlags(0), kModSaved);  // back at the saved state
    editor.Redo();
    EXPECT_EQ(lines.GetLineFlags(0), kMod);
}

// A save clears the modified state and marks the lines; undo and redo then
// move both across the save point. Each row is one step and the state after
// it.
TEST_F(UndoTest, ModifiedStateAndLineFlagsAcrossSaveUndoAndRedo) {
    struct Step {
        const char* name;
        std::function<void()> op;
        std::string line0;
        bool modified;
        Flags flags0;
        Flags flags1;
    };
    const auto type = [&](int32_t logY, const char* s) {
        return [&, logY, s] { editor.Command([&] { lines.EditInsert(1, logY, s); }); };
    };
    const auto save = [&] {
        lines.MarkSaved();
        lines.SetModified(false);
    };
    const auto undo = [&] { EXPECT_TRUE(editor.Undo()); };
    const auto redo = [&] { EXPECT_TRUE(editor.Redo()); };
    const std::vector<Step> steps = {
        {"type a", type(1, "a"), "ax", true, kMod, kNone},
        {"save", save, "ax", false, kModSaved, kNone},
        {"type b", type(1, "b"), "bax", true, kMod, kNone},
        {"undo to the save", undo, "ax", false, kModSaved, kNone},
        {"undo past the save", undo, "x", true, kNone, kNone},
        {"redo to the save", redo, "ax", false, kModSaved, kNone},
        {"redo past the save", redo, "bax", true, kMod, kNone},
        {"undo to the save again", undo, "ax", false, kModSaved, kNone},
        {"type on the other line", type(2, "c"), "ax", true, kModSaved, kMod},
        {"undo that", undo, "ax", false, kModSaved, kNone},
        {"undo to the start", undo, "x", true, kNone, kNone},
        {"save the start", save, "x", false, kNone, kNone},
        // the recorded saved flag belongs to a save that is out of reach now
        {"redo after the new save", redo, "ax", true, kMod, kNone},
        {"undo to the new save", undo, "x", false, kNone, kNone},
    };
    SetText({"x", "y"});
    lines.SetModified(false);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.op();
        EXPECT_EQ(lines.Strings(0), step.line0);
        EXPECT_EQ(lines.Modified(), step.modified);
        EXPECT_EQ(lines.GetLineFlags(0), step.flags0);
        EXPECT_EQ(lines.GetLineFlags(1), step.flags1);
    }
}

// Undoing below the save and typing drops the redo list that led back to
// the saved text: no undo reaches an unmodified text any more.
TEST_F(UndoTest, UnmodifiedStateDroppedWithTheRedoListStaysOutOfReach) {
    SetText({"x", "y"});
    editor.Command([&] { lines.EditInsert(1, 1, "a"); });
    lines.SetModified(false);
    editor.Undo();
    EXPECT_TRUE(lines.Modified());
    editor.Command([&] { lines.EditInsert(1, 2, "d"); });
    EXPECT_TRUE(lines.Modified());
    editor.Undo();
    EXPECT_EQ(LinesOf(lines), (Lines{"x", "y"}));
    EXPECT_TRUE(lines.Modified());  // "ax" is the unmodified text
    editor.Redo();
    EXPECT_TRUE(lines.Modified());
    lines.SetModified(false);
    editor.Undo();
    EXPECT_TRUE(lines.Modified());
    editor.Redo();
    EXPECT_FALSE(lines.Modified());
}

TEST_F(UndoTest, SavedFlagBecomesModifiedWhenTheSavedStateIsOutOfReach) {
    SetText({"x", "y"});
    editor.Command([&] { lines.EditInsert(1, 1, "a"); });
    lines.MarkSaved();
    editor.Command([&] { lines.EditInsert(1, 1, "b"); });
    // Undo the "b" step: the flags item puts {modified, saved} back, since
    // the redo list is at its saved marker.
    editor.Undo();
    EXPECT_EQ(lines.GetLineFlags(0), kModSaved);
    // A flags item with the saved flag, performed while the receiving list
    // has a saved marker it is not at, gives a plain modified flag.
    lines.GetRedoList()->MarkTopAsSaved();
    editor.Command([&] { lines.EditInsert(1, 2, "c"); });  // clears the redo list
    lines.GetRedoList()->MarkTopAsSaved();
    TVorEditUndoMarkModified item(0, SharedFlagsModifiedSaved());
    lines.SetIsUndoing(true);
    lines.GetRedoList()->BeginBlock();
    lines.GetRedoList()->AddChange(std::make_unique<TVorEditUndoTxtLineBreak>(1));  // now past the marker
    EXPECT_TRUE(item.PerformUndo(&lines));
    lines.GetRedoList()->EndBlock();
    lines.SetIsUndoing(false);
    EXPECT_EQ(lines.GetLineFlags(0), kMod);
}

TEST_F(UndoTest, FlagsItemsOfSeveralLines) {
    SetText({"a", "b", "c"});
    lines.SetLineFlags(0, kModSaved);
    lines.SetLineFlags(2, kMod);
    auto recorded = std::make_shared<std::vector<Flags>>(std::vector<Flags>{kNone, kMod, kModSaved, kMod});
    TVorEditUndoMarkModified item(1, recorded);
    EXPECT_EQ(item.DebugString(), "Y=1 Cnt=4");
    lines.SetIsUndoing(true);
    EXPECT_TRUE(item.PerformUndo(&lines));
    lines.SetIsUndoing(false);
    // lines 1 and 2 exist; entries for lines 3 and 4 do not apply
    EXPECT_EQ(lines.GetLineFlags(0), kModSaved);
    EXPECT_EQ(lines.GetLineFlags(1), kNone);
    EXPECT_EQ(lines.GetLineFlags(2), kMod);
    auto* inverse = dynamic_cast<TVorEditUndoMarkModified*>(lines.GetRedoList()->PeekItem()->Items(0));
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->LineIndex(), 1);
    EXPECT_EQ(inverse->Flags(), (std::vector<Flags>{kNone, kMod, kNone, kNone}));

    TVorEditUndoMarkModified gone(7, SharedFlagsModified());
    EXPECT_TRUE(gone.PerformUndo(&lines));  // no such line: nothing, nothing recorded
    EXPECT_EQ(lines.GetRedoList()->GroupCount(), 1);
}

TEST_F(UndoTest, EditsMarkLinesAndRecordTheirFlagsOnce) {
    SetText({"abc", "def"});
    editor.Command([&] { lines.EditLineBreak(2, 1); });
    EXPECT_EQ(LinesOf(lines), (Lines{"a", "bc", "def"}));
    EXPECT_EQ(lines.GetLineFlags(0), kMod);
    EXPECT_EQ(lines.GetLineFlags(1), kMod);
    EXPECT_EQ(lines.GetLineFlags(2), kNone);
    editor.Command([&] { lines.EditLineBreak(1, 3); });  // column 1 of a non-empty line
    EXPECT_EQ(lines.GetLineFlags(2), kMod);
    EXPECT_EQ(lines.GetLineFlags(3), kNone);
    editor.Command([&] { lines.EditLineBreak(1, 3); });  // column 1 of an empty line
    EXPECT_EQ(lines.GetLineFlags(2), kMod);
    EXPECT_EQ(lines.GetLineFlags(3), kNone);
    editor.Undo();
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(LinesOf(lines), (Lines{"abc", "def"}));
    EXPECT_EQ(lines.GetLineFlags(0), kNone);
    EXPECT_EQ(lines.GetLineFlags(1), kNone);
}

TEST_F(UndoTest, InverseItemsOfEachKind) {
    struct Case {
        const char* name;
        Lines text;
        std::function<void()> edit;
        Lines afterEdit;
        std::vector<std::string> redoItems;  // text items the undo leaves in the redo list
        std::vector<std::string> undoItems;  // text items the redo leaves in the undo list
    };
    const std::vector<Case> cases = {
        {"insert two letters", {"x", "abcd"}, [&] { lines.EditInsert(3, 2, "XY"); }, {"x", "abXYcd"},
         {"del X=3 Y=2 text=XY"}, {"ins X=3 Y=2 len=2"}},
        {"padded insert", {"ab"}, [&] { lines.EditInsert(5, 1, "z"); }, {"ab  z"},
         {"del X=3 Y=1 text=  z"}, {"ins X=3 Y=1 len=3"}},
        {"line break", {"abcdefgh", "z"}, [&] { lines.EditLineBreak(5, 1); }, {"abcd", "efgh", "z"},
         {"join X=5 Y=1"}, {"break Y=1"}},
        {"lines delete", {"a", "bb", "ccc", "d"}, [&] { lines.EditLinesDelete(1, 3); }, {"d"},
         {"lines+ Y=1 Cnt=3", "ins X=1 Y=3 len=3", "ins X=1 Y=2 len=2", "ins X=1 Y=1 len=1"},
         {"del X=1 Y=1 text=a", "del X=1 Y=2 text=bb", "del X=1 Y=3 text=ccc", "lines- Y=1 Cnt=3"}},
        {"lines insert with text", {"a"}, [&] { lines.EditLinesInsert(1, 2, "new"); }, {"new", "", "a"},
         {"del X=1 Y=1 text=new", "lines- Y=1 Cnt=2"}, {"lines+ Y=1 Cnt=2", "ins X=1 Y=1 len=3"}},
        {"join with fill", {"ab", "cd"}, [&] { lines.EditLineJoin(1, "--"); }, {"ab--cd"},
         {"break Y=1", "del X=3 Y=1 text=--"}, {"ins X=3 Y=1 len=2", "join X=5 Y=1"}},
        {"replace", {"abcdef"}, [&] { lines.EditReplace(2, 1, 3, "XY"); }, {"aXYef"},
         {"del X=2 Y=1 text=XY", "ins X=2 Y=1 len=3"}, {"del X=2 Y=1 text=bcd", "ins X=2 Y=1 len=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        lines.GetUndoList()->Clear();
        lines.GetRedoList()->Clear();
        editor.Command(c.edit);
        EXPECT_EQ(LinesOf(lines), c.afterEdit);
        EXPECT_EQ(lines.GetUndoList()->GroupCount(), 1);
        EXPECT_TRUE(editor.Undo());
        EXPECT_EQ(LinesOf(lines), c.text);
        EXPECT_EQ(TextItems(*lines.GetRedoList()), c.redoItems);
        EXPECT_EQ(lines.GetUndoList()->GroupCount(), 0);
        EXPECT_TRUE(editor.Redo());
        EXPECT_EQ(LinesOf(lines), c.afterEdit);
        EXPECT_EQ(TextItems(*lines.GetUndoList()), c.undoItems);
        EXPECT_TRUE(editor.Undo());
        EXPECT_EQ(LinesOf(lines), c.text);
    }
}

TEST_F(UndoTest, TwoInsertsInOneGroupStayTwoItems) {
    SetText({""});
    editor.Command([&] {
        lines.EditInsert(1, 1, "a");
        lines.EditInsert(2, 1, "b");
    });
    EXPECT_EQ(TextItems(*lines.GetUndoList()), (std::vector<std::string>{"ins X=1 Y=1 len=1", "ins X=2 Y=1 len=1"}));
}

TEST_F(UndoTest, ItemsDoNothingForOtherCallers) {
    TVorObject other;
    std::vector<std::unique_ptr<TVorEditUndoItem>> items;
    items.push_back(std::make_unique<TVorEditUndoTxtInsert>(1, 1, 1));
    items.push_back(std::make_unique<TVorEditUndoTxtDelete>(1, 1, "x"));
    items.push_back(std::make_unique<TVorEditUndoTxtLineBreak>(1));
    items.push_back(std::make_unique<TVorEditUndoTxtLineJoin>(1, 1));
    items.push_back(std::make_unique<TVorEditUndoTxtLinesIns>(1, 1));
    items.push_back(std::make_unique<TVorEditUndoTxtLinesDel>(1, 1));
    items.push_back(std::make_unique<TVorEditUndoMarkModified>(0, SharedFlagsNone()));
    SetText({"abc"});
    for (auto& item : items) {
        EXPECT_FALSE(item->PerformUndo(&other));
        EXPECT_FALSE(item->PerformUndo(nullptr));
        EXPECT_FALSE(item->IsCaretInfo());
        EXPECT_FALSE(item->IsEqual(item.get()));
    }
    EXPECT_EQ(LinesOf(lines), (Lines{"abc"}));
    EXPECT_EQ(items[2]->DebugString(), " Y=1");
}

TEST_F(UndoTest, NewEditClearsRedoButRedoneItemsDoNot) {
    SetText({""});
    editor.Command([&] { lines.EditInsert(1, 1, "a"); });
    editor.Command([&] { lines.EditInsert(2, 1, "b"); });
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(lines.GetRedoList()->GroupCount(), 2);
    editor.Redo();
    EXPECT_EQ(lines.GetRedoList()->GroupCount(), 1);
    editor.Command([&] { lines.EditInsert(1, 1, "c"); });
    EXPECT_EQ(lines.GetRedoList()->GroupCount(), 0);
    EXPECT_EQ(lines.Strings(0), "ca");
}

TEST_F(UndoTest, ModifiedAfterTheMaximumDroppedTheUnmodifiedState) {
    lines.GetUndoList()->SetMaxUndoActions(2);
    SetText({""});
    lines.SetModified(false);
    // a group that a block adds is trimmed when the next item arrives
    for (const char* s : {"a", "b", "c", "d"}) editor.Command([&] { lines.EditInsert(1, 1, s); });
    EXPECT_EQ(lines.GetUndoList()->GroupCount(), 3);
    editor.Undo();
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(lines.Strings(0), "a");
    EXPECT_TRUE(lines.Modified());
    EXPECT_TRUE(lines.GetUndoList()->FullUndoImpossible());
    EXPECT_FALSE(editor.Undo());
}

TEST_F(UndoTest, ModifiedClearedWhileRedoIsPossible) {
    SetText({""});
    editor.Command([&] { lines.EditInsert(1, 1, "a"); });
    editor.Command([&] { lines.EditInsert(1, 1, "b"); });
    editor.Undo();
    lines.SetModified(false);  // "a" counts as unmodified now
    editor.Undo();
    EXPECT_TRUE(lines.Modified());
    editor.Redo();
    EXPECT_FALSE(lines.Modified());
    editor.Redo();
    EXPECT_TRUE(lines.Modified());
    editor.Undo();
    EXPECT_FALSE(lines.Modified());
}

// An item that fails the first time it is performed.
class TFailingItem : public TVorEditUndoItem {
public:
    explicit TFailingItem(int* performed) : performed_(performed) {}
    bool PerformUndo(TVorObject* caller) override {
        if (dynamic_cast<TVorEditStringList*>(caller) == nullptr) return false;
        if (failNext_) {
            failNext_ = false;
            throw std::runtime_error("item failed");
        }
        ++*performed_;
        return true;
    }

private:
    int* performed_;
    bool failNext_ = true;
};

TEST_F(UndoTest, FailingItemKeepsTheRestOfItsStepUndoable) {
    SetText({""});
    int performed = 0;
    editor.Command([&] {
        lines.EditInsert(1, 1, "a");
        lines.GetUndoList()->AddChange(std::make_unique<TFailingItem>(&performed));
        lines.EditInsert(2, 1, "b");
    });
    EXPECT_EQ(lines.Strings(0), "ab");
    EXPECT_THROW(editor.Undo(), std::runtime_error);
    EXPECT_EQ(lines.Strings(0), "a");  // "b" was undone before the failure
    EXPECT_FALSE(lines.GetIsUndoing());
    EXPECT_FALSE(lines.GetUndoList()->IsLocked());
    EXPECT_EQ(lines.GetRedoList()->BlockCount(), 0);
    EXPECT_EQ(editor.UpdateCount(), 0);
    EXPECT_EQ(lines.SenderUpdateCount(), 0);
    EXPECT_TRUE(lines.Modified());
    // the rest of the step, the failing item among it, is still there
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(lines.Strings(0), "");
    EXPECT_FALSE(lines.Modified());
    EXPECT_FALSE(editor.Undo());
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(lines.Strings(0), "a");
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(lines.Strings(0), "ab");
}

TEST_F(UndoTest, FailureBeforeAnyChangeKeepsTheMarkers) {
    SetText({""});
    int performed = 0;
    editor.Command([&] { lines.GetUndoList()->AddChange(std::make_unique<TFailingItem>(&performed)); });
    lines.SetModified(false);
    lines.MarkSaved();
    EXPECT_THROW(editor.Undo(), std::runtime_error);
    EXPECT_TRUE(lines.GetUndoList()->IsTopMarkedAsUnmodified());
    EXPECT_TRUE(lines.GetUndoList()->IsTopMarkedAsSaved());
    EXPECT_EQ(lines.GetRedoList()->GroupCount(), 0);
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(performed, 1);
}

TEST_F(UndoTest, RedoThatAddsNothingLeavesNoInsideRedoBehind) {
    SetText({"x"});
    // a group of caret items only, as an editor may leave in the redo list
    lines.GetRedoList()->BeginBlock();
    lines.GetRedoList()->AddChange(std::make_unique<test::TTestCaretItem>(TPoint{2, 1}));
    lines.GetRedoList()->AddChange(std::make_unique<TVorEditUndoMarkModified>(0, SharedFlagsNone()));
    lines.GetRedoList()->EndBlock();
    ASSERT_EQ(lines.GetRedoList()->GroupCount(), 1);
    lines.GetUndoList()->SetMaxUndoActions(0);  // the undo list takes nothing
    EXPECT_TRUE(editor.Redo());
    EXPECT_FALSE(lines.GetUndoList()->IsInsideRedo());
}

}  // namespace
}  // namespace vor
