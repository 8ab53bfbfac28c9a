#pragma once
// Per-line storages: arrays of one small record per line, kept in step with
// the lines of a line store.
//
// TVorEditStorageMem is the untyped base. It keeps the count and capacity
// with fixed growth and shrink rules (InsertRows grows to eight rows more
// than needed; DeleteRows shrinks once by half the remaining count when less
// than half of more than 16 rows is in use) and, for plain records, one block
// of raw bytes that is reallocated, moved and zero-filled as bytes. The free
// rows of the block form a gap that sits where rows were last inserted or
// deleted: a move that shifts every row from some row to the count (what
// InsertRows and DeleteRows do) only moves the gap there, so changes near
// the last one cost what they change, not the number of rows. Rows past the
// count keep what was stored in them until rows are inserted or deleted
// before the count; then they read as zero.
//
// Records that own resources (strings, arrays) must never be moved as bytes:
// TVorEditStorageMemT<Record> keeps them in a typed array and moves them with
// std::move; vacated rows are value-initialised (Record{}). It overrides the
// block operations (SetCapacity, SetCount, Move), so the count and capacity
// rules of the base stay the same for both kinds.
//
// TVorManagedStorageMem adds the hooks through which a line store tells an
// attached storage about inserted, deleted and changed lines, and
// TVorManagedStorageMemList is a line store's list of attached storages by
// owner key.
//
// Virtual calls from constructors do not dispatch in C++: a storage gets its
// item size as a constructor argument, or through Create<T>(), which asks the
// virtual GetItemSize() after construction.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/range_error.h"
#include "text/large_pages.h"

namespace vor {

// Raised for a row index outside the storage ("Invalid stringlist index %d").
// It is a range error, so callers that catch ERangeError see it as well.
class EVorEditStorageMem : public ERangeError {
public:
    explicit EVorEditStorageMem(const std::string& message) : ERangeError(message) {}
};

class TVorEditStorageMem : public TVorObject {
public:
    // itemSize: bytes per record (0 or more); the capacity starts at 0.
    explicit TVorEditStorageMem(int32_t itemSize = 0);
    ~TVorEditStorageMem() override;

    // Constructs T, then takes the item size from T's GetItemSize() when the
    // constructor left it at 0.
    template <class T, class... Args>
    static std::unique_ptr<T> Create(Args&&... args) {
        static_assert(std::is_base_of_v<TVorEditStorageMem, T>);
        auto storage = std::make_unique<T>(std::forward<Args>(args)...);
        if (storage->ItemSize() == 0) storage->SetItemSize(storage->GetItemSize());
        return storage;
    }

    // The record size a class wants; 0 here. Only Create() asks it.
    virtual int32_t GetItemSize() const;

    // Sets the record size; only while the capacity is 0, else throws
    // std::runtime_error "Not allowe dto change ItemSize". A typed storage's
    // size is fixed to its record: another size throws std::logic_error.
    void SetItemSize(int32_t size);

    // Reallocates to newCapacity records; gained records are zero; the count
    // is not touched. Throws ERangeError for a negative capacity, for one
    // below the count, or for a block too large.
    virtual void SetCapacity(int32_t newCapacity);
    // Sets the count and nothing else. Throws ERangeError outside
    // 0 .. capacity.
    virtual void SetCount(int32_t newCount);
    // Moves `count` records from row `from` to row `to` (overlap-safe) and
    // zeroes the source rows that the destination does not cover. Both runs
    // must lie inside 0 .. capacity, else ERangeError.
    virtual void Move(int32_t from, int32_t to, int32_t count);
    // Opens `count` rows at `index` (0 .. Count()). The capacity grows to
    // Count() + count + 8 when too small. Opened rows below the old count are
    // zero; rows past it hold what the block held there.
    virtual void InsertRows(int32_t index, int32_t count);
    // Removes `count` rows at `index`; the run must lie inside 0 .. Count().
    virtual void DeleteRows(int32_t index, int32_t count);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t ItemSize() const { return itemSize_; }
    // The block of Capacity() records in row order; nullptr while the
    // capacity is 0. Asking for it closes the gap (see below), which costs
    // the distance from the gap to the end of the rows.
    void* Memory();
    const void* Memory() const;
    // The bytes of row `index` (0 .. Count() - 1, else ERangeError). Valid
    // until the rows or the capacity change.
    std::byte* ItemPointer(int32_t index);
    const std::byte* ItemPointer(int32_t index) const;

