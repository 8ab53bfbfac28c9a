// The command processor: hook phases and their order, events, the
// auto-indenter, the undo block, and hooks that register and unregister
// hooks while a phase runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "model/beautifier.h"

namespace vor::test {
namespace {

using TPhases = THookedCommandPhases;
// A hook registered with this set is called four times for a command that runs through: twice
// before execution and twice after it.
const TPhases kAllPhases{hcpBeforeEvents, hcpBeforeExecute, hcpAfterExecute, hcpAfterAll};

// A hook that logs "name:phase:command" for every call; it may set handled
// or run an action. The phase is recognised by the after flag and the order.
class THookLog {
public:
    // Calls in the order they happened. Some tests also push entries for events and the executor
    // here, so that a single list shows how they interleave.
    std::vector<std::string> Log;

    // Each call makes a hook with an identity of its own, even for equal names. To register or
    // remove the same hook twice, a test must keep the returned value and reuse it.
    THookedCommandEvent Hook(const std::string& name, bool setHandled = false,
                             std::function<void()> action = nullptr) {
        // A std::function cannot be compared, so the address of this tag, together with the log's
        // own, tells one hook from another. Keeping the tag in tags_ holds that address for as
        // long as the log lives.
        auto tag = std::make_shared<int>(0);
        tags_.push_back(tag);
        return THookedCommandEvent(this, tag.get(),
                                   [this, name, setHandled, action](TVorObject*, bool after, bool& handled,
                                                                    TVorEditorCommand& command, std::string&, void*,
                                                                    void* data) {
                                       // The entry is written before this hook sets handled or
                                       // runs its action. So ":h" shows what earlier hooks left in
                                       // the flag, and a hook that removes itself has already
                                       // logged its call. ":d" means that a non-null data pointer
                                       // was registered.
                                       Log.push_back(name + (after ? ":after:" : ":before:") +
                                                     std::to_string(command) + (handled ? ":h" : "") +
                                                     (data != nullptr ? ":d" : ""));
                                       if (setHandled) handled = true;
                                       if (action) action();
                                   });
    }

private:
    std::vector<std::shared_ptr<int>> tags_;
};

class EditCommands : public ::testing::Test {
protected:
    TRecordingEdit edit_;
    THookLog hooks_;
    std::vector<std::string> events_;

    // Sends the three events to events_ with a prefix each, which shows whether a command took the
    // ordinary or the user path. A test may assign its own handlers afterwards; these then replace
    // the ones set here.
    void RecordEvents() {
        edit_.OnProcessCommand = [this](TVorObject*, TVorEditorCommand& c, std::string&, void*) {
            events_.push_back("process:" + std::to_string(c));
        };
        edit_.OnProcessUserCommand = [this](TVorObject*, TVorEditorCommand& c, std::string&, void*) {
            events_.push_back("user:" + std::to_string(c));
        };
        edit_.OnCommandProcessed = [this](TVorObject*, TVorEditorCommand& c, std::string&, void*) {
            events_.push_back("processed:" + std::to_string(c));
            c = ecNone;  // a private copy: no effect
        };
    }
};

TEST_F(EditCommands, PhasesRunInOrderAroundEventsAndExecutor) {
    RecordEvents();
    int marker = 0;
    // A non-null data pointer, so each entry of this hook must end in ":d".
    edit_.RegisterCommandHandler(hooks_.Hook("A"), &marker, kAllPhases);
    edit_.Execute = [this](TVorEditorCommand c, const std::string&) {
        events_.push_back("execute:" + std::to_string(c));
        hooks_.Log.push_back("exec");
    };
    // This replaces the handler from RecordEvents and writes to the hooks' log. Two separate lists
    // could not show whether an event came before or after a hook.
    edit_.OnProcessCommand = [this](TVorObject*, TVorEditorCommand& c, std::string&, void*) {
        hooks_.Log.push_back("event:" + std::to_string(c));
    };
    edit_.OnCommandProcessed = [this](TVorObject*, TVorEditorCommand& c, std::string&, void*) {
        hooks_.Log.push_back("processed:" + std::to_string(c));
    };
    edit_.ProcessCommand(ecChar, "x");
    // The expected order is hook, event, hook, executor, hook, processed event, hook. The
    // processed event therefore sits between the two after phases, and 511 is the number of
    // ecChar.
    EXPECT_EQ(hooks_.Log, (std::vector<std::string>{"A:before:511:d", "event:511", "A:before:511:d", "exec",
                                                     "A:after:511:d", "processed:511", "A:after:511:d"}));
}

// A user command takes the same four hook phases, but it raises the user event instead of the
// process event and skips the executor.
TEST_F(EditCommands, UserCommandNeverReachesTheExecutor) {
    RecordEvents();
    edit_.RegisterCommandHandler(hooks_.Hook("A"), nullptr, kAllPhases);
    const int32_t groupsBefore = edit_.GetTextBuffer()->GetUndoList()->GroupCount();
    edit_.ProcessCommand(ecUserFirst);
    EXPECT_TRUE(edit_.Executed.empty());
    EXPECT_EQ(hooks_.Log.size(), 4u);
    EXPECT_EQ(events_, (std::vector<std::string>{"user:1001", "processed:1001"}));
    // The block opened and closed: nothing is left open.
    EXPECT_EQ(edit_.UpdateCount(), 0);
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->BlockCount(), 0);
    // A block in which nothing changed must not leave an empty group behind, or the user would
    // have an undo step that does nothing.
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->GroupCount(), groupsBefore);
}

