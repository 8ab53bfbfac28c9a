/*
 * Implements a multi-line text box that keeps LF between lines internally and exchanges CR LF text
 * with the program. Its key handler sorts out Enter, the focus keys and the keypad's decimal key
 * before the base class sees them.
 */
#include "app/search/search_box.h"

#include <QKeyEvent>

namespace vor::app {

QColor NotFoundColor() { return QColor(0xFF, 0x7D, 0x7D); }

TSearchMemo::TSearchMemo(QWidget* parent) : QPlainTextEdit(parent) {}

std::string TSearchMemo::Text() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

QString TSearchMemo::FirstLine() const {
    const QString text = toPlainText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

int TSearchMemo::LineCount() const { return static_cast<int>(toPlainText().count(QLatin1Char('\n'))) + 1; }

void TSearchMemo::SetText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // CR LF has to go first; replacing single CRs first would turn one break into two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
}

void TSearchMemo::SetNotFound(bool notFound) {
    notFound_ = notFound;
    QPalette p = palette();
    if (notFound)
        p.setColor(QPalette::Base, NotFoundColor());
    else
        p.setColor(QPalette::Base, QPalette().color(QPalette::Base));
    setPalette(p);
}

void TSearchMemo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Keypad Enter carries the keypad modifier, so it is masked out to count as plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // The window's default button takes it.
        event->ignore();
        return;
    }
    if (!tabChangesFocus()) {
        // A box whose Tab types a tab is left with Ctrl+Tab, and backwards
        // with Shift+Tab (with or without Ctrl), which types nothing.
        const Qt::KeyboardModifiers noShift = mods & ~Qt::ShiftModifier;
        const bool forward = key == Qt::Key_Tab && mods == Qt::ControlModifier;
        const bool backward = key == Qt::Key_Backtab && (noShift == Qt::NoModifier || noShift == Qt::ControlModifier);
        if (forward || backward) {
            // Calls the scroll area's version because QPlainTextEdit's own refuses to move the
            // focus while Tab types a tab.
            QAbstractScrollArea::focusNextPrevChild(forward);
            event->accept();
            return;
        }
    }
    // Depending on the keyboard layout the key arrives as comma or period.
    keypadComma_ =
        event->modifiers().testFlag(Qt::KeypadModifier) && (key == Qt::Key_Comma || key == Qt::Key_Period);
    if (keypadComma_ && KommaTausch && KommaTausch()) {
        insertPlainText(QStringLiteral("."));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace vor::app
