#pragma once
// Range checking that stays on in every build: an index outside the data or
// a value that does not fit the type it is stored in throws instead of
// reading or writing outside the data.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace vor {

class ERangeError : public std::out_of_range {
public:
    explicit ERangeError(const std::string& what = "Range check error") : std::out_of_range(what) {}
};

// Converts Value to the narrower integer type To, throwing ERangeError when it
// does not fit.
template <class To, class From>
constexpr To CheckedNarrow(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if (!std::in_range<To>(value))
        throw ERangeError("Range check error: value does not fit");
    return static_cast<To>(value);
}

// The throw of CheckIndex, kept out of the callers: the message built in
// place made a check on a hot path (a token's attribute, a line's state) a
// function with a stack frame and saved registers.
template <class I, class C>
[[noreturn, gnu::cold, gnu::noinline]] void ThrowIndexError(I index, C count) {
    throw ERangeError("Range check error: index " + std::to_string(index) + " outside 0.." +
                      std::to_string(static_cast<long long>(count) - 1));
}

// Throws ERangeError unless 0 <= index < count.
template <class I, class C>
constexpr void CheckIndex(I index, C count) {
    if (!std::cmp_greater_equal(index, 0) || !std::cmp_less(index, count)) ThrowIndexError(index, count);
}

}  // namespace vor
