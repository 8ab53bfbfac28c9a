// Keyboard input and focus. A key press arrives as one QKeyEvent, which
// becomes the key-down call (virtual key and shift state, looked up in the
// key map with its two-key shortcuts) and, when that does not consume it,
// one character call per code point of the event's text; a key release
// becomes the key-up call. Keys that became commands keep their character
// from being typed as well. Gaining and losing the focus shows and hides
// the caret.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QtGlobal>

#include <exception>
#include <string>

#include "base/virtual_keys.h"
#include "editor/edit.h"
#include "platform/event_guard.h"
#include "editor/edit_scope_guard.h"
#include "model/input_method.h"
#include "platform/key_input.h"

namespace vor {

namespace {

// Left and right variants of the modifier keys, and the right Windows key.
constexpr uint16_t kVkRWin = 92;
constexpr uint16_t kVkLShift = 160;
constexpr uint16_t kVkRShift = 161;
constexpr uint16_t kVkLControl = 162;
constexpr uint16_t kVkRControl = 163;
constexpr uint16_t kVkLMenu = 164;
constexpr uint16_t kVkRMenu = 165;

bool IsBareModifierKey(uint16_t key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == kVkRWin ||
           (key >= kVkLShift && key <= kVkRMenu);
}

}  // namespace

// ---------------------------------------------------------------- key down

void TCustomVorEdit::KeyDown(uint16_t& key, TShiftState shift) {
    // A key press is no part of a mouse click, even while a button is down.
    inMouseClick_ = false;
    // Tab leaves the editor unless it wants tabs (Control+Tab never does).
    const TShiftState chord = shift - ShiftStateNotInKeyChords;
    if (!wantTabs_ && key == VK_TAB && (chord - TShiftState{ssShift}).Empty()) {
        if (OnKeyDown) OnKeyDown(this, key, shift);
        return;
    }
    if (keyDownHandlers_) keyDownHandlers_->CallKeyDownHandlers(this, key, shift);
    if (key == 0 && keyDownHandlers_) return;
    // Processing goes on whatever the event did to the key.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    MarkupsUpdateCtrlState(shift);
    if (IsBareModifierKey(key)) return;

    // The lookup.
    void* data = nullptr;
    TVorEditorCommand command = ecNone;
    bool startOfCombo = false;
    bool handled = false;
    const TVorScopeExit freeData([&data] {
        // A block a key-translation handler allocated is the editor's to
        // free; none of the handlers here allocates one.
        data = nullptr;
    });
    if (pendingKeyState_ != nullptr) {
        keyTranslationHandlers_->CallHookedKeyTranslationHandlers(this, key, shift, data, startOfCombo, handled,
                                                                 command, pendingKeyState_);
        if (!handled) {
            command = keystrokes_->FindKeyCommand(key, shift, data, startOfCombo, true, pendingKeyState_);
            if (startOfCombo) pendingKeyState_ = keystrokes_.get();
            handled = command != ecNone || startOfCombo;
        }
        if (!startOfCombo) {
            if (pendingKeyState_ != nullptr) pendingKeyState_->ClearPendingKey();
            pendingKeyState_ = nullptr;
        }
    }
    if (!handled) {
        pendingKeyState_ = nullptr;
        keyTranslationHandlers_->CallHookedKeyTranslationHandlers(this, key, shift, data, startOfCombo, handled,
                                                                 command, pendingKeyState_);
        if (!startOfCombo && pendingKeyState_ != nullptr) pendingKeyState_->ClearPendingKey();
    }
    if (!handled) {
        keystrokes_->ClearPendingKey();
        command = keystrokes_->FindKeyCommand(key, shift, data, startOfCombo, false, nullptr);
        if (startOfCombo) pendingKeyState_ = keystrokes_.get();
    }

    // The outcome.
    if (command != ecNone) {
        if (pendingKeyState_ != nullptr) pendingKeyState_->ClearPendingKey();
        pendingKeyState_ = nullptr;
        stateFlags_.Include(sfHideCursor);
        SetLastMouseCaret(TPoint{-1, -1});
        key = 0;
        stateFlags_.Include(sfIgnoreNextChar);
        ProcessCommand(command, std::string(1, '\0'), data);
    } else if (startOfCombo) {
        key = 0;
        stateFlags_.Include(sfIgnoreNextChar);
    } else {
        stateFlags_.Exclude(sfIgnoreNextChar);
    }
    UpdateCursor();
    SelAvailChange(this);
}

// ---------------------------------------------------------------- key up

void TCustomVorEdit::KeyUp(uint16_t& key, TShiftState shift) {
    if (keyUpHandlers_) keyUpHandlers_->CallKeyDownHandlers(this, key, shift);
    const TShiftState before = mouseActionShiftState_;
    if (key == VK_SHIFT || key == kVkLShift || key == kVkRShift) mouseActionShiftState_.Exclude(ssShift);
    if (key == VK_CONTROL || key == kVkLControl || key == kVkRControl) mouseActionShiftState_.Exclude(ssCtrl);
    if (key == VK_MENU || key == kVkLMenu || key == kVkRMenu) {
        mouseActionShiftState_.Exclude(ssAlt);
        mouseActionShiftState_.Exclude(ssAltGr);
    }
    // The release of an Alt held for a mouse action stays here.
    if ((key == VK_MENU || key == kVkLMenu) && before.Contains(ssAlt)) key = 0;
    if (key != 0) {
        if (OnKeyUp) OnKeyUp(this, key, shift);
        stateFlags_.Exclude(sfIgnoreNextChar);
        MarkupsUpdateCtrlState(shift);
        UpdateCursor();
    }
}

// ---------------------------------------------------------------- characters

void TCustomVorEdit::UTF8KeyPress(std::string& utf8Key) {
    if (utf8Key.empty()) return;
    if (utf8KeyPressHandlers_) {
        utf8KeyPressHandlers_->CallUtf8KeyPressHandlers(this, utf8Key);
        if (utf8Key.empty()) return;
    }
    // A key is one character of at most seven bytes: longer text from a
    // handler is not a key.
    if (utf8Key.size() > 7) utf8Key.resize(7);
    if (stateFlags_.Contains(sfIgnoreNextChar)) {
        stateFlags_.Exclude(sfIgnoreNextChar);
        utf8Key.clear();
        return;
    }
    // Typing hides the mouse cursor (where the options ask for it).
    stateFlags_.Include(sfHideCursor);
    if (OnUTF8KeyPress) OnUTF8KeyPress(this, utf8Key);
    bool keyPressRaised = false;
    if (!utf8Key.empty()) {
        const auto first = static_cast<unsigned char>(utf8Key[0]);
        if (first < 0xC0 && first != 0 && OnKeyPress) {
            char byte = utf8Key[0];
            OnKeyPress(this, byte);
            utf8Key[0] = byte;
            keyPressRaised = true;
        }
    }
    const std::string processed = utf8Key;
    ProcessCommand(ecChar, processed, nullptr);
    if ((!GetReadOnly() || keyPressRaised) && (processed == "\r" || processed.compare(" ") >= 0) &&
        processed != "\x7f")
        utf8Key.clear();
}

void TCustomVorEdit::KeyPress(char& key) {
    if (key == 0) return;
    if (keyPressHandlers_) {
        keyPressHandlers_->CallKeyPressHandlers(this, key);
        if (key == 0) return;
    }
    if (stateFlags_.Contains(sfIgnoreNextChar)) {
        stateFlags_.Exclude(sfIgnoreNextChar);
        key = 0;
        return;
    }
    stateFlags_.Include(sfHideCursor);
    if (OnKeyPress) OnKeyPress(this, key);
    ProcessCommand(ecChar, std::string(1, key), nullptr);
    if (GetReadOnly()) return;
    const auto byte = static_cast<unsigned char>(key);
    if (!((byte < 32 && byte != 13) || byte == 127)) key = 0;
}

// ---------------------------------------------------------------- Qt events

void TCustomVorEdit::keyPressEvent(QKeyEvent* event) {
    const TVorKeyInput input = KeyInputFromEvent(*event);
    bool consumed = false;
    RunGuarded([&] {
        uint16_t key = input.Key;
        KeyDown(key, input.Shift);
        consumed = input.Key != 0 && key == 0;
        if (consumed) return;
        for (const std::string& character : input.Chars) {
            if (destroying_) break;
            std::string utf8Key = character;
            UTF8KeyPress(utf8Key);
            if (utf8Key.size() == 1) {
                char byte = utf8Key[0];
                KeyPress(byte);
                if (byte == 0) utf8Key.clear();
            }
            if (utf8Key.empty()) consumed = true;
        }
    });
    if (consumed)
        event->accept();
    else
        event->ignore();
}

void TCustomVorEdit::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const TVorKeyInput input = KeyInputFromEvent(*event);
    RunGuarded([&] {
        uint16_t key = input.Key;
        KeyUp(key, input.Shift);
    });
    event->accept();
}

