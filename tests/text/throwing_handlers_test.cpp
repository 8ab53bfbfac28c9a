// A handler that throws while the line store changes text: for every kind of
// handler (each notification reason, the storages' hooks) and every edit
// operation (and undo and redo), alone and inside an editor command, the
// text is exactly the text after the edit, the exception reaches the caller,
// every counter, bracket and lock is closed, and one undo restores the text
// before the edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/text/store_test_support.h"
#include "tests/text/vector_lines.h"
#include "text/edit_storage_mem.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::LinesOf;
using test::TNotificationRecorder;
using test::TTestEditor;
using Texts = std::vector<std::string>;

struct THandlerFailure : std::runtime_error {
    THandlerFailure() : std::runtime_error("handler failed") {}
};

// A storage whose hooks throw when armed; `fired` tells whether one ran.
class TThrowingStorage : public TVorManagedStorageMemPod<int32_t> {
public:
    enum class THook { none, text, inserted, deleted };
    THook Armed = THook::none;
    bool Fired = false;
    void LineTextChanged(int32_t, int32_t) override { Hit(THook::text); }
    void InsertedLines(int32_t, int32_t) override { Hit(THook::inserted); }
    void DeletedLines(int32_t, int32_t) override { Hit(THook::deleted); }

private:
    void Hit(THook hook) {
        if (hook != Armed) return;
        Fired = true;
        throw THandlerFailure();
    }
};

// One kind of handler: a notification reason, or a storage hook.
struct THandlerKind {
    std::string name;
    int32_t reason = -1;  // -1: a storage hook
    TThrowingStorage::THook hook = TThrowingStorage::THook::none;
};

std::vector<THandlerKind> AllHandlerKinds() {
    std::vector<THandlerKind> kinds;
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) kinds.push_back({"reason " + std::to_string(r), r});
    kinds.push_back({"storage text hook", -1, TThrowingStorage::THook::text});
    kinds.push_back({"storage inserted hook", -1, TThrowingStorage::THook::inserted});
    kinds.push_back({"storage deleted hook", -1, TThrowingStorage::THook::deleted});
    return kinds;
}

// Registers a handler of the reason's kind that throws (once `armed`).
class TThrowingHandler : public TVorObject {
public:
    bool Armed = false;
    bool Fired = false;

    void Register(TVorEditStringList& lines, TVorEditNotifyReason reason) {
        const auto hit = [this] {
            if (!Armed) return;
            Fired = true;
            throw THandlerFailure();
        };
        switch (HandlerKindOfReason(reason)) {
            case hkLineRange:
                lines.AddGenericHandler(reason, TLineRangeEvent(this, &tag_, [hit](TVorEditStrings*, int32_t, int32_t) { hit(); }));
                break;
            case hkLinesModified:
                lines.AddGenericHandler(reason, TLinesModifiedEvent(this, &tag_, [hit](TVorEditStrings*, int32_t, int32_t, int32_t) {
                                            hit();
                                        }));
                break;
            case hkLineEdit:
                lines.AddGenericHandler(reason,
                                        TLineEditEvent(this, &tag_,
                                                       [hit](TVorEditStrings*, int32_t, int32_t, int32_t, int32_t,
                                                             const std::string&) { hit(); }));
                break;
            case hkNotify:
                lines.AddGenericHandler(reason, TNotifyEvent(this, &tag_, [hit](TVorObject*) { hit(); }));
                break;
        }
    }

private:
    char tag_ = 0;
};

// One edit: what it does to the store, and whether it is an undo or redo
// (whose own undo is the opposite step).
struct TEdit {
    const char* name;
    std::function<void(TVorEditStringList&, TTestEditor&)> run;
    enum { plain, undo, undoToSaved, redo } kind = plain;
};

const Texts kStart{"abcd", "ef", "ghi"};

std::vector<TEdit> AllEdits() {
    using L = TVorEditStringList;
    using E = TTestEditor;
    return {
        {"insert", [](L& l, E&) { l.EditInsert(3, 1, "XY"); }},
        {"insert past the end", [](L& l, E&) { l.EditInsert(6, 2, "Z"); }},
        {"delete", [](L& l, E&) { l.EditDelete(2, 1, 2); }},
        {"replace", [](L& l, E&) { l.EditReplace(2, 3, 1, "QR"); }},
        {"line break", [](L& l, E&) { l.EditLineBreak(3, 1); }},
        {"line join", [](L& l, E&) { l.EditLineJoin(1, ""); }},
        {"line join with fill", [](L& l, E&) { l.EditLineJoin(2, "  "); }},
        {"lines insert", [](L& l, E&) { l.EditLinesInsert(2, 2, "new"); }},
        {"lines delete", [](L& l, E&) { l.EditLinesDelete(1, 2); }},
        // The step undone or redone is a line break inside a command.
        {"undo", [](L&, E& e) { e.Undo(); }, TEdit::undo},
        {"undo to the saved state", [](L&, E& e) { e.Undo(); }, TEdit::undoToSaved},
        {"redo", [](L&, E& e) { e.Redo(); }, TEdit::redo},
    };
}

