#pragma once
// An owning list of components whose items register themselves with their
// list when they are created and leave it when they are destroyed, optionally
// kept sorted by a comparison that each item class defines. The gutters' part
// lists and the overview's provider list are such lists.
//
// Ownership. An item is owned by the list it was created with (its owner
// list), also while it is not an entry of that list (after Delete). A list
// may also hold entries of items it does not own: Assign shares the source's
// items. Destroying a list frees the items it owns and only drops its shared
// entries, so no item is freed twice; destroying an item takes it out of
// every list that holds it, so no list keeps a dangling entry.
//
// Reports. Every change made through an operation calls OnChange. Destructors
// report nothing: a list destroyed, or an item deleted directly, changes the
// lists silently. To take an item away with its report, use FreeItem.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/notify_event.h"
#include "base/object.h"
#include "model/edit_friend.h"

namespace vor {

class TVorObjectListItem;

class TVorObjectList : public TVorObject {
public:
    // owner: the component that holds the list (a gutter); not owned.
    explicit TVorObjectList(TVorObject* owner);
    ~TVorObjectList() override;

    TVorObject* Owner() const { return owner_; }

    // Destroys the entries from the first on, each with the report of its
    // removal (shared entries are only removed), then reports once more.
    void Clear();

    // Takes the source's entries (shared, not copied) in place of its own,
    // then reports. Items this list owns stay owned by it.
    virtual void Assign(const TVorObjectList& source);
    // Streaming of children: calls proc for every entry in order when root
    // is this list.
    void GetChildren(const std::function<void(TVorObjectListItem*)>& proc, const TVorObject* root) const;
    // The owner of streamed children: the list itself.
    TVorObject* GetChildOwner() { return this; }
    // Puts the child at `order` (through its Index), then reports.
    void SetChildOrder(TVorObjectListItem* child, int32_t order);

    // Adds an item that registers itself (Add).
    virtual int32_t RegisterItem(TVorObjectListItem* item);
    // Calls OnChange with the list as sender.
    virtual void DoChange(TVorObject* sender);

    // Appends the item, sorts when Sorted and reports; returns the index at
    // which it was appended (before sorting).
    int32_t Add(TVorObjectListItem* item);
    // Removes the entry (the item is not freed), then reports.
    void Delete(int32_t index);
    int32_t IndexOf(const TVorObjectListItem* item) const;
    // Moves an entry; a sorted list refuses ("not allowed").
    void Move(int32_t fromIndex, int32_t toIndex);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TVorObjectListItem* Items(int32_t index) const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    // Orders the entries by the items' Compare (stable: equal items keep
    // their order).
    void Sort();

    // Removes the item's entries from this list with their reports and frees
    // the item.
    void FreeItem(TVorObjectListItem* item);

    // Whether this list owns the item.
    bool Owns(const TVorObjectListItem* item) const;

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

private:
    friend class TVorObjectListItem;

    void InsertEntry(int32_t index, TVorObjectListItem* item);
    TVorObjectListItem* EraseEntry(int32_t index);
    // Called by a dying item: its entries go silently.
    void ForgetItem(TVorObjectListItem* item);

    std::vector<TVorObjectListItem*> items_;  // entries in order
    std::vector<TVorObjectListItem*> owned_;  // items created with this list
    TVorNotifyEvent onChange_;
    TVorObject* owner_ = nullptr;  // not owned
    bool sorted_ = false;
};

class TVorObjectListItem : public TVorEditFriend {
public:
    // Creates an item of class T with `owner` (which must be a
    // TVorObjectList, else std::bad_cast) as its list: constructs it, runs
    // Init and registers it with the list. Any further arguments go to T's
    // constructor after the owner.
    template <class T, class... Args>
    static T* Create(TVorObject* owner, Args&&... args) {
        auto item = std::unique_ptr<T>(new T(owner, std::forward<Args>(args)...));
        static_cast<TVorObjectListItem*>(item.get())->Init();
        item->list_->RegisterItem(item.get());
        return item.release();
    }

    // Leaves every list that holds it, silently.
    ~TVorObjectListItem() override;

    // The owner list (also the parent component for streaming).
    TVorObjectList* List() const { return list_; }
    TVorObjectList* GetParentComponent() const { return list_; }

    // The position in the owner list (-1 when it is not there). Setting it
    // clamps the value into the list and moves the entry there.
    int32_t Index() const;
    void SetIndex(int32_t value);

    // Negative when this item comes first. Here by the two objects'
    // addresses; descendants order by their own keys.
    virtual int32_t Compare(const TVorObjectListItem* other) const;
    // Name, " (", class name, ")".
    virtual std::string DescriptiveText() const;
    virtual const char* ClassName() const { return "TVorObjectListItem"; }

    // Takes the owner as its list (std::bad_cast unless it is a
    // TVorObjectList) and becomes owned by it. Create runs Init and registers
    // the item; an item constructed without Create is owned but no entry.
    explicit TVorObjectListItem(TVorObject* owner);

protected:
    // Sets the item's defaults; nothing here.
    virtual void Init() {}

private:
    friend class TVorObjectList;

    TVorObjectList* list_ = nullptr;          // the owner list, not owned
    std::vector<TVorObjectList*> holders_;    // lists with an entry of this item, once per entry
};

}  // namespace vor
