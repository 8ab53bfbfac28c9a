#pragma once
// The tool bar wraps its buttons onto more rows when the window is too
// narrow for one, instead of hiding the rest behind an overflow button.
//
// The buttons move into one widget with a flow layout that sits in the tool
// bar and takes its whole width; the tool bar grows by a row whenever the
// buttons need one. The actions stay what they were: enabled states,
// captions and menus follow them as on any tool button.

#include <QLayout>
#include <QList>
#include <QWidget>

class QAction;
class QToolBar;
class QToolButton;

namespace vor::app {

// Lays its items out left to right, starting a new row where the next item
// does not fit.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent) : QLayout(parent) {}
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items (when apply) and answers the height they take.
    int Arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
};

// The widget in the tool bar that holds the buttons.
class TWrappingButtons : public QWidget {
public:
    explicit TWrappingButtons(QToolBar* bar);
    // The button of an action, nullptr when it has none.
    QToolButton* ButtonFor(const QAction* action) const;
    // The number of rows the buttons take now.
    int RowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TFlowLayout* flow_;
};

// Moves the buttons of `bar` (tool buttons with their menus, separators)
// into a wrapping widget inside it and answers that widget.
TWrappingButtons* WrapToolBar(QToolBar* bar);

}  // namespace vor::app
