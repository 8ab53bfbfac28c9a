#pragma once
// Small integer and point helpers used by every layer of the editor.

#include <cstdint>
#include <string>

namespace vor {

// A (column, line) pair. Which kind of column and whether the line counts
// from 0 or 1 is told by the name of the variable or parameter holding it.
struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// Number of spaces and tabs at the end of the len bytes starting at buf.
int32_t CountTrailingBlanks(const char* buf, int64_t len);

// a * b / c with the product formed in 64 bits; the quotient truncates toward
// zero and must fit 32 bits (else ERangeError). c == 0 throws std::domain_error.
int32_t MulDivInt(int32_t a, int32_t b, int32_t c);

constexpr int32_t IntMax(int32_t a, int32_t b) { return a > b ? a : b; }
constexpr int32_t IntMin(int32_t a, int32_t b) { return a < b ? a : b; }

// The low bound is tested first: with low > high a value at or above low
// yields high.
constexpr int32_t IntClamp(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    return value < high ? value : high;
}

// a + b and a - b that stop at the bounds of int32_t instead of wrapping.
constexpr int32_t SaturatingAdd32(int32_t a, int32_t b) {
    const int64_t r = static_cast<int64_t>(a) + b;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}
constexpr int32_t SaturatingSub32(int32_t a, int32_t b) {
    const int64_t r = static_cast<int64_t>(a) - b;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

constexpr void IntSwap(int32_t& a, int32_t& b) {
    int32_t t = a;
    a = b;
    b = t;
}

// First byte that is 0, LF or CR at or after p; nullptr for nullptr. The
// buffer must end with a 0 byte.
const char* FindLineEnd(const char* p);

// 1 when p1 lies before p2 in the text, -1 when after, 0 when equal (lines
// compare first). The sign is the reverse of the usual three-way compare.
constexpr int ComparePoints(TPoint p1, TPoint p2) {
    if (p1.y < p2.y) return 1;
    if (p1.y > p2.y) return -1;
    if (p1.x < p2.x) return 1;
    if (p1.x > p2.x) return -1;
    return 0;
}

// Tabs and spaces that cover `columns` screen columns from `startColumn`
// (1-based; tab stops at 1, 1 + tabWidth, ...). With useTabs a tab width of
// 0 throws std::domain_error, a negative one ERangeError.
std::string BuildIndentString(int32_t startColumn, int32_t columns, int32_t tabWidth, bool useTabs);

}  // namespace vor
