#pragma once
// Keyboard and mouse input in the terms of the key and mouse bindings:
// Windows virtual-key numbers (base/virtual_keys.h) and shift-state flags
// (base/shift_state.h). One QKeyEvent becomes one key-down call and, when
// that does not consume it, one character call per code point of its text.

#include <Qt>

#include <cstdint>
#include <string>
#include <vector>

#include "base/shift_state.h"

class QKeyEvent;

namespace vor {

// The virtual-key number of a Qt key; `keypad` tells a key of the numeric
// keypad. 0 for a key without one.
uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad);

// Shift, Alt, Ctrl and Meta from the modifiers (AltGr, which X11 reports as
// Ctrl+Alt on some layouts, is given as Qt::GroupSwitchModifier and becomes
// ssAltGr), and the mouse buttons held.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

struct TVorKeyInput {
    uint16_t Key = 0;                 // the key-down call's key (0: none)
    TShiftState Shift;
    std::vector<std::string> Chars;  // UTF-8, one per code point of the text
};

// What a key event turns into. Control characters in the text (below 32
// and 127) other than those the editor types (tab, return, backspace,
// escape, which come as keys) are left out.
TVorKeyInput KeyInputFromEvent(const QKeyEvent& event);

}  // namespace vor
