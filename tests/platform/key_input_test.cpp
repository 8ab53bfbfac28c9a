/*
 * Checks the translation of Qt key events into a virtual key number, shift flags and typed
 * characters. The first tests take the key and the modifiers separately; the next ones pass whole
 * events to KeyInputFromEvent, with and without a named platform. The last two cover lookups from
 * X data, an unshifted key symbol and a key code. A virtual key of 0 means that none is known,
 * which does not stop the event from typing its text.
 */
#include "platform/key_input.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/virtual_keys.h"

namespace vor {
namespace {

// The keypad flag matters for keys that exist twice: Key_0 is VK_0 on the top row and VK_NUMPAD0
// on the keypad, and Key_Plus is VK_EXECUTE or VK_ADD. For Key_Home it changes nothing. Keypad
// digits count up from VK_NUMPAD0, which is 96, so 7 gives 96 + 7 = 103.
TEST(KeyInput, QtKeysBecomeVirtualKeyNumbers) {
    const struct {
        int qt;
        bool keypad;
        uint16_t vk;
    } cases[] = {
        {Qt::Key_A, false, VK_A},           {Qt::Key_Z, false, VK_Z},
        {Qt::Key_0, false, VK_0},           {Qt::Key_9, false, VK_9},
        {Qt::Key_0, true, VK_NUMPAD0},      {Qt::Key_7, true, 103},
        {Qt::Key_F1, false, VK_F1},         {Qt::Key_F12, false, 123},
        {Qt::Key_F24, false, VK_F24},       {Qt::Key_Backspace, false, VK_BACK},
        {Qt::Key_Tab, false, VK_TAB},       {Qt::Key_Backtab, false, VK_TAB},
        {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Enter, true, VK_RETURN},
        {Qt::Key_Escape, false, VK_ESCAPE}, {Qt::Key_Space, false, VK_SPACE},
        {Qt::Key_PageUp, false, VK_PRIOR},  {Qt::Key_PageDown, false, VK_NEXT},
        {Qt::Key_Home, false, VK_HOME},     {Qt::Key_End, false, VK_END},
        {Qt::Key_Left, false, VK_LEFT},     {Qt::Key_Up, false, VK_UP},
        {Qt::Key_Right, false, VK_RIGHT},   {Qt::Key_Down, false, VK_DOWN},
        {Qt::Key_Home, true, VK_HOME},      {Qt::Key_Insert, false, VK_INSERT},
        {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_Shift, false, VK_SHIFT},
        {Qt::Key_Control, false, VK_CONTROL}, {Qt::Key_Alt, false, VK_MENU},
        {Qt::Key_Plus, false, VK_EXECUTE},  {Qt::Key_Plus, true, VK_ADD},
        {Qt::Key_Minus, true, VK_SUBTRACT}, {Qt::Key_Asterisk, true, VK_MULTIPLY},
        {Qt::Key_Equal, false, VK_OEM_PLUS}, {Qt::Key_Comma, false, 188},
        {Qt::Key_Minus, false, 189},        {Qt::Key_Period, false, 190},
        {Qt::Key_Adiaeresis, false, 0},     {Qt::Key_unknown, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyFromQtKey(c.qt, c.keypad), c.vk) << std::hex << c.qt << " keypad " << c.keypad;
    }
}

// The literal numbers pin the bit of each flag: Shift 1, Alt 2, Ctrl 4, so Shift with Ctrl is 1 +
// 4 = 5. Reordering these flags would fail here.
TEST(KeyInput, ModifiersAndButtonsBecomeShiftFlags) {
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier).Bits(), 1u);
    EXPECT_EQ(ShiftStateFromQt(Qt::AltModifier).Bits(), 2u);
    EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier).Bits(), 4u);
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier).Bits(), 5u);
    EXPECT_EQ(ShiftStateFromQt(Qt::MetaModifier), TShiftState{ssMeta});
    EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier, Qt::LeftButton | Qt::MiddleButton), (TShiftState{ssLeft, ssMiddle}));
    // The keypad modifier says where a key sits and is no shift key, so it leaves no flag.
    EXPECT_EQ(ShiftStateFromQt(Qt::KeypadModifier), TShiftState{});
}

TEST(KeyInput, OneKeyCallAndOneCharacterPerCodePoint) {
    // Shift shows in the flags and in the text, not in the key number.
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    TVorKeyInput in = KeyInputFromEvent(shiftA);
    EXPECT_EQ(in.Key, VK_A);
    EXPECT_EQ(in.Shift, TShiftState{ssShift});
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"A"}));

    // A composed text: an umlaut and a character outside the BMP.
    QKeyEvent composed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA4\xF0\x9F\x98\x80"));
    in = KeyInputFromEvent(composed);
    // Text that comes without a key has key 0. Its three UTF-16 units, the umlaut and a surrogate
    // pair, must come out as two strings of 2 and 4 UTF-8 bytes; splitting by unit would cut the
    // second character apart.
    EXPECT_EQ(in.Key, 0u);
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"\xC3\xA4", "\xF0\x9F\x98\x80"}));

    // Control characters come as keys only.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    in = KeyInputFromEvent(ret);
    EXPECT_EQ(in.Key, VK_RETURN);
    EXPECT_TRUE(in.Chars.empty());

    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    in = KeyInputFromEvent(keypad);
    // The keypad modifier selects the keypad number, 96 + 5 = 101, yet does not hold back the
    // text.
    EXPECT_EQ(in.Key, 101);
    EXPECT_EQ(in.Shift, TShiftState{});
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"5"}));
}

