/*
 * Does the counting, scaling and indent arithmetic in 64 bits and narrows results with a range
 * check, so that an overflow is reported instead of wrapping.
 */
#include "base/int_helpers.h"

#include <stdexcept>

#include "base/range_error.h"

namespace vor {

int32_t CountTrailingBlanks(const char* buf, int64_t len) {
    int64_t n = 0;
    // A zero or negative len gives 0 without reading buf.
    for (int64_t i = len - 1; i >= 0 && (buf[i] == ' ' || buf[i] == '\t'); --i) ++n;
    return CheckedNarrow<int32_t>(n);
}

int32_t MulDivInt(int32_t a, int32_t b, int32_t c) {
    if (c == 0) throw std::domain_error("Division by zero");
    const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    return CheckedNarrow<int32_t>(product / c);  // C++ division truncates toward zero
}

const char* FindLineEnd(const char* p) {
    if (p == nullptr) return nullptr;
    while (*p != '\0' && *p != '\n' && *p != '\r') ++p;
    return p;
}

std::string BuildIndentString(int32_t startColumn, int32_t columns, int32_t tabWidth, bool useTabs) {
    if (!useTabs) return std::string(columns > 0 ? static_cast<size_t>(columns) : 0, ' ');
    if (tabWidth == 0) throw std::domain_error("Division by zero");
    // A negative width would move the column backwards and never reach the
    // end: the loop would collect tabs until memory runs out.
    if (tabWidth < 0) throw ERangeError("Range check error: negative tab width");
    const int64_t end = static_cast<int64_t>(startColumn) + columns;
    // Called only for its check that the end column fits 32 bits; the result is dropped.
    CheckedNarrow<int32_t>(end);
    int64_t tabs = 0;
    int64_t spaces = 0;
    int64_t cur = startColumn;
    while (cur < end) {
        // The next tab stop after cur. From column 3 with 7 columns and width 4, end is 10: the
        // stops 5 and 9 give two tabs, 13 lies past the end, so one space remains.
        const int64_t stop = cur + tabWidth - ((cur - 1) % tabWidth);
        if (stop > end) {
            spaces = end - cur;
            break;
        }
        ++tabs;
        cur = stop;
    }
    return std::string(static_cast<size_t>(tabs), '\t') + std::string(static_cast<size_t>(spaces), ' ');
}

}  // namespace vor
