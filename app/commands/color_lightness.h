#pragma once
// Darkening and lightening a colour by a share of its lightness (the gutter
// separator is the side-bar colour made darker this way).

#include <cstdint>

#include "base/color.h"

namespace vor {

// The colour with its lightness L (0 to 255, hue and saturation kept)
// lowered by |percent| % of L for a negative percent, or raised by percent %
// of the way to 255 for a positive one, cut to an integer. A percent of 0 or
// outside -100 to 100 returns the colour unchanged; so do clNone and
// clDefault. System colours are resolved first.
TColor FarbeAnpassen(TColor color, int32_t percent);

}  // namespace vor
