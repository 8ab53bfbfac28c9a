#pragma once
// Undo and redo bookkeeping: items, the groups that make one undoable step,
// and the list of groups with its block nesting, lock, maximum, merging of
// consecutive steps and the two markers (unmodified and saved) from which the
// line store decides whether the text counts as modified.
//
// A line store owns two lists of this class: the undo list, which receives
// the items of ordinary edits, and the redo list, which receives the items
// recorded while undoing. Performing an item changes the text through the
// line store, which records the opposite item in the other list.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/method_list.h"
#include "base/object.h"

namespace vor {

// One recorded change. Concrete kinds (text items, trimmer items, the
// editor's caret and selection items) derive from it.
class TVorEditUndoItem : public TVorObject {
public:
    // Whether `other`, which is of the same dynamic class, holds the same
    // data. The base knows no data and answers false.
    virtual bool IsEqualContent(const TVorEditUndoItem& other) const;
    // A readable form of the item's data, for diagnostics only.
    virtual std::string DebugString() const;
    // True for items that only restore the caret (and selection) and change
    // no text.
    virtual bool IsCaretInfo() const;
    // Applies the item's inverse change through `caller`; answers whether it
    // could.
    virtual bool PerformUndo(TVorObject* caller) = 0;

    // Same dynamic class and IsEqualContent. A null `other` is never equal.
    bool IsEqual(const TVorEditUndoItem* other) const;
};

// One undoable step: its items in the order they were made, and the editor
// command number that made it (0 = none).
class TVorEditUndoGroup : public TVorObject {
public:
    using ItemPtr = std::unique_ptr<TVorEditUndoItem>;

    TVorEditUndoGroup() = default;
    ~TVorEditUndoGroup() override;

    // Appends `item`. Of consecutive caret items only the newest stays: a
    // caret item following a caret item replaces it. A null item is ignored.
    void Add(ItemPtr item);
    // Removes and returns the last item; null when the group is empty.
    ItemPtr PopItem();

    // The item at `index` (0-based, range checked); the group keeps it.
    TVorEditUndoItem* Items(int32_t index) const;
    int32_t Count() const { return count_; }
    // Length reserved for items (grows by max(10, capacity / 8)).
    int32_t Capacity() const { return capacity_; }
    uint16_t Reason() const { return reason_; }
    void SetReason(uint16_t reason) { reason_ = reason; }
    // A number that no other group of this process had (from 1 up): tells
    // whether the newest group is still the one a step created, where its
    // address could have been reused by a later group.
    uint64_t Serial() const { return serial_; }

    // True when some item is not caret info.
    bool HasUndoInfo() const;

    // Whether this closing group may be joined to `newest`, the newest group
    // of the list: always when `newest` is empty; otherwise both need the
    // same non-zero reason, this group must start with a caret item, and that
    // caret item must equal the last item of `newest`.
    bool CanMergeWith(const TVorEditUndoGroup& newest) const;
    // Joins `newest` in front of this group, dropping the shared caret item
    // (the last of `newest` and the first of this group); `newest` is left
    // empty. Follow with TransferTo(newest).
    void MergeWith(TVorEditUndoGroup& newest);
    // Hands the items and the reason over to `target` (which is cleared
    // first); this group is left empty with capacity 0 and keeps its reason.
    void TransferTo(TVorEditUndoGroup& target);

    // Inserts `item` right after the last item that is not caret info
    // (before trailing caret items), or first when there is none.
    void InsertAfterLastChange(ItemPtr item);
    // The last item that is not caret info, or null.
    TVorEditUndoItem* GetLastChange() const;
    // The same item, removed (the caller owns it); null when there is none.
    ItemPtr PopLastChange();

    // Frees the items from the last to the first and resets the reason to 0.
    // Without keepCapacity a capacity above 100 is cut back to 100.
    void Clear(bool keepCapacity);
    // Inserts `item` at `index` (0..Count, range checked).
    void Insert(int32_t index, ItemPtr item);
    // Frees and removes the item at `index` (range checked).
    void Delete(int32_t index);
    // newCapacity < 1: grow by max(10, capacity / 8); else make the capacity
    // at least newCapacity.
    void Grow(int32_t newCapacity);

private:
    void Reserve(int32_t capacity);

    std::vector<ItemPtr> items_;  // size() == count_
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    uint16_t reason_ = 0;
    uint64_t serial_ = NextSerial();

    // Single-threaded like every undo list.
    static uint64_t NextSerial() {
        static uint64_t last = 0;
        return ++last;
    }
};

class TVorEditUndoList;

// Handlers that may replace the caret item recorded at the outermost begin
// (isBegin true) and end of a block. Called from the most recently
// registered to the first.
class TVorEditUpdateCaretUndoProcList
    : public TVorMethodList<void(std::unique_ptr<TVorEditUndoItem>& item, bool isBegin)> {
public:
    void CallUndoUpdateCaretEvents(std::unique_ptr<TVorEditUndoItem>& item, bool isBegin) const {
        CallNotifyEvents(item, isBegin);
    }
};

// Called when a group was added or merged (sender: the list).
using TVorEditUndoAddedEvent = TVorMethod<void(TVorEditUndoList* sender)>;
// Asked for a new caret item at the outermost begin and end of a block; may
// answer null.
using TVorEditNeedCaretUndoEvent = TVorMethod<std::unique_ptr<TVorEditUndoItem>()>;

// The undo (or redo) list: groups oldest first, an open group that collects
// the items of the current block, and the markers.
class TVorEditUndoList : public TVorObject {
public:
    using ItemPtr = std::unique_ptr<TVorEditUndoItem>;
    using GroupPtr = std::unique_ptr<TVorEditUndoGroup>;

