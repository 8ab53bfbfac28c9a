#pragma once
// The base of components that reach an editor's internals (the items of the
// object lists, and through them the gutter parts and overview providers;
// the input-method support; the editor's plug-ins). It holds the editor it
// works for, not owned; a descendant sets it.

#include <string>

#include "base/object.h"

namespace vor {

class TVorEditBase;
class TVorEditCaret;
class TVorEditSelection;
class TVorEditStrings;
class TVorEditStringList;
class TVorEditFoldedView;
class TVorEditMarkupManager;

class TVorEditFriend : public TVorObject {
public:
    TVorEditBase* FriendEditor() const { return friendEditor_; }
    void SetFriendEditor(TVorEditBase* editor) { friendEditor_ = editor; }

    // The component's name (streaming and diagnostics).
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

protected:
    // Each asks FriendEditor through its operations; nullptr without one.
    TVorEditStrings* GetViewedTextBuffer() const;
    TVorEditMarkupManager* GetMarkupManager() const;
    TVorEditSelection* GetSelection() const;
    TVorEditStringList* GetTextBuffer() const;
    TVorEditCaret* GetCaret() const;
    TVorEditFoldedView* GetFoldedView() const;

private:
    TVorEditBase* friendEditor_ = nullptr;  // not owned
    std::string name_;
};

}  // namespace vor
