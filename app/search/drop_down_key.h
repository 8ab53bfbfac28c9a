#pragma once
// The drop-down menus of the search windows' tool buttons, opened by key.
// The buttons take no focus, so that Tab passes them by; a key where the
// person is opens the menu of a button instead: Alt+Down in a search field
// opens its list of recent searches, as a drop-down list opens. The menu
// opens below its button with its first entry highlighted, so that Return
// takes it and Esc gives the focus back to where it was.

#include <QKeySequence>
#include <Qt>

#include <functional>

class QToolButton;
class QWidget;

namespace vor::app {

// Alt+Down: opens the drop-down of the field that has the focus.
QKeySequence DropDownKey();

// Runs a handler so that no exception reaches Qt's event loop.
using TGuard = std::function<bool(const std::function<void()>&)>;

// `keys` opens `button`'s menu: pressed in `context` (Qt::WidgetShortcut)
// or anywhere in its window (Qt::WindowShortcut). The key is a shortcut
// child of `context` that names the button in its property "dropDownButton",
// so that a list of the windows' keys can tell what each opens.
void OpenMenuByKey(QWidget& context, Qt::ShortcutContext scope, const QKeySequence& keys, QToolButton& button,
                   TGuard guard);

// Opens `button`'s menu below the button and returns at once (the menu is
// not waited for). False where the button is disabled or its menu has no
// entry to show.
bool OpenButtonMenu(QToolButton& button);

}  // namespace vor::app
