#pragma once
// Small helpers of the editor control tests: an editor whose executor runs
// a test's function instead of the editing commands, text setup and reading,
// and a recorder of events.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"

namespace vor::test {

// An editor whose ExecuteCommand records the command and runs Execute.
class TRecordingEdit : public TVorEdit {
public:
    using TVorEdit::TVorEdit;

    std::function<void(TVorEditorCommand command, const std::string& character)> Execute;
    std::vector<TVorEditorCommand> Executed;

    void ExecuteCommand(TVorEditorCommand command, const std::string& character, void* /*data*/) override {
        Executed.push_back(command);
        if (Execute) Execute(command, character);
    }
};

// The editor with its paint entry open to the test.
class TPaintableEdit : public TVorEdit {
public:
    using TVorEdit::TVorEdit;
    using TCustomVorEdit::Paint;
};

// Replaces the text (one entry per line) through the Lines facade, without
// undo; the undo lists are emptied.
inline void SetLinesText(TCustomVorEdit& editor, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    editor.Lines()->SetText(text);
    // A final line break adds no line: an empty last entry is added as one.
    if (!lines.empty() && lines.back().empty()) editor.Lines()->Add("");
    editor.ClearUndo();
}

inline std::vector<std::string> LinesText(TCustomVorEdit& editor) {
    std::vector<std::string> out;
    TVorEditStrings* view = editor.GetViewedTextBuffer();
    for (int32_t i = 0; i < view->GetCount(); ++i) out.push_back(view->GetString(i));
    return out;
}

}  // namespace vor::test
