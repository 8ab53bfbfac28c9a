/*
 * Measures lines in cells and finds the widest one without reading unchanged text again. A
 * measured width goes through SetLine into a packed record for the line and into a count per
 * width, and the two must change together. Edits arrive in two ways: the line store's hooks move
 * or clear records, and the manager's notifications shift the remembered longest line and the
 * range still to be measured. GetLengthOfLongestLine then measures what is unknown and asks the
 * counts for the widest. Stored widths depend on the tab width and the line store, so a change of
 * either makes them unknown.
 */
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

// A line without a tab is stored as its width minus 2^31, which is negative for widths 0 to 2^31 -
// 1. The constant has 64 bits because 2^31 does not fit an int32_t and sums with it must not
// overflow.
constexpr int64_t kTopBit = int64_t{1} << 31;

}  // namespace

// --- storages ----------------------------------------------------------------------

namespace {

// The record of `bytes` bytes for a value: the top bit marks a line without
// a tab, the rest is the width. False when the width does not fit.
bool EncodeLineValue(int32_t value, int32_t bytes, uint32_t& record) {
    // One byte leaves 7 bits for the width, two leave 15 and four leave 31. Width 5 without a tab
    // has the value 5 - 2^31; adding 2^31 gives 5 again, and the one-byte record is 5 | 0x80 =
    // 0x85. An empty line becomes 0x80, which keeps it apart from the 0 of an unknown line.
    const int bits = bytes * 8 - 1;
    const bool noTab = value < 0;
    const auto width = static_cast<uint32_t>(noTab ? static_cast<int64_t>(value) + kTopBit : value);
    // Four bytes need no test, as the width is at most 2^31 - 1 here. When the answer is false,
    // record is left as it was.
    if (bits < 31 && width >= (uint32_t{1} << bits)) return false;
    record = width | (noTab ? uint32_t{1} << bits : 0);
    return true;
}

// Undoes EncodeLineValue for the same number of bytes: 0x85 in one byte gives width 5 with the
// mark set, hence 5 - 2^31. With another size the mark would be taken from the wrong bit.
int32_t DecodeLineValue(uint32_t record, int32_t bytes) {
    const int bits = bytes * 8 - 1;
    const uint32_t width = record & ((uint32_t{1} << bits) - 1);
    if ((record >> bits) == 0) return static_cast<int32_t>(width);
    return static_cast<int32_t>(static_cast<int64_t>(width) - kTopBit);
}

uint32_t ReadRecord(const std::byte* p, int32_t bytes) {
    uint32_t record = 0;
    // The first byte is the lowest, as WriteRecord lays them down. Going byte by byte also lets a
    // record stand at an address not aligned for a 32-bit read.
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
        // The value decides the step: 300 does not fit 7 bits but fits 15, so one byte becomes
        // two, while 40000 goes straight to four. If records already have two bytes, this attempt
        // fails again and four is chosen.
        const int32_t newBytes = EncodeLineValue(value, 2, record) ? 2 : 4;
        WidenItems(newBytes);
        // Runs over the slots of the block, not over the rows, so that no slot keeps a record of
        // the old size. It relies on WidenItems leaving each old record in the first oldBytes
        // bytes of its wider slot.
        for (int32_t slot = 0; slot < Capacity(); ++slot) {
            std::byte* p = SlotPointer(slot);
            uint32_t widened = 0;
            EncodeLineValue(DecodeLineValue(ReadRecord(p, oldBytes), oldBytes), newBytes, widened);
            WriteRecord(p, newBytes, widened);
        }
        // Encoded again because a failed attempt with two bytes leaves record at 0.
        EncodeLineValue(value, newBytes, record);
    }
    WriteRecord(ItemPointer(index), ItemSize(), record);
}

namespace {

// The width a stored value (not 0) gives.
int32_t WidthOfValue(int32_t value) {
    // A value of 0 must not come here: it would give 2^31, which an int32_t cannot hold.
    if (value > 0) return value;
    return static_cast<int32_t>(static_cast<int64_t>(value) + kTopBit);
}

}  // namespace

