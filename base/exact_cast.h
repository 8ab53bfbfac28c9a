#pragma once
// dynamic_cast<T*>(object) that tries the common case first: an object of
// exactly class T is recognised by its type alone, which costs a fraction of
// dynamic_cast's search of the class tree. For code that runs per line or
// per token on objects that are nearly always of one known class.

#include <typeinfo>

namespace vor {

template <class T, class U>
T* DynamicCastExactFirst(U* object) {
    if (object != nullptr && typeid(*object) == typeid(T)) return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}

}  // namespace vor
