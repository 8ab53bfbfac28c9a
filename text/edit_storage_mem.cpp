#include "text/edit_storage_mem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "base/first_error.h"
#include "text/large_pages.h"

namespace vor {

namespace {

[[noreturn]] void ThrowBytesOfTypedRecords() {
    throw std::logic_error("records of a typed storage are never moved as bytes");
}

}  // namespace

// ---------------------------------------------------------------------------
// TVorEditStorageMem

namespace {

// From this size on the block has pages of its own: growing and shrinking
// remap them without copying, and gained pages come zero from the system
// without being touched. Such a block is mapped in whole large pages: the
// rows of a large text are written one after the other, so a large page is
// about to be used whole, and it takes one first touch for 512 small pages
// (at most one large page is left partly unused).
constexpr int64_t kMappedBytes = int64_t{1} << 20;

std::size_t MappedLength(int64_t bytes) { return LargePageRounded(static_cast<std::size_t>(bytes)); }

// A mapped block of newBytes: `old` (mapped, oldBytes long) remapped, or
// fresh pages when oldBytes is 0. Every byte past the old contents is zero.
void* MapBlock(void* old, int64_t oldBytes, int64_t newBytes) {
    const std::size_t oldLength = oldBytes > 0 ? MappedLength(oldBytes) : 0;
    const std::size_t newLength = MappedLength(newBytes);
    if (oldLength == newLength) return old;
    void* p = oldLength > 0 ? mremap(old, oldLength, newLength, MREMAP_MAYMOVE) : MapLargePages(newLength);
    if (p == MAP_FAILED || p == nullptr) throw std::bad_alloc();
#if defined(MADV_POPULATE_WRITE)
    // A grown block is about to be used (the gap moves into it): its pages
    // are made present in one call rather than fault by fault. A fresh block
    // stays untouched until written. Where the call is not known it fails
    // and nothing happens.
    if (newLength > oldLength && oldLength > 0)
        madvise(static_cast<char*>(p) + oldLength, newLength - oldLength, MADV_POPULATE_WRITE);
#endif
    return p;
}

void UnmapBlock(void* block, int64_t bytes) {
    if (block != nullptr) munmap(block, MappedLength(bytes));
}

}  // namespace

TVorEditStorageMem::TVorEditStorageMem(int32_t itemSize) {
    if (itemSize < 0) throw ERangeError("Range check error: negative item size");
    itemSize_ = itemSize;
}

TVorEditStorageMem::~TVorEditStorageMem() {
    // A typed descendant's array is gone by now; only our own block is freed.
    if (typedBlock_) return;
    if (mapped_)
        UnmapBlock(memory_, static_cast<int64_t>(itemSize_) * capacity_);
    else
        std::free(memory_);
}

int32_t TVorEditStorageMem::GetItemSize() const { return 0; }

void TVorEditStorageMem::SetItemSize(int32_t size) {
    // The message is kept letter for letter, misspelling included: callers
    // and tests compare it.
    if (capacity_ != 0) throw std::runtime_error("Not allowe dto change ItemSize");
    if (size < 0) throw ERangeError("Range check error: negative item size");
    if (typedBlock_ && size != itemSize_) throw std::logic_error("the item size of a typed storage is its record's");
    itemSize_ = size;
}

// --- slots of the raw block ---

void TVorEditStorageMem::MoveSlots(int32_t from, int32_t to, int32_t count) {
    if (typedBlock_) ThrowBytesOfTypedRecords();
    if (itemSize_ == 0 || count <= 0 || from == to) return;
    const int64_t size = itemSize_;
    std::memmove(memory_ + to * size, memory_ + from * size, static_cast<std::size_t>(count * size));
}

void TVorEditStorageMem::ClearSlots(int32_t at, int32_t count) {
    if (typedBlock_) ThrowBytesOfTypedRecords();
    if (itemSize_ == 0 || count <= 0) return;
    const int64_t size = itemSize_;
    std::memset(memory_ + at * size, 0, static_cast<std::size_t>(count * size));
}

void TVorEditStorageMem::ResizeSlots(int32_t newCapacity) {
    if (typedBlock_) ThrowBytesOfTypedRecords();
    const int64_t oldBytes = static_cast<int64_t>(itemSize_) * capacity_;
    const int64_t newBytes = static_cast<int64_t>(itemSize_) * newCapacity;
    std::byte* block = nullptr;
    if (newBytes >= kMappedBytes) {
        block = static_cast<std::byte*>(MapBlock(memory_, mapped_ ? oldBytes : 0, newBytes));
        if (!mapped_ && memory_ != nullptr) {
            std::memcpy(block, memory_, static_cast<std::size_t>(std::min(oldBytes, newBytes)));
            std::free(memory_);
        }
        memory_ = block;
        mapped_ = true;
        return;
    }
    if (newBytes > 0) {
        block = static_cast<std::byte*>(
            mapped_ ? std::malloc(static_cast<std::size_t>(newBytes))
                    : std::realloc(memory_, static_cast<std::size_t>(newBytes)));
        if (block == nullptr) throw std::bad_alloc();
        if (mapped_) std::memcpy(block, memory_, static_cast<std::size_t>(std::min(oldBytes, newBytes)));
        if (newBytes > oldBytes) std::memset(block + oldBytes, 0, static_cast<std::size_t>(newBytes - oldBytes));
    }
    if (mapped_) {
        UnmapBlock(memory_, oldBytes);
    } else if (newBytes == 0) {
        std::free(memory_);
    }
    memory_ = block;
    mapped_ = false;
}

void TVorEditStorageMem::WidenItems(int32_t newItemSize) {
    if (typedBlock_) ThrowBytesOfTypedRecords();
    if (newItemSize < itemSize_) throw std::logic_error("records of a storage never shrink");
    if (newItemSize == itemSize_) return;
    const int64_t oldSize = itemSize_;
    const int64_t newSize = newItemSize;
    const int64_t newBytes = newSize * capacity_;
    CheckedNarrow<std::size_t>(newBytes);
    std::byte* block = nullptr;
    bool mapped = false;
    if (newBytes >= kMappedBytes) {
        block = static_cast<std::byte*>(MapBlock(nullptr, 0, newBytes));
        mapped = true;
    } else if (newBytes > 0) {
        block = static_cast<std::byte*>(std::calloc(static_cast<std::size_t>(newBytes), 1));
        if (block == nullptr) throw std::bad_alloc();
    }
    if (oldSize > 0)
        for (int64_t slot = 0; slot < capacity_; ++slot)
            std::memcpy(block + slot * newSize, memory_ + slot * oldSize, static_cast<std::size_t>(oldSize));
    if (mapped_)
        UnmapBlock(memory_, oldSize * capacity_);
    else
        std::free(memory_);
    memory_ = block;
    mapped_ = mapped;
    itemSize_ = newItemSize;
}

// --- the gap ---

void TVorEditStorageMem::MoveGapTo(int32_t row) {
    if (row == gapStart_) return;
    if (gapLen_ == 0) {
        // no gap: rows and slots coincide up to the tail
        back_ -= row - gapStart_;
        gapStart_ = row;
    } else if (row < gapStart_) {
        const int32_t n = gapStart_ - row;
        MoveSlots(row, row + gapLen_, n);
        ClearSlots(row, std::min(n, gapLen_));
        gapStart_ = row;
        back_ += n;
    } else {
        const int32_t n = row - gapStart_;
        const int32_t source = gapStart_ + gapLen_;
        MoveSlots(source, gapStart_, n);
        const int32_t clearFrom = std::max(source, row);
        ClearSlots(clearFrom, source + n - clearFrom);
        gapStart_ = row;
        back_ -= n;
    }
    if (back_ == 0) {
        gapLen_ += tail_;
        tail_ = 0;
    }
}

void TVorEditStorageMem::MergeTail() {
    if (tail_ == 0) return;
    const int32_t backSlot = gapStart_ + gapLen_;
    MoveSlots(backSlot, backSlot + tail_, back_);
    ClearSlots(backSlot, std::min(tail_, back_));
    gapLen_ += tail_;
    tail_ = 0;
}

void TVorEditStorageMem::OpenZeroRows(int32_t row, int32_t count) {
    if (count <= 0) return;
    MoveGapTo(row);
    if (gapLen_ < count) MergeTail();
    gapStart_ += count;  // the gap's slots are zero already
    gapLen_ -= count;
}

void TVorEditStorageMem::DropRows(int32_t row, int32_t count) {
    if (count <= 0) return;
    MoveGapTo(row);
    ClearSlots(gapStart_ + gapLen_, count);
    gapLen_ += count;
    back_ -= count;
    if (back_ == 0) {
        gapLen_ += tail_;
        tail_ = 0;
    }
}

void TVorEditStorageMem::TruncateTo(int32_t rows) {
    const int32_t end = Materialised();
    if (rows >= end) return;
    if (rows >= gapStart_) {
        ClearSlots(rows + gapLen_, end - rows);
        tail_ += end - rows;
        back_ = rows - gapStart_;
        if (back_ == 0) {
            gapLen_ += tail_;
            tail_ = 0;
        }
    } else {
        ClearSlots(rows, gapStart_ - rows);
        ClearSlots(gapStart_ + gapLen_, back_);
        gapLen_ += gapStart_ - rows + back_ + tail_;
        gapStart_ = rows;
        back_ = 0;
        tail_ = 0;
    }
}

int32_t TVorEditStorageMem::Materialise(int32_t row) {
    const int32_t end = Materialised();
    if (row >= end) {
        // Every row in use gets its slot at once, so that rows next to each
        // other stay next to each other up to the gap.
        const int32_t n = std::max(row + 1, count_) - end;
        if (back_ > 0 && tail_ >= n) {
            back_ += n;  // the tail's slots follow the last row and are zero
            tail_ -= n;
        } else {
            OpenZeroRows(end, n);
        }
    }
    return SlotOf(row);
}

void TVorEditStorageMem::CloseGap() { MoveGapTo(Materialised()); }

// Logical rows below Materialised(), moved run by run so that each run is
// contiguous in the block on both sides.
void TVorEditStorageMem::MoveRows(int32_t from, int32_t to, int32_t count) {
    if (to < from) {
        for (int32_t i = 0; i < count;) {
            const int32_t s = from + i;
            const int32_t d = to + i;
            int32_t run = count - i;
            if (s < gapStart_) run = std::min(run, gapStart_ - s);
            if (d < gapStart_) run = std::min(run, gapStart_ - d);
            MoveSlots(SlotOf(s), SlotOf(d), run);
            i += run;
        }
    } else {
        for (int32_t i = count; i > 0;) {
            const int32_t s = from + i;  // exclusive ends
            const int32_t d = to + i;
            int32_t run = i;
            if (s > gapStart_) run = std::min(run, s - gapStart_);
            if (d > gapStart_) run = std::min(run, d - gapStart_);
            MoveSlots(SlotOf(s - run), SlotOf(d - run), run);
            i -= run;
        }
    }
}

void TVorEditStorageMem::ClearRows(int32_t from, int32_t count) {
    for (int32_t i = 0; i < count;) {
        const int32_t s = from + i;
        int32_t run = count - i;
        if (s < gapStart_) run = std::min(run, gapStart_ - s);
        ClearSlots(SlotOf(s), run);
        i += run;
    }
}

// --- the operations ---

void TVorEditStorageMem::SetCapacity(int32_t newCapacity) {
    if (newCapacity == capacity_) return;
    if (typedBlock_) ThrowBytesOfTypedRecords();
    DoSetCapacity(newCapacity);
}

void TVorEditStorageMem::DoSetCapacity(int32_t newCapacity) {
    if (newCapacity == capacity_) return;
    // A capacity below the count would leave rows in use outside the block.
    if (newCapacity < 0 || newCapacity < count_)
        throw ERangeError("Range check error: capacity " + std::to_string(newCapacity) + " for " +
                          std::to_string(count_) + " rows");
    CheckedNarrow<std::size_t>(static_cast<int64_t>(itemSize_) * newCapacity);
    CloseGap();
    // Only rows past the count can lie beyond a smaller capacity.
    if (newCapacity < Materialised()) TruncateTo(newCapacity);
    ResizeSlots(newCapacity);
    capacity_ = newCapacity;
    gapLen_ = capacity_ - gapStart_;
    back_ = 0;
    tail_ = 0;
}

void TVorEditStorageMem::SetCount(int32_t newCount) {
    if (newCount < 0 || newCount > capacity_)
        throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                          std::to_string(capacity_));
    // Rows past Materialised() read as zero and get their slots when used.
    count_ = newCount;
}