// The auto-indenter's after-command step, seen through its custom-indent
// event: (first line, last line, command).
struct TIndentLog {
    std::vector<std::string> Calls;
    // The event is tied to this object through its captured pointer, so the log has to stay in
    // place while the beautifier can still call it.
    TVorCustomIndentEvent Event() {
        return TVorCustomIndentEvent(this, &tag_,
                                     [this](TVorObject*, TVorEditBase*, TPoint, TPoint, int32_t first, int32_t last,
                                            TVorEditorCommand command, const TVorApplyIndentProc&) {
                                         Calls.push_back(std::to_string(first) + "-" + std::to_string(last) + ":" +
                                                         std::to_string(command));
                                         return true;
                                     });
    }

private:
    int tag_ = 0;
};

// Setting handled in the last phase before execution stops the executor and the processed event.
// The after-all hooks, the indenter step and the closing of the undo block still take place.
TEST_F(EditCommands, HandledBeforeExecuteSkipsExecutorButNotAfterAll) {
    RecordEvents();
    SetLinesText(edit_, {"abc"});
    edit_.RegisterCommandHandler(hooks_.Hook("stop", true, [this] {
        // A change before the command is cleared: the beautify range holds it.
        edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "q");
    }), nullptr, {hcpBeforeExecute});
    edit_.RegisterCommandHandler(hooks_.Hook("last"), nullptr, {hcpAfterAll});
    TIndentLog indent;
    edit_.DefaultBeautifier()->SetOnCustomIndent(indent.Event());
    edit_.ProcessCommand(ecChar, "x");
    EXPECT_TRUE(edit_.Executed.empty());
    // There is no "processed" entry, since the command was cleared before it could be executed.
    EXPECT_EQ(events_, (std::vector<std::string>{"process:511"}));
    // The after-all hook is still given 511, the command as it was, while the indenter step below
    // sees 0.
    EXPECT_EQ(hooks_.Log, (std::vector<std::string>{"stop:before:511", "last:after:511"}));
    // The after-command step ran with the cleared command.
    EXPECT_EQ(indent.Calls, (std::vector<std::string>{"1-1:0"}));
    // One undo step holds the hook's change.
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->GroupCount(), 1);
}

TEST_F(EditCommands, SkippedPhaseHooksNeverRunButEventsDo) {
    RecordEvents();
    edit_.RegisterCommandHandler(hooks_.Hook("first"), nullptr, {hcpBeforeEvents});
    // The last argument names phases to leave out for this one call. The hook is registered for
    // just that phase, so it stays silent, but the user event is raised all the same.
    edit_.ProcessCommand(ecUserFirst + 1, {}, nullptr, {hcpBeforeEvents});
    EXPECT_TRUE(hooks_.Log.empty());
    EXPECT_EQ(events_.front(), "user:1002");
}

