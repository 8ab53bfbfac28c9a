/*
 * Keeps ordered lists of item pointers, where an item has one owner list but may be an entry of
 * several. items_ holds a list's entries and owned_ the items it must free, while an item's
 * holders_ names the lists to tell when it dies. Code that adds or drops entries must change
 * items_ and holders_ together. Delete reports to OnChange; a dying item goes through ForgetItem,
 * which is silent.
 */
#include "model/object_list.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "base/range_error.h"

namespace vor {

namespace {

// Takes out one occurrence only: holders_ names a list once per entry, so a list with two entries
// of an item must stay named after losing one.
void EraseOne(std::vector<TVorObjectList*>& v, TVorObjectList* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

}  // namespace

// ---------------------------------------------------------------- list

TVorObjectList::TVorObjectList(TVorObject* owner) : owner_(owner) {}

TVorObjectList::~TVorObjectList() {
    // Drop every entry first, so that the items freed below find nothing of
    // this list to remove; then free what this list owns. Nothing reports.
    for (TVorObjectListItem* item : items_) EraseOne(item->holders_, this);
    items_.clear();
    // The item's destructor would otherwise reach ForgetItem and erase from owned_ during the
    // loop; the swap and the cleared list_ prevent that.
    std::vector<TVorObjectListItem*> owned;
    owned.swap(owned_);
    for (TVorObjectListItem* item : owned) {
        item->list_ = nullptr;
        delete item;
    }
}

void TVorObjectList::InsertEntry(int32_t index, TVorObjectListItem* item) {
    item->holders_.push_back(this);
    try {
        items_.insert(items_.begin() + index, item);
    } catch (...) {
        // Undoes the push above, so a failed insert leaves no holder without an entry.
        item->holders_.pop_back();
        throw;
    }
}

TVorObjectListItem* TVorObjectList::EraseEntry(int32_t index) {
    CheckIndex(index, items_.size());
    TVorObjectListItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    EraseOne(item->holders_, this);
    return item;
}

void TVorObjectList::ForgetItem(TVorObjectListItem* item) {
    for (size_t i = items_.size(); i-- > 0;)
        if (items_[i] == item) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    owned_.erase(std::remove(owned_.begin(), owned_.end(), item), owned_.end());
}

void TVorObjectList::Clear() {
    // Starts from the front again each round because OnChange may change the list. Three distinct
    // entries give four reports: one per removal and the last one below.
    while (!items_.empty()) {
        TVorObjectListItem* item = items_.front();
        if (Owns(item))
            FreeItem(item);
        else
            Delete(0);
    }
    DoChange(this);
}

void TVorObjectList::FreeItem(TVorObjectListItem* item) {
    if (item == nullptr) return;
    // Looks the item up again after each Delete, since indexes shift and the handler may reorder
    // entries; duplicates go too, before the item is freed.
    for (int32_t i = IndexOf(item); i >= 0; i = IndexOf(item)) Delete(i);
    delete item;
}

void TVorObjectList::Assign(const TVorObjectList& source) {
    if (&source == this) {
        DoChange(this);
        return;
    }
    const std::vector<TVorObjectListItem*> entries = source.items_;
    for (TVorObjectListItem* item : items_) EraseOne(item->holders_, this);
    items_.clear();
    items_.reserve(entries.size());
    for (TVorObjectListItem* item : entries) InsertEntry(Count(), item);
    DoChange(this);
}

void TVorObjectList::GetChildren(const std::function<void(TVorObjectListItem*)>& proc,
                                 const TVorObject* root) const {
    if (root != this) return;
    // The procedure may change the list: walk a copy.
    const std::vector<TVorObjectListItem*> entries = items_;
    for (TVorObjectListItem* item : entries) proc(item);
}

void TVorObjectList::SetChildOrder(TVorObjectListItem* child, int32_t order) {
    child->SetIndex(order);
    DoChange(this);
}

int32_t TVorObjectList::RegisterItem(TVorObjectListItem* item) { return Add(item); }

void TVorObjectList::DoChange(TVorObject* /*sender*/) {
    if (onChange_) onChange_(this);
}

int32_t TVorObjectList::Add(TVorObjectListItem* item) {
    if (item == nullptr) throw std::invalid_argument("TVorObjectList::Add: no item");
    const int32_t index = Count();
    InsertEntry(index, item);
    if (sorted_) Sort();
    DoChange(this);
    // Not looked up after sorting: with three entries before, this returns 3 even if the item
    // sorted to the front.
    return index;
}

void TVorObjectList::Delete(int32_t index) {
    EraseEntry(index);
    DoChange(this);
}

int32_t TVorObjectList::IndexOf(const TVorObjectListItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
}

void TVorObjectList::Move(int32_t fromIndex, int32_t toIndex) {
    if (sorted_) throw std::runtime_error("not allowed");
    CheckIndex(fromIndex, items_.size());
    CheckIndex(toIndex, items_.size());
    TVorObjectListItem* item = items_[static_cast<size_t>(fromIndex)];
    items_.erase(items_.begin() + fromIndex);
    // toIndex counts after the erase: Move(0, 2) turns A B C D into B C A D, and the last index
    // inserts at the end.
    items_.insert(items_.begin() + toIndex, item);
    DoChange(this);
}

TVorObjectListItem* TVorObjectList::Items(int32_t index) const {
    CheckIndex(index, items_.size());
    return items_[static_cast<size_t>(index)];
}

void TVorObjectList::SetSorted(bool value) {
    if (sorted_ == value) return;
    sorted_ = value;
    Sort();
}

void TVorObjectList::Sort() {
    // Compare overrides must give a consistent strict order, which std::stable_sort requires.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TVorObjectListItem* a, const TVorObjectListItem* b) { return a->Compare(b) < 0; });
}

bool TVorObjectList::Owns(const TVorObjectListItem* item) const {
    return std::find(owned_.begin(), owned_.end(), item) != owned_.end();
}

// ---------------------------------------------------------------- item

TVorObjectListItem::TVorObjectListItem(TVorObject* owner) {
    auto* list = dynamic_cast<TVorObjectList*>(owner);
    if (list == nullptr) throw std::bad_cast();
    list->owned_.push_back(this);
    list_ = list;
}

TVorObjectListItem::~TVorObjectListItem() {
    // Every list that holds an entry, and the owner list, forget the item.
    std::vector<TVorObjectList*> holders;
    holders.swap(holders_);
    for (TVorObjectList* l : holders) l->ForgetItem(this);
    // Needed even when the item is no entry, since owned_ still names it after Delete.
    if (list_ != nullptr) list_->ForgetItem(this);
}

int32_t TVorObjectListItem::Index() const { return list_ == nullptr ? -1 : list_->IndexOf(this); }

void TVorObjectListItem::SetIndex(int32_t value) {
    if (list_ == nullptr) throw ERangeError("Range check error: the item has no list");
    const int32_t count = list_->Count();
    // Without this, std::clamp would get an upper bound of -1 below its lower bound 0, which is
    // undefined. With four entries, 9 becomes 3 and -2 becomes 0.
    if (count == 0) throw ERangeError("Range check error: the list is empty");
    value = std::clamp(value, 0, count - 1);
    list_->Move(Index(), value);
}

int32_t TVorObjectListItem::Compare(const TVorObjectListItem* other) const {
    // The built-in < on pointers to unrelated objects gives no guaranteed order; std::less does.
    const std::less<const TVorObjectListItem*> less;
    if (less(this, other)) return -1;
    if (less(other, this)) return 1;
    return 0;
}

std::string TVorObjectListItem::DescriptiveText() const { return Name() + " (" + ClassName() + ")"; }

}  // namespace vor