void TVorLineWidthCounts::Add(int32_t width) {
    if (width < 0) throw ERangeError("Range check error: line width " + std::to_string(width));
    if (width < kTableWidths) {
        const auto w = static_cast<size_t>(width);
        // Grows to twice the size or to what the width needs, whichever is more, up to 2^16
        // entries: from 100 entries, width 100 leads to 200 and width 500 to 501. Slowly rising
        // widths thus do not resize the table each time.
        if (w >= table_.size()) table_.resize(std::max(w + 1, std::min<size_t>(table_.size() * 2, kTableWidths)));
        ++table_[w];
        top_ = std::max(top_, width);
    } else {
        ++wide_[width];
    }
    ++lines_;
}

void TVorLineWidthCounts::Remove(int32_t width) {
    const auto fail = [width] { throw ERangeError("Range check error: no line of width " + std::to_string(width)); };
    // The checks come before any count changes, so a width that was not counted throws and leaves
    // the counts as they were. Lowering top_ is left to Widest.
    if (width < 0) fail();
    if (width < kTableWidths) {
        const auto w = static_cast<size_t>(width);
        if (w >= table_.size() || table_[w] == 0) fail();
        --table_[w];
    } else {
        const auto it = wide_.find(width);
        if (it == wide_.end()) fail();
        if (--it->second == 0) wide_.erase(it);
    }
    --lines_;
}

int32_t TVorLineWidthCounts::Widest() const {
    // Widths in the map are 2^16 or more, so its last key beats whatever the table holds.
    if (!wide_.empty()) return wide_.rbegin()->first;
    // The top comes down only as far as the widest line that is left, so a
    // line that keeps shrinking costs what it shrinks.
    while (top_ > 0 && (static_cast<size_t>(top_) >= table_.size() || table_[static_cast<size_t>(top_)] == 0)) --top_;
    // The answer is 0 both when the counted lines are all empty and when none is counted; Lines()
    // tells the two apart.
    return top_;
}

void TVorLineWidthCounts::Clear() {
    table_.clear();
    table_.shrink_to_fit();
    wide_.clear();
    top_ = 0;
    lines_ = 0;
}

int32_t TVorEditStringTabData::LineLength(int32_t index) const {
    const int32_t v = LineValue(index);
    if (v == 0) return kUnknownLength;
    return WidthOfValue(v);
}

bool TVorEditStringTabData::LineHasTab(int32_t index) const { return LineValue(index) > 0; }

void TVorEditStringTabData::Uncount(int32_t value) {
    if (value != 0) widths_.Remove(WidthOfValue(value));
}

// Keeps record and counts in step: the old value is read before it is overwritten, since its width
// must leave the counts. An equal value returns early, so making an unknown row unknown again does
// not stretch the unknown range.
void TVorEditStringTabData::Store(int32_t index, int32_t value) {
    const int32_t old = LineValue(index);
    if (old == value) return;
    SetLineValue(index, value);
    Uncount(old);
    if (value != 0) {
        widths_.Add(WidthOfValue(value));
    } else if (firstUnknownRow_ < 0) {
        firstUnknownRow_ = lastUnknownRow_ = index;
    } else {
        firstUnknownRow_ = std::min(firstUnknownRow_, index);
        lastUnknownRow_ = std::max(lastUnknownRow_, index);
    }
}

void TVorEditStringTabData::SetLine(int32_t index, int64_t width, bool hasTab) {
    // After the cut, a line without a tab gets a value from -2^31 (width 0) to -1 (width 2^31 -
    // 1). With the minimum of 1 for tab lines, no measured line is stored as 0, which would read
    // as unknown.
    const int64_t w = std::clamp<int64_t>(width, 0, 0x7FFFFFFF);
    if (hasTab)
        // A tab takes at least one cell, so the width is never 0 here.
        Store(index, static_cast<int32_t>(std::max<int64_t>(w, 1)));
    else
        Store(index, static_cast<int32_t>(w - kTopBit));
}

