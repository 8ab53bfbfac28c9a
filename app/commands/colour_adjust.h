#pragma once
// Making a colour darker or lighter by a share of its lightness.

#include "base/color.h"

namespace vor::app {

// Prozent below 0 darkens, above 0 lightens (towards white); 0 or a value
// outside -100..100 answers the colour unchanged. System colours are
// resolved first.
TColor FarbeAnpassen(TColor farbe, int prozent);

}  // namespace vor::app
