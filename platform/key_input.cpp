#include "platform/key_input.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "base/virtual_keys.h"

namespace vor {

uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
            return static_cast<uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        }
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return VK_MULTIPLY;
            case Qt::Key_Plus:
                return VK_ADD;
            case Qt::Key_Minus:
                return VK_SUBTRACT;
            case Qt::Key_Period:
            case Qt::Key_Comma:
                return VK_DECIMAL;
            case Qt::Key_Slash:
                return VK_DIVIDE;
            default:
                break;  // navigation keys of the keypad are the usual ones
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return static_cast<uint16_t>(VK_A + (qtKey - Qt::Key_A));
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<uint16_t>(VK_0 + (qtKey - Qt::Key_0));
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    }
    switch (qtKey) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Print:
            return VK_SNAPSHOT;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Help:
            return VK_HELP;
        case Qt::Key_Meta:
            return VK_LWIN;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        // The key map names "+" by its character code (the unfold binding).
        case Qt::Key_Plus:
            return VK_EXECUTE;
        case Qt::Key_Equal:
            return VK_OEM_PLUS;
        case Qt::Key_Semicolon:
            return VK_OEM_1;
        case Qt::Key_Comma:
            return VK_OEM_COMMA;
        case Qt::Key_Minus:
            return VK_OEM_MINUS;
        case Qt::Key_Period:
            return VK_OEM_PERIOD;
        case Qt::Key_Slash:
            return VK_OEM_2;
        case Qt::Key_QuoteLeft:
            return VK_OEM_3;
        case Qt::Key_BracketLeft:
            return VK_OEM_4;
        case Qt::Key_Backslash:
            return VK_OEM_5;
        case Qt::Key_BracketRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
            return VK_OEM_7;
        case Qt::Key_Less:
        case Qt::Key_Greater:
        case Qt::Key_Bar:
            return VK_OEM_102;
        default:
            return 0;
    }
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (modifiers & Qt::MetaModifier) s.Include(ssMeta);
    if (modifiers & Qt::GroupSwitchModifier) s.Include(ssAltGr);
    if (buttons & Qt::LeftButton) s.Include(ssLeft);
    if (buttons & Qt::RightButton) s.Include(ssRight);
    if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
    if (buttons & Qt::ExtraButton1) s.Include(ssExtra1);
    if (buttons & Qt::ExtraButton2) s.Include(ssExtra2);
    return s;
}

TKeyPlatform RunningKeyPlatform() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland")) ? TKeyPlatform::Xkb
                                                                                      : TKeyPlatform::Other;
}

uint16_t VirtualKeyFromUnshiftedKeySym(uint32_t keySym) {
    // The keysyms of the printable ASCII characters are their codes, and so
    // are Qt's keys for them, the letters' keys being the capitals.
    constexpr uint32_t kFirstPrintable = 0x20;  // the space
    constexpr uint32_t kLastPrintable = 0x7E;   // "~"
    if (keySym < kFirstPrintable || keySym > kLastPrintable) return 0;
    const auto character = static_cast<int>(keySym);
    const int qtKey = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
    return VirtualKeyFromQtKey(qtKey, false);
}

namespace {

struct TFreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

uint32_t UnshiftedKeySymOnXServer(uint32_t keyCode, uint32_t state) {
    // The state of an X key event holds the layout's group in bits 13 and
    // 14. The core key map lists a key's keysyms as the first group's first
    // and second level, then the second group's, then the further levels
    // and groups; a key of one group is listed as if it had two alike.
    constexpr uint32_t kGroupShift = 13;
    constexpr uint32_t kGroupMask = 3;
    constexpr uint32_t kGroupsListedFirst = 2;
    constexpr uint32_t kLevelsListedFirst = 2;
    const uint32_t group = (state >> kGroupShift) & kGroupMask;
    if (group >= kGroupsListedFirst) return 0;
    const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) return 0;
    const xcb_setup_t* const setup = xcb_get_setup(connection);
    if (setup == nullptr || keyCode < setup->min_keycode || keyCode > setup->max_keycode) return 0;
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(connection, static_cast<xcb_keycode_t>(keyCode), 1);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, TFreeXcbReply> reply(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr));
    if (!reply) return 0;
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    const xcb_keysym_t* const keySyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const auto index = static_cast<int>(group * kLevelsListedFirst);
    if (keySyms == nullptr || index >= count) return 0;
    return keySyms[index];
}

