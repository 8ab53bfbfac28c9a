#pragma once
// Mouse cursor values as the editor's cursor queries pass them: 0 is the
// default cursor, negative values name the toolkit's standard shapes.

#include <cstdint>

namespace vor {

inline constexpr int32_t crDefault = 0;
inline constexpr int32_t crNone = -1;
inline constexpr int32_t crArrow = -2;
inline constexpr int32_t crCross = -3;
inline constexpr int32_t crIBeam = -4;
inline constexpr int32_t crSizeNESW = -6;
inline constexpr int32_t crSizeNS = -7;
inline constexpr int32_t crSizeNWSE = -8;
inline constexpr int32_t crSizeWE = -9;
inline constexpr int32_t crUpArrow = -10;
inline constexpr int32_t crHourGlass = -11;
inline constexpr int32_t crDrag = -12;
inline constexpr int32_t crNoDrop = -13;
inline constexpr int32_t crHSplit = -14;
inline constexpr int32_t crVSplit = -15;
inline constexpr int32_t crMultiDrag = -16;
inline constexpr int32_t crSQLWait = -17;
inline constexpr int32_t crNo = -18;
inline constexpr int32_t crAppStart = -19;
inline constexpr int32_t crHelp = -20;
inline constexpr int32_t crHandPoint = -21;
inline constexpr int32_t crSizeAll = -22;

}  // namespace vor
