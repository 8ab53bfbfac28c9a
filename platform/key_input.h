#pragma once
// Keyboard and mouse input in the terms of the key and mouse bindings:
// Windows virtual-key numbers (base/virtual_keys.h) and shift-state flags
// (base/shift_state.h). One QKeyEvent becomes one key-down call and, when
// that does not consume it, one character call per code point of its text.
//
// The key bindings name keys, not characters: Ctrl+Shift+2 is the "2" key
// with Ctrl and Shift, whatever Shift puts on that key on the person's
// layout. A key pressed with Ctrl, Alt or Super is a command, never typed
// text: where it matches no binding it does nothing.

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

// How the running platform describes keys. On the platforms built on xkb
// (X11 through xcb, and Wayland) the native scan code of a key event is the
// xkb key code of the key pressed, and AltGr comes as a modifier of its own
// (Qt::GroupSwitchModifier), so that Ctrl+Alt there is always Ctrl and Alt.
// Elsewhere the scan code means nothing we rely on, and some systems report
// AltGr as Ctrl+Alt.
enum class TKeyPlatform { Xkb, Other };

// The kind of the platform the application runs on.
TKeyPlatform RunningKeyPlatform();

// The virtual key of an X keysym that a key gives without modifiers (the
// printable ASCII keysyms are their characters): "+" is the plus key, "="
// VK_OEM_PLUS, "a" VK_A. 0 for a keysym that names no key of ours.
uint16_t VirtualKeyFromUnshiftedKeySym(uint32_t keySym);

// The keysym the key of an X key code gives without modifiers in the layout
// (xkb group) that the state of an X key event names: "+" for a German
// layout's plus key, whose Shift gives "*". Asks the X server the
// application is connected to; 0 where there is none (another platform) or
// the state names a third or fourth layout, which the X server's core key
// map does not hold.
uint32_t UnshiftedKeySymOnXServer(uint32_t keyCode, uint32_t state);

// The digit key (VK_0 to VK_9) of an xkb key code of the top row, 0 for any
// other code: the keys that carry 1 to 9 and 0 without Shift on the usual
// layouts have the codes 10 to 19 in both of X11's key code sets (evdev and
// xfree86) and on Wayland (the kernel's codes plus 8).
uint16_t TopRowDigitKeyFromXkbKeyCode(uint32_t keyCode);

struct TVorKeyInput {
    uint16_t Key = 0;                 // the key-down call's key (0: none)
    TShiftState Shift;
    std::vector<std::string> Chars;  // UTF-8, one per code point of the text
};

// What a key event turns into. Control characters in the text (below 32
// and 127) other than those the editor types (tab, return, backspace,
// escape, which come as keys) are left out, and so is the whole text of a
// key pressed with Ctrl, Alt or Super, unless AltGr is among the modifiers
// (or, on a platform that reports AltGr as Ctrl+Alt, Ctrl and Alt both are).
// A digit key of the top row is that digit's key whatever character the
// modifiers gave. Any other key is the key of the character the modifiers
// gave; where that character names no key and the key is pressed with Shift
// as a command (with Ctrl, Alt or Super), it is the key of the character it
// gives without Shift: Shift+Alt with a German layout's plus key, which
// Shift turns into "*", is Shift+Alt+Plus, as Shift+Alt with the "=" key,
// whose Shift gives "+", is on a US layout. The keypad keeps its own keys.
TVorKeyInput KeyInputFromEvent(const QKeyEvent& event, TKeyPlatform platform);
// The same on the running platform.
TVorKeyInput KeyInputFromEvent(const QKeyEvent& event);

}  // namespace vor
