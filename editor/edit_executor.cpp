// The command executor: every command number from 1 to 1000 that survives
// the hooks and events of the command processor lands here. Each command
// passes the same frame (update count, undo reason, selection mode and
// extension), then one dispatch picks its body. Bodies live with their
// kind: caret movement (edit_caret_commands.cpp), editing
// (edit_editing_commands.cpp), selection and modes and block editing (their
// own entries, ExecuteSelectionAndModeCommand and ExecuteBlockEditCommand).

#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "text/edit_string_list.h"
#include "text/undo_list.h"

namespace vor {


void TCustomVorEdit::ExecuteCommand(TVorEditorCommand command, const std::string& character, void* data) {
    // Qt deletes a widget asked to go away during an event only once the
    // event has returned (deleteLater), so the control outlives the command;
    // the update count brackets it.
    IncreaseUpdateCount();
    const TVorScopeExit update([this] { DecreaseUpdateCount(); });
    // The undo group made now carries the command, so that consecutive
    // steps of one command can join.
    undoList_->SetCurrentReason(command);
    // Selection kind and stickiness follow the command's range: plain
    // (1 to 99), selecting (100 to 149) or column-selecting (150 to 199).
    if (command >= 100 && command <= 199) selection_->SetSticky(false);
    if (command >= 150 && command <= 198) selection_->SetActiveSelectionMode(smColumn);
    if (command >= 101 && command <= 150) selection_->SetActiveSelectionMode(selection_->SelectionMode());
    if (command != ecMoveSelectUp && command != ecMoveSelectDown) moveSelectionColumn_ = -1;
    selection_->SetIncludeHiddenLines(command >= 100 && command <= 199);
    caret_->MarkTouched();

    // The dispatch. Movement commands come in three variants (plain,
    // selecting +100, column-selecting +150) that differ only through the
    // frame above.
    switch (command) {
        case ecLeft: case ecSelLeft: case ecColSelLeft:
        case ecRight: case ecSelRight: case ecColSelRight:
        case ecUp: case ecSelUp: case ecColSelUp:
        case ecDown: case ecSelDown: case ecColSelDown:
        case ecLineStart: case ecSelLineStart: case ecColSelLineStart:
        case ecLineTextStart: case ecSelLineTextStart: case ecColSelLineTextStart:
        case ecLineEnd: case ecSelLineEnd: case ecColSelLineEnd:
        case ecPageUp: case ecSelPageUp: case ecColSelPageUp:
        case ecPageDown: case ecSelPageDown: case ecColSelPageDown:
        case ecPageLeft: case ecSelPageLeft: case ecColSelPageLeft:
        case ecPageRight: case ecSelPageRight: case ecColSelPageRight:
        case ecPageTop: case ecSelPageTop: case ecColSelPageTop:
        case ecPageBottom: case ecSelPageBottom: case ecColSelPageBottom:
        case ecEditorTop: case ecSelEditorTop: case ecColSelEditorTop:
        case ecEditorBottom: case ecSelEditorBottom: case ecColSelEditorBottom:
        case ecGotoXY: case ecSelGotoXY:
            ExecuteCaretCommand(command, data);
            break;

        case ecWordLeft: case ecSelWordLeft: case ecColSelWordLeft:
        case ecWordEndLeft: case ecSelWordEndLeft:
        case ecHalfWordLeft: case ecSelHalfWordLeft:
        case ecSmartWordLeft: case ecSelSmartWordLeft:
        case ecWordRight: case ecSelWordRight: case ecColSelWordRight:
        case ecWordEndRight: case ecSelWordEndRight:
        case ecHalfWordRight: case ecSelHalfWordRight:
        case ecSmartWordRight: case ecSelSmartWordRight:
            ExecuteWordMoveCommand(command);
            break;

        case ecStickySelection: case ecStickySelectionCol: case ecStickySelectionLine:
        case ecStickySelectionStop:
        case ecSelectAll:
        case ecCopy:
        case ecScrollUp: case ecScrollDown: case ecScrollLeft: case ecScrollRight:
        case ecInsertMode: case ecOverwriteMode: case ecToggleMode:
        case ecNormalSelect: case ecColumnSelect: case ecLineSelect:
        case 235: case 236: case 237: case 238: case 239: case 240: case 241: case 242: case 243: case 244:
        case ecMatchBracket:
        case 301: case 302: case 303: case 304: case 305: case 306: case 307: case 308: case 309: case 310:
        case 351: case 352: case 353: case 354: case 355: case 356: case 357: case 358: case 359: case 360:
        case 361: case 362: case 363: case 364: case 365: case 366: case 367: case 368: case 369: case 370:
        case EcToggleMarkupWord:
        case 400: case 401: case 402:
        case ecUndo: case ecRedo:
        case 603: case 604: case 605: case 606: case 607: case 608: case 609: case 610: case 611:
            ExecuteSelectionAndModeCommand(command, character, data);
            break;

        case ecDeleteLastChar: case ecDeleteChar: case ecDeleteWord: case ecDeleteLastWord:
        case ecDeleteBOL: case ecDeleteEOL: case ecDeleteLine: case ecClearAll:
        case ecLineBreak: case ecInsertLine: case ecChar: case ecDeleteCharNoCrLf:
            ExecuteEditingCommand(command, character);
            break;

        case ecBlockIndent: case ecBlockUnindent: case ecBlockIndentMove: case ecBlockUnindentMove:
        case ecTab: case ecShiftTab:
        case 630: case 631: case 632: case 633: case 634: case 635: case 636: case 637:
            ExecuteBlockEditCommand(command, character, data);
            break;

        default:
            // Every other number does nothing.
            break;
    }
}

}  // namespace vor
