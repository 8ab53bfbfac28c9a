#include "highlight/highlighter_range_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/range_error.h"

namespace vor {

TVorHighlighterRangeList::TVorHighlighterRangeList(int32_t itemSize) : TVorManagedStorageMem(itemSize) {
    if (itemSize < kRangeRecordSize)
        throw ERangeError("Range check error: range record of " + std::to_string(itemSize) + " bytes");
}

TVorRangeValue TVorHighlighterRangeList::GetRangeAt(int32_t index) const {
    TVorRangeValue value;
    std::memcpy(&value, ItemPointer(index), sizeof(value));
    return value;
}

void TVorHighlighterRangeList::SetRangeAt(int32_t index, TVorRangeValue value) {
    std::memcpy(ItemPointer(index), &value, sizeof(value));
}

void TVorHighlighterRangeList::InvalidateAll() {
    firstInvalidLine_ = 0;
    lastInvalidLine_ = Count() - 1;
}

void TVorHighlighterRangeList::ClearInvalid() {
    firstInvalidLine_ = -1;
    lastInvalidLine_ = -1;
    rescanStartLine_ = -1;
}

void TVorHighlighterRangeList::AdvanceFirstInvalid(int32_t line) {
    if (rescanStartLine_ == -1) rescanStartLine_ = firstInvalidLine_;
    firstInvalidLine_ = line;
}

int32_t TVorHighlighterRangeList::GetRescanStart() const {
    if (rescanStartLine_ == -1) return firstInvalidLine_;
    // An edit between two steps may have moved the span's start above the
    // line where the stepped rescan began: the report must cover it too.
    if (firstInvalidLine_ >= 0 && firstInvalidLine_ < rescanStartLine_) return firstInvalidLine_;
    return rescanStartLine_;
}

void TVorHighlighterRangeList::LineTextChanged(int32_t index, int32_t count) {
    if (count < 1) return;  // nothing changed
    const int32_t last = index + count - 1;
    if (firstInvalidLine_ < 0) {
        firstInvalidLine_ = index;
        lastInvalidLine_ = last;
        return;
    }
    firstInvalidLine_ = std::min(firstInvalidLine_, index);
    lastInvalidLine_ = std::max(lastInvalidLine_, last);
}

void TVorHighlighterRangeList::InsertedLines(int32_t index, int32_t count) {
    if (firstInvalidLine_ < 0 || index < firstInvalidLine_) firstInvalidLine_ = index;
    if (lastInvalidLine_ < 0 || lastInvalidLine_ < index)
        lastInvalidLine_ = index + count;  // the line after the inserted ones as well
    else
        lastInvalidLine_ += count;
}

void TVorHighlighterRangeList::DeletedLines(int32_t index, int32_t count) {
    (void)count;
    // The rows are gone already: at or past the new count nothing follows
    // the deleted lines whose start state could have changed.
    if (index >= Count()) return;
    if (firstInvalidLine_ < 0 || index < firstInvalidLine_) firstInvalidLine_ = index;
    if (lastInvalidLine_ < 0 || lastInvalidLine_ < index) lastInvalidLine_ = index;
}

}  // namespace vor
