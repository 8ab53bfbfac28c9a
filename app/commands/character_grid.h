#pragma once
// The character map's grid: the characters of a Unicode block or a code
// page in rows of sixteen, and the view a person walks by keys. A cell with
// nothing to insert (a control character, a surrogate, a byte the code page
// leaves undefined) can be neither chosen nor reached: the arrow keys pass
// over it. Once the grid has the keyboard it has a current cell, the last
// one chosen or else the first character, drawn framed; Return inserts it.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace vor::app {

// Characters in rows of sixteen.
class TCharacterGridModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 16;
    explicit TCharacterGridModel(QObject* parent) : QAbstractTableModel(parent) {}
    // firstCode is the code (code point or byte) of the first entry; the
    // tool tips show codes. An empty entry is a cell with nothing to insert.
    void SetCharacters(QStringList characters, char32_t firstCode, bool unicode);
    void SetPointSize(int size);
    QString CharacterAt(const QModelIndex& index) const;
    // The cell holds a character to insert.
    bool Insertable(const QModelIndex& index) const { return !CharacterAt(index).isEmpty(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList characters_;
    char32_t firstCode_ = 0;
    bool unicode_ = true;
    int pointSize_ = 10;
};

class TCharacterGrid : public QTableView {
public:
    // Runs a handler of the view; the window turns an escaping exception
    // into its error report.
    using TRun = std::function<void(const std::function<void()>&)>;
    TCharacterGrid(QWidget* parent, TCharacterGridModel* model, const QString& name, TRun run);
    // The current cell's frame, in pixels, drawn inside the cell while the
    // grid has the keyboard.
    static constexpr int kFrameWidth = 2;

    // The first and the last cell that holds a character; invalid where none does.
    QModelIndex FirstCharacter() const;
    QModelIndex LastCharacter() const;

protected:
    // Left and Right go to the previous and next character in reading
    // order; Up, Down and the page keys keep the column where a character
    // is in it that way, else go to the nearest one of the next row that
    // has one; Home and End to the row's first and last, with Ctrl the
    // grid's. Where there is none that way the current cell stays.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QModelIndex Walk(CursorAction action, Qt::KeyboardModifiers modifiers) const;
    // The first cell with a character from `cell` on, stepping by `step` in
    // reading order; invalid where none is.
    QModelIndex InReadingOrder(int cell, int step) const;
    QModelIndex Vertically(const QModelIndex& from, int direction, int rows) const;
    // Rows from `first` towards (not including) `end`: a character in the
    // column, else the one nearest to it in the first row that has any.
    QModelIndex InRows(int first, int end, int direction, int column) const;
    QModelIndex NearestInRow(int row, int column) const;
    int RowsPerPage() const;
    // Gives the grid a current cell with a character where it has none.
    void TakeCurrentCell();

    TCharacterGridModel* model_;
    TRun run_;
};

}  // namespace vor::app
