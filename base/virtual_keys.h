#pragma once
// Key codes of the key bindings. They are the Windows virtual-key numbers,
// which stored key maps use; the keyboard-input layer maps toolkit key
// events to them.

#include <cstdint>

namespace vor {

inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;  // Alt
inline constexpr uint16_t VK_PAUSE = 19;
inline constexpr uint16_t VK_CAPITAL = 20;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;  // Page Up
inline constexpr uint16_t VK_NEXT = 34;   // Page Down
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
// Code 43. The default key map binds Shift+Alt with this code to unfold the
// current block: the code is taken as the character code of "+".
inline constexpr uint16_t VK_EXECUTE = 43;
inline constexpr uint16_t VK_SNAPSHOT = 44;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_HELP = 47;
// Digits and letters: their ASCII codes.
inline constexpr uint16_t VK_0 = 48;
inline constexpr uint16_t VK_1 = 49;
inline constexpr uint16_t VK_2 = 50;
inline constexpr uint16_t VK_3 = 51;
inline constexpr uint16_t VK_4 = 52;
inline constexpr uint16_t VK_5 = 53;
inline constexpr uint16_t VK_6 = 54;
inline constexpr uint16_t VK_7 = 55;
inline constexpr uint16_t VK_8 = 56;
inline constexpr uint16_t VK_9 = 57;
inline constexpr uint16_t VK_A = 65;
inline constexpr uint16_t VK_B = 66;
inline constexpr uint16_t VK_C = 67;
inline constexpr uint16_t VK_D = 68;
inline constexpr uint16_t VK_E = 69;
inline constexpr uint16_t VK_F = 70;
inline constexpr uint16_t VK_G = 71;
inline constexpr uint16_t VK_H = 72;
inline constexpr uint16_t VK_I = 73;
inline constexpr uint16_t VK_J = 74;
inline constexpr uint16_t VK_K = 75;
inline constexpr uint16_t VK_L = 76;
inline constexpr uint16_t VK_M = 77;
inline constexpr uint16_t VK_N = 78;
inline constexpr uint16_t VK_O = 79;
inline constexpr uint16_t VK_P = 80;
inline constexpr uint16_t VK_Q = 81;
inline constexpr uint16_t VK_R = 82;
inline constexpr uint16_t VK_S = 83;
inline constexpr uint16_t VK_T = 84;
inline constexpr uint16_t VK_U = 85;
inline constexpr uint16_t VK_V = 86;
inline constexpr uint16_t VK_W = 87;
inline constexpr uint16_t VK_X = 88;
inline constexpr uint16_t VK_Y = 89;
inline constexpr uint16_t VK_Z = 90;
inline constexpr uint16_t VK_LWIN = 91;
inline constexpr uint16_t VK_APPS = 93;
inline constexpr uint16_t VK_NUMPAD0 = 96;  // VK_NUMPAD0 + n for keypad digit n
inline constexpr uint16_t VK_NUMPAD9 = 105;
inline constexpr uint16_t VK_MULTIPLY = 106;
inline constexpr uint16_t VK_ADD = 107;
inline constexpr uint16_t VK_SUBTRACT = 109;
inline constexpr uint16_t VK_DECIMAL = 110;
inline constexpr uint16_t VK_DIVIDE = 111;
inline constexpr uint16_t VK_F1 = 112;  // VK_F1 + n - 1 for Fn
inline constexpr uint16_t VK_F24 = 135;
inline constexpr uint16_t VK_NUMLOCK = 144;
inline constexpr uint16_t VK_SCROLL = 145;
// Punctuation keys of the main block (US names).
inline constexpr uint16_t VK_OEM_1 = 186;  // ;
inline constexpr uint16_t VK_OEM_PLUS = 187;
inline constexpr uint16_t VK_OEM_COMMA = 188;
inline constexpr uint16_t VK_OEM_MINUS = 189;
inline constexpr uint16_t VK_OEM_PERIOD = 190;
inline constexpr uint16_t VK_OEM_2 = 191;  // /
inline constexpr uint16_t VK_OEM_3 = 192;  // `
inline constexpr uint16_t VK_OEM_4 = 219;  // [
inline constexpr uint16_t VK_OEM_5 = 220;  // backslash
inline constexpr uint16_t VK_OEM_6 = 221;  // ]
inline constexpr uint16_t VK_OEM_7 = 222;  // '
inline constexpr uint16_t VK_OEM_102 = 226;  // the extra key beside the left Shift

}  // namespace vor
