#include "app/search/search_box.h"

#include <QKeyEvent>

namespace vor::app {

QColor NotFoundColor() { return QColor(0xFF, 0x7D, 0x7D); }

TSuchMemo::TSuchMemo(QWidget* parent) : QPlainTextEdit(parent) {}

std::string TSuchMemo::Text() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

QString TSuchMemo::FirstLine() const {
    const QString text = toPlainText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

int TSuchMemo::LineCount() const { return static_cast<int>(toPlainText().count(QLatin1Char('\n'))) + 1; }

void TSuchMemo::SetText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
}

void TSuchMemo::SetNotFound(bool notFound) {
    notFound_ = notFound;
    QPalette p = palette();
    if (notFound)
        p.setColor(QPalette::Base, NotFoundColor());
    else
        p.setColor(QPalette::Base, QPalette().color(QPalette::Base));
    setPalette(p);
}

void TSuchMemo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // The window's default button takes it.
        event->ignore();
        return;
    }
    keypadKomma_ =
        event->modifiers().testFlag(Qt::KeypadModifier) && (key == Qt::Key_Comma || key == Qt::Key_Period);
    if (keypadKomma_ && KommaTausch && KommaTausch()) {
        insertPlainText(QStringLiteral("."));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace vor::app
