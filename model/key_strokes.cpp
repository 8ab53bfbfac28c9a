/*
 * Holds a list of key bindings, fills it from a constant default table and turns key presses into
 * editor commands. A binding has one or two keys with their modifiers, and a second key of 0 marks
 * a single-key binding. FindKeyCommand drives the lookup through the Find helpers and carries a
 * two-key sequence from one call to the next in the pending key and shift. The shortcut setters
 * search the owning collection for an equal pair before they write, while the plain field setters
 * and Assign write without that check.
 */
#include "model/key_strokes.h"

#include <array>

#include "base/range_error.h"
#include "base/assign_error.h"
#include "model/virtual_keys.h"

namespace vor {

namespace {

struct TDefaultBinding {
    uint16_t Key;
    TShiftState Shift;
    TVorEditorCommand Command;
};

// Modifier sets for the table. Matching is exact, so a row with None answers the bare key only:
// Shift+Up does not match {VK_UP, None} and falls to the ecSelUp row.
constexpr TShiftState None{};
constexpr TShiftState Shift{ssShift};
constexpr TShiftState Ctrl{ssCtrl};
constexpr TShiftState Alt{ssAlt};
constexpr TShiftState ShiftCtrl{ssShift, ssCtrl};
constexpr TShiftState ShiftAlt{ssShift, ssAlt};
constexpr TShiftState ShiftCtrlAlt{ssShift, ssCtrl, ssAlt};

// Relies on the digit key codes running on from VK_0; n must be 0 to 9 and is not checked.
constexpr uint16_t Digit(int n) { return static_cast<uint16_t>(VK_0 + n); }

// The default key map, in the order in which the bindings are added.
constexpr std::array<TDefaultBinding, 105> DefaultKeyMap{{
    {VK_UP, None, ecUp}, {VK_UP, Shift, ecSelUp}, {VK_UP, Ctrl, ecScrollUp},
    {VK_DOWN, None, ecDown}, {VK_DOWN, Shift, ecSelDown}, {VK_DOWN, Ctrl, ecScrollDown},
    {VK_LEFT, None, ecLeft}, {VK_LEFT, Shift, ecSelLeft}, {VK_LEFT, Ctrl, ecWordLeft},
    {VK_LEFT, ShiftCtrl, ecSelWordLeft},
    {VK_RIGHT, None, ecRight}, {VK_RIGHT, Shift, ecSelRight}, {VK_RIGHT, Ctrl, ecWordRight},
    {VK_RIGHT, ShiftCtrl, ecSelWordRight},
    {VK_NEXT, None, ecPageDown}, {VK_NEXT, Shift, ecSelPageDown}, {VK_NEXT, Ctrl, ecPageBottom},
    {VK_NEXT, ShiftCtrl, ecSelPageBottom},
    {VK_PRIOR, None, ecPageUp}, {VK_PRIOR, Shift, ecSelPageUp}, {VK_PRIOR, Ctrl, ecPageTop},
    {VK_PRIOR, ShiftCtrl, ecSelPageTop},
    {VK_HOME, None, ecLineStart}, {VK_HOME, Shift, ecSelLineStart}, {VK_HOME, Ctrl, ecEditorTop},
    {VK_HOME, ShiftCtrl, ecSelEditorTop},
    {VK_END, None, ecLineEnd}, {VK_END, Shift, ecSelLineEnd}, {VK_END, Ctrl, ecEditorBottom},
    {VK_END, ShiftCtrl, ecSelEditorBottom},
    {VK_INSERT, None, ecToggleMode}, {VK_INSERT, Ctrl, ecCopy}, {VK_INSERT, Shift, ecPaste},
    {VK_DELETE, None, ecDeleteChar}, {VK_DELETE, Shift, ecCut},
    {VK_BACK, None, ecDeleteLastChar}, {VK_BACK, Shift, ecDeleteLastChar}, {VK_BACK, Ctrl, ecDeleteLastWord},
    {VK_BACK, Alt, ecUndo}, {VK_BACK, ShiftAlt, ecRedo},
    {VK_RETURN, None, ecLineBreak},
    {VK_A, Ctrl, ecSelectAll}, {VK_C, Ctrl, ecCopy}, {VK_I, Ctrl, ecBlockIndent}, {VK_M, Ctrl, ecLineBreak},
    {VK_N, Ctrl, ecInsertLine}, {VK_T, Ctrl, ecDeleteWord}, {VK_U, Ctrl, ecBlockUnindent},
    {VK_V, Ctrl, ecPaste}, {VK_X, Ctrl, ecCut}, {VK_Y, Ctrl, ecDeleteLine}, {VK_Y, ShiftCtrl, ecDeleteEOL},
    {VK_Z, Ctrl, ecUndo}, {VK_Z, ShiftCtrl, ecRedo},
    {Digit(0), Ctrl, ecGotoMarker0}, {Digit(1), Ctrl, ecGotoMarker1}, {Digit(2), Ctrl, ecGotoMarker2},
    {Digit(3), Ctrl, ecGotoMarker3}, {Digit(4), Ctrl, ecGotoMarker4}, {Digit(5), Ctrl, ecGotoMarker5},
    {Digit(6), Ctrl, ecGotoMarker6}, {Digit(7), Ctrl, ecGotoMarker7}, {Digit(8), Ctrl, ecGotoMarker8},
    {Digit(9), Ctrl, ecGotoMarker9},
    {Digit(0), ShiftCtrl, ecSetMarker0}, {Digit(1), ShiftCtrl, ecSetMarker1}, {Digit(2), ShiftCtrl, ecSetMarker2},
    {Digit(3), ShiftCtrl, ecSetMarker3}, {Digit(4), ShiftCtrl, ecSetMarker4}, {Digit(5), ShiftCtrl, ecSetMarker5},
    {Digit(6), ShiftCtrl, ecSetMarker6}, {Digit(7), ShiftCtrl, ecSetMarker7}, {Digit(8), ShiftCtrl, ecSetMarker8},
    {Digit(9), ShiftCtrl, ecSetMarker9},
    {Digit(1), ShiftAlt, EcFoldLevel1}, {Digit(2), ShiftAlt, EcFoldLevel2}, {Digit(3), ShiftAlt, EcFoldLevel3},
    {Digit(4), ShiftAlt, EcFoldLevel4}, {Digit(5), ShiftAlt, EcFoldLevel5}, {Digit(6), ShiftAlt, EcFoldLevel6},
    {Digit(7), ShiftAlt, EcFoldLevel7}, {Digit(8), ShiftAlt, EcFoldLevel8}, {Digit(9), ShiftAlt, EcFoldLevel9},
    {Digit(0), ShiftAlt, EcFoldLevel0},
    {VK_INSERT, ShiftAlt, EcFoldCurrent}, {VK_EXECUTE, ShiftAlt, EcUnFoldCurrent},
    {VK_M, Alt, EcToggleMarkupWord},
    {VK_N, ShiftCtrl, ecNormalSelect}, {VK_C, ShiftCtrl, ecColumnSelect}, {VK_L, ShiftCtrl, ecLineSelect},
    {VK_TAB, None, ecTab}, {VK_TAB, Shift, ecShiftTab},
    {VK_B, ShiftCtrl, ecMatchBracket},
    {VK_UP, ShiftAlt, ecColSelUp}, {VK_DOWN, ShiftAlt, ecColSelDown}, {VK_LEFT, ShiftAlt, ecColSelLeft},
    {VK_RIGHT, ShiftAlt, ecColSelRight}, {VK_NEXT, ShiftAlt, ecColSelPageDown},
    {VK_NEXT, ShiftCtrlAlt, ecColSelPageBottom}, {VK_PRIOR, ShiftAlt, ecColSelPageUp},
    {VK_PRIOR, ShiftCtrlAlt, ecColSelPageTop}, {VK_HOME, ShiftAlt, ecColSelLineStart},
    {VK_END, ShiftAlt, ecColSelLineEnd}, {VK_HOME, ShiftCtrlAlt, ecColSelEditorTop},
    {VK_END, ShiftCtrlAlt, ecColSelEditorBottom},
}};

}  // namespace

// ---- TVorEditKeyStroke ----

bool TVorEditKeyStroke::PairTakenByOther(TShortCut a, TShortCut b) const {
    if (!collection_) return false;
    for (int i = 0; i < collection_->Count(); ++i) {
        const TVorEditKeyStroke& other = collection_->Items(i);
        // Both halves must agree: Ctrl+K then C and Ctrl+K then D can stand side by side, because
        // only their first shortcuts are equal.
        if (&other != this && other.ShortCut() == a && other.ShortCut2() == b) return true;
    }
    return false;
}

void TVorEditKeyStroke::SetShortCut(TShortCut value) {
    // The new value is tested together with the current second shortcut, before any field changes.
    // When both shortcuts are to change, the pair that exists between the two setter calls is
    // therefore tested as well.
    if (value != 0 && PairTakenByOther(value, ShortCut2())) throw EVorKeyError(VorShortcutExistsMessage);
    ShortCutToKey(value, key_, shift_);
    // A mask left from the former key would let the new one match with modifiers its shortcut does
    // not name.
    shiftMask_ = {};
}

void TVorEditKeyStroke::SetShortCut2(TShortCut value) {
    if (value != 0 && PairTakenByOther(ShortCut(), value)) throw EVorKeyError(VorShortcutExistsMessage);
    ShortCutToKey(value, key2_, shift2_);
    shiftMask2_ = {};
}

// collection_ is not copied, so the binding stays where it is. Equal pairs are not looked for
// either: a copy may repeat the shortcut of a sibling.
void TVorEditKeyStroke::Assign(const TVorObject* source) {
    const auto* other = dynamic_cast<const TVorEditKeyStroke*>(source);
    if (!other) throw EVorAssignError(source ? "foreign object" : "", "TVorEditKeyStroke");
    command_ = other->command_;
    key_ = other->key_;
    key2_ = other->key2_;
    shift_ = other->shift_;
    shift2_ = other->shift2_;
    shiftMask_ = other->shiftMask_;
    shiftMask2_ = other->shiftMask2_;
}

std::string TVorEditKeyStroke::GetDisplayName() const {
    std::string text = EditorCommandToText(command_);
    text.append(" - ").append(KeyShortcutToText(ShortCut()));
    // Only a two-key binding has a second shortcut to show.
    if (ShortCut2() != 0) text.append(" ").append(KeyShortcutToText(ShortCut2()));
    return text;
}

// ---- TVorEditKeyStrokes ----

TVorEditKeyStroke& TVorEditKeyStrokes::Items(int index) const {
    CheckIndex(index, items_.size());
    return *items_[static_cast<size_t>(index)];
}

// The list holds pointers, so the returned reference survives later calls of Add; it ends when the
// binding is deleted or the list is cleared.
TVorEditKeyStroke& TVorEditKeyStrokes::Add() {
    auto item = std::make_unique<TVorEditKeyStroke>();
    // PairTakenByOther searches through this pointer; without it the shortcut setters would accept
    // duplicates.
    item->collection_ = this;
    items_.push_back(std::move(item));
    return *items_.back();
}

void TVorEditKeyStrokes::Delete(int index) {
    CheckIndex(index, items_.size());
    items_.erase(items_.begin() + index);
}

void TVorEditKeyStrokes::Clear() { items_.clear(); }

int TVorEditKeyStrokes::IndexOf(const TVorEditKeyStroke* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TVorEditKeyStrokes::Assign(const TVorObject* source) {
    const auto* other = dynamic_cast<const TVorEditKeyStrokes*>(source);
    if (!other) throw EVorAssignError(source ? "foreign object" : "", "TVorEditKeyStrokes");
    // Clearing first would leave nothing to copy from.
    if (other == this) return;
    Clear();
    for (const auto& item : other->items_) Add().Assign(item.get());
}

void TVorEditKeyStrokes::ResetDefaults() {
    Clear();
    // The field setters skip the duplicate search that SetShortCut would make. The table itself
    // must therefore not repeat a chord, since the earlier row would win every lookup.
    for (const TDefaultBinding& binding : DefaultKeyMap) {
        TVorEditKeyStroke& item = Add();
        item.SetKey(binding.Key);
        item.SetShift(binding.Shift);
        item.SetShiftMask({});
        item.SetCommand(binding.Command);
    }
}

// The first match in list order wins. The mask is taken off the pressed state only: with shift
// {ssCtrl} and mask {ssShift} both Ctrl and Ctrl+Shift match, while a binding that requires a flag
// of its own mask can never match.
int TVorEditKeyStrokes::FindSingleKey(uint16_t key, TShiftState shift) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TVorEditKeyStroke& item = *items_[i];
        if (item.key_ == key && item.key2_ == 0 && ShiftStateMatches(shift, item.shift_, item.shiftMask_))
            return static_cast<int>(i);
    }
    return -1;
}

