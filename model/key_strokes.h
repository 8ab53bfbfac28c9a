#pragma once
// Key bindings: which editor command a key press, or a sequence of two key
// presses, produces.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/object.h"
#include "model/editor_commands.h"
#include "model/shift_state.h"

namespace vor {

class TVorEditKeyStrokes;

// Raised when a shortcut would make a binding equal to another one.
class EVorKeyError : public std::runtime_error {
public:
    explicit EVorKeyError(const std::string& message) : std::runtime_error(message) {}
};

// The message of EVorKeyError; mouse bindings use the same text. Kept letter
// for letter (hyphen and capital S).
inline constexpr const char* VorShortcutExistsMessage = "Mouse-Shortcut already exists";

// True when the pressed shift state, less the flags of mask, is exactly
// required. Only Shift, Alt, Ctrl and Meta of the pressed state count: lock
// states, mouse buttons and further modifiers are no part of a key chord.
constexpr bool ShiftStateMatches(TShiftState pressed, TShiftState required, TShiftState mask) {
    return (pressed - ShiftStateNotInKeyChords - mask) == required;
}

// One key binding. A binding with Key2 = 0 is a single key; otherwise Key
// (with Shift) must be pressed first and Key2 (with Shift2) next.
class TVorEditKeyStroke : public TVorObject {
public:
    // A binding outside any collection; bindings normally come from
    // TVorEditKeyStrokes::Add.
    TVorEditKeyStroke() = default;

    TVorEditKeyStrokes* Collection() const { return collection_; }

    uint16_t Key() const { return key_; }
    void SetKey(uint16_t value) { key_ = value; }
    TShiftState Shift() const { return shift_; }
    void SetShift(TShiftState value) { shift_ = value; }
    uint16_t Key2() const { return key2_; }
    void SetKey2(uint16_t value) { key2_ = value; }
    TShiftState Shift2() const { return shift2_; }
    void SetShift2(TShiftState value) { shift2_ = value; }
    TVorEditorCommand Command() const { return command_; }
    void SetCommand(TVorEditorCommand value) { command_ = value; }
    TShiftState ShiftMask() const { return shiftMask_; }
    void SetShiftMask(TShiftState value) { shiftMask_ = value; }
    TShiftState ShiftMask2() const { return shiftMask2_; }
    void SetShiftMask2(TShiftState value) { shiftMask2_ = value; }

    TShortCut ShortCut() const { return vor::ShortCut(key_, shift_); }
    TShortCut ShortCut2() const { return vor::ShortCut(key2_, shift2_); }
    // Sets Key and Shift from a shortcut and empties ShiftMask. Throws
    // EVorKeyError, changing nothing, when another binding of the collection
    // has this shortcut with the same ShortCut2. Setting 0 never throws.
    void SetShortCut(TShortCut value);
    // The same for the second key (Key2, Shift2, ShiftMask2).
    void SetShortCut2(TShortCut value);

    // Copies the binding of another TVorEditKeyStroke; any other source (or
    // none) throws EVorAssignError.
    virtual void Assign(const TVorObject* source);
    // "<command> - <shortcut>", then " <second shortcut>" for two keys.
    virtual std::string GetDisplayName() const;

private:
    friend class TVorEditKeyStrokes;
    // True when a binding of the collection other than this one has the
    // shortcut pair (a, b).
    bool PairTakenByOther(TShortCut a, TShortCut b) const;

    TVorEditKeyStrokes* collection_ = nullptr;
    uint16_t key_ = 0;
    TShiftState shift_;
    uint16_t key2_ = 0;
    TShiftState shift2_;
    TVorEditorCommand command_ = ecNone;
    TShiftState shiftMask_;
    TShiftState shiftMask2_;
};

// The key bindings of one editor, with the first key of a two-key binding
// that waits for its second key.
class TVorEditKeyStrokes : public TVorObject {
public:
    // owner: the object that owns the bindings (the editor); not owned.
    explicit TVorEditKeyStrokes(TVorObject* owner = nullptr) : owner_(owner) {}

    virtual TVorObject* GetOwner() const { return owner_; }

    int Count() const { return static_cast<int>(items_.size()); }
    // The binding at index (from 0); ERangeError outside 0..Count-1.
    TVorEditKeyStroke& Items(int index) const;
    // Appends a binding with all fields 0 or empty.
    TVorEditKeyStroke& Add();
    // Removes the binding at index; ERangeError outside 0..Count-1.
    void Delete(int index);
    void Clear();
    // The index of a binding of this collection, -1 for any other.
    int IndexOf(const TVorEditKeyStroke* item) const;

    // Replaces the bindings by copies of another TVorEditKeyStrokes'; any
    // other source (or none) throws EVorAssignError. The pending key stays.
    virtual void Assign(const TVorObject* source);
    // Replaces the bindings by the default key map. The pending key stays.
    virtual void ResetDefaults();

    // The command for a key press, ecNone when there is none.
    // data is not used here and is passed through for the caller's hooks.
    // isStartOfCombo is set when the press is the first key of a two-key
    // binding; it is then kept as the pending key. With finishComboOnly only
    // the second key of a pending combination is looked for. comboStart is
    // the collection that holds the pending first key (this one when null).
    TVorEditorCommand FindKeyCommand(uint16_t key, TShiftState shift, void* data, bool& isStartOfCombo,
                                     bool finishComboOnly = false, TVorEditKeyStrokes* comboStart = nullptr);
    void ClearPendingKey();

    uint16_t PendingKey() const { return pendingKey_; }
    TShiftState PendingShift() const { return pendingShift_; }

    // Index of the first matching binding, or -1.
    int FindSingleKey(uint16_t key, TShiftState shift) const;
    int FindSecondKey(uint16_t firstKey, TShiftState firstShift, uint16_t key, TShiftState shift) const;
    int FindFirstOfTwoKeys(uint16_t key, TShiftState shift) const;
    int FindShortcutPair(TShortCut shortcut, TShortCut shortcut2) const;

private:
    TVorObject* owner_;
    std::vector<std::unique_ptr<TVorEditKeyStroke>> items_;
    uint16_t pendingKey_ = 0;
    TShiftState pendingShift_;
};

}  // namespace vor