// Key events as Qt's xcb platform delivers them on a US and a German
// layout (key, modifiers, X key code and text as the X server gave them):
// the bindings see the digit key whatever Shift put on it, and a key with
// Ctrl, Alt or Super types nothing unless AltGr is held.
TEST(KeyInput, KeysAsTheXServerReportsThem) {
    const TShiftState none;
    const TShiftState ctrlShift{ssShift, ssCtrl};
    const struct {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        // On Xkb a top-row code decides the key over qtKey: code 11 makes both Key_At and
        // Key_QuoteDbl VK_2. With another code, such as 24 for German AltGr+Q, qtKey is
        // translated, and Key_At has no virtual key. Zero means the event carries no code, so
        // Key_2 itself gives VK_2.
        quint32 keyCode;
        const char* text;  // UTF-8
        TKeyPlatform platform;
        uint16_t vk;
        // AltGr arrives as GroupSwitchModifier and has its own flag, ssAltGr; it is not split into
        // ssAlt and ssCtrl.
        TShiftState shift;
        // Empty for Ctrl, Alt or Super even if the event has text. AltGr lets the text through,
        // also together with Super. Ctrl+Alt depends on the platform: on Xkb it is a command,
        // elsewhere it may be AltGr, so "@" is typed, unless Super is held too.
        std::vector<std::string> chars;
    } cases[] = {
        {"US Ctrl+Shift+2", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, 11, "", TKeyPlatform::Xkb, VK_2,
         ctrlShift, {}},
        {"German Ctrl+Shift+2", Qt::Key_QuoteDbl, Qt::ControlModifier | Qt::ShiftModifier, 11, "\"",
         TKeyPlatform::Xkb, VK_2, ctrlShift, {}},
        {"German Ctrl+Shift+3", Qt::Key_paragraph, Qt::ControlModifier | Qt::ShiftModifier, 12, "\xC2\xA7",
         TKeyPlatform::Xkb, VK_3, ctrlShift, {}},
        {"US Ctrl+Shift+1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, "!", TKeyPlatform::Xkb, VK_1,
         ctrlShift, {}},
        {"German Ctrl+Shift+7", Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier, 16, "\x1F",
         TKeyPlatform::Xkb, VK_7, ctrlShift, {}},
        {"Ctrl+0", Qt::Key_0, Qt::ControlModifier, 19, "", TKeyPlatform::Xkb, VK_0, TShiftState{ssCtrl}, {}},
        {"German Shift+Alt+9", Qt::Key_ParenRight, Qt::ShiftModifier | Qt::AltModifier, 18, ")", TKeyPlatform::Xkb,
         VK_9, (TShiftState{ssShift, ssAlt}), {}},
        {"US Shift+2 types", Qt::Key_At, Qt::ShiftModifier, 11, "@", TKeyPlatform::Xkb, VK_2, TShiftState{ssShift},
         {"@"}},
        {"Alt+C", Qt::Key_C, Qt::AltModifier, 54, "c", TKeyPlatform::Xkb, VK_C, TShiftState{ssAlt}, {}},
        {"Ctrl+.", Qt::Key_Period, Qt::ControlModifier, 60, ".", TKeyPlatform::Xkb, VK_OEM_PERIOD,
         TShiftState{ssCtrl}, {}},
        {"Ctrl+Alt+. on X", Qt::Key_Period, Qt::ControlModifier | Qt::AltModifier, 60, ".", TKeyPlatform::Xkb,
         VK_OEM_PERIOD, (TShiftState{ssAlt, ssCtrl}), {}},
        {"German AltGr+Q", Qt::Key_At, Qt::GroupSwitchModifier, 24, "@", TKeyPlatform::Xkb, 0, TShiftState{ssAltGr},
         {"@"}},
        {"German AltGr+7", Qt::Key_BraceLeft, Qt::GroupSwitchModifier, 16, "{", TKeyPlatform::Xkb, VK_7,
         TShiftState{ssAltGr}, {"{"}},
        {"German AltGr+E", Qt::Key_unknown, Qt::GroupSwitchModifier, 26, "\xE2\x82\xAC", TKeyPlatform::Xkb, 0,
         TShiftState{ssAltGr}, {"\xE2\x82\xAC"}},
        // AltGr reported as Ctrl+Alt, where a platform does so.
        {"AltGr+Q as Ctrl+Alt", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 0, "@", TKeyPlatform::Other, VK_Q,
         (TShiftState{ssAlt, ssCtrl}), {"@"}},
        // Only on X does the key code name the key.
        {"Ctrl+Shift+2 elsewhere", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, 11, "", TKeyPlatform::Other,
         0, ctrlShift, {}},
        // An event the program or a test made has no key code.
        {"a made Ctrl+2", Qt::Key_2, Qt::ControlModifier, 0, "", TKeyPlatform::Xkb, VK_2, TShiftState{ssCtrl}, {}},
        {"keypad 7", Qt::Key_7, Qt::KeypadModifier, 79, "7", TKeyPlatform::Xkb, 103, none, {"7"}},
        {"Shift+Alt+keypad plus", Qt::Key_Plus, Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier, 86, "+",
         TKeyPlatform::Xkb, VK_ADD, (TShiftState{ssShift, ssAlt}), {}},
        // Super (the Windows key) makes a key a command as Ctrl and Alt do.
        {"Super+A", Qt::Key_A, Qt::MetaModifier, 38, "a", TKeyPlatform::Xkb, VK_A, TShiftState{ssMeta}, {}},
        {"Super+Shift+A", Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier, 38, "A", TKeyPlatform::Xkb, VK_A,
         (TShiftState{ssShift, ssMeta}), {}},
        {"US Super+7", Qt::Key_7, Qt::MetaModifier, 16, "7", TKeyPlatform::Xkb, VK_7, TShiftState{ssMeta}, {}},
        {"Super+.", Qt::Key_Period, Qt::MetaModifier, 60, ".", TKeyPlatform::Xkb, VK_OEM_PERIOD,
         TShiftState{ssMeta}, {}},
        {"Super+A elsewhere", Qt::Key_A, Qt::MetaModifier, 0, "a", TKeyPlatform::Other, VK_A, TShiftState{ssMeta},
         {}},
        {"Super with Ctrl+Alt elsewhere", Qt::Key_Q, Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier, 0,
         "q", TKeyPlatform::Other, VK_Q, (TShiftState{ssAlt, ssCtrl, ssMeta}), {}},
        {"German Super+AltGr+Q", Qt::Key_At, Qt::MetaModifier | Qt::GroupSwitchModifier, 24, "@", TKeyPlatform::Xkb,
         0, (TShiftState{ssMeta, ssAltGr}), {"@"}},
    };
    for (const auto& c : cases) {
        // The X key code goes in as Qt's native scan code; the native virtual key and native
        // modifiers stay 0.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.keyCode, 0, 0, QString::fromUtf8(c.text));
        // Naming the platform lets the rows for X and for others run on any machine.
        const TVorKeyInput in = KeyInputFromEvent(event, c.platform);
        EXPECT_EQ(in.Key, c.vk) << c.name;
        EXPECT_EQ(in.Shift, c.shift) << c.name;
        EXPECT_EQ(in.Chars, c.chars) << c.name;
    }
}

