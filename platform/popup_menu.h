#pragma once
// A popup menu that the editing model can pass around as an object (a mouse
// action names the menu it wants shown; the editor control pops it up).

#include <QMenu>
#include <QPoint>

#include <memory>

#include "base/object.h"

namespace vor {

class TVorPopupMenu : public TVorObject {
public:
    TVorPopupMenu() : menu_(std::make_unique<QMenu>()) {}
    ~TVorPopupMenu() override = default;

    QMenu& Menu() const { return *menu_; }
    // Shows the menu at a point of the screen (non-blocking).
    void Popup(const QPoint& globalPos) const { menu_->popup(globalPos); }

private:
    std::unique_ptr<QMenu> menu_;
};

}  // namespace vor