    // Makes the pages of the rows in use present now, in one call: a caller
    // about to write every row (a highlighter's first scan of a large text)
    // saves a page fault for every page. Only a large raw block has pages of
    // its own; for any other this does nothing, and so does a system that
    // does not know the request.
    void PrepareRowsForWriting();

    // Where the gap lies: rows from here on sit after it in the block. For
    // tests and measurements.
    int32_t GapPosition() const { return gapStart_; }

protected:
    // Throws EVorEditStorageMem "Invalid stringlist index <index>".
    [[noreturn]] static void ListIndexOutOfBounds(int32_t index);

    // The rows are kept in one block with a gap at the place of the last
    // insertion or deletion: opening or closing rows there moves nothing
    // else, and moving the gap costs the distance it moves. Block layout, in
    // slots: rows 0 .. gapStart-1, the gap (gapLen slots), the rows from
    // gapStart on (back slots), then a tail of free slots. Rows from
    // Materialised() on are not in the block and read as zero; every free
    // slot (gap and tail) holds a zero record.
    //
    // Descendants that keep their records themselves (typed records) move and
    // clear slots through these three; the raw storage works on bytes.
    // MoveSlots: overlap-safe; the caller clears the source slots after.
    virtual void MoveSlots(int32_t from, int32_t to, int32_t count);
    virtual void ClearSlots(int32_t at, int32_t count);
    // Called with the rows in order from slot 0 and every later slot zero:
    // reallocates to newCapacity slots, gained slots zero.
    virtual void ResizeSlots(int32_t newCapacity);

    // The layout operations that SetCapacity and Move use (a typed storage
    // calls them from its overrides).
    void DoSetCapacity(int32_t newCapacity);
    void DoMove(int32_t from, int32_t to, int32_t count);

    // Rows 0 .. Materialised() - 1 have slots in the block.
    int32_t Materialised() const { return gapStart_ + back_; }
    // The slot of a row below Materialised().
    int32_t SlotOf(int32_t row) const { return row < gapStart_ ? row : row + gapLen_; }
    // The slot of row `row` (below the capacity), giving rows up to it
    // their slots first.
    int32_t Materialise(int32_t row);
    // Puts the rows in order from slot 0 (the gap moves to their end).
    void CloseGap();
    // Rows from `rows` on lose their slots (they are cleared and read as
    // zero again).
    void ForgetRowsFrom(int32_t rows) { TruncateTo(rows); }
    // The bytes of a slot (raw storages).
    std::byte* SlotPointer(int32_t slot) { return memory_ + static_cast<int64_t>(slot) * itemSize_; }
    const std::byte* SlotPointer(int32_t slot) const { return memory_ + static_cast<int64_t>(slot) * itemSize_; }
    // Raw storages whose records may need more bytes later (a list of
    // indices that outgrew their width): every record gets newItemSize bytes,
    // its old bytes first and the added ones zero; rows, gap and capacity
    // stay. The whole block is copied once. A smaller size or a typed
    // storage throws std::logic_error.
    void WidenItems(int32_t newItemSize);

    // For typed descendants: from now on the base never touches the block as
    // bytes; SetTypedBlock reports the typed array's data after each
    // reallocation.
    void UseTypedBlock(int32_t itemSize);
    void SetTypedBlock(void* memory) { memory_ = static_cast<std::byte*>(memory); }
    bool HasTypedBlock() const { return typedBlock_; }
    // Checks that rows from .. from + count - 1 and to .. to + count - 1 lie
    // inside the capacity (ERangeError otherwise).
    void CheckMoveRange(int32_t from, int32_t to, int32_t count) const;
    // Sets the count field only.
    void StoreCount(int32_t newCount) { count_ = newCount; }

private:
    void MoveGapTo(int32_t row);
    void MergeTail();
    void OpenZeroRows(int32_t row, int32_t count);
    void DropRows(int32_t row, int32_t count);
    void TruncateTo(int32_t rows);
    void MoveRows(int32_t from, int32_t to, int32_t count);
    void ClearRows(int32_t from, int32_t count);

    int32_t itemSize_ = 0;
    std::byte* memory_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool typedBlock_ = false;
    bool mapped_ = false;  // a large raw block has pages of its own
    // layout (see above); capacity = gapStart + gapLen + back + tail
    int32_t gapStart_ = 0;
    int32_t gapLen_ = 0;
    int32_t back_ = 0;
    int32_t tail_ = 0;
};

// A storage that a line store can attach: it is told after lines were
// inserted or deleted and after line texts changed. All hooks are empty here.
class TVorManagedStorageMem : public TVorEditStorageMem {
public:
    using TVorEditStorageMem::TVorEditStorageMem;

