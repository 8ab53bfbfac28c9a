#include "app/frame/tab_row.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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

// The file-name label: as long as its text fits, a plain label (its text
// can be selected); where it does not, the path is drawn shortened from its
// start ("…/folder/f.txt"): the file's own name stays whole, its folder
// loses its first characters. Where not even "…/" and the name fit, a
// notice shows its key words alone (the name and its ": " left out, never
// cut inside); a plain name is then shortened in the middle. The text
// stays whole (also the tool tip), and the label asks for no width of its
// own, but for a notice's key words and file name.
class TNameLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A notice asks for the room of its key words and the file's name, so
    // that the other labels give up their spare room for them first.
    QSize minimumSizeHint() const override {
        int least = 0;
        if (keep_ > 0) {
            const QFontMetrics metrics = fontMetrics();
            const QString& all = text();
            const qsizetype slash = all.lastIndexOf(QLatin1Char('/'));
            const QString named = slash >= keep_ ? all.left(keep_) + kEllipsis + all.mid(slash) : all;
            least = indent() + 2 * margin() + contentsMargins().left() + contentsMargins().right() +
                    std::min(metrics.horizontalAdvance(all), metrics.horizontalAdvance(named));
        }
        return {least, QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }

    // The first `keep` characters (a notice's key words and ": ") stay
    // whole where the text is shortened; only the path after them is.
    void SetKeep(qsizetype keep) {
        if (keep == keep_) return;
        keep_ = keep;
        updateGeometry();
    }

    // The text as drawn where the label's text area is `width` wide: whole
    // where it fits; else the path (after a notice's key words) shortened
    // from its start, its file name whole; where that does not fit, a
    // notice's key words alone, shortened at their end only where even they
    // do not fit.
    QString Shown(int width) const {
        const QFontMetrics metrics = fontMetrics();
        const QString& all = text();
        if (metrics.horizontalAdvance(all) <= width) return all;
        const QString kept = all.left(keep_);
        if (const QString shown = ShortenedPath(metrics, kept, all.mid(keep_), width); !shown.isEmpty()) return shown;
        if (keep_ == 0) return metrics.elidedText(all, Qt::ElideMiddle, width);
        // The name is in the tool tip.
        const QString words = all.left(keep_ - 2);
        if (metrics.horizontalAdvance(words) <= width) return words;
        QString shortened = metrics.elidedText(words, Qt::ElideRight, width);
        // "Das unterbrochene…", not "Das unterbrochene …".
        while (shortened.size() >= 2 && shortened.at(shortened.size() - 2).isSpace())
            shortened.remove(shortened.size() - 2, 1);
        if (shortened.size() < 2 || !shortened.endsWith(kEllipsis) || metrics.horizontalAdvance(shortened) > width ||
            !words.startsWith(shortened.chopped(1)))
            return QString();
        return shortened;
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
        if (shown.isEmpty()) return;
        QPainter painter(this);
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }

private:
    static constexpr QChar kEllipsis = QChar(0x2026);

    // `prefix`, then "…" and the longest end of `path` that fits in `width`
    // and holds the path's last "/" and the file's name after it whole,
    // starting at a character's start (never inside a glyph). "" where not
    // even "…/NAME" fits, or the path has no folder to shorten.
    static QString ShortenedPath(const QFontMetrics& metrics, const QString& prefix, const QString& path, int width) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) return QString();
        // Where the kept end may start: after at least one character, at
        // the "/" at the latest.
        std::vector<qsizetype> starts;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, path);
        for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at <= slash; at = graphemes.toNextBoundary())
            starts.push_back(at);
        if (starts.empty() || starts.back() != slash) starts.push_back(slash);
        const auto shortened = [&](qsizetype start) { return prefix + kEllipsis + path.mid(start); };
        const auto fits = [&](qsizetype start) { return metrics.horizontalAdvance(shortened(start)) <= width; };
        // The later the start, the narrower: the first start that fits.
        const auto first =
            std::partition_point(starts.begin(), starts.end(), [&](qsizetype start) { return !fits(start); });
        if (first == starts.end() || !fits(*first)) return QString();
        return shortened(*first);
    }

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
