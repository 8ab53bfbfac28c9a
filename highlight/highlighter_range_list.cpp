#include "highlight/highlighter_range_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/range_error.h"

namespace vor {

namespace {
static_assert(std::endian::native == std::endian::little,
              "a widened index keeps its bytes first: the value must not change");

// The index width for a table whose largest index is `entry`.
int32_t IndexWidthFor(uint32_t entry) { return entry <= 0xFF ? 1 : (entry <= 0xFFFF ? 2 : 4); }

uint32_t ReadIndex(const std::byte* p, int32_t width) {
    switch (width) {
        case 1: return static_cast<uint32_t>(*p);
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
}

void WriteIndex(std::byte* p, int32_t width, uint32_t entry) {
    switch (width) {
        case 1: *p = static_cast<std::byte>(entry); break;
        case 2: {
            const auto v = static_cast<uint16_t>(entry);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        default: std::memcpy(p, &entry, sizeof entry); break;
    }
}
}  // namespace

size_t TVorHighlighterRangeList::TEntryHash::operator()(const TEntry& e) const noexcept {
    // Addresses are aligned and extra values sparse: mix them so that the
    // low bits (the recent slot, the map's bucket) differ.
    uint64_t x = reinterpret_cast<uintptr_t>(e.Value) ^ (e.Extra * 0xC2B2AE3D27D4EB4Full);
    x *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(x ^ (x >> 32));
}

TVorHighlighterRangeList::TVorHighlighterRangeList() : TVorManagedStorageMem(1), indexed_(true), entries_(1) {
    entryIndex_.emplace(TEntry{}, 0);
}

TVorHighlighterRangeList::TVorHighlighterRangeList(int32_t itemSize) : TVorManagedStorageMem(itemSize) {
    if (itemSize < kRangeRecordSize)
        throw ERangeError("Range check error: range record of " + std::to_string(itemSize) + " bytes");
}

uint32_t TVorHighlighterRangeList::EntryIndexAt(int32_t index) const {
    CheckIndex(index, Count());
    // Rows without a slot yet read as zero: the empty entry.
    if (index >= Materialised()) return 0;
    return ReadIndex(SlotPointer(SlotOf(index)), ItemSize());
}

void TVorHighlighterRangeList::SetEntryIndexAt(int32_t index, uint32_t entry) {
    WriteIndex(ItemPointer(index), ItemSize(), entry);
}

TVorRangeValue TVorHighlighterRangeList::GetRangeAt(int32_t index) const {
    if (indexed_) return entries_[EntryIndexAt(index)].Value;
    TVorRangeValue value;
    std::memcpy(&value, ItemPointer(index), sizeof(value));
    return value;
}

void TVorHighlighterRangeList::SetRangeAt(int32_t index, TVorRangeValue value) {
    if (!indexed_) {
        std::memcpy(ItemPointer(index), &value, sizeof(value));
        return;
    }
    const uint32_t old = EntryIndexAt(index);
    if (entries_[old].Value == value) return;
    SetEntryIndexAt(index, Intern(TEntry{value, entries_[old].Extra}));
}

uint64_t TVorHighlighterRangeList::ExtraAt(int32_t index) const {
    if (!indexed_) throw std::logic_error("a range list with records of its own keeps no extra values");
    return entries_[EntryIndexAt(index)].Extra;
}

void TVorHighlighterRangeList::SetExtraAt(int32_t index, uint64_t extra) {
    if (!indexed_) throw std::logic_error("a range list with records of its own keeps no extra values");
    const uint32_t old = EntryIndexAt(index);
    if (entries_[old].Extra == extra) return;
    SetEntryIndexAt(index, Intern(TEntry{entries_[old].Value, extra}));
}

bool TVorHighlighterRangeList::SetRangeAndExtraAt(int32_t index, TVorRangeValue value, uint64_t extra) {
    if (!indexed_) throw std::logic_error("a range list with records of its own keeps no extra values");
    const TEntry entry{value, extra};
    if (entries_[EntryIndexAt(index)] == entry) return false;
    SetEntryIndexAt(index, Intern(entry));
    return true;
}

uint32_t TVorHighlighterRangeList::Intern(const TEntry& entry) {
    if (entries_[lastEntry_] == entry) return lastEntry_;
    const size_t hash = TEntryHash()(entry);
    uint32_t& recent = recent_[hash % kRecentSlots];
    if (entries_[recent] == entry) return lastEntry_ = recent;
    auto found = entryIndex_.find(entry);
    if (found != entryIndex_.end()) return lastEntry_ = recent = found->second;
    if (freeEntries_.empty() && entries_.size() >= collectAt_) {
        CollectUnused();
        const size_t live = entries_.size() - freeEntries_.size();
        collectAt_ = std::max<size_t>(256, 2 * live);
    }
    uint32_t made;
    if (!freeEntries_.empty()) {
        made = freeEntries_.back();
        entryIndex_.emplace(entry, made);  // may throw: nothing changed yet
        freeEntries_.pop_back();
        entries_[made] = entry;
    } else {
        if (entries_.size() > 0xFFFFFFFFu) throw ERangeError("Range check error: too many highlighter states");
        made = static_cast<uint32_t>(entries_.size());
        entries_.push_back(entry);
        try {
            entryIndex_.emplace(entry, made);
            if (IndexWidthFor(made) > ItemSize()) WidenItems(IndexWidthFor(made));
        } catch (...) {
            entryIndex_.erase(entry);
            entries_.pop_back();
            throw;
        }
    }
    recent_[hash % kRecentSlots] = made;  // the slot may have been cleared meanwhile
    return lastEntry_ = made;
}

void TVorHighlighterRangeList::CollectUnused() {
    std::vector<bool> held(entries_.size(), false);
    held[0] = true;
    const int32_t width = ItemSize();
    // Free slots hold zero; rows past the count keep theirs until rows are
    // opened or removed before the count, so they count as held.
    for (int32_t slot = 0; slot < Capacity(); ++slot) {
        const uint32_t entry = ReadIndex(SlotPointer(slot), width);
        if (entry < held.size()) held[entry] = true;
    }
    freeEntries_.clear();
    for (size_t i = entries_.size(); i-- > 1;) {
        if (held[i]) continue;
        auto it = entryIndex_.find(entries_[i]);
        if (it != entryIndex_.end() && it->second == i) entryIndex_.erase(it);
        entries_[i] = TEntry{};
        freeEntries_.push_back(static_cast<uint32_t>(i));
    }
    lastEntry_ = 0;
    recent_.fill(0);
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
