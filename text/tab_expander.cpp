#include "text/tab_expander.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "text/logical_physical_convertor.h"
#include "text/text_views_manager.h"

namespace vor {

namespace {

constexpr int64_t kTopBit = int64_t{1} << 31;

}  // namespace

// --- storages ----------------------------------------------------------------------

namespace {

// The record of `bytes` bytes for a value: the top bit marks a line without
// a tab, the rest is the width. False when the width does not fit.
bool EncodeLineValue(int32_t value, int32_t bytes, uint32_t& record) {
    const int bits = bytes * 8 - 1;
    const bool noTab = value < 0;
    const auto width = static_cast<uint32_t>(noTab ? static_cast<int64_t>(value) + kTopBit : value);
    if (bits < 31 && width >= (uint32_t{1} << bits)) return false;
    record = width | (noTab ? uint32_t{1} << bits : 0);
    return true;
}

int32_t DecodeLineValue(uint32_t record, int32_t bytes) {
    const int bits = bytes * 8 - 1;
    const uint32_t width = record & ((uint32_t{1} << bits) - 1);
    if ((record >> bits) == 0) return static_cast<int32_t>(width);
    return static_cast<int32_t>(static_cast<int64_t>(width) - kTopBit);
}

uint32_t ReadRecord(const std::byte* p, int32_t bytes) {
    uint32_t record = 0;
    for (int32_t i = bytes; i-- > 0;) record = record << 8 | static_cast<uint32_t>(p[i]);
    return record;
}

void WriteRecord(std::byte* p, int32_t bytes, uint32_t record) {
    for (int32_t i = 0; i < bytes; ++i, record >>= 8) p[i] = static_cast<std::byte>(record & 0xFF);
}

}  // namespace

int32_t TVorEditStringLineLenData::LineValue(int32_t index) const {
    CheckIndex(index, Count());
    if (index >= Materialised()) return 0;  // rows without a slot read as zero
    return DecodeLineValue(ReadRecord(SlotPointer(SlotOf(index)), ItemSize()), ItemSize());
}

void TVorEditStringLineLenData::SetLineValue(int32_t index, int32_t value) {
    CheckIndex(index, Count());
    uint32_t record = 0;
    if (!EncodeLineValue(value, ItemSize(), record)) {
        // Wider records for every row: each is decoded in the old size and
        // encoded anew (rows without a value stay zero).
        const int32_t oldBytes = ItemSize();
        const int32_t newBytes = EncodeLineValue(value, 2, record) ? 2 : 4;
        WidenItems(newBytes);
        for (int32_t slot = 0; slot < Capacity(); ++slot) {
            std::byte* p = SlotPointer(slot);
            uint32_t widened = 0;
            EncodeLineValue(DecodeLineValue(ReadRecord(p, oldBytes), oldBytes), newBytes, widened);
            WriteRecord(p, newBytes, widened);
        }
        EncodeLineValue(value, newBytes, record);
    }
    WriteRecord(ItemPointer(index), ItemSize(), record);
}

int32_t TVorEditStringTabData::LineLength(int32_t index) const {
    const int32_t v = LineValue(index);
    if (v == 0) return kUnknownLength;
    if (v > 0) return v;
    return static_cast<int32_t>(static_cast<int64_t>(v) + kTopBit);
}

bool TVorEditStringTabData::LineHasTab(int32_t index) const { return LineValue(index) > 0; }

void TVorEditStringTabData::SetLine(int32_t index, int64_t width, bool hasTab) {
    const int64_t w = std::clamp<int64_t>(width, 0, 0x7FFFFFFF);
    if (hasTab)
        // A tab takes at least one cell, so the width is never 0 here.
        SetLineValue(index, static_cast<int32_t>(std::max<int64_t>(w, 1)));
    else
        SetLineValue(index, static_cast<int32_t>(w - kTopBit));
}

void TVorEditStringTabData::SetUnknownRange(int32_t index, int32_t count) {
    const int32_t from = std::max(index, 0);
    const auto to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count, Count()));
    for (int32_t i = from; i < to; ++i) SetLineValue(i, 0);
}

void TVorEditStringTabData::InsertedLines(int32_t index, int32_t count) { SetUnknownRange(index, count); }

