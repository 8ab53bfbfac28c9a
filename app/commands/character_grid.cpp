/*
 * Shows a list of characters as a table sixteen columns wide and moves the current cell by key
 * between the cells that hold one. Entry i of the list sits at row i / 16, column i % 16; lookup,
 * tool tips and key walk share that numbering. A key press goes from moveCursor through Walk to a
 * search along the reading order or along the column, and each candidate cell is put to the
 * model's Insertable. Work for keys, focus, the frame and a model reset goes through run_, so the
 * creator of the grid decides what becomes of an exception.
 */
#include "app/commands/character_grid.h"

#include <QFocusEvent>
#include <QFont>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace vor::app {

namespace {

// Padding only fills up and never cuts: 0x41 gives "U+0041" or "0x41", while 0x1F600 keeps its
// five digits as "U+1F600".
QString CodeText(char32_t code, bool unicode) {
    const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
    return unicode ? QStringLiteral("U+") + hex.rightJustified(4, u'0')
                   : QStringLiteral("0x") + hex.rightJustified(2, u'0');
}

}  // namespace

// ---------------------------------------------------------------- model

void TCharacterGridModel::SetCharacters(QStringList characters, char32_t firstCode, bool unicode) {
    beginResetModel();
    characters_ = std::move(characters);
    firstCode_ = firstCode;
    unicode_ = unicode;
    endResetModel();
}

// Only the font changes, so the current cell and the selection survive, unlike in SetCharacters.
// An empty model has no bottom right cell to name in the signal.
void TCharacterGridModel::SetPointSize(int size) {
    pointSize_ = size;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::FontRole});
}

// The last row may be only partly filled: with 20 entries there are two rows, and the cell at row
// 1, column 4 is number 20, past the end. Such cells answer an empty string, just like entries
// without a character.
QString TCharacterGridModel::CharacterAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return {};
    const qsizetype i = static_cast<qsizetype>(index.row()) * kColumns + index.column();
    return i >= 0 && i < characters_.size() ? characters_.at(i) : QString();
}

int TCharacterGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // Rounds up so that a partial last row counts: 224 entries give 239 / 16 = 14 rows, 225 give
    // 15, none give 0.
    return static_cast<int>((characters_.size() + kColumns - 1) / kColumns);
}

int TCharacterGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TCharacterGridModel::data(const QModelIndex& index, int role) const {
    const qsizetype i = static_cast<qsizetype>(index.row()) * kColumns + index.column();
    // An invalid index has row and column -1, so i is negative there; validity has to be tested
    // before i is used as a position.
    if (!index.isValid() || i >= characters_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return characters_.at(i);
        case Qt::ToolTipRole:
            return characters_.at(i).isEmpty() ? QVariant()
                                               : QVariant(CodeText(firstCode_ + static_cast<char32_t>(i), unicode_));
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

// Cells without a character are neither enabled nor selectable, which keeps the mouse from
// choosing what the keys pass over.
Qt::ItemFlags TCharacterGridModel::flags(const QModelIndex& index) const {
    if (!Insertable(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- view

TCharacterGrid::TCharacterGrid(QWidget* parent, TCharacterGridModel* model, const QString& name, TRun run)
    : QTableView(parent), model_(model), run_(std::move(run)) {
    setObjectName(name);
    // Must come before the connection to modelReset below: slots run in the order they were
    // connected, so the view has already dropped its old current cell when that handler looks for
    // a new one.
    setModel(model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys walk the cells; Tab leaves the grid as it leaves
    // every other control.
    setTabKeyNavigation(false);
    // Fixed sections cannot be dragged, so the rows keep the default section size that RowsPerPage
    // divides by.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Another block or code page shown while the grid has the keyboard: its
    // first character becomes the current cell at once.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        run_([this] {
            if (hasFocus()) TakeCurrentCell();
        });
    });
}

QModelIndex TCharacterGrid::FirstCharacter() const { return InReadingOrder(0, 1); }

// In an empty model the start is cell -1, which ends the search at once with an invalid index.
QModelIndex TCharacterGrid::LastCharacter() const {
    return InReadingOrder(model_->rowCount() * TCharacterGridModel::kColumns - 1, -1);
}

QModelIndex TCharacterGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex to;
    // The body writes to a local variable by reference, so run_ has to call it before returning.
    // If the body throws and run_ swallows that, the index stays invalid.
    run_([&] { to = Walk(action, modifiers); });
    return to;
}

QModelIndex TCharacterGrid::Walk(CursorAction action, Qt::KeyboardModifiers modifiers) const {
    const QModelIndex current = currentIndex();
    // Without a usable current cell there is nothing to move from, so whichever key was pressed
    // leads to the first character.
    if (!model_->Insertable(current)) return FirstCharacter();
    constexpr int kColumns = TCharacterGridModel::kColumns;
    // Row 2, column 3 is cell 35, and its row starts at cell 32.
    const int cell = current.row() * kColumns + current.column();
    const int rowStart = current.row() * kColumns;
    QModelIndex to;
    switch (action) {
        case MoveLeft:
        case MovePrevious:
            to = InReadingOrder(cell - 1, -1);
            break;
        case MoveRight:
        case MoveNext:
            to = InReadingOrder(cell + 1, 1);
            break;
        case MoveUp:
            to = Vertically(current, -1, 1);
            break;
        case MoveDown:
            to = Vertically(current, 1, 1);
            break;
        case MovePageUp:
            to = Vertically(current, -1, RowsPerPage());
            break;
        case MovePageDown:
            to = Vertically(current, 1, RowsPerPage());
            break;
        case MoveHome:
            // The search cannot leave the row: the current cell holds a character and stops it at
            // the latest. The same goes for End, which searches backwards from the row's last
            // column.
            to = modifiers.testFlag(Qt::ControlModifier) ? FirstCharacter() : InReadingOrder(rowStart, 1);
            break;
        case MoveEnd:
            to = modifiers.testFlag(Qt::ControlModifier) ? LastCharacter()
                                                         : InReadingOrder(rowStart + kColumns - 1, -1);
            break;
    }
    return to.isValid() ? to : current;
}

QModelIndex TCharacterGrid::InReadingOrder(int cell, int step) const {
    constexpr int kColumns = TCharacterGridModel::kColumns;
    const int cells = model_->rowCount() * kColumns;
    for (int i = cell; i >= 0 && i < cells; i += step) {
        const QModelIndex index = model_->index(i / kColumns, i % kColumns);
        if (model_->Insertable(index)) return index;
    }
    return {};
}

// Moves by `rows`, cut to the grid: from row 12 of 14, a page of 5 down aims at row 13. Already at
// the edge, the answer is invalid and Walk stays put. Walk calls this only from a cell with a
// character, so `last` is at least 0, as std::clamp requires.
QModelIndex TCharacterGrid::Vertically(const QModelIndex& from, int direction, int rows) const {
    const int last = model_->rowCount() - 1;
    const int target = std::clamp(from.row() + direction * rows, 0, last);
    if (target == from.row()) return {};
    const int beyond = direction > 0 ? last + 1 : -1;
    // Looks from the target row onwards to the grid's edge first. If a page down from row 2 aims
    // at row 7 and finds nothing from there on, the second search tries rows 6, 5, 4 and 3. For an
    // arrow key that second range is empty, since target - direction is the starting row.
    QModelIndex to = InRows(target, beyond, direction, from.column());
    // A page key past the last character that way: the last one before.
    if (!to.isValid()) to = InRows(target - direction, from.row(), -direction, from.column());
    return to;
}

// The column is tried through the whole range before any neighbour, so a character far off in the
// same column beats one beside it in the next row. The loops end only on equality: `end` must lie
// in `direction` from `first`, or be equal to it for an empty range.
QModelIndex TCharacterGrid::InRows(int first, int end, int direction, int column) const {
    for (int row = first; row != end; row += direction) {
        const QModelIndex index = model_->index(row, column);
        if (model_->Insertable(index)) return index;
    }
    for (int row = first; row != end; row += direction) {
        const QModelIndex nearest = NearestInRow(row, column);
        if (nearest.isValid()) return nearest;
    }
    return {};
}

// Starts at distance 1 because InRows has already tried the column itself. At equal distance the
// left one wins: from column 5, with characters in 3 and 7, it is 3. Columns outside the grid give
// an invalid index, which Insertable rejects.
QModelIndex TCharacterGrid::NearestInRow(int row, int column) const {
    for (int distance = 1; distance < TCharacterGridModel::kColumns; ++distance)
        for (const int c : {column - distance, column + distance}) {
            const QModelIndex index = model_->index(row, c);
            if (model_->Insertable(index)) return index;
        }
    return {};
}

int TCharacterGrid::RowsPerPage() const {
    // The inner bound prevents a division by zero, the outer one keeps a page key moving in a very
    // low window. A height of 300 with rows of 24 gives 12.
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

// A cell already selected is left alone; a current cell that is not selected gets selected as
// well. With no character in the grid nothing changes.
void TCharacterGrid::TakeCurrentCell() {
    QModelIndex cell = currentIndex();
    if (!model_->Insertable(cell)) cell = FirstCharacter();
    // Chosen as a key would choose it: highlighted, too.
    if (cell.isValid() && !selectionModel()->isSelected(cell))
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
}

void TCharacterGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // A click chooses its own cell, and the grid must not scroll away
    // from it before the click is handled.
    if (event->reason() == Qt::MouseFocusReason) return;
    run_([this] {
        TakeCurrentCell();
        if (currentIndex().isValid()) scrollTo(currentIndex());
    });
}

void TCharacterGrid::paintEvent(QPaintEvent* event) {
    // The cells have to be painted first, or they would cover the frame.
    QTableView::paintEvent(event);
    // Where the keys act: a frame around the current cell, in the text's
    // colour, which stands out on the chosen cell's highlight and on the
    // plain cells alike.
    run_([this] {
        if (!hasFocus() || !model_->Insertable(currentIndex())) return;
        const QRect cell = visualRect(currentIndex());
        if (cell.isEmpty()) return;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Active, QPalette::Text));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // extra -1. In a cell 24 pixels wide the first frame covers columns 0 to 23, the second 1
        // to 22.
        for (int i = 0; i < kFrameWidth; ++i) painter.drawRect(cell.adjusted(i, i, -1 - i, -1 - i));
    });
}

}  // namespace vor::app
