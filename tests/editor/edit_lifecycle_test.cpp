// Construction, defaults, ownership and release of the editor control, in
// a real top-level window and without one.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "model/beautifier.h"
#include "model/key_strokes.h"
#include "model/mouse_actions.h"
#include "text/edit_string_list.h"
#include "text/string_list.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"
#include "text/width_layers.h"

namespace vor::test {
namespace {

// Follows an editor from construction to destruction: its default values, the chain of text views,
// what it owns, and what happens to plug-ins, handlers, highlighters and queued work when it goes.
// Many tests use an editor without a window; the fixture EditRelease can put one in a shown
// QWidget, which then deletes it as its child. Tests that watch a release keep a log or counter
// outside the editor's scope, so that what the destructor causes can still be compared afterwards.
// Some also run Qt's event loop after the release, to show that nothing queued reaches the dead
// editor.
TEST(EditLifecycle, DefaultsAfterCreate) {
    TVorEdit edit;
    // The whole mask is compared, so a flag that is on by mistake fails the test just like one
    // that is missing.
    EXPECT_EQ(edit.Options().Bits(), 0x000D100Bu);
    EXPECT_EQ(edit.Options2().Bits(), 0x000010A0u);
    EXPECT_TRUE(edit.MouseOptions().Empty());
    EXPECT_EQ(edit.VisibleSpecialChars(), (TVorVisibleSpecialChars{vscSpace, vscTabAtLast}));
    EXPECT_EQ(edit.BlockIndent(), 2);
    EXPECT_EQ(edit.BlockTabIndent(), 0);
    EXPECT_EQ(edit.TabWidth(), 8);
    EXPECT_TRUE(edit.WantTabs());
    EXPECT_TRUE(edit.InsertMode());
    EXPECT_EQ(edit.InsertCaret(), TVorCaretType::ctVerticalLine);
    EXPECT_EQ(edit.OverwriteCaret(), TVorCaretType::ctBlock);
    EXPECT_EQ(edit.Cursor(), -4);
    EXPECT_EQ(edit.OffTextCursor(), 0);
    EXPECT_EQ(edit.MaxLeftChar(), 1024);
    EXPECT_EQ(edit.MaxUndo(), 1024);
    EXPECT_EQ(edit.ExtraCharSpacing(), 0);
    EXPECT_EQ(edit.ExtraLineSpacing(), 0);
    EXPECT_FALSE(edit.GetReadOnly());
    EXPECT_FALSE(edit.HideSelection());
    EXPECT_EQ(edit.DefaultSelectionMode(), smNormal);
    EXPECT_EQ(edit.SelectionMode(), smNormal);
    EXPECT_EQ(edit.GetHighlighter(), nullptr);
    EXPECT_EQ(edit.Beautifier(), edit.DefaultBeautifier());
    EXPECT_EQ(edit.GetLines()->GetCount(), 0);
    EXPECT_EQ(edit.width(), 200);
    EXPECT_EQ(edit.height(), 150);
    EXPECT_EQ(edit.Color(), clWhite);
    EXPECT_EQ(edit.SharingOptions(), 1u);
    // Caret positions count from 1, so -1 cannot be mistaken for a real cell.
    EXPECT_EQ(edit.LastMouseCaret(), (TPoint{-1, -1}));
    EXPECT_EQ(edit.LastMousePoint(), (TPoint{-1, -1}));
    EXPECT_EQ(edit.MoveSelectionColumn(), -1);
    EXPECT_FALSE(edit.ScrollTimer().Enabled());
    EXPECT_EQ(edit.ScrollTimer().Interval(), 100u);
    // Options reach the parts they switch.
    EXPECT_TRUE(edit.GetTextBuffer()->GetUndoList()->GroupUndo());
    EXPECT_TRUE(edit.Trimmer()->Enabled());
    // The text area's defaults.
    EXPECT_EQ(edit.GetTopLine(), 1);
    EXPECT_EQ(edit.GetLeftChar(), 1);
    EXPECT_EQ(edit.RightEdge(), 80);
    EXPECT_EQ(edit.RightEdgeColor(), clSilver);
    EXPECT_EQ(edit.ScrollBars(), ssBoth);
}

// Index 0 is the lowest view and TopView is what the editor shows. The caret and both selections
// must use that same top view, or they would work on different text from the one displayed.
TEST(EditLifecycle, ViewChainBottomUp) {
    TVorEdit edit;
    TVorTextViewsManager* m = edit.GetTextViewsManager();
    // At least four, so more views may be stacked above these. It is an ASSERT because the indexed
    // reads below need that many entries.
    ASSERT_GE(m->Count(), 4);
    EXPECT_NE(dynamic_cast<TVorEditStringTrimmingList*>(m->TextView(0)), nullptr);
    EXPECT_NE(dynamic_cast<VorEditStringDoubleWidthChars*>(m->TextView(1)), nullptr);
    EXPECT_NE(dynamic_cast<TVorEditStringBidiChars*>(m->TextView(2)), nullptr);
    EXPECT_NE(dynamic_cast<TVorEditStringTabExpanderBase*>(m->TextView(3)), nullptr);
    EXPECT_EQ(edit.GetViewedTextBuffer(), m->TopView());
    EXPECT_EQ(edit.GetCaret()->Lines(), edit.GetViewedTextBuffer());
    EXPECT_EQ(edit.Selection()->Lines(), edit.GetViewedTextBuffer());
    EXPECT_EQ(edit.InternalSelection()->Lines(), edit.GetViewedTextBuffer());
    EXPECT_EQ(edit.GetTextBuffer()->AttachedVorEditCount(), 1);
    EXPECT_EQ(edit.GetTextBuffer()->AttachedVorEdits(0), static_cast<TVorObject*>(&edit));
}

// The constructor fills the key map only when a parent is given; an editor without one starts with
// an empty map and gets its keys from ResetKeystrokes.
TEST(EditLifecycle, KeyMapFilledOnlyWithAnOwner) {
    TVorEdit alone;
    EXPECT_EQ(alone.Keystrokes()->Count(), 0);
    alone.ResetKeystrokes();
    EXPECT_GT(alone.Keystrokes()->Count(), 0);

    QWidget owner;
    // No delete is needed: the parent widget deletes its children when it goes out of scope at the
    // end of the test.
    auto* owned = new TVorEdit(&owner);
    EXPECT_GT(owned->Keystrokes()->Count(), 0);
    EXPECT_EQ(owned->parentWidget(), &owner);
}

// Name and height are accepted only as a pair: "Courier New" with 13 fails, because that name goes
// with -13. The editor must then take over whichever pair was chosen, with the height read before
// zoom so that zooming plays no part.
TEST(EditLifecycle, DefaultFontIsOneOfTheTwoChoices) {
    const TVorEditDefaultFont& f = VorEditDefaultFont();
    const bool courier = f.Name == "Courier New" && f.Height == -13;
    const bool dejaVu = f.Name == "DejaVu Sans Mono" && f.Height == 13;
    EXPECT_TRUE(courier || dejaVu) << f.Name << " " << f.Height;
    TVorEdit edit;
    EXPECT_EQ(edit.Font().Name, f.Name);
    EXPECT_EQ(edit.FontHeightBeforeZoom(), f.Height);
}

TEST(EditLifecycle, LinesAssignedBeforeTheWindowExistAreKept) {
    TVorStringList source;
    source.Add("one");
    source.Add("two");
    TVorEdit edit;
    // The precondition of the whole test: with a window already there, it would say nothing about
    // text assigned early.
    ASSERT_FALSE(edit.IsWindowReady());
    edit.SetLines(&source);
    EXPECT_EQ(LinesText(edit), (std::vector<std::string>{"one", "two"}));
    // A copy: the source may change or go.
    source.PutString(0, "changed");
    EXPECT_EQ(edit.Lines()->GetString(0), "one");
}

// The getters return the address of the editor's own user set, not a copy, so a change made
// through the pointer takes effect in the editor. The global set starts empty.
TEST(EditLifecycle, MouseActionSetsAreTheUserCopies) {
    TVorEdit edit;
    EXPECT_EQ(edit.GetMouseActions(), &edit.MouseGlobalActions().UserActions());
    EXPECT_EQ(edit.GetMouseSelActions(), &edit.MouseSelActionsBuiltIn().UserActions());
    EXPECT_EQ(edit.GetMouseTextActions(), &edit.MouseTextActionsBuiltIn().UserActions());
    EXPECT_EQ(edit.GetMouseActions()->Count(), 0);
}

TEST(EditLifecycle, MouseCursorUpdateOnANewEditorChoosesTheOffTextCursor) {
    TVorEdit edit;
    edit.UpdateMouseCursor();
    // The check below can tell the two cursors apart, because a new editor has -4 as Cursor() and
    // 0 as OffTextCursor().
    EXPECT_EQ(edit.TemporaryCursor(), 0);
    // No mouse position over the text area yet.
    EXPECT_EQ(edit.ChosenCursor(), edit.OffTextCursor());
}

// ---- plug-ins

class TRecordingPlugin : public TVorEditPlugin {
public:
    TRecordingPlugin(TVorObject* owner, std::vector<std::string>& log, std::string name)
        : TVorEditPlugin(owner), log_(log), name_(std::move(name)) {}
    ~TRecordingPlugin() override { log_.push_back(name_ + " freed"); }
    // Logs first and then runs the base handling, so the recording adds to the normal behaviour
    // instead of replacing it.
    void EditorRemoved(TCustomVorEdit* editor) override {
        log_.push_back(name_ + " told");
        TVorEditPlugin::EditorRemoved(editor);
    }

private:
    // A reference, also written to from the destructor, so the log has to outlive the plug-in. The
    // tests declare it first for that reason.
    std::vector<std::string>& log_;
    std::string name_;
};

// Plug-ins a, b and c are attached in that order and told from the last to the first. The editor
// owns a and c and frees each right after telling it; b belongs to another owner and is only told,
// so it must survive with its editor pointer cleared.
TEST(EditLifecycle, PluginsAreToldLastToFirstAndOwnedOnesFreed) {
    std::vector<std::string> log;
    TVorObject otherOwner;
    // Declared outside the inner block so that it outlives the editor, and after otherOwner so
    // that it is destroyed before its owner.
    std::unique_ptr<TRecordingPlugin> foreign;
    {
        auto edit = std::make_unique<TVorEdit>();
        new TRecordingPlugin(edit.get(), log, "a");
        foreign = std::make_unique<TRecordingPlugin>(&otherOwner, log, "b");
        // Having the editor as owner is enough to attach a and c, but b has a different owner and
        // must be attached explicitly.
        foreign->AssignEditor(edit.get());
        new TRecordingPlugin(edit.get(), log, "c");
        EXPECT_EQ(edit->PluginCount(), 3);
        EXPECT_EQ(edit->Plugin(1), foreign.get());
        edit.reset();
    }
    // There is no "b freed" here, since foreign still holds that plug-in; the entry is written
    // only when the test ends.
    EXPECT_EQ(log, (std::vector<std::string>{"c told", "c freed", "b told", "a told", "a freed"}));
    EXPECT_EQ(foreign->Editor(), nullptr);
}

TEST(EditLifecycle, PluginFreedBeforeTheEditorLeavesItsList) {
    std::vector<std::string> log;
    TVorEdit edit;
    auto* p = new TRecordingPlugin(&edit, log, "p");
    ASSERT_EQ(edit.PluginCount(), 1);
    // If the destructor left the entry in the list, the editor would later call EditorRemoved on
    // freed memory.
    delete p;
    EXPECT_EQ(edit.PluginCount(), 0);
}

// ---- release in every state

class EditRelease : public ::testing::Test {
protected:
    // A top-level window holding the editor, shown (offscreen or real).
    void ShowInWindow() {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        edit_ = new TRecordingEdit(window_.get());
        edit_->setGeometry(0, 0, 400, 300);
        window_->show();
        window_->activateWindow();
        // Delivers the pending show and activation events, so that the tests continue with a
        // window that is really there.
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> window_;
    // Not owned: the window deletes the editor as its child, so this pointer dangles as soon as
    // window_ is reset.
    TRecordingEdit* edit_ = nullptr;
};

TEST_F(EditRelease, FocusedEditorInAWindow) {
    ShowInWindow();
    edit_->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(edit_->IsWindowReady());
    SetLinesText(*edit_, {"abc", "def"});
    // Points are {column, line}. The range runs from after "a" to after "d", so "bc", the line
    // break and "d" give way to "X", which leaves the single line "aXef".
    edit_->SetTextBetweenPoints({2, 1}, {2, 2}, "X");
    EXPECT_EQ(LinesText(*edit_), (std::vector<std::string>{"aXef"}));
    window_.reset();  // takes the editor with it
}

// Releases the editor with two updates and an undo block still open. Closing the outermost update
// normally fires OnChangeUpdating; the destructor must not do so, because the receiver may be
// going down too.
TEST_F(EditRelease, WhileLocked) {
    ShowInWindow();
    int changing = 0;
    edit_->OnChangeUpdating = [&](TVorObject*, bool) { ++changing; };
    edit_->BeginUpdate(true);
    edit_->BeginUpdate(false);
    edit_->SetTextBetweenPoints({1, 1}, {1, 1}, "x");
    EXPECT_EQ(edit_->PaintLock(), 1);
    // Read after the locks are taken, since opening the outermost update already fires the event
    // once.
    const int before = changing;
    window_.reset();
    // The release sent nothing to the application.
    EXPECT_EQ(changing, before);
}

TEST_F(EditRelease, WithPendingQueuedCallsAndIdleScan) {
    int ran = 0;
    {
        auto edit = std::make_unique<TVorEdit>();
        // A result of 0 is treated as not queued. Without these checks the test could pass just
        // because there was nothing to run.
        ASSERT_NE(edit->QueuedCalls().Queue([&] { ++ran; }), 0u);
        ASSERT_NE(edit->QueuedCalls().Queue([&] { ++ran; }), 0u);
        EXPECT_TRUE(edit->QueuedCalls().HasPending());
    }
    // Calls still queued would run in this pass. The counter lives outside the block, so a late
    // call would show up as a number instead of writing to dead memory.
    QApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST_F(EditRelease, DuringACommand) {
    // The editor is deleted later when a hook asks for it inside the
    // processor: nothing of it runs after the call.
    ShowInWindow();
    QPointer<TRecordingEdit> guard(edit_);
    edit_->OnProcessUserCommand = [&](TVorObject*, TVorEditorCommand&, std::string&, void*) {
        // Only deleteLater fits here: ProcessCommand is still on the stack and goes on using the
        // editor after the hook returns, so a direct delete would pull the object away under it.
        edit_->deleteLater();
    };
    edit_->ProcessCommand(ecUserFirst + 5);
    EXPECT_FALSE(guard.isNull());
    // Deferred deletes are sent explicitly, because processEvents does not deliver them when no
    // event loop is running. Until then the guard must still point to the editor.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace vor::test

namespace vor::test {
namespace {

// Records its name in a log when the last copy of the handler holding it
// goes: the release order of the lists that hold the handlers.
struct TDropLog {
    TDropLog(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    // Copying would log a name twice. Handlers share the object through a shared_ptr instead, so
    // the destructor runs once, when the last holder goes.
    TDropLog(const TDropLog&) = delete;
    TDropLog& operator=(const TDropLog&) = delete;
    ~TDropLog() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};

TEST(EditReleaseOrder, HandlerListsGoInTheFixedOrderWithoutBeingCalled) {
    std::vector<std::string> log;
    int calls = 0;
    const auto drop = [&](const char* name) { return std::make_shared<TDropLog>(&log, name); };
    {
        auto edit = std::make_unique<TVorEdit>();
        // Each handler gets the address of its own element, which sets it apart from the others;
        // the values themselves play no part in this test.
        int tags[8] = {};
        {
            // The inner block ends these local pointers after registration. From then on only the
            // registered handlers keep the objects alive, so a log entry marks the moment the
            // editor drops that handler.
            auto hookA = drop("hook 1");
            auto hookB = drop("hook 2");
            edit->RegisterCommandHandler(
                THookedCommandEvent(&tags[0], &tags[0],
                                    [hookA, &calls](TVorObject*, bool, bool&, TVorEditorCommand&, std::string&, void*,
                                                    void*) { ++calls; }),
                nullptr, {hcpBeforeEvents});
            edit->RegisterCommandHandler(
                THookedCommandEvent(&tags[1], &tags[1],
                                    [hookB, &calls](TVorObject*, bool, bool&, TVorEditorCommand&, std::string&, void*,
                                                    void*) { ++calls; }),
                nullptr, {hcpAfterAll});
            auto undo = drop("undo-redo items");
            edit->RegisterUndoRedoItemHandler(TVorUndoRedoItemEvent(&tags[2], &tags[2],
                                                                    [undo, &calls](TVorObject*, TVorEditUndoItem*) {
                                                                        ++calls;
                                                                        return false;
                                                                    }));
            auto status = drop("status");
            edit->RegisterStatusChangedHandler(
                TVorStatusChangeEvent(&tags[3], &tags[3], [status, &calls](TVorObject*, TVorStatusChanges) { ++calls; }),
                {scCaretX, scCaretY, scModified, scSelection});
            auto keyDown = drop("key down");
            edit->RegisterBeforeKeyDownHandler(
                TVorKeyDownEvent(&tags[4], &tags[4], [keyDown, &calls](TVorObject*, uint16_t&, TShiftState) { ++calls; }));
        }
        SetLinesText(*edit, {"abc", "def"});
        edit->SetLogicalCaretXY({2, 2});
        edit->BeginUpdate(true);  // left open: the release closes nothing by calling out
        // The text and caret changes above may have called handlers; only calls made during the
        // release are to count.
        calls = 0;
        edit.reset();
    }
    EXPECT_EQ(calls, 0);
    // The two hooks go first, in the order they were registered, followed by the undo-redo, status
    // and key-down lists.
    EXPECT_EQ(log, (std::vector<std::string>{"hook 1", "hook 2", "undo-redo items", "status", "key down"}));
}

TEST(EditReleaseOrder, PendingIdleRescanDoesNotFireAfterRelease) {
    // Declared outside the block so that it outlives the editor: what is tested is a scan left
    // over from a dead editor, not a dead highlighter.
    TVorPasHighlighter highlighter;
    {
        TVorEdit edit;
        edit.SetHighlighter(&highlighter);
        SetLinesText(edit, {"begin", "  x := 1;", "end."});
        ASSERT_FALSE(edit.IsWindowReady());  // the scan waits for idle time
    }
    QApplication::processEvents();
    // A second pass, for events that were posted while the first one ran.
    QApplication::processEvents();
    // There is no value to compare: a scan that still fired would touch the freed editor, and the
    // test would crash or trip a memory checker.
    SUCCEED();
}

TEST(EditReleaseOrder, HighlighterFreedFirstIsForgotten) {
    TVorEdit edit;
    {
        TVorPasHighlighter highlighter;
        edit.SetHighlighter(&highlighter);
        EXPECT_EQ(edit.GetHighlighter(), &highlighter);
        // Shows that the highlighter's ranges really are attached to the buffer, so that its
        // destructor has something to detach.
        EXPECT_NE(edit.GetTextBuffer()->GetRange(highlighter.GetRangeKey()), nullptr);
    }
    EXPECT_EQ(edit.GetHighlighter(), nullptr);
    // Changing the text makes the editor rescan or notify what is attached to it, which would
    // reach the freed highlighter if a reference had stayed behind.
    SetLinesText(edit, {"begin", "end."});
    edit.SetTextBetweenPoints({1, 1}, {1, 1}, "x");
}

// Ranges are stored in the buffer under a key that differs between two highlighters of the same
// class. Replacing a with b must remove the entry of a and add one for b, and setting null must
// leave neither.
TEST(EditReleaseOrder, HighlighterDetachesFromTheLinesWhenReplaced) {
    TVorPasHighlighter a;
    TVorPasHighlighter b;
    TVorEdit edit;
    edit.SetHighlighter(&a);
    edit.SetHighlighter(&b);
    EXPECT_EQ(edit.GetTextBuffer()->GetRange(a.GetRangeKey()), nullptr);
    EXPECT_NE(edit.GetTextBuffer()->GetRange(b.GetRangeKey()), nullptr);
    edit.SetHighlighter(nullptr);
    EXPECT_EQ(edit.GetTextBuffer()->GetRange(b.GetRangeKey()), nullptr);
}

// The return value says whether the editor takes the action at all, while the enabled argument
// says whether it could be carried out now. Without the focus the editor declines.
TEST(EditEditActions, CarriedOutOnTheEditorOnlyWithTheFocus) {
    QWidget window;
    auto* edit = new TVorEdit(&window);
    window.show();
    QApplication::processEvents();
    SetLinesText(*edit, {"abc"});
    bool enabled = false;
    edit->clearFocus();
    EXPECT_FALSE(edit->UpdateEditAction(TVorEditAction::eaSelectAll, enabled));
    edit->setFocus();
    QApplication::processEvents();
    if (!edit->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
    // Taken but disabled: the editor has the focus, yet nothing is selected to copy. After select
    // all the same call reports enabled.
    EXPECT_TRUE(edit->UpdateEditAction(TVorEditAction::eaCopy, enabled));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaSelectAll));
    EXPECT_TRUE(edit->UpdateEditAction(TVorEditAction::eaCopy, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaDelete));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{""}));
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaUndo));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"abc"}));
    // Cut, copy and paste go through the clipboard.
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaSelectAll));
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaCut));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{""}));
    EXPECT_TRUE(edit->UpdateEditAction(TVorEditAction::eaPaste, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaPaste));
    // The first paste leaves the caret behind its text, so the second one appends: "abc" becomes
    // "abcabc".
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaPaste));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"abcabc"}));
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaSelectAll));
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaCopy));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"abcabc"}));
    // Takes back only the second paste: each paste is an undo step of its own, and the copy in
    // between added none.
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaUndo));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"abc"}));
    // The editor accepts this action too, but the text stays as it is.
    EXPECT_TRUE(edit->ExecuteEditAction(TVorEditAction::eaOther));
    EXPECT_EQ(LinesText(*edit), (std::vector<std::string>{"abc"}));
}

}  // namespace
}  // namespace vor::test
