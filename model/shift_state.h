#pragma once
// The shift states live in base/ so that the toolkit layer can build them
// from its input events.
#include "base/shift_state.h"
