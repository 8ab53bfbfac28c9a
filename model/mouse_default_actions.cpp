/*
 * Fills the wheel, text and selection binding sets from the editor's mouse options. Each method
 * empties its collection, then adds bindings through AddCommand, whose shift value and mask decide
 * which key states match. Options add bindings or change a binding's command or caret movement.
 */
#include "model/mouse_default_actions.h"

namespace vor {
namespace {

constexpr TShiftState None{};
constexpr TShiftState Shift{ssShift};
constexpr TShiftState Alt{ssAlt};
constexpr TShiftState Ctrl{ssCtrl};
constexpr TShiftState ShiftAlt{ssShift, ssAlt};
constexpr TShiftState ShiftAltCtrl{ssShift, ssAlt, ssCtrl};

}  // namespace

void TVorEditMouseGlobalActions::FillDefaultsForOptions(TVorEditorMouseOptions options) {
    Clear();
    AddCommand(emcWheelScrollDown, false, mbWheelDown, ccAny, cdDown, None, None);
    AddCommand(emcWheelScrollUp, false, mbWheelUp, ccAny, cdDown, None, None);
    AddCommand(emcWheelHorizScrollDown, false, mbWheelLeft, ccAny, cdDown, None, None);
    AddCommand(emcWheelHorizScrollUp, false, mbWheelRight, ccAny, cdDown, None, None);
    if (options.Contains(emCtrlWheelZoom)) {
        // Same priority as the plain wheel bindings, but FindCommand prefers these while Ctrl is
        // held because their mask is not empty.
        AddCommand(emcWheelZoomOut, false, mbWheelDown, ccAny, cdDown, Ctrl, Ctrl);
        AddCommand(emcWheelZoomIn, false, mbWheelUp, ccAny, cdDown, Ctrl, Ctrl);
    }
}

void TVorEditMouseTextActions::FillDefaultsForOptions(TVorEditorMouseOptions options) {
    // Leftovers would compete with the new bindings: a double click still bound to emcSelectWord
    // makes AddCommand throw when emcSelectLine is added.
    Clear();
    // The mask leaves Ctrl out, so a left press with Ctrl still matches; Shift or Alt does not.
    AddCommand(emcStartSelections, true, mbLeft, ccSingle, cdDown, None, ShiftAlt, 0);
    AddCommand(emcStartSelections, true, mbLeft, ccSingle, cdDown, Shift, ShiftAlt, 1);
    if (options.Contains(emAltSetsColumnMode)) {
        AddCommand(emcStartColumnSelections, true, mbLeft, ccSingle, cdDown, Alt, ShiftAlt, 0);
        AddCommand(emcStartColumnSelections, true, mbLeft, ccSingle, cdDown, ShiftAlt, ShiftAlt, 1);
    }
    // Fires on release, so it does not compete with the press bindings above; Ctrl with Shift does
    // not match.
    if (options.Contains(emShowCtrlMouseLinks))
        AddCommand(emcMouseLink, false, mbLeft, ccSingle, cdUp, Ctrl, ShiftAltCtrl, 0);
    const bool lines = options.Contains(emDoubleClickSelectsLine);
    AddCommand(lines ? emcSelectLine : emcSelectWord, true, mbLeft, ccDouble, cdDown, None, None, 0);
    AddCommand(lines ? emcSelectPara : emcSelectLine, true, mbLeft, ccTriple, cdDown, None, None, 0);
    AddCommand(emcSelectPara, true, mbLeft, ccQuad, cdDown, None, None, 0);
    AddCommand(emcContextMenu, options.Contains(emRightMouseMovesCursor), mbRight, ccSingle, cdUp, None, None, 0);
    AddCommand(emcPasteSelection, true, mbMiddle, ccSingle, cdDown, None, None, 0);
}

void TVorEditMouseSelActions::FillDefaultsForOptions(TVorEditorMouseOptions options) {
    Clear();
    // Only Shift is masked: Alt or Ctrl may be held, Shift may not.
    if (options.Contains(emDragDropEditing))
        AddCommand(emcStartDragMove, false, mbLeft, ccSingle, cdDown, None, Shift, 0);
}

}  // namespace vor
