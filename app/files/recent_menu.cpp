/*
 * Keeps a most-recent-first list directly in QAction items, with one row of items per menu and no
 * separate list of strings. Adding a text reuses an item: the one that already has it, or else the
 * last one, which then moves to the front. Captions and moves are applied to every menu, so a slot
 * number means the same entry in each.
 */
#include "app/files/recent_menu.h"

#include <QAction>
#include <QMenu>

namespace vor::app {

TRecentMenu::TRecentMenu(std::vector<QMenu*> menus, const QIcon& image, QObject* parent)
    : QObject(parent), menus_(std::move(menus)) {
    for (QMenu* menu : menus_) {
        std::vector<QAction*> items;
        for (int i = 0; i < kCount; ++i) {
            auto* item = new QAction(image, QString(), menu);
            item->setVisible(false);
            // Captions are file names and search texts: an "&" in them is
            // text, not an accelerator.
            item->setIconVisibleInMenu(true);
            // OnClick is read at click time, so it may be set after construction; while unset,
            // clicks do nothing.
            connect(item, &QAction::triggered, this, [this, item] {
                if (OnClick) OnClick(item);
            });
            menu->addAction(item);
            items.push_back(item);
        }
        items_.push_back(std::move(items));
    }
}

QString TRecentMenu::Caption(int slot) const {
    // Read from the data, since the item's text has each "&" doubled. Needs at least one menu,
    // else at() throws.
    const QAction* item = items_.at(0).at(static_cast<size_t>(slot));
    return item->data().toString();
}

void TRecentMenu::SetCaption(int slot, const QString& caption) {
    for (auto& items : items_) {
        QAction* item = items.at(static_cast<size_t>(slot));
        item->setData(caption);
        QString shown = caption;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        item->setText(shown);
        item->setVisible(!caption.isEmpty());
    }
}

QAction* TRecentMenu::Item(int menu, int slot) const {
    return items_.at(static_cast<size_t>(menu)).at(static_cast<size_t>(slot));
}

void TRecentMenu::Reinsert(int menu) {
    QMenu* m = menus_.at(static_cast<size_t>(menu));
    // All items come out first, because addAction appends: they end up in slot order, below any
    // other actions of the menu.
    for (QAction* item : items_.at(static_cast<size_t>(menu))) m->removeAction(item);
    for (QAction* item : items_.at(static_cast<size_t>(menu))) m->addAction(item);
}

void TRecentMenu::MoveToTop(int slot) {
    if (slot <= 0 || slot >= kCount) return;
    for (size_t m = 0; m < items_.size(); ++m) {
        auto& items = items_[m];
        QAction* moved = items[static_cast<size_t>(slot)];
        // With slot 2, A B C D becomes C A B D.
        items.erase(items.begin() + slot);
        items.insert(items.begin(), moved);
        Reinsert(static_cast<int>(m));
    }
}

void TRecentMenu::Add(const QString& text) {
    for (int i = 0; i < kCount; ++i) {
        if (Caption(i) == text) {
            MoveToTop(i);
            return;
        }
    }
    // Overwrites the oldest entry when the list is full.
    SetCaption(kCount - 1, text);
    MoveToTop(kCount - 1);
}

int TRecentMenu::SlotOf(const QAction* item) const {
    for (const auto& items : items_)
        for (int i = 0; i < kCount; ++i)
            if (items[static_cast<size_t>(i)] == item) return i;
    return -1;
}

}  // namespace vor::app
