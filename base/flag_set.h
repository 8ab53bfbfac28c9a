#pragma once
// A set of enumeration values stored as 32 bits: bit n stands for the value
// of ordinal n, so stored words equal the documented option values.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vor {

template <class E>
class TFlagSet {
    static_assert(std::is_enum_v<E>);

public:
    constexpr TFlagSet() = default;
    constexpr TFlagSet(std::initializer_list<E> values) {
        for (E v : values) bits_ |= Bit(v);
    }
    static constexpr TFlagSet FromBits(uint32_t bits) {
        TFlagSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    // True when the two sets share at least one value.
    constexpr bool Meets(TFlagSet o) const { return (bits_ & o.bits_) != 0; }

    constexpr TFlagSet& Include(E v) { bits_ |= Bit(v); return *this; }
    constexpr TFlagSet& Exclude(E v) { bits_ &= ~Bit(v); return *this; }

    constexpr TFlagSet operator|(TFlagSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TFlagSet operator&(TFlagSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr TFlagSet operator-(TFlagSet o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr TFlagSet& operator|=(TFlagSet o) { bits_ |= o.bits_; return *this; }
    constexpr TFlagSet& operator&=(TFlagSet o) { bits_ &= o.bits_; return *this; }
    constexpr TFlagSet& operator-=(TFlagSet o) { bits_ &= ~o.bits_; return *this; }
    friend constexpr bool operator==(TFlagSet, TFlagSet) = default;

private:
    static constexpr uint32_t Bit(E v) { return uint32_t{1} << static_cast<unsigned>(v); }
    uint32_t bits_ = 0;
};

}  // namespace vor
