#pragma once
// The longest line a document can hold. The line store keeps each line's
// length as a signed 32-bit number (and columns are 32-bit numbers from 1),
// so a line of 2 GiB (2,147,483,648 bytes) or more cannot be stored; the file
// reader refuses a file with such a line before it takes the memory for it,
// and an edit that would make one (a paste, an inserted text, a typed
// character, a replacement, a drop) is refused before it changes anything.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/range_error.h"

namespace vor {

inline constexpr int64_t kVorMaxLineBytes = std::numeric_limits<int32_t>::max();

// Whether a line of the text (lines end at CR and at LF) holds more than
// `limit` bytes. A text no longer than the limit is not looked at.
bool HasLineLongerThan(std::string_view text, int64_t limit = kVorMaxLineBytes);

// The reason shown to the user when a text is refused for a line too long,
// in German, naming the limit.
std::string LineTooLongReason();

// An edit refused before it changed anything, because a line would become
// longer than a document can hold. Its message is LineTooLongReason(), so
// that every error report shows the user the reason as it stands.
class EVorLineTooLong : public ERangeError {
public:
    EVorLineTooLong() : ERangeError(LineTooLongReason()) {}
};

}  // namespace vor
