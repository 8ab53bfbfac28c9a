#pragma once
// Event handlers and lists of them.
//
// A TVorMethod is a callable plus its identity: the object it belongs to and
// the code it runs. Two methods are the same handler when both agree, which
// is what registering twice, removing and "remove everything of this owner"
// need. Built from an object and a member function the identity is exact;
// built from a lambda the caller names the code with a tag of its own (any
// address that is unique for that handler, such as a static variable).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/first_error.h"

#include "base/range_error.h"

namespace vor {

// The identity of a handler: owning object and code.
struct TMethodKey {
    const void* object = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> code{};

    friend bool operator==(const TMethodKey&, const TMethodKey&) = default;

    template <class C, class M>
    static TMethodKey Of(const C* obj, M member) {
        static_assert(sizeof(M) <= sizeof(code), "member function pointer larger than expected");
        TMethodKey k;
        k.object = obj;
        std::memcpy(k.code.data(), &member, sizeof(M));
        return k;
    }
    static TMethodKey Tagged(const void* obj, const void* tag) {
        TMethodKey k;
        k.object = obj;
        std::memcpy(k.code.data(), &tag, sizeof(tag));
        return k;
    }
};

template <class Sig>
class TVorMethod;

template <class R, class... A>
class TVorMethod<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    TVorMethod() = default;
    TVorMethod(std::nullptr_t) {}

    // obj->member(args...).
    template <class C, class CR, class... MA>
    TVorMethod(C* obj, CR (C::*member)(MA...))
        : key_(TMethodKey::Of(obj, member)),
          fn_([obj, member](A... args) -> R { return (obj->*member)(std::forward<A>(args)...); }) {}

    // A callable whose identity is (object, tag).
    TVorMethod(const void* object, const void* tag, Function fn)
        : key_(TMethodKey::Tagged(object, tag)), fn_(std::move(fn)) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    R operator()(A... args) const { return fn_(std::forward<A>(args)...); }

    const TMethodKey& Key() const { return key_; }
    const void* Object() const { return key_.object; }
    // Same code and same object.
    bool SameAs(const TVorMethod& other) const { return key_ == other.key_; }

private:
    TMethodKey key_;
    Function fn_;
};

// The positions of the walks that are calling a list right now (calls may
// nest). When an entry below such a position goes away, the position moves
// down with the entries, so that the walk neither calls a handler twice nor
// skips one. A copied list has no walks of its own.
class TVorCallCursors {
public:
    TVorCallCursors() = default;
    TVorCallCursors(const TVorCallCursors&) {}
    TVorCallCursors& operator=(const TVorCallCursors&) { return *this; }

    // Entry `index` was removed.
    void Removed(int32_t index) {
        for (int32_t* c : cursors_)
            if (index < *c) --*c;
    }
    // An entry was inserted at `index` (the entry there moved up).
    void Inserted(int32_t index) {
        for (int32_t* c : cursors_)
            if (index <= *c) ++*c;
    }

    // Registers a walk's position for the guard's lifetime.
    class Guard {
    public:
        Guard(const TVorCallCursors& owner, int32_t* cursor) : owner_(owner) { owner_.cursors_.push_back(cursor); }
        ~Guard() { owner_.cursors_.pop_back(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const TVorCallCursors& owner_;
    };

private:
    mutable std::vector<int32_t*> cursors_;
};

// An ordered list of handlers. Adding a handler that is already there moves
// it to the end; calling goes from the last entry to the first (every handler
// is called, also after one threw; the first exception passes on at the
// end, so that no listener misses a change) and re-reads
// the count at every step, so a handler may remove itself (or entries already
// called) while the list is being called. A handler that removes an entry
// not yet called is safe as well: the walk goes on with the entry below it
// and calls no handler twice.
template <class Sig>
class TVorMethodList {
public:
    using Method = TVorMethod<Sig>;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const Method& operator[](int32_t index) const {
        CheckIndex(index, items_.size());
        return items_[static_cast<size_t>(index)];
    }

    void Add(const Method& m) { Add(m, true); }
    // asLast false puts a new handler at the front (called last); an existing
    // one stays where it is.
    void Add(const Method& m, bool asLast) {
        const int32_t i = IndexOf(m);
        if (i >= 0) {
            if (!asLast) return;
            EraseAt(i);
        }
        if (asLast) {
            items_.push_back(m);
        } else {
            items_.insert(items_.begin(), m);
            cursors_.Inserted(0);
        }
    }

    void Remove(const Method& m) {
        const int32_t i = IndexOf(m);
        if (i >= 0) EraseAt(i);
    }

