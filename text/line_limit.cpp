/*
 * Looks for a line over a byte limit, stopping at the first, and words the German refusal with the
 * default limit.
 */
#include "text/line_limit.h"

namespace vor {

namespace {

// 2147483647 as 2.147.483.647.
std::string GroupedNumber(int64_t n) {
    std::string digits = std::to_string(n);
    // Working from the right keeps the positions still to come valid: 1234567 gets a dot at 4,
    // then at 1.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ".");
    return digits;
}

}  // namespace

bool HasLineLongerThan(std::string_view text, int64_t limit) {
    if (static_cast<int64_t>(text.size()) <= limit) return false;
    int64_t length = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\r')
            length = 0;
        else if (++length > limit)
            return true;
    }
    return false;
}

std::string LineTooLongReason() {
    return "Eine Zeile der Datei ist zu lang: Eine Zeile darf höchstens " + GroupedNumber(kVorMaxLineBytes) +
           " Bytes enthalten.";
}

}  // namespace vor
