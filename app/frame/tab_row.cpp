#include "app/frame/tab_row.h"

#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace vor::app {

namespace {

constexpr QChar kEllipsis = QChar(0x2026);
// What a notice's label reports it shows where it shows its mark.
constexpr QChar kMark = QChar(0x26A0);
// The mark's colours: a warning's amber, edged and written in dark brown.
const QColor kMarkFill(0xF5, 0xB3, 0x00);
const QColor kMarkEdge(0x4A, 0x32, 0x00);

// One way a status label can show its text: the text drawn and the width
// the label needs for it (the text's advance and the label's own blank).
struct TStage {
    int Need = 0;
    QString Text;
    bool Named = false;  // shows a notice's key words and the file's name
    bool Plain = false;  // shows a notice's mark, short form or key words alone
};

// A label's ways to show its text, narrowest first, each wider one saying
// more; the last is the whole text. A way that needs no less than a wider
// one (kerning) is left out.
std::vector<TStage> Ordered(std::vector<TStage> stages) {
    std::vector<TStage> kept;
    int least = std::numeric_limits<int>::max();
    for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
        if (it->Need >= least) continue;
        least = it->Need;
        kept.push_back(std::move(*it));
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// The widest way that fits in `width` ("" where none does).
QString Best(const std::vector<TStage>& stages, int width) {
    const auto after = std::upper_bound(stages.begin(), stages.end(), width,
                                        [](int w, const TStage& stage) { return w < stage.Need; });
    return after == stages.begin() ? QString() : std::prev(after)->Text;
}

// Where a text may be cut: after whole characters (never inside a glyph).
std::vector<qsizetype> Boundaries(const QString& text) {
    std::vector<qsizetype> at;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype b = graphemes.toNextBoundary(); b > 0; b = graphemes.toNextBoundary()) at.push_back(b);
    return at;
}

// `text` shortened at its end: every start of it that holds its first word
// whole, and its first number where it tells one, with "…" ("Text 1…",
// "Zeile: 1 - Sp…", never "Text 1 …" or "Zeile: 1 -…"); then the whole
// text. A text of one word is whole or not shown. `extra`: the label's own
// blank.
std::vector<TStage> EndStages(const QFontMetrics& metrics, const QString& text, int extra) {
    std::vector<TStage> stages;
    qsizetype least = 0;
    while (least < text.size() && text.at(least).isSpace()) ++least;
    while (least < text.size() && !text.at(least).isSpace()) ++least;
    const auto digit = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (digit != text.end()) {
        qsizetype end = digit - text.begin();
        while (end < text.size() && text.at(end).isDigit()) ++end;
        least = std::max(least, end);
    }
    for (const qsizetype at : Boundaries(text)) {
        if (at < least || at >= text.size()) continue;
        QString start = text.left(at);
        while (!start.isEmpty() && start.back().isSpace()) start.chop(1);
        // A last word of marks alone ("-") says nothing.
        const QString last = start.mid(start.lastIndexOf(QLatin1Char(' ')) + 1);
        if (std::none_of(last.begin(), last.end(), [](QChar c) { return c.isLetterOrNumber(); })) continue;
        QString shown = start + kEllipsis;
        if (!stages.empty() && stages.back().Text == shown) continue;
        const int need = metrics.horizontalAdvance(shown) + extra;
        stages.push_back({need, std::move(shown)});
    }
    stages.push_back({metrics.horizontalAdvance(text) + extra, text});
    return Ordered(std::move(stages));
}

// `prefix`, then `path` shortened from its start at a folder's boundary:
// "…" and every end of it from a "/" on, shortest first ("…/f.txt",
// "…/folder/f.txt", …; never "…r/f.txt", which reads like a folder "r");
// then the whole path. Without a folder to shorten, the whole path alone.
std::vector<TStage> PathStages(const QFontMetrics& metrics, const QString& prefix, const QString& path, int extra) {
    std::vector<TStage> stages;
    std::vector<qsizetype> starts;
    for (qsizetype at = path.indexOf(QLatin1Char('/'), 1); at > 0; at = path.indexOf(QLatin1Char('/'), at + 1))
        starts.push_back(at);
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
        QString shown = prefix + kEllipsis + path.mid(*at);
        const int need = metrics.horizontalAdvance(shown) + extra;
        stages.push_back({need, std::move(shown)});
    }
    const QString whole = prefix + path;
    stages.push_back({metrics.horizontalAdvance(whole) + extra, whole});
    return Ordered(std::move(stages));
}

