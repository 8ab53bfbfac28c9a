#pragma once
// Shift states of key and mouse bindings, and the 16-bit shortcut word that
// packs a key code with the Shift, Ctrl, Alt and Meta flags.
//
// The bit values are fixed (Shift 1, Alt 2, Ctrl 4, then the mouse buttons and
// the further modifiers) because stored bindings and option words carry them.

#include <cstdint>

#include "base/flag_set.h"

namespace vor {

enum class TShiftStateEnum : uint8_t {
    ssShift, ssAlt, ssCtrl,
    ssLeft, ssRight, ssMiddle, ssDouble,
    ssMeta, ssSuper, ssHyper, ssAltGr,
    ssCaps, ssNum, ssScroll,
    ssTriple, ssQuad, ssExtra1, ssExtra2
};
using enum TShiftStateEnum;
using TShiftState = TFlagSet<TShiftStateEnum>;

// Keyboard lock states. They describe the keyboard, not the chord the user
// pressed.
inline constexpr TShiftState ShiftStateLocks{ssCaps, ssNum, ssScroll};

// Flags that never take part in a key chord: the lock states, the mouse
// buttons and click counts (a button held while typing must not change what
// a key does) and the modifiers that no key binding can name. Only Shift,
// Alt, Ctrl and Meta remain when a pressed key is matched.
inline constexpr TShiftState ShiftStateNotInKeyChords{
    ssLeft, ssRight, ssMiddle, ssDouble, ssSuper, ssHyper, ssAltGr,
    ssCaps, ssNum, ssScroll, ssTriple, ssQuad, ssExtra1, ssExtra2};

// A key code in the low byte plus the flags below; 0 = no shortcut.
using TShortCut = uint16_t;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scMeta = 0x1000;

// The shortcut of a key and shift state. A key code above 255 cannot be
// encoded and gives 0; shift flags other than Shift, Ctrl, Alt and Meta are
// not encoded.
constexpr TShortCut ShortCut(uint16_t key, TShiftState shift) {
    if (key > 0xFF) return 0;
    uint16_t result = key;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    if (shift.Contains(ssMeta)) result |= scMeta;
    return result;
}

// Splits a shortcut into its key code (the low byte) and shift flags.
constexpr void ShortCutToKey(TShortCut shortcut, uint16_t& key, TShiftState& shift) {
    key = static_cast<uint16_t>(shortcut & 0xFF);
    shift = TShiftState{};
    if (shortcut & scShift) shift.Include(ssShift);
    if (shortcut & scCtrl) shift.Include(ssCtrl);
    if (shortcut & scAlt) shift.Include(ssAlt);
    if (shortcut & scMeta) shift.Include(ssMeta);
}

}  // namespace vor
