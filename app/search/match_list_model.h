#pragma once
// The rows of the match list: line, screen column and line text of every
// occurrence, as a table model for a view. A row costs a few integers; the
// text of a line is kept once however many matches it holds, and nothing is
// converted for display until the view asks for a visible row.

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vor::app {

// One occurrence as found: line from 1, screen column from 1, and the
// match's bytes in its line (byte column from 1, length in bytes).
struct TMatchRow {
    int32_t Line = 0;
    int32_t Column = 0;
    int32_t ByteColumn = 0;
    int32_t ByteLength = 0;
    // Index into the line texts of the result.
    uint32_t TextIndex = 0;
};

// The rows of one list search, collected before the model takes them.
// The texts of the lines lie one after the other in blocks of about a
// megabyte, so that a list of many rows costs few allocations and, as it
// grows, never copies the texts it already holds.
class TMatchListResult {
public:
    // In blocks, as the texts: a growing list never copies its rows.
    std::deque<TMatchRow> Rows;

    // Whether a match in `line` needs that line's text first (matches
    // arrive in text order: only the first match of a line does).
    bool NeedsLine(int32_t line) const { return Rows.empty() || Rows.back().Line != line; }
    // The text of the line the following matches lie in.
    void StartLine(std::string_view lineText);
    // A match in the line last started.
    void Add(int32_t line, int32_t column, int32_t byteColumn, int32_t byteLength);
    // The number of different lines holding matches.
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    // The text of the index-th line started (range-checked).
    std::string_view LineText(uint32_t index) const;

private:
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    // Where a line's text lies: its block (a line longer than a block gets
    // one of its own) and its bytes there.
    struct TLineText {
        size_t Block;
        size_t Start;
        size_t Length;
    };
    std::vector<std::string> blocks_;
    std::vector<TLineText> lines_;
};

class TMatchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colLine = 0, colColumn = 1, colText = 2, colCount = 3 };
    // Longer line texts are shown cut (a whole minified file in one line
    // would stall every repaint); the row keeps the whole line.
    static constexpr int32_t kShownTextBytes = 4096;

    explicit TMatchListModel(QObject* parent = nullptr);

    // Replaces all rows at once: the view is reset once, not per row.
    void SetResult(TMatchListResult result);
    void Clear();

    int32_t MatchCount() const { return static_cast<int32_t>(result_.Rows.size()); }
    int32_t LineCount() const { return result_.LineCount(); }
    // The row (range-checked).
    const TMatchRow& Row(int32_t row) const;
    // The whole text of the row's line as it was when the list was built.
    std::string_view LineText(int32_t row) const;
    // The matched bytes as they were when the list was built.
    std::string MatchText(int32_t row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TMatchListResult result_;
};

}  // namespace vor::app