void TVorEditStringTabData::SetUnknownRange(int32_t index, int32_t count) {
    const int32_t from = std::max(index, 0);
    // Rows without a slot read as unknown already (appended lines, mostly).
    const auto to = static_cast<int32_t>(
        std::min<int64_t>({static_cast<int64_t>(index) + count, Count(), Materialised()}));
    // Going through Store takes the widths of these rows out of the counts. A count of 0 or less
    // leaves the loop empty.
    for (int32_t i = from; i < to; ++i) Store(i, 0);
}

void TVorEditStringTabData::InsertedLines(int32_t index, int32_t count) { SetUnknownRange(index, count); }

void TVorEditStringTabData::LineTextChanged(int32_t index, int32_t count) { SetUnknownRange(index, count); }

// The range of unknown rows is not trimmed when rows leave; GetLengthOfLongestLine cuts it to the
// line count.
void TVorEditStringTabData::SetCount(int32_t newCount) {
    const int32_t old = Count();
    if (newCount >= 0 && newCount < old) {
        // The rows that leave take their widths along and are cleared, so
        // that no width comes back when the count grows again.
        if (newCount == 0) {
            widths_.Clear();
        } else {
            // The values must be read now, while Count() still admits these rows and before
            // ForgetRowsFrom clears them.
            for (int32_t i = newCount; i < old; ++i) Uncount(LineValue(i));
        }
        ForgetRowsFrom(newCount);
    }
    TVorEditStringLineLenData::SetCount(newCount);
}

void TVorEditStringTabData::Move(int32_t from, int32_t to, int32_t count) {
    CheckMoveRange(from, to, count);
    if (count > 0 && from != to) {
        // The destination rows outside the source are overwritten: their
        // widths go. Moved rows keep theirs; rows past the count are zero.
        const int32_t first = to > from ? std::max(to, from + count) : to;
        // Moving rows 2 to 4 to row 4 writes rows 4 to 6; row 4 belongs to the source, so rows 5
        // and 6 lose their widths. Moving rows 5 to 7 to row 3 overwrites rows 3 and 4. The end is
        // cut to Count() because LineValue throws beyond it.
        const int32_t end = std::min(to > from ? to + count : std::min(to + count, from), Count());
        for (int32_t i = first; i < end; ++i) Uncount(LineValue(i));
        // The unknown rows move with their rows; rows overwritten by a move
        // towards the start leave the range at the move's destination.
        if (firstUnknownRow_ >= 0) {
            // When rows from 5 on move to row 3, as in a deletion of two lines, an unknown row 8
            // becomes 6 and an unknown row 4, now overwritten, becomes 3.
            const auto moved = [&](int32_t row) {
                if (row >= from && row < from + count) return row + (to - from);
                if (to < from && row >= to && row < from) return to;
                return row;
            };
            firstUnknownRow_ = moved(firstUnknownRow_);
            // A first row that moved may have passed a last row that did not; the maximum keeps
            // the range in order.
            lastUnknownRow_ = std::max(firstUnknownRow_, moved(lastUnknownRow_));
        }
    }
    // The base call comes last, since the widths of the overwritten rows could not be read after
    // it.
    TVorEditStringLineLenData::Move(from, to, count);
}

// --- TVorEditStringTabExpanderCommon ------------------------------------------------

TVorEditStringTabExpanderCommon::~TVorEditStringTabExpanderCommon() {
    // The order matters: handlers go first so that no notification reaches a half-destroyed layer,
    // and the storage is released while LowerLines() still leads to it.
    if (Manager() != nullptr) RemoveHandlers(this);
    DetachLineLenStorage();
    TVorEditStringsLinked::SetLowerLines(nullptr);
}

