#pragma once
// Font styles of a token, one bit each (bold 1, italic 2, underline 4,
// strike-out 8), as attributes store them and the painter applies them.

#include <cstdint>

#include "base/flag_set.h"

namespace vor {

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using enum TFontStyle;
using TFontStyles = TFlagSet<TFontStyle>;

inline constexpr int32_t FontStyleCount = 4;
inline constexpr uint32_t AllFontStyleBits = (uint32_t{1} << FontStyleCount) - 1;

}  // namespace vor
