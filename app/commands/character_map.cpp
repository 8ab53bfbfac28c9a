#include "app/commands/character_map.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/commands/character_sets.h"

namespace vor::app {

namespace {

constexpr int kMinSize = 6;
constexpr int kMaxSize = 72;

QString Code(char32_t code, bool unicode) {
    const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
    return unicode ? QStringLiteral("U+") + hex.rightJustified(4, u'0') : QStringLiteral("0x") + hex.rightJustified(2, u'0');
}

}  // namespace

// ---------------------------------------------------------------- grid model

void TCharacterGridModel::SetCharacters(QStringList characters, char32_t firstCode, bool unicode) {
    beginResetModel();
    characters_ = std::move(characters);
    firstCode_ = firstCode;
    unicode_ = unicode;
    endResetModel();
}

void TCharacterGridModel::SetPointSize(int size) {
    pointSize_ = size;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::FontRole});
}

QString TCharacterGridModel::CharacterAt(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const qsizetype i = static_cast<qsizetype>(index.row()) * kColumns + index.column();
    return i >= 0 && i < characters_.size() ? characters_.at(i) : QString();
}

int TCharacterGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>((characters_.size() + kColumns - 1) / kColumns);
}

int TCharacterGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TCharacterGridModel::data(const QModelIndex& index, int role) const {
    const qsizetype i = static_cast<qsizetype>(index.row()) * kColumns + index.column();
    if (!index.isValid() || i >= characters_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return characters_.at(i);
        case Qt::ToolTipRole:
            return characters_.at(i).isEmpty() ? QVariant()
                                               : QVariant(Code(firstCode_ + static_cast<char32_t>(i), unicode_));
        case Qt::FontRole: {
            QFont font;
            font.setPointSize(pointSize_);
            return font;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignCenter);
        default:
            return {};
    }
}

Qt::ItemFlags TCharacterGridModel::flags(const QModelIndex& index) const {
    if (CharacterAt(index).isEmpty()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- window

namespace {

QTableView* NewGrid(QWidget* parent, TCharacterGridModel* model, const char* name) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys walk the cells; Tab leaves the grid as it leaves
    // every other control.
    grid->setTabKeyNavigation(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return grid;
}

QSpinBox* NewSizeBox(QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(kMinSize, kMaxSize);
    return box;
}

// A page: the list with its label (and a button beside it), the character
// size, and the grid below.
void LayOutPage(QWidget* page, const QString& caption, QComboBox* list, QWidget* button, QSpinBox* size,
                QTableView* grid) {
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(caption, page);
    label->setBuddy(list);
    top->addWidget(label);
    top->addWidget(list, 1);
    if (button != nullptr) top->addWidget(button);
    top->addWidget(new QLabel(QStringLiteral("Zeichengröße"), page));
    top->addWidget(size);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
}

}  // namespace

TCharacterMapForm::TCharacterMapForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CharacterMapForm"));
    setWindowTitle(QStringLiteral("Zeichentabelle"));
    setModal(false);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));

    // The Unicode page: a block list (in code order or alphabetical), the
    // character size and the grid.
    auto* unicodePage = new QWidget(pages_);
    unicodeModel_ = new TCharacterGridModel(this);
    blockList_ = new QComboBox(unicodePage);
    blockList_->setObjectName(QStringLiteral("cbBereich"));
    sortButton_ = new QToolButton(unicodePage);
    sortButton_->setObjectName(QStringLiteral("btnSortieren"));
    sortButton_->setText(QStringLiteral("A-Z"));
    sortButton_->setCheckable(true);
    sortButton_->setToolTip(QStringLiteral("Unicode-Liste alphabetisch sortieren"));
    unicodeSize_ = NewSizeBox(unicodePage, "seUnicodeGroesse");
    unicodeGrid_ = NewGrid(unicodePage, unicodeModel_, "gridUnicode");
    LayOutPage(unicodePage, QStringLiteral("Bereich"), blockList_, sortButton_, unicodeSize_, unicodeGrid_);
    pages_->addTab(unicodePage, QStringLiteral("Unicode"));

    // The ANSI page: a code page and its 224 characters.
    auto* ansiPage = new QWidget(pages_);
    ansiModel_ = new TCharacterGridModel(this);
    codePageList_ = new QComboBox(ansiPage);
    codePageList_->setObjectName(QStringLiteral("cbCodeSeite"));
    for (const TCodePage& page : CodePages()) codePageList_->addItem(QString::fromUtf8(page.Caption));
    ansiSize_ = NewSizeBox(ansiPage, "seAnsiGroesse");
    ansiGrid_ = NewGrid(ansiPage, ansiModel_, "gridAnsi");
    LayOutPage(ansiPage, QStringLiteral("Code-Seite"), codePageList_, nullptr, ansiSize_, ansiGrid_);
    pages_->addTab(ansiPage, QStringLiteral("ANSI"));

    auto* help = new QPushButton(QStringLiteral("Hilfe"), this);
    help->setObjectName(QStringLiteral("btnHilfe"));
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("btnSchliessen"));
    // Return belongs to the grid, which inserts the character: a dialog
    // would also press its default button with the key the grid leaves
    // unaccepted, and makes the first auto-default button its default.
    for (QPushButton* button : {help, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    FillBlockList(false);
    ShowBlock();
    ShowCodePage();
    SetCharSize(10);

    connect(blockList_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { ShowBlock(); }); });
    connect(sortButton_, &QToolButton::toggled, this, [this](bool on) { Run([this, on] { FillBlockList(on); }); });
    connect(codePageList_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { ShowCodePage(); }); });
    // Both size boxes show one size.
    connect(unicodeSize_, &QSpinBox::valueChanged, this, [this](int size) { Run([this, size] { SetCharSize(size); }); });
    connect(ansiSize_, &QSpinBox::valueChanged, this, [this](int size) { Run([this, size] { SetCharSize(size); }); });
    connect(unicodeGrid_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Run([&] { Pick(unicodeModel_, index); }); });
    connect(ansiGrid_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Run([&] { Pick(ansiModel_, index); }); });
    connect(help, &QPushButton::clicked, this, [this] { Run([this] { if (OnHelp) OnHelp(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TCharacterMapForm::FillBlockList(bool alphabetical) {
    // The block shown stays shown, wherever it moves in the list.
    const int current = blockList_->currentData().isValid() ? blockList_->currentData().toInt() : 0;
    std::vector<int> order(UnicodeBlocks().size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    if (alphabetical)
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            return QString::compare(QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(a)].Name),
                                    QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(b)].Name),
                                    Qt::CaseInsensitive) < 0;
        });
    const QSignalBlocker blocker(blockList_);
    blockList_->clear();
    for (const int i : order) blockList_->addItem(QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(i)].Name), i);
    blockList_->setCurrentIndex(std::max(0, blockList_->findData(current)));
}

