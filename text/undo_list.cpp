#include "text/undo_list.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>
#include <utility>

#include "base/range_error.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorEditUndoItem

bool TVorEditUndoItem::IsEqualContent(const TVorEditUndoItem& /*other*/) const { return false; }

std::string TVorEditUndoItem::DebugString() const { return {}; }

bool TVorEditUndoItem::IsCaretInfo() const { return false; }

bool TVorEditUndoItem::IsEqual(const TVorEditUndoItem* other) const {
    if (other == nullptr) return false;
    return typeid(*this) == typeid(*other) && IsEqualContent(*other);
}

// ---------------------------------------------------------------------------
// TVorEditUndoGroup

namespace {

// Array lengths above this are cut back when a group is cleared for reuse, so
// that one huge step does not pin its memory in the list's open group.
constexpr int32_t kKeptCapacity = 100;
// From this capacity on a group's array grows geometrically.
constexpr int32_t kGeometricFrom = 4096;

}  // namespace

TVorEditUndoGroup::~TVorEditUndoGroup() { Clear(true); }

void TVorEditUndoGroup::Reserve(int32_t capacity) {
    capacity_ = capacity;
    items_.reserve(static_cast<size_t>(capacity));
}

void TVorEditUndoGroup::Grow(int32_t newCapacity) {
    if (newCapacity < 1) {
        // Small groups grow by a tenth or an eighth; a large one (a
        // replace-all records millions of items in one step) by half, so
        // that its array is not copied and faulted in afresh every eighth.
        const int64_t step = capacity_ < kGeometricFrom ? std::max<int64_t>(10, capacity_ / 8) : capacity_ / 2;
        Reserve(CheckedNarrow<int32_t>(std::min<int64_t>(int64_t{capacity_} + step, std::numeric_limits<int32_t>::max())));
    } else {
        Reserve(std::max(newCapacity, capacity_));
    }
}

void TVorEditUndoGroup::Add(ItemPtr item) {
    if (!item) return;
    if (count_ > 0 && item->IsCaretInfo() && items_.back()->IsCaretInfo()) {
        // Of consecutive caret items only the newest matters.
        items_.back() = std::move(item);
        return;
    }
    if (count_ >= capacity_) Grow(0);
    items_.push_back(std::move(item));
    ++count_;
}

TVorEditUndoGroup::ItemPtr TVorEditUndoGroup::PopItem() {
    if (count_ == 0) return nullptr;
    ItemPtr item = std::move(items_.back());
    items_.pop_back();
    --count_;
    return item;
}

TVorEditUndoItem* TVorEditUndoGroup::Items(int32_t index) const {
    CheckIndex(index, count_);
    return items_[static_cast<size_t>(index)].get();
}

bool TVorEditUndoGroup::HasUndoInfo() const {
    return std::any_of(items_.begin(), items_.end(), [](const ItemPtr& i) { return !i->IsCaretInfo(); });
}

bool TVorEditUndoGroup::CanMergeWith(const TVorEditUndoGroup& newest) const {
    if (newest.count_ == 0) return true;
    if (reason_ == 0 || newest.reason_ != reason_) return false;
    if (count_ == 0 || !items_.front()->IsCaretInfo()) return false;
    // The step that closes must begin with the caret where the newest one
    // ended.
    return newest.items_.back()->IsEqual(items_.front().get());
}

void TVorEditUndoGroup::MergeWith(TVorEditUndoGroup& newest) {
    if (&newest == this || newest.count_ == 0) return;
    // The shared caret item is the newest group's last item and this group's
    // first. Drop it only when it really is shared: a merge that was not
    // checked by CanMergeWith must not lose a change.
    const bool shared = count_ > 0 && items_.front()->IsCaretInfo() &&
                        newest.items_.back()->IsEqual(items_.front().get());
    if (shared) {
        newest.PopItem();
        if (newest.count_ == 0) return;  // TransferTo gives newest our items
    }
    Grow(CheckedNarrow<int32_t>(int64_t{count_} + newest.count_));
    // Our items go behind the newest group's in its own array, so that a
    // long run of merged steps costs only the new items each time.
    std::vector<ItemPtr> joined = std::move(newest.items_);
    for (size_t i = shared ? 1 : 0; i < items_.size(); ++i) joined.push_back(std::move(items_[i]));
    items_.clear();  // frees the dropped caret item, if any
    items_ = std::move(joined);
    count_ = static_cast<int32_t>(items_.size());
    newest.items_ = std::vector<ItemPtr>();
    newest.count_ = 0;
    newest.capacity_ = 0;
}