int TVorEditKeyStrokes::FindFirstOfTwoKeys(uint16_t key, TShiftState shift) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TVorEditKeyStroke& item = *items_[i];
        if (item.key_ == key && item.key2_ != 0 && ShiftStateMatches(shift, item.shift_, item.shiftMask_))
            return static_cast<int>(i);
    }
    return -1;
}

// Both presses must fit the same binding, each compared with its own modifiers and mask.
int TVorEditKeyStrokes::FindSecondKey(uint16_t firstKey, TShiftState firstShift, uint16_t key,
                                      TShiftState shift) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TVorEditKeyStroke& item = *items_[i];
        if (item.key_ == firstKey && item.key2_ == key &&
            ShiftStateMatches(firstShift, item.shift_, item.shiftMask_) &&
            ShiftStateMatches(shift, item.shift2_, item.shiftMask2_))
            return static_cast<int>(i);
    }
    return -1;
}

// Compares whole shortcuts and ignores the masks, unlike the key searches above; 0 as shortcut2
// looks for a single-key binding.
int TVorEditKeyStrokes::FindShortcutPair(TShortCut shortcut, TShortCut shortcut2) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TVorEditKeyStroke& item = *items_[i];
        if (item.ShortCut() == shortcut && item.ShortCut2() == shortcut2) return static_cast<int>(i);
    }
    return -1;
}

