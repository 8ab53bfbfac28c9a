#pragma once
// The editor's name for the one guard that keeps exceptions out of Qt's
// event handling (platform/event_guard.h), for code written against it.

#include "platform/event_guard.h"

namespace vor::edit_internal {

using vor::RunEventGuarded;

}  // namespace vor::edit_internal