void TVorEditUndoGroup::TransferTo(TVorEditUndoGroup& target) {
    if (&target == this) return;
    target.Clear(true);
    target.items_ = std::move(items_);
    target.count_ = count_;
    target.capacity_ = count_;
    target.reason_ = reason_;
    items_ = std::vector<ItemPtr>();
    count_ = 0;
    capacity_ = 0;
}

void TVorEditUndoGroup::InsertAfterLastChange(ItemPtr item) {
    if (!item) return;
    int32_t i = count_ - 1;
    while (i >= 0 && items_[static_cast<size_t>(i)]->IsCaretInfo()) --i;
    Insert(i + 1, std::move(item));
}

TVorEditUndoItem* TVorEditUndoGroup::GetLastChange() const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (!(*it)->IsCaretInfo()) return it->get();
    return nullptr;
}

TVorEditUndoGroup::ItemPtr TVorEditUndoGroup::PopLastChange() {
    for (int32_t i = count_ - 1; i >= 0; --i) {
        const auto pos = items_.begin() + i;
        if (!(*pos)->IsCaretInfo()) {
            ItemPtr item = std::move(*pos);
            items_.erase(pos);
            --count_;
            return item;
        }
    }
    return nullptr;
}

void TVorEditUndoGroup::Clear(bool keepCapacity) {
    while (!items_.empty()) items_.pop_back();  // last to first
    count_ = 0;
    if (!keepCapacity && (capacity_ > kKeptCapacity || items_.capacity() > size_t{kKeptCapacity})) {
        items_ = std::vector<ItemPtr>();
        Reserve(std::min(capacity_, kKeptCapacity));
    }
    reason_ = 0;
}

void TVorEditUndoGroup::Insert(int32_t index, ItemPtr item) {
    CheckIndex(index, int64_t{count_} + 1);
    if (!item) return;
    if (count_ >= capacity_) Grow(0);
    items_.insert(items_.begin() + index, std::move(item));
    ++count_;
}

void TVorEditUndoGroup::Delete(int32_t index) {
    CheckIndex(index, count_);
    items_.erase(items_.begin() + index);
    --count_;
}

// ---------------------------------------------------------------------------
// TVorEditUndoList

TVorEditUndoList::TVorEditUndoList()
    : openGroup_(std::make_unique<TVorEditUndoGroup>()),
      caretUndoHandlers_(std::make_unique<TVorEditUpdateCaretUndoProcList>()) {}

TVorEditUndoList::~TVorEditUndoList() { Clear(); }

int32_t TVorEditUndoList::GroupCount() const { return static_cast<int32_t>(groups_.size()); }

TVorEditUndoGroup* TVorEditUndoList::Groups(int32_t index) const {
    CheckIndex(index, groups_.size());
    return groups_[static_cast<size_t>(index)].get();
}

int32_t TVorEditUndoList::RealCount() const {
    int32_t n = GroupCount();
    if (blockCount_ > 0 && openGroup_->HasUndoInfo()) ++n;
    return n;
}

void TVorEditUndoList::NotifyAdded() {
    if (onAddedUndo_) onAddedUndo_(this);
}

TVorEditUndoList::ItemPtr TVorEditUndoList::NeedCaretUndo(bool isBegin) {
    ItemPtr item;
    if (onNeedCaretUndo_) item = onNeedCaretUndo_();
    caretUndoHandlers_->CallUndoUpdateCaretEvents(item, isBegin);
    return item;
}

void TVorEditUndoList::AddChange(ItemPtr item, bool force) {
    if (!item) return;
    if (!force && lockCount_ > 0) return;  // dropped: the item is freed here
    if (blockCount_ == 0) {
        auto group = std::make_unique<TVorEditUndoGroup>();
        group->Add(std::move(item));
        groups_.push_back(std::move(group));
        NotifyAdded();
    } else {
        openGroup_->Add(std::move(item));
    }
    TrimToMax();
}

TVorEditUndoGroup* TVorEditUndoList::LastChangeGroup() const {
    if (openGroup_->HasUndoInfo()) return openGroup_.get();
    if (!groups_.empty()) return groups_.back().get();
    return nullptr;
}

void TVorEditUndoList::AppendToLastChange(ItemPtr item) {
    if (!item || lockCount_ > 0) return;
    TVorEditUndoGroup* group = LastChangeGroup();
    if (group == nullptr) return;
    group->InsertAfterLastChange(std::move(item));
    TrimToMax();
}