void TVorEditStringTabData::LineTextChanged(int32_t index, int32_t count) { SetUnknownRange(index, count); }

// --- TVorEditStringTabExpanderCommon ------------------------------------------------

TVorEditStringTabExpanderCommon::~TVorEditStringTabExpanderCommon() {
    if (Manager() != nullptr) RemoveHandlers(this);
    DetachLineLenStorage();
    TVorEditStringsLinked::SetLowerLines(nullptr);
}

void TVorEditStringTabExpanderCommon::SetManager(TVorTextViewsManager* manager) {
    using Self = TVorEditStringTabExpanderCommon;
    if (Manager() != nullptr) {
        RemoveNotifyHandler(nrTextBufferChanged, TNotifyEvent(this, &Self::AttachLineLenStorage));
        RemoveChangeHandler(nrLineCount, TLineRangeEvent(this, &Self::LineCountChanged));
        RemoveChangeHandler(nrLineChange, TLineRangeEvent(this, &Self::LineTextChanged));
    }
    TVorEditStringsLinked::SetManager(manager);
    if (manager != nullptr) {
        AddNotifyHandler(nrTextBufferChanged, TNotifyEvent(this, &Self::AttachLineLenStorage));
        AddChangeHandler(nrLineCount, TLineRangeEvent(this, &Self::LineCountChanged));
        AddChangeHandler(nrLineChange, TLineRangeEvent(this, &Self::LineTextChanged));
    } else {
        DetachLineLenStorage();
    }
}

void TVorEditStringTabExpanderCommon::SetLowerLines(TVorEditStrings* lines) {
    TVorEditStringsLinked::SetLowerLines(lines);
    if (lines != nullptr && tabData_ == nullptr) AttachLineLenStorage(nullptr);
}

void TVorEditStringTabExpanderCommon::ReleaseStorageIn(TVorEditStrings& lines, const void* key) {
    auto* data = dynamic_cast<TVorEditStringTabData*>(lines.GetRange(key));
    if (data == nullptr) return;
    if (data->Release()) {
        lines.PutRange(key, nullptr);
        delete data;
    }
}

void TVorEditStringTabExpanderCommon::AttachLineLenStorage(TVorObject* sender) {
    if (LowerLines() == nullptr) return;
    auto* left = dynamic_cast<TVorEditStrings*>(sender);
    if (left != nullptr && tabData_ != nullptr && GetRange(this) == tabData_) return;
    if (left != nullptr && left != LowerLines()) ReleaseStorageIn(*left, this);
    auto* data = dynamic_cast<TVorEditStringTabData*>(GetRange(this));
    if (data == nullptr) {
        std::unique_ptr<TVorEditStringTabData> created = TVorEditStorageMem::Create<TVorEditStringTabData>();
        PutRange(this, created.get());
        data = created.release();
    } else if (data != tabData_) {
        data->AddRef();
    }
    tabData_ = data;
}

void TVorEditStringTabExpanderCommon::DetachLineLenStorage() {
    if (tabData_ == nullptr) return;
    if (LowerLines() != nullptr) ReleaseStorageIn(*LowerLines(), this);
    tabData_ = nullptr;
}

void TVorEditStringTabExpanderCommon::LineCountChanged(TVorEditStrings*, int32_t, int32_t) {}

void TVorEditStringTabExpanderCommon::LineTextChanged(TVorEditStrings*, int32_t index, int32_t count) {
    if (tabData_ == nullptr || count <= 0) return;
    const int32_t from = std::max(index, 0);
    const int32_t to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count, tabData_->Count()));
    for (int32_t i = from; i < to; ++i) tabData_->SetUnknown(i);
}

// --- TVorEditStringTabExpanderWithLongest ----------------------------------------------