TEST_F(EditCommands, SecondHookSeesHandledOfTheFirst) {
    edit_.RegisterCommandHandler(hooks_.Hook("one", true), nullptr, {hcpBeforeEvents});
    edit_.RegisterCommandHandler(hooks_.Hook("two"), nullptr, {hcpBeforeEvents});
    edit_.ProcessCommand(ecChar, "x");
    // Handled does not end the walk: the second hook is still called and finds the flag set, shown
    // by ":h". A hook that should respect an earlier one has to test the flag itself.
    EXPECT_EQ(hooks_.Log, (std::vector<std::string>{"one:before:511", "two:before:511:h"}));
    // Cleared in the first phase: no block, no executor.
    EXPECT_TRUE(edit_.Executed.empty());
}

TEST_F(EditCommands, EventMayChangeTheCommand) {
    // Command and character are passed by reference, and the executor works with what the handler
    // leaves in them: ecDeleteChar and "y" instead of ecChar and "x".
    edit_.OnProcessCommand = [](TVorObject*, TVorEditorCommand& c, std::string& ch, void*) {
        c = ecDeleteChar;
        ch = "y";
    };
    std::string seen;
    edit_.Execute = [&](TVorEditorCommand, const std::string& ch) { seen = ch; };
    edit_.ProcessCommand(ecChar, "x");
    EXPECT_EQ(edit_.Executed, (std::vector<TVorEditorCommand>{ecDeleteChar}));
    EXPECT_EQ(seen, "y");
}

TEST_F(EditCommands, RegisteringTwiceKeepsTheFirstPhasesAndData) {
    int a = 0;
    int b = 0;
    const THookedCommandEvent hook = hooks_.Hook("h");
    // The folded view's fold-command hook is there from the start.
    const int32_t own = edit_.CommandHandlerCount();
    edit_.RegisterCommandHandler(hook, &a, {hcpAfterAll});
    // The hook is already known, so this call adds no entry and does not widen its phases.
    edit_.RegisterCommandHandler(hook, &b, {hcpBeforeEvents});
    EXPECT_EQ(edit_.CommandHandlerCount(), own + 1);
    edit_.ProcessCommand(ecUserFirst);
    // A single after entry shows that hcpAfterAll alone is in force. Merged phases would have put
    // "h:before:1001" in front of it.
    EXPECT_EQ(hooks_.Log, (std::vector<std::string>{"h:after:1001:d"}));
    edit_.UnregisterCommandHandler(hook);
    edit_.UnregisterCommandHandler(hook);  // unknown: silent
    edit_.RegisterCommandHandler(THookedCommandEvent(), nullptr, kAllPhases);  // no code: ignored
    EXPECT_EQ(edit_.CommandHandlerCount(), own);
}

TEST_F(EditCommands, CommandIsOneUndoStep) {
    SetLinesText(edit_, {"abc"});
    // The second insertion uses the columns left by the first: "abc" becomes "zabc", and column 4
    // is then in front of "c", which gives "zabzc".
    edit_.Execute = [this](TVorEditorCommand, const std::string& ch) {
        edit_.SetTextBetweenPoints({1, 1}, {1, 1}, ch);
        edit_.SetTextBetweenPoints({4, 1}, {4, 1}, ch);
    };
    edit_.ProcessCommand(ecChar, "z");
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"zabzc"}));
    // Both insertions share the block that ProcessCommand opens around the executor, so they form
    // one group and the single undo below removes both.
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->GroupCount(), 1);
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->Groups(0)->Reason(), ecNone);
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"abc"}));
}