TVorEditUndoItem* TVorEditUndoList::GetLastChange() const {
    const TVorEditUndoGroup* group = LastChangeGroup();
    return group != nullptr ? group->GetLastChange() : nullptr;
}

TVorEditUndoList::ItemPtr TVorEditUndoList::PopLastChange() {
    TVorEditUndoGroup* group = LastChangeGroup();
    return group != nullptr ? group->PopLastChange() : nullptr;
}

void TVorEditUndoList::BeginBlock() {
    ++blockCount_;
    if (blockCount_ != 1) return;
    // Whatever an earlier block left (caret items only) is dropped here.
    openGroup_->Clear(false);
    try {
        openGroup_->Add(NeedCaretUndo(true));
    } catch (...) {
        --blockCount_;  // a failing caret provider leaves no block open
        throw;
    }
}

void TVorEditUndoList::EndBlock() {
    if (blockCount_ <= 0) return;
    --blockCount_;
    if (blockCount_ != 0 || !openGroup_->HasUndoInfo()) return;

    // A failing caret provider must not lose the step: it is closed without
    // its final caret item and the error passes on afterwards.
    std::exception_ptr caretFailure;
    if (!openGroup_->Items(openGroup_->Count() - 1)->IsCaretInfo()) {
        try {
            openGroup_->Add(NeedCaretUndo(false));
        } catch (...) {
            caretFailure = std::current_exception();
        }
    }

    // A closing step never joins a group that a marker points at: neither
    // the newest group (its state must stay reachable by undo) nor the
    // closing group itself (a marker set inside the block already counts it
    // as a group of its own).
    const int32_t top = GroupCount();
    const auto marked = [this](int32_t depth) {
        return unmodifiedMarker_ == depth || savedMarker_ == depth;
    };
    // Nor does a step that a redo puts back: it was one step before it was
    // undone and stays one.
    if (!groups_.empty() && groupUndo_ && !forceGroupEnd_ && !isInsideRedo_ && !marked(top) && !marked(top + 1) &&
        openGroup_->CanMergeWith(*groups_.back())) {
        openGroup_->MergeWith(*groups_.back());
        openGroup_->TransferTo(*groups_.back());
    } else {
        auto group = std::make_unique<TVorEditUndoGroup>();
        openGroup_->TransferTo(*group);
        groups_.push_back(std::move(group));
    }
    // The handler learns of the step while the list still knows that a redo
    // added it; the flags are reset in both outcomes.
    try {
        NotifyAdded();
    } catch (...) {
        if (!caretFailure) caretFailure = std::current_exception();
    }
    isInsideRedo_ = false;
    forceGroupEnd_ = false;
    if (caretFailure) std::rethrow_exception(caretFailure);
}

TVorEditUndoList::GroupPtr TVorEditUndoList::PopItem() {
    if (groups_.empty()) return nullptr;
    GroupPtr group = std::move(groups_.back());
    groups_.pop_back();
    const int32_t n = GroupCount();
    if (n < unmodifiedMarker_) unmodifiedMarker_ = -1;
    if (n < savedMarker_) savedMarker_ = -2;
    return group;
}

void TVorEditUndoList::PushItem(GroupPtr group) {
    if (group) groups_.push_back(std::move(group));
}

TVorEditUndoGroup* TVorEditUndoList::PeekItem() const {
    return groups_.empty() ? nullptr : groups_.back().get();
}

void TVorEditUndoList::Clear() {
    while (!groups_.empty()) groups_.pop_front();  // oldest first
    fullUndoImpossible_ = false;
    unmodifiedMarker_ = -1;
    savedMarker_ = -2;
}

void TVorEditUndoList::Unlock() {
    if (lockCount_ > 0) --lockCount_;
}

void TVorEditUndoList::SetCurrentReason(uint16_t reason) {
    if (openGroup_->Reason() == 0) openGroup_->SetReason(reason);
}

void TVorEditUndoList::SetMaxUndoActions(int32_t value) {
    maxUndoActions_ = std::max(value, 0);
    TrimToMax();
}

void TVorEditUndoList::TrimToMax() {
    if (GroupCount() <= maxUndoActions_) return;
    fullUndoImpossible_ = true;
    while (GroupCount() > maxUndoActions_) {
        groups_.pop_front();
        // Depths shift down by one; a marker on the dropped state becomes -1
        // (for the saved marker: "saved, but no longer reachable").
        if (unmodifiedMarker_ >= 0) --unmodifiedMarker_;
        if (savedMarker_ >= 0) --savedMarker_;
    }
}

}  // namespace vor