    // The texts of lines index .. index + count - 1 changed.
    virtual void LineTextChanged(int32_t index, int32_t count);
    // `count` lines were inserted at index; the rows are already open.
    virtual void InsertedLines(int32_t index, int32_t count);
    // `count` lines at index were deleted; the rows are already removed.
    virtual void DeletedLines(int32_t index, int32_t count);
    // Whether lines appended one by one (the count raised by one, then
    // InsertedLines and LineTextChanged for the new line) may be told as one
    // run instead: the count raised once, each hook called once for all of
    // them. True where the hooks treat a run as its lines one by one. Base:
    // false.
    virtual bool TakesAppendedRuns() const { return false; }
};

// Typed records kept in an array of Record and moved with std::move, never as
// bytes; vacated and dropped rows become Record{}. Base is TVorEditStorageMem
// or TVorManagedStorageMem (see TVorManagedStorageMemT).
template <class Record, class Base = TVorEditStorageMem>
class TVorEditStorageMemT : public Base {
    static_assert(std::is_base_of_v<TVorEditStorageMem, Base>);
    static_assert(std::is_default_constructible_v<Record> && std::is_move_assignable_v<Record> &&
                      std::is_move_constructible_v<Record>,
                  "records must be default-constructible and movable");
    static_assert(sizeof(Record) <= 0x7FFFFFFF);

public:
    TVorEditStorageMemT() : Base(static_cast<int32_t>(sizeof(Record))) {
        this->UseTypedBlock(static_cast<int32_t>(sizeof(Record)));
    }

    int32_t GetItemSize() const override { return static_cast<int32_t>(sizeof(Record)); }

    void SetCapacity(int32_t newCapacity) override { this->DoSetCapacity(newCapacity); }

    // Rows dropped by a smaller count release what they hold (they become
    // Record{}), so no string outlives its line.
    void SetCount(int32_t newCount) override {
        if (newCount < 0 || newCount > this->Capacity())
            throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                              std::to_string(this->Capacity()));
        const int32_t end = std::min(this->Count(), this->Materialised());
        for (int32_t i = newCount; i < end; ++i) items_[static_cast<std::size_t>(this->SlotOf(i))] = Record{};
        this->StoreCount(newCount);
    }

    void Move(int32_t from, int32_t to, int32_t count) override { this->DoMove(from, to, count); }

    // Row `index` (0 .. Count() - 1, else ERangeError).
    Record& Item(int32_t index) {
        CheckIndex(index, this->Count());
        return items_[static_cast<std::size_t>(this->Materialise(index))];
    }
    const Record& Item(int32_t index) const {
        CheckIndex(index, this->Count());
        if (index >= this->Materialised()) return Zero();
        return items_[static_cast<std::size_t>(this->SlotOf(index))];
    }
    Record& operator[](int32_t index) { return Item(index); }
    const Record& operator[](int32_t index) const { return Item(index); }

protected:
    void MoveSlots(int32_t from, int32_t to, int32_t count) override {
        auto first = items_.begin() + from;
        if (to < from)
            std::move(first, first + count, items_.begin() + to);
        else
            std::move_backward(first, first + count, items_.begin() + to + count);
    }
    void ClearSlots(int32_t at, int32_t count) override {
        for (auto it = items_.begin() + at, end = it + count; it != end; ++it) *it = Record{};
    }
    void ResizeSlots(int32_t newCapacity) override {
        const auto n = static_cast<std::size_t>(newCapacity);
        if (n > items_.size()) {
            items_.reserve(n);  // exactly n: resize alone would grow by a factor
            // The gained rows are all written right away: their pages come
            // in one call rather than a trap each.
            MakePagesPresent(items_.data() + items_.size(), (n - items_.size()) * sizeof(Record));
            items_.resize(n);  // gained rows are Record{}
        } else {
            items_.resize(n);
            items_.shrink_to_fit();
        }
        this->SetTypedBlock(newCapacity == 0 ? nullptr : static_cast<void*>(items_.data()));
    }

private:
    static const Record& Zero() {
        static const Record zero{};
        return zero;
    }

    std::vector<Record> items_;  // size() == Capacity()
};