void TVorEditStringTabExpanderWithLongest::LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count) {
    TVorEditStringTabExpanderCommon::LineCountChanged(sender, index, count);
    if (count == 0) return;
    if (count < 0) {
        const int64_t deletedEnd = static_cast<int64_t>(index) - count;  // first line after the deleted ones
        if (longestLineIndex_ >= index) {
            if (longestLineIndex_ < deletedEnd)
                longestLineIndex_ = -1;
            else
                longestLineIndex_ += count;
        }
        if (firstUnknownLine_ > index) firstUnknownLine_ = std::max(firstUnknownLine_ + count, index);
        if (lastUnknownLine_ > index) lastUnknownLine_ = std::max(lastUnknownLine_ + count, index);
        return;
    }
    if (longestLineIndex_ >= index) longestLineIndex_ += count;
    // The range covers the inserted lines and the one after them (its text
    // may have been split off), wherever the range lay before.
    const int32_t insertedEnd = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count, 0x7FFFFFFF));
    if (firstUnknownLine_ < 0) {
        firstUnknownLine_ = index;
        lastUnknownLine_ = insertedEnd;
        return;
    }
    if (lastUnknownLine_ >= index)
        lastUnknownLine_ = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(lastUnknownLine_) + count, 0x7FFFFFFF));
    if (firstUnknownLine_ > index) firstUnknownLine_ = index;
    lastUnknownLine_ = std::max(lastUnknownLine_, insertedEnd);
}

void TVorEditStringTabExpanderWithLongest::LineTextChanged(TVorEditStrings* sender, int32_t index, int32_t count) {
    TVorEditStringTabExpanderCommon::LineTextChanged(sender, index, count);
    if (count <= 0) return;
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count - 1, 0x7FFFFFFF));
    if (longestLineIndex_ >= index && longestLineIndex_ <= last) longestLineIndex_ = -1;
    if (firstUnknownLine_ < 0) {
        firstUnknownLine_ = index;
        lastUnknownLine_ = last;
    } else {
        firstUnknownLine_ = std::min(firstUnknownLine_, index);
        lastUnknownLine_ = std::max(lastUnknownLine_, last);
    }
}

int32_t TVorEditStringTabExpanderWithLongest::GetIndexOfLongestLine(int32_t, int32_t, int32_t& maxLen) {
    maxLen = kNoLength;
    return -1;
}

int32_t TVorEditStringTabExpanderWithLongest::GetKnownLineLength(int32_t) { return kNoLength; }

int32_t TVorEditStringTabExpanderWithLongest::GetLengthOfLongestLine() {
    const int32_t n = GetCount();
    int32_t start = 0;
    int32_t end = n - 1;
    int32_t result = 0;
    const bool haveRange = firstUnknownLine_ >= 0;
    if (longestLineIndex_ >= n) longestLineIndex_ = -1;
    if (longestLineIndex_ >= 0) {
        const int32_t known = GetKnownLineLength(longestLineIndex_);
        if (known == TVorEditStringLineLenData::kUnknownLength) {
            if (!haveRange) {
                start = end = longestLineIndex_;
            } else {
                start = std::min(longestLineIndex_, firstUnknownLine_);
                end = std::min(std::max(longestLineIndex_, lastUnknownLine_), n - 1);
            }
        } else {
            result = known;
            if (!haveRange) return result;
            start = firstUnknownLine_;
            end = std::min(lastUnknownLine_, n - 1);
        }
    }
    int32_t width = 0;
    const int32_t index = GetIndexOfLongestLine(start, end, width);
    if (width > result) {
        longestLineIndex_ = index;
        result = width;
    }
    firstUnknownLine_ = -1;
    lastUnknownLine_ = -1;
    return result;
}

// --- TVorEditStringTabExpander ----------------------------------------------------------

TVorEditStringTabExpander::TVorEditStringTabExpander() { SetTabWidth(8); }

void TVorEditStringTabExpander::SetTabWidth(int32_t value) {
    if (value < 1 || value > 127) throw ERangeError("Range check error: tab width " + std::to_string(value));
    if (value == tabWidth_) return;
    ++viewChangeStamp_;
    tabWidth_ = value;
    if (LowerLines() != nullptr) LineTextChanged(this, 0, GetCount());
    longestLineIndex_ = -1;
    firstUnknownLine_ = -1;
    lastUnknownLine_ = -1;
}

void TVorEditStringTabExpander::AttachLineLenStorage(TVorObject* sender) {
    TVorEditStringTabExpanderCommon::AttachLineLenStorage(sender);
    if (LowerLines() != nullptr) LineTextChanged(dynamic_cast<TVorEditStrings*>(sender), 0, GetCount());
}

