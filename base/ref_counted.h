#pragma once
// Objects that live as long as somebody holds a reference to them.
//
// TVorRefCounted keeps the count inside the object; releasing the last
// reference deletes it. TVorRef<T> is the holder that takes a reference when
// it is given an object and releases it when it lets go, so that a caller who
// wants to keep an object that another part handed out (without a reference)
// simply stores it in a TVorRef.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vor {

class TVorRefCounted {
public:
    TVorRefCounted() = default;
    TVorRefCounted(const TVorRefCounted&) = delete;
    TVorRefCounted& operator=(const TVorRefCounted&) = delete;

    int32_t RefCount() const { return refCount_; }

    void AddReference() {
        if (refCount_ == std::numeric_limits<int32_t>::max())
            throw std::overflow_error("too many references to one object");
        ++refCount_;
    }
    // Deletes the object when this was the last reference. Releasing an
    // object that nobody holds is a fault of the caller.
    void ReleaseReference() {
        if (refCount_ <= 0) throw std::logic_error("reference released that was never taken");
        if (--refCount_ == 0) delete this;
    }

protected:
    virtual ~TVorRefCounted() = default;

private:
    int32_t refCount_ = 0;
};

// Holds one reference to a T (or none).
template <class T>
class TVorRef {
public:
    TVorRef() = default;
    TVorRef(std::nullptr_t) {}
    explicit TVorRef(T* object) : object_(object) {
        if (object_) object_->AddReference();
    }
    TVorRef(const TVorRef& other) : TVorRef(other.object_) {}
    TVorRef(TVorRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~TVorRef() { Reset(); }

    TVorRef& operator=(const TVorRef& other) {
        TVorRef(other).Swap(*this);
        return *this;
    }
    TVorRef& operator=(TVorRef&& other) noexcept {
        TVorRef(std::move(other)).Swap(*this);
        return *this;
    }

    // Releases the held reference (which may delete the object).
    void Reset() {
        if (T* o = std::exchange(object_, nullptr)) o->ReleaseReference();
    }
    void Swap(TVorRef& other) noexcept { std::swap(object_, other.object_); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    friend bool operator==(const TVorRef& a, const TVorRef& b) { return a.object_ == b.object_; }
    friend bool operator==(const TVorRef& a, const T* b) { return a.object_ == b; }

private:
    T* object_ = nullptr;
};

}  // namespace vor
