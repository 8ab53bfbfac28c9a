/*
 * Ties a key to a tool button's menu and opens that menu with its first usable entry highlighted.
 * The shortcut runs the opener through the guard; the opener can also be called directly.
 */
#include "app/search/drop_down_key.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace vor::app {

QKeySequence DropDownKey() { return QKeySequence(Qt::AltModifier | Qt::Key_Down); }

void OpenMenuByKey(QWidget& context, Qt::ShortcutContext scope, const QKeySequence& keys, QToolButton& button,
                   TGuard guard) {
    auto* shortcut = new QShortcut(keys, &context, nullptr, nullptr, scope);
    shortcut->setProperty("dropDownButton", QVariant::fromValue<QObject*>(&button));
    QToolButton* const opened = &button;
    // The button is the connection's context object, so Qt drops the connection when the button is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(shortcut, &QShortcut::activated, &button,
                     [opened, guard = std::move(guard)] { guard([opened] { OpenButtonMenu(*opened); }); });
}

bool OpenButtonMenu(QToolButton& button) {
    QMenu* const menu = button.menu();
    if (menu == nullptr || !button.isEnabled() || !menu->isEnabled()) return false;
    // Separators and hidden or disabled entries are passed over; with none left, nothing pops up.
    QAction* first = nullptr;
    for (QAction* entry : menu->actions())
        if (entry->isVisible() && !entry->isSeparator() && entry->isEnabled()) {
            first = entry;
            break;
        }
    if (first == nullptr) return false;
    menu->popup(button.mapToGlobal(QPoint(0, button.height())));
    menu->setActiveAction(first);
    return true;
}

}  // namespace vor::app
