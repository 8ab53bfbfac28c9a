#include "app/frame/tab_row.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>


namespace vor::app {

TTabRow::TTabRow(const QString& name, int panel, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(name + QStringLiteral("Tabs"));
    tabs_->setDocumentMode(true);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->installEventFilter(this);
    layout->addWidget(tabs_);

    client_ = new QWidget(this);
    client_->setObjectName(name + QStringLiteral("Client"));
    clientLayout_ = new QGridLayout(client_);
    clientLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client_, 1);

    const QString number = QString::number(panel);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("pnlStatus") + number);
    panel_->setFixedHeight(26);
    panel_->setAutoFillBackground(true);
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    sideBarButton_ = new QToolButton(panel_);
    sideBarButton_->setObjectName(QStringLiteral("sbStatus") + number + QStringLiteral("BtnLeistLEinAus"));
    sideBarButton_->setAutoRaise(true);
    sideBarButton_->setFixedSize(24, 25);
    sideBarButton_->setFocusPolicy(Qt::NoFocus);
    panelLayout->addWidget(sideBarButton_);
    for (int i = 0; i < 6; ++i) {
        auto* bevel = new QFrame(panel_);
        bevel->setFrameShape(QFrame::VLine);
        bevel->setFrameShadow(QFrame::Sunken);
        panelLayout->addWidget(bevel);
        auto* label = new QLabel(panel_);
        label->setObjectName(QStringLiteral("lblStatus") + number + QStringLiteral("Label") + QString::number(i + 1));
        if (i < 5) {
            label->setMinimumWidth(85);
            label->setAlignment(Qt::AlignCenter);
            panelLayout->addWidget(label);
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            panelLayout->addWidget(label, 1);
        }
        labels_[static_cast<size_t>(i)] = label;
    }
    labels_[2]->installEventFilter(this);
    layout->addWidget(panel_);
}

void TTabRow::AddEditor(QWidget* editor) {
    editor->setVisible(false);
    editor->setParent(client_);
    clientLayout_->addWidget(editor, 0, 0);
}

int TTabRow::SelectedTab() const { return selectionCleared_ ? -1 : tabs_->currentIndex(); }

void TTabRow::SelectTab(int tab) {
    const QSignalBlocker block(tabs_);
    selectionCleared_ = tab < 0 || tab >= tabs_->count();
    if (!selectionCleared_) tabs_->setCurrentIndex(tab);
}

bool TTabRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == tabs_) {
            const QPoint pos = mouse->position().toPoint();
            const int tab = tabs_->tabAt(pos);
            const Qt::MouseButton button = mouse->button();
            const QPoint global = mouse->globalPosition().toPoint();
            // The left button selects through the tab bar itself; the
            // middle and right buttons are the window's.
            if (button != Qt::LeftButton) {
                emit tabMousePressed(tab, button, global);
                return true;
            }
            emit tabMousePressed(tab, button, global);
        } else if (watched == labels_[2] && mouse->button() == Qt::LeftButton) {
            emit insertModeLabelClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vor::app