void TVorEditStorageMem::CheckMoveRange(int32_t from, int32_t to, int32_t count) const {
    if (count < 0 || (count > 0 && (from < 0 || to < 0 || static_cast<int64_t>(from) + count > capacity_ ||
                                    static_cast<int64_t>(to) + count > capacity_)))
        throw ERangeError("Range check error: move of " + std::to_string(count) + " rows from " +
                          std::to_string(from) + " to " + std::to_string(to) + " in a capacity of " +
                          std::to_string(capacity_));
}

void TVorEditStorageMem::Move(int32_t from, int32_t to, int32_t count) {
    CheckMoveRange(from, to, count);
    if (typedBlock_) ThrowBytesOfTypedRecords();
    DoMove(from, to, count);
}

void TVorEditStorageMem::DoMove(int32_t from, int32_t to, int32_t count) {
    CheckMoveRange(from, to, count);
    if (count == 0 || from == to) return;
    const int32_t end = from + count;
    // A run that takes every row from `from` to the count along (what
    // inserting and deleting rows do) shifts the rows behind the gap: rows
    // open or close at the gap and nothing else moves. A run whose
    // destination leaves rows between it and the source does not qualify.
    if (end >= count_ && from <= Materialised() && (to > from || to + count >= from)) {
        // Rows past the count behind the run are dropped here rather than
        // kept in place.
        if (end < Materialised()) TruncateTo(end);
        if (to > from)
            OpenZeroRows(from, to - from);
        else
            DropRows(to, from - to);
        return;
    }
    // Any other run: moved row by row range, then the source rows that the
    // destination does not cover are zeroed.
    const int32_t last = std::max(end, to + count) - 1;
    Materialise(last);
    MoveRows(from, to, count);
    if (to < from) {
        const int32_t k = std::min(count, from - to);
        ClearRows(end - k, k);
    } else {
        ClearRows(from, std::min(count, to - from));
    }
}

