/*
 * Builds the character map window and keeps its lists, size boxes and grids in step. Choosing a
 * block or code page loads its characters into that page's model; a size change from either box
 * goes to both boxes and both models, and then the cells are resized. An activated cell goes
 * through Pick to OnInsert as UTF-8. Handlers run through Run, which hands them to Guard if one is
 * set.
 */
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
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/commands/character_sets.h"

namespace vor::app {

namespace {

// The same bounds serve the boxes and SetCharSize; if they differed, a box could cut a size that
// the models had taken over in full.
constexpr int kMinSize = 6;
constexpr int kMaxSize = 72;

QSpinBox* NewSizeBox(QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(kMinSize, kMaxSize);
    return box;
}

// A page: the list with its label (and a button beside it), the character
// size, and the grid below.
void LayOutPage(QWidget* page, const QString& caption, QComboBox* list, QWidget* button, QSpinBox* size,
                TCharacterGrid* grid) {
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

// All widgets and models of both pages must exist before the first Show call, because ResizeCells
// touches both grids and reads the size box.
TCharacterMapForm::TCharacterMapForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CharacterMapForm"));
    setWindowTitle(QStringLiteral("Zeichentabelle"));
    setModal(false);

    // Guard is looked up at each call, not here, so the owner can set it after construction.
    const TCharacterGrid::TRun run = [this](const std::function<void()>& body) { Run(body); };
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
    unicodeGrid_ = new TCharacterGrid(unicodePage, unicodeModel_, QStringLiteral("gridUnicode"), run);
    LayOutPage(unicodePage, QStringLiteral("Bereich"), blockList_, sortButton_, unicodeSize_, unicodeGrid_);
    pages_->addTab(unicodePage, QStringLiteral("Unicode"));

    // The ANSI page: a code page and its 224 characters.
    auto* ansiPage = new QWidget(pages_);
    ansiModel_ = new TCharacterGridModel(this);
    codePageList_ = new QComboBox(ansiPage);
    codePageList_->setObjectName(QStringLiteral("cbCodeSeite"));
    // Entries stand in the order of CodePages(), so ShowCodePage can use the list position as the
    // index. The block list can be sorted and carries the index as item data instead.
    for (const TCodePage& page : CodePages()) codePageList_->addItem(QString::fromUtf8(page.Caption));
    ansiSize_ = NewSizeBox(ansiPage, "seAnsiGroesse");
    ansiGrid_ = new TCharacterGrid(ansiPage, ansiModel_, QStringLiteral("gridAnsi"), run);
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

    // Filled before the signals are connected, so each step runs once and in this order. The size
    // boxes still stand at their minimum of 6 while the first two Show calls size the cells;
    // SetCharSize then sets the real starting size.
    FillBlockList(false);
    ShowBlock();
    ShowCodePage();
    SetCharSize(10);

    connect(blockList_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { ShowBlock(); }); });
    // Sorting only rearranges the list; the grid keeps its characters and its current cell.
    connect(sortButton_, &QToolButton::toggled, this, [this](bool on) { Run([this, on] { FillBlockList(on); }); });
    connect(codePageList_, &QComboBox::currentIndexChanged, this, [this] { Run([this] { ShowCodePage(); }); });
    // Both size boxes show one size.
    connect(unicodeSize_, &QSpinBox::valueChanged, this, [this](int size) { Run([this, size] { SetCharSize(size); }); });
    connect(ansiSize_, &QSpinBox::valueChanged, this, [this](int size) { Run([this, size] { SetCharSize(size); }); });
    // The inner lambda holds the index by reference, so Guard has to run the body before it
    // returns, not queue it.
    connect(unicodeGrid_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Run([&] { Pick(unicodeModel_, index); }); });
    connect(ansiGrid_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Run([&] { Pick(ansiModel_, index); }); });
    connect(help, &QPushButton::clicked, this, [this] { Run([this] { if (OnHelp) OnHelp(); }); });
    // Closing hides the window, and hideEvent then reports it through OnClose.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// Each item's data is the block's index in UnicodeBlocks(), which stays the same in either order.
