#include "text/edit_storage_mem.h"

#include <cstdlib>
#include <cstring>
#include <new>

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
    fItemSize = itemSize;
}

TVorEditStorageMem::~TVorEditStorageMem() {
    // A typed descendant's array is gone by now; only our own block is freed.
    if (!fTypedBlock) std::free(fMemory);
}

int32_t TVorEditStorageMem::GetItemSize() const { return 0; }

void TVorEditStorageMem::SetItemSize(int32_t size) {
    if (fCapacity != 0) throw std::runtime_error("Not allowe dto change ItemSize");
    if (size < 0) throw ERangeError("Range check error: negative item size");
    if (fTypedBlock && size != fItemSize) throw std::logic_error("the item size of a typed storage is its record's");
    fItemSize = size;
}

void TVorEditStorageMem::SetCapacity(int32_t newCapacity) {
    if (newCapacity == fCapacity) return;
    if (fTypedBlock) ThrowBytesOfTypedRecords();
    // A capacity below the count would leave rows in use outside the block.
    if (newCapacity < 0 || newCapacity < fCount)
        throw ERangeError("Range check error: capacity " + std::to_string(newCapacity) + " for " +
                          std::to_string(fCount) + " rows");
    const int64_t oldBytes = static_cast<int64_t>(fItemSize) * fCapacity;
    const int64_t newBytes = static_cast<int64_t>(fItemSize) * newCapacity;
    if (newBytes == 0) {
        std::free(fMemory);
        fMemory = nullptr;
    } else {
        void* block = std::realloc(fMemory, CheckedNarrow<std::size_t>(newBytes));
        if (block == nullptr) throw std::bad_alloc();
        fMemory = static_cast<std::byte*>(block);
        if (newBytes > oldBytes)
            std::memset(fMemory + oldBytes, 0, static_cast<std::size_t>(newBytes - oldBytes));
    }
    fCapacity = newCapacity;
}

void TVorEditStorageMem::SetCount(int32_t newCount) {
    if (newCount < 0 || newCount > fCapacity)
        throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                          std::to_string(fCapacity));
    fCount = newCount;
}

void TVorEditStorageMem::CheckMoveRange(int32_t from, int32_t to, int32_t count) const {
    if (count < 0 || (count > 0 && (from < 0 || to < 0 || static_cast<int64_t>(from) + count > fCapacity ||
                                    static_cast<int64_t>(to) + count > fCapacity)))
        throw ERangeError("Range check error: move of " + std::to_string(count) + " rows from " +
                          std::to_string(from) + " to " + std::to_string(to) + " in a capacity of " +
                          std::to_string(fCapacity));
}

void TVorEditStorageMem::Move(int32_t from, int32_t to, int32_t count) {
    CheckMoveRange(from, to, count);
    if (fTypedBlock) ThrowBytesOfTypedRecords();
    if (count == 0 || from == to || fItemSize == 0) return;
    const int64_t size = fItemSize;
    std::memmove(fMemory + to * size, fMemory + from * size, static_cast<std::size_t>(count * size));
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
    std::memset(fMemory + zeroFrom * size, 0, static_cast<std::size_t>(zeroCount * size));
}

void TVorEditStorageMem::InsertRows(int32_t index, int32_t count) {
    if (index < 0 || index > fCount || count < 0) ListIndexOutOfBounds(index);
    const int64_t needed = static_cast<int64_t>(fCount) + count;
    // Eight rows beyond what is needed, not a factor: typing at the end of a
    // long text reallocates every eighth line.
    if (fCapacity < needed) SetCapacity(CheckedNarrow<int32_t>(needed + 8));
    if (index < fCount) Move(index, index + count, fCount - index);
    SetCount(fCount + count);
}

void TVorEditStorageMem::DeleteRows(int32_t index, int32_t count) {
    if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > fCount) ListIndexOutOfBounds(index);
    const int32_t after = fCount - (index + count);
    if (after > 0) Move(index + count, index, after);
    SetCount(fCount - count);
    // Shrink once per deletion, by half the remaining count, and only when a
    // capacity above 16 is less than half in use.
    if (fCapacity > 16 && 2 * static_cast<int64_t>(fCount) < fCapacity) SetCapacity(fCapacity - fCount / 2);
}