void TVorEditStringTabExpanderCommon::SetManager(TVorTextViewsManager* manager) {
    using Self = TVorEditStringTabExpanderCommon;
    // The handlers come off while Manager() is still the old one, and must match those added
    // below. The member pointers name virtual methods, so a call through them runs the derived
    // class's override.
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
    // Attaches storage for the first lines set; a layer that already has storage keeps it here. A
    // null sender says that no buffer was left.
    if (lines != nullptr && tabData_ == nullptr) AttachLineLenStorage(nullptr);
}

void TVorEditStringTabExpanderCommon::ReleaseStorageIn(TVorEditStrings& lines, const void* key) {
    auto* data = dynamic_cast<TVorEditStringTabData*>(lines.GetRange(key));
    if (data == nullptr) return;
    // The last reference deletes the storage. It is first taken out of the lines, which would
    // otherwise keep a pointer to freed memory.
    if (data->Release()) {
        lines.PutRange(key, nullptr);
        delete data;
    }
}

// Moves the layer's reference from the buffer that was left to the current one. Without lower
// lines there is nowhere to keep storage, so nothing happens.
void TVorEditStringTabExpanderCommon::AttachLineLenStorage(TVorObject* sender) {
    if (LowerLines() == nullptr) return;
    auto* left = dynamic_cast<TVorEditStrings*>(sender);
    // The current lines already hold this layer's storage, so neither a release nor a new
    // reference is due.
    if (left != nullptr && tabData_ != nullptr && GetRange(this) == tabData_) return;
    if (left != nullptr && left != LowerLines()) ReleaseStorageIn(*left, this);
    auto* data = dynamic_cast<TVorEditStringTabData*>(GetRange(this));
    if (data == nullptr) {
        std::unique_ptr<TVorEditStringTabData> created = TVorEditStorageMem::Create<TVorEditStringTabData>();
        // The unique_ptr lets go after PutRange has returned, so an exception in between frees the
        // storage. New storage starts with a count of 1, which is this layer's reference, hence no
        // AddRef.
        PutRange(this, created.get());
        data = created.release();
    } else if (data != tabData_) {
        // Storage found under the key but not yet held by this layer takes one more reference;
        // storage it already holds is not counted twice.
        data->AddRef();
    }
    tabData_ = data;
}

void TVorEditStringTabExpanderCommon::DetachLineLenStorage() {
    if (tabData_ == nullptr) return;
    if (LowerLines() != nullptr) ReleaseStorageIn(*LowerLines(), this);
    // Clearing the pointer makes a second call do nothing, as when the destructor follows
    // SetManager(nullptr).
    tabData_ = nullptr;
}

// Nothing to do at this level: the tab data follows added and removed lines through its own
// InsertedLines, SetCount and Move.
void TVorEditStringTabExpanderCommon::LineCountChanged(TVorEditStrings*, int32_t, int32_t) {}

void TVorEditStringTabExpanderCommon::LineTextChanged(TVorEditStrings*, int32_t index, int32_t count) {
    if (tabData_ == nullptr || count <= 0) return;
    const int32_t from = std::max(index, 0);
    // The sum has 64 bits against overflow, and the end is cut to the storage's count because
    // SetUnknown throws for rows beyond it.
    const int32_t to = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count, tabData_->Count()));
    for (int32_t i = from; i < to; ++i) tabData_->SetUnknown(i);
}

// --- TVorEditStringTabExpanderWithLongest ----------------------------------------------

void TVorEditStringTabExpanderWithLongest::LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count) {
    TVorEditStringTabExpanderCommon::LineCountChanged(sender, index, count);
    if (count == 0) return;
    // A width waiting for its index belongs to the lines before the edit, so the lookup is
    // dropped.
    unresolvedWidth_ = -1;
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
    // The old range moves along with its lines before the new ones are joined to it: with two
    // lines inserted at 10, a range of 5 to 15 becomes 5 to 17.
    if (lastUnknownLine_ >= index)
        lastUnknownLine_ = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(lastUnknownLine_) + count, 0x7FFFFFFF));
    if (firstUnknownLine_ > index) firstUnknownLine_ = index;
    lastUnknownLine_ = std::max(lastUnknownLine_, insertedEnd);
}