// That is how the shown block is found again after refilling; an empty list, as on the first call,
// stands for block 0.
void TCharacterMapForm::FillBlockList(bool alphabetical) {
    // The block shown stays shown, wherever it moves in the list.
    const int current = blockList_->currentData().isValid() ? blockList_->currentData().toInt() : 0;
    std::vector<int> order(UnicodeBlocks().size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The sort starts from code order and is stable, so names that differ only in case stay in
    // code order.
    if (alphabetical)
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            return QString::compare(QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(a)].Name),
                                    QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(b)].Name),
                                    Qt::CaseInsensitive) < 0;
        });
    // Clearing and refilling changes the current index several times. Unblocked, each change would
    // call ShowBlock, reset the model and lose the grid's current cell.
    const QSignalBlocker blocker(blockList_);
    blockList_->clear();
    for (const int i : order) blockList_->addItem(QString::fromLatin1(UnicodeBlocks()[static_cast<size_t>(i)].Name), i);
    // findData answers -1 where the block is not in the list; the first entry is taken then.
    blockList_->setCurrentIndex(std::max(0, blockList_->findData(current)));
}

// Passes the block's first code along with its characters, from which the model works out each
// cell's tool tip.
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
    // Entry 0 is byte 0x20, so entry 33 shows 0x41 in its tool tip.
    ansiModel_->SetCharacters(CodePageCharacters(CodePages()[static_cast<size_t>(i)].Name),
                              static_cast<char32_t>(kFirstAnsiChar), false);
    ResizeCells();
}

// The clamp comes first so that boxes, models and cells all get the same number: 100 becomes 72
// everywhere.
void TCharacterMapForm::SetCharSize(int points) {
    const int size = std::clamp(points, kMinSize, kMaxSize);
    for (QSpinBox* box : {unicodeSize_, ansiSize_}) {
        // Setting a box would otherwise emit valueChanged and call this method again for each box.
        // The blocker lasts for one turn of the loop.
        const QSignalBlocker blocker(box);
        box->setValue(size);
    }
    unicodeModel_->SetPointSize(size);
    ansiModel_->SetPointSize(size);
    ResizeCells();
}

// Either box would do, since SetCharSize keeps them equal.
int TCharacterMapForm::CharSize() const { return unicodeSize_->value(); }

// Any number other than 1 leads to the Unicode page, so a stray stored value still gives a page.
void TCharacterMapForm::SetActivePage(int page) { pages_->setCurrentIndex(page == 1 ? 1 : 0); }

int TCharacterMapForm::ActivePage() const { return pages_->currentIndex(); }

// Makes square cells that fit the larger of line height and the width of "W", plus 8 pixels: 16
// high and 13 wide gives 24. The font is built the same way as in the model's font role, so the
// measure matches what is drawn. It has to run again after each size change, for both grids.
void TCharacterMapForm::ResizeCells() {
    QFont font;
    font.setPointSize(CharSize());
    const QFontMetrics metrics(font);
    const int cell = std::max(metrics.height(), metrics.horizontalAdvance(QStringLiteral("W"))) + 8;
    for (TCharacterGrid* grid : {unicodeGrid_, ansiGrid_}) {
        grid->horizontalHeader()->setDefaultSectionSize(cell);
        grid->verticalHeader()->setDefaultSectionSize(cell);
    }
}

// An empty cell or an unset OnInsert makes this do nothing. The window stays open afterwards.
void TCharacterMapForm::Pick(const TCharacterGridModel* model, const QModelIndex& index) {
    const QString character = model->CharacterAt(index);
    if (character.isEmpty() || !OnInsert) return;
    OnInsert(character.toStdString());
}

// Guard's answer is not used. Without a Guard, an exception ends here silently and the rest of
// that handler is skipped.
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
