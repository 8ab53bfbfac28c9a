#pragma once
// A recent list of ten entries kept as the captions of menu items, in one
// menu or in two menus side by side (the open button's drop-down and the
// File menu's sub-menu): slot 0 is the newest; an item with an empty
// caption is a free slot and hidden. An entry moves, it is never
// duplicated.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace vor::app {

class TRecentMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 10;

    // Fills each menu with ten hidden items showing the image; a click on
    // one calls onClick with the clicked item.
    TRecentMenu(std::vector<QMenu*> menus, const QIcon& image, QObject* parent = nullptr);

    // The caption of slot i (0..9), as shown in the first menu.
    QString Caption(int slot) const;
    // Sets slot i in every menu; visible exactly when not empty.
    void SetCaption(int slot, const QString& caption);
    // The item of slot i in menu m.
    QAction* Item(int menu, int slot) const;
    // Puts the text at the top: an item with exactly this caption moves
    // there; otherwise the last item takes the text and moves there.
    void Add(const QString& text);
    // Moves the items of slot i (in every menu) to the top.
    void MoveToTop(int slot);
    // The slot of a clicked item of any menu, -1 when it is none of ours.
    int SlotOf(const QAction* item) const;

    std::function<void(QAction* item)> OnClick;

private:
    void Reinsert(int menu);
    std::vector<QMenu*> menus_;
    // Per menu, the items in slot order.
    std::vector<std::vector<QAction*>> items_;
};

}  // namespace vor::app