// An executor that throws must not leave the editor locked. Update count, paint lock and undo
// block all have to be back at zero once the exception has reached the caller.
TEST_F(EditCommands, ExceptionClosesEveryBracket) {
    SetLinesText(edit_, {"abc"});
    edit_.Execute = [this](TVorEditorCommand, const std::string&) {
        edit_.SetTextBetweenPoints({1, 1}, {1, 1}, "q");
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(edit_.ProcessCommand(ecChar, "x"), std::runtime_error);
    EXPECT_EQ(edit_.UpdateCount(), 0);
    EXPECT_EQ(edit_.PaintLock(), 0);
    EXPECT_EQ(edit_.GetTextBuffer()->GetUndoList()->BlockCount(), 0);
    // The change made before the throw is not rolled back. It stays in the text as an ordinary
    // undo step, which the next undo removes.
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"qabc"}));
    edit_.Undo();
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"abc"}));
}

TEST_F(EditCommands, AutoIndenterGetsTheLinesTheCommandTouched) {
    SetLinesText(edit_, {"  abc", "", "end"});
    edit_.Execute = [this](TVorEditorCommand, const std::string&) {
        edit_.SetTextBetweenPoints({1, 2}, {1, 2}, "x\r\ny");
    };
    TIndentLog indent;
    edit_.DefaultBeautifier()->SetOnCustomIndent(indent.Event());
    edit_.ProcessCommand(ecChar, "x");
    EXPECT_EQ(LinesText(edit_), (std::vector<std::string>{"  abc", "x", "y", "end"}));
    // The editor keeps the range counted from 0, here 1 to 2, while the indent event below reports
    // the same lines counted from 1, as 2-3.
    EXPECT_EQ(edit_.BeautifyStartLine(), 1);
    EXPECT_EQ(edit_.BeautifyEndLine(), 2);
    EXPECT_EQ(indent.Calls, (std::vector<std::string>{"2-3:511"}));
    // A command that changes nothing gives no range.
    indent.Calls.clear();
    edit_.Execute = nullptr;
    edit_.ProcessCommand(ecChar, "x");
    EXPECT_TRUE(indent.Calls.empty());
    // The range of the command before must not linger: -1 stands for no range, and the indenter is
    // not called at all.
    EXPECT_EQ(edit_.BeautifyStartLine(), -1);
}

// ---- hooks that change the hook list while a phase runs

struct TReentrantCase {
    // Also becomes part of the test's name through the generator below. GoogleTest accepts only
    // letters, digits and underscores there, and each name must be unique.
    const char* name;
    // Builds the hooks; returns the expected log of one command.
    std::function<std::vector<std::string>(TCustomVorEdit&, THookLog&, std::vector<THookedCommandEvent>&)> setup;
};

// Each case changes the hook list from inside a running hook. The walk must neither call a removed
// hook nor pass over one that is still registered.
class EditHookReentrance : public ::testing::TestWithParam<TReentrantCase> {};

TEST_P(EditHookReentrance, WalkIsSafe) {
    TRecordingEdit edit;
    THookLog log;
    // The hooks live here and not in setup, because their actions hold references to this vector
    // and run only later, during ProcessCommand.
    std::vector<THookedCommandEvent> hooks;
    const std::vector<std::string> expected = GetParam().setup(edit, log, hooks);
    // The other three phases are left out, so the log covers exactly one walk over the list.
    edit.ProcessCommand(ecUserFirst, {}, nullptr, {hcpBeforeExecute, hcpAfterExecute, hcpAfterAll});
    EXPECT_EQ(log.Log, expected);
}