// Brings a fresh store to the state an edit starts from: the start text, and
// for undo and redo the line-break step to take back or to do again.
void Prepare(TVorEditStringList& lines, TTestEditor& editor, const TEdit& edit) {
    lines.SetText("abcd\r\nef\r\nghi");
    if (edit.kind == TEdit::plain) return;
    if (edit.kind == TEdit::undoToSaved) lines.MarkSaved();
    editor.Command([&] { lines.EditLineBreak(2, 2); });
    if (edit.kind == TEdit::redo) {
        ASSERT_TRUE(editor.Undo());
    }
}

// The text that an edit leaves when no handler fails.
Texts TextAfter(const TEdit& edit, bool inCommand) {
    TVorEditStringList lines;
    TTestEditor editor(lines);
    Prepare(lines, editor, edit);
    if (inCommand && edit.kind == TEdit::plain)
        editor.Command([&] { edit.run(lines, editor); });
    else
        edit.run(lines, editor);
    return LinesOf(lines);
}

void ExpectEverythingClosed(TVorEditStringList& lines, const TTestEditor& editor) {
    EXPECT_FALSE(lines.GetIsInEditAction());
    EXPECT_FALSE(lines.IsUpdating());
    EXPECT_EQ(lines.UpdateCount(), 0);
    EXPECT_EQ(lines.SenderUpdateCount(), 0);
    EXPECT_EQ(editor.UpdateCount(), 0);
    EXPECT_EQ(lines.UpdateOwner(), nullptr);
    EXPECT_FALSE(lines.GetIsUndoing());
    EXPECT_FALSE(lines.GetIsRedoing());
    for (TVorEditUndoList* list : {lines.GetUndoList(), lines.GetRedoList()}) {
        EXPECT_EQ(list->BlockCount(), 0);
        EXPECT_EQ(list->LockCount(), 0);
        EXPECT_FALSE(list->IsInsideRedo());
    }
}

TEST(ThrowingHandlers, TextIsCompleteAndUndoableAfterEveryFailure) {
    const std::vector<THandlerKind> kinds = AllHandlerKinds();
    std::vector<bool> kindFired(kinds.size(), false);
    for (bool inCommand : {false, true}) {
        for (const TEdit& edit : AllEdits()) {
            const Texts after = TextAfter(edit, inCommand);
            for (size_t k = 0; k < kinds.size(); ++k) {
                const THandlerKind& kind = kinds[k];
                SCOPED_TRACE(std::string(edit.name) + ", " + kind.name + (inCommand ? ", in a command" : ""));
                TVorEditStringList lines;
                TThrowingStorage storage;
                lines.PutRange(&storage, &storage);
                TThrowingHandler handler;
                if (kind.reason >= 0) handler.Register(lines, NotifyReasonFromInt(kind.reason));
                TTestEditor editor(lines);
                Prepare(lines, editor, edit);
                const Texts before = LinesOf(lines);

                handler.Armed = true;
                storage.Armed = kind.hook;
                bool failed = false;
                try {
                    if (inCommand) {
                        editor.IncreaseUpdateCount();
                        try {
                            if (edit.kind == TEdit::plain)
                                editor.Command([&] { edit.run(lines, editor); });
                            else
                                edit.run(lines, editor);
                        } catch (...) {
                            editor.DecreaseUpdateCount();
                            throw;
                        }
                        editor.DecreaseUpdateCount();
                    } else {
                        edit.run(lines, editor);
                    }
                } catch (const THandlerFailure&) {
                    failed = true;
                }
                const bool fired = handler.Fired || storage.Fired;
                if (fired) kindFired[k] = true;
                // The exception reaches the caller exactly when the handler ran.
                EXPECT_EQ(failed, fired);
                EXPECT_EQ(LinesOf(lines), after);
                ExpectEverythingClosed(lines, editor);

                // One undo (or redo, for an undo) gives the text before.
                handler.Armed = false;
                storage.Armed = TThrowingStorage::THook::none;
                if (edit.kind == TEdit::undo || edit.kind == TEdit::undoToSaved)
                    EXPECT_TRUE(editor.Redo());
                else
                    EXPECT_TRUE(editor.Undo());
                EXPECT_EQ(LinesOf(lines), before);
                ExpectEverythingClosed(lines, editor);
                lines.PutRange(&storage, nullptr);
            }
        }
    }
    // Every kind of handler failed somewhere, except the reasons that no
    // edit sends: the folded view's mapping change (4), the text-buffer
    // reasons (17, 18), and nrCleared (6), which only Clear sends (see
    // PlainWritesCloseTheirBracket). The owner-update reasons (9, 10) come
    // from the editor's command, the highlight change (3) from an undo that
    // reaches the saved state.
    for (size_t k = 0; k < kinds.size(); ++k) {
        const int32_t r = kinds[k].reason;
        const bool neverSent = r == 4 || r == 6 || r == 17 || r == 18;
        EXPECT_EQ(kindFired[k], !neverSent) << kinds[k].name;
    }
}

