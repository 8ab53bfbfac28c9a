#pragma once
// The editor's built-in mouse bindings: the global set (wheel), the text
// area set (selections, word/line/paragraph clicks, links, context menu,
// paste) and the selection set (drag and drop), each refilled for the
// editor's mouse options.

#include "model/mouse_actions.h"

namespace vor {

class TVorEditMouseGlobalActions : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorEditMouseTextActions : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

class TVorEditMouseSelActions : public TVorEditMouseInternalActions {
public:
    using TVorEditMouseInternalActions::TVorEditMouseInternalActions;
    void FillDefaultsForOptions(TVorEditorMouseOptions options) override;
};

}  // namespace vor