void TVorEditStorageMem::InsertRows(int32_t index, int32_t count) {
    if (index < 0 || index > count_ || count < 0) ListIndexOutOfBounds(index);
    const int64_t needed = static_cast<int64_t>(count_) + count;
    // Eight rows beyond what is needed, not a factor: typing at the end of a
    // long text reallocates every eighth line.
    if (capacity_ < needed) SetCapacity(CheckedNarrow<int32_t>(needed + 8));
    if (index < count_) Move(index, index + count, count_ - index);
    SetCount(count_ + count);
}

void TVorEditStorageMem::DeleteRows(int32_t index, int32_t count) {
    if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > count_) ListIndexOutOfBounds(index);
    const int32_t after = count_ - (index + count);
    if (after > 0) Move(index + count, index, after);
    SetCount(count_ - count);
    // Shrink once per deletion, by half the remaining count, and only when a
    // capacity above 16 is less than half in use.
    if (capacity_ > 16 && 2 * static_cast<int64_t>(count_) < capacity_) SetCapacity(capacity_ - count_ / 2);
}

void* TVorEditStorageMem::Memory() {
    CloseGap();
    return memory_;
}

const void* TVorEditStorageMem::Memory() const {
    // Closing the gap changes no row's contents.
    const_cast<TVorEditStorageMem*>(this)->CloseGap();
    return memory_;
}

