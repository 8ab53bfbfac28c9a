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
    // The next step must scan `line`. An edit before that step may lower the
    // span's start; the span's end then still has to reach this line, or the
    // rescan could stop above it and leave the states below stale. Two below
    // `line` changes nothing for a step that starts at `line` itself.
    if (line - 2 > lastInvalidLine_) lastInvalidLine_ = line - 2;
}

int32_t TVorHighlighterRangeList::GetRescanStart() const {
    return rescanStartLine_ != -1 ? rescanStartLine_ : firstInvalidLine_;
}

void TVorHighlighterRangeList::KeepRescanStartCovered() {
    // An edit between two steps of a stepped rescan may move the span's start
    // above the line where that rescan began; its final report starts at the
    // rescan's start, so that start moves up as well and the report covers
    // the lines rescanned for the edit.
    if (rescanStartLine_ >= 0 && firstInvalidLine_ >= 0 && firstInvalidLine_ < rescanStartLine_)
        rescanStartLine_ = firstInvalidLine_;
}

void TVorHighlighterRangeList::LineTextChanged(int32_t index, int32_t count) {
    if (count < 1) return;  // nothing changed
    const int32_t last = index + count - 1;
    if (firstInvalidLine_ < 0) {
        firstInvalidLine_ = index;
        lastInvalidLine_ = last;
        KeepRescanStartCovered();
        return;
    }
    firstInvalidLine_ = std::min(firstInvalidLine_, index);
    lastInvalidLine_ = std::max(lastInvalidLine_, last);
    KeepRescanStartCovered();
}

void TVorHighlighterRangeList::InsertedLines(int32_t index, int32_t count) {
    if (firstInvalidLine_ < 0 || index < firstInvalidLine_) firstInvalidLine_ = index;
    if (lastInvalidLine_ < 0 || lastInvalidLine_ < index)
        lastInvalidLine_ = index + count;  // the line after the inserted ones as well
    else
        lastInvalidLine_ += count;
    KeepRescanStartCovered();
}

void TVorHighlighterRangeList::DeletedLines(int32_t index, int32_t count) {
    (void)count;
    // The rows are gone already: at or past the new count nothing follows
    // the deleted lines whose start state could have changed.
    if (index >= Count()) return;
    if (firstInvalidLine_ < 0 || index < firstInvalidLine_) firstInvalidLine_ = index;
    if (lastInvalidLine_ < 0 || lastInvalidLine_ < index) lastInvalidLine_ = index;
    KeepRescanStartCovered();
}

}  // namespace vor
