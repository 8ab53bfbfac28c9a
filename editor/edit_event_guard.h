#pragma once
// No exception may unwind through Qt's event dispatch or its drag manager:
// an event whose handling fails is reported and dropped with a beep. The
// editor stays usable, because every lock and undo block of the editor
// closes on the way out.

#include <QApplication>
#include <QtGlobal>

#include <exception>

namespace vor::edit_internal {

template <class F>
void RunEventGuarded(F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qWarning("Vorlindo: %s", e.what());
        QApplication::beep();
    }
}

}  // namespace vor::edit_internal