void TVorEditStringTabExpanderWithLongest::LineTextChanged(TVorEditStrings* sender, int32_t index, int32_t count) {
    TVorEditStringTabExpanderCommon::LineTextChanged(sender, index, count);
    if (count <= 0) return;
    unresolvedWidth_ = -1;
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(index) + count - 1, 0x7FFFFFFF));
    // A changed longest line may have shrunk, so its index is dropped. This forces no full walk,
    // because the counts still give the widest of the other lines.
    if (longestLineIndex_ >= index && longestLineIndex_ <= last) longestLineIndex_ = -1;
    if (firstUnknownLine_ < 0) {
        firstUnknownLine_ = index;
        lastUnknownLine_ = last;
    } else {
        firstUnknownLine_ = std::min(firstUnknownLine_, index);
        lastUnknownLine_ = std::max(lastUnknownLine_, last);
    }
}

// This level cannot measure text, so it answers with no line and no length; a derived class
// supplies the measuring.
int32_t TVorEditStringTabExpanderWithLongest::GetIndexOfLongestLine(int32_t, int32_t, int32_t& maxLen) {
    maxLen = kNoLength;
    return -1;
}

int32_t TVorEditStringTabExpanderWithLongest::GetKnownLineLength(int32_t) { return kNoLength; }

int32_t TVorEditStringTabExpanderWithLongest::GetLengthOfLongestLine() {
    const int32_t n = GetCount();
    if (longestLineIndex_ >= n) longestLineIndex_ = -1;
    int32_t width = 0;
    int32_t index = -1;
    // Measuring also stores the widths and so brings the counts up to date; the result is a
    // candidate for the longest line.
    if (firstUnknownLine_ >= 0 && firstUnknownLine_ < n)
        index = GetIndexOfLongestLine(firstUnknownLine_, std::min(lastUnknownLine_, n - 1), width);
    firstUnknownLine_ = -1;
    lastUnknownLine_ = -1;
    if (tabData_ == nullptr || tabData_->Count() != n) {
        // No counts to ask: every line is looked at.
        longestLineIndex_ = n > 0 ? GetIndexOfLongestLine(0, n - 1, width) : -1;
        unresolvedWidth_ = -1;
        return n > 0 ? width : 0;
    }
    // Lines left unknown outside the range (a change the range did not
    // hear of yet, or hooks that reached rows after others moved) are
    // measured as well, so that the counts cover every line.
    if (tabData_->KnownCount() < n && tabData_->FirstUnknownRow() >= 0 && tabData_->FirstUnknownRow() < n) {
        int32_t rowWidth = 0;
        const int32_t row = GetIndexOfLongestLine(tabData_->FirstUnknownRow(),
                                                  std::min(tabData_->LastUnknownRow(), n - 1), rowWidth);
        // For equal widths the lower row wins, as it does inside GetIndexOfLongestLine.
        if (index < 0 || rowWidth > width || (rowWidth == width && row < index)) {
            index = row;
            width = rowWidth;
        }
    }
    // If lines are still unknown after both ranges, all are visited. Lines already known cost no
    // new measuring, since their stored widths are used.
    if (tabData_->KnownCount() < n) index = GetIndexOfLongestLine(0, n - 1, width);
    tabData_->ForgetUnknownRows();
    const int32_t longest = tabData_->WidestKnownLength();
    // A longest line of the same width keeps its place, as a measured line
    // must be strictly wider to take it.
    if (longestLineIndex_ >= 0 && GetKnownLineLength(longestLineIndex_) == longest) {
        unresolvedWidth_ = -1;
    } else if (index >= 0 && width == longest) {
        longestLineIndex_ = index;
        unresolvedWidth_ = -1;
    } else {
        // The counts give a width but not its line. With widths 80, 100 and 90, cutting the second
        // line to 50 measures 50 while the counts answer 90; the index stays open until
        // LongestLineIndex finds the third line.
        longestLineIndex_ = -1;
        unresolvedWidth_ = n > 0 ? longest : -1;
    }
    return longest;
}

