#include "platform/key_input.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include "base/virtual_keys.h"

namespace vor {
namespace {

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

TEST(KeyInput, ModifiersAndButtonsBecomeShiftFlags) {
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier).Bits(), 1u);
    EXPECT_EQ(ShiftStateFromQt(Qt::AltModifier).Bits(), 2u);
    EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier).Bits(), 4u);
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::ControlModifier).Bits(), 5u);
    EXPECT_EQ(ShiftStateFromQt(Qt::MetaModifier), TShiftState{ssMeta});
    EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier, Qt::LeftButton | Qt::MiddleButton), (TShiftState{ssLeft, ssMiddle}));
    EXPECT_EQ(ShiftStateFromQt(Qt::KeypadModifier), TShiftState{});
}

TEST(KeyInput, OneKeyCallAndOneCharacterPerCodePoint) {
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    TVorKeyInput in = KeyInputFromEvent(shiftA);
    EXPECT_EQ(in.Key, VK_A);
    EXPECT_EQ(in.Shift, TShiftState{ssShift});
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"A"}));

    // A composed text: an umlaut and a character outside the BMP.
    QKeyEvent composed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA4\xF0\x9F\x98\x80"));
    in = KeyInputFromEvent(composed);
    EXPECT_EQ(in.Key, 0u);
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"\xC3\xA4", "\xF0\x9F\x98\x80"}));

    // Control characters come as keys only.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    in = KeyInputFromEvent(ret);
    EXPECT_EQ(in.Key, VK_RETURN);
    EXPECT_TRUE(in.Chars.empty());

    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    in = KeyInputFromEvent(keypad);
    EXPECT_EQ(in.Key, 101);
    EXPECT_EQ(in.Shift, TShiftState{});
    EXPECT_EQ(in.Chars, (std::vector<std::string>{"5"}));
}

}  // namespace
}  // namespace vor
