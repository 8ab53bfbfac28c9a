// The command processor: every editor command, from keys, mouse actions,
// the input method or the application, passes through ProcessCommand. The
// registered command hooks see it at four moments, the events may change or
// clear it, and the work runs inside one undo block with the auto-indenter
// acting before and after the executor.

#include <memory>
#include <utility>

#include "editor/edit.h"
#include "model/beautifier.h"
#include "text/edit_string_list.h"

namespace vor {

void TCustomVorEdit::ProcessCommand(TVorEditorCommand command, std::string character, void* data,
                                    THookedCommandPhases skipHooks) {
    // The editor is in use for the whole call: a handler that releases it
    // (closing its document) frees it only once the outermost command has
    // returned.
    const TBusyScope busy(*this);
    if (command != ecMoveSelectUp && command != ecMoveSelectDown) moveSelectionColumn_ = -1;
    const TVorEditorCommand initialCommand = command;
    if (!skipHooks.Contains(hcpBeforeEvents)) NotifyHookedCommandHandlers(command, character, data, hcpBeforeEvents);
    // The events always run, even for a command a hook cleared.
    DoOnProcessCommand(command, character, data);
    // The work, inside one undo block.
    if (command != ecNone) {
        RunInUndoBlock([&] {
            beautifyStartLine_ = -1;
            beautifyEndLine_ = -1;
            std::unique_ptr<TVorCustomBeautifier> beautifier;
            if (beautifier_ != nullptr) {
                beautifier = beautifier_->GetCopy();
                beautifier->SetAutoIndent(Options().Contains(eoAutoIndent));
                beautifier->BeforeCommand(this, topView_, caret_.get(), command, initialCommand);
            }
            if (command != ecNone && !skipHooks.Contains(hcpBeforeExecute))
                NotifyHookedCommandHandlers(command, character, data, hcpBeforeExecute);
            if (command != ecNone && command < ecUserFirst) ExecuteCommand(command, character, data);
            if (command != ecNone && !skipHooks.Contains(hcpAfterExecute))
                NotifyHookedCommandHandlers(command, character, data, hcpAfterExecute);
            if (command != ecNone) DoOnCommandProcessed(command, character, data);
            if (beautifier) {
                // The beautify range is complete once the store has sent
                // what it held back.
                textBuffer_->SendCachedNotify();
                beautifier->SetAutoIndent(Options().Contains(eoAutoIndent));
                beautifier->AfterCommand(this, topView_, caret_.get(), command, initialCommand,
                                         beautifyStartLine_ + 1, beautifyEndLine_ + 1);
            }
        });
    }
    // The last hooks see the command as it was first given.
    command = initialCommand;
    if (!skipHooks.Contains(hcpAfterAll)) NotifyHookedCommandHandlers(command, character, data, hcpAfterAll);
}

void TCustomVorEdit::NotifyHookedCommandHandlers(TVorEditorCommand& command, std::string& character, void* data,
                                                 THookedCommandPhase phase) {
    if (commandHooks_.empty()) return;
    // The hooks registered when the phase starts, each kept alive for the
    // walk: a hook may register or unregister hooks (itself included) while
    // it runs. A hook removed meanwhile is not called any more; one added
    // meanwhile runs from the next phase on.
    const std::vector<std::shared_ptr<THookedCommandHandlerEntry>> hooks = commandHooks_;
    const bool afterProcessing = phase == hcpAfterExecute || phase == hcpAfterAll;
    bool handled = false;
    for (const std::shared_ptr<THookedCommandHandlerEntry>& entry : hooks) {
        if (entry->Removed || !entry->Phases.Contains(phase)) continue;
        const THookedCommandEvent hook = entry->Event;
        hook(this, afterProcessing, handled, command, character, data, entry->Data);
    }
    if (handled) command = ecNone;
}

void TCustomVorEdit::RegisterCommandHandler(const THookedCommandEvent& handler, void* handlerData,
                                            THookedCommandPhases phases) {
    if (!handler) return;
    commandHooksCreated_ = true;
    for (auto it = commandHooks_.rbegin(); it != commandHooks_.rend(); ++it)
        if ((*it)->Event.SameAs(handler)) return;  // data and phases stay as first registered
    auto entry = std::make_shared<THookedCommandHandlerEntry>();
    entry->Event = handler;
    entry->Data = handlerData;
    entry->Phases = phases;
    commandHooks_.push_back(std::move(entry));
}

void TCustomVorEdit::UnregisterCommandHandler(const THookedCommandEvent& handler) {
    if (!handler) return;
    for (auto it = commandHooks_.rbegin(); it != commandHooks_.rend(); ++it) {
        if (!(*it)->Event.SameAs(handler)) continue;
        (*it)->Removed = true;
        commandHooks_.erase(std::next(it).base());
        return;
    }
}

void TCustomVorEdit::DoOnProcessCommand(TVorEditorCommand& command, std::string& character, void* data) {
    if (command >= ecUserFirst) {
        if (OnProcessUserCommand) OnProcessUserCommand(this, command, character, data);
    } else {
        if (OnProcessCommand) OnProcessCommand(this, command, character, data);
    }
}

void TCustomVorEdit::DoOnCommandProcessed(TVorEditorCommand command, const std::string& character, void* data) {
    if (!OnCommandProcessed) return;
    // A private copy: the event's changes have no effect.
    TVorEditorCommand commandCopy = command;
    std::string characterCopy = character;
    OnCommandProcessed(this, commandCopy, characterCopy, data);
}

}  // namespace vor
