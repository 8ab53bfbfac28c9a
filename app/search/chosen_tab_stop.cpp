#include "app/search/chosen_tab_stop.h"

#include <QEvent>
#include <QRadioButton>

#include <utility>

namespace vor::app {

TChosenTabStop::TChosenTabStop(const std::vector<QRadioButton*>& group,
                               std::function<bool(const std::function<void()>&)> guard)
    : guard_(std::move(guard)) {
    for (QRadioButton* button : group) {
        buttons_.emplace_back(button);
        button->installEventFilter(this);
        // A button checked, by any means, takes the stop.
        connect(button, &QRadioButton::toggled, this, [this] { guard_([this] { PlaceStop(); }); });
    }
    PlaceStop();
}

bool TChosenTabStop::eventFilter(QObject* watched, QEvent* event) {
    // The toolkit makes the button that gets the focus the group's only
    // stop; once the focus has left it, the chosen one is again. A checked
    // button disabled passes the stop on.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::EnabledChange) guard_([this] { PlaceStop(); });
    return QObject::eventFilter(watched, event);
}

void TChosenTabStop::PlaceStop() {
    QRadioButton* chosen = nullptr;
    for (const QPointer<QRadioButton>& button : buttons_)
        if (button != nullptr && button->isChecked() && button->isEnabled()) chosen = button;
    for (const QPointer<QRadioButton>& button : buttons_) {
        if (button == nullptr) continue;
        const Qt::FocusPolicy policy = button->focusPolicy();
        const bool stop = chosen == nullptr || button == chosen;
        button->setFocusPolicy(stop ? static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus)
                                    : static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    }
}

}  // namespace vor::app
