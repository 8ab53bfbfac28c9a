#pragma once
// The key codes live in base/ so that the toolkit layer can map its key
// events to them.
#include "base/virtual_keys.h"