uint16_t TopRowDigitKeyFromXkbKeyCode(uint32_t keyCode) {
    constexpr uint32_t kKeyOne = 10;   // the key with "1"
    constexpr uint32_t kKeyZero = 19;  // the key with "0", after "9"
    if (keyCode < kKeyOne || keyCode > kKeyZero) return 0;
    if (keyCode == kKeyZero) return VK_0;
    return static_cast<uint16_t>(VK_1 + (keyCode - kKeyOne));
}

namespace {

// Whether a key pressed with these modifiers types its text. Ctrl, Alt and
// Super make a key a command, which types nothing whether or not a binding,
// menu or shortcut takes it: a person who presses Alt+C or Ctrl+. where
// nothing does expects nothing to happen, and Super's keys are the
// desktop's. AltGr is how a layout types its third-level characters (@, {
// and € on a German one), with these keys or without; where the platform
// reports AltGr as Ctrl+Alt, that pair types too.
bool TypesItsText(Qt::KeyboardModifiers modifiers, TKeyPlatform platform) {
    if (modifiers & Qt::GroupSwitchModifier) return true;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool alt = (modifiers & Qt::AltModifier) != 0;
    const bool super = (modifiers & Qt::MetaModifier) != 0;
    if (!ctrl && !alt && !super) return true;
    return ctrl && alt && !super && platform == TKeyPlatform::Other;
}

// The key's virtual key. A digit key of the top row is its digit whatever
// Qt says: Qt names a key by the character the modifiers gave (Ctrl+Shift+2
// is Qt::Key_At on a US layout, Qt::Key_QuoteDbl on a German one), while
// the key map's bindings name the digit key. Any other key is the key of
// that character, and where the character names none and the key is a
// command pressed with Shift, the key of the character the key gives
// without Shift on the layout ("*" on a German layout's plus key names no
// key; "+" does). Events without a native scan code (sent by the program
// itself or a test) keep Qt's key, and so do the keypad's keys.
uint16_t VirtualKeyOf(const QKeyEvent& event, TKeyPlatform platform) {
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    const uint32_t keyCode = event.nativeScanCode();
    const bool xkbKey = platform == TKeyPlatform::Xkb && !keypad && keyCode != 0;
    if (xkbKey) {
        if (const uint16_t digit = TopRowDigitKeyFromXkbKeyCode(keyCode)) return digit;
    }
    const uint16_t named = VirtualKeyFromQtKey(event.key(), keypad);
    const bool shiftedCommand =
        (event.modifiers() & Qt::ShiftModifier) != 0 && !TypesItsText(event.modifiers(), platform);
    if (named != 0 || !xkbKey || !shiftedCommand) return named;
    return VirtualKeyFromUnshiftedKeySym(UnshiftedKeySymOnXServer(keyCode, event.nativeModifiers()));
}

}  // namespace

TVorKeyInput KeyInputFromEvent(const QKeyEvent& event) { return KeyInputFromEvent(event, RunningKeyPlatform()); }

TVorKeyInput KeyInputFromEvent(const QKeyEvent& event, TKeyPlatform platform) {
    TVorKeyInput input;
    input.Key = VirtualKeyOf(event, platform);
    input.Shift = ShiftStateFromQt(event.modifiers());
    if (!TypesItsText(event.modifiers(), platform)) return input;
    const QString text = event.text();
    for (qsizetype i = 0; i < text.size();) {
        const char32_t cp = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() &&
                                    QChar::isLowSurrogate(text[i + 1].unicode())
                                ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                : text[i].unicode();
        const qsizetype len = cp > 0xFFFF ? 2 : 1;
        if (cp >= 32 && cp != 127 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            input.Chars.push_back(text.mid(i, len).toStdString());
        }
        i += len;
    }
    return input;
}

}  // namespace vor
