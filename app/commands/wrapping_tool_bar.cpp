/*
 * Rebuilds a tool bar's actions as buttons inside one widget whose layout breaks them into rows.
 * One routine, Arrange, serves both measuring and placing, so the height reported for a width
 * matches the rows later laid out. A resize that changes the needed height invalidates the size
 * hint, and the parent layout then asks again with the new width.
 */
#include "app/commands/wrapping_tool_bar.h"

#include <QAction>
#include <QFrame>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace vor::app {

namespace {

// Pixels between neighbours in a row and between two rows.
constexpr int kSpacing = 2;

}  // namespace

// ---------------------------------------------------------------- flow layout

TFlowLayout::~TFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

// Hands the item to the caller, who must delete it. The null answer on an empty list is what ends
// the destructor's loop.
QLayoutItem* TFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// Room for the widest and the tallest shown item, not for all rows; those come from
// heightForWidth.
QSize TFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// With no margins and a width of 100, three items of 40 by 32 go to x 0, x 42 and, as 84 + 40
// exceeds 100, to x 0 at y 34; the answer is 66.
int TFlowLayout::Arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // A new row where the item does not fit, unless it is the row's
        // first (an item wider than the whole area gets a row of its own).
        if (x > area.x() && x + hint.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        // The gap behind the last item may pass the edge, since the fit test counts only the
        // item's own width.
        x += hint.width() + kSpacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}

// ---------------------------------------------------------------- buttons

TWrappingButtons::TWrappingButtons(QToolBar* bar) : QWidget(bar), flow_(new TFlowLayout(this)) {
    setObjectName(QStringLiteral("ToolBarButtons"));
    flow_->setContentsMargins(0, 0, 0, 0);
    // The whole width of the tool bar, as high as the rows need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setFixedSize(8, 32);
            flow_->addWidget(line);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setIconSize(bar->iconSize());
        button->setToolButtonStyle(bar->toolButtonStyle());
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Needs the bar's old buttons, so this must run before the bar is cleared.
        if (const auto* old = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setMenu(old->menu());
            button->setPopupMode(old->popupMode());
            button->setMinimumSize(old->minimumSize());
        }
        flow_->addWidget(button);
    }
}

QToolButton* TWrappingButtons::ButtonFor(const QAction* action) const {
    for (int i = 0; i < flow_->count(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(flow_->itemAt(i)->widget()))
            if (button->defaultAction() == action) return button;
    return nullptr;
}

// Counts changes of the top edge in layout order, so it is right only after the layout has placed
// the buttons.
int TWrappingButtons::RowCount() const {
    int rows = 0;
    int lastTop = -1;
    for (int i = 0; i < flow_->count(); ++i) {
        const QWidget* w = flow_->itemAt(i)->widget();
        if (w == nullptr || w->isHidden()) continue;
        if (w->y() != lastTop) {
            ++rows;
            lastTop = w->y();
        }
    }
    return rows;
}

QSize TWrappingButtons::sizeHint() const {
    // Narrow enough that the tool bar never moves the widget into its
    // overflow menu; the height the buttons take at the present width.
    const int width = std::max(flow_->minimumSize().width(), 1);
    const int height = flow_->heightForWidth(std::max(this->width(), width));
    return QSize(width, height);
}

QSize TWrappingButtons::minimumSizeHint() const { return sizeHint(); }

void TWrappingButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another row (or one fewer) changes the tool bar's height.
    if (flow_->heightForWidth(width()) != height()) updateGeometry();
}

TWrappingButtons* WrapToolBar(QToolBar* bar) {
    auto* buttons = new TWrappingButtons(bar);
    // Only after the constructor has read the actions and their old buttons, which this removes
    // from the bar.
    bar->clear();
    bar->addWidget(buttons);
    return buttons;
}

}  // namespace vor::app