void TCharacterMapForm::ShowBlock() {
    const QVariant data = blockList_->currentData();
    const int i = data.isValid() ? data.toInt() : 0;
    if (i < 0 || static_cast<size_t>(i) >= UnicodeBlocks().size()) return;
    const TUnicodeBlock& block = UnicodeBlocks()[static_cast<size_t>(i)];
    unicodeModel_->SetCharacters(BlockCharacters(block), block.First, true);
    ResizeCells();
}

void TCharacterMapForm::ShowCodePage() {
    const int i = codePageList_->currentIndex();
    if (i < 0 || static_cast<size_t>(i) >= CodePages().size()) return;
    ansiModel_->SetCharacters(CodePageCharacters(CodePages()[static_cast<size_t>(i)].Name),
                              static_cast<char32_t>(kFirstAnsiChar), false);
    ResizeCells();
}

void TCharacterMapForm::SetCharSize(int points) {
    const int size = std::clamp(points, kMinSize, kMaxSize);
    for (QSpinBox* box : {unicodeSize_, ansiSize_}) {
        const QSignalBlocker blocker(box);
        box->setValue(size);
    }
    unicodeModel_->SetPointSize(size);
    ansiModel_->SetPointSize(size);
    ResizeCells();
}

int TCharacterMapForm::CharSize() const { return unicodeSize_->value(); }

void TCharacterMapForm::SetActivePage(int page) { pages_->setCurrentIndex(page == 1 ? 1 : 0); }

int TCharacterMapForm::ActivePage() const { return pages_->currentIndex(); }

void TCharacterMapForm::ResizeCells() {
    QFont font;
    font.setPointSize(CharSize());
    const QFontMetrics metrics(font);
    const int cell = std::max(metrics.height(), metrics.horizontalAdvance(QStringLiteral("W"))) + 8;
    for (QTableView* grid : {unicodeGrid_, ansiGrid_}) {
        grid->horizontalHeader()->setDefaultSectionSize(cell);
        grid->verticalHeader()->setDefaultSectionSize(cell);
    }
}

void TCharacterMapForm::Pick(const TCharacterGridModel* model, const QModelIndex& index) {
    const QString character = model->CharacterAt(index);
    if (character.isEmpty() || !OnInsert) return;
    OnInsert(character.toStdString());
}

void TCharacterMapForm::Run(const std::function<void()>& body) {
    if (Guard) {
        Guard(body);
        return;
    }
    // The owner always sets Guard; without one nothing may still reach Qt.
    try {
        body();
    } catch (...) {
    }
}

void TCharacterMapForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    Run([this] {
        if (OnClose) OnClose();
    });
}

}  // namespace vor::app
