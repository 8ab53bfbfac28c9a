// The match list's table model.

#include "app/search/match_list_model.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "text/large_pages.h"

namespace vor::app {

TMatchListResult::~TMatchListResult() { Release(); }

// Taking the vectors and zeroing the counts leaves the other result empty, so its destructor
// unmaps nothing. The blocks keep their addresses, so row pointers and text views stay valid.
TMatchListResult::TMatchListResult(TMatchListResult&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})),
      rowBlocks_(std::exchange(other.rowBlocks_, {})),
      rowCount_(std::exchange(other.rowCount_, 0)),
      textNext_(std::exchange(other.textNext_, nullptr)),
      textEnd_(std::exchange(other.textEnd_, nullptr)),
      lineText_(std::exchange(other.lineText_, {})),
      lineCount_(std::exchange(other.lineCount_, 0)) {}

TMatchListResult& TMatchListResult::operator=(TMatchListResult&& other) noexcept {
    // Without this check a move onto itself would unmap the very blocks it is to keep.
    if (this != &other) {
        Release();
        blocks_ = std::exchange(other.blocks_, {});
        rowBlocks_ = std::exchange(other.rowBlocks_, {});
        rowCount_ = std::exchange(other.rowCount_, 0);
        textNext_ = std::exchange(other.textNext_, nullptr);
        textEnd_ = std::exchange(other.textEnd_, nullptr);
        lineText_ = std::exchange(other.lineText_, {});
        lineCount_ = std::exchange(other.lineCount_, 0);
    }
    return *this;
}

// Rows need no destructor calls, as they hold only integers and a view. The counts and text
// pointers are left stale: the destructor ends the object, and the move assignment overwrites them
// next. Another caller would have to reset them.
void TMatchListResult::Release() noexcept {
    for (const TBlock& block : blocks_) munmap(block.Data, block.Size);
    blocks_.clear();
    rowBlocks_.clear();
}

char* TMatchListResult::NewBlock(size_t bytes, bool first) {
    // At least one byte, because mmap refuses a length of zero.
    const size_t size = LargePageRounded(std::max<size_t>(bytes, 1));
    // Room is made before mapping, so that push_back cannot throw and lose a block that nothing
    // would unmap.
    blocks_.reserve(blocks_.size() + 1);
    void* data = first ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : MapLargePages(size);
    if (data == nullptr || data == MAP_FAILED) throw std::bad_alloc();
    blocks_.push_back(TBlock{static_cast<char*>(data), size});
    return blocks_.back().Data;
}

void TMatchListResult::StartLine(std::string_view lineText) {
    ++lineCount_;
    if (lineText.empty()) {
        lineText_ = {};
        return;
    }
    // Before the first text block both pointers are null, which gives a room of 0.
    const size_t room = static_cast<size_t>(textEnd_ - textNext_);
    char* at = nullptr;
    if (lineText.size() <= room) {
        at = textNext_;
        textNext_ += lineText.size();
    } else if (lineText.size() >= kLargePageBytes / 2) {
        // A long line gets a block of its own; the current one goes on.
        at = NewBlock(lineText.size(), false);
    } else {
        // The rest of the old block is given up. That is less than half a large page, since the
        // line did not fit there and is itself shorter than half a page.
        at = NewBlock(kLargePageBytes, textNext_ == nullptr);
        textNext_ = at + lineText.size();
        textEnd_ = at + kLargePageBytes;
    }
    std::memcpy(at, lineText.data(), lineText.size());
    lineText_ = std::string_view(at, lineText.size());
}

void TMatchListResult::Add(int32_t line, int32_t column, int32_t byteColumn, int32_t byteLength) {
    // A match added before any line was started gets an empty text, and that line counts as one.
    if (lineCount_ == 0) StartLine({});
    // True at 0 rows and again whenever the last block is full. With 32-byte rows a block holds 2
    // MiB / 32 = 65536 of them, so the row with index 65536 opens the second block at slot 0.
    if (rowCount_ == rowBlocks_.size() * kRowsPerBlock) {
        rowBlocks_.reserve(rowBlocks_.size() + 1);
        rowBlocks_.push_back(reinterpret_cast<TMatchRow*>(NewBlock(kRowsPerBlock * sizeof(TMatchRow), rowBlocks_.empty())));
    }
    // The block is raw memory, so the row is constructed in place; the matches of one line share
    // the same view of its text.
    new (rowBlocks_.back() + rowCount_ % kRowsPerBlock) TMatchRow{line, column, byteColumn, byteLength, lineText_};
    ++rowCount_;
}

const TMatchRow& TMatchListResult::Row(size_t index) const {
    if (index >= rowCount_) throw std::out_of_range("TMatchListResult::Row");
    return rowBlocks_[index / kRowsPerBlock][index % kRowsPerBlock];
}

TMatchListModel::TMatchListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TMatchListModel::SetResult(TMatchListResult result) {
    // The assignment unmaps the old rows' memory, so the views must be told before it. Row
    // references and text views handed out earlier are invalid afterwards.
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

void TMatchListModel::Clear() { SetResult(TMatchListResult{}); }

const TMatchRow& TMatchListModel::Row(int32_t row) const {
    if (row < 0) throw std::out_of_range("TMatchListModel::Row");
    return result_.Row(static_cast<size_t>(row));
}

std::string_view TMatchListModel::LineText(int32_t row) const { return Row(row).Text; }

std::string TMatchListModel::MatchText(int32_t row) const {
    const TMatchRow& r = Row(row);
    const std::string_view line = LineText(row);
    // Byte columns count from 1: column 5 with length 3 gives the bytes at 4 to 6. A length
    // running past the line is cut by substr, and a start behind its end gives an empty string.
    const size_t start = static_cast<size_t>(std::max(r.ByteColumn - 1, 0));
    if (start >= line.size()) return {};
    return std::string(line.substr(start, static_cast<size_t>(std::max(r.ByteLength, 0))));
}

int TMatchListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent asks for the children of a cell, and there are none.
    return parent.isValid() ? 0 : static_cast<int>(result_.RowCount());
}

int TMatchListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount; }

QVariant TMatchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const TMatchRow& r = Row(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == colText ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                                             : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case colLine:
            return QString::number(r.Line);
        case colColumn:
            return QString::number(r.Column);
        case colText: {
            const std::string_view text = LineText(index.row());
            const size_t shown = static_cast<size_t>(kShownTextBytes);
            if (text.size() <= shown) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            // Cut on a character start.
            size_t cut = shown;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            // When the first byte left out, at 4096, continues a character, the cut has moved back
            // to that character's first byte. A three-byte character at 4094 to 4096 gives a cut
            // of 4094 and is left out whole.
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut)) + QStringLiteral("…");
        }
        default:
            return {};
    }
}

QVariant TMatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers get an invalid value for every role.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == colText ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                                      : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case colLine:
            return QStringLiteral("Zeile");
        case colColumn:
            return QStringLiteral("Spalte");
        case colText:
            return QStringLiteral("Text");
        default:
            return {};
    }
}

Qt::ItemFlags TMatchListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

}  // namespace vor::app
