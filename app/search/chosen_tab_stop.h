#pragma once
// Tab onto the chosen option. Of a group of radio buttons only the checked
// one is a Tab stop, so that Tab and Shift+Tab land on the option that
// Return then runs, never on another one beside it; the arrow keys choose
// another (the toolkit moves the focus and the choice together from a
// checked button), and the stop follows the choice however it was made: a
// click, a key or a preset. Where no button is checked, or the checked one
// cannot take the focus, every button of the group is a stop.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QRadioButton;

namespace vor::app {

class TChosenTabStop : public QObject {
public:
    // `group` holds the buttons of one exclusive group; `guard` runs the
    // handlers so that no exception reaches Qt's event loop. The window
    // holds this while its buttons live, and lets it go before they go.
    TChosenTabStop(const std::vector<QRadioButton*>& group, std::function<bool(const std::function<void()>&)> guard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceStop();

    std::vector<QPointer<QRadioButton>> buttons_;
    std::function<bool(const std::function<void()>&)> guard_;
};

}  // namespace vor::app
