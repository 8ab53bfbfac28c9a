#pragma once
// A hash for the short names the highlighters look up while they scan (tag
// names, entity names): FNV-1a over the bytes, inline. For names of a few
// bytes it costs a fraction of the library's string hash, which is made for
// long keys. Transparent, so that a map keyed by std::string is searched
// with a std::string_view without making a string.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vor {

struct TVorNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (const char c : name) {
            hash ^= static_cast<uint8_t>(c);
            hash *= 0x100000001B3ull;
        }
        return static_cast<size_t>(hash);
    }
};

}  // namespace vor