// The faults that were seen: a line-change handler in the middle of a line
// break or join, an update-end or lines-modified handler during a plain
// line write or append.
TEST(ThrowingHandlers, LineBreakAndJoinAreWholeWhenALineChangeHandlerThrows) {
    for (bool join : {false, true}) {
        TVorEditStringList lines;
        lines.SetText(join ? "ab\r\ncd" : "abcd");
        TThrowingHandler handler;
        handler.Register(lines, nrLineChange);
        handler.Armed = true;
        if (join)
            EXPECT_THROW(lines.EditLineJoin(1, ""), THandlerFailure);
        else
            EXPECT_THROW(lines.EditLineBreak(3, 1), THandlerFailure);
        EXPECT_EQ(LinesOf(lines), join ? Texts{"abcd"} : (Texts{"ab", "cd"}));
        handler.Armed = false;
        TTestEditor editor(lines);
        EXPECT_TRUE(editor.Undo());
        EXPECT_EQ(LinesOf(lines), join ? (Texts{"ab", "cd"}) : Texts{"abcd"});
    }
}

TEST(ThrowingHandlers, PlainWritesCloseTheirBracket) {
    struct Row {
        TVorEditNotifyReason reason;
        std::function<void(TVorEditStringList&)> write;
        Texts after;
    };
    const auto add = [](TVorEditStringList& l) { l.Add("b"); };
    const auto put = [](TVorEditStringList& l) { l.PutString(0, "c"); };
    const auto clear = [](TVorEditStringList& l) { l.Clear(); };
    const std::vector<Row> rows = {
        {nrLineCount, add, {"a", "b"}},         {nrLinesModified, add, {"a", "b"}},
        {nrUpdateEnd, add, {"a", "b"}},         {nrBeforeUpdateBegin, add, {"a", "b"}},
        {nrLineChange, put, {"c"}},             {nrLinesModified, put, {"c"}},
        {nrAfterUpdateEnd, put, {"c"}},         {nrCleared, clear, {}},
        {nrLineCount, clear, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ReasonIndex(row.reason));
        TVorEditStringList lines;
        lines.Add("a");
        TThrowingHandler handler;
        handler.Register(lines, row.reason);
        handler.Armed = true;
        EXPECT_THROW(row.write(lines), THandlerFailure);
        EXPECT_EQ(LinesOf(lines), row.after);
        EXPECT_FALSE(lines.IsUpdating());
        // The next update begins and ends as usual.
        handler.Armed = false;
        TNotificationRecorder rec;
        rec.Attach(lines);
        lines.SetText("d");
        EXPECT_EQ(rec.Log.front(), "nrBeforeUpdateBegin");
        EXPECT_EQ(rec.Log.back(), "nrAfterUpdateEnd");
        EXPECT_FALSE(lines.IsUpdating());
    }
}

// Every handler of a list is called although one of them throws: no
// listener misses a change.
TEST(ThrowingHandlers, OtherHandlersOfTheListStillRun) {
    TVorEditStringList lines;
    lines.Add("a");
    TNotificationRecorder rec;
    rec.Attach(lines);  // registered first: called last
    TThrowingHandler handler;
    handler.Register(lines, nrLineEdit);
    handler.Armed = true;
    EXPECT_THROW(lines.EditInsert(1, 1, "x"), THandlerFailure);
    EXPECT_NE(std::find(rec.Log.begin(), rec.Log.end(), "nrLineEdit(1,1,1,0,x)"), rec.Log.end());
}

// No destructor calls a handler: destroying a store with lines calls none
// of its storages' hooks.
TEST(ThrowingHandlers, DestroyingTheStoreCallsNoHook) {
    for (TThrowingStorage::THook hook : {TThrowingStorage::THook::text, TThrowingStorage::THook::deleted}) {
        TThrowingStorage storage;
        {
            TVorEditStringList lines;
            lines.SetText("a\r\nb");
            lines.PutRange(&storage, &storage);
            storage.Armed = hook;
        }
        EXPECT_FALSE(storage.Fired);
    }
}

}  // namespace
}  // namespace vor