// Status labels 1 to 5: where the panel has the room, as wide as the
// widest text they show for now with room on both sides, so that the
// labels right of them do not move as the text changes; where it lacks
// the room, as wide as their text with a blank, then shortened at its end
// ("Zeile: 1 - Sp…"), never inside their first word: a label that cannot
// show its first word is not shown.
class TStatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetText(const QString& text, int widest) {
        const int blank = fontMetrics().horizontalAdvance(QLatin1Char(' '));
        wanted_ = widest + 4 * blank;
        widest_ = widest + blank;
        if (text == this->text() && !stages_.empty()) return;
        setText(text);
        Measure();
    }
    const std::vector<TStage>& Stages() const { return stages_; }
    // The width that keeps the label steady while its text changes.
    int Wanted() const { return wanted_; }
    // The width that shows the widest of its texts whole.
    int Widest() const { return widest_; }

    // The text as drawn where the label is `width` wide: whole where it
    // fits, else shortened at its end, or "" (nothing drawn).
    QString Shown(int width) const { return Best(stages_, width); }
    int TextWidth() const { return contentsRect().width(); }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) Measure();
    }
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
    void Measure() {
        const QFontMetrics metrics = fontMetrics();
        stages_ = EndStages(metrics, text(), metrics.horizontalAdvance(QLatin1Char(' ')));
    }

    std::vector<TStage> stages_;
    int wanted_ = 0;
    int widest_ = 0;
};

// The file-name label. A file's path: whole where it fits, else its folder
// shortened from its start at a folder's boundary ("…/folder/f.txt"), the
// file's own name whole, else not shown. A notice: its words and the path;
// where they do not fit, its key words (the rest is in the tool tip) and
// the path, shortened the same way; else the key words alone (the name and
// its ": " left out); where not even they fit, its short form with the
// path, or alone, then its fewest words (where it has them) the same way;
// where not even those fit, its mark, a warning sign. Words are never cut.
// The text stays whole, and so does the tool tip: hovering the mark gives
// the whole notice.
class TNameLabel : public QLabel {
public:
    using QLabel::QLabel;

    void SetName(const QString& name) { Set(QString(), QString(), QString(), QString(), name); }
    void SetNotice(const QString& words, const QString& keyWords, const QString& shortForm, const QString& least,
                   const QString& name) {
        const QString& keys = keyWords.isEmpty() ? words : keyWords;
        const QString& shortest = shortForm.isEmpty() ? keys : shortForm;
        Set(words, keys, shortest, least.isEmpty() ? shortest : least, name);
    }
    bool IsNotice() const { return !words_.isEmpty(); }
    // Needs include the label's indent. A notice's first is its mark.
    const std::vector<TStage>& Stages() const { return stages_; }
    // A notice's key words with the file's name; a path's file name
    // ("…/f.txt", or the whole path where it has no folder to shorten).
    size_t Named() const { return named_; }
    // A notice's key words alone: the widest of the ways that name no file
    // (its mark, its short form, its key words), which it shows before
    // labels 3 and 5 and the file's name.
    size_t Lead() const { return lead_; }

