#pragma once
// The longest line a document can hold. The line store keeps each line's
// length as a signed 32-bit number (and columns are 32-bit numbers from 1),
// so a line of 2 GiB (2,147,483,648 bytes) or more cannot be stored; the file
// reader refuses a file with such a line before it takes the memory for it.

#include <cstdint>
#include <limits>
#include <string_view>

namespace vor {

inline constexpr int64_t kVorMaxLineBytes = std::numeric_limits<int32_t>::max();

// Whether a line of the text (lines end at CR and at LF) holds more than
// `limit` bytes. A text no longer than the limit is not looked at.
bool HasLineLongerThan(std::string_view text, int64_t limit = kVorMaxLineBytes);

}  // namespace vor