std::byte* TVorEditStorageMem::ItemPointer(int32_t index) {
    CheckIndex(index, count_);
    const int32_t slot = Materialise(index);
    return memory_ == nullptr ? nullptr : memory_ + static_cast<int64_t>(slot) * itemSize_;
}

const std::byte* TVorEditStorageMem::ItemPointer(int32_t index) const {
    return const_cast<TVorEditStorageMem*>(this)->ItemPointer(index);
}

void TVorEditStorageMem::PrepareRowsForWriting() {
#if defined(MADV_POPULATE_WRITE)
    if (!mapped_ || typedBlock_ || memory_ == nullptr || count_ <= 0) return;
    // The slots up to the last row's (the gap, where it lies among them, too).
    const int64_t bytes = static_cast<int64_t>(itemSize_) * (static_cast<int64_t>(Materialise(count_ - 1)) + 1);
    madvise(memory_, MappedLength(bytes), MADV_POPULATE_WRITE);
#endif
}

void TVorEditStorageMem::ListIndexOutOfBounds(int32_t index) {
    // Kept letter for letter ("stringlist" in one word): callers compare it.
    throw EVorEditStorageMem("Invalid stringlist index " + std::to_string(index));
}

void TVorEditStorageMem::UseTypedBlock(int32_t itemSize) {
    if (capacity_ != 0) throw std::logic_error("a storage turns typed before its first allocation only");
    typedBlock_ = true;
    itemSize_ = itemSize;
}

// ---------------------------------------------------------------------------
// TVorManagedStorageMem

void TVorManagedStorageMem::LineTextChanged(int32_t /*index*/, int32_t /*count*/) {}
void TVorManagedStorageMem::InsertedLines(int32_t /*index*/, int32_t /*count*/) {}
void TVorManagedStorageMem::DeletedLines(int32_t /*index*/, int32_t /*count*/) {}