    // The text as drawn where the label's text area is `width` wide (the
    // mark: "⚠").
    QString Shown(int width) const { return Best(stages_, width + indent()); }
    int TextWidth() const { return contentsRect().adjusted(indent(), 0, 0, 0).width(); }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) Measure();
    }
    void paintEvent(QPaintEvent* event) override {
        const QRect area = contentsRect().adjusted(indent(), 0, 0, 0);
        const QString shown = Shown(area.width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        if (shown.isEmpty()) return;
        QPainter painter(this);
        if (IsNotice() && shown == QString(kMark)) {
            PaintMark(painter, area);
            return;
        }
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }

private:
    // The warning sign's side: the height of a line of the label's text.
    int MarkSide() const { return fontMetrics().height(); }
    // An amber triangle with a dark edge and "!", as a warning is drawn
    // everywhere; drawn, not a character of a font that may lack it.
    void PaintMark(QPainter& painter, const QRect& area) const {
        const qreal side = MarkSide();
        const qreal left = area.left();
        const qreal top = area.top() + (area.height() - side) / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        const QPolygonF triangle{QPointF(left + side / 2, top + 0.5), QPointF(left + side - 0.5, top + side - 0.5),
                                 QPointF(left + 0.5, top + side - 0.5)};
        painter.setPen(QPen(kMarkEdge, 1.0));
        painter.setBrush(kMarkFill);
        painter.drawPolygon(triangle);
        const qreal stroke = std::max<qreal>(1.5, side / 8);
        painter.setPen(QPen(kMarkEdge, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(left + side / 2, top + side * 0.4), QPointF(left + side / 2, top + side * 0.66));
        painter.drawPoint(QPointF(left + side / 2, top + side * 0.82));
    }
    void Set(const QString& words, const QString& keyWords, const QString& shortForm, const QString& least,
             const QString& name) {
        const QString text = words.isEmpty() ? name : words + QStringLiteral(": ") + name;
        if (text == this->text() && words == words_ && keyWords == keyWords_ && shortForm == short_ &&
            least == least_ && name == name_ && !stages_.empty())
            return;
        words_ = words;
        keyWords_ = keyWords;
        short_ = shortForm;
        least_ = least;
        name_ = name;
        setText(text);
        setToolTip(text);
        Measure();
    }
    void Measure() {
        const QFontMetrics metrics = fontMetrics();
        const int extra = indent();
        if (words_.isEmpty()) {
            stages_ = PathStages(metrics, QString(), name_, extra);
            named_ = lead_ = 0;
            return;
        }
        // The ways to show a notice, from the one that says least; a way
        // that needs no less room than one that says more is left out.
        // The mark keeps a blank after it, clear of the line beside it.
        std::vector<TStage> stages;
        stages.push_back({extra + MarkSide() + extra, QString(kMark), false, true});
        const auto add = [&](const QString& words, bool key, bool alone) {
            if (alone || name_.isEmpty())
                stages.push_back({metrics.horizontalAdvance(words) + extra, words, false, alone});
            if (name_.isEmpty()) return;
            for (TStage& stage : PathStages(metrics, words + QStringLiteral(": "), name_, extra)) {
                stage.Named = key;
                stages.push_back(std::move(stage));
            }
        };
        // The rest of the words never takes the name's place.
        if (least_ != short_) add(least_, false, true);
        if (short_ != keyWords_) add(short_, false, true);
        add(keyWords_, true, true);
        if (keyWords_ != words_) add(words_, true, false);
        stages_ = Ordered(std::move(stages));
        named_ = lead_ = 0;
        while (named_ + 1 < stages_.size() && !stages_[named_].Named) ++named_;
        for (size_t i = 0; i < stages_.size(); ++i)
            if (stages_[i].Plain) lead_ = i;
    }

    QString words_, keyWords_, short_, least_, name_;
    std::vector<TStage> stages_;
    size_t named_ = 0, lead_ = 0;
};

TNameLabel* NameLabelOf(QLabel* label) { return static_cast<TNameLabel*>(label); }

// A label's part in the panel's share-out: the widths of its stages, the
// stage it has (-1: not shown, nor the line before it), the last stage it
// may grow to in the share-out it takes part in, and, for labels 1 to 5,
// the width that keeps it steady.
struct TSlot {
    std::vector<int> Needs;
    int Wanted = 0;
    int Stage = -1;
    int Last = std::numeric_limits<int>::max();
    int Width() const { return Stage < 0 ? 0 : Needs[size_t(Stage)]; }
    bool Whole() const { return Stage + 1 >= int(Needs.size()); }
    bool Grown() const { return Whole() || Stage >= Last; }
    // What its next stage costs more (with the line before it where it
    // is not shown yet).
    int Step(int line) const { return Stage < 0 ? line + Needs[0] : Needs[size_t(Stage) + 1] - Width(); }
};

// Grows one label stage by stage up to stage `last` while the room lasts.
void GrowTo(TSlot& slot, int last, int line, int& room) {
    last = std::min(last, int(slot.Needs.size()) - 1);
    while (slot.Stage < last && slot.Step(line) <= room) {
        room -= slot.Step(line);
        ++slot.Stage;
    }
}

// Grows a notice at once to the widest of its ways up to stage `last` that
// name no file (its short form or its key words alone) that the room pays
// for: the file's name waits for labels 3 and 5.
void GrowPlain(TSlot& slot, const std::vector<TStage>& stages, int last, int line, int& room) {
    for (int stage = std::min(last, int(slot.Needs.size()) - 1); stage > slot.Stage; --stage) {
        if (!stages[size_t(stage)].Plain) continue;
        const int cost = slot.Needs[size_t(stage)] - slot.Width() + (slot.Stage < 0 ? line : 0);
        if (cost > room) continue;
        room -= cost;
        slot.Stage = stage;
        return;
    }
}

// Grows labels together: the narrowest first, one stage at a time (of
// labels not shown, the one that needs the least first), until none has a
// stage left that the room pays for. So no label is shortened while
// another keeps room that would show more of it.
void GrowTogether(const std::vector<TSlot*>& shares, int line, int& room) {
    std::vector<bool> done(shares.size());
    for (;;) {
        size_t next = shares.size();
        for (size_t i = 0; i < shares.size(); ++i) {
            if (done[i] || shares[i]->Grown()) continue;
            if (next == shares.size() ||
                std::pair(shares[i]->Width(), shares[i]->Step(line)) < std::pair(shares[next]->Width(), shares[next]->Step(line)))
                next = i;
        }
        if (next == shares.size()) return;
        TSlot& slot = *shares[next];
        if (slot.Step(line) > room) {
            done[next] = true;
            continue;
        }
        room -= slot.Step(line);
        ++slot.Stage;
    }
}

// The room that is left goes to the whole labels 1 to 5, a pixel at a time
// to the one with the least so far, up to the width that keeps each steady.
std::vector<int> Padding(const std::vector<TSlot*>& shares, int& room) {
    std::vector<int> padding(shares.size());
    for (;;) {
        size_t next = shares.size();
        for (size_t i = 0; i < shares.size(); ++i) {
            const TSlot& slot = *shares[i];
            if (slot.Stage < 0 || !slot.Whole() || slot.Width() + padding[i] >= slot.Wanted) continue;
            if (next == shares.size() || padding[i] < padding[next]) next = i;
        }
        if (next == shares.size() || room <= 0) return padding;
        ++padding[next];
        --room;
    }
}

// The status panel's layout: it holds the button, the lines and the labels,
// and has the row place them (TTabRow::PlaceStatus) whenever the panel's
// size or a label changes. It asks for no more than the button's width.
class TStatusLayout : public QLayout {
public:
    TStatusLayout(QWidget* panel, std::function<void()> place) : QLayout(panel), place_(std::move(place)) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~TStatusLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    QSize sizeHint() const override {
        int width = 0, height = 0;
        for (const QLayoutItem* item : items_) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSize() const override {
        const QLayoutItem* button = itemAt(0);
        return button ? button->minimumSize() : QSize();
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place_();
    }

private:
    std::vector<QLayoutItem*> items_;
    std::function<void()> place_;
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
    // The labels share the panel's width by their texts, which no layout
    // of Qt's does: PlaceStatus places them.
    auto* panelLayout = new TStatusLayout(panel_, [this] { PlaceStatus(); });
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
        bevels_[static_cast<size_t>(i)] = bevel;
        panelLayout->addWidget(bevel);
        QLabel* label = i < 5 ? static_cast<QLabel*>(new TStatusLabel(panel_)) : new TNameLabel(panel_);
        label->setObjectName(QStringLiteral("lblStatus") + number + QStringLiteral("Label") + QString::number(i + 1));
        if (i < 5) {
            label->setAlignment(Qt::AlignCenter);
        } else {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Clear of the separator line before it.
            label->setIndent(label->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        }
        panelLayout->addWidget(label);
        labels_[static_cast<size_t>(i)] = label;
    }
    for (int i = 1; i <= 5; ++i) SetStatus(i, QString());
    SetStatus(6, QString());
    labels_[2]->installEventFilter(this);
    layout->addWidget(panel_);
}

void TTabRow::SetStatus(int number, const QString& text, const QStringList& alike) {
    if (number > 5) {
        NameLabelOf(labels_[5])->SetName(text);
    } else {
        auto* label = static_cast<TStatusLabel*>(StatusLabel(number));
        const QFontMetrics metrics = label->fontMetrics();
        int widest = metrics.horizontalAdvance(text);
        for (const QString& other : alike) widest = std::max(widest, metrics.horizontalAdvance(other));
        label->SetText(text, widest);
    }
    PlaceStatus();
}

void TTabRow::SetNameStatus(const QString& words, const QString& name, const QString& keyWords,
                            const QString& shortForm, const QString& least) {
    NameLabelOf(labels_[5])->SetNotice(words, keyWords, shortForm, least, name);
    PlaceStatus();
}

// Shares the panel's width out among the labels. A notice's mark comes
// first, so that a notice is always seen; then labels 1, 2 and 4 (the
// document's number, the caret's position and the modified mark), whole;
// only where not even they fit are they shortened together. Then a notice
// takes what it needs of the rest for its short form or its key words.
// Then labels 3 and 5 and the file's own name ("…/f.txt", with a notice
// after its key words) grow together (as wide as their texts, then
// shortened together), then the name's folder and the rest of a notice's
// words with the room left. Where no label is shortened or hidden, the
// room left widens labels 1 to 5 up to their steady widths; the rest is
// label 6's. A label without room for its first word (the name: for "…/"
// and the name) is not shown, nor the line before it.
void TTabRow::PlaceStatus() {
    const int height = panel_->height();
    const QSize button = sideBarButton_->size();
    sideBarButton_->move(0, std::max(0, (height - button.height()) / 2));
    const int line = bevels_[0]->sizeHint().width();
    int room = panel_->width() - button.width();

    std::array<TSlot, 6> shares;
    for (size_t i = 0; i < 5; ++i) {
        const auto* label = static_cast<const TStatusLabel*>(labels_[i]);
        for (const TStage& stage : label->Stages()) shares[i].Needs.push_back(stage.Need);
        shares[i].Wanted = label->Wanted();
    }
    const TNameLabel* name = NameLabelOf(labels_[5]);
    for (const TStage& stage : name->Stages()) shares[5].Needs.push_back(stage.Need);
    if (name->IsNotice()) GrowTo(shares[5], 0, line, room);
    GrowTogether({&shares[0], &shares[1], &shares[3]}, line, room);
    if (name->IsNotice()) GrowPlain(shares[5], name->Stages(), int(name->Lead()), line, room);
    shares[5].Last = int(name->Named());
    GrowTogether({&shares[2], &shares[4], &shares[5]}, line, room);
    GrowTo(shares[5], int(shares[5].Needs.size()) - 1, line, room);
    // While a label is shortened or hidden, the others stay as wide as
    // their texts; the room that is left is label 6's.
    std::vector<TSlot*> status;
    for (size_t i = 0; i < 5; ++i) status.push_back(&shares[i]);
    std::vector<int> padding(status.size());
    if (std::all_of(shares.begin(), shares.end(), [](const TSlot& slot) { return slot.Whole(); }))
        padding = Padding(status, room);

    // A notice is read right after the caret's position, before the insert
    // mode, the modified mark and the encoding; the room it leaves stays
    // at the panel's end. A file's name ends the panel and takes that room.
    const bool notice = name->IsNotice();
    const std::array<size_t, 6> order = notice ? std::array<size_t, 6>{0, 1, 5, 2, 3, 4}
                                               : std::array<size_t, 6>{0, 1, 2, 3, 4, 5};
    int x = button.width();
    for (const size_t i : order) {
        const bool shown = shares[i].Stage >= 0;
        int width = shares[i].Width();
        if (i < 5) width += padding[i];
        else if (shown && !notice) width += std::max(room, 0);
        bevels_[i]->setGeometry(x, 0, shown ? line : 0, height);
        if (shown) x += line;
        labels_[i]->setGeometry(x, 0, width, height);
        x += width;
    }
}

int TTabRow::LeastWidth() const {
    if (panel_->isHidden()) return 0;
    int width = sideBarButton_->width();
    for (const size_t i : {0, 1, 3})
        width += bevels_[i]->sizeHint().width() + static_cast<const TStatusLabel*>(labels_[i])->Widest();
    // A notice's mark beside them.
    const TNameLabel* name = NameLabelOf(labels_[5]);
    if (name->IsNotice()) width += bevels_[5]->sizeHint().width() + name->Stages().front().Need;
    return width;
}

QString TTabRow::ShownStatus(int number, int width) const {
    if (number < 1 || number > 5) return QString();
    const auto* label = static_cast<const TStatusLabel*>(labels_.at(static_cast<size_t>(number - 1)));
    return label->Shown(width < 0 ? label->TextWidth() : width);
}

QString TTabRow::ShownNameStatus(int width) const {
    const TNameLabel* label = NameLabelOf(labels_[5]);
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
