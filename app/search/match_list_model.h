#pragma once
// The rows of the match list: line, screen column and line text of every
// occurrence, as a table model for a view. A row costs a few integers; the
// text of a line is kept once however many matches it holds, and nothing is
// converted for display until the view asks for a visible row.

#include <QAbstractTableModel>

#include <cstdint>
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
    // The whole text of the line as it was when the match was found; it
    // lies in the memory of the result that holds the row.
    std::string_view Text;
};

// The rows of one list search, collected before the model takes them.
// A list of hundreds of thousands of rows writes tens of megabytes that
// the process has never touched before, and the first touch of each small
// page costs far more than writing it: rows and line texts therefore lie in
// blocks of large pages that never move (the first block of each kind in
// small pages, so that a short list touches few of them). The text of a
// line is kept once however many matches it holds.
class TMatchListResult {
public:
    TMatchListResult() = default;
    ~TMatchListResult();
    TMatchListResult(TMatchListResult&& other) noexcept;
    TMatchListResult& operator=(TMatchListResult&& other) noexcept;
    TMatchListResult(const TMatchListResult&) = delete;
    TMatchListResult& operator=(const TMatchListResult&) = delete;

    // Whether a match in `line` needs that line's text first (matches
    // arrive in text order: only the first match of a line does).
    bool NeedsLine(int32_t line) const { return rowCount_ == 0 || LastRow().Line != line; }
    // The text of the line the following matches lie in.
    void StartLine(std::string_view lineText);
    // A match in the line last started.
    void Add(int32_t line, int32_t column, int32_t byteColumn, int32_t byteLength);
    bool Empty() const { return rowCount_ == 0; }
    size_t RowCount() const { return rowCount_; }
    // The row (range-checked).
    const TMatchRow& Row(size_t index) const;
    // The number of different lines holding matches.
    int32_t LineCount() const { return lineCount_; }

private:
    static constexpr size_t kRowsPerBlock = (size_t{2} << 20) / sizeof(TMatchRow);
    struct TBlock {
        char* Data;
        size_t Size;
    };
    // A fresh block of at least `bytes`, kept until the result goes.
    char* NewBlock(size_t bytes, bool first);
    const TMatchRow& LastRow() const { return rowBlocks_.back()[(rowCount_ - 1) % kRowsPerBlock]; }
    void Release() noexcept;

    std::vector<TBlock> blocks_;
    std::vector<TMatchRow*> rowBlocks_;
    size_t rowCount_ = 0;
    char* textNext_ = nullptr;  // the free room of the current text block
    char* textEnd_ = nullptr;
    std::string_view lineText_;  // of the line last started
    int32_t lineCount_ = 0;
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

    int32_t MatchCount() const { return static_cast<int32_t>(result_.RowCount()); }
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