void TVorEditStringTabExpander::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex,
                                                       uint8_t* widths) {
    TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
    int64_t sum = 0;
    bool hasTab = false;
    if (len <= 0 || std::memchr(text, '\t', static_cast<size_t>(len)) == nullptr) {
        // No tab: the width is the sum of the cells, in a loop the compiler
        // vectorises (most lines of most files).
        for (int32_t i = 0; i < len; ++i) sum += widths[i] & kWidthCellsMask;
        lastLineHasTab_ = false;
        lastLineWidth_ = sum;
        return;
    }
    for (int32_t i = 0; i < len; ++i) {
        const uint8_t w = widths[i];
        if (w == 0) continue;
        if (text[i] == '\t') {
            const int32_t cells = tabWidth_ - static_cast<int32_t>(sum % tabWidth_);
            widths[i] = static_cast<uint8_t>((w & kWidthRtlBit) | cells);
            hasTab = true;
        }
        sum += widths[i] & kWidthCellsMask;
    }
    lastLineHasTab_ = hasTab;
    lastLineWidth_ = sum;
}

int64_t TVorEditStringTabExpander::GetViewChangeStamp() {
    return TVorEditStringsLinked::GetViewChangeStamp() + viewChangeStamp_;
}

std::string TVorEditStringTabExpander::GetExpandedString(int32_t lineIndex) {
    if (lineIndex < 0 || lineIndex >= GetCount()) return std::string();
    int32_t len = 0;
    const char* text = GetPChar(lineIndex, len);
    const std::string line(text != nullptr ? text : "", static_cast<size_t>(std::max(len, 0)));
    const bool known = tabData_ != nullptr && tabData_->IsKnown(lineIndex);
    if (known && !tabData_->LineHasTab(lineIndex)) return TVorEditStringsLinked::GetExpandedString(lineIndex);
    std::vector<uint8_t> widths(line.size());
    if (!line.empty()) DoGetPhysicalCharWidths(line.data(), static_cast<int32_t>(line.size()), lineIndex, widths.data());
    if (tabData_ != nullptr) tabData_->SetLine(lineIndex, lastLineWidth_, lastLineHasTab_);
    if (!lastLineHasTab_) return TVorEditStringsLinked::GetExpandedString(lineIndex);
    std::string expanded;
    expanded.reserve(line.size() + 8);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t' && widths[i] != 0)
            expanded.append(static_cast<size_t>(widths[i] & kWidthCellsMask), ' ');
        else
            expanded.push_back(line[i]);
    }
    return expanded;
}

int32_t TVorEditStringTabExpander::GetKnownLineLength(int32_t index) {
    if (tabData_ == nullptr || index < 0 || index >= tabData_->Count()) return TVorEditStringLineLenData::kUnknownLength;
    return tabData_->LineLength(index);
}

int32_t TVorEditStringTabExpander::GetIndexOfLongestLine(int32_t startIndex, int32_t endIndex, int32_t& maxLen) {
    int32_t best = 0;
    int32_t bestWidth = -1;
    std::vector<uint8_t> scratch;
    const int32_t first = std::max(startIndex, 0);
    const int32_t last = std::min(endIndex, GetCount() - 1);
    for (int32_t i = first; i <= last; ++i) {
        int32_t width;
        if (tabData_ != nullptr && i < tabData_->Count() && tabData_->IsKnown(i)) {
            width = tabData_->LineLength(i);
        } else {
            int32_t len = 0;
            const char* text = GetPChar(i, len);
            if (len > 0 && text != nullptr) {
                if (scratch.size() < static_cast<size_t>(len)) scratch.resize(static_cast<size_t>(len));
                DoGetPhysicalCharWidths(text, len, i, scratch.data());
            } else {
                lastLineHasTab_ = false;
                lastLineWidth_ = 0;
            }
            if (tabData_ != nullptr && i < tabData_->Count()) tabData_->SetLine(i, lastLineWidth_, lastLineHasTab_);
            width = static_cast<int32_t>(std::min<int64_t>(lastLineWidth_, 0x7FFFFFFF));
        }
        if (width > bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    if (bestWidth < 0) {
        maxLen = 0;
        return 0;
    }
    maxLen = bestWidth;
    return best;
}

}  // namespace vor
