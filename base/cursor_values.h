#pragma once
// Mouse cursor values as the editor's cursor queries pass them: 0 is the
// default cursor, negative values name the toolkit's standard shapes.

#include <cstdint>

namespace vor {

inline constexpr int32_t crDefault = 0;
// The cursors of a drag: moving and copying.
inline constexpr int32_t crDrag = -12;
inline constexpr int32_t crMultiDrag = -16;
inline constexpr int32_t crHandPoint = -21;

}  // namespace vor
