// The match list's table model.

#include "app/search/match_list_model.h"

#include <algorithm>
#include <utility>


namespace vor::app {

void TMatchListResult::StartLine(std::string_view lineText) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < lineText.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockBytes, lineText.size()));
    }
    std::string& block = blocks_.back();
    lines_.push_back(TLineText{blocks_.size() - 1, block.size(), lineText.size()});
    block.append(lineText);
}

void TMatchListResult::Add(int32_t line, int32_t column, int32_t byteColumn, int32_t byteLength) {
    if (lines_.empty()) StartLine({});
    Rows.push_back(TMatchRow{line, column, byteColumn, byteLength, static_cast<uint32_t>(lines_.size() - 1)});
}

std::string_view TMatchListResult::LineText(uint32_t index) const {
    const TLineText& line = lines_.at(index);
    return std::string_view(blocks_.at(line.Block)).substr(line.Start, line.Length);
}

TMatchListModel::TMatchListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TMatchListModel::SetResult(TMatchListResult result) {
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

void TMatchListModel::Clear() { SetResult(TMatchListResult{}); }

const TMatchRow& TMatchListModel::Row(int32_t row) const { return result_.Rows.at(static_cast<size_t>(row)); }

std::string_view TMatchListModel::LineText(int32_t row) const { return result_.LineText(Row(row).TextIndex); }

std::string TMatchListModel::MatchText(int32_t row) const {
    const TMatchRow& r = Row(row);
    const std::string_view line = LineText(row);
    const size_t start = static_cast<size_t>(std::max(r.ByteColumn - 1, 0));
    if (start >= line.size()) return {};
    return std::string(line.substr(start, static_cast<size_t>(std::max(r.ByteLength, 0))));
}

int TMatchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(result_.Rows.size());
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
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut)) + QStringLiteral("…");
        }
        default:
            return {};
    }
}

QVariant TMatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