bool TCustomVorEdit::focusNextPrevChild(bool next) {
    // With WantTabs the Tab key (and Shift+Tab) reaches the key map instead
    // of moving the focus.
    if (wantTabs_) return false;
    return TVorEditBase::focusNextPrevChild(next);
}

// ---------------------------------------------------------------- focus

void TCustomVorEdit::FocusChanged(bool focused) {
    if (destroying_ || !caret_ || !screenCaret_) {
        TVorEditBase::FocusChanged(focused);
        return;
    }
    const auto systemPainter = TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterSystem>();
    const auto internalPainter = TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterInternal>();
    if (focused) {
        stateFlags_.Exclude(sfHideCursor);
        SetLastMouseCaret(TPoint{-1, -1});
        screenCaret_->DestroyCaret(false);
        const TVorScreenCaretPainterClass& saved = savedCaretPainterInternal_ ? internalPainter : systemPainter;
        if (screenCaret_->PainterClass() != saved.Type) screenCaret_->ChangePainter(saved);
        if (screenCaret_->PainterClass() != systemPainter.Type) screenCaret_->PaintTimer().ResetInterval();
        screenCaret_->SetVisible(!Options().Contains(eoNoCaret) && isVisible());
        mouseActionShiftState_ = TShiftState{};
        TVorEditBase::FocusChanged(true);
        StatusChanged({scFocus});
        return;
    }
    stateFlags_.Exclude(sfHideCursor);
    stateFlags_.Exclude(sfInClick);
    SetLastMouseCaret(TPoint{-1, -1});
    savedCaretPainterInternal_ = screenCaret_->PainterClass() == internalPainter.Type;
    // The caret of an unfocused editor: kept (drawn by the editor) only
    // with a persistent caret.
    if (isVisible() && !Options().Contains(eoNoCaret) && Options().Contains(eoPersistentCaret)) {
        ShowPersistentCaret();
    } else {
        screenCaret_->DestroyCaret(false);
    }
    if (HideSelection() && SelAvail()) Invalidate();
    // A running composition is committed.
    if (ime_) ime_->FocusKilled();
    mouseActionShiftState_ = TShiftState{};
    TVorEditBase::FocusChanged(false);
    StatusChanged({scFocus});
}

}  // namespace vor