    // Removes every handler whose object is `object`.
    void RemoveAllMethodsOfObject(const void* object) {
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (items_[static_cast<size_t>(i)].Object() == object) EraseAt(i);
    }

    int32_t IndexOf(const Method& m) const {
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (items_[static_cast<size_t>(i)].SameAs(m)) return i;
        return -1;
    }

    // Steps to the next earlier entry; start with index = Count(). Answers
    // false when no entry is left.
    bool NextDownIndex(int32_t& index) const {
        index = std::min(index - 1, Count() - 1);
        return index >= 0;
    }

    template <class... Args>
    void CallNotifyEvents(Args&&... args) const {
        int32_t i = Count();
        const TVorCallCursors::Guard guard(cursors_, &i);
        TVorFirstError failure;
        while (NextDownIndex(i)) {
            Method m = items_[static_cast<size_t>(i)];  // the handler may remove itself
            failure.Run([&] { m(args...); });
        }
        failure.Rethrow();
    }

    void Clear() {
        for (int32_t i = Count() - 1; i >= 0; --i) cursors_.Removed(i);
        items_.clear();
    }

private:
    void EraseAt(int32_t i) {
        items_.erase(items_.begin() + i);
        cursors_.Removed(i);
    }

    std::vector<Method> items_;
    TVorCallCursors cursors_;
};

// A handler list in which each handler carries a filter of up to 32 bits: a
// report reaches only the handlers whose filter meets the reported set.
template <class Sig>
class TVorFilteredMethodList {
public:
    using Method = TVorMethod<Sig>;
    struct Entry {
        Method method;
        uint32_t filter = 0;
    };

    int32_t Count() const { return count_; }
    // Length of the entry array (grows to twice the count, at least 8; shrinks
    // to twice the count when four times the count is below it).
    int32_t Capacity() const { return static_cast<int32_t>(entries_.size()); }
    const Entry& operator[](int32_t index) const {
        CheckIndex(index, count_);
        return entries_[static_cast<size_t>(index)];
    }

    void AddWithFilter(const Method& m, uint32_t filter) {
        const int32_t i = IndexOf(m);
        if (i >= 0) {
            entries_[static_cast<size_t>(i)].filter |= filter;
            return;
        }
        if (count_ == Capacity()) entries_.resize(static_cast<size_t>(std::max(2 * count_, 8)));
        entries_[static_cast<size_t>(count_)] = Entry{m, filter};
        ++count_;
    }

    void Remove(const Method& m) {
        const int32_t i = IndexOf(m);
        if (i < 0) return;
        std::move(entries_.begin() + i + 1, entries_.begin() + count_, entries_.begin() + i);
        --count_;
        cursors_.Removed(i);
        entries_[static_cast<size_t>(count_)] = Entry{};
        if (4 * count_ < Capacity()) entries_.resize(static_cast<size_t>(2 * count_));
    }

    void RemoveAllMethodsOfObject(const void* object) {
        for (int32_t i = count_ - 1; i >= 0; --i)
            if (i < count_ && entries_[static_cast<size_t>(i)].method.Object() == object)
                Remove(Method(entries_[static_cast<size_t>(i)].method));
    }

    int32_t IndexOf(const Method& m) const {
        for (int32_t i = count_ - 1; i >= 0; --i)
            if (entries_[static_cast<size_t>(i)].method.SameAs(m)) return i;
        return -1;
    }

    // Steps to the next earlier entry whose filter meets `filter`; start with
    // index = Count(). Answers false when none is left.
    bool NextDownIndexWithFilter(int32_t& index, uint32_t filter) const {
        index = std::min(index - 1, count_ - 1);
        while (index >= 0 && (entries_[static_cast<size_t>(index)].filter & filter) == 0) --index;
        return index >= 0;
    }

    // Calls every handler whose filter meets `filter`, last added first, with
    // the given arguments (by convention the sender and the reported set).
    template <class... Args>
    void CallNotifyEvents(uint32_t filter, Args&&... args) const {
        int32_t i = count_;
        const TVorCallCursors::Guard guard(cursors_, &i);
        TVorFirstError failure;
        while (NextDownIndexWithFilter(i, filter)) {
            Method m = entries_[static_cast<size_t>(i)].method;
            failure.Run([&] { m(args...); });
        }
        failure.Rethrow();
    }

private:
    std::vector<Entry> entries_;
    int32_t count_ = 0;
    TVorCallCursors cursors_;
};

}  // namespace vor