int32_t TVorEditStringTabExpanderWithLongest::LongestLineIndex() {
    if (longestLineIndex_ < 0 && unresolvedWidth_ >= 0 && tabData_ != nullptr) {
        for (int32_t i = 0; i < tabData_->Count(); ++i) {
            if (tabData_->LineLength(i) == unresolvedWidth_) {
                longestLineIndex_ = i;
                break;
            }
        }
        // Reset even if no line matched, so the walk is not repeated on the next call.
        unresolvedWidth_ = -1;
    }
    return longestLineIndex_;
}

void TVorEditStringTabExpanderWithLongest::ForgetAllWidths() {
    const int32_t n = LowerLines() != nullptr ? GetCount() : 0;
    if (n > 0) LineTextChanged(this, 0, n);
    longestLineIndex_ = -1;
    unresolvedWidth_ = -1;
    // Set outright, as LineTextChanged only joins the lines to the old range, which may reach past
    // the current count.
    firstUnknownLine_ = n > 0 ? 0 : -1;
    lastUnknownLine_ = n > 0 ? n - 1 : -1;
}

// --- TVorEditStringTabExpander ----------------------------------------------------------

TVorEditStringTabExpander::TVorEditStringTabExpander() { SetTabWidth(8); }

void TVorEditStringTabExpander::SetTabWidth(int32_t value) {
    if (value < 1 || value > 127) throw ERangeError("Range check error: tab width " + std::to_string(value));
    // The constructor's call with 8 ends here too, since the field already holds 8, so the stamp
    // stays 0.
    if (value == tabWidth_) return;
    ++viewChangeStamp_;
    tabWidth_ = value;
    ForgetAllWidths();
}

void TVorEditStringTabExpander::AttachLineLenStorage(TVorObject* sender) {
    TVorEditStringTabExpanderCommon::AttachLineLenStorage(sender);
    // Runs after the base has set tabData_, so the rows of the storage now in use are made
    // unknown.
    ForgetAllWidths();
}

