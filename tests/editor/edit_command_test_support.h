#pragma once
// An editor whose executor carries out the commands of the block, line,
// clipboard, bookmark and undo group, and (for tests that mix typing in)
// typed characters, line breaks and backspace as plain insertions and
// deletions at the caret.

#include <string>

#include "edit_test_support.h"
#include "model/edit_selection.h"
#include "model/editor_commands.h"

namespace vor::test {

class TCommandEdit : public TVorEdit {
public:
    using TVorEdit::TVorEdit;

    void ExecuteCommand(TVorEditorCommand command, const std::string& character, void* data) override {
        if (ExecuteControlCommand(command, character, data)) return;
        if (GetReadOnly()) return;
        const TPoint caret = GetLogicalCaretXY();
        switch (command) {
            case ecChar:
                if (SelAvail()) SetSelText(std::string());
                InsertAtCaret(character);
                return;
            case ecLineBreak:
                InsertAtCaret("\r\n");
                return;
            case ecDeleteLastChar:
                if (SelAvail()) {
                    SetSelText(std::string());
                } else if (caret.x > 1) {
                    SetTextBetweenPoints({caret.x - 1, caret.y}, caret, std::string());
                } else if (caret.y > 1) {
                    const auto above = static_cast<int32_t>(Lines()->GetString(caret.y - 2).size());
                    SetTextBetweenPoints({above + 1, caret.y - 1}, caret, std::string());
                }
                return;
            default:
                TVorEdit::ExecuteCommand(command, character, data);
        }
    }
};

inline void SetOption(TCustomVorEdit& edit, TVorEditorOption option, bool on) {
    TVorEditorOptions options = edit.Options();
    if (on)
        options.Include(option);
    else
        options.Exclude(option);
    edit.SetOptions(options);
}

inline void SetOption2(TCustomVorEdit& edit, TVorEditorOption2 option, bool on) {
    TVorEditorOptions2 options = edit.Options2();
    if (on)
        options.Include(option);
    else
        options.Exclude(option);
    edit.SetOptions2(options);
}

}  // namespace vor::test
