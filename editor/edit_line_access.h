#pragma once
// The lines of an editor control as a window beside it reads them (the
// match list checking that a listed match is still there), without the
// window reaching into the text layer.

#include <cstdint>
#include <string>

namespace vor {

class TCustomVorEdit;

// The number of lines of the control's text.
int32_t LineCountOf(const TCustomVorEdit& edit);
// The text of line `line` (from 1); empty outside the text.
std::string LineTextOf(const TCustomVorEdit& edit, int32_t line);

}  // namespace vor