void TVorEditStringTabExpander::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex,
                                                       uint8_t* widths) {
    // The layers below fill in the widths first; a tab's cells depend on the final widths of all
    // characters before it. The results in lastLineHasTab_ and lastLineWidth_ last until the next
    // measurement, so callers read them at once.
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
        // A byte without cells adds nothing to the sum, and a tab marked so is not expanded.
        if (w == 0) continue;
        if (text[i] == '\t') {
            // With tab width 8, a tab after 3 cells takes 5 and one after 8 takes 8, so the result
            // lies between 1 and the tab width. That is at most 127 and leaves the right-to-left
            // bit untouched.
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
    // Adding the own counter lets a new tab width change the stamp although nothing below has
    // changed.
    return TVorEditStringsLinked::GetViewChangeStamp() + viewChangeStamp_;
}

std::string TVorEditStringTabExpander::GetExpandedString(int32_t lineIndex) {
    if (lineIndex < 0 || lineIndex >= GetCount()) return std::string();
    int32_t len = 0;
    const char* text = GetPChar(lineIndex, len);
    const std::string line(text != nullptr ? text : "", static_cast<size_t>(std::max(len, 0)));
    const bool known = tabData_ != nullptr && tabData_->IsKnown(lineIndex);
    // A line known to hold no tab needs no measuring here, so the layer below answers.
    if (known && !tabData_->LineHasTab(lineIndex)) return TVorEditStringsLinked::GetExpandedString(lineIndex);
    std::vector<uint8_t> widths(line.size());
    if (!line.empty()) DoGetPhysicalCharWidths(line.data(), static_cast<int32_t>(line.size()), lineIndex, widths.data());
    // The measured width is stored as well, so the next question about this line can use it.
    if (tabData_ != nullptr) tabData_->SetLine(lineIndex, lastLineWidth_, lastLineHasTab_);
    if (!lastLineHasTab_) return TVorEditStringsLinked::GetExpandedString(lineIndex);
    std::string expanded;
    expanded.reserve(line.size() + 8);
    for (size_t i = 0; i < line.size(); ++i) {
        // For "ab", a tab and "c" with tab width 8, the tab becomes 6 spaces. A tab of width 0
        // stays a tab character.
        if (line[i] == '\t' && widths[i] != 0)
            expanded.append(static_cast<size_t>(widths[i] & kWidthCellsMask), ' ');
        else
            expanded.push_back(line[i]);
    }
    return expanded;
}

int32_t TVorEditStringTabExpander::GetKnownLineLength(int32_t index) {
    // Answers unknown for rows outside the storage, where LineLength would throw.
    if (tabData_ == nullptr || index < 0 || index >= tabData_->Count()) return TVorEditStringLineLenData::kUnknownLength;
    return tabData_->LineLength(index);
}

namespace {

// Whether the text holds only bytes below 0x80 and no tab, in one pass
// without branches that the compiler vectorises.
bool IsAsciiWithoutTab(const char* text, int32_t len) {
    uint8_t high = 0;
    uint8_t tabs = 0;
    for (int32_t i = 0; i < len; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        high |= b;
        tabs |= static_cast<uint8_t>(b == '\t');
    }
    // Or-ing the bytes keeps bit 7 if one of them had it: 0x41 | 0xC3 = 0xC3, which is not below
    // 0x80.
    return high < 0x80 && tabs == 0;
}

}  // namespace

int32_t TVorEditStringTabExpander::GetIndexOfLongestLine(int32_t startIndex, int32_t endIndex, int32_t& maxLen) {
    int32_t best = 0;
    // Starting at -1 lets a line of width 0 count as found, and the strict comparison below keeps
    // the first of equally wide lines.
    int32_t bestWidth = -1;
    std::vector<uint8_t> scratch;
    const int32_t first = std::max(startIndex, 0);
    const int32_t last = std::min(endIndex, GetCount() - 1);
    // Most lines of most files are plain ASCII: when no layer below widens
    // such a byte, their width is their length and the layers are not asked
    // line by line.
    const bool plainByLength = first <= last && LowerPlainAsciiHasUnitWidths();
    for (int32_t i = first; i <= last; ++i) {
        int32_t width;
        if (tabData_ != nullptr && i < tabData_->Count() && tabData_->IsKnown(i)) {
            width = tabData_->LineLength(i);
        } else {
            int32_t len = 0;
            const char* text = GetPChar(i, len);
            if (plainByLength && len > 0 && text != nullptr && IsAsciiWithoutTab(text, len)) {
                lastLineHasTab_ = false;
                lastLineWidth_ = len;
            } else if (len > 0 && text != nullptr) {
                // The buffer is shared by the lines of the run and grows to the longest text
                // measured so far.
                if (scratch.size() < static_cast<size_t>(len)) scratch.resize(static_cast<size_t>(len));
                DoGetPhysicalCharWidths(text, len, i, scratch.data());
            } else {
                lastLineHasTab_ = false;
                lastLineWidth_ = 0;
            }
            if (tabData_ != nullptr && i < tabData_->Count()) tabData_->SetLine(i, lastLineWidth_, lastLineHasTab_);
            // Cut to the same limit as in SetLine, so a fresh width equals the one read back from
            // the storage.
            width = static_cast<int32_t>(std::min<int64_t>(lastLineWidth_, 0x7FFFFFFF));
        }
        if (width > bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    // No line lay in the range. The answer is then index 0 with width 0, so the index alone does
    // not show that a line was found.
    if (bestWidth < 0) {
        maxLen = 0;
        return 0;
    }
    maxLen = bestWidth;
    return best;
}

}  // namespace vor
