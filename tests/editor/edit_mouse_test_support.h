#pragma once
// A shown editor (offscreen) that the mouse tests click, drag and wheel at
// text cells: presses, releases and moves go to the viewport as the
// platform sends them, with timestamps the tests choose so that double,
// triple and quad clicks are counted exactly.

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "display/text_area.h"
#include "edit_shown_test_support.h"
#include "edit_test_support.h"

namespace vor::test {

// The editor under test: a drag is recorded instead of run (a drag's event
// loop would wait for a real mouse), and the scroll timer reads the mouse
// position and Shift key the test sets.
class TMouseTestEdit : public TVorEdit {
public:
    using TVorEdit::TVorEdit;

    int Drags = 0;
    std::string DraggedText;
    QStringList DraggedFormats;
    TPoint SystemMouse{0, 0};
    bool SystemShift = false;

    void RunDrag(std::unique_ptr<QMimeData> data) override {
        ++Drags;
        DraggedText = data->text().toStdString();
        DraggedFormats = data->formats();
    }
    TPoint CurrentMouseClientPos() override { return SystemMouse; }
    bool ShiftKeyDown() override { return SystemShift; }
};

class TMouseEditFixture : public TShownEditor<TMouseTestEdit> {
public:
    explicit TMouseEditFixture(const std::vector<std::string>& text, int w = 420, int h = 220)
        : TShownEditor(text, w, h) {}

    QWidget* Viewport() const { return edit->viewport(); }
    const TVorTextArea& Area() const { return *edit->TextArea(); }

    // A point inside the cell of physical column col on screen row row
    // (both from 1), in its left half so that it maps to that column.
    QPoint Cell(int32_t col, int32_t row) const {
        const TPoint p = edit->RowColumnToPixels(TPoint{col, row});
        return QPoint(p.x + std::max(1, Cw() / 4), p.y + Lh() / 2);
    }

    void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, QPointF(pos), QPointF(Viewport()->mapToGlobal(pos)), button, buttons, mods);
        e.setTimestamp(time);
        QApplication::sendEvent(Viewport(), &e);
    }
    // A press after a pause (never part of a multiple click).
    void Press(QPoint pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        time += 5000;
        Send(QEvent::MouseButtonPress, pos, button, button, mods);
    }
    void Release(QPoint pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        time += 5;
        Send(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
    }
    void Move(QPoint pos, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        time += 5;
        Send(QEvent::MouseMove, pos, Qt::NoButton, buttons, mods);
    }
    // count quick clicks at one point (the later ones as Qt's double-click
    // events), after a pause that ends any earlier click series.
    void Click(QPoint pos, int count = 1, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        time += 5000;
        for (int i = 0; i < count; ++i) {
            if (i > 0) time += 20;
            Send(i == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, pos, button, button, mods);
            Release(pos, button, mods);
        }
    }
    void Wheel(QPoint pos, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(QPointF(pos), QPointF(Viewport()->mapToGlobal(pos)), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &e);
    }

    quint64 time = 100000;
};

}  // namespace vor::test