const TReentrantCase kReentrantCases[] = {
    {"RemovesItself",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(2);
         h[0] = l.Hook("a", false, [&e, &h] { e.UnregisterCommandHandler(h[0]); });
         h[1] = l.Hook("b");
         e.RegisterCommandHandler(h[0], nullptr, {hcpBeforeEvents});
         e.RegisterCommandHandler(h[1], nullptr, {hcpBeforeEvents});
         // With "a" gone, "b" moves up into its place. It must still get its turn, although a walk
         // that simply stepped to the next index would miss it.
         return std::vector<std::string>{"a:before:1001", "b:before:1001"};
     }},
    {"RemovesTheNextOne",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(3);
         // The action looks up h[1] when it runs, not when it is created, so "b" may be filled in
         // afterwards.
         h[0] = l.Hook("a", false, [&e, &h] { e.UnregisterCommandHandler(h[1]); });
         h[1] = l.Hook("b");
         h[2] = l.Hook("c");
         for (auto& x : h) e.RegisterCommandHandler(x, nullptr, {hcpBeforeEvents});
         // "b" is removed before its turn and must not run. The walk then goes on to "c", which
         // has moved into the free place.
         return std::vector<std::string>{"a:before:1001", "c:before:1001"};
     }},
    {"RemovesAnEarlierOne",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(3);
         h[0] = l.Hook("a");
         h[1] = l.Hook("b", false, [&e, &h] { e.UnregisterCommandHandler(h[0]); });
         h[2] = l.Hook("c");
         for (auto& x : h) e.RegisterCommandHandler(x, nullptr, {hcpBeforeEvents});
         // Removing the entry before the current one shifts "c" from index 2 to 1. The position of
         // the walk has to move with it, or "c" would be skipped.
         return std::vector<std::string>{"a:before:1001", "b:before:1001", "c:before:1001"};
     }},
    {"RegistersANewOneThatRunsFromTheNextCall",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(2);
         h[1] = l.Hook("new");
         // The new hook is added while the walk is under way. It is appended to the list but must
         // wait, otherwise a hook that keeps registering others could prolong the phase without
         // end.
         h[0] = l.Hook("a", false, [&e, &h] { e.RegisterCommandHandler(h[1], nullptr, {hcpBeforeEvents}); });
         e.RegisterCommandHandler(h[0], nullptr, {hcpBeforeEvents});
         return std::vector<std::string>{"a:before:1001"};
     }},
    {"RemovesEveryHook",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(3);
         // The loop also removes the hook that is running, so the list is emptied of these three
         // during the first call and the walk has to stop there.
         h[0] = l.Hook("a", false, [&e, &h] {
             for (auto& x : h) e.UnregisterCommandHandler(x);
         });
         h[1] = l.Hook("b");
         h[2] = l.Hook("c");
         for (auto& x : h) e.RegisterCommandHandler(x, nullptr, {hcpBeforeEvents});
         return std::vector<std::string>{"a:before:1001"};
     }},
    {"RemovesAndRegistersAgain",
     [](TCustomVorEdit& e, THookLog& l, std::vector<THookedCommandEvent>& h) {
         h.resize(2);
         // Removing and adding again leaves the list as long as before, so comparing its length
         // would not reveal the change. "b" must count as new and sit out this walk.
         h[0] = l.Hook("a", false, [&e, &h] {
             e.UnregisterCommandHandler(h[1]);
             e.RegisterCommandHandler(h[1], nullptr, {hcpBeforeEvents});
         });
         h[1] = l.Hook("b");
         for (auto& x : h) e.RegisterCommandHandler(x, nullptr, {hcpBeforeEvents});
         // b was removed before its turn; its new registration runs next time.
         return std::vector<std::string>{"a:before:1001"};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditHookReentrance, ::testing::ValuesIn(kReentrantCases),
                         [](const ::testing::TestParamInfo<TReentrantCase>& info) { return info.param.name; });

// A new hook misses only the rest of the phase in which it was registered; later phases of the
// same command already include it.
TEST(EditHookReentranceAcrossPhases, RegisteredHookRunsInLaterPhases) {
    TRecordingEdit edit;
    THookLog log;
    std::vector<THookedCommandEvent> h(2);
    h[1] = log.Hook("late");
    // "late" asks for two phases, but the before-events walk is already running when it is added.
    // So its first entry comes from the after-all phase, and no "late:before" may appear.
    h[0] = log.Hook("a", false, [&] { edit.RegisterCommandHandler(h[1], nullptr, {hcpBeforeEvents, hcpAfterAll}); });
    edit.RegisterCommandHandler(h[0], nullptr, {hcpBeforeEvents});
    edit.ProcessCommand(ecUserFirst);
    EXPECT_EQ(log.Log, (std::vector<std::string>{"a:before:1001", "late:after:1001"}));
}

}  // namespace
}  // namespace vor::test
