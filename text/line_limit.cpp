#include "text/line_limit.h"

namespace vor {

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

}  // namespace vor
