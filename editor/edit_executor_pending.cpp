// Executor entries of the command groups whose bodies are not built yet.
// Each raises EVorNotBuiltYet naming the command, so a key bound to one of
// them reports clearly instead of doing nothing. The bodies replace this
// file group by group.

#include <string>

#include "editor/edit.h"

namespace vor {

namespace {

[[noreturn]] void CommandNotBuiltYet(TVorEditorCommand command) {
    throw EVorNotBuiltYet("ExecuteCommand(" + EditorCommandToText(command) + ")");
}

}  // namespace

// Sticky selection, select all, copy, scrolling, insert and overwrite mode,
// selection modes, block commands, bracket jump, bookmarks, the markup word,
// font zoom, undo and redo, and the clipboard commands.
void TCustomVorEdit::ExecuteSelectionAndModeCommand(TVorEditorCommand command, const std::string& /*character*/,
                                                    void* /*data*/) {
    CommandNotBuiltYet(command);
}

// Tab and Shift+Tab, block indent and unindent, moving and duplicating
// lines or the selection.
void TCustomVorEdit::ExecuteBlockEditCommand(TVorEditorCommand command, const std::string& /*character*/,
                                             void* /*data*/) {
    CommandNotBuiltYet(command);
}

}  // namespace vor