// The characters a key gives without Shift name the keys of the key map:
// the plus key is "+", whatever Shift gives on it.
TEST(KeyInput, UnshiftedKeySymsNameKeys) {
    // Printable ASCII key symbols equal their character codes, and both cases of a letter give one
    // key. The rows below 0x20 and from 0x7F up expect 0; KP_Add is among them, so the keypad plus
    // is not taken for the plus key at 0x2B.
    const struct {
        uint32_t keySym;
        uint16_t vk;
    } cases[] = {
        {0x2B, VK_EXECUTE},     // plus
        {0x3D, VK_OEM_PLUS},    // equal
        {0x2D, VK_OEM_MINUS},   // minus
        {0x2E, VK_OEM_PERIOD},  // period
        {0x61, VK_A},           // a
        {0x7A, VK_Z},           // z
        {0x41, VK_A},           // A
        {0x31, VK_1},           // 1
        {0x20, VK_SPACE},       // space
        {0x2A, 0},              // asterisk: a keypad key only
        {0x7E, 0},              // asciitilde
        {0x7F, 0},              // beyond ASCII's printable characters
        {0xDF, 0},              // ssharp
        {0xE9, 0},              // eacute
        {0xFFAB, 0},            // KP_Add
        {0x1F, 0},
        {0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromUnshiftedKeySym(c.keySym), c.vk) << std::hex << c.keySym;
}

// Codes 10 to 18 are the digits 1 to 9, each 9 below its code; 19 is the 0, for which the same
// subtraction would give 10. The neighbours 9 and 20 check both ends of the range, and 0 is what
// an event without a key code holds.
TEST(KeyInput, TopRowKeyCodesAreDigits) {
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(9), 0u);  // Escape
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(10), VK_1);
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(18), VK_9);
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(19), VK_0);
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(20), 0u);  // the key beside the 0
    EXPECT_EQ(TopRowDigitKeyFromXkbKeyCode(0), 0u);
}

}  // namespace
}  // namespace vor
