#pragma once
// Keys pressed as a person presses them, in tests that run both ways: on a
// real X server (Qt's xcb platform, a virtual server of the test's own) the
// keys go through the server (xdotool) on a keyboard layout set for the test
// and given back after it; elsewhere they are the key events a keyboard
// gives, sent to the open menu or else the control that has the focus.

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "support/keyboard_layout.h"

namespace vor::test {

// A key as Qt reports it from a keyboard, and as xdotool names it.
struct TKey {
    Qt::Key Code;
    Qt::KeyboardModifiers Modifiers;
    const char* Xdo;
};

// The keys the tests press most.
namespace keys {
inline constexpr TKey kTab{Qt::Key_Tab, Qt::NoModifier, "Tab"};
inline constexpr TKey kShiftTab{Qt::Key_Backtab, Qt::ShiftModifier, "shift+Tab"};
inline constexpr TKey kCtrlTab{Qt::Key_Tab, Qt::ControlModifier, "ctrl+Tab"};
inline constexpr TKey kUp{Qt::Key_Up, Qt::NoModifier, "Up"};
inline constexpr TKey kDown{Qt::Key_Down, Qt::NoModifier, "Down"};
inline constexpr TKey kLeft{Qt::Key_Left, Qt::NoModifier, "Left"};
inline constexpr TKey kRight{Qt::Key_Right, Qt::NoModifier, "Right"};
inline constexpr TKey kReturn{Qt::Key_Return, Qt::NoModifier, "Return"};
inline constexpr TKey kEsc{Qt::Key_Escape, Qt::NoModifier, "Escape"};
}  // namespace keys

class TPressedKeys {
public:
    // The keys go through an X server.
    static bool OnX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // On an X server: keeps its layout and sets `layout`; a failure is a
    // set-up error. Elsewhere nothing.
    ::testing::AssertionResult Take(const char* layout) {
        if (!OnX()) return ::testing::AssertionSuccess();
        return layout_.Set(QString::fromLatin1(layout));
    }
    // Gives the server back the layout it had.
    void GiveBack() { layout_.GiveBack(); }

    // Presses and releases the key.
    ::testing::AssertionResult Press(const TKey& key) {
        if (OnX()) {
            if (RunWhileEventsFlow(layout_.Xdotool, {QStringLiteral("key"), QString::fromLatin1(key.Xdo)}) != 0)
                return ::testing::AssertionFailure() << "xdotool failed to press " << key.Xdo;
            return ::testing::AssertionSuccess();
        }
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr) target = QApplication::focusWidget();
        if (target == nullptr) return ::testing::AssertionFailure() << "nothing has the keyboard for " << key.Xdo;
        QTest::keyClick(target, key.Code, key.Modifiers);
        return ::testing::AssertionSuccess();
    }

    // Handles events until `done` (keys from the X server take their way), for at most five seconds.
    static void Until(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        QApplication::processEvents();
        while (!done() && waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

private:
    TTestLayout layout_;
};

// A fixture on `Base` for tests run on each keyboard layout its parameter names ("us", "de", "fr"), where the keys
// come through an X server; as key events alone the layout does not matter, and the tests run once, on "us". A
// derived SetUp that goes on after this one's asks IsSkipped() and HasFatalFailure() first.
template <class Base>
class TOnEachLayout : public Base, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!TPressedKeys::OnX() && QLatin1String(this->GetParam()) != QLatin1String("us"))
            GTEST_SKIP() << "the layout matters only for keys through an X server";
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(keys_.Take(this->GetParam()));
    }
    void TearDown() override {
        Base::TearDown();
        QApplication::processEvents();
        keys_.GiveBack();
    }

    TPressedKeys keys_;
};

}  // namespace vor::test