std::byte* TVorEditStorageMem::ItemPointer(int32_t index) {
    CheckIndex(index, fCount);
    return fMemory == nullptr ? nullptr : fMemory + static_cast<int64_t>(index) * fItemSize;
}

const std::byte* TVorEditStorageMem::ItemPointer(int32_t index) const {
    CheckIndex(index, fCount);
    return fMemory == nullptr ? nullptr : fMemory + static_cast<int64_t>(index) * fItemSize;
}

void TVorEditStorageMem::ListIndexOutOfBounds(int32_t index) {
    throw EVorEditStorageMem("Invalid stringlist index " + std::to_string(index));
}

void TVorEditStorageMem::UseTypedBlock(int32_t itemSize) {
    if (fCapacity != 0) throw std::logic_error("a storage turns typed before its first allocation only");
    fTypedBlock = true;
    fItemSize = itemSize;
}

void TVorEditStorageMem::SetTypedBlock(void* memory, int32_t capacity) {
    if (!fTypedBlock) throw std::logic_error("SetTypedBlock needs UseTypedBlock first");
    fMemory = static_cast<std::byte*>(memory);
    fCapacity = capacity;
}

// ---------------------------------------------------------------------------
// TVorManagedStorageMem

void TVorManagedStorageMem::LineTextChanged(int32_t /*index*/, int32_t /*count*/) {}
void TVorManagedStorageMem::InsertedLines(int32_t /*index*/, int32_t /*count*/) {}
void TVorManagedStorageMem::DeletedLines(int32_t /*index*/, int32_t /*count*/) {}

// ---------------------------------------------------------------------------
// TVorManagedStorageMemList

int32_t TVorManagedStorageMemList::FindKey(const void* key) const {
    for (auto i = static_cast<int32_t>(fKeys.size()) - 1; i >= 0; --i)
        if (fKeys[static_cast<std::size_t>(i)] == key) return i;
    return -1;
}

TVorManagedStorageMem* TVorManagedStorageMemList::GetStorage(const void* key) const {
    const int32_t i = FindKey(key);
    return i < 0 ? nullptr : fStorages[static_cast<std::size_t>(i)];
}

void TVorManagedStorageMemList::SetStorage(const void* key, TVorManagedStorageMem* storage) {
    const int32_t i = FindKey(key);
    if (i >= 0) {
        if (storage != nullptr) {
            fStorages[static_cast<std::size_t>(i)] = storage;
        } else {
            fStorages.erase(fStorages.begin() + i);
            fKeys.erase(fKeys.begin() + i);
        }
    } else if (storage != nullptr) {
        fKeys.reserve(fKeys.size() + 1);
        fStorages.push_back(storage);
        fKeys.push_back(key);  // cannot throw after the reserve: both arrays stay in step
    }
}

// The fan-outs index afresh at every step, so that a hook that detaches a
// storage does not leave the loop on a stale position.
void TVorManagedStorageMemList::SetCapacity(int32_t capacity) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->SetCapacity(capacity);
}

void TVorManagedStorageMemList::SetCount(int32_t count) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->SetCount(count);
}

void TVorManagedStorageMemList::Move(int32_t from, int32_t to, int32_t count) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->Move(from, to, count);
}

void TVorManagedStorageMemList::CallLineTextChanged(int32_t index, int32_t count) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->LineTextChanged(index, count);
}

void TVorManagedStorageMemList::CallInsertedLines(int32_t index, int32_t count) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->InsertedLines(index, count);
}

void TVorManagedStorageMemList::CallDeletedLines(int32_t index, int32_t count) {
    for (std::size_t i = 0; i < fStorages.size(); ++i) fStorages[i]->DeletedLines(index, count);
}

TVorManagedStorageMem* TVorManagedStorageMemList::Storages(int32_t index) const {
    CheckIndex(index, fStorages.size());
    return fStorages[static_cast<std::size_t>(index)];
}

const void* TVorManagedStorageMemList::Keys(int32_t index) const {
    CheckIndex(index, fKeys.size());
    return fKeys[static_cast<std::size_t>(index)];
}

}  // namespace vor