    static constexpr int32_t kDefaultMaxUndoActions = 1024;

    TVorEditUndoList();
    ~TVorEditUndoList() override;

    // Records `item`. While the list is locked the item is dropped unless
    // `force` is set. Outside a block it becomes a group of its own.
    void AddChange(ItemPtr item, bool force = false);
    // Adds `item` to the step made last (the open group when it holds a
    // change, else the newest group). Dropped when the list is locked or has
    // no step to append to.
    void AppendToLastChange(ItemPtr item);
    // The last non-caret item of the step made last, or null.
    TVorEditUndoItem* GetLastChange() const;
    // The same item, removed from its group (the caller owns it).
    ItemPtr PopLastChange();

    // Nested blocks; only the outermost pair forms a group. EndBlock without
    // a matching BeginBlock does nothing.
    void BeginBlock();
    void EndBlock();

    // Removes and returns the newest group (the caller owns it), or null.
    GroupPtr PopItem();
    // Puts a group back as the newest one, for an undo or redo that failed
    // part-way and keeps the items it did not perform. Markers, the maximum
    // and OnAddedUndo are left alone; a null group is ignored.
    void PushItem(GroupPtr group);
    // The newest group, kept in the list, or null.
    TVorEditUndoGroup* PeekItem() const;
    bool CanUndo() const { return !groups_.empty(); }
    // Frees every group and resets FullUndoImpossible and both markers; the
    // open group, block count and lock count stay.
    void Clear();

    void Lock() { ++lockCount_; }
    // Never goes below 0.
    void Unlock();
    bool IsLocked() const { return lockCount_ > 0; }

    // Tags the open group with `reason` unless it already carries one.
    void SetCurrentReason(uint16_t reason);
    // A negative value counts as 0. Trims at once.
    void SetMaxUndoActions(int32_t value);
    // The next closing group must not merge.
    void ForceGroupEnd() { forceGroupEnd_ = true; }

    void MarkTopAsUnmodified() { unmodifiedMarker_ = RealCount(); }
    void MarkTopAsSaved() { savedMarker_ = RealCount(); }
    bool IsTopMarkedAsUnmodified() const { return RealCount() == unmodifiedMarker_; }
    bool IsTopMarkedAsSaved() const { return RealCount() == savedMarker_; }
    bool UnModifiedMarkerExists() const { return unmodifiedMarker_ >= 0; }
    // True once a save happened, even if its state was dropped by the maximum.
    bool SavedMarkerExists() const { return savedMarker_ >= -1; }
    // The number of groups, plus one while a block is open whose open group
    // holds a change.
    int32_t RealCount() const;

    // Raw marker values: unmodified -1 = none; saved -2 = none, -1 = dropped.
    int32_t UnmodifiedMarker() const { return unmodifiedMarker_; }
    int32_t SavedMarker() const { return savedMarker_; }

    // The groups, oldest (0) to newest.
    int32_t GroupCount() const;
    TVorEditUndoGroup* Groups(int32_t index) const;
    // The group that collects the items of the open block. The undo/redo
    // driver sets its reason directly.
    TVorEditUndoGroup& OpenGroup() { return *openGroup_; }
    const TVorEditUndoGroup& OpenGroup() const { return *openGroup_; }
    int32_t BlockCount() const { return blockCount_; }
    int32_t LockCount() const { return lockCount_; }
    bool IsGroupEndForced() const { return forceGroupEnd_; }

    bool GroupUndo() const { return groupUndo_; }
    void SetGroupUndo(bool value) { groupUndo_ = value; }
    bool IsInsideRedo() const { return isInsideRedo_; }
    void SetIsInsideRedo(bool value) { isInsideRedo_ = value; }
    bool FullUndoImpossible() const { return fullUndoImpossible_; }
    int32_t MaxUndoActions() const { return maxUndoActions_; }

    const TVorEditUndoAddedEvent& OnAddedUndo() const { return onAddedUndo_; }
    void SetOnAddedUndo(TVorEditUndoAddedEvent handler) { onAddedUndo_ = std::move(handler); }
    const TVorEditNeedCaretUndoEvent& OnNeedCaretUndo() const { return onNeedCaretUndo_; }
    void SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent handler) { onNeedCaretUndo_ = std::move(handler); }

    TVorEditUpdateCaretUndoProcList& CaretUndoHandlers() { return *caretUndoHandlers_; }
    const TVorEditUpdateCaretUndoProcList& CaretUndoHandlers() const { return *caretUndoHandlers_; }

private:
    void TrimToMax();
    // The group that AppendToLastChange, GetLastChange and PopLastChange work
    // on, or null when there is no step to work on.
    TVorEditUndoGroup* LastChangeGroup() const;
    ItemPtr NeedCaretUndo(bool isBegin);
    void NotifyAdded();

    bool groupUndo_ = false;
    bool isInsideRedo_ = false;
    std::unique_ptr<TVorEditUndoGroup> openGroup_;
    int32_t blockCount_ = 0;
    bool fullUndoImpossible_ = false;
    std::deque<GroupPtr> groups_;  // oldest first; trimming drops from the front
    int32_t lockCount_ = 0;
    int32_t maxUndoActions_ = kDefaultMaxUndoActions;
    TVorEditUndoAddedEvent onAddedUndo_;
    TVorEditNeedCaretUndoEvent onNeedCaretUndo_;
    std::unique_ptr<TVorEditUpdateCaretUndoProcList> caretUndoHandlers_;
    int32_t unmodifiedMarker_ = -1;
    int32_t savedMarker_ = -2;
    bool forceGroupEnd_ = false;
};

}  // namespace vor
