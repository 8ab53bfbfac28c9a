#include "text/edit_storage_mem.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/first_error.h"

namespace vor {

namespace {

[[noreturn]] void ThrowBytesOfTypedRecords() {
    throw std::logic_error("records of a typed storage are never moved as bytes");
}

}  // namespace

// ---------------------------------------------------------------------------
// TVorEditStorageMem

TVorEditStorageMem::TVorEditStorageMem(int32_t itemSize) {
    if (itemSize < 0) throw ERangeError("Range check error: negative item size");
    itemSize_ = itemSize;
}

TVorEditStorageMem::~TVorEditStorageMem() {
    // A typed descendant's array is gone by now; only our own block is freed.
    if (!typedBlock_) std::free(memory_);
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

void TVorEditStorageMem::SetCapacity(int32_t newCapacity) {
    if (newCapacity == capacity_) return;
    if (typedBlock_) ThrowBytesOfTypedRecords();
    // A capacity below the count would leave rows in use outside the block.
    if (newCapacity < 0 || newCapacity < count_)
        throw ERangeError("Range check error: capacity " + std::to_string(newCapacity) + " for " +
                          std::to_string(count_) + " rows");
    const int64_t oldBytes = static_cast<int64_t>(itemSize_) * capacity_;
    const int64_t newBytes = static_cast<int64_t>(itemSize_) * newCapacity;
    if (newBytes == 0) {
        std::free(memory_);
        memory_ = nullptr;
    } else {
        void* block = std::realloc(memory_, CheckedNarrow<std::size_t>(newBytes));
        if (block == nullptr) throw std::bad_alloc();
        memory_ = static_cast<std::byte*>(block);
        if (newBytes > oldBytes)
            std::memset(memory_ + oldBytes, 0, static_cast<std::size_t>(newBytes - oldBytes));
    }
    capacity_ = newCapacity;
}

void TVorEditStorageMem::SetCount(int32_t newCount) {
    if (newCount < 0 || newCount > capacity_)
        throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                          std::to_string(capacity_));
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
    if (count == 0 || from == to || itemSize_ == 0) return;
    const int64_t size = itemSize_;
    std::memmove(memory_ + to * size, memory_ + from * size, static_cast<std::size_t>(count * size));
    // Zero the rows of the source run that the destination does not cover,
    // so that no record is left in the block twice.
    int32_t zeroFrom;
    int32_t zeroCount;
    if (to < from) {
        zeroCount = count < from - to ? count : from - to;
        zeroFrom = from + count - zeroCount;
    } else {
        zeroCount = count < to - from ? count : to - from;
        zeroFrom = from;
    }
    std::memset(memory_ + zeroFrom * size, 0, static_cast<std::size_t>(zeroCount * size));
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

std::byte* TVorEditStorageMem::ItemPointer(int32_t index) {
    CheckIndex(index, count_);
    return memory_ == nullptr ? nullptr : memory_ + static_cast<int64_t>(index) * itemSize_;
}

const std::byte* TVorEditStorageMem::ItemPointer(int32_t index) const {
    CheckIndex(index, count_);
    return memory_ == nullptr ? nullptr : memory_ + static_cast<int64_t>(index) * itemSize_;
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

void TVorEditStorageMem::SetTypedBlock(void* memory, int32_t capacity) {
    if (!typedBlock_) throw std::logic_error("SetTypedBlock needs UseTypedBlock first");
    memory_ = static_cast<std::byte*>(memory);
    capacity_ = capacity;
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