void TVorEditKeyStrokes::ClearPendingKey() {
    pendingKey_ = 0;
    pendingShift_ = {};
}

// Tries three readings of the press in turn: second key of the pending sequence, complete single
// key, first key of a new sequence. The order settles overlaps: with Ctrl+K pending and a binding
// Ctrl+K, Ctrl+C in the list, Ctrl+C completes that binding; with nothing pending it copies, as in
// the default map. A key bound both alone and as a first key runs its single command, so its
// sequences cannot be started.
TVorEditorCommand TVorEditKeyStrokes::FindKeyCommand(uint16_t key, TShiftState shift, void* /*data*/,
                                                     bool& isStartOfCombo, bool finishComboOnly,
                                                     TVorEditKeyStrokes* comboStart) {
    isStartOfCombo = false;
    // The pending key may sit in another collection, but the second key is looked up in the
    // bindings of this one.
    TVorEditKeyStrokes* holder = comboStart ? comboStart : this;
    const bool otherComboStart = comboStart && comboStart != this;

    if (holder->pendingKey_ != 0) {
        const int index = FindSecondKey(holder->pendingKey_, holder->pendingShift_, key, shift);
        if (index >= 0) {
            holder->ClearPendingKey();
            return items_[static_cast<size_t>(index)]->command_;
        }
    }
    // The pending key is kept here, so a later call can still complete the sequence.
    if (finishComboOnly) return ecNone;

    if (const int index = FindSingleKey(key, shift); index >= 0) {
        // A single-key command ends a waiting sequence, here and in the collection that held its
        // first key; otherwise the next press could still be read as the second key.
        ClearPendingKey();
        if (otherComboStart) comboStart->ClearPendingKey();
        return items_[static_cast<size_t>(index)]->command_;
    }
    if (FindFirstOfTwoKeys(key, shift) >= 0) {
        pendingKey_ = key;
        // Stored as pressed, lock states included; FindSecondKey strips them when it compares.
        pendingShift_ = shift;
        isStartOfCombo = true;
        if (otherComboStart) comboStart->ClearPendingKey();
        return ecNone;
    }
    if (comboStart != this) ClearPendingKey();
    return ecNone;
}

}  // namespace vor