template <class Record>
using TVorManagedStorageMemT = TVorEditStorageMemT<Record, TVorManagedStorageMem>;

// Typed access to the raw-bytes block, for plain records only: rows are
// moved as bytes and vacated rows are all-zero bytes.
template <class Record, class Base = TVorEditStorageMem>
class TVorEditStorageMemPod : public Base {
    static_assert(std::is_base_of_v<TVorEditStorageMem, Base>);
    static_assert(std::is_trivially_copyable_v<Record>,
                  "records that own resources need TVorEditStorageMemT (moved with std::move)");
    static_assert(alignof(Record) <= alignof(std::max_align_t));
    static_assert(sizeof(Record) <= 0x7FFFFFFF);

public:
    TVorEditStorageMemPod() : Base(static_cast<int32_t>(sizeof(Record))) {}

    int32_t GetItemSize() const override { return static_cast<int32_t>(sizeof(Record)); }

    // Row `index` (0 .. Count() - 1, else ERangeError). The item size must
    // still be the record's.
    Record& Item(int32_t index) {
        CheckRecordSize();
        return *reinterpret_cast<Record*>(this->ItemPointer(index));
    }
    const Record& Item(int32_t index) const {
        CheckRecordSize();
        return *reinterpret_cast<const Record*>(this->ItemPointer(index));
    }
    Record& operator[](int32_t index) { return Item(index); }
    const Record& operator[](int32_t index) const { return Item(index); }

private:
    void CheckRecordSize() const {
        if (this->ItemSize() != static_cast<int32_t>(sizeof(Record)))
            throw std::logic_error("item size differs from the record size");
    }
};

template <class Record>
using TVorManagedStorageMemPod = TVorEditStorageMemPod<Record, TVorManagedStorageMem>;

// The storages attached to one line array, each under its owner's key (an
// object's or a class's identity). The list does not own the storages.
class TVorManagedStorageMemList : public TVorObject {
public:
    // The storage under key, or nullptr.
    TVorManagedStorageMem* GetStorage(const void* key) const;
    // Attaches, replaces in place, or (with nullptr) detaches the storage of
    // key; detaching keeps the attach order of the others. Frees nothing.
    void SetStorage(const void* key, TVorManagedStorageMem* storage);

    // Fan-out to every attached storage, first attached to last.
    void SetCapacity(int32_t capacity);
    void SetCount(int32_t count);
    void Move(int32_t from, int32_t to, int32_t count);
    // Each storage's hook is called, also when an earlier one threw; the
    // first exception passes on afterwards. While hooks are held, the calls
    // are queued instead.
    void CallLineTextChanged(int32_t index, int32_t count);
    void CallInsertedLines(int32_t index, int32_t count);
    void CallDeletedLines(int32_t index, int32_t count);
    // Whether every attached storage takes appended lines as one run.
    bool AllTakeAppendedRuns() const;
    // Lines first .. first + count - 1 were appended at the end, told as one
    // run: the count, then InsertedLines and LineTextChanged for the run.
    void TellAppendedRun(int32_t first, int32_t count);

    // Holding the hooks: the line store holds them while an edit operation
    // changes the rows, so that no hook runs before the change is complete
    // and its undo item recorded. Holds nest; ReleaseHooks at the outermost
    // level makes the queued calls in their order (all of them, the first
    // exception passing on afterwards).
    void HoldHooks() { ++holdCount_; }
    void ReleaseHooks();
    bool HooksHeld() const { return holdCount_ > 0; }
    // From now on no hook is called or queued: an owner that is being
    // destroyed empties its rows without calling its storages' owners.
    void MuteHooks() { muted_ = true; }

    int32_t Count() const { return static_cast<int32_t>(storages_.size()); }
    // Entry i in attach order (0 .. Count() - 1, else ERangeError).
    TVorManagedStorageMem* Storages(int32_t index) const;
    const void* Keys(int32_t index) const;

private:
    int32_t FindKey(const void* key) const;

    enum class THook : uint8_t { LineTextChanged, InsertedLines, DeletedLines };
    struct THeldHook {
        THook hook;
        int32_t index;
        int32_t count;
    };
    void CallHook(THook hook, int32_t index, int32_t count);

    std::vector<TVorManagedStorageMem*> storages_;
    std::vector<const void*> keys_;
    int32_t holdCount_ = 0;
    bool muted_ = false;
    std::vector<THeldHook> heldHooks_;
};

}  // namespace vor
