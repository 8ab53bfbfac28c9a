#include "app/frame/tab_row.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vor::app {

namespace {

// Status labels 1 to 5: as wide as the widest text they show for now with
// room on both sides, narrower only where the panel lacks the room (the
// room goes first, the text last), never wider, whatever they show now.
// A text that does not fit is drawn shortened at its end with "…" (whole
// characters), or not at all where not even its first character and the
// "…" fit: never cut in the middle of a glyph.
class TStatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetWidest(int widest) {
        const int blank = fontMetrics().horizontalAdvance(QLatin1Char(' '));
        const int least = widest + blank;
        const int wanted = widest + 4 * blank;
        if (least == least_ && wanted == wanted_) return;
        least_ = least;
        wanted_ = wanted;
        setMaximumWidth(wanted);
        updateGeometry();
    }
    QSize minimumSizeHint() const override { return {yield_ ? 0 : least_, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {wanted_, QLabel::sizeHint().height()}; }
    // While a notice is shown, its key words come before these labels'
    // texts: they may then become narrower than their texts.
    void SetYield(bool yield) {
        if (yield == yield_) return;
        yield_ = yield;
        updateGeometry();
    }

    // The text as drawn where the label's text area is `width` wide: whole
    // where it fits, else shortened at its end, or "" (nothing drawn).
    QString Shown(int width) const {
        const QFontMetrics metrics = fontMetrics();
        if (metrics.horizontalAdvance(text()) <= width) return text();
        QString shortened = metrics.elidedText(text(), Qt::ElideRight, width);
        // "Text 1…", not "Text 1 …".
        while (shortened.size() >= 2 && shortened.at(shortened.size() - 2).isSpace())
            shortened.remove(shortened.size() - 2, 1);
        // Only a part of the text with the mark says anything; the mark
        // alone, or a text the metrics could not shorten to the width,
        // is not drawn.
        if (shortened.size() < 2 || !shortened.endsWith(kEllipsis) || metrics.horizontalAdvance(shortened) > width ||
            !text().startsWith(shortened.chopped(1)))
            return QString();
        return shortened;
    }
    int TextWidth() const { return contentsRect().width(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QString shown = Shown(TextWidth());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        if (shown.isEmpty()) return;
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }

private:
    static constexpr QChar kEllipsis = QChar(0x2026);
    bool yield_ = false;
    int least_ = 0;
    int wanted_ = 0;
};

// The file-name label: as long as the name fits, a plain label (its text
// can be selected); where it does not, the name is drawn shortened in the
// middle, so that its folder's start and its file-name part stay visible.
// Its text stays the whole name (also its tool tip), and it asks for no
// width of its own, but for a notice's key words.
class TNameLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A notice asks for the room of its key words and a shortened name, so
    // that the other labels give up their spare room for them first.
    QSize minimumSizeHint() const override {
        const int least = keep_ > 0 ? indent() + 2 * margin() + contentsMargins().left() + contentsMargins().right() +
                                          fontMetrics().horizontalAdvance(text().left(keep_) + kShortened)
                                    : 0;
        return {least, QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }

    // The first `keep` characters (a notice's key words) stay whole where
    // the text is shortened; only the name after them is.
    void SetKeep(qsizetype keep) {
        if (keep == keep_) return;
        keep_ = keep;
        updateGeometry();
    }

    // The text as drawn where the label's text area is `width` wide: whole
    // where it fits; else the name (after a notice's key words) shortened
    // in the middle; where no part of the name fits, the key words alone,
    // cut at their end only where even they do not fit.
    QString Shown(int width) const {
        const QFontMetrics metrics = fontMetrics();
        if (metrics.horizontalAdvance(text()) <= width) return text();
        if (keep_ == 0) return metrics.elidedText(text(), Qt::ElideMiddle, width);
        const QString kept = text().left(keep_);
        const int room = width - metrics.horizontalAdvance(kept);
        if (room >= metrics.horizontalAdvance(kShortened))
            return kept + metrics.elidedText(text().mid(keep_), Qt::ElideMiddle, room);
        // Too narrow for any of the name: the key words alone (the name is
        // in the tool tip), cut at their end only where even they do not fit.
        const QString words = kept + QChar(0x2026);
        if (metrics.horizontalAdvance(words) <= width) return words;
        return metrics.elidedText(text().left(keep_ - 2), Qt::ElideRight, width);
    }
    int TextWidth() const { return contentsRect().adjusted(indent(), 0, 0, 0).width(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QRect area = contentsRect().adjusted(indent(), 0, 0, 0);
        const QString shown = Shown(area.width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }

private:
    // The least a shortened name shows.
    static inline const QString kShortened = QStringLiteral("\u2026/\u2026");
    qsizetype keep_ = 0;
};

}  // namespace

QString SingleLineName(const QString& name) {
    const auto hex = [](char16_t u, int digits) {
        return QString::number(unsigned(u), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    };
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            shown += QStringLiteral("\\n");
        else if (u == u'\t')
            shown += QStringLiteral("\\t");
        else if (u == u'\r')
            shown += QStringLiteral("\\r");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            shown += QStringLiteral("\\x") + hex(u, 2);
        else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            shown += QStringLiteral("\\u") + hex(u, 4);
        else
            shown += c;
    }
    return shown;
}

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
        QLabel* label = i < 5 ? static_cast<QLabel*>(new TStatusLabel(panel_)) : new TNameLabel(panel_);
        label->setObjectName(QStringLiteral("lblStatus") + number + QStringLiteral("Label") + QString::number(i + 1));
        if (i < 5) {
            label->setAlignment(Qt::AlignCenter);
            panelLayout->addWidget(label);
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Clear of the separator line before it.
            label->setIndent(label->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
            panelLayout->addWidget(label, 1);
        }
        labels_[static_cast<size_t>(i)] = label;
    }
    labels_[2]->installEventFilter(this);
    layout->addWidget(panel_);
}

void TTabRow::SetStatus(int number, const QString& text, const QStringList& alike) {
    QLabel* label = StatusLabel(number);
    label->setText(text);
    if (number > 5) {
        label->setToolTip(text);
        static_cast<TNameLabel*>(label)->SetKeep(0);
        Yield(false);
        return;
    }
    const QFontMetrics metrics = label->fontMetrics();
    int widest = metrics.horizontalAdvance(text);
    for (const QString& other : alike) widest = std::max(widest, metrics.horizontalAdvance(other));
    static_cast<TStatusLabel*>(label)->SetWidest(widest);
}

void TTabRow::SetNameStatus(const QString& keywords, const QString& name) {
    const QString text = keywords + QStringLiteral(": ") + name;
    QLabel* label = StatusLabel(6);
    label->setText(text);
    label->setToolTip(text);
    static_cast<TNameLabel*>(label)->SetKeep(keywords.size() + 2);
    Yield(true);
}

void TTabRow::Yield(bool yield) {
    for (int i = 0; i < 5; ++i) static_cast<TStatusLabel*>(labels_[static_cast<size_t>(i)])->SetYield(yield);
}

QString TTabRow::ShownStatus(int number) const {
    if (number < 1 || number > 5) return QString();
    const auto* label = static_cast<const TStatusLabel*>(labels_.at(static_cast<size_t>(number - 1)));
    return label->Shown(label->TextWidth());
}

QString TTabRow::ShownNameStatus(int width) const {
    const auto* label = static_cast<const TNameLabel*>(labels_[5]);
    return label->Shown(width < 0 ? label->TextWidth() : width);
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