// ---------------------------------------------------------------------------
// TVorManagedStorageMemList

int32_t TVorManagedStorageMemList::FindKey(const void* key) const {
    for (auto i = static_cast<int32_t>(keys_.size()) - 1; i >= 0; --i)
        if (keys_[static_cast<std::size_t>(i)] == key) return i;
    return -1;
}

TVorManagedStorageMem* TVorManagedStorageMemList::GetStorage(const void* key) const {
    const int32_t i = FindKey(key);
    return i < 0 ? nullptr : storages_[static_cast<std::size_t>(i)];
}

void TVorManagedStorageMemList::SetStorage(const void* key, TVorManagedStorageMem* storage) {
    const int32_t i = FindKey(key);
    if (i >= 0) {
        if (storage != nullptr) {
            storages_[static_cast<std::size_t>(i)] = storage;
        } else {
            storages_.erase(storages_.begin() + i);
            keys_.erase(keys_.begin() + i);
        }
    } else if (storage != nullptr) {
        keys_.reserve(keys_.size() + 1);
        storages_.push_back(storage);
        keys_.push_back(key);  // cannot throw after the reserve: both arrays stay in step
    }
}

// The fan-outs index afresh at every step, so that a hook that detaches a
// storage does not leave the loop on a stale position.
void TVorManagedStorageMemList::SetCapacity(int32_t capacity) {
    for (std::size_t i = 0; i < storages_.size(); ++i) storages_[i]->SetCapacity(capacity);
}

void TVorManagedStorageMemList::SetCount(int32_t count) {
    for (std::size_t i = 0; i < storages_.size(); ++i) storages_[i]->SetCount(count);
}

void TVorManagedStorageMemList::Move(int32_t from, int32_t to, int32_t count) {
    for (std::size_t i = 0; i < storages_.size(); ++i) storages_[i]->Move(from, to, count);
}

void TVorManagedStorageMemList::CallHook(THook hook, int32_t index, int32_t count) {
    if (muted_) return;
    if (holdCount_ > 0) {
        heldHooks_.push_back(THeldHook{hook, index, count});
        return;
    }
    TVorFirstError failure;
    for (std::size_t i = 0; i < storages_.size(); ++i) {
        TVorManagedStorageMem* storage = storages_[i];
        failure.Run([&] {
            switch (hook) {
                case THook::LineTextChanged: storage->LineTextChanged(index, count); break;
                case THook::InsertedLines: storage->InsertedLines(index, count); break;
                case THook::DeletedLines: storage->DeletedLines(index, count); break;
            }
        });
    }
    failure.Rethrow();
}

void TVorManagedStorageMemList::CallLineTextChanged(int32_t index, int32_t count) {
    CallHook(THook::LineTextChanged, index, count);
}

void TVorManagedStorageMemList::CallInsertedLines(int32_t index, int32_t count) {
    CallHook(THook::InsertedLines, index, count);
}

void TVorManagedStorageMemList::CallDeletedLines(int32_t index, int32_t count) {
    CallHook(THook::DeletedLines, index, count);
}

bool TVorManagedStorageMemList::AllTakeAppendedRuns() const {
    return std::all_of(storages_.begin(), storages_.end(),
                       [](const TVorManagedStorageMem* storage) { return storage->TakesAppendedRuns(); });
}

void TVorManagedStorageMemList::TellAppendedRun(int32_t first, int32_t count) {
    if (count <= 0) return;
    SetCount(first + count);
    CallInsertedLines(first, count);
    CallLineTextChanged(first, count);
}

void TVorManagedStorageMemList::ReleaseHooks() {
    if (holdCount_ <= 0) return;
    if (--holdCount_ > 0) return;
    // A hook may edit again and queue anew: take the queue first.
    std::vector<THeldHook> held = std::move(heldHooks_);
    heldHooks_.clear();
    TVorFirstError failure;
    for (const THeldHook& h : held) failure.Run([&] { CallHook(h.hook, h.index, h.count); });
    failure.Rethrow();
}

TVorManagedStorageMem* TVorManagedStorageMemList::Storages(int32_t index) const {
    CheckIndex(index, storages_.size());
    return storages_[static_cast<std::size_t>(index)];
}

const void* TVorManagedStorageMemList::Keys(int32_t index) const {
    CheckIndex(index, keys_.size());
    return keys_[static_cast<std::size_t>(index)];
}

}  // namespace vor
