#pragma once
// The plain notification: a handler told that something changed, with the
// object that changed as sender.

#include "base/method_list.h"
#include "base/object.h"

namespace vor {

using TVorNotifyEvent = TVorMethod<void(TVorObject* sender)>;
using TVorNotifyEventList = TVorMethodList<void(TVorObject* sender)>;

}  // namespace vor
